// How long the calendar takes to turn its event file into the day table, for files of 500,
// 10,000 and 200,000 events.

#include <benchmark/benchmark.h>

#include "bench/event_file_fixture.h"
#include "calendar/occurrences.h"

namespace tallimo::bench {
namespace {

void BM_ExpandOccurrences(benchmark::State& state) {
    BenchDirectory data;
    const std::string bytes = MakeEventFile(static_cast<int>(state.range(0)));
    WriteFile(data.Prefix() + "Tal_Evnt.dat", bytes);
    calendar::OccurrenceTables tables;
    for (auto _ : state) {
        const auto report = calendar::ExpandOccurrences(tables, data.Prefix(), 2026);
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

}  // namespace
}  // namespace tallimo::bench

BENCHMARK_MAIN();
