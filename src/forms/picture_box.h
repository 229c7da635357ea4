#pragma once
// A text area that keeps what is printed into it until it is cleared: the help viewer's
// page. Printing uses the box's ForeColor and BackColor at the time of printing and the
// print position CurrentX (column) and CurrentY (row), from 0. It takes every key (so
// plain letters reach KeyPress) and reports mouse releases through MouseUp in its cells.
// A box with a border shows the focus with a double border; one without shows nothing of
// it (the window draws its own marks, such as a selected link).

#include <string>
#include <string_view>
#include <vector>

#include "forms/control.h"

namespace tallimo::forms {

class PictureBox : public Control {
  public:
    PictureBox(Container& parent, std::string name);

    BorderStyle Border = BorderStyle::None;
    int CurrentX = 0;
    int CurrentY = 0;

    // Fills the area with blanks in the current colours; the print position goes home.
    void Cls();
    // Prints at the print position and moves it past the text; text beyond the right edge
    // is cut. Character 13 (or 10) moves to the start of the next row.
    void Print(std::string_view text);
    // Moves the print position to the cell, then prints as Print does.
    void PrintAt(int row, int column, std::string_view text);
    // The character and attribute kept at a cell of the area (for tests and redraws).
    Cell CellAt(int row, int column) const;
    // The area's size inside the border.
    int InnerWidth() const;
    int InnerHeight() const;

    bool TakesText() const override { return true; }
    void Draw(Painter& painter, bool focused) override;
    int MouseOriginRow() const override { return Border == BorderStyle::None ? 0 : 1; }
    int MouseOriginColumn() const override { return Border == BorderStyle::None ? 0 : 1; }

  private:
    void Fit() const;
    // Kept contents; resized (keeping the top-left part) when the box changes size.
    mutable std::vector<Cell> cells_;
    mutable int cellsWidth_ = 0;
    mutable int cellsHeight_ = 0;
};

}  // namespace tallimo::forms
