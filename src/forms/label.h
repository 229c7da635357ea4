#pragma once
// Text on the form. A caption longer than the width is wrapped at blanks over the rows of
// the label (character 13 breaks a line); Alignment places each row. Never takes the
// focus; its access key focuses the control that follows it in Tab order.

#include <string>

#include "forms/control.h"

namespace tallimo::forms {

class Label : public Control {
  public:
    Label(Container& parent, std::string name, std::string caption = {});

    std::string Caption;
    Alignment Align = Alignment::Left;
    BorderStyle Border = BorderStyle::None;

    bool TakesFocus() const override { return false; }
    std::string_view AccessCaption() const override { return Caption; }
    void OnAccessKey() override;
    void Draw(Painter& painter, bool focused) override;
    void HandleMouseRelease(int row, int column, bool inside) override;
};

}  // namespace tallimo::forms
