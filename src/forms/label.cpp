/*
 * Draws a caption by splitting its parsed text into runs of start and length, one to a row and
 * each painted as a caption of its own, and hands the label's access key to a later control in Tab
 * order.
 */
#include "forms/label.h"

#include "forms/application.h"
#include "forms/form.h"
#include "forms/painter.h"
#include "forms/text_layout.h"

namespace tallimo::forms {

Label::Label(Container& parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), Caption(std::move(caption)) {
    // Counts the raw text, with any "&" in it. A Caption assigned later does not change the width.
    Width = static_cast<int>(Caption.size());
    TabStop = false;
}

void Label::OnAccessKey() {
    // The focus goes to the control after the label in Tab order.
    const std::vector<Control*> order = OwnerForm().TabOrder();
    bool passed = false;
    for (Control* control : order) {
        if (control == this) {
            passed = true;
            continue;
        }
        // Unlike a frame, a label does not ask for a Tab stop here. The search does not wrap, so a
        // label with no such control behind it does nothing.
        if (passed && control->CanTakeFocus()) {
            control->SetFocus();
            return;
        }
    }
}

void Label::Draw(Painter& painter, bool) {
    CellRect rect = ScreenRect();
    const unsigned char attribute = Usable() ? NormalAttribute() : DisabledAttribute();
    painter.Fill(rect, ' ', attribute);
    painter.Box(rect, Border, attribute);
    if (Border != BorderStyle::None) {
        rect = CellRect{rect.top + 1, rect.left + 1, rect.height - 2, rect.width - 2};
    }
    // A bordered label of height 2 has no row left inside its border.
    if (rect.height <= 0 || rect.width <= 0) {
        return;
    }
    const ParsedCaption caption = ParseCaption(Caption);
    const std::vector<TextRun> lines = LayoutLines(caption.text, rect.width, rect.height > 1);
    const unsigned char keyAttribute =
        Usable() ? AccessKeyAttribute(EffectiveBackColor()) : attribute;
    Painter inside = painter.Inside(rect);
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < rect.height; ++i) {
        const TextRun run = lines[i];
        int length = std::min(run.length, rect.width);
        // Blanks that end a wrapped line do not count when placing it.
        while (length > 0 && Align != Alignment::Left &&
               caption.text[static_cast<std::size_t>(run.start + length - 1)] == ' ') {
            --length;
        }
        int column = rect.left;
        if (Align == Alignment::Right) {
            column = rect.left + rect.width - length;
        } else if (Align == Alignment::Centre) {
            // An odd blank goes to the right: 5 characters in 10 cells start 2 cells in.
            column = rect.left + (rect.width - length) / 2;
        }
        ParsedCaption piece;
        piece.text = caption.text.substr(static_cast<std::size_t>(run.start),
                                         static_cast<std::size_t>(length));
        // The index counts from the start of the whole text, so a key letter at 12 becomes 2 in a
        // run that starts at 10. Rows without the letter keep the piece's initial index.
        if (caption.accessIndex >= run.start && caption.accessIndex < run.start + length) {
            piece.accessIndex = caption.accessIndex - run.start;
        }
        inside.Caption(rect.top + static_cast<int>(i), column, piece, attribute, keyAttribute);
    }
}

void Label::HandleMouseRelease(int, int, bool inside) {
    // Moving off the label before letting go of the button calls off the click.
    if (inside) {
        Raise(Click);
    }
}

}  // namespace tallimo::forms
