// Keys: the window keys, Tab between controls, the default and cancel buttons, access
// keys, and the rest to the focused control.

#include <algorithm>
#include <cctype>

#include "forms/application.h"
#include "forms/application_internal.h"
#include "forms/command_button.h"
#include "forms/form.h"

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
    // The digit codes run from 1 to 9 and then 0, so kAlt1 + 1 gives '2' while kAlt1 + 9 gives
    // '0'.
    if (scanCode >= scan::kAlt1 && scanCode <= scan::kAlt1 + 9) {
        return static_cast<unsigned char>(
            scanCode == scan::kAlt1 + 9 ? '0' : '1' + (scanCode - scan::kAlt1));
    }
    // Looks up ScanCodeForCharacter in reverse by trying each letter. The result is in upper case,
    // the form in which the other callers of HandleAccessKey pass their letter too.
    for (unsigned char c = 'a'; c <= 'z'; ++c) {
        if (ScanCodeForCharacter(c) == scanCode) {
            return static_cast<unsigned char>(std::toupper(c));
        }
    }
    return 0;
}

}  // namespace

// True means that the key is used up, not that the form changed: the box may be missing, or an
// Unload handler may have cancelled. The caller returns at once on true, so it does not touch the
// form after those handlers have run.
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
        // Starting behind the focus lets controls that share a letter take turns: with matches at
        // 1 and 4 and the focus on 1, 4 is found first. The focused control itself is tried last.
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

// Offers the key in a fixed order: restore keys, window keys, Tab, the default button on Enter,
// the cancel button on Escape, access keys with Alt, and last the focused control through
// KeyPress, HandleKey and KeyUp. A step that takes the key ends the search, so moving a step
// changes which control wins.
void Application::DispatchKey(KeyEvent key) {
    // Alt+F5 and Ctrl+F5 bring back the front minimized form, even past a modal one.
    if (key.ascii == 0 && (key.scan == kAltF5 || key.scan == kCtrlF5)) {
        const auto bars = detail::MinimizedBars(forms_);
        if (!bars.empty()) {
            bars.back().first->SetWindowState(WindowState::Normal);
        } else if (Form* active = ActiveForm(); active != nullptr && active->MaxButton &&
                                                active->State() == WindowState::Maximized) {
            // With nothing minimized, the same keys restore a maximized active form.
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
        // When the focus has nowhere else to go, Tab is not used up here and goes on to the
        // focused control like other keys.
        if (!onlyStop) {
            // Tab without a character counts as backward even if no shift bit is set.
            const bool backward = key.ascii == 0 || (key.shift & kShiftEither) != 0;
            form->MoveFocus(!backward);
            return;
        }
    }
    // Enter on a focused button is left to that button. With no focus the cast gives null, so the
    // default button still answers.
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
        // No control can receive typing, so a plain letter or digit works as an access key without
        // Alt.
        if (std::isalnum(key.ascii) != 0) {
            HandleAccessKey(*form, static_cast<unsigned char>(std::toupper(key.ascii)));
        }
        return;
    }
    // KeyPress gets this copy and may replace the character, or set it to 0 to swallow the key.
    // The original is kept for KeyUp.
    KeyEvent typed = key;
    if (typed.ascii != 0 && focused->KeyPress) {
        auto handler = focused->KeyPress;
        handler(typed);
        // The handler may have destroyed the form, which unregisters it. This must be asked before
        // form or focused is used again.
        if (!IsRegistered(form)) {
            return;
        }
    }
    const bool swallowed = key.ascii != 0 && typed.ascii == 0;
    // If KeyPress moved the focus, neither the old control nor the new one is given the character.
    const bool stillHere = form->IsVisible() && form->Loaded() &&
                           form->ActiveControl() == focused && focused->Usable();
    if (!swallowed && stillHere) {
        bool used = focused->HandleKey(typed);
        if (!IsRegistered(form)) {
            return;
        }
        // A letter that the control did not use, and that is not text for it, gets a second chance
        // as an access key, as if typed with Alt.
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
        // Gets the key as it arrived, even when KeyPress changed or swallowed it.
        handler(key);
    }
}

}  // namespace tallimo::forms
