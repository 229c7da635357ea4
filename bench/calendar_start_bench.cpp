// How long the calendar takes to turn its event file into the day table (and how much of
// that is placing the occurrences), and to start up until its first month is drawn and it
// waits for a key, for files of 500, 10,000 and 200,000 events.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include "bench/event_file_fixture.h"
#include "calendar/calendar_program.h"
#include "calendar/tables/occurrences.h"
#include "common/options_file.h"
#include "platform/headless/headless_platform.h"

namespace tallimo::bench {
namespace {

void BM_ExpandOccurrences(benchmark::State& state) {
    testing::TempDirectory data;
    const std::string bytes = MakeEventFile(static_cast<int>(state.range(0)));
    data.Write("Tal_Evnt.dat", bytes);
    calendar::OccurrenceTables tables;
    for (auto _ : state) {
        const auto report =
            calendar::ExpandOccurrences(tables, data.Prefix(), bench::kBenchToday.year);
        if (!report.fileFound || report.linesSkipped != 0) {
            state.SkipWithError("the generated event file did not read cleanly");
            break;
        }
        benchmark::DoNotOptimize(tables.dayTable.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
    state.counters["placedEvents"] = static_cast<double>(tables.eventTitles.size() - 1);
}
BENCHMARK(BM_ExpandOccurrences)
    ->Arg(500)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The placing alone, from records already read: what the expansion adds to the reading.
void BM_PlaceEvents(benchmark::State& state) {
    const EventFileContents contents =
        ParseEventFile(MakeEventFile(static_cast<int>(state.range(0))));
    calendar::OccurrenceTables tables;
    for (auto _ : state) {
        calendar::ClearTables(tables, bench::kBenchToday.year);
        for (const EventRecord& record : contents.records) {
            calendar::PlaceEvent(tables, record);
        }
        benchmark::DoNotOptimize(tables.dayTable.data());
    }
    state.SetComplexityN(state.range(0));
    state.counters["placedEvents"] = static_cast<double>(tables.eventTitles.size() - 1);
}
BENCHMARK(BM_PlaceEvents)
    ->Arg(500)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A day whose four slots are taken is read whole from the file when the panel shows it:
// what selecting such a day costs (the generated files fill every day from 10,000 on).
void BM_WholeDay(benchmark::State& state) {
    testing::TempDirectory data;
    data.Write("Tal_Evnt.dat", MakeEventFile(static_cast<int>(state.range(0))));
    calendar::OccurrenceTables tables;
    calendar::ExpandOccurrences(tables, data.Prefix(), bench::kBenchToday.year);
    std::size_t events = 0;
    for (auto _ : state) {
        tables.wholeDay = {};
        const auto* whole = calendar::WholeDayOf(tables, bench::kBenchToday.month,
                                                 bench::kBenchToday.day, bench::kBenchToday.year);
        if (whole == nullptr) {
            state.SkipWithError("the day is not full or the file could not be read");
            break;
        }
        events = whole->size();
    }
    state.SetComplexityN(state.range(0));
    state.counters["eventsOfTheDay"] = static_cast<double>(events);
}
BENCHMARK(BM_WholeDay)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The whole start-up: options, tables, desktop, the month and its event panel, up to the
// month view's first wait for input (where the headless script, being empty, ends the run).
void BM_CalendarStartUp(benchmark::State& state) {
    testing::TempDirectory data;
    data.Write("Tal_Evnt.dat", MakeEventFile(static_cast<int>(state.range(0))));
    data.Write("Tal_Opt.dat",
               FormatOptions(OptionsFile{data.Prefix(), "", DateTextTwoDigit(bench::kBenchToday),
                                         "", OptionSettings{}}));
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(data.Prefix());
    for (auto _ : state) {
        HeadlessPlatform platform;
        platform.SetNow(
            {bench::kBenchToday.year, bench::kBenchToday.month, bench::kBenchToday.day, 9, 0, 0});
        bool waited = false;
        try {
            calendar::RunCalendar(platform, "");
        } catch (const ScriptExhausted&) {
            waited = true;
        }
        if (!waited) {
            state.SkipWithError("the calendar ended before it waited for a key");
            break;
        }
        benchmark::DoNotOptimize(platform.Screen().At(3, 28));
    }
    std::filesystem::current_path(previous);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CalendarStartUp)
    ->Arg(500)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace tallimo::bench

BENCHMARK_MAIN();
