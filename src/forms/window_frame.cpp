// A window's frame: its border, title and title boxes, drawn and clicked, and the controls
// drawn inside it.

#include <string>

#include "forms/application.h"
#include "forms/application_internal.h"
#include "forms/form.h"
#include "forms/painter.h"
#include "forms/scroll_bar.h"

namespace tallimo::forms {

namespace detail {

// The cast yields null for a control that is no scroll bar. DrawForm and DrawChildren both ask
// this, so a bar attached to the form's border is drawn in one pass and skipped in the other.
bool IsAttachedBar(const Control* control) {
    const auto* bar = dynamic_cast<const ScrollBarBase*>(control);
    return bar != nullptr && bar->AttachedToBorder;
}

}  // namespace detail

namespace {

// Draws a container's controls in list order, each before its own children, so that children
// appear on top of their container. The focused pointer is passed down unchanged, which lets a
// control at any depth be recognised by address.
void DrawChildren(const Container& container, Painter& painter, const Control* focused) {
    const Painter inside = painter.Inside(container.ClientScreenRect());
    for (Control* control : container.Children()) {
        // Skipping a hidden container here also skips the recursion below, so its children
        // disappear with it.
        if (!control->Visible || detail::IsAttachedBar(control)) {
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

// The title-bar boxes, as columns on the top border.
struct TitleBoxes {
    int closeLeft = -1;
    int minimizeLeft = -1;
    int maximizeLeft = -1;
};

// Both DrawForm and PressOnFrame take the columns from here, so the boxes react exactly where they
// are drawn. A box is three cells wide and -1 means it is absent; a form without a border has
// none.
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
        // The boxes are laid from the right edge inwards. With Right() at 59, the maximize box
        // starts at 56 and the minimize box at 53; without a maximize box, the minimize box moves
        // to 56.
        boxes.maximizeLeft = right - 3;
        right -= 3;
    }
    if (form.MinButton) {
        boxes.minimizeLeft = right - 3;
    }
    return boxes;
}

}  // namespace

namespace detail {

// Paints from back to front: background, border, title, title boxes, attached bars, then the other
// controls. The title comes before the boxes, so a long one is overdrawn by them rather than
// hiding them.
void DrawForm(Painter& painter, Form& form, bool active) {
    const CellRect outer = form.OuterRect();
    const unsigned char attribute = Attribute(form.ForeColor, form.BackColor);
    painter.Fill(outer, ' ', attribute);
    painter.Box(outer, form.Border, attribute);
    const TitleBoxes boxes = TitleBoxesOf(form);
    if (!form.Caption.empty() && form.Border != BorderStyle::None && outer.width > 4) {
        std::string title = " " + form.Caption + " ";
        if (static_cast<int>(title.size()) > outer.width - 2) {
            // Cut to the width less the two corners, so that the centred title starts no further
            // left than the cell after the left corner.
            title.resize(static_cast<std::size_t>(outer.width - 2));
        }
        // For "Help" in a window 60 wide, the padded title has 6 characters and starts 27 columns
        // from the left edge.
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
    // An inactive form passes null, so none of its controls is drawn as focused.
    Control* focused = active ? form.ActiveControl() : nullptr;
    for (Control* control : form.Children()) {
        if (control->Visible && IsAttachedBar(control)) {
            // Attached bars get a painter for the outer rectangle because they lie on the border,
            // outside the client area that DrawChildren uses.
            Painter onBorder = painter.Inside(outer);
            control->Draw(onBorder, control == focused);
        }
    }
    Painter inside = painter.Inside(outer);
    DrawChildren(form, inside, focused);
}

}  // namespace detail

// Handles a press on one of the title boxes and returns true if it hit one. False covers the rest
// of the top border and all other rows.
bool Application::PressOnFrame(Form& form, int row, int column) {
    const CellRect outer = form.OuterRect();
    if (row != outer.top) {
        return false;
    }
    const TitleBoxes boxes = TitleBoxesOf(form);
    // The test for left >= 0 matters: an absent box at -1 would otherwise claim columns 0 and 1.
    auto within = [column](int left) { return left >= 0 && column >= left && column < left + 3; };
    if (within(boxes.closeLeft)) {
        // The form is not touched again after this call.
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

}  // namespace tallimo::forms
