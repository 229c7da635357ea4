/*
 * Keeps a value between two limits and changes it from keys, mouse presses, held-button repeats
 * and thumb drags. Input becomes either a part number for Step or an absolute value, and both end
 * in SetValue, which clamps and raises Change; new limits go through Clamp to the same effect. A
 * press decides what follows until the release: the thumb starts a drag, while the other parts
 * step at once and set repeating_ so that HandleMouseRepeat goes on stepping.
 */
#include "forms/scroll_bar.h"

#include <algorithm>

#include "forms/form.h"
#include "forms/painter.h"

namespace tallimo::forms {

namespace {

// Values of heldPart_ and of Step's argument; 0 stays free for no part or the thumb, which Step
// ignores.
constexpr int kDecreaseArrow = 1;
constexpr int kIncreaseArrow = 2;
constexpr int kDecreasePage = 3;
constexpr int kIncreasePage = 4;

}  // namespace

ScrollBarBase::ScrollBarBase(Container& parent, std::string name, bool vertical)
    : Control(parent, std::move(name)), vertical_(vertical) {
    if (vertical_) {
        Width = 1;
        Height = 10;
    } else {
        Width = 20;
        Height = 1;
    }
}

// With limits 10 and 5, top becomes 10 and so does the value, which also keeps std::clamp's bounds
// in order. maximum_ itself stays 5, so a later SetMin(0) makes it count again.
void ScrollBarBase::Clamp() {
    const int top = std::max(minimum_, maximum_);
    const int clamped = std::clamp(value_, minimum_, top);
    if (clamped != value_) {
        value_ = clamped;
        Raise(Change);
    }
}

void ScrollBarBase::SetMin(int minimum) {
    minimum_ = minimum;
    Clamp();
}

void ScrollBarBase::SetMax(int maximum) {
    maximum_ = maximum;
    Clamp();
}

void ScrollBarBase::SetValue(int value) {
    const int clamped = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    if (clamped != value_) {
        // Stored before Change is raised, so a handler that reads Value sees the new one.
        value_ = clamped;
        Raise(Change);
    }
}

// The bar's own position still counts when the parent is not a Form, even with AttachedToBorder
// set.
CellRect ScrollBarBase::ScreenRect() const {
    if (AttachedToBorder) {
        if (auto* form = dynamic_cast<const Form*>(&Parent())) {
            return form->AttachedBarRect(*this);
        }
    }
    return Control::ScreenRect();
}

// Taken from ScreenRect, since Width and Height do not apply to an attached bar.
int ScrollBarBase::Length() const {
    const CellRect rect = ScreenRect();
    return vertical_ ? rect.height : rect.width;
}

void ScrollBarBase::Draw(Painter& painter, bool focused) {
    const CellRect rect = ScreenRect();
    const unsigned char attribute = Usable() ? NormalAttribute() : DisabledAttribute();
    const unsigned char thumb = focused ? HighlightAttribute() : attribute;
    const int top = std::max(minimum_, maximum_);
    if (vertical_) {
        painter.VerticalBar(rect.top, rect.left, rect.height, minimum_, top, value_, attribute,
                            thumb);
    } else {
        painter.HorizontalBar(rect.top, rect.left, rect.width, minimum_, top, value_, attribute,
                              thumb);
    }
}

void ScrollBarBase::Step(int part) {
    switch (part) {
        case kDecreaseArrow:
            SetValue(value_ - SmallChange);
            break;
        case kIncreaseArrow:
            SetValue(value_ + SmallChange);
            break;
        case kDecreasePage:
            SetValue(value_ - LargeChange);
            break;
        case kIncreasePage:
            SetValue(value_ + LargeChange);
            break;
        default:
            break;
    }
}

// An arrow across the bar's direction is not taken, while a key that fits is taken even when the
// value already stands at its limit.
bool ScrollBarBase::HandleKey(const KeyEvent& key) {
    if (key.ascii != 0) {
        return false;
    }
    const bool decrease = vertical_ ? key.scan == scan::kUp : key.scan == scan::kLeft;
    const bool increase = vertical_ ? key.scan == scan::kDown : key.scan == scan::kRight;
    if (decrease) {
        Step(kDecreaseArrow);
    } else if (increase) {
        Step(kIncreaseArrow);
    } else if (key.scan == scan::kPageUp) {
        Step(kDecreasePage);
    } else if (key.scan == scan::kPageDown) {
        Step(kIncreasePage);
    } else if (key.scan == scan::kHome) {
        SetValue(minimum_);
    } else if (key.scan == scan::kEnd) {
        SetValue(std::max(minimum_, maximum_));
    } else {
        return false;
    }
    return true;
}

void ScrollBarBase::HandleMousePress(int row, int column) {
    const int offset = vertical_ ? row : column;
    const int length = Length();
    const int top = std::max(minimum_, maximum_);
    heldOffset_ = offset;
    switch (HitBar(offset, length, minimum_, top, value_)) {
        case BarPart::DecreaseArrow:
            heldPart_ = kDecreaseArrow;
            break;
        case BarPart::IncreaseArrow:
            heldPart_ = kIncreaseArrow;
            break;
        case BarPart::DecreasePage:
            heldPart_ = kDecreasePage;
            break;
        case BarPart::IncreasePage:
            heldPart_ = kIncreasePage;
            break;
        case BarPart::Thumb:
            heldPart_ = 0;
            dragging_ = true;
            return;
    }
    repeating_ = true;
    Step(heldPart_);
}

void ScrollBarBase::HandleMouseRepeat() {
    // A page step stops once the thumb has reached the pointer.
    if (heldPart_ == kDecreasePage || heldPart_ == kIncreasePage) {
        const int top = std::max(minimum_, maximum_);
        // heldOffset_ is the cell of the press, so moving the pointer while holding does not
        // change where the paging ends.
        const BarPart part = HitBar(heldOffset_, Length(), minimum_, top, value_);
        if ((heldPart_ == kDecreasePage && part != BarPart::DecreasePage) ||
            (heldPart_ == kIncreasePage && part != BarPart::IncreasePage)) {
            return;
        }
    }
    // The arrows need no such test: SetValue holds them at the limits.
    Step(heldPart_);
}

void ScrollBarBase::HandleMouseDrag(int row, int column) {
    if (dragging_) {
        SetValue(ValueAtOffset(vertical_ ? row : column, Length(), minimum_,
                               std::max(minimum_, maximum_)));
    }
}

void ScrollBarBase::HandleMouseRelease(int, int, bool) {
    dragging_ = false;
    repeating_ = false;
    heldPart_ = 0;
}

}  // namespace tallimo::forms
