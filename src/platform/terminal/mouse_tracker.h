#pragma once
// Mouse reports from the terminal library become press, release and move events, and a
// virtual pointer follows them. Pure: tests feed them tables.

#include <cstdint>
#include <vector>

#include "platform/input.h"
#include "platform/text_screen.h"

namespace tallimo {

// Terminals report drags as position-only events, so the tracker remembers which buttons
// are held and puts them on every event.
class MouseTracker {
  public:
    // `state` is the library's button mask (BUTTON1_PRESSED ...); row and column 0-based.
    // Buttons 4 and 5 give wheel events; a click reported as one event gives a press and a
    // release.
    std::vector<MouseEvent> Translate(unsigned long state, int row, int column);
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
