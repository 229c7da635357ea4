#pragma once
// Input as the programs see it: PC keyboard set-1 scan codes, character codes and shift
// flags, and mouse events on 0-based screen cells.

#include <cstdint>
#include <ostream>
#include <variant>

namespace tallimo {

// Shift flags, as the PC BIOS reports them (low four bits).
enum ShiftFlag : std::uint8_t {
    kShiftRight = 1,
    kShiftLeft = 2,
    kShiftCtrl = 4,
    kShiftAlt = 8,
};

struct KeyEvent {
    std::uint8_t scan = 0;   // set-1 scan code (Enter 28, Esc 1, Ctrl+Break 70, ...)
    std::uint8_t ascii = 0;  // character code, CP437; 0 for keys without a character
    std::uint8_t shift = 0;  // ShiftFlag bits held with the key

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

enum MouseButton : std::uint8_t {
    kButtonLeft = 1,
    kButtonRight = 2,
    kButtonMiddle = 4,
};

// WheelUp and WheelDown are one notch of the wheel: never a press or a release.
enum class MouseAction : std::uint8_t { Press, Release, Move, WheelUp, WheelDown };

struct MouseEvent {
    MouseAction action = MouseAction::Move;
    std::uint8_t button = 0;   // the MouseButton pressed or released; 0 for Move and wheel
    std::uint8_t buttons = 0;  // MouseButton bits held after this event
    int row = 0;               // 0-based cell the terminal reported
    int column = 0;
    std::uint8_t shift = 0;

    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// Where the virtual pointer is and which buttons are held. A terminal cannot move the
// pointer, so the platform keeps its own: clicks set it, motion moves it by its delta,
// MovePointer sets it.
struct MouseState {
    std::uint8_t buttons = 0;
    int row = 0;  // 0-based
    int column = 0;
    // The wheel notch of the event this read applied: -1 up, 1 down, 0 for none.
    int wheel = 0;

    friend bool operator==(const MouseState&, const MouseState&) = default;
};

using InputEvent = std::variant<KeyEvent, MouseEvent>;

std::ostream& operator<<(std::ostream& os, const KeyEvent& key);
std::ostream& operator<<(std::ostream& os, const MouseEvent& event);
std::ostream& operator<<(std::ostream& os, const MouseState& state);

// Scan codes the programs name.
namespace scan {
inline constexpr std::uint8_t kEsc = 1;
inline constexpr std::uint8_t kBackspace = 14;
inline constexpr std::uint8_t kTab = 15;
inline constexpr std::uint8_t kEnter = 28;
inline constexpr std::uint8_t kSpace = 57;
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kCtrlBreak = 70;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPageDown = 118;
inline constexpr std::uint8_t kAlt1 = 120;  // Alt+1..Alt+0 are 120..129
inline constexpr std::uint8_t kCtrlPageUp = 132;
// The extra key of national layouts: reported with characters no US key types (é, £ ...),
// so that callers that skip scan 0 still see them.
inline constexpr std::uint8_t kNationalKey = 86;
// A character was typed that CP437 lacks (the euro sign, an emoji): no character code
// reaches the program, but a text field can still refuse it audibly as it refuses others.
inline constexpr std::uint8_t kUnmappedCharacter = 255;
}  // namespace scan

// The set-1 scan code of the key that types a letter, digit or punctuation character on a
// US keyboard (Y 21, N 49, Q 16, 1 is 2); 0 when no key types it. Alt+letter reports this
// scan with character code 0.
std::uint8_t ScanCodeForCharacter(unsigned char character);

// The key event the terminal reports when this CP437 character is typed: its scan code and
// the character, with left Shift for characters typed shifted (capitals, "!", ...) and Ctrl
// for control codes (Ctrl+D is 4; Backspace 8, Tab 9 and Enter 13 have keys of their own,
// 10 is Ctrl+Enter, 3 is Ctrl+C, which stands for Ctrl+Break). Characters no US key types
// (bytes 127 and up) come with scan::kNationalKey.
KeyEvent KeyForCharacter(unsigned char character);

}  // namespace tallimo
