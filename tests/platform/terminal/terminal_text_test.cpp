#include "platform/terminal/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallimo {
namespace {

TEST(TerminalText, LineEndsStayLineEndsAndOtherBytesShowAsGlyphs) {
    // The literals are split because a hex escape takes in the hex digits after it: \x81ber would
    // read b and e as part of the number.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"usage\r\nline two\r\n", "usage\nline two\n"},
        {"a\rb", "a\nb"},
        {"tab\there", "tab\there"},
        {"\x1b[2J", "\u2190[2J"},  // ESC can never reach the terminal as a control
        {"\x81"
         "ber \x9C",
         "\u00fc"
         "ber \u00a3"},
        {"\x07", "\u2022"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(TerminalText(in), out);
    }
}

TEST(TerminalText, InAnEightBitCodeSetItsOwnBytesOrStandIns) {
    const std::string text =
        "\x81"
        "ber \x9C \xC4\x1b\r\n";  // "über £ ─←"
    EXPECT_EQ(TerminalText(text, CodeSet::Latin1),
              "\xFC"
              "ber \xA3 -<\n");
    EXPECT_EQ(TerminalText(text, CodeSet::Ascii), "uber L -<\n");
    EXPECT_EQ(TerminalText(text, CodeSet::Utf8), TerminalText(text));
}

}  // namespace
}  // namespace tallimo
