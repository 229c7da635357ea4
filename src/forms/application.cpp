// The forms in front-to-back order, which of them takes input, the mouse capture and the
// clipboard. The loop, drawing, keys, mouse and message box have files of their own.

#include "forms/application.h"

#include <algorithm>

#include "forms/form.h"

namespace tallimo::forms {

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

}  // namespace tallimo::forms
