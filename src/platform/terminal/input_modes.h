#pragma once
// The input modes the programs ask of the terminal while they run, chosen by its
// description: bracketed paste where it lists it (BE, BD), so that a pasted text stays
// text; and Meta and Alt sent as an Esc before the key (xterm's modes 1036 and 1039) where
// its meta mode is xterm's, so that Alt shortcuts work in a stock xterm. Those two are
// saved before and restored after (xterm's XTSAVE and XTRESTORE), as the user had them.

#include <string>

#include "platform/terminal/terminfo.h"

namespace tallimo {

struct InputModes {
    std::string on;   // sent with the screen's set-up
    std::string off;  // sent wherever the screen is given back
};
InputModes InputModesOf(const TerminalDescription& description);

// Whether the locale names no code set beyond ASCII (LC_ALL, else LC_CTYPE, else LANG:
// unset, C or POSIX), so that a byte above 127 that starts no UTF-8 character can only be
// a key sent with Meta as its eighth bit. Null for an unset variable.
bool LocaleIsAscii(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace tallimo
