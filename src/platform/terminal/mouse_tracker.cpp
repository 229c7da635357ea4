#include "platform/terminal/mouse_tracker.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tallimo {
namespace {

constexpr int kButtonBits = 3;
constexpr int kNoButton = 3;  // X10's release
constexpr int kShiftBit = 4;
constexpr int kAltBit = 8;
constexpr int kCtrlBit = 16;
constexpr int kMotionBit = 32;
constexpr int kWheelBit = 64;
constexpr int kExtraButtonBit = 128;  // buttons 8 to 11: nothing of ours

// Report button numbers 0, 1, 2 in the order releases are reported.
constexpr std::uint8_t kButtonOfCode[] = {kButtonLeft, kButtonMiddle, kButtonRight};

std::uint8_t ShiftOf(int code) {
    std::uint8_t shift = 0;
    if (code & kShiftBit) {
        shift |= kShiftLeft;
    }
    if (code & kCtrlBit) {
        shift |= kShiftCtrl;
    }
    if (code & kAltBit) {
        shift |= kShiftAlt;
    }
    return shift;
}

}  // namespace

std::vector<MouseEvent> MouseTracker::Translate(const MouseReport& report) {
    const int code = report.code;
    const int button = code & kButtonBits;
    std::vector<MouseEvent> events;
    auto emit = [&](MouseAction action, std::uint8_t which) {
        events.push_back(
            MouseEvent{action, which, held_, report.row, report.column, ShiftOf(code)});
    };
    if (code & kExtraButtonBit) {
        return events;
    }
    if (code & kWheelBit) {
        // A notch is one report; releases (where a terminal sends them), motion with the
        // wheel and the sideways wheel (66, 67) mean nothing here.
        if (!report.released && !(code & kMotionBit) && button <= 1) {
            emit(button == 0 ? MouseAction::WheelUp : MouseAction::WheelDown, 0);
        }
        return events;
    }
    if (code & kMotionBit) {
        emit(MouseAction::Move, 0);
        return events;
    }
    if (report.released || button == kNoButton) {
        for (int i = 0; i < 3; ++i) {
            const std::uint8_t which = kButtonOfCode[i];
            // X10 names no button: every held one is let go. A release of a button never
            // seen pressed would be a click out of nowhere.
            const bool named = button == kNoButton || button == i;
            if (named && (held_ & which)) {
                held_ &= static_cast<std::uint8_t>(~which);
                emit(MouseAction::Release, which);
            }
        }
        return events;
    }
    held_ |= kButtonOfCode[button];
    emit(MouseAction::Press, kButtonOfCode[button]);
    return events;
}

void VirtualPointer::Apply(const MouseEvent& event) {
    state_.wheel = 0;
    if (event.action == MouseAction::WheelUp || event.action == MouseAction::WheelDown) {
        // The terminal reports the wheel where the pointer is; it does not move it.
        state_.wheel = event.action == MouseAction::WheelUp ? -1 : 1;
    } else if (event.action == MouseAction::Move) {
        // Wide, so that no step of any size overflows; the limits clamp it below.
        const auto step = [](int at, int to, int from) {
            const std::int64_t moved = std::int64_t{at} + to - from;
            return static_cast<int>(std::clamp<std::int64_t>(moved, INT_MIN, INT_MAX));
        };
        state_.row = step(state_.row, event.row, lastReportRow_);
        state_.column = step(state_.column, event.column, lastReportColumn_);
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
