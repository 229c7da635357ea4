/*
 * Keeps a grid of character and attribute cells that printing writes into and Draw copies to the
 * screen, so the content survives redraws without being printed again. Width, Height and Border
 * may change between calls, so the methods that touch the grid call Fit first to bring it to the
 * current inner size. A cell's colours are fixed when it is written; a later colour change leaves
 * it as it was.
 */
#include "forms/picture_box.h"

#include <algorithm>

#include "forms/painter.h"

namespace tallimo::forms {

PictureBox::PictureBox(Container& parent, std::string name) : Control(parent, std::move(name)) {
    Width = 20;
    Height = 5;
}

int PictureBox::InnerWidth() const {
    return std::max(0, Border == BorderStyle::None ? Width : Width - 2);
}

int PictureBox::InnerHeight() const {
    return std::max(0, Border == BorderStyle::None ? Height : Height - 2);
}

// Const because CellAt needs it too; the grid members are mutable. Turning a border on shrinks a
// 20 by 5 box to 18 by 3, and the cells cut off are gone even if it grows back.
void PictureBox::Fit() const {
    const int width = InnerWidth();
    const int height = InnerHeight();
    if (width == cellsWidth_ && height == cellsHeight_) {
        return;
    }
    const Cell blank{' ', Attribute(EffectiveForeColor(), EffectiveBackColor())};
    std::vector<Cell> resized(static_cast<std::size_t>(width * height), blank);
    for (int r = 0; r < std::min(height, cellsHeight_); ++r) {
        for (int c = 0; c < std::min(width, cellsWidth_); ++c) {
            // The two grids have different row lengths: widening from 20 to 30 moves row 1, column
            // 0 from index 20 to index 30.
            resized[static_cast<std::size_t>(r * width + c)] =
                cells_[static_cast<std::size_t>(r * cellsWidth_ + c)];
        }
    }
    cells_ = std::move(resized);
    cellsWidth_ = width;
    cellsHeight_ = height;
}

void PictureBox::Cls() {
    Fit();
    const Cell blank{' ', Attribute(EffectiveForeColor(), EffectiveBackColor())};
    std::fill(cells_.begin(), cells_.end(), blank);
    CurrentX = 0;
    CurrentY = 0;
}

void PictureBox::Print(std::string_view text) {
    Fit();
    const unsigned char attribute = Attribute(EffectiveForeColor(), EffectiveBackColor());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF is one break; without the skip it would move down two rows.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            CurrentX = 0;
            ++CurrentY;
            continue;
        }
        // Text outside the area is dropped, yet the position still advances, so a print that
        // starts at column -2 shows its third character at column 0. Nothing scrolls.
        if (CurrentY >= 0 && CurrentY < cellsHeight_ && CurrentX >= 0 && CurrentX < cellsWidth_) {
            cells_[static_cast<std::size_t>(CurrentY * cellsWidth_ + CurrentX)] =
                Cell{static_cast<unsigned char>(c), attribute};
        }
        ++CurrentX;
    }
}

void PictureBox::PrintAt(int row, int column, std::string_view text) {
    CurrentY = row;
    CurrentX = column;
    Print(text);
}

Cell PictureBox::CellAt(int row, int column) const {
    Fit();
    if (row < 0 || row >= cellsHeight_ || column < 0 || column >= cellsWidth_) {
        return Cell{};
    }
    return cells_[static_cast<std::size_t>(row * cellsWidth_ + column)];
}

void PictureBox::Draw(Painter& painter, bool focused) {
    Fit();
    const CellRect rect = ScreenRect();
    const unsigned char attribute = Attribute(EffectiveForeColor(), EffectiveBackColor());
    painter.Box(rect, Border != BorderStyle::None && focused ? BorderStyle::Double : Border,
                attribute);
    const int top = rect.top + MouseOriginRow();
    const int left = rect.left + MouseOriginColumn();
    for (int r = 0; r < cellsHeight_; ++r) {
        for (int c = 0; c < cellsWidth_; ++c) {
            const Cell cell = cells_[static_cast<std::size_t>(r * cellsWidth_ + c)];
            painter.Put(top + r, left + c, cell.character, cell.attribute);
        }
    }
}

}  // namespace tallimo::forms
