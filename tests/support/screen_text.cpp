/*
 * Reads cells back from a TextScreen as text, raw bytes, attributes or a full dump. The text and
 * byte readers share one clipped walk over a row and differ in how they append a cell. The
 * from_one functions convert 1-based positions and lengths, then call the 0-based ones.
 */
#include "support/screen_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace tallimo::test {

std::string RowText(const TextScreen& screen, int row) {
    return RowText(screen, row, 0, TextScreen::kColumns - 1);
}

namespace {

// Each cell from firstColumn..lastColumn that is on the screen, handed to `append`.
template <typename Append>
std::string Cells(const TextScreen& screen, int row, int firstColumn, int lastColumn,
                  Append append) {
    std::string text;
    // A row off the screen gives an empty string, and columns are clipped: -3..2 reads cells 0, 1
    // and 2. A last column before the first also gives an empty string.
    if (row < 0 || row >= TextScreen::kRows) {
        return text;
    }
    for (int column = std::max(firstColumn, 0);
         column <= lastColumn && column < TextScreen::kColumns; ++column) {
        append(text, screen.At(row, column).character);
    }
    return text;
}

}  // namespace

std::string RowText(const TextScreen& screen, int row, int firstColumn, int lastColumn) {
    // One cell can become several UTF-8 bytes, so the string's size is not its cell count;
    // RowBytes keeps one byte per cell.
    return Cells(screen, row, firstColumn, lastColumn,
                 [](std::string& text, unsigned char c) { AppendUtf8(text, Cp437ToUnicode(c)); });
}

std::string RowBytes(const TextScreen& screen, int row, int firstColumn, int lastColumn) {
    return Cells(screen, row, firstColumn, lastColumn,
                 [](std::string& text, unsigned char c) { text.push_back(static_cast<char>(c)); });
}

// Unlike the row readers, this does no clipping of its own, so the position should be on the
// screen; AttributeRow relies on it for every column.
unsigned char AttributeAt(const TextScreen& screen, int row, int column) {
    return screen.At(row, column).attribute;
}

unsigned char CharacterAt(const TextScreen& screen, int row, int column) {
    return screen.At(row, column).character;
}

std::string AttributeRow(const TextScreen& screen, int row, int firstColumn, int lastColumn) {
    std::string text;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        // Room for two hex digits and the terminating zero; an unsigned char never needs more.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", AttributeAt(screen, row, column));
        if (!text.empty()) {
            text += ' ';
        }
        text += hex;
    }
    return text;
}

std::string ScreenDump(const TextScreen& screen) {
    // The leading line break puts row 0 on its own line after the assertion's text, so the rows
    // line up.
    std::string dump = "\n";
    for (int row = 0; row < TextScreen::kRows; ++row) {
        char number[8];
        std::snprintf(number, sizeof number, "%2d|", row);
        dump += number;
        dump += RowText(screen, row);
        dump += "|\n";
    }
    dump += "cursor " + std::to_string(screen.CursorRow()) + "," +
            std::to_string(screen.CursorColumn()) + "\n";
    return dump;
}

namespace from_one {

std::string RowText(const TextScreen& screen, int row, int column, int length) {
    // Column 5 with length 3 becomes 4..6, as 5 + 3 - 2 = 6; length 0 gives an empty range. The
    // test:: prefix matters: without it the call would find this same function and recurse.
    return test::RowText(screen, row - 1, column - 1, column + length - 2);
}

std::string RowBytes(const TextScreen& screen, int row, int column, int length) {
    return test::RowBytes(screen, row - 1, column - 1, column + length - 2);
}

unsigned char AttributeAt(const TextScreen& screen, int row, int column) {
    return test::AttributeAt(screen, row - 1, column - 1);
}

unsigned char CharacterAt(const TextScreen& screen, int row, int column) {
    return test::CharacterAt(screen, row - 1, column - 1);
}

}  // namespace from_one

}  // namespace tallimo::test
