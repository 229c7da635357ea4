/*
 * Draws the usage text on a TextScreen and reads it back cell by cell, then checks the same text
 * in its string form for a terminal. Wording, colours and escape sequences have tests of their
 * own, so a failure tells which of them moved. The numbers are tied to the wording: a line changed
 * in the first test can shift the bright columns of the second and the substrings of the third.
 */
#include "notice/usage_text.h"

#include <gtest/gtest.h>

#include "support/screen_text.h"

namespace tallimo::notice {
namespace {

std::string Trimmed(std::string text) {
    // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased and the row equals "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST(UsageText, LinesFifteenToTwentyThree) {
    TextScreen screen;
    // Rows 0 to 12 are expected empty, so drawing has to clear this text away.
    screen.Print("something left over");
    DrawUsageText(screen);
    const std::vector<std::string> expected = {
        "",
        // What to do on this system, before the long-standing text.
        "*  Run tallimo once to set up the default data directory, then Tal_Sys [DIR].",
        "",
        "*  To run the Calendar program, change to the Tallimo sub-directory,",
        "   then type TALLIMO.",
        "",
        "*  To run the Tallimo screen, type the following:",
        "   Syntax:  {Path}SETUP {Path}      {Path}=directory where Tallimo resides",
        "",
        "   Example: C:\\TAL_DOS\\SETUP C:\\TAL_DOS\\",
    };
    for (int row = 0; row < TextScreen::kRows; ++row) {
        // Above row 13 this wraps to a huge index, which the row >= 13 test below keeps from being
        // used. Row 22 gives 9, the Example line.
        const std::size_t index = static_cast<std::size_t>(row - 13);
        const std::string want = row >= 13 && index < expected.size() ? expected[index] : "";
        EXPECT_EQ(Trimmed(test::RowText(screen, row)), want) << "row " << row + 1;
    }
    EXPECT_EQ(screen.CurrentAttribute(), 0x07);
}

TEST(UsageText, BrightPiecesAreBrightWhiteOnBlack) {
    TextScreen screen;
    DrawUsageText(screen);
    const unsigned char bright = 0x0F;
    const unsigned char grey = 0x07;
    struct Case {
        int row;  // 0-based
        int firstBright;
        int lastBright;
    };
    // In row 17 three blanks and "then type " fill columns 0 to 12, so TALLIMO takes 13 to 19 and
    // the full stop stands at 20.
    for (const Case& c : std::vector<Case>{{17, 13, 19}, {20, 12, 29}, {22, 12, 39}}) {
        EXPECT_EQ(test::AttributeAt(screen, c.row, c.firstBright - 1), grey) << c.row;
        EXPECT_EQ(test::AttributeAt(screen, c.row, c.firstBright), bright) << c.row;
        EXPECT_EQ(test::AttributeAt(screen, c.row, c.lastBright), bright) << c.row;
    }
    // The piece after a bright one is light grey again.
    EXPECT_EQ(test::AttributeAt(screen, 17, 20), grey);
    EXPECT_EQ(test::AttributeAt(screen, 20, 30), grey);
}

TEST(UsageText, ForTheTerminalWithAndWithoutColour) {
    const std::string plain = UsageTextForTerminal(false);
    EXPECT_TRUE(
        plain.starts_with("\n*  Run tallimo once to set up the default data directory, then "
                          "Tal_Sys [DIR].\n\n*  To run the Calendar program"))
        << plain;
    EXPECT_TRUE(plain.ends_with("\n   Example: C:\\TAL_DOS\\SETUP C:\\TAL_DOS\\\n")) << plain;
    EXPECT_NE(plain.find("\n   then type TALLIMO.\n"), std::string::npos) << plain;
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    const std::string coloured = UsageTextForTerminal(true);
    // Bright pieces bright white on black, the piece after light grey on black, so that a
    // light terminal's own background never shows through either.
    EXPECT_NE(coloured.find("\n   then type \x1b[1;97;40mTALLIMO\x1b[0;37;40m.\x1b[0m\n"),
              std::string::npos)
        << coloured;
    // A bright piece that ends its line goes straight to the reset, with no light grey sequence
    // between.
    EXPECT_NE(coloured.find("\n   Example: \x1b[1;97;40mC:\\TAL_DOS\\SETUP C:\\TAL_DOS\\\x1b[0m\n"),
              std::string::npos)
        << coloured;
    EXPECT_NE(coloured.find("\n*  To run the Tallimo screen, type the following:\n"),
              std::string::npos);
}

}  // namespace
}  // namespace tallimo::notice
