#pragma once
// Event files of a given size for the benchmarks: a mix of once, yearly, monthly and weekly
// events spread over 1950..2030, written in the calendar's own line format.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/dates.h"
#include "common/event_file.h"

namespace tallimo::bench {

// A data directory under the temporary directory, removed with everything in it at the end.
class BenchDirectory {
  public:
    BenchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tallimo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    BenchDirectory(const BenchDirectory&) = delete;
    BenchDirectory& operator=(const BenchDirectory&) = delete;
    ~BenchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string Prefix() const { return path_ + "/"; }

  private:
    std::string path_;
};

// The bytes of an event file with `count` events in start-day order. Event numbers wrap
// within the 16-bit field, so files beyond 32767 lines still read in full.
inline std::string MakeEventFile(int count) {
    static const char* const kTypes[] = {"Birthday", "Anniversary", "Holiday", "Work", "Misc."};
    std::vector<EventRecord> records;
    records.reserve(static_cast<std::size_t>(count));
    std::uint32_t seed = 12345;
    auto Next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < count; ++i) {
        EventRecord record;
        record.year = static_cast<std::int16_t>(1950 + Next(81));
        record.month = static_cast<std::int16_t>(1 + Next(12));
        record.day = static_cast<std::int16_t>(1 + Next(28));
        record.startDayNumber = JulianDayNumber(record.year, record.month, record.day);
        record.title = "Event " + std::to_string(i) + " with a title of ordinary length";
        record.eventType = kTypes[Next(5)];
        record.noticeDaysText = std::to_string(1 + Next(14));
        const std::uint32_t kind = Next(100);
        record.notifyWord = kind < 60   ? "Once"
                            : kind < 85 ? "Yearly"
                            : kind < 95 ? "Monthly"
                                        : "Weekly";
        records.push_back(std::move(record));
    }
    std::sort(records.begin(), records.end(), [](const EventRecord& a, const EventRecord& b) {
        return a.startDayNumber < b.startDayNumber;
    });
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].number = static_cast<std::int16_t>(i % 32767 + 1);
    }
    return FormatEventFile(records);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace tallimo::bench
