#pragma once
// Mouse reports from the terminal become press, release and move events, and a virtual
// pointer follows them. Pure: tests feed them tables.

#include <cstdint>
#include <vector>

#include "platform/input.h"
#include "platform/text_screen.h"

namespace tallimo {

// One mouse report as the terminal sends it (X10 `ESC [ M` or SGR `ESC [ <`), offsets
// removed. The button code's low two bits are the button (3: a release in X10, which names
// none), +4 Shift, +8 Alt, +16 Ctrl, +32 motion, 64 and 65 the wheel.
struct MouseReport {
    int code = 0;
    int row = 0;  // 0-based
    int column = 0;
    bool released = false;  // SGR's final `m`: the coded button was let go

    friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

// Terminals report drags as motion, and an X10 release names no button, so the tracker
// remembers which buttons are held and puts them on every event.
class MouseTracker {
  public:
    // Wheel reports give wheel events; a release of a button never seen pressed gives none.
    std::vector<MouseEvent> Translate(const MouseReport& report);
    std::uint8_t Held() const { return held_; }
    // Forgets held buttons (after the terminal was handed to another program).
    void Reset() { held_ = 0; }

  private:
    std::uint8_t held_ = 0;
};

// The pointer a terminal cannot move: presses and releases set it to their cell, motion
// moves it by the distance the terminal reported since the last event, MovePointer sets it,
// and it stays inside the limit rectangle.
class VirtualPointer {
  public:
    void Apply(const MouseEvent& event);
    void MoveTo(int row, int column);
    void Limit(int top, int left, int bottom, int right);
    MouseState State() const { return state_; }
    // Forgets the last wheel notch, so that a read that applies nothing reports none.
    void ClearWheel() { state_.wheel = 0; }

  private:
    void Clamp();

    MouseState state_{};
    int lastReportRow_ = 0;
    int lastReportColumn_ = 0;
    int top_ = 0;
    int left_ = 0;
    int bottom_ = TextScreen::kRows - 1;
    int right_ = TextScreen::kColumns - 1;
};

}  // namespace tallimo
