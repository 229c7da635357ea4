/*
 * Draws a check box and turns Space, its access key and a mouse release inside it into a toggle.
 * All three inputs meet in Toggle, which goes through SetValue, so the user and the program raise
 * Click by the same rule.
 */
#include "forms/check_box.h"

#include "forms/application.h"
#include "forms/painter.h"

namespace tallimo::forms {

CheckBox::CheckBox(Container& parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), Caption(std::move(caption)) {
    // The mark and the gap take four cells. The "&" is counted too, so "&Save" gives 5 + 4 = 9.
    // Changing Caption later leaves Width as it is.
    Width = static_cast<int>(Caption.size()) + 4;
}

void CheckBox::SetValue(int value) {
    if (value_ == value) {
        return;
    }
    // Stored before Click is raised, so the handler reads the new value, and setting that same
    // value again inside it returns early.
    value_ = value;
    Raise(Click);
}

void CheckBox::Toggle() {
    SetValue(value_ == 0 ? 1 : 0);
}

void CheckBox::OnAccessKey() {
    SetFocus();
    Toggle();
}

void CheckBox::Draw(Painter& painter, bool focused) {
    const CellRect rect = ScreenRect();
    const bool usable = Usable();
    const unsigned char attribute = usable ? NormalAttribute() : DisabledAttribute();
    painter.Fill(rect, ' ', attribute);
    painter.Put(rect.top, rect.left, '[', attribute);
    painter.Put(rect.top, rect.left + 1, value_ != 0 ? 'X' : ' ', attribute);
    painter.Put(rect.top, rect.left + 2, ']', attribute);
    const ParsedCaption caption = ParseCaption(Caption);
    const unsigned char captionAttribute = focused ? HighlightAttribute() : attribute;
    const unsigned char keyAttribute =
        usable ? AccessKeyAttribute(focused ? EffectiveForeColor() : EffectiveBackColor())
               : attribute;
    painter.Inside(rect).Caption(rect.top, rect.left + 4, caption, captionAttribute, keyAttribute);
}

bool CheckBox::HandleKey(const KeyEvent& key) {
    if (key.ascii == ' ') {
        Toggle();
        return true;
    }
    return false;
}

void CheckBox::HandleMouseRelease(int, int, bool inside) {
    if (inside) {
        Toggle();
    }
}

}  // namespace tallimo::forms
