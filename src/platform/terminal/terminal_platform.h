#pragma once
// The real backend: the Platform on the user's terminal, described by its terminfo entry,
// in raw mode through termios.
//
// Environment settings it reads:
//   TALLIMO_MOUSE=off   no mouse capture (keeps the terminal's own copy and paste)
//   TALLIMO_OSC52=off   never hand text to the terminal's clipboard (=on: also where the
//                       description lacks Ms)
//   NO_COLOR            (set, not empty) draw without colours; the display counts as monochrome
//   TALLIMO_TODAY=YYYY-MM-DD   the clock's date is this day (the time of day stays)
//   ESCDELAY            milliseconds Esc waits for the rest of a sequence (100; 250 over ssh)

#include <memory>

#include "platform/platform.h"

namespace tallimo {

class TerminalPlatform : public Platform {
  public:
    // Takes over the terminal on standard input and output; throws std::runtime_error when
    // there is none. The destructor gives the terminal back as it was.
    TerminalPlatform();
    ~TerminalPlatform() override;
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    TextScreen& Screen() override;
    void Present() override;
    std::optional<KeyEvent> PeekKey() override;
    std::optional<KeyEvent> TakeKey() override;
    std::uint8_t ShiftFlags() override;
    bool MousePresent() override;
    MouseState ReadMouse() override;
    void MovePointer(int row, int column) override;
    void LimitPointer(int top, int left, int bottom, int right) override;
    void ShowPointer(bool visible) override;
    void WaitForInput(int timeoutMilliseconds = kTickMilliseconds) override;
    std::optional<InputEvent> NextEvent(int timeoutMilliseconds = -1) override;
    void Delay(double ticks) override;
    bool Monochrome() override;
    void Tone(int frequencyHz, double ticks) override;
    void Bell() override;
    LocalDateTime Now() override;
    std::int64_t Milliseconds() override;
    ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingDirectory) override;
    void SetTerminalClipboard(std::string_view text) override;

    // Gives the terminal back now (the destructor does it too); later calls do nothing.
    void Release();

  private:
    void TakeOver();

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tallimo
