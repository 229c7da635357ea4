/*
 * Draws a round choice button and keeps at most one button of its container on. Nothing stores the
 * group: it is collected from the parent's children whenever it is needed, so added buttons or
 * changed Tab indexes count at once. Mouse, Space, arrow and access keys all end in SetValue,
 * which clears the group before it raises Click. Arrow and access keys go through Choose, which
 * moves the focus first.
 */
#include "forms/option_button.h"

#include <algorithm>

#include "forms/application.h"
#include "forms/form.h"
#include "forms/painter.h"

namespace tallimo::forms {

namespace {

// The option buttons of a container, in Tab order.
std::vector<OptionButton*> Group(const Container& container) {
    std::vector<OptionButton*> group;
    for (Control* control : container.Children()) {
        if (auto* button = dynamic_cast<OptionButton*>(control)) {
            group.push_back(button);
        }
    }
    // Equal Tab indexes are settled by Sequence, so the arrow keys have a definite order even when
    // indexes repeat.
    std::stable_sort(group.begin(), group.end(), [](const OptionButton* a, const OptionButton* b) {
        if (a->TabIndex != b->TabIndex) {
            return a->TabIndex < b->TabIndex;
        }
        return a->Sequence() < b->Sequence();
    });
    return group;
}

}  // namespace

OptionButton::OptionButton(Container& parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), Caption(std::move(caption)) {
    // Four cells for "( ) " before the text. An "&" in the caption is counted as well, though it
    // isn't drawn when it marks an access key.
    Width = static_cast<int>(Caption.size()) + 4;
}

// Any non-zero value means on. Turning off, or turning on a button that is already on, raises no
// Click.
void OptionButton::SetValue(int value) {
    if (value == 0) {
        on_ = false;
        return;
    }
    if (on_) {
        return;
    }
    for (OptionButton* other : Group(Parent())) {
        other->on_ = false;
    }
    on_ = true;
    // Raised last, so a handler that reads the values finds just this button on.
    Raise(Click);
}

void OptionButton::Choose() {
    SetFocus();
    SetValue(-1);
}

void OptionButton::OnAccessKey() {
    Choose();
}

// Keeps Tab from stopping at every button of a group: the one that is on takes the stop, provided
// its TabStop is set.
bool OptionButton::IsTabStopNow() const {
    if (!TabStop) {
        return false;
    }
    if (on_) {
        return true;
    }
    // With nothing chosen, the group is entered at its first usable button.
    for (OptionButton* member : Group(Parent())) {
        if (member->on_) {
            return false;
        }
    }
    for (OptionButton* member : Group(Parent())) {
        if (member->CanTakeFocus()) {
            return member == this;
        }
    }
    return false;
}

void OptionButton::Draw(Painter& painter, bool focused) {
    const CellRect rect = ScreenRect();
    const bool usable = Usable();
    const unsigned char attribute = usable ? NormalAttribute() : DisabledAttribute();
    painter.Fill(rect, ' ', attribute);
    painter.Put(rect.top, rect.left, '(', attribute);
    painter.Put(rect.top, rect.left + 1, on_ ? glyph::kBullet : ' ', attribute);
    painter.Put(rect.top, rect.left + 2, ')', attribute);
    const ParsedCaption caption = ParseCaption(Caption);
    const unsigned char captionAttribute = focused ? HighlightAttribute() : attribute;
    const unsigned char keyAttribute =
        usable ? AccessKeyAttribute(focused ? EffectiveForeColor() : EffectiveBackColor())
               : attribute;
    painter.Inside(rect).Caption(rect.top, rect.left + 4, caption, captionAttribute, keyAttribute);
}

// Space turns this button on where it is. The arrow keys look for the nearest other button that
// can take the focus, wrapping round at the ends.
bool OptionButton::HandleKey(const KeyEvent& key) {
    if (key.ascii == ' ') {
        SetValue(-1);
        return true;
    }
    int step = 0;
    if (key.ascii == 0 && (key.scan == scan::kUp || key.scan == scan::kLeft)) {
        step = -1;
    } else if (key.ascii == 0 && (key.scan == scan::kDown || key.scan == scan::kRight)) {
        step = 1;
    }
    if (step == 0) {
        return false;
    }
    const std::vector<OptionButton*> group = Group(Parent());
    const auto count = static_cast<long>(group.size());
    const long here = std::find(group.begin(), group.end(), this) - group.begin();
    for (long i = 1; i < count; ++i) {
        // Adding count keeps the index from going negative: with 3 buttons, stepping back from 0
        // gives (-1 % 3 + 3) % 3 = 2, the last one.
        OptionButton* next =
            group[static_cast<std::size_t>(((here + step * i) % count + count) % count)];
        if (next->CanTakeFocus()) {
            next->Choose();
            break;
        }
    }
    // An arrow key counts as handled even when no other button can be chosen, so it does not
    // travel further.
    return true;
}

void OptionButton::HandleMouseRelease(int, int, bool inside) {
    if (inside) {
        SetValue(-1);
    }
}

}  // namespace tallimo::forms
