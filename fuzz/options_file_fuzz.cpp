// Any bytes as an options file: parsing must neither crash nor hang, and options that were
// read, written back, read as the same options.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/options_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)tallimo::ItemsAfterHead(bytes);
    const auto head = tallimo::ParseOptionsHead(bytes, "fuzz");
    const auto options = tallimo::ParseOptions(bytes, "fuzz");
    if (!options) {
        return 0;
    }
    if (!head) {
        std::abort();  // eighteen items include the first four
    }
    // A double quote in an item that must be quoted is written as an apostrophe by design.
    tallimo::OptionsFile expected = *options;
    for (std::string* text :
         {&expected.commandWord, &expected.lastShownDate, &expected.selectedDate}) {
        if (tallimo::FormatOptionsHead({"", *text, "", ""}, {}).starts_with("\r\n\"")) {
            std::replace(text->begin(), text->end(), '"', '\'');
        }
    }
    const auto again = tallimo::ParseOptions(tallimo::FormatOptions(*options), "fuzz");
    if (!again || !(*again == expected)) {
        std::abort();
    }
    return 0;
}
