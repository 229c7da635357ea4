#pragma once
// Everything the programs need from the machine, behind one interface: the terminal backend
// implements it for real use, the headless backend for tests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"
#include "platform/input.h"
#include "platform/text_screen.h"

namespace tallimo {

struct LocalDateTime {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// One clock tick of the PC timer, 1/18.2 s.
inline constexpr double kTickSeconds = 1.0 / 18.2;
inline constexpr int kTickMilliseconds = 55;

class Platform {
  public:
    virtual ~Platform() = default;

    virtual TextScreen& Screen() = 0;
    // Sends the screen to the terminal now. Waiting for input and Delay present first,
    // so drawing code rarely needs this.
    virtual void Present() = 0;

    // --- Keyboard, with look-ahead. Input is one queue of keys and mouse events in the
    // order they happened.
    // The key at the front of the queue, left waiting; nothing when the queue is empty or
    // a mouse event comes first.
    virtual std::optional<KeyEvent> PeekKey() = 0;
    // Takes the key at the front of the queue (nothing, as PeekKey).
    virtual std::optional<KeyEvent> TakeKey() = 0;
    // Shift flags now (a terminal reports them only with keys: those of the last key).
    virtual std::uint8_t ShiftFlags() = 0;

    // --- Mouse.
    virtual bool MousePresent() = 0;
    // Applies the mouse event at the front of the queue, if one is (runs of plain motion
    // are applied together, a press or release one at a time so a poll sees every click),
    // and returns the pointer and buttons.
    virtual MouseState ReadMouse() = 0;
    virtual void MovePointer(int row, int column) = 0;
    // Keeps the virtual pointer inside the rectangle (inclusive, 0-based).
    virtual void LimitPointer(int top, int left, int bottom, int right) = 0;
    virtual void ShowPointer(bool visible) = 0;

    // --- Waiting. Presents the screen, then blocks until input is queued or the timeout
    // (milliseconds) passes. The headless backend throws when its script has run dry.
    virtual void WaitForInput(int timeoutMilliseconds = kTickMilliseconds) = 0;
    // For event-driven windows: presents, waits, and takes the next event of either kind,
    // updating the mouse state as ReadMouse does. Nothing after the timeout; a negative
    // timeout waits for ever.
    virtual std::optional<InputEvent> NextEvent(int timeoutMilliseconds = -1) = 0;
    // Presents, then waits the given number of clock ticks without taking input.
    virtual void Delay(double ticks) = 0;

    // --- Screen facts.
    virtual bool Monochrome() = 0;

    // --- Speaker. Tone waits for its length, as the PC speaker did.
    virtual void Tone(int frequencyHz, double ticks) = 0;
    virtual void Bell() = 0;

    // --- Clock.
    virtual LocalDateTime Now() = 0;
    // A steady count of milliseconds, for how long a button or key has been held; it does
    // not follow changes of the clock's date and time.
    virtual std::int64_t Milliseconds() = 0;

    // --- Child programs: started directly (no shell) with the terminal handed over, then
    // the terminal is restored and the screen repainted.
    virtual ChildResult RunChild(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::string& workingDirectory) = 0;

    // --- Clipboard: hand text (CP437) to the terminal's clipboard where it allows it.
    virtual void SetTerminalClipboard(std::string_view text) = 0;
};

}  // namespace tallimo
