#pragma once
// The terminal library's own terminal modes, the reference the backend's modes are checked
// against. Kept apart: curses.h's macros would clash with ordinary names.

#include <termios.h>

#include <optional>

namespace tallimo::testing::curses {

// The modes the library sets on a fresh pseudo-terminal that had `start`, after newterm,
// raw(), noecho(), nonl(), meta(TRUE) and intrflush(FALSE); nothing when it cannot.
std::optional<termios> RawModesFrom(const termios& start);
// A fresh pseudo-terminal's modes.
std::optional<termios> FreshModes();

}  // namespace tallimo::testing::curses
