#pragma once
// A complete backend without a terminal, for tests: scripted keys and mouse events, a fixed
// clock, a recording speaker and child-program runner, and the same TextScreen. When the
// script has run dry, the next wait for input throws ScriptExhausted, so a test never hangs.

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/platform.h"

namespace tallimo {

struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("headless input script ran dry") {}
    explicit ScriptExhausted(const std::string& why) : std::runtime_error(why) {}
};

// Thrown instead of hanging when the program loops without making progress: it keeps
// waiting while the script's front item is never taken, or polls for input over and over
// without ever waiting (a loop that would burn a core with a real terminal).
struct ScriptStalled : ScriptExhausted {
    explicit ScriptStalled(const std::string& why) : ScriptExhausted(why) {}
};

class HeadlessPlatform : public Platform {
  public:
    struct ToneRecord {
        int frequencyHz = 0;  // 0 for the bell
        double ticks = 0;
        bool bell = false;
        friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
    };
    struct ChildRecord {
        std::string program;
        std::vector<std::string> arguments;
        std::string workingDirectory;
    };
    using ChildHandler = std::function<ChildResult(const ChildRecord&)>;

    HeadlessPlatform();

    // --- Script, consumed in order.
    void PushKey(KeyEvent key);
    void PushKey(std::uint8_t scan, std::uint8_t ascii = 0, std::uint8_t shift = 0);
    // Each byte as the key the terminal reports for it (KeyForCharacter).
    void PushText(std::string_view text);
    void PushMouse(MouseEvent event);
    // Press and release of a button at a 0-based cell.
    void PushClick(int row, int column, std::uint8_t button = kButtonLeft);
    // Notches of the mouse wheel at a 0-based cell: negative up, positive down, one event
    // each, with the buttons held as they are.
    void PushWheel(int row, int column, int notches);
    // Lets the next `waits` waits for input return with nothing queued (time passes: each
    // such wait advances the clock by its timeout), instead of throwing.
    void PushPause(int waits = 1);
    // Runs `action` when the program reaches this point of the script and waits for input
    // (polls pass it by): another program's turn on the same files, for example.
    void PushAction(std::function<void()> action);
    bool ScriptEmpty() const { return script_.empty(); }

    // --- Settings.
    void SetNow(LocalDateTime now) { now_ = now; }
    void SetMousePresent(bool present) { mousePresent_ = present; }
    void SetMonochrome(bool monochrome) { monochrome_ = monochrome; }
    // What a child program does when run (write files, fail to start, ...); by default it
    // starts and exits with status 0.
    void SetChildHandler(ChildHandler handler) { childHandler_ = std::move(handler); }

    // --- Records.
    const std::vector<ToneRecord>& Tones() const { return tones_; }
    void ClearTones() { tones_.clear(); }
    const std::vector<ChildRecord>& Children() const { return children_; }
    const std::string& Clipboard() const { return clipboard_; }
    MouseState Pointer() const { return mouse_; }
    int PresentCount() const { return presentCount_; }

    // --- Platform.
    TextScreen& Screen() override { return screen_; }
    void Present() override { ++presentCount_; }
    std::optional<KeyEvent> PeekKey() override;
    std::optional<KeyEvent> TakeKey() override;
    std::uint8_t ShiftFlags() override { return shift_; }
    bool MousePresent() override { return mousePresent_; }
    MouseState ReadMouse() override;
    void MovePointer(int row, int column) override;
    void LimitPointer(int top, int left, int bottom, int right) override;
    void ShowPointer(bool visible) override { pointerVisible_ = visible; }
    bool PointerVisible() const { return pointerVisible_; }
    void WaitForInput(int timeoutMilliseconds = kTickMilliseconds) override;
    std::optional<InputEvent> NextEvent(int timeoutMilliseconds = -1) override;
    void Delay(double ticks) override;
    bool Monochrome() override { return monochrome_; }
    void Tone(int frequencyHz, double ticks) override;
    void Bell() override;
    LocalDateTime Now() override { return now_; }
    // The time that passed through Delay, tones and pauses, a tick being 55 ms.
    std::int64_t Milliseconds() override {
        return static_cast<std::int64_t>(elapsedTicks_ * kTickMilliseconds + 0.5);
    }
    ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingDirectory) override;
    void SetTerminalClipboard(std::string_view text) override { clipboard_ = std::string(text); }

    // Clock ticks that passed through Delay, tones and pauses.
    double ElapsedTicks() const { return elapsedTicks_; }

  private:
    struct Pause {
        int waits = 0;
    };
    using Action = std::function<void()>;
    using ScriptItem = std::variant<KeyEvent, MouseEvent, Pause, Action>;

    void RunActions();
    void ApplyMouse(const MouseEvent& event);
    void ClampPointer();
    void PopFront();
    void CountIdleWait();
    void CountEmptyPoll();

    TextScreen screen_;
    std::deque<ScriptItem> script_;
    LocalDateTime now_{2026, 12, 22, 9, 0, 0};
    bool mousePresent_ = true;
    bool monochrome_ = false;
    bool pointerVisible_ = false;
    std::uint8_t shift_ = 0;
    MouseState mouse_{};
    int lastReportRow_ = 0;
    int lastReportColumn_ = 0;
    int limitTop_ = 0;
    int limitLeft_ = 0;
    int limitBottom_ = TextScreen::kRows - 1;
    int limitRight_ = TextScreen::kColumns - 1;
    std::vector<ToneRecord> tones_;
    std::vector<ChildRecord> children_;
    ChildHandler childHandler_;
    std::string clipboard_;
    int presentCount_ = 0;
    double elapsedTicks_ = 0;
    int idleWaits_ = 0;   // waits that returned at once on an item nobody took
    int emptyPolls_ = 0;  // polls in a row that found nothing, with no wait between
};

}  // namespace tallimo
