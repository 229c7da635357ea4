// The mouse: presses focus and click (twice quickly for a double-click), the control
// pressed keeps the mouse until the release, the wheel goes to what is under the pointer.

#include <vector>

#include "forms/application.h"
#include "forms/application_internal.h"
#include "forms/form.h"

namespace tallimo::forms {

namespace {

// Finds the innermost visible control at a screen cell. Children are tried from last to first, so
// of two that overlap the later one wins. A container is returned itself when none of its children
// is hit, and cells outside its client area give null.
Control* HitIn(const Container& container, int row, int column) {
    const CellRect client = container.ClientScreenRect();
    if (!client.Contains(row, column)) {
        return nullptr;
    }
    const auto& children = container.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Control* control = *it;
        if (!control->Visible || detail::IsAttachedBar(control)) {
            continue;
        }
        if (!control->ScreenRect().Contains(row, column)) {
            continue;
        }
        if (const auto* inner = dynamic_cast<const Container*>(control)) {
            // A child outside its container's client area cannot be hit, because the recursion
            // tests that area first.
            if (Control* deeper = HitIn(*inner, row, column)) {
                return deeper;
            }
        }
        return control;
    }
    return nullptr;
}

// The front window shown at the cell, minimized ones aside.
Form* FrontFormAt(const std::vector<Form*>& forms, int row, int column) {
    // The vector runs from back to front, so the search starts at its end.
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        Form* form = *it;
        if (form->IsVisible() && form->Loaded() && form->State() != WindowState::Minimized &&
            form->OuterRect().Contains(row, column)) {
            return form;
        }
    }
    return nullptr;
}

}  // namespace

// Attached bars are tested before anything else, since HitIn passes over them and rejects cells
// outside the client area.
Control* Application::HitControl(Form& form, int row, int column) const {
    for (Control* control : form.Children()) {
        if (control->Visible && detail::IsAttachedBar(control) &&
            control->ScreenRect().Contains(row, column)) {
            return control;
        }
    }
    return HitIn(form, row, column);
}

// Handles a press in a fixed order: minimized bars, then the front form, its frame, and last its
// controls. A press that ends before reaching a usable control clears lastPressCounts_, so it
// can't become the first half of a double-click.
void Application::MousePress(const MouseEvent& event) {
    capture_ = nullptr;
    captureForm_ = nullptr;
    const bool left = event.button == kButtonLeft;
    if (!left) {
        // Other buttons only report their release (MouseUp); they neither focus nor click.
        lastPressCounts_ = false;
        // Only the active form is asked here; a press of another button doesn't bring a different
        // form to the front.
        Form* form = ActiveForm();
        if (form != nullptr && AcceptsInput(form)) {
            if (Control* control = HitControl(*form, event.row, event.column);
                control != nullptr && control->Usable()) {
                capture_ = control;
                captureForm_ = form;
                captureButton_ = event.button;
            }
        }
        return;
    }
    // Minimized bars go first because FrontFormAt leaves minimized forms out, and a form lying
    // under a bar would otherwise get the press.
    for (const auto& [form, rect] : detail::MinimizedBars(forms_)) {
        if (rect.Contains(event.row, event.column)) {
            lastPressCounts_ = false;
            form->SetWindowState(WindowState::Normal);
            return;
        }
    }
    Form* target = FrontFormAt(forms_, event.row, event.column);
    if (target == nullptr || !AcceptsInput(target)) {
        lastPressCounts_ = false;
        return;
    }
    if (target != ActiveForm()) {
        BringToFront(target);
    }
    if (PressOnFrame(*target, event.row, event.column)) {
        lastPressCounts_ = false;
        return;
    }
    Control* control = HitControl(*target, event.row, event.column);
    if (control == nullptr || !control->Usable()) {
        lastPressCounts_ = false;
        return;
    }
    const auto now = Clock();
    // A double-click needs the same cell and a short enough gap after a press that counts.
    const bool doubleClick = lastPressCounts_ && lastPressRow_ == event.row &&
                             lastPressColumn_ == event.column &&
                             now - lastPressTime_ <= DoubleClickTime;
    lastPressRow_ = event.row;
    lastPressColumn_ = event.column;
    lastPressTime_ = now;
    // A double-click uses up the pair, so three quick presses give a press, a double-click and a
    // press again.
    lastPressCounts_ = !doubleClick;

    // Set before the focus moves, so that the check after FocusControl can tell whether a handler
    // changed the capture.
    capture_ = control;
    captureForm_ = target;
    captureButton_ = event.button;
    repeatStarted_ = false;
    if (control->CanTakeFocus()) {
        target->FocusControl(control);
        // A GotFocus handler may have shown a modal form, which took the capture.
        if (!IsRegistered(target) || capture_ != control) {
            return;
        }
    }
    // Read after the focus change, because a handler may have moved the control. Controls receive
    // positions relative to their own top left cell.
    const CellRect rect = control->ScreenRect();
    if (doubleClick) {
        control->HandleDoubleClick(event.row - rect.top, event.column - rect.left);
    } else {
        control->HandleMousePress(event.row - rect.top, event.column - rect.left);
    }
}

// The wheel acts on the form under the pointer without bringing it to the front or moving the
// focus. A MouseWheel handler replaces the control's own scrolling.
void Application::MouseWheelAt(const MouseEvent& event) {
    Form* target = FrontFormAt(forms_, event.row, event.column);
    if (target == nullptr || !AcceptsInput(target)) {
        return;
    }
    Control* control = HitControl(*target, event.row, event.column);
    if (control == nullptr || !control->Usable()) {
        return;
    }
    const int notch = event.action == MouseAction::WheelUp ? -1 : 1;
    if (control->MouseWheel) {
        // The handler is copied so that the running function stays alive even if it assigns a new
        // MouseWheel or destroys the control.
        auto handler = control->MouseWheel;
        handler(notch);
        return;
    }
    control->HandleWheel(notch);
}

void Application::DispatchMouse(const MouseEvent& event) {
    switch (event.action) {
        case MouseAction::WheelUp:
        case MouseAction::WheelDown:
            MouseWheelAt(event);
            return;
        case MouseAction::Press:
            // While one button holds the capture, presses of others are dropped, so the control
            // gets its matching release.
            if (capture_ == nullptr) {
                MousePress(event);
            }
            return;
        case MouseAction::Move:
            // Drags are passed on only for a left-button capture with that button still reported
            // as down. They go to the captured control even when the pointer has left it, so
            // positions can be negative or beyond its size.
            if (capture_ != nullptr && captureButton_ == kButtonLeft &&
                (event.buttons & kButtonLeft) != 0) {
                const CellRect rect = capture_->ScreenRect();
                capture_->HandleMouseDrag(event.row - rect.top, event.column - rect.left);
            }
            return;
        case MouseAction::Release: {
            // The release of a button that did not start the capture leaves the capture in place.
            if (event.button != captureButton_) {
                return;
            }
            // The capture is moved to locals and cleared before any handler runs, so a handler
            // that processes further mouse events starts with none.
            Control* control = capture_;
            Form* form = captureForm_;
            capture_ = nullptr;
            captureForm_ = nullptr;
            if (control == nullptr || !IsRegistered(form)) {
                return;
            }
            const CellRect rect = control->ScreenRect();
            const int row = event.row - rect.top;
            const int column = event.column - rect.left;
            if (control->MouseUp) {
                auto handler = control->MouseUp;
                // The handler gets the column first, then the row, both shifted by the control's
                // mouse origin.
                handler(MouseArgs{event.button, event.shift, column - control->MouseOriginColumn(),
                                  row - control->MouseOriginRow()});
                // MouseUp may have unloaded or hidden the form; the control is then left alone.
                if (!IsRegistered(form) || !form->IsVisible()) {
                    return;
                }
            }
            if (event.button == kButtonLeft) {
                // A release outside is reported too, with inside false, so the control can end its
                // pressed state without acting.
                control->HandleMouseRelease(row, column, rect.Contains(event.row, event.column));
            }
            return;
        }
    }
}

}  // namespace tallimo::forms
