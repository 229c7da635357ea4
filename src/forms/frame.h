#pragma once
// A single-line box with its caption in the top border that holds controls; their
// positions count from the first cell inside the box. Never takes the focus; its access
// key focuses the first control inside it. Hiding or disabling a frame hides or disables
// everything in it; its option buttons form one group.

#include <string>

#include "forms/control.h"

namespace tallimo::forms {

class Frame : public Control, public Container {
  public:
    Frame(Container& parent, std::string name, std::string caption = {});

    std::string Caption;

    bool TakesFocus() const override { return false; }
    std::string_view AccessCaption() const override { return Caption; }
    void OnAccessKey() override;
    void Draw(Painter& painter, bool focused) override;

    Form& OwnerForm() override { return Control::OwnerForm(); }
    CellRect ClientScreenRect() const override;
    bool ContainerShown() const override { return Shown(); }
    bool ContainerUsable() const override { return Usable(); }
    int ContainerBackColor() const override { return EffectiveBackColor(); }
    int ContainerForeColor() const override { return EffectiveForeColor(); }
};

}  // namespace tallimo::forms
