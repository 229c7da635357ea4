#pragma once
// A round choice "( ) Caption". The option buttons of one container form a group: turning
// one on turns the others of the group off. Value is -1 when on and 0 when off. Only the
// button that is on is a Tab stop of its group (the first one when none is on); the arrow
// keys move to the next or previous button of the group and turn it on.

#include <string>

#include "forms/control.h"

namespace tallimo::forms {

class OptionButton : public Control {
  public:
    OptionButton(Container& parent, std::string name, std::string caption = {});

    std::string Caption;

    int Value() const { return on_ ? -1 : 0; }
    // Non-zero turns the button on and the rest of its group off, raising Click when it
    // was off; 0 turns it off (leaving the group without a choice).
    void SetValue(int value);

    std::string_view AccessCaption() const override { return Caption; }
    void OnAccessKey() override;
    bool IsTabStopNow() const override;
    void Draw(Painter& painter, bool focused) override;
    bool HandleKey(const KeyEvent& key) override;
    void HandleMouseRelease(int row, int column, bool inside) override;

  private:
    // The user chose this button: on, focused, Click.
    void Choose();
    bool on_ = false;
};

}  // namespace tallimo::forms
