/*
 * Checks how text from outside is made fit to show on a terminal: control characters and broken or
 * misleading UTF-8 become visible escapes, while ordinary text passes unchanged. Text over a limit
 * loses its middle, and the cut falls between whole escapes or characters.
 */
#include "platform/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tallimo {
namespace {

TEST(MessageText, EscapesWhatATerminalWouldObey) {
    // Bytes are judged as UTF-8 sequences, not one at a time: 0x9B is escaped alone and also after
    // 0xC2, where it encodes the same control. When a sequence is refused, its bytes are escaped
    // one by one.
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"/home/ann/Tal_Evnt.dat", "/home/ann/Tal_Evnt.dat"},
        {"line 1\r\nline 2\tend", "line 1\\r\\nline 2\\tend"},
        {"\x1b]52;c;aGk=\a", "\\x1B]52;c;aGk=\\x07"},  // a clipboard write
        {"\x1b[2J\x1bk title\x1b\\", "\\x1B[2J\\x1Bk title\\x1B\\"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"del\x7f", "del\\x7F"},
        {"caf\xc3\xa9 \xe2\x96\x88", "caf\xc3\xa9 \xe2\x96\x88"},  // well-formed UTF-8 stays
        {"\xc2\x9b"
         "31m",
         "\\xC2\\x9B31m"},  // C1 CSI in UTF-8
        {"\x9b"
         "31m",
         "\\x9B31m"},  // C1 CSI as a byte
        {"latin1 \xe9t\xe9", "latin1 \\xE9t\\xE9"},
        {"\xe2\x80\xae"
         "txt.exe",
         "\\xE2\\x80\\xAEtxt.exe"},           // right-to-left override
        {"\xc0\xaf", "\\xC0\\xAF"},           // overlong "/"
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"cut \xe2\x96", "cut \\xE2\\x96"},   // a sequence cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageText(c.text), c.shown) << c.shown;
    }
}

TEST(MessageText, CutsTheMiddleOfLongTextKeepingBothEnds) {
    const std::string path = "/data/" + std::string(64 * 1024, 'd') + "/Tal_Evnt.dat";
    const std::string shown = MessageText(path);
    // The limit counts the dots as well, so the cut text fills it exactly.
    EXPECT_EQ(shown.size(), kMessageTextLimit);
    EXPECT_TRUE(shown.starts_with("/data/ddd")) << shown;
    EXPECT_TRUE(shown.ends_with("ddd/Tal_Evnt.dat")) << shown;
    EXPECT_NE(shown.find("..."), std::string::npos);

    // Text of exactly the limit is not cut; one byte more would be.
    EXPECT_EQ(MessageText(std::string(kMessageTextLimit, 'x')),
              std::string(kMessageTextLimit, 'x'));
}

TEST(MessageText, NeverCutsInsideAnEscapeOrACharacter) {
    for (std::size_t limit = 4; limit < 40; ++limit) {
        // The input becomes a hundred escapes of four bytes and two characters of three, so a cut
        // at an arbitrary byte would soon split one of them.
        const std::string shown =
            MessageText(std::string(100, '\x1b') + "\xe2\x96\x88\xe2\x96\x88", limit);
        // The result may fall short of the limit, because a piece that does not fit whole is left
        // out.
        EXPECT_LE(shown.size(), limit);
        const std::string head = shown.substr(0, shown.find("..."));
        EXPECT_EQ(head.size() % 4, 0U) << shown;  // whole "\x1B" escapes only
        const std::string tail = shown.substr(shown.find("...") + 3);
        // Counted from the end, whole pieces give a tail of 0, 3 or 6 bytes, then 10, 14 and so on
        // as escapes are added.
        const bool wholeBlocks = tail.empty() || tail == "\xe2\x96\x88" ||
                                 (tail.size() >= 6 && (tail.size() - 6) % 4 == 0);
        EXPECT_TRUE(wholeBlocks) << shown;
    }
}

}  // namespace
}  // namespace tallimo
