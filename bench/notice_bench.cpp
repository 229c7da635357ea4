// The notice program's cost against the size of the event file: reading the file alone,
// the due-event scan, and start-up up to the first drawn window.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/dates.h"
#include "common/event_file.h"
#include "common/options_file.h"
#include "notice/due_scan.h"
#include "notice/notice_program.h"
#include "platform/headless/headless_platform.h"

namespace {

using tallimo::DateSerial;

const tallimo::LocalDateTime kNow{2026, 12, 22, 9, 5, 0};

// A data directory with an options file and `count` events: start dates over the last 70
// years, every notify kind, notice days from 0 to 14, so a few percent are due. The event
// number is a 16-bit field, so it wraps here; the notice program does not read it.
class DataDirectory {
  public:
    explicit DataDirectory(int count) {
        path_ = std::filesystem::temp_directory_path() /
                ("notice_bench_" + std::to_string(::getpid()) + "_" + std::to_string(count));
        std::filesystem::create_directories(path_);
        std::mt19937 random(count);
        std::uniform_int_distribution<int> year(1956, 2027);
        std::uniform_int_distribution<int> month(1, 12);
        std::uniform_int_distribution<int> day(1, 28);
        std::uniform_int_distribution<int> notice(0, 14);
        const char* kinds[] = {"Once", "Yearly", "Yearly", "Monthly", "Weekly"};
        std::uniform_int_distribution<int> kind(0, 4);
        std::string bytes;
        for (int i = 1; i <= count; ++i) {
            const int y = year(random);
            const int m = month(random);
            const int d = day(random);
            bytes += std::to_string(tallimo::JulianDayNumber(y, m, d)) + "," + std::to_string(m) +
                     "," + std::to_string(d) + "," + std::to_string(y) + "," +
                     std::to_string(i % 30000 + 1) + ",\"Event number " + std::to_string(i) +
                     " of the benchmark\",\"Birthday\xAD" + std::to_string(notice(random)) +
                     "\xAD" + kinds[kind(random)] + "\xAD\"\r\n";
        }
        std::ofstream(path_ / "Tal_Evnt.dat", std::ios::binary) << bytes;
        tallimo::OptionsFile options;
        options.dataDirectory = Prefix();
        std::ofstream(path_ / "Tal_Opt.dat", std::ios::binary) << tallimo::FormatOptions(options);
    }
    ~DataDirectory() { std::filesystem::remove_all(path_); }
    std::string Prefix() const { return path_.string() + "/"; }

  private:
    std::filesystem::path path_;
};

void ReadEventFile(benchmark::State& state) {
    const DataDirectory directory(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto contents = tallimo::ReadEventFile(directory.Prefix() + "Tal_Evnt.dat");
        benchmark::DoNotOptimize(contents);
    }
    state.SetComplexityN(state.range(0));
}

void ScanDueEvents(benchmark::State& state) {
    const DataDirectory directory(static_cast<int>(state.range(0)));
    const std::int32_t today = *DateSerial(kNow.year, kNow.month, kNow.day);
    int held = 0;
    for (auto _ : state) {
        tallimo::notice::ScanResult result =
            tallimo::notice::ScanDueEvents(directory.Prefix(), today);
        held = result.heldCount;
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

BENCHMARK(ReadEventFile)
    ->Arg(500)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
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
