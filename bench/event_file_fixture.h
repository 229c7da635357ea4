#pragma once
// Event files of a given size for the in-process benchmarks, written into a
// testing::TempDirectory.

#include <string>

#include "bench/event_mix.h"
#include "common/event_file.h"
#include "support/temp_directory.h"

namespace tallimo::bench {

// The bytes of an event file with `count` events of the usual mix, in start-day order.
inline std::string MakeEventFile(int count) {
    return FormatEventFile(MakeEventMix(count));
}

}  // namespace tallimo::bench
