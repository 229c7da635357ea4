// The terminal library's key codes and mouse masks, for the platform while it still reads
// input through the library; InputDecoder decodes the terminal's bytes without them, and
// this file goes with the library.

#include <curses.h>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/mouse_tracker.h"

namespace tallimo {
namespace {

constexpr KeyEvent Key(std::uint8_t scanCode, std::uint8_t ascii = 0, std::uint8_t shift = 0) {
    return KeyEvent{scanCode, ascii, shift};
}

// Ties one bit of held_ to the library's event bits for that button. A clicked bit stands for a
// press and its release that the library has already merged into one event.
struct ButtonMasks {
    std::uint8_t button;
    mmask_t pressed;
    mmask_t released;
    mmask_t clicked;  // clicked, double- and triple-clicked
};

constexpr ButtonMasks kButtons[] = {
    {kButtonLeft, BUTTON1_PRESSED, BUTTON1_RELEASED,
     BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED},
    {kButtonMiddle, BUTTON2_PRESSED, BUTTON2_RELEASED,
     BUTTON2_CLICKED | BUTTON2_DOUBLE_CLICKED | BUTTON2_TRIPLE_CLICKED},
    {kButtonRight, BUTTON3_PRESSED, BUTTON3_RELEASED,
     BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED},
};

// The library's mask does not say which Shift key is down, so it is reported as the left one.
std::uint8_t ShiftOf(mmask_t state) {
    std::uint8_t shift = 0;
    if (state & BUTTON_SHIFT) {
        shift |= kShiftLeft;
    }
    if (state & BUTTON_CTRL) {
        shift |= kShiftCtrl;
    }
    if (state & BUTTON_ALT) {
        shift |= kShiftAlt;
    }
    return shift;
}

}  // namespace

// Turns one library state into events in a fixed order: presses and clicks, releases, wheel steps,
// then a move if nothing else came. held_ lasts between calls, which is how a release is matched
// to an earlier press.
std::vector<MouseEvent> MouseTracker::Translate(unsigned long state, int row, int column) {
    const mmask_t mask = static_cast<mmask_t>(state);
    const std::uint8_t shift = ShiftOf(mask);
    std::vector<MouseEvent> events;
    // Each event carries held_ as it is at that moment, so held_ must change before emit is
    // called: a left press lists the left button as held, its release no longer does.
    auto emit = [&](MouseAction action, std::uint8_t button) {
        events.push_back(MouseEvent{action, button, held_, row, column, shift});
    };
    for (const auto& b : kButtons) {
        if (mask & b.pressed) {
            held_ |= b.button;
            emit(MouseAction::Press, b.button);
        }
        // No separate release follows a merged click, so both halves are made here and the button
        // does not stay in held_. A double or triple click bit also gives a single pair.
        if (mask & b.clicked) {
            held_ |= b.button;
            emit(MouseAction::Press, b.button);
            held_ &= static_cast<std::uint8_t>(~b.button);
            emit(MouseAction::Release, b.button);
        }
    }
    // Releases get a pass of their own after the presses, so that a press and a release of one
    // button in the same state come out in that order, and the release finds the button held.
    for (const auto& b : kButtons) {
        // A release of a button never seen pressed would be a click out of nowhere.
        if ((mask & b.released) && (held_ & b.button)) {
            held_ &= static_cast<std::uint8_t>(~b.button);
            emit(MouseAction::Release, b.button);
        }
    }
    // Buttons 4 and 5 are the wheel; their releases (where a terminal sends them) mean nothing.
    if (mask & BUTTON4_PRESSED) {
        emit(MouseAction::WheelUp, 0);
    }
    if (mask & BUTTON5_PRESSED) {
        emit(MouseAction::WheelDown, 0);
    }
    // A position bit that comes along with a press, a release or a wheel step adds no move of its
    // own, since those events already carry the cell.
    if (events.empty() && (mask & REPORT_MOUSE_POSITION)) {
        emit(MouseAction::Move, 0);
    }
    return events;
}

// Several library codes may lead to one PC key: the keypad corners act as Home, End, Page Up and
// Page Down, and the scroll keys as Shift+Up and Shift+Down.
KeyCodeTable StandardKeyCodes() {
    KeyCodeTable table = {
        {KEY_UP, Key(scan::kUp)},
        {KEY_DOWN, Key(scan::kDown)},
        {KEY_LEFT, Key(scan::kLeft)},
        {KEY_RIGHT, Key(scan::kRight)},
        {KEY_HOME, Key(scan::kHome)},
        {KEY_FIND, Key(scan::kHome)},
        {KEY_A1, Key(scan::kHome)},
        {KEY_END, Key(scan::kEnd)},
        {KEY_SELECT, Key(scan::kEnd)},
        {KEY_C1, Key(scan::kEnd)},
        {KEY_PPAGE, Key(scan::kPageUp)},
        {KEY_A3, Key(scan::kPageUp)},
        {KEY_NPAGE, Key(scan::kPageDown)},
        {KEY_C3, Key(scan::kPageDown)},
        {KEY_B2, Key(76)},
        {KEY_IC, Key(scan::kInsert)},
        {KEY_DC, Key(scan::kDelete)},
        {KEY_BACKSPACE, Key(scan::kBackspace, 8)},
        {KEY_ENTER, Key(scan::kEnter, 13)},
        {KEY_BTAB, Key(scan::kTab, 0, kShiftLeft)},
        {KEY_SR, Key(scan::kUp, 0, kShiftLeft)},
        {KEY_SF, Key(scan::kDown, 0, kShiftLeft)},
        {KEY_SLEFT, Key(scan::kLeft, 0, kShiftLeft)},
        {KEY_SRIGHT, Key(scan::kRight, 0, kShiftLeft)},
        {KEY_SHOME, Key(scan::kHome, 0, kShiftLeft)},
        {KEY_SEND, Key(scan::kEnd, 0, kShiftLeft)},
        {KEY_SPREVIOUS, Key(scan::kPageUp, 0, kShiftLeft)},
        {KEY_SNEXT, Key(scan::kPageDown, 0, kShiftLeft)},
        {KEY_SIC, Key(scan::kInsert, 0, kShiftLeft)},
        {KEY_SDC, Key(scan::kDelete, 0, kShiftLeft)},
    };
    // xterm numbering: F13-F24 are Shift+F1-F12, F25-F36 Ctrl+F1-F12, F49-F60 Alt+F1-F12.
    struct FunctionBlock {
        int firstCode;
        std::uint8_t firstScan;  // F1..F10
        // F11 and F12 need a start of their own because their scan codes do not follow F10's.
        std::uint8_t f11Scan;    // F11, F12
        std::uint8_t shift;
    };
    constexpr FunctionBlock kBlocks[] = {
        {KEY_F(1), scan::kF1, 133, 0},
        {KEY_F(13), 84, 135, kShiftLeft},
        {KEY_F(25), 94, 137, kShiftCtrl},
        {KEY_F(49), 104, 139, kShiftAlt},
    };
    for (const auto& block : kBlocks) {
        // Shift+F3 is KEY_F(15), offset 2 in its block, and gets scan code 84 + 2 = 86. Shift+F12
        // is KEY_F(24), offset 11, and gets 135 + 1 = 136.
        for (int i = 0; i < 10; ++i) {
            table[block.firstCode + i] =
                Key(static_cast<std::uint8_t>(block.firstScan + i), 0, block.shift);
        }
        table[block.firstCode + 10] = Key(block.f11Scan, 0, block.shift);
        table[block.firstCode + 11] =
            Key(static_cast<std::uint8_t>(block.f11Scan + 1), 0, block.shift);
    }
    return table;
}

}  // namespace tallimo
