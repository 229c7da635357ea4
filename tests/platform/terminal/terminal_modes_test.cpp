#include "platform/terminal/terminal_modes.h"

#include <gtest/gtest.h>

#include "platform/terminal/curses_reference.h"

namespace tallimo {
namespace {

namespace reference = testing::curses;

// Our raw modes against the terminal library's (less ISTRIP and OPOST), from a fresh
// pseudo-terminal's modes and from ones a user's shell might have left (7 bits with parity
// marks, CR and NL mapped, no output processing).
TEST(RawTerminalModes, AreTheTerminalLibrarysRawModes) {
    const auto fresh = reference::FreshModes();
    ASSERT_TRUE(fresh.has_value());
    termios odd = *fresh;
    odd.c_iflag |= ISTRIP | PARMRK | INPCK | INLCR | IXOFF;
    odd.c_cflag = static_cast<tcflag_t>((odd.c_cflag & ~CSIZE) | CS7 | PARENB);
    odd.c_oflag &= static_cast<tcflag_t>(~OPOST);
    odd.c_lflag |= ECHONL | TOSTOP;
    odd.c_cc[VMIN] = 4;
    odd.c_cc[VTIME] = 3;
    for (const termios& start : {*fresh, odd}) {
        const auto theirs = reference::RawModesFrom(start);
        ASSERT_TRUE(theirs.has_value());
        const termios ours = RawTerminalModes(start);
        // The library keeps ISTRIP, which would cut UTF-8 input to seven bits.
        EXPECT_EQ(ours.c_iflag, theirs->c_iflag & ~static_cast<tcflag_t>(ISTRIP))
            << std::oct << start.c_iflag;
        // Output processing goes as well; newline mapping is off in both.
        EXPECT_EQ(ours.c_oflag, theirs->c_oflag & ~static_cast<tcflag_t>(OPOST))
            << std::oct << start.c_oflag;
        EXPECT_EQ(ours.c_oflag & ONLCR, 0u);
        EXPECT_EQ(ours.c_cflag, theirs->c_cflag) << std::oct << start.c_cflag;
        EXPECT_EQ(ours.c_lflag, theirs->c_lflag) << std::oct << start.c_lflag;
        EXPECT_EQ(ours.c_cc[VMIN], theirs->c_cc[VMIN]);
        EXPECT_EQ(ours.c_cc[VTIME], theirs->c_cc[VTIME]);
        EXPECT_EQ(ours.c_cc[VINTR], theirs->c_cc[VINTR]);
    }
}

}  // namespace
}  // namespace tallimo
