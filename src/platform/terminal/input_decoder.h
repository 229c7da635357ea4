#pragma once
// The bytes read from the terminal become PC keys and mouse events: key sequences by longest
// match (the terminal description's own, then xterm's and the VT100 keypad's), any other
// control sequence by its structure and then dropped whole, UTF-8 characters, Esc and Alt by
// one delay, mouse reports in the X10 and SGR encodings, and bracketed pastes as plain text.
// Pure: time comes in as numbers and bytes may arrive split anywhere, so tests drive it with
// tables.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/terminal/code_set.h"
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

// Sequences for keys a description lacks (xterm's CSI forms outside keypad mode and its
// modified keys, rxvt's modified cursor keys, the VT100 application keypad); used after the
// terminal's own.
const std::vector<KeySequence>& FallbackKeySequences();

// How long a lone Esc waits for the rest of a sequence: ESCDELAY in milliseconds where it is
// a whole number up to 10000 (as the terminal library reads it), else a default that lets
// the bytes of one key arrive some tens of milliseconds apart, longer over ssh.
inline constexpr int kLocalEscapeDelayMilliseconds = 100;
inline constexpr int kRemoteEscapeDelayMilliseconds = 250;
int EscapeDelayMilliseconds(const char* escdelay, bool remote);

struct InputSettings {
    int escapeDelayMilliseconds = kLocalEscapeDelayMilliseconds;
    // Bytes 0x80-0xFF that start no UTF-8 character are Alt and the byte less 0x80, as a
    // terminal that sends meta as the eighth bit means them; only where no typed character
    // of the input's code set can be such a byte.
    bool eightBitMeta = false;
    // The code set typed characters come in: in Latin-1 and Latin-9 each byte 0xA0-0xFF is
    // one character ("é" is 0xE9); otherwise they come as UTF-8.
    CodeSet codeSet = CodeSet::Utf8;
};

// A decoded event, and whether it came inside a bracketed paste.
struct DecodedInput {
    InputEvent event;
    bool pasted = false;
};

class InputDecoder {
  public:
    // A pause longer than this inside a paste ends it, so that a terminal that never sends
    // the paste's end cannot leave every later key read as pasted text.
    static constexpr int kPasteIdleMilliseconds = 1000;
    // Longer parameter runs are no sequence of any terminal: they are dropped as they come.
    static constexpr std::size_t kLongestControlSequence = 64;

    // The terminal's own sequences first, then the fallbacks: of two equal sequences the
    // first wins.
    explicit InputDecoder(std::vector<KeySequence> sequences, InputSettings settings = {});

    // Bytes as read from the terminal at `nowMilliseconds` (any split, even mid-sequence);
    // returns the events they complete, in order.
    std::vector<InputEvent> Feed(std::string_view bytes, std::int64_t nowMilliseconds);
    // The same, saying of each event whether it was pasted.
    std::vector<DecodedInput> FeedMarked(std::string_view bytes, std::int64_t nowMilliseconds);
    // Settles what waits (a lone Esc, an unfinished sequence or UTF-8 character) once its
    // time is up.
    std::vector<InputEvent> Expire(std::int64_t nowMilliseconds);
    std::vector<DecodedInput> ExpireMarked(std::int64_t nowMilliseconds);
    // When something waits: the time by which Expire settles it.
    std::optional<std::int64_t> Deadline() const;
    // Forgets held mouse buttons (after the terminal was handed to another program).
    void ForgetMouseButtons() { mouse_.Reset(); }

  private:
    using Output = std::vector<DecodedInput>;
    struct Match {
        std::size_t length = 0;  // of the longest whole sequence at the start; 0 for none
        KeyEvent key{};
        bool couldGrow = false;  // all the bytes are the start of a longer sequence
    };
    void SortSequences();
    Match Longest(std::string_view bytes) const;
    void Emit(Output& out, const InputEvent& event) const { out.push_back({event, pasting_}); }
    // Decodes the item at the start of `bytes` into `out`; returns the bytes it took, or 0
    // when it must wait for more (never when `settle`).
    std::size_t DecodeOne(std::string_view bytes, bool settle, Output& out);
    std::size_t DecodeEscape(std::string_view bytes, bool settle, Output& out);
    std::size_t DecodeControlSequence(std::string_view bytes, bool settle, Output& out);
    std::size_t DecodeHighByte(std::string_view bytes, bool settle, Output& out);
    std::size_t DecodePasted(std::string_view bytes, bool settle, Output& out);
    std::size_t DropOverlong(std::string_view bytes);
    void Process(bool settle, Output& out);
    static std::vector<InputEvent> Plain(const Output& marked);

    InputSettings settings_;
    std::vector<KeySequence> sequences_;  // once sorted_, by bytes and one per sequence
    bool sorted_ = false;
    std::size_t longestSequence_ = 0;
    std::string pending_;         // bytes read but not yet decided
    std::int64_t since_ = 0;      // when the last of them came
    bool dropping_ = false;       // inside a control sequence too long to keep
    bool pasting_ = false;        // between a paste's start and end
    bool pastedLineEnd_ = false;  // the last pasted byte ended a line
    MouseTracker mouse_;
};

}  // namespace tallimo
