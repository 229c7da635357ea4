#pragma once
// CP437 text for the terminal outside the screen (exit messages, the clipboard).

#include <string>
#include <string_view>

#include "platform/terminal/code_set.h"

namespace tallimo {

// CP437 text as UTF-8: line ends become "\n", a tab stays a tab, every other byte shows as
// its glyph, so no byte of it reaches the terminal as a control.
std::string TerminalText(std::string_view cp437);
// The same in the terminal's code set: in an 8-bit one its own bytes and plain stand-ins.
std::string TerminalText(std::string_view cp437, CodeSet codeSet);

}  // namespace tallimo
