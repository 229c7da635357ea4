// The bars that stand for minimized forms along the bottom row.

#include <algorithm>
#include <string>

#include "forms/application.h"
#include "forms/application_internal.h"
#include "forms/form.h"
#include "forms/painter.h"

namespace tallimo::forms {

namespace detail {

// Both DrawMinimized and MousePress take the rectangles from here, which keeps a click on the same
// cells as the drawn bar. Positions follow the order of the forms in the vector.
std::vector<std::pair<Form*, CellRect>> MinimizedBars(const std::vector<Form*>& forms) {
    std::vector<std::pair<Form*, CellRect>> bars;
    int column = 0;
    for (Form* form : forms) {
        if (!form->IsVisible() || form->State() != WindowState::Minimized) {
            continue;
        }
        std::string caption = form->Caption.empty() ? form->Name() : form->Caption;
        // At most 16 characters are shown, plus four cells for "[", the arrow, a blank and "]". A
        // 6-letter caption gives width 10, and the next bar starts 11 columns further on, leaving
        // a gap of one.
        const int width = std::min(static_cast<int>(caption.size()), 16) + 4;
        bars.emplace_back(form, CellRect{TextScreen::kRows - 1, column, 1, width});
        column += width + 1;
    }
    return bars;
}

}  // namespace detail

void Application::DrawMinimized() {
    Painter painter(Screen(), CellRect{0, 0, TextScreen::kRows, TextScreen::kColumns});
    const unsigned char attribute = Attribute(15, MinimizedBackColor);
    for (const auto& [form, rect] : detail::MinimizedBars(forms_)) {
        std::string caption = form->Caption.empty() ? form->Name() : form->Caption;
        // The same limit of 16 as in MinimizedBars; a longer text would run over the closing
        // bracket and into the next bar.
        caption.resize(std::min<std::size_t>(caption.size(), 16));
        painter.Put(rect.top, rect.left, '[', attribute);
        painter.Put(rect.top, rect.left + 1, glyph::kUpArrow, attribute);
        painter.Text(rect.top, rect.left + 2, " " + caption, attribute);
        painter.Put(rect.top, rect.Right(), ']', attribute);
    }
}

}  // namespace tallimo::forms
