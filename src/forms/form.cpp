/*
 * Keeps one window's state: whether it is loaded and visible, its window state, its focus and the
 * client size last reported. Showing loads first, then brings the form to the front, reports its
 * size and repairs the focus; handlers run along the way and can change the form again, so flags
 * are set before handlers are called and tested again afterwards. Searches, Tab order and focus
 * moves start from a recursive walk over the containers, collected afresh at each call. Hiding,
 * state changes and destruction also release the capture held by the Application.
 */
#include "forms/form.h"

#include <algorithm>

#include "forms/application.h"
#include "forms/command_button.h"
#include "forms/scroll_bar.h"

namespace tallimo::forms {

namespace {

// Depth first: a frame is followed at once by its contents, before its next sibling. The cast
// picks out controls that are containers too, as Frame is.
void Collect(const Container& container, std::vector<Control*>& out) {
    for (Control* control : container.Children()) {
        out.push_back(control);
        if (const auto* inner = dynamic_cast<const Container*>(control)) {
            Collect(*inner, out);
        }
    }
}

// Lowers the modal depth even when a handler throws out of the modal loop. It cannot be copied,
// since a second destructor would lower the depth twice.
struct ModalGuard {
    explicit ModalGuard(Form& modalForm) : form(modalForm) { form.EnterModal(); }
    ~ModalGuard() { form.LeaveModal(); }
    ModalGuard(const ModalGuard&) = delete;
    ModalGuard& operator=(const ModalGuard&) = delete;
    Form& form;
};

}  // namespace

Form::Form(Application& app, std::string name) : app_(app), name_(std::move(name)) {
    app_.Register(this);
}

Form::~Form() {
    app_.ReleaseCapture(this);
    app_.Unregister(this);
}

void Form::LoadNow() {
    if (loaded_) {
        return;
    }
    // Set before the handler runs, so a Load handler that shows or loads this same form does not
    // raise Load again.
    loaded_ = true;
    if (Load) {
        // Calls a copy, so the handler may assign a new function to Load without destroying the
        // one that is running.
        auto handler = Load;
        handler();
    }
}

bool Form::UnloadNow() {
    if (!loaded_) {
        return true;
    }
    bool cancel = false;
    if (Unload) {
        auto handler = Unload;
        handler(cancel);
    }
    if (cancel) {
        return false;
    }
    Hide();
    loaded_ = false;
    focused_ = nullptr;
    // No client size is negative, so -1 makes the next showing raise Resize again.
    reportedWidth_ = -1;
    reportedHeight_ = -1;
    return true;
}

void Load(Form& form) {
    form.LoadNow();
}

bool Unload(Form& form) {
    return form.UnloadNow();
}

void Form::Show() {
    LoadNow();
    // Must precede CheckResize, which ignores a form that is not visible. A state set in the Load
    // handler is therefore reported here, once.
    visible_ = true;
    app_.BringToFront(this);
    CheckResize();
    // The Resize handler may have hidden the form, and a hidden form should not raise GotFocus.
    if (visible_) {
        RepairFocus();
    }
}

void Form::ShowModal() {
    Show();
    // Load and the first Resize have already run by now, with the depth not yet raised. The guard
    // and the condition below both refer to this form, so it must stay alive until the loop ends.
    ModalGuard guard(*this);
    app_.ReleaseCapture(nullptr);
    app_.RunUntil([this] { return !visible_ || !loaded_; });
}

void Form::Hide() {
    visible_ = false;
    app_.ReleaseCapture(this);
}

void Form::SetWindowState(WindowState state) {
    if (state_ == state) {
        return;
    }
    // Stored before CheckResize, which works out the client size from it: minimizing reports 0 x
    // 0, and restoring reports the full size again.
    state_ = state;
    app_.ReleaseCapture(this);
    if (visible_ && state != WindowState::Minimized) {
        app_.BringToFront(this);
    }
    CheckResize();
}

void Form::Centre() {
    // On 80 columns a form 41 wide gets (80 - 41) / 2 = 19. A form wider than the screen can get a
    // negative Left.
    Left = (app_.ScreenWidth() - Width) / 2;
    Top = (app_.ScreenHeight() - Height) / 2;
}

CellRect Form::OuterRect() const {
    if (state_ == WindowState::Maximized) {
        return CellRect{0, 0, app_.ScreenHeight(), app_.ScreenWidth()};
    }
    return CellRect{Top, Left, Height, Width};
}

CellRect Form::ClientScreenRect() const {
    if (state_ == WindowState::Minimized) {
        return CellRect{};
    }
    const CellRect outer = OuterRect();
    if (Border == BorderStyle::None) {
        return outer;
    }
    // A bordered 40 x 12 form has 38 x 10 cells inside. The lower limit of 0 keeps a form one cell
    // wide from getting a negative size.
    return CellRect{outer.top + 1, outer.left + 1, std::max(0, outer.height - 2),
                    std::max(0, outer.width - 2)};
}

int Form::ClientWidth() const {
    return ClientScreenRect().width;
}

int Form::ClientHeight() const {
    return ClientScreenRect().height;
}

CellRect Form::AttachedBarRect(const ScrollBarBase& bar) const {
    const CellRect outer = OuterRect();
    if (bar.Vertical()) {
        return CellRect{outer.top + 1, outer.Right(), std::max(0, outer.height - 2), 1};
    }
    return CellRect{outer.Bottom(), outer.left + 1, 1, std::max(0, outer.width - 2)};
}

std::vector<Control*> Form::AllControls() const {
    std::vector<Control*> all;
    Collect(*this, all);
    return all;
}

std::vector<Control*> Form::TabOrder() const {
    std::vector<Control*> order = AllControls();
    // Labels and frames stay in the list although they never take the focus, because access keys
    // search on from their place in it.
    std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
        if (a->TabIndex != b->TabIndex) {
            return a->TabIndex < b->TabIndex;
        }
        return a->Sequence() < b->Sequence();
    });
    return order;
}

Control* Form::FindControl(std::string_view name, int index) const {
    for (Control* control : AllControls()) {
        if (control->Name() == name && (index < 0 || control->Index == index)) {
            return control;
        }
    }
    return nullptr;
}

void Form::FocusControl(Control* control) {
    if (focused_ == control) {
        return;
    }
    // Set before GotFocus, so the handler already finds the new control in ActiveControl.
    // CanTakeFocus is not tested here; that is left to the callers.
    focused_ = control;
    if (control != nullptr && control->GotFocus) {
        auto handler = control->GotFocus;
        handler();
    }
}

void Form::ClearFocusIf(Control* control) {
    if (focused_ == control) {
        focused_ = nullptr;
    }
}

void Form::ForgetControl(Control* control) {
    ClearFocusIf(control);
}

namespace {

bool IsStop(const Control* control) {
    return control->IsTabStopNow() && control->CanTakeFocus();
}

}  // namespace

void Form::RepairFocus() {
    if (focused_ != nullptr && focused_->CanTakeFocus()) {
        return;
    }
    const std::vector<Control*> order = TabOrder();
    if (order.empty()) {
        focused_ = nullptr;
        return;
    }
    std::size_t start = 0;
    if (focused_ != nullptr) {
        const auto found = std::find(order.begin(), order.end(), focused_);
        // Begins behind the control that lost the focus: with five controls and the loss at 3, the
        // order tried is 4, 0, 1, 2, 3.
        start = found == order.end() ? 0 : static_cast<std::size_t>(found - order.begin()) + 1;
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        Control* candidate = order[(start + i) % order.size()];
        if (IsStop(candidate)) {
            FocusControl(candidate);
            return;
        }
    }
    focused_ = nullptr;
}

void Form::MoveFocus(bool forward) {
    const std::vector<Control*> order = TabOrder();
    if (order.empty()) {
        return;
    }
    const auto count = static_cast<long>(order.size());
    long position = -1;
    if (focused_ != nullptr) {
        const auto found = std::find(order.begin(), order.end(), focused_);
        if (found != order.end()) {
            position = found - order.begin();
        }
    }
    if (position < 0) {
        // Makes the first step land on an end: forward tries 0, backward tries count - 1.
        position = forward ? -1 : count;
    }
    for (long i = 1; i <= count; ++i) {
        // The remainder of a negative number is not positive in C++, hence the added count: one
        // step back from 0 among 4 controls gives (-1 + 4) % 4 = 3.
        const long next = ((position + (forward ? i : -i)) % count + count) % count;
        if (IsStop(order[static_cast<std::size_t>(next)])) {
            FocusControl(order[static_cast<std::size_t>(next)]);
            return;
        }
    }
}

int Form::UsableTabStops() const {
    int stops = 0;
    for (const Control* control : AllControls()) {
        stops += IsStop(control) ? 1 : 0;
    }
    return stops;
}

CommandButton* Form::DefaultButton() const {
    for (Control* control : AllControls()) {
        auto* button = dynamic_cast<CommandButton*>(control);
        if (button != nullptr && button->Default && button->Shown() && button->Usable()) {
            return button;
        }
    }
    return nullptr;
}

CommandButton* Form::CancelButton() const {
    for (Control* control : AllControls()) {
        auto* button = dynamic_cast<CommandButton*>(control);
        if (button != nullptr && button->Cancel && button->Shown() && button->Usable()) {
            return button;
        }
    }
    return nullptr;
}

void Form::CheckResize() {
    if (!loaded_ || !visible_) {
        return;
    }
    const int width = ClientWidth();
    const int height = ClientHeight();
    if (width == reportedWidth_ && height == reportedHeight_) {
        return;
    }
    // Stored before the handler, so a handler that changes the size and comes back here is
    // compared with the new values, and the nesting ends once the size settles.
    reportedWidth_ = width;
    reportedHeight_ = height;
    if (Resize) {
        auto handler = Resize;
        handler();
    }
}

}  // namespace tallimo::forms
