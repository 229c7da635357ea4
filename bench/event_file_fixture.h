#pragma once
// Data directories and event files of a given size for the in-process benchmarks.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/event_mix.h"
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

// The bytes of an event file with `count` events of the usual mix, in start-day order.
inline std::string MakeEventFile(int count) {
    return FormatEventFile(MakeEventMix(count));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace tallimo::bench
