#pragma once
// The forms runtime of one program: the platform it draws on and reads from, the forms
// in front-to-back order, the desktop behind them, the global display settings, the
// clipboard, the message box and the event loop.
//
// One handler runs at a time. A handler may show and hide forms, run a modal form or a
// message box (a nested loop), or end the program by throwing tallimo::ProgramExit, which
// passes out of every loop unchanged.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/control.h"
#include "platform/platform.h"

namespace tallimo::forms {

class Application {
  public:
    // Must outlive every form made on it (declare it before the windows). Turns the screen's
    // blinking off: forms use backgrounds 8 to 15.
    explicit Application(Platform& platform);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application();

    Platform& GetPlatform() const { return platform_; }
    TextScreen& Screen() const { return platform_.Screen(); }
    int ScreenWidth() const { return TextScreen::kColumns; }
    int ScreenHeight() const { return TextScreen::kRows; }

    // --- The three global display settings (colours 0 to 15).
    // Letters after "&" in captions.
    int AccessKeyColor = 15;
    // The screen outside all forms.
    int DesktopBackColor = 0;
    // The bars that stand for minimized forms along the bottom of the screen.
    int MinimizedBackColor = 0;

    // Handles input until no form is visible. Returns then.
    void Run();
    // Draws every form now, for a handler that wants the screen current before it waits
    // (a tone, a child program). The loop draws before each wait anyway.
    void Refresh();

    // A modal box in the middle of the screen with the text (character 13 or 10 breaks a
    // line; long lines are wrapped), the title in its border and an OK button. Returns
    // when the user presses OK (Enter, Esc, Space, O or a click); the focus of the form
    // below stays where it was and no GotFocus is raised for it.
    void MsgBox(std::string_view text, std::string_view title = "");

    // --- Clipboard (CP437 text). Putting text also hands it to the terminal's clipboard
    // (Platform::SetTerminalClipboard; the terminal backend leaves it alone when
    // TALLIMO_OSC52=off), unless TerminalClipboard is false.
    void SetClipboardText(std::string text);
    const std::string& ClipboardText() const { return clipboard_; }
    bool TerminalClipboard = true;

    // The form that gets keys: the front visible form that is not minimized.
    Form* ActiveForm() const;
    // Forms from back to front.
    const std::vector<Form*>& Forms() const { return forms_; }
    bool IsRegistered(const Form* form) const;

    // Two clicks on the same cell within this time make a double-click.
    std::chrono::milliseconds DoubleClickTime{500};
    // The clock double-clicks are timed by; tests may replace it.
    std::function<std::chrono::steady_clock::time_point()> Clock;

    // --- For forms.
    void Register(Form* form);
    void Unregister(Form* form);
    void BringToFront(Form* form);
    // Runs the loop until done() is true (checked before every wait).
    void RunUntil(const std::function<bool()>& done);
    // Forgets a mouse capture held by a control of the form (it is going away or hidden).
    void ReleaseCapture(const Form* form);
    void ForgetControl(const Control* control);
    // Whether a control of the form may answer input now (no modal form above it).
    bool AcceptsInput(const Form* form) const;

  private:
    void Step();
    void DrawAll();
    void DrawMinimized();
    void DispatchKey(KeyEvent key);
    bool HandleWindowKey(Form& form, const KeyEvent& key);
    bool HandleAccessKey(Form& form, unsigned char letter);
    void DispatchMouse(const MouseEvent& event);
    void MousePress(const MouseEvent& event);
    bool PressOnFrame(Form& form, int row, int column);
    Control* HitControl(Form& form, int row, int column) const;
    // The wheel goes to the control under the pointer of the topmost window there.
    void MouseWheelAt(const MouseEvent& event);
    Form* ModalForm() const;

    Platform& platform_;
    std::vector<Form*> forms_;  // back to front
    std::string clipboard_;
    // The control that got the last press, until the release.
    Control* capture_ = nullptr;
    Form* captureForm_ = nullptr;
    std::uint8_t captureButton_ = 0;
    bool repeatStarted_ = false;
    // The last press, for double-clicks.
    int lastPressRow_ = -1;
    int lastPressColumn_ = -1;
    std::chrono::steady_clock::time_point lastPressTime_{};
    bool lastPressCounts_ = false;
};

}  // namespace tallimo::forms
