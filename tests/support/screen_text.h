#pragma once
// Reading a TextScreen in tests: rows as UTF-8 text through the glyph table or as the CP437
// bytes drawn, attributes of cells, and a whole-screen dump for failure messages. Positions
// are 0-based, except in from_one.

#include <string>

#include "platform/text_screen.h"

namespace tallimo::test {

// The 80 cells of a row as UTF-8 (trailing blanks kept, so columns line up).
std::string RowText(const TextScreen& screen, int row);
// Columns firstColumn..lastColumn (inclusive) of a row as UTF-8; cells off the screen
// are left out.
std::string RowText(const TextScreen& screen, int row, int firstColumn, int lastColumn);
// The same cells as the CP437 bytes drawn, for checks of the exact glyph codes.
std::string RowBytes(const TextScreen& screen, int row, int firstColumn, int lastColumn);
unsigned char AttributeAt(const TextScreen& screen, int row, int column);
unsigned char CharacterAt(const TextScreen& screen, int row, int column);
// The attributes of a row as two hex digits per cell from firstColumn..lastColumn
// (inclusive), space separated: "1F 1F 1E".
std::string AttributeRow(const TextScreen& screen, int row, int firstColumn, int lastColumn);
// All 25 rows, numbered, with the cursor position: for `<< ScreenDump(screen)` in asserts.
std::string ScreenDump(const TextScreen& screen);

// The calendar program's screen layer counts rows and columns from 1, and so do the tests
// of what it draws: `length` cells from a 1-based row and column.
namespace from_one {
std::string RowText(const TextScreen& screen, int row, int column, int length);
std::string RowBytes(const TextScreen& screen, int row, int column, int length);
unsigned char AttributeAt(const TextScreen& screen, int row, int column);
unsigned char CharacterAt(const TextScreen& screen, int row, int column);
}  // namespace from_one

}  // namespace tallimo::test
