#include "platform/terminal/mouse_tracker.h"

#include <curses.h>

#include <algorithm>

namespace tallimo {
namespace {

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

std::vector<MouseEvent> MouseTracker::Translate(unsigned long state, int row, int column) {
    const mmask_t mask = static_cast<mmask_t>(state);
    const std::uint8_t shift = ShiftOf(mask);
    std::vector<MouseEvent> events;
    auto emit = [&](MouseAction action, std::uint8_t button) {
        events.push_back(MouseEvent{action, button, held_, row, column, shift});
    };
    for (const auto& b : kButtons) {
        if (mask & b.pressed) {
            held_ |= b.button;
            emit(MouseAction::Press, b.button);
        }
        if (mask & b.clicked) {
            held_ |= b.button;
            emit(MouseAction::Press, b.button);
            held_ &= static_cast<std::uint8_t>(~b.button);
            emit(MouseAction::Release, b.button);
        }
    }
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
    if (events.empty() && (mask & REPORT_MOUSE_POSITION)) {
        emit(MouseAction::Move, 0);
    }
    return events;
}

void VirtualPointer::Apply(const MouseEvent& event) {
    state_.wheel = 0;
    if (event.action == MouseAction::WheelUp || event.action == MouseAction::WheelDown) {
        // The terminal reports the wheel where the pointer is; it does not move it.
        state_.wheel = event.action == MouseAction::WheelUp ? -1 : 1;
    } else if (event.action == MouseAction::Move) {
        state_.row += event.row - lastReportRow_;
        state_.column += event.column - lastReportColumn_;
    } else {
        state_.row = event.row;
        state_.column = event.column;
    }
    lastReportRow_ = event.row;
    lastReportColumn_ = event.column;
    state_.buttons = event.buttons;
    Clamp();
}

void VirtualPointer::MoveTo(int row, int column) {
    state_.row = row;
    state_.column = column;
    Clamp();
}

void VirtualPointer::Limit(int top, int left, int bottom, int right) {
    top_ = std::min(top, bottom);
    bottom_ = std::max(top, bottom);
    left_ = std::min(left, right);
    right_ = std::max(left, right);
    Clamp();
}

void VirtualPointer::Clamp() {
    state_.row = std::clamp(state_.row, top_, bottom_);
    state_.column = std::clamp(state_.column, left_, right_);
}

}  // namespace tallimo
