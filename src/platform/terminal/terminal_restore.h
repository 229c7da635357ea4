#pragma once
// Puts the terminal back however the program ends: on a normal end the platform does it;
// this covers exit(), an uncaught exception and fatal signals (INT, TERM, HUP, QUIT, SEGV,
// ABRT, BUS, FPE), where only async-signal-safe steps are allowed: the reset bytes are
// prepared in advance and written directly, the saved terminal modes set back, and the
// signal raised again so the exit status stays right.

#include <string>
#include <string_view>

#include <termios.h>

#include "platform/terminal/terminfo.h"

namespace tallimo {

// What gives a screen the program set up back to the shell, as a signal's restore sends it:
// mouse reporting off, the terminal's own cursor shape, colours and cursor, keypad mode and
// the alternate screen off; without the padding marks ($<2>) of old terminal types, which
// only the terminal library's own output routine would turn into delays.
// With `alternateSet`, the line-drawing character set is ended as well.
std::string ScreenResetBytes(const TerminalDescription& description, bool alternateSet = false);

// Prepares the restore for the terminal on `fd`: `modes` are the modes to set back,
// `resetBytes` what gives the screen back (empty while the program has not set one up).
// Installs the handlers on first use.
void ArmTerminalRestore(int fd, const termios& modes, std::string_view resetBytes);
// The terminal was restored the ordinary way: nothing more to do on the way out.
void DisarmTerminalRestore();
// Restores now if armed (async-signal-safe), then disarms.
void RestoreTerminalNow();

}  // namespace tallimo
