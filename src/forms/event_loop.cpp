// The event loop: settle sizes and focus, draw, wait for one input event, hand it on.

#include <algorithm>

#include "forms/application.h"
#include "forms/application_internal.h"
#include "forms/form.h"
#include "forms/painter.h"

namespace tallimo::forms {

void Application::Run() {
    // Also true for an empty list, so Run returns at once when no form is registered.
    RunUntil([this] {
        return std::none_of(forms_.begin(), forms_.end(),
                            [](const Form* form) { return form->IsVisible(); });
    });
}

void Application::RunUntil(const std::function<bool()>& done) {
    while (!done()) {
        // Sizes changed by plain members, and a focus that its control can no longer hold,
        // are settled before drawing; their handlers may end the wait.
        const std::vector<Form*> snapshot = forms_;
        // A resize handler may create or destroy forms. Walking a copy keeps the iteration valid,
        // and the check skips a form that an earlier handler has unregistered.
        for (Form* form : snapshot) {
            if (IsRegistered(form)) {
                form->CheckResize();
            }
        }
        if (Form* active = ActiveForm()) {
            active->RepairFocus();
        }
        // Asked again because the handlers above may have met the condition; otherwise Step would
        // wait for one more input first.
        if (done()) {
            return;
        }
        Step();
    }
}

void Application::Refresh() {
    DrawAll();
}

void Application::DrawAll() {
    TextScreen& screen = Screen();
    screen.ResetTextWindow();
    Painter painter(screen, CellRect{0, 0, TextScreen::kRows, TextScreen::kColumns});
    painter.Fill(painter.Clip(), ' ', Attribute(7, DesktopBackColor));
    DrawMinimized();
    Form* active = ActiveForm();
    // Back to front, so that nearer forms cover farther ones, and the minimized bars drawn before
    // them.
    for (Form* form : forms_) {
        if (form->IsVisible() && form->Loaded() && form->State() != WindowState::Minimized) {
            detail::DrawForm(painter, *form, form == active);
        }
    }
    int row = 0;
    int column = 0;
    Control* focused = active != nullptr ? active->ActiveControl() : nullptr;
    // The control's cell must also lie within the form's client area, or the cursor would show on
    // the border or outside the form.
    if (focused != nullptr && focused->Shown() && focused->CursorCell(row, column) &&
        active->ClientScreenRect().Contains(row, column)) {
        screen.Locate(row, column);
        screen.SetCursorVisible(true);
    } else {
        screen.SetCursorVisible(false);
    }
}

void Application::Step() {
    DrawAll();
    int timeout = -1;
    if (capture_ != nullptr && capture_->RepeatsWhileHeld()) {
        // While a button is held on a repeating control, the first repeat waits six ticks and
        // later ones a single tick, so a short click is not taken for holding.
        timeout = repeatStarted_ ? kTickMilliseconds : 6 * kTickMilliseconds;
    }
    const std::optional<InputEvent> event = platform_.NextEvent(timeout);
    if (!event) {
        // Without an event, only a held repeating control has work to do. Either way the return
        // lets RunUntil test its condition and draw again.
        if (capture_ != nullptr && capture_->RepeatsWhileHeld()) {
            repeatStarted_ = true;
            capture_->HandleMouseRepeat();
        }
        return;
    }
    if (const auto* key = std::get_if<KeyEvent>(&*event)) {
        // A key between two presses keeps them from pairing as a double-click.
        lastPressCounts_ = false;
        DispatchKey(*key);
    } else {
        DispatchMouse(std::get<MouseEvent>(*event));
    }
}

}  // namespace tallimo::forms
