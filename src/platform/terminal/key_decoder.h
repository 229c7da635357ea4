#pragma once
// PC keys (set-1 scan code, character code and shift flags) for what a terminal types: the
// key of a character alone and after Esc (Alt). InputDecoder decodes bytes with these.
//
// KeyDecoder, TerminalInput and KeyCodeTable serve the platform while it still reads keys
// through the terminal library; StandardKeyCodes (the library's key codes) lives in
// curses_compat.cpp, which goes with the library.

#include <cstdint>
#include <map>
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
// Terminals without modifier encodings send Alt+F1..F10 as Esc and the F-key: the Alt form of
// a decoded key, nothing for other keys.
std::optional<KeyEvent> AltFunctionKey(KeyEvent key);

// One item read from the terminal library.
struct TerminalInput {
    enum class Kind : std::uint8_t { Character, KeyCode };
    Kind kind = Kind::Character;
    char32_t value = 0;  // a Unicode character, or a library key code (KEY_LEFT, ...)

    static TerminalInput Character(char32_t c) { return {Kind::Character, c}; }
    static TerminalInput KeyCode(int code) { return {Kind::KeyCode, static_cast<char32_t>(code)}; }
};

// Library key code -> the PC key it stands for.
using KeyCodeTable = std::map<int, KeyEvent>;

// The keys every terminal library build knows by fixed codes (cursor keys, F1..F12 and their
// shifted forms, keypad Enter, Back-Tab, ...).
KeyCodeTable StandardKeyCodes();

// Modified keys whose library codes are only known at run time: looked up by their terminfo
// name, or, when the terminal type lacks the name, by the xterm sequence defined as a fallback.
struct NamedKey {
    const char* terminfoName;  // e.g. "kLFT5"; nullptr when only the sequence is known
    const char* xtermSequence;
    KeyEvent key;
};
const std::vector<NamedKey>& NamedKeys();

class KeyDecoder {
  public:
    // A lone Esc is reported once nothing followed it for this long.
    static constexpr int kEscapeTimeoutMilliseconds = 10;

    explicit KeyDecoder(KeyCodeTable keyCodes);

    // Feeds one input that arrived at `nowMilliseconds`; returns the keys it completes
    // (none while an Esc waits to learn whether it starts an Alt combination). A control
    // sequence (Esc [ ... final byte) that reaches the decoder is one no key table knew, and
    // gives no key.
    std::vector<KeyEvent> Feed(TerminalInput input, std::int64_t nowMilliseconds);
    // Reports a waiting Esc as the Esc key once its time is up (Esc [ as Alt+[).
    std::vector<KeyEvent> Expire(std::int64_t nowMilliseconds);
    // When an Esc or a sequence is waiting: the time by which Expire settles it.
    std::optional<std::int64_t> EscapeDeadline() const;

  private:
    std::optional<KeyEvent> Plain(TerminalInput input) const;
    std::optional<KeyEvent> WithAlt(TerminalInput input) const;

    enum class State { Idle, Escape, Sequence };

    KeyCodeTable keyCodes_;
    State state_ = State::Idle;
    std::int64_t since_ = 0;  // when the Esc or the sequence's last byte came
    bool sequenceHasParameters_ = false;
};

}  // namespace tallimo
