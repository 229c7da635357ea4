// The notice program's cost against the size of the event file: reading the file alone,
// the due-event scan, and start-up up to the first drawn window.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/event_file_fixture.h"
#include "common/dates.h"
#include "common/event_file.h"
#include "common/options_file.h"
#include "core/event_reader.h"
#include "notice/due_scan.h"
#include "notice/notice_program.h"
#include "platform/headless/headless_platform.h"

namespace {

using tallimo::DateSerial;

const tallimo::LocalDateTime kNow{tallimo::bench::kBenchToday.year,
                                  tallimo::bench::kBenchToday.month,
                                  tallimo::bench::kBenchToday.day,
                                  9,
                                  5,
                                  0};

// A data directory with an options file and `count` events of the usual mix.
class DataDirectory {
  public:
    explicit DataDirectory(int count) {
        directory_.Write("Tal_Evnt.dat", tallimo::bench::MakeEventFile(count));
        tallimo::OptionsFile options;
        options.dataDirectory = directory_.Prefix();
        directory_.Write("Tal_Opt.dat", tallimo::FormatOptions(options));
    }
    std::string Prefix() const { return directory_.Prefix(); }

  private:
    tallimo::testing::TempDirectory directory_;
};

// The reader as the commands use it: every record kept, with the snapshot a save compares.
void ReadEventRecords(benchmark::State& state) {
    const DataDirectory directory(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto contents =
            tallimo::core::ReadEventFile(directory.Prefix(), {.snapshot = true, .records = true});
        benchmark::DoNotOptimize(contents);
    }
    state.SetComplexityN(state.range(0));
}

// The reader alone as the scan uses it: pieces of whole lines on up to `threads` threads,
// each line read in place and handed over, nothing kept.
void ReadEventLinesInPieces(benchmark::State& state) {
    const DataDirectory directory(static_cast<int>(state.range(0)));
    const auto threads = static_cast<int>(state.range(1));
    struct alignas(64) Slot {  // a cache line each, so threads do not share one
        long long days = 0;
    };
    std::vector<Slot> days(static_cast<std::size_t>(threads) + 2);
    tallimo::core::EventFileReading reading;
    reading.threads = threads;
    reading.slots = days.size();
    reading.onEvent = [&days](std::size_t slot, const tallimo::EventLineView& view) {
        days[slot].days += view.day;
    };
    reading.onPieceRead = [](std::size_t) {};
    for (auto _ : state) {
        const auto read = tallimo::core::ReadEventFile(directory.Prefix(), reading);
        benchmark::DoNotOptimize(read);
    }
    benchmark::DoNotOptimize(days);
    state.SetComplexityN(state.range(0));
}

void ScanDueEvents(benchmark::State& state) {
    const DataDirectory directory(static_cast<int>(state.range(0)));
    const std::int32_t today = *DateSerial(kNow.year, kNow.month, kNow.day);
    int held = 0;
    for (auto _ : state) {
        const auto result = tallimo::notice::ScanDueEvents(directory.Prefix(), today);
        held = result ? result->heldCount : -1;
        benchmark::DoNotOptimize(held);
    }
    state.counters["held"] = held;
    state.SetComplexityN(state.range(0));
}

void StartUpToFirstWindow(benchmark::State& state) {
    const DataDirectory directory(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tallimo::HeadlessPlatform platform;
        platform.SetNow(kNow);
        tallimo::notice::NoticeProgram program(platform, {directory.Prefix(), "/bin/false"});
        try {
            program.Run();
        } catch (const tallimo::ScriptExhausted&) {
            // The window is drawn and waits for its first key.
        }
        benchmark::DoNotOptimize(platform.Screen().Cells());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(ReadEventRecords)
    ->Arg(500)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(ReadEventLinesInPieces)
    ->Args({500, 1})
    ->Args({10000, 1})
    ->Args({200000, 1})
    ->Args({200000, 2})
    ->Args({200000, 4})
    ->Args({200000, 8})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ScanDueEvents)
    ->Arg(500)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(StartUpToFirstWindow)
    ->Arg(500)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
