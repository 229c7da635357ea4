// Any 135 bytes as a hold-file record: decoding gives back fields that encode to the same
// bytes, whatever they hold.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "notice/hold_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallimo::notice;
    HeldEventBytes bytes{};
    bytes.fill(' ');
    std::copy_n(data, std::min(size, bytes.size()), reinterpret_cast<std::uint8_t*>(bytes.data()));
    const HeldEvent held = DecodeHeldEvent(bytes);
    if (EncodeHeldEvent(held) != bytes) {
        std::abort();
    }
    return 0;
}
