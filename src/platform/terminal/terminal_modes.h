#pragma once
// The terminal modes the backend runs in, worked out from the ones it found.

#include <termios.h>

namespace tallimo {

// The modes of the terminal library's raw(), noecho(), nonl(), meta(TRUE) and
// intrflush(FALSE): every byte as typed and at once (VMIN 1, VTIME 0), 8 bits without
// parity, no echo, no signals or flow control from the keyboard, Enter as CR and no CR added
// to output; and, beyond the library's, no input byte cut to seven bits (ISTRIP).
termios RawTerminalModes(const termios& original);

}  // namespace tallimo
