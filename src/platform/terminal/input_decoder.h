#pragma once
// The bytes read from the terminal become PC keys and mouse events: key sequences by longest
// match (the terminal description's own, then xterm's), UTF-8 characters, Esc and Alt by one
// timeout, mouse reports in the X10 and SGR encodings. Pure: time comes in as numbers and
// bytes may arrive split anywhere, so tests drive it with tables.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/terminal/mouse_tracker.h"

namespace tallimo {

struct KeySequence {
    std::string bytes;
    KeyEvent key;
};

// Terminfo string-capability names of keys and the PC key each stands for
// (kcuu1 -> Up, kf1 -> F1, kf13 -> Shift+F1, kLFT5 -> Ctrl+Left, kent -> keypad Enter ...).
struct CapabilityKey {
    const char* capability;
    KeyEvent key;
};
const std::vector<CapabilityKey>& CapabilityKeys();

// xterm sequences for keys a description lacks (keypad Enter ESC O M, CSI forms outside
// keypad mode, the modified keys); used after the terminal's own.
const std::vector<KeySequence>& FallbackKeySequences();

class InputDecoder {
  public:
    static constexpr int kEscapeTimeoutMilliseconds = 25;

    // The terminal's own sequences first, then the fallbacks: of two equal sequences the
    // first wins.
    explicit InputDecoder(std::vector<KeySequence> sequences);

    // Bytes as read from the terminal at `nowMilliseconds` (any split, even mid-sequence);
    // returns the events they complete, in order.
    std::vector<InputEvent> Feed(std::string_view bytes, std::int64_t nowMilliseconds);
    // Settles what waits (a lone Esc, an unfinished sequence or UTF-8 character) once its
    // time is up.
    std::vector<InputEvent> Expire(std::int64_t nowMilliseconds);
    // When something waits: the time by which Expire settles it.
    std::optional<std::int64_t> Deadline() const;
    // Forgets held mouse buttons (after the terminal was handed to another program).
    void ForgetMouseButtons() { mouse_.Reset(); }

  private:
    struct Match {
        std::size_t length = 0;  // of the longest whole sequence at the start; 0 for none
        KeyEvent key{};
        bool couldGrow = false;  // all the bytes are the start of a longer sequence
    };
    void SortSequences();
    Match Longest(std::string_view bytes) const;
    // Decodes the item at the start of `bytes` into `out`; returns the bytes it took, or 0
    // when it must wait for more (never when `settle`).
    std::size_t DecodeOne(std::string_view bytes, bool settle, std::vector<InputEvent>& out);
    std::size_t DecodeEscape(std::string_view bytes, bool settle, std::vector<InputEvent>& out);
    std::size_t DecodeControlSequence(std::string_view bytes, bool settle,
                                      std::vector<InputEvent>& out);
    void Process(bool settle, std::vector<InputEvent>& out);

    std::vector<KeySequence> sequences_;  // once sorted_, by bytes and one per sequence
    bool sorted_ = false;
    std::size_t longestSequence_ = 0;
    std::string pending_;     // bytes read but not yet decided
    std::int64_t since_ = 0;  // when the last of them came
    MouseTracker mouse_;
};

}  // namespace tallimo
