// Any bytes as a compiled terminal description: the parse never crashes, and every string
// it gives holds no NUL and formats without harm, and no number it gives is negative.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/terminal/terminfo.h"

using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallimo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto parsed = TerminalDescription::Parse(std::string(bytes));
    if (!parsed) {
        return 0;
    }
    Check(parsed->Names().size() < bytes.size());
    for (const char* name : {"cup", "setaf", "setab", "sgr0", "smcup", "kmous", "kf1", "Ss", "Se",
                             "kLFT5", "XM", "colors", "pairs", "am", "AX", "U8"}) {
        if (const auto value = parsed->String(name)) {
            Check(value->find('\0') == std::string_view::npos);
            FormatCapability(*value, {24, 79, 255, -1});
            FormatCapability(*value, {});
        }
        if (const auto number = parsed->Number(name)) {
            Check(*number >= 0);
        }
        parsed->Flag(name);
    }
    return 0;
}
