// The message box: a modal form with the wrapped text and an OK button.

#include <algorithm>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/command_button.h"
#include "forms/form.h"
#include "forms/label.h"

namespace tallimo::forms {

namespace {

// Breaks a message into lines of at most width characters, at blanks where it can.
std::vector<std::string> WrapMessage(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string current;
    // Called at each line break and once at the end. It also pushes an empty line, so blank lines
    // in the message keep their place.
    auto flush = [&] {
        lines.push_back(current);
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            flush();
            // A CR LF pair counts as one break; without this skip the LF would add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        current += c;
        if (current.size() > width) {
            // The line is cut as soon as it is one character too long. The search starts at index
            // width, so a blank right after a full line is found: with width 5, "hello " has 6
            // characters and its blank at 5, which gives the line "hello" and an empty rest.
            const std::size_t blank = current.rfind(' ', width);
            std::string rest;
            if (blank != std::string::npos && blank > 0) {
                rest = current.substr(blank + 1);
                current.resize(blank);
            } else {
                // With no blank, or only one at the very start, the word is split at width and its
                // last character opens the next line.
                rest = current.substr(width);
                current.resize(width);
            }
            flush();
            current = rest;
        }
    }
    // Runs even for an empty message, so there is at least one line and the form's height never
    // drops below 6.
    flush();
    return lines;
}

// The form is declared first because the label and the button are built with it as their parent;
// it is therefore also destroyed last.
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
    // Keeps the form wide enough for the button of 8 cells under a very short message.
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
    // Done after wrapping, so the doubled characters do not count towards the line widths.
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
