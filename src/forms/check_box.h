#pragma once
// A check box "[X] Caption". Value is 1 when checked and 0 when not; Space, a click or
// the access key toggles it and raises Click.

#include <string>

#include "forms/control.h"

namespace tallimo::forms {

class CheckBox : public Control {
  public:
    CheckBox(Container& parent, std::string name, std::string caption = {});

    std::string Caption;

    int Value() const { return value_; }
    // Raises Click when the value changes (as the options loader relies on).
    void SetValue(int value);

    std::string_view AccessCaption() const override { return Caption; }
    void OnAccessKey() override;
    void Draw(Painter& painter, bool focused) override;
    bool HandleKey(const KeyEvent& key) override;
    void HandleMouseRelease(int row, int column, bool inside) override;

  private:
    void Toggle();
    int value_ = 0;
};

}  // namespace tallimo::forms
