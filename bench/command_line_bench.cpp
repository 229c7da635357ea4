// The tallimo command's own costs: parsing a command line with CLI11 (what every start of
// tallimo pays before it does anything) and the agenda's walks over event files of the
// usual mix.

#include <benchmark/benchmark.h>

#include <sstream>

#include "agenda/agenda.h"
#include "bench/event_file_fixture.h"
#include "command_line/command_line.h"
#include "common/dates.h"

namespace tallimo::bench {
namespace {

// The tallimo command with its output kept in memory.
struct CommandLine {
    CommandLine() {
        context.out = &out;
        context.err = &err;
    }
    std::ostringstream out;
    std::ostringstream err;
    command_line::CommandContext context;
    const std::vector<command_line::Subcommand> subcommands = command_line::TallimoSubcommands();
};

void BM_ParseVersionLine(benchmark::State& state) {
    CommandLine line;
    for (auto _ : state) {
        line.out.str("");
        benchmark::DoNotOptimize(
            command_line::RunTallimo({"--version"}, line.subcommands, line.context));
    }
}
BENCHMARK(BM_ParseVersionLine);

void BM_ParseAgendaLine(benchmark::State& state) {
    CommandLine line;
    for (auto _ : state) {
        // A bad --days value: the whole line is parsed and checked, nothing is read.
        benchmark::DoNotOptimize(command_line::RunTallimo(
            {"agenda", "--date", "2026-12-25", "--json", "--days", "0", "/nowhere"},
            line.subcommands, line.context));
    }
}
BENCHMARK(BM_ParseAgendaLine);

const std::int32_t kToday = *DateSerial(2026, 12, 25);

void BM_AgendaDue(benchmark::State& state) {
    const std::vector<EventRecord> events = MakeEventMix(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(agenda::DueEntries(events, kToday));
    }
}
BENCHMARK(BM_AgendaDue)->Arg(500)->Arg(5000)->Arg(50000);

void BM_AgendaYear(benchmark::State& state) {
    const std::vector<EventRecord> events = MakeEventMix(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(agenda::UpcomingEntries(events, kToday, 365));
    }
}
BENCHMARK(BM_AgendaYear)->Arg(500)->Arg(5000)->Arg(50000);

}  // namespace
}  // namespace tallimo::bench

BENCHMARK_MAIN();
