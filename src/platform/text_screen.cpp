/*
 * Keeps a grid of character and attribute cells that can be changed in two ways. Direct writes
 * take a position, drop what falls off the screen and leave the cursor alone. Printing works
 * through the cursor, current attribute and text window, which stay set between calls. Scrolling
 * relies on SetTextWindow keeping the window's edges on the screen.
 */
#include "platform/text_screen.h"

#include <algorithm>
#include <utility>

namespace tallimo {
namespace {

bool OnScreen(int row, int column) {
    return row >= 0 && row < TextScreen::kRows && column >= 0 && column < TextScreen::kColumns;
}

// Makes no range check: callers test OnScreen first or stay within the clamped window.
int Index(int row, int column) {
    return row * TextScreen::kColumns + column;
}

}  // namespace

// Foreground 20 on background 1 gives 0x80 | 0x10 | 4 = 0x94. Background 9 gives the same byte as
// 1.
unsigned char MakeAttribute(int foreground, int background) {
    int blink = 0;
    if (foreground >= 16) {
        blink = 0x80;
        foreground -= 16;
    }
    return static_cast<unsigned char>(blink | ((background & 7) << 4) | (foreground & 15));
}

TextScreen::TextScreen() = default;

Cell TextScreen::At(int row, int column) const {
    if (!OnScreen(row, column)) {
        return Cell{};
    }
    return cells_[Index(row, column)];
}

void TextScreen::Put(int row, int column, unsigned char character, unsigned char attribute) {
    if (OnScreen(row, column)) {
        cells_[Index(row, column)] = Cell{character, attribute};
    }
}

void TextScreen::PutCharacter(int row, int column, unsigned char character) {
    if (OnScreen(row, column)) {
        cells_[Index(row, column)].character = character;
    }
}

void TextScreen::PutAttribute(int row, int column, unsigned char attribute) {
    if (OnScreen(row, column)) {
        cells_[Index(row, column)].attribute = attribute;
    }
}

// Text past the right edge is cut, not wrapped; with a negative start column only the part from
// column 0 on shows.
void TextScreen::PutText(int row, int column, std::string_view text, unsigned char attribute) {
    for (const char byte : text) {
        Put(row, column, static_cast<unsigned char>(byte), attribute);
        ++column;
    }
}

void TextScreen::SetTextWindow(int top, int left, int bottom, int right) {
    top = std::clamp(top, 0, kRows - 1);
    bottom = std::clamp(bottom, 0, kRows - 1);
    left = std::clamp(left, 0, kColumns - 1);
    right = std::clamp(right, 0, kColumns - 1);
    // Corners may come in either order: rows 30 and 5 clamp to 24 and 5, then swap, so loops over
    // the window run upwards.
    if (top > bottom) {
        std::swap(top, bottom);
    }
    if (left > right) {
        std::swap(left, right);
    }
    windowTop_ = top;
    windowLeft_ = left;
    windowBottom_ = bottom;
    windowRight_ = right;
    cursorRow_ = windowTop_;
    cursorColumn_ = windowLeft_;
}

void TextScreen::ResetTextWindow() {
    SetTextWindow(0, 0, kRows - 1, kColumns - 1);
}

void TextScreen::Locate(int row, int column) {
    cursorRow_ = std::clamp(row, 0, kRows - 1);
    cursorColumn_ = std::clamp(column, 0, kColumns - 1);
}

void TextScreen::SetColour(int foreground, int background) {
    attribute_ = MakeAttribute(foreground, background);
}

void TextScreen::SetAttribute(unsigned char attribute) {
    attribute_ = attribute;
}

void TextScreen::Print(std::string_view text) {
    for (const char byte : text) {
        // The cursor may rest one row below the window after its last cell was filled; the
        // scroll waits until something is actually printed there.
        if (cursorRow_ > windowBottom_) {
            ScrollWindowUp();
            cursorRow_ = windowBottom_;
        }
        Put(cursorRow_, cursorColumn_, static_cast<unsigned char>(byte), attribute_);
        ++cursorColumn_;
        // Locate can leave the cursor right of the window; one character is then written there
        // before this wraps.
        if (cursorColumn_ > windowRight_ || cursorColumn_ >= kColumns) {
            cursorColumn_ = windowLeft_;
            ++cursorRow_;
        }
    }
}

void TextScreen::NewLine() {
    // Carries out a waiting scroll first. With a full-screen window and the cursor resting on row
    // 25, this scrolls, returns to 24 and ends on 25, so the next scroll waits in turn.
    if (cursorRow_ > windowBottom_) {
        ScrollWindowUp();
        cursorRow_ = windowBottom_;
    }
    cursorColumn_ = windowLeft_;
    ++cursorRow_;
}

void TextScreen::ClearWindow() {
    for (int row = windowTop_; row <= windowBottom_; ++row) {
        for (int column = windowLeft_; column <= windowRight_; ++column) {
            Put(row, column, ' ', attribute_);
        }
    }
    cursorRow_ = windowTop_;
    cursorColumn_ = windowLeft_;
}

void TextScreen::Clear() {
    cells_.fill(Cell{' ', attribute_});
    cursorRow_ = windowTop_;
    cursorColumn_ = windowLeft_;
}

void TextScreen::ScrollWindowUp() {
    // Goes from the top down so that each row is read before it is overwritten. A one-row window
    // skips this loop and is just blanked.
    for (int row = windowTop_; row < windowBottom_; ++row) {
        for (int column = windowLeft_; column <= windowRight_; ++column) {
            cells_[Index(row, column)] = cells_[Index(row + 1, column)];
        }
    }
    for (int column = windowLeft_; column <= windowRight_; ++column) {
        cells_[Index(windowBottom_, column)] = Cell{' ', attribute_};
    }
}

}  // namespace tallimo
