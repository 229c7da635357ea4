#pragma once
// PC keys (set-1 scan code, character code and shift flags) for what a terminal types: the
// key of a character alone and after Esc (Alt). InputDecoder decodes bytes with these.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/input.h"

namespace tallimo {

// The key a character typed alone gives (Ctrl+letter for control codes, Ctrl+Break for
// Ctrl+C, the unmapped-character key for one CP437 lacks); nothing for one no key types.
std::optional<KeyEvent> PlainKey(char32_t c);
// The key a character typed right after Esc gives (Alt+letter, Alt+digit ...); nothing when
// it has no Alt form, and then Esc and the character are two keys.
std::optional<KeyEvent> AltKey(char32_t c);
// Terminals without modifier encodings send Alt+F1..F10 and Alt with a cursor or editing key
// (rxvt) as Esc and the key: the Alt form of a decoded key, nothing for other keys.
std::optional<KeyEvent> AltFunctionKey(KeyEvent key);

// Modified keys and keys outside keypad mode: looked up by their terminfo name, or, when the
// terminal type lacks the name, by the xterm sequence used as a fallback.
struct NamedKey {
    const char* terminfoName;  // e.g. "kLFT5"; nullptr when only the sequence is known
    const char* xtermSequence;
    KeyEvent key;
};
const std::vector<NamedKey>& NamedKeys();

}  // namespace tallimo
