#pragma once
// A push button. Height 1 draws "[ Caption ]", height 3 a boxed caption; the focused
// button is drawn in swapped colours with arrow marks. Enter or Space on the focused
// button, a click, or its access key raises Click.

#include <string>

#include "forms/control.h"

namespace tallimo::forms {

class CommandButton : public Control {
  public:
    CommandButton(Container& parent, std::string name, std::string caption = {});

    // "&" marks the access key ("&Next": N).
    std::string Caption;
    // Enter clicks the default button of the form when the focus is not on a button.
    bool Default = false;
    // Esc clicks the cancel button of the form.
    bool Cancel = false;

    // Clicks the button as the user would (raises Click), if it is shown and enabled.
    void Press();

    std::string_view AccessCaption() const override { return Caption; }
    void OnAccessKey() override;
    void Draw(Painter& painter, bool focused) override;
    bool HandleKey(const KeyEvent& key) override;
    void HandleMousePress(int row, int column) override;
    void HandleMouseDrag(int row, int column) override;
    void HandleMouseRelease(int row, int column, bool inside) override;

  private:
    bool pressed_ = false;
};

}  // namespace tallimo::forms
