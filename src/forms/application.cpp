#include "forms/application.h"

#include <algorithm>
#include <cctype>

#include "forms/command_button.h"
#include "forms/form.h"
#include "forms/label.h"
#include "forms/painter.h"
#include "forms/scroll_bar.h"

namespace tallimo::forms {

namespace {

// PC scan codes of the window keys (Alt and Ctrl with F4, F5, F9, F10).
constexpr std::uint8_t kAltF4 = 107;
constexpr std::uint8_t kAltF5 = 108;
constexpr std::uint8_t kAltF9 = 112;
constexpr std::uint8_t kAltF10 = 113;
constexpr std::uint8_t kCtrlF4 = 97;
constexpr std::uint8_t kCtrlF5 = 98;
constexpr std::uint8_t kCtrlF9 = 102;
constexpr std::uint8_t kCtrlF10 = 103;

constexpr std::uint8_t kShiftEither = kShiftLeft | kShiftRight;

// The letter or digit whose key has this scan code with Alt, in upper case; 0 when none.
unsigned char LetterForScan(std::uint8_t scanCode) {
    if (scanCode >= scan::kAlt1 && scanCode <= scan::kAlt1 + 9) {
        return static_cast<unsigned char>(
            scanCode == scan::kAlt1 + 9 ? '0' : '1' + (scanCode - scan::kAlt1));
    }
    for (unsigned char c = 'a'; c <= 'z'; ++c) {
        if (ScanCodeForCharacter(c) == scanCode) {
            return static_cast<unsigned char>(std::toupper(c));
        }
    }
    return 0;
}

bool IsAttachedBar(const Control* control) {
    const auto* bar = dynamic_cast<const ScrollBarBase*>(control);
    return bar != nullptr && bar->AttachedToBorder;
}

void DrawChildren(const Container& container, Painter& painter, const Control* focused) {
    const Painter inside = painter.Inside(container.ClientScreenRect());
    for (Control* control : container.Children()) {
        if (!control->Visible || IsAttachedBar(control)) {
            continue;
        }
        Painter own = inside;
        control->Draw(own, control == focused);
        if (const auto* inner = dynamic_cast<const Container*>(control)) {
            Painter innerPainter = inside;
            DrawChildren(*inner, innerPainter, focused);
        }
    }
}

Control* HitIn(const Container& container, int row, int column) {
    const CellRect client = container.ClientScreenRect();
    if (!client.Contains(row, column)) {
        return nullptr;
    }
    const auto& children = container.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Control* control = *it;
        if (!control->Visible || IsAttachedBar(control)) {
            continue;
        }
        if (!control->ScreenRect().Contains(row, column)) {
            continue;
        }
        if (const auto* inner = dynamic_cast<const Container*>(control)) {
            if (Control* deeper = HitIn(*inner, row, column)) {
                return deeper;
            }
        }
        return control;
    }
    return nullptr;
}

// The title-bar boxes, as columns on the top border.
struct TitleBoxes {
    int closeLeft = -1;
    int minimizeLeft = -1;
    int maximizeLeft = -1;
};

TitleBoxes TitleBoxesOf(const Form& form) {
    TitleBoxes boxes;
    const CellRect outer = form.OuterRect();
    if (form.Border == BorderStyle::None) {
        return boxes;
    }
    if (form.ControlBox) {
        boxes.closeLeft = outer.left + 1;
    }
    int right = outer.Right();
    if (form.MaxButton) {
        boxes.maximizeLeft = right - 3;
        right -= 3;
    }
    if (form.MinButton) {
        boxes.minimizeLeft = right - 3;
    }
    return boxes;
}

void DrawForm(Painter& painter, Form& form, bool active, int accessKeyColor) {
    (void)accessKeyColor;
    const CellRect outer = form.OuterRect();
    const unsigned char attribute = Attribute(form.ForeColor, form.BackColor);
    painter.Fill(outer, ' ', attribute);
    painter.Box(outer, form.Border, attribute);
    const TitleBoxes boxes = TitleBoxesOf(form);
    if (!form.Caption.empty() && form.Border != BorderStyle::None && outer.width > 4) {
        std::string title = " " + form.Caption + " ";
        if (static_cast<int>(title.size()) > outer.width - 2) {
            title.resize(static_cast<std::size_t>(outer.width - 2));
        }
        const int column = outer.left + (outer.width - static_cast<int>(title.size())) / 2;
        painter.Text(outer.top, column, title,
                     active ? Attribute(form.BackColor, form.ForeColor) : attribute);
    }
    auto drawBox = [&](int left, unsigned char symbol) {
        painter.Put(outer.top, left, '[', attribute);
        painter.Put(outer.top, left + 1, symbol, attribute);
        painter.Put(outer.top, left + 2, ']', attribute);
    };
    if (boxes.closeLeft >= 0) {
        drawBox(boxes.closeLeft, glyph::kCloseBox);
    }
    if (boxes.maximizeLeft >= 0) {
        drawBox(boxes.maximizeLeft,
                form.State() == WindowState::Maximized ? glyph::kUpDownArrow : glyph::kUpArrow);
    }
    if (boxes.minimizeLeft >= 0) {
        drawBox(boxes.minimizeLeft, glyph::kDownArrow);
    }
    Control* focused = active ? form.ActiveControl() : nullptr;
    for (Control* control : form.Children()) {
        if (control->Visible && IsAttachedBar(control)) {
            Painter onBorder = painter.Inside(outer);
            control->Draw(onBorder, control == focused);
        }
    }
    Painter inside = painter.Inside(outer);
    DrawChildren(form, inside, focused);
}

// Where the bars of minimized forms go: along the bottom row, in order.
std::vector<std::pair<Form*, CellRect>> MinimizedBars(const std::vector<Form*>& forms) {
    std::vector<std::pair<Form*, CellRect>> bars;
    int column = 0;
    for (Form* form : forms) {
        if (!form->IsVisible() || form->State() != WindowState::Minimized) {
            continue;
        }
        std::string caption = form->Caption.empty() ? form->Name() : form->Caption;
        const int width = std::min(static_cast<int>(caption.size()), 16) + 4;
        bars.emplace_back(form, CellRect{TextScreen::kRows - 1, column, 1, width});
        column += width + 1;
    }
    return bars;
}

}  // namespace

Application::Application(Platform& platform) : platform_(platform) {
    // Forms take backgrounds 8 to 15 (a bright white title box, a yellow banner); nothing blinks.
    platform_.Screen().SetBlinkEnabled(false);
    Clock = [] { return std::chrono::steady_clock::now(); };
}

Application::~Application() = default;

void Application::Register(Form* form) {
    forms_.push_back(form);
}

void Application::Unregister(Form* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
}

bool Application::IsRegistered(const Form* form) const {
    return std::find(forms_.begin(), forms_.end(), form) != forms_.end();
}

void Application::BringToFront(Form* form) {
    auto it = std::find(forms_.begin(), forms_.end(), form);
    if (it != forms_.end()) {
        forms_.erase(it);
        forms_.push_back(form);
    }
}

Form* Application::ActiveForm() const {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
        if ((*it)->IsVisible() && (*it)->Loaded() && (*it)->State() != WindowState::Minimized) {
            return *it;
        }
    }
    return nullptr;
}

Form* Application::ModalForm() const {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
        if ((*it)->IsVisible() && (*it)->IsModal()) {
            return *it;
        }
    }
    return nullptr;
}

bool Application::AcceptsInput(const Form* form) const {
    const Form* modal = ModalForm();
    if (modal == nullptr || modal == form) {
        return true;
    }
    const auto modalAt = std::find(forms_.begin(), forms_.end(), modal);
    const auto formAt = std::find(forms_.begin(), forms_.end(), form);
    return formAt != forms_.end() && formAt > modalAt;
}

void Application::ReleaseCapture(const Form* form) {
    if (form == nullptr || captureForm_ == form) {
        capture_ = nullptr;
        captureForm_ = nullptr;
    }
}

void Application::ForgetControl(const Control* control) {
    if (capture_ == control) {
        capture_ = nullptr;
        captureForm_ = nullptr;
    }
}

void Application::SetClipboardText(std::string text) {
    clipboard_ = std::move(text);
    if (TerminalClipboard) {
        platform_.SetTerminalClipboard(clipboard_);
    }
}

void Application::Run() {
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
        for (Form* form : snapshot) {
            if (IsRegistered(form)) {
                form->CheckResize();
            }
        }
        if (Form* active = ActiveForm()) {
            active->RepairFocus();
        }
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
    for (Form* form : forms_) {
        if (form->IsVisible() && form->Loaded() && form->State() != WindowState::Minimized) {
            DrawForm(painter, *form, form == active, AccessKeyColor);
        }
    }
    int row = 0;
    int column = 0;
    Control* focused = active != nullptr ? active->ActiveControl() : nullptr;
    if (focused != nullptr && focused->Shown() && focused->CursorCell(row, column) &&
        active->ClientScreenRect().Contains(row, column)) {
        screen.Locate(row, column);
        screen.SetCursorVisible(true);
    } else {
        screen.SetCursorVisible(false);
    }
}

void Application::DrawMinimized() {
    Painter painter(Screen(), CellRect{0, 0, TextScreen::kRows, TextScreen::kColumns});
    const unsigned char attribute = Attribute(15, MinimizedBackColor);
    for (const auto& [form, rect] : MinimizedBars(forms_)) {
        std::string caption = form->Caption.empty() ? form->Name() : form->Caption;
        caption.resize(std::min<std::size_t>(caption.size(), 16));
        painter.Put(rect.top, rect.left, '[', attribute);
        painter.Put(rect.top, rect.left + 1, glyph::kUpArrow, attribute);
        painter.Text(rect.top, rect.left + 2, " " + caption, attribute);
        painter.Put(rect.top, rect.Right(), ']', attribute);
    }
}

void Application::Step() {
    DrawAll();
    int timeout = -1;
    if (capture_ != nullptr && capture_->RepeatsWhileHeld()) {
        timeout = repeatStarted_ ? kTickMilliseconds : 6 * kTickMilliseconds;
    }
    const std::optional<InputEvent> event = platform_.NextEvent(timeout);
    if (!event) {
        if (capture_ != nullptr && capture_->RepeatsWhileHeld()) {
            repeatStarted_ = true;
            capture_->HandleMouseRepeat();
        }
        return;
    }
    if (const auto* key = std::get_if<KeyEvent>(&*event)) {
        lastPressCounts_ = false;
        DispatchKey(*key);
    } else {
        DispatchMouse(std::get<MouseEvent>(*event));
    }
}

bool Application::HandleWindowKey(Form& form, const KeyEvent& key) {
    if (key.ascii != 0) {
        return false;
    }
    switch (key.scan) {
        case kAltF4:
        case kCtrlF4:
            if (form.ControlBox) {
                Unload(form);
            }
            return true;
        case kAltF9:
        case kCtrlF9:
            if (form.MinButton) {
                form.SetWindowState(WindowState::Minimized);
            }
            return true;
        case kAltF10:
        case kCtrlF10:
            if (form.MaxButton) {
                form.SetWindowState(form.State() == WindowState::Maximized
                                        ? WindowState::Normal
                                        : WindowState::Maximized);
            }
            return true;
        default:
            return false;
    }
}

bool Application::HandleAccessKey(Form& form, unsigned char letter) {
    const std::vector<Control*> order = form.TabOrder();
    std::size_t start = 0;
    const auto found = std::find(order.begin(), order.end(), form.ActiveControl());
    if (found != order.end()) {
        start = static_cast<std::size_t>(found - order.begin()) + 1;
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        Control* control = order[(start + i) % order.size()];
        if (!control->Shown() || !control->Usable()) {
            continue;
        }
        const ParsedCaption caption = ParseCaption(control->AccessCaption());
        if (caption.accessKey != 0 && caption.accessKey == letter) {
            control->OnAccessKey();
            return true;
        }
    }
    return false;
}

void Application::DispatchKey(KeyEvent key) {
    // Alt+F5 and Ctrl+F5 bring back the front minimized form, even past a modal one.
    if (key.ascii == 0 && (key.scan == kAltF5 || key.scan == kCtrlF5)) {
        const auto bars = MinimizedBars(forms_);
        if (!bars.empty()) {
            bars.back().first->SetWindowState(WindowState::Normal);
        } else if (Form* active = ActiveForm(); active != nullptr && active->MaxButton &&
                                                active->State() == WindowState::Maximized) {
            active->SetWindowState(WindowState::Normal);
        }
        return;
    }
    Form* form = ActiveForm();
    if (form == nullptr || !AcceptsInput(form)) {
        return;
    }
    if (HandleWindowKey(*form, key)) {
        return;
    }
    Control* focused = form->ActiveControl();
    const bool control = (key.shift & (kShiftCtrl | kShiftAlt)) != 0;
    if (key.scan == scan::kTab && (key.ascii == 9 || key.ascii == 0) && !control) {
        const int stops = form->UsableTabStops();
        const bool onlyStop = stops == 0 || (stops == 1 && focused != nullptr &&
                                             focused->IsTabStopNow() && focused->CanTakeFocus());
        if (!onlyStop) {
            const bool backward = key.ascii == 0 || (key.shift & kShiftEither) != 0;
            form->MoveFocus(!backward);
            return;
        }
    }
    if (key.ascii == 13 && dynamic_cast<CommandButton*>(focused) == nullptr) {
        if (CommandButton* button = form->DefaultButton()) {
            button->Press();
            return;
        }
    }
    if (key.ascii == 27) {
        if (CommandButton* button = form->CancelButton()) {
            button->Press();
            return;
        }
    }
    if (key.ascii == 0 && (key.shift & kShiftAlt) != 0) {
        const unsigned char letter = LetterForScan(key.scan);
        if (letter != 0 && HandleAccessKey(*form, letter)) {
            return;
        }
    }
    if (focused == nullptr) {
        if (std::isalnum(key.ascii) != 0) {
            HandleAccessKey(*form, static_cast<unsigned char>(std::toupper(key.ascii)));
        }
        return;
    }
    KeyEvent typed = key;
    if (typed.ascii != 0 && focused->KeyPress) {
        auto handler = focused->KeyPress;
        handler(typed);
        if (!IsRegistered(form)) {
            return;
        }
    }
    const bool swallowed = key.ascii != 0 && typed.ascii == 0;
    const bool stillHere = form->IsVisible() && form->Loaded() &&
                           form->ActiveControl() == focused && focused->Usable();
    if (!swallowed && stillHere) {
        bool used = focused->HandleKey(typed);
        if (!IsRegistered(form)) {
            return;
        }
        if (!used && typed.ascii != 0 && !focused->TakesText() && std::isalnum(typed.ascii) != 0 &&
            (typed.shift & kShiftCtrl) == 0) {
            HandleAccessKey(*form, static_cast<unsigned char>(std::toupper(typed.ascii)));
            if (!IsRegistered(form)) {
                return;
            }
        }
    }
    // A handler that hid or unloaded the form has taken the key elsewhere.
    if (focused->KeyUp && form->IsVisible() && form->Loaded()) {
        auto handler = focused->KeyUp;
        handler(key);
    }
}

Control* Application::HitControl(Form& form, int row, int column) const {
    for (Control* control : form.Children()) {
        if (control->Visible && IsAttachedBar(control) &&
            control->ScreenRect().Contains(row, column)) {
            return control;
        }
    }
    return HitIn(form, row, column);
}

bool Application::PressOnFrame(Form& form, int row, int column) {
    const CellRect outer = form.OuterRect();
    if (row != outer.top) {
        return false;
    }
    const TitleBoxes boxes = TitleBoxesOf(form);
    auto within = [column](int left) { return left >= 0 && column >= left && column < left + 3; };
    if (within(boxes.closeLeft)) {
        Unload(form);
        return true;
    }
    if (within(boxes.maximizeLeft)) {
        form.SetWindowState(form.State() == WindowState::Maximized ? WindowState::Normal
                                                                   : WindowState::Maximized);
        return true;
    }
    if (within(boxes.minimizeLeft)) {
        form.SetWindowState(WindowState::Minimized);
        return true;
    }
    return false;
}

void Application::MousePress(const MouseEvent& event) {
    capture_ = nullptr;
    captureForm_ = nullptr;
    const bool left = event.button == kButtonLeft;
    if (!left) {
        // Other buttons only report their release (MouseUp); they neither focus nor click.
        lastPressCounts_ = false;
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
    for (const auto& [form, rect] : MinimizedBars(forms_)) {
        if (rect.Contains(event.row, event.column)) {
            lastPressCounts_ = false;
            form->SetWindowState(WindowState::Normal);
            return;
        }
    }
    Form* target = nullptr;
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
        Form* form = *it;
        if (form->IsVisible() && form->Loaded() && form->State() != WindowState::Minimized &&
            form->OuterRect().Contains(event.row, event.column)) {
            target = form;
            break;
        }
    }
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
    const bool doubleClick = lastPressCounts_ && lastPressRow_ == event.row &&
                             lastPressColumn_ == event.column &&
                             now - lastPressTime_ <= DoubleClickTime;
    lastPressRow_ = event.row;
    lastPressColumn_ = event.column;
    lastPressTime_ = now;
    lastPressCounts_ = !doubleClick;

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
    const CellRect rect = control->ScreenRect();
    if (doubleClick) {
        control->HandleDoubleClick(event.row - rect.top, event.column - rect.left);
    } else {
        control->HandleMousePress(event.row - rect.top, event.column - rect.left);
    }
}

void Application::MouseWheelAt(const MouseEvent& event) {
    Form* target = nullptr;
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
        Form* form = *it;
        if (form->IsVisible() && form->Loaded() && form->State() != WindowState::Minimized &&
            form->OuterRect().Contains(event.row, event.column)) {
            target = form;
            break;
        }
    }
    if (target == nullptr || !AcceptsInput(target)) {
        return;
    }
    Control* control = HitControl(*target, event.row, event.column);
    if (control == nullptr || !control->Usable()) {
        return;
    }
    const int notch = event.action == MouseAction::WheelUp ? -1 : 1;
    if (control->MouseWheel) {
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
            if (capture_ == nullptr) {
                MousePress(event);
            }
            return;
        case MouseAction::Move:
            if (capture_ != nullptr && captureButton_ == kButtonLeft &&
                (event.buttons & kButtonLeft) != 0) {
                const CellRect rect = capture_->ScreenRect();
                capture_->HandleMouseDrag(event.row - rect.top, event.column - rect.left);
            }
            return;
        case MouseAction::Release: {
            if (event.button != captureButton_) {
                return;
            }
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
                handler(MouseArgs{event.button, event.shift, column - control->MouseOriginColumn(),
                                  row - control->MouseOriginRow()});
                if (!IsRegistered(form) || !form->IsVisible()) {
                    return;
                }
            }
            if (event.button == kButtonLeft) {
                control->HandleMouseRelease(row, column, rect.Contains(event.row, event.column));
            }
            return;
        }
    }
}

namespace {

// Breaks a message into lines of at most width characters, at blanks where it can.
std::vector<std::string> WrapMessage(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string current;
    auto flush = [&] {
        lines.push_back(current);
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            flush();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        current += c;
        if (current.size() > width) {
            const std::size_t blank = current.rfind(' ', width);
            std::string rest;
            if (blank != std::string::npos && blank > 0) {
                rest = current.substr(blank + 1);
                current.resize(blank);
            } else {
                rest = current.substr(width);
                current.resize(width);
            }
            flush();
            current = rest;
        }
    }
    flush();
    return lines;
}

struct MessageBoxWindow {
    explicit MessageBoxWindow(Application& app) : form(app, "MsgBox") {}
    Form form;
    Label text{form, "lblMessage"};
    CommandButton ok{form, "cmdOK", "&OK"};
};

}  // namespace

void Application::MsgBox(std::string_view text, std::string_view title) {
    constexpr std::size_t kMaximumWidth = 66;
    const std::vector<std::string> lines = WrapMessage(text, kMaximumWidth);
    std::size_t widest = title.size() + 4;
    for (const std::string& line : lines) {
        widest = std::max(widest, line.size());
    }
    widest = std::max<std::size_t>(widest, 12);

    MessageBoxWindow box(*this);
    Form& form = box.form;
    form.Caption = std::string(title);
    form.Border = BorderStyle::Double;
    form.ControlBox = false;
    form.BackColor = 7;
    form.ForeColor = 0;
    form.Width = static_cast<int>(widest) + 6;
    form.Height = static_cast<int>(lines.size()) + 5;
    form.Centre();

    std::string caption;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        caption += (i == 0 ? "" : "\r") + lines[i];
    }
    // "&" in a message is text, not an access key.
    std::string escaped;
    for (char c : caption) {
        escaped += c;
        if (c == '&') {
            escaped += '&';
        }
    }
    box.text.Caption = escaped;
    box.text.Top = 1;
    box.text.Left = 2;
    box.text.Width = static_cast<int>(widest);
    box.text.Height = static_cast<int>(lines.size());
    box.ok.Width = 8;
    box.ok.Height = 1;
    box.ok.Top = static_cast<int>(lines.size()) + 2;
    box.ok.Left = (form.ClientWidth() - box.ok.Width) / 2;
    box.ok.Default = true;
    box.ok.Cancel = true;
    box.ok.Click = [&form] { form.Hide(); };
    form.ShowModal();
}

}  // namespace tallimo::forms
