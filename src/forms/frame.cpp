/*
 * Draws a captioned box around its child controls, gives them the client rectangle their positions
 * count from, and passes its access key on to the first of them in Tab order that can take the
 * focus.
 */
#include "forms/frame.h"

#include "forms/application.h"
#include "forms/form.h"
#include "forms/painter.h"

namespace tallimo::forms {

Frame::Frame(Container& parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), Caption(std::move(caption)) {
    Width = 20;
    Height = 5;
}

CellRect Frame::ClientScreenRect() const {
    const CellRect rect = ScreenRect();
    return CellRect{rect.top + 1, rect.left + 1, rect.height > 2 ? rect.height - 2 : 0,
                    rect.width > 2 ? rect.width - 2 : 0};
}

void Frame::OnAccessKey() {
    for (Control* control : OwnerForm().TabOrder()) {
        // Controls in a nested frame have that inner frame as their parent, so they are passed
        // over here.
        if (&control->Parent() == this && control->IsTabStopNow() && control->CanTakeFocus()) {
            control->SetFocus();
            return;
        }
    }
}

void Frame::Draw(Painter& painter, bool) {
    const CellRect rect = ScreenRect();
    const bool usable = Usable();
    const unsigned char attribute = NormalAttribute();
    painter.Fill(rect, ' ', attribute);
    painter.Box(rect, BorderStyle::Single, attribute);
    if (Caption.empty() || rect.width < 5) {
        return;
    }
    ParsedCaption caption = ParseCaption(Caption);
    caption.text = " " + caption.text + " ";
    if (caption.accessIndex >= 0) {
        // The blank put in front moves the key letter one place right, from 0 to 1 in "&Sound".
        ++caption.accessIndex;
    }
    // Keeps the corners of the box: a frame 20 wide shows at most 18 characters, blanks included.
    const int room = rect.width - 2;
    if (static_cast<int>(caption.text.size()) > room) {
        caption.text.resize(static_cast<std::size_t>(room));
    }
    const unsigned char captionAttribute = usable ? attribute : DisabledAttribute();
    const unsigned char keyAttribute =
        usable ? AccessKeyAttribute(EffectiveBackColor()) : captionAttribute;
    painter.Inside(rect).Caption(rect.top, rect.left + 1, caption, captionAttribute, keyAttribute);
}

}  // namespace tallimo::forms
