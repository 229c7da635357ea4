#include "platform/terminal/terminal_modes.h"

namespace tallimo {

termios RawTerminalModes(const termios& original) {
    termios modes = original;
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ISIG | IEXTEN | ECHO | ECHONL));
    modes.c_lflag |= NOFLSH;
    // Unlike the library, ISTRIP goes too: it would cut every UTF-8 byte to seven bits.
    modes.c_iflag &= static_cast<tcflag_t>(~(IXON | BRKINT | PARMRK | ICRNL | INLCR | ISTRIP));
    // No output processing at all: with ONLCR gone it changes nothing we send, and the
    // terminal driver no longer looks at every byte of a frame (a 6 KiB frame's write takes
    // about a third less).
    modes.c_oflag &= static_cast<tcflag_t>(~(OPOST | ONLCR));
    modes.c_cflag = static_cast<tcflag_t>((modes.c_cflag & ~(CSIZE | PARENB)) | CS8);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

}  // namespace tallimo
