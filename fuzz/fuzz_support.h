#pragma once
// What the fuzz targets share: the entry point libFuzzer and the corpus replay call, and the
// checks that turn a broken promise into a crash the fuzzer keeps.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz_support {

inline void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A byte below space or DEL: what no message or path shown to a user may carry.
inline bool HasControlByte(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace fuzz_support
