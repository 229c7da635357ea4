#pragma once
// A list of text items in a single-line box, with a vertical scroll bar on its right
// border when the items do not fit. Sorted lists keep their items in alphabetical order
// (letter case ignored) as they are added; others keep the order of adding. The arrow
// keys, PgUp, PgDn, Home, End and typed letters move the selection; a click selects;
// a double-click, or Enter when the form has no default button, raises DblClick.
// Changing the selection raises Click.

#include <string>
#include <string_view>
#include <vector>

#include "forms/control.h"

namespace tallimo::forms {

class ListBox : public Control {
  public:
    ListBox(Container& parent, std::string name);

    bool Sorted = false;

    // Adds an item (at its sorted place, or at index, or at the end); returns its index.
    int AddItem(std::string item, int index = -1);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return static_cast<int>(items_.size()); }
    // The item at index; empty when there is none.
    std::string List(int index) const;
    // The selected index, -1 when none.
    int ListIndex() const { return selected_; }
    // Selects an item (-1: none) and raises Click when the selection changes.
    void SetListIndex(int index);
    // The selected item, empty when none.
    std::string Text() const { return List(selected_); }
    int TopIndex() const { return top_; }

    bool TakesText() const override { return true; }
    void Draw(Painter& painter, bool focused) override;
    bool HandleKey(const KeyEvent& key) override;
    void HandleMousePress(int row, int column) override;
    void HandleMouseDrag(int row, int column) override;
    void HandleMouseRelease(int row, int column, bool inside) override;
    void HandleDoubleClick(int row, int column) override;
    bool RepeatsWhileHeld() const override { return repeatPart_ != 0; }
    void HandleMouseRepeat() override;
    bool HandleWheel(int notch) override;
    bool CursorCell(int& row, int& column) const override;

  private:
    int Rows() const;
    bool NeedsBar() const;
    void ShowSelected();
    void SelectAndShow(int index);
    int ItemAt(int row, int column) const;

    std::vector<std::string> items_;
    int selected_ = -1;
    int top_ = 0;
    int repeatPart_ = 0;
    bool dragging_ = false;
    bool thumbDrag_ = false;
};

}  // namespace tallimo::forms
