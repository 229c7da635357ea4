#pragma once
// Horizontal and vertical scroll bars: Min, Max, Value, SmallChange (the arrows, the
// arrow keys), LargeChange (a click on the track, PgUp and PgDn), and Change whenever the
// value changes, by the user or by the program. Value always lies between Min and Max.
// A bar created on a form with AttachedToBorder set lies on the form's right border
// (vertical) or bottom border (horizontal), follows the form's size, and ignores its own
// Top, Left, Width and Height.

#include <string>

#include "forms/control.h"

namespace tallimo::forms {

class ScrollBarBase : public Control {
  public:
    ScrollBarBase(Container& parent, std::string name, bool vertical);

    int SmallChange = 1;
    int LargeChange = 1;
    bool AttachedToBorder = false;
    std::function<void()> Change;

    int Min() const { return minimum_; }
    int Max() const { return maximum_; }
    int Value() const { return value_; }
    // Each setter keeps Value within the limits (a Max below Min counts as Min) and
    // raises Change when Value changes.
    void SetMin(int minimum);
    void SetMax(int maximum);
    void SetValue(int value);

    bool Vertical() const { return vertical_; }

    CellRect ScreenRect() const override;
    void Draw(Painter& painter, bool focused) override;
    bool HandleKey(const KeyEvent& key) override;
    void HandleMousePress(int row, int column) override;
    void HandleMouseDrag(int row, int column) override;
    void HandleMouseRelease(int row, int column, bool inside) override;
    bool RepeatsWhileHeld() const override { return repeating_; }
    void HandleMouseRepeat() override;

  private:
    int Length() const;
    void Clamp();
    void Step(int part);

    bool vertical_;
    int minimum_ = 0;
    int maximum_ = 32767;
    int value_ = 0;
    bool dragging_ = false;
    bool repeating_ = false;
    int heldPart_ = 0;
    int heldOffset_ = 0;
};

class HScrollBar : public ScrollBarBase {
  public:
    HScrollBar(Container& parent, std::string name)
        : ScrollBarBase(parent, std::move(name), false) {}
};

class VScrollBar : public ScrollBarBase {
  public:
    VScrollBar(Container& parent, std::string name)
        : ScrollBarBase(parent, std::move(name), true) {}
};

}  // namespace tallimo::forms
