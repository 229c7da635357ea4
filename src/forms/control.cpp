/*
 * Ties a control to its container and form, and works out its place and colours from them on each
 * call. Construction takes numbers from the form and joins the parent's child list; destruction
 * undoes this, so the parent and form must outlive the control. Position and inherited colours are
 * looked up through the parent, so moving or recolouring a container affects its children without
 * updating them.
 */
#include "forms/control.h"

#include <algorithm>

#include "forms/application.h"
#include "forms/form.h"
#include "forms/painter.h"

namespace tallimo::forms {

Control::Control(Container& parent, std::string name) : parent_(parent), name_(std::move(name)) {
    Form& form = parent_.OwnerForm();
    // Both counters belong to the form, so controls inside frames share one numbering with those
    // directly on it.
    sequence_ = form.NextSequence();
    TabIndex = form.NextTabIndex();
    parent_.children_.push_back(this);
}

Control::~Control() {
    auto& siblings = parent_.children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    Form& form = parent_.OwnerForm();
    form.ForgetControl(this);
    form.App().ForgetControl(this);
}

Application& Control::App() const {
    return OwnerForm().App();
}

void Control::SetFocus() {
    if (CanTakeFocus()) {
        OwnerForm().FocusControl(this);
    }
}

bool Control::HasFocus() const {
    return OwnerForm().ActiveControl() == this;
}

// A frame answers with its own effective colour, so the lookup climbs nested frames until one sets
// a colour or the form is reached.
int Control::EffectiveBackColor() const {
    return BackColor == kInheritColor ? parent_.ContainerBackColor() : BackColor;
}

int Control::EffectiveForeColor() const {
    return ForeColor == kInheritColor ? parent_.ContainerForeColor() : ForeColor;
}

// With the parent's client area at row 5, column 10, Top 2 and Left 3 give row 7, column 13. The
// size is not clipped to the parent.
CellRect Control::ScreenRect() const {
    const CellRect client = parent_.ClientScreenRect();
    return CellRect{client.top + Top, client.left + Left, Height, Width};
}

unsigned char Control::NormalAttribute() const {
    return Attribute(EffectiveForeColor(), EffectiveBackColor());
}

unsigned char Control::HighlightAttribute() const {
    return Attribute(EffectiveBackColor(), EffectiveForeColor());
}

unsigned char Control::AccessKeyAttribute(int background) const {
    constexpr int kRed = 4;
    auto light = [](int colour) {
        return colour == 7 || colour == 10 || colour == 11 || colour == 14 || colour == 15;
    };
    int colour = App().AccessKeyColor;
    if (App().GetPlatform().Monochrome()) {
        // Bright, which a monochrome screen shows as bold: a dark access-key colour (the
        // help viewer's red) would look like the rest of the caption.
        colour = 15;
    } else if (light(colour) && light(background)) {
        colour = kRed;
    }
    return Attribute(colour, background);
}

unsigned char Control::DisabledAttribute() const {
    const int background = EffectiveBackColor();
    // Dark grey, unless the control itself is dark grey.
    return Attribute(background == 8 ? 7 : 8, background);
}

}  // namespace tallimo::forms
