// The bytes that give a screen back when a signal ends or stops the program.

#include "platform/terminal/terminal_restore.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/presenter.h"

namespace tallimo {
namespace {

// vt100's sgr0 and cup carry padding marks ($<2>, $<5>): written as they are, they would
// show as text in the shell's line.
TEST(ScreenResetBytes, Vt100sComeWithoutPaddingMarks) {
    auto vt100 = LoadTerminalDescription("vt100");
    if (!vt100) {
        GTEST_SKIP() << "no vt100 description here";
    }
    ASSERT_NE(vt100->StringOrEmpty("sgr0").find("$<"), std::string::npos);
    const std::string bytes = ScreenResetBytes(*vt100);
    EXPECT_EQ(bytes.find("$<"), std::string::npos) << bytes;
    // Mouse off, then sgr0 (vt100's shifts back to the ordinary characters) and keypad off.
    EXPECT_EQ(bytes, "\033[?1006l\033[?1003l\033[?1002l\033[?1000l\033[m\017\033[?1l\033>");
    // Drawing from the line set, its end (shift-in) comes after the reset.
    EXPECT_EQ(ScreenResetBytes(*vt100, true),
              "\033[?1006l\033[?1003l\033[?1002l\033[?1000l\033[m\017\017\033[?1l\033>");
}

TEST(ScreenResetBytes, XtermsResetTheCursorShapeAndLeaveTheAlternateScreen) {
    auto xterm = LoadTerminalDescription("xterm-256color");
    if (!xterm) {
        GTEST_SKIP() << "no xterm-256color description here";
    }
    // Bracketed paste off and the meta modes as they were, before keypad and screen.
    EXPECT_EQ(ScreenResetBytes(*xterm),
              "\033[?1006l\033[?1003l\033[?1002l\033[?1000l\033[2 q\033(B\033[m\033[?12l\033[?25h"
              "\033[?2004l\033[?1036;1039r\033[?1l\033>\033[?1049l\033[23;0;0t");
}

// The UTF-8 flag (U8) of tmux's and the Linux console's descriptions says they may ignore
// the shift to the line set; xterm's and vt100's have none.
TEST(LineDrawingSetUsable, NotWhereTheDescriptionHasTheUtf8Flag) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"xterm-256color", true}, {"vt100", true}, {"tmux-256color", false}, {"linux", false}};
    for (const auto& [type, usable] : cases) {
        auto description = LoadTerminalDescription(type);
        if (!description) {
            continue;  // not installed here
        }
        EXPECT_EQ(LineDrawingSetUsable(*description), usable) << type;
        EXPECT_EQ(TerminalStrings::FromDescription(*description).startAlternate.empty(), !usable)
            << type;
    }
}

}  // namespace
}  // namespace tallimo
