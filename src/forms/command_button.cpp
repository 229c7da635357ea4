/*
 * Draws a push button and leads keys, the access key and the mouse into Press, where Click is
 * raised. A mouse press only lights the button through pressed_, a drag keeps that flag in step
 * with the pointer, and the release decides whether it was a click.
 */
#include "forms/command_button.h"

#include "forms/application.h"
#include "forms/painter.h"

namespace tallimo::forms {

CommandButton::CommandButton(Container& parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), Caption(std::move(caption)) {
    Width = 10;
    Height = 1;
}

void CommandButton::Press() {
    if (Shown() && Usable()) {
        Raise(Click);
    }
}

void CommandButton::OnAccessKey() {
    SetFocus();
    Press();
}

void CommandButton::Draw(Painter& painter, bool focused) {
    const CellRect rect = ScreenRect();
    const bool usable = Usable();
    const bool lit = usable && (focused || pressed_);
    const unsigned char attribute =
        !usable ? DisabledAttribute() : (lit ? HighlightAttribute() : NormalAttribute());
    const unsigned char keyAttribute =
        usable ? AccessKeyAttribute(lit ? EffectiveForeColor() : EffectiveBackColor()) : attribute;
    painter.Fill(rect, ' ', attribute);
    ParsedCaption caption = ParseCaption(Caption);
    // Two cells go to the brackets or the box sides. A height of 2 is drawn like 1, on the top
    // row.
    int room = rect.width - 2;
    int row = rect.top;
    if (rect.height >= 3) {
        painter.Box(rect, focused ? BorderStyle::Double : BorderStyle::Single, attribute);
        row = rect.top + rect.height / 2;
    } else {
        painter.Put(row, rect.left, focused ? glyph::kRightArrow : '[', attribute);
        painter.Put(row, rect.Right(), focused ? glyph::kLeftArrow : ']', attribute);
    }
    // Width 1 gives -1 here, which the cast to std::size_t below would turn into a huge length.
    if (room < 0) {
        room = 0;
    }
    if (static_cast<int>(caption.text.size()) > room) {
        caption.text.resize(static_cast<std::size_t>(room));
        // The access letter was cut off with the end of the caption, so no index may point past
        // the text.
        if (caption.accessIndex >= room) {
            caption.accessIndex = -1;
        }
    }
    // Centres the caption: width 10 and "Next" give room 8 and column left + 1 + 2. An odd spare
    // cell falls on the right.
    const int column = rect.left + 1 + (room - static_cast<int>(caption.text.size())) / 2;
    painter.Caption(row, column, caption, attribute, keyAttribute);
}

bool CommandButton::HandleKey(const KeyEvent& key) {
    if (key.ascii == 13 || key.ascii == ' ') {
        Press();
        return true;
    }
    return false;
}

void CommandButton::HandleMousePress(int, int) {
    pressed_ = true;
}

void CommandButton::HandleMouseDrag(int row, int column) {
    pressed_ = row >= 0 && row < Height && column >= 0 && column < Width;
}

void CommandButton::HandleMouseRelease(int, int, bool inside) {
    // Cleared before Press, because a Click handler may run a nested loop that would go on drawing
    // the button as pressed.
    pressed_ = false;
    if (inside) {
        Press();
    }
}

}  // namespace tallimo::forms
