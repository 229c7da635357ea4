/*
 * Checks a screen of 25 rows by 80 columns, where a cell is a character and an attribute byte.
 * Direct writes name a row and column and leave the cursor alone, while printing starts at the
 * cursor, uses the current colour, and wraps and scrolls inside a text window. The TextScreen
 * tests each start from a fresh screen, act on it and read cells back, often as a row turned into
 * UTF-8 text. Rows and columns count from 0 and window bounds are inclusive.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "support/screen_text.h"

namespace tallimo {
namespace {

using test::AttributeAt;
using test::RowText;
using test::ScreenDump;

struct AttributeCase {
    int foreground;
    int background;
    unsigned char expected;
};

// The low four bits hold the foreground, bits 4 to 6 the background and bit 7 the blink, which
// foregrounds from 16 up ask for. For 31 on 4, 31 - 16 gives 0x0F, the background gives 0x40 and
// blink gives 0x80, together 0xCF. For 15 on 9, 9 & 7 is 1, so the byte is 0x1F.
TEST(MakeAttribute, CombinesColoursWithBlinkAndBackgroundMask) {
    const AttributeCase cases[] = {
        {7, 0, 0x07},    // the default light grey on black
        {15, 9, 0x1F},   // bright white on a light blue that shows as blue
        {14, 9, 0x1E},   // yellow on blue
        {0, 7, 0x70},    // the desktop's black on light grey
        {15, 5, 0x5F},   // the title bar
        {4, 3, 0x34},    // red on cyan
        {16, 0, 0x80},   // blinking black
        {31, 4, 0xCF},   // blinking bright white on red
        {23, 15, 0xF7},  // background 15 keeps only its low three bits
        {0, 8, 0x00},    // background 8 is black again
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeAttribute(c.foreground, c.background), c.expected)
            << c.foreground << " on " << c.background;
    }
}

TEST(TextScreen, StartsBlankInLightGreyWithHiddenCursorAtHome) {
    const TextScreen screen;
    // ASSERT stops at the first wrong cell, where EXPECT could report all 2000.
    for (const Cell& cell : screen.Cells()) {
        ASSERT_EQ(cell, (Cell{' ', 0x07}));
    }
    EXPECT_EQ(screen.CursorRow(), 0);
    EXPECT_EQ(screen.CursorColumn(), 0);
    EXPECT_FALSE(screen.CursorVisible());
}

TEST(TextScreen, DirectWritesChangeOnlyWhatTheyNameAndIgnoreCellsOffScreen) {
    TextScreen screen;
    // Parks the cursor away from home, so the check at the end would notice a direct write that
    // moved it.
    screen.Locate(3, 4);
    screen.Put(0, 0, 'A', 0x1F);
    // Replaces the character alone; the 0x1F from the line before must survive. PutAttribute on
    // the next cell likewise keeps the blank.
    screen.PutCharacter(0, 0, 'B');
    screen.PutAttribute(0, 1, 0x4E);
    screen.PutText(24, 77, "wxyz", 0x70);  // the last byte falls off the screen
    // One step past the top, left, bottom and right edges, then far outside both.
    const int offScreen[][2] = {{-1, 0}, {0, -1}, {25, 0}, {0, 80}, {100, 100}};
    for (const auto& position : offScreen) {
        screen.Put(position[0], position[1], 'X', 0x12);
        screen.PutAttribute(position[0], position[1], 0x12);
        screen.PutCharacter(position[0], position[1], 'X');
        EXPECT_EQ(screen.At(position[0], position[1]), Cell{});
    }

    EXPECT_EQ(screen.At(0, 0), (Cell{'B', 0x1F}));
    EXPECT_EQ(screen.At(0, 1), (Cell{' ', 0x4E}));
    EXPECT_EQ(RowText(screen, 24, 76, 79), " wxy");
    EXPECT_EQ(AttributeAt(screen, 24, 79), 0x70);
    EXPECT_EQ(screen.CursorRow(), 3);
    EXPECT_EQ(screen.CursorColumn(), 4);
    // Five cells differ from the blank default: two in row 0 and columns 77 to 79 of row 24. An
    // off-screen write that wrapped, such as column 80 of row 0 landing in row 1, would raise the
    // count.
    int changed = 0;
    for (const Cell& cell : screen.Cells()) {
        changed += cell == Cell{} ? 0 : 1;
    }
    EXPECT_EQ(changed, 5) << ScreenDump(screen);
}

TEST(TextScreen, PrintWritesGlyphsInTheCurrentColourAndAdvancesTheCursor) {
    TextScreen screen;
    screen.SetColour(14, 9);
    screen.Locate(2, 10);
    // Seven bytes, seven cells: ESC, BEL and the rest of the sequence are drawn as code page
    // glyphs and not obeyed. The cursor therefore ends at 10 + 7 = 17.
    screen.Print(std::string("a\x1b[2J\x07\xB1", 7));
    EXPECT_EQ(RowText(screen, 2, 10, 16), "a←[2J•▒");
    for (int column = 10; column <= 16; ++column) {
        EXPECT_EQ(AttributeAt(screen, 2, column), 0x1E) << column;
    }
    EXPECT_EQ(AttributeAt(screen, 2, 17), 0x07);
    EXPECT_EQ(screen.CursorRow(), 2);
    EXPECT_EQ(screen.CursorColumn(), 17);
}

TEST(TextScreen, PrintingTheWholeScreenFromHomeDoesNotScroll) {
    TextScreen screen;
    screen.SetColour(0, 7);
    screen.Clear();
    // Fills all 25 * 80 = 2000 cells. Filling the last one must leave the scroll pending, or the
    // 'A' row would already be gone.
    for (int row = 0; row < TextScreen::kRows; ++row) {
        // Each row gets its own letter so a scroll would show.
        screen.Print(std::string(TextScreen::kColumns, static_cast<char>('A' + row)));
    }
    for (int row = 0; row < TextScreen::kRows; ++row) {
        ASSERT_EQ(RowText(screen, row), std::string(80, static_cast<char>('A' + row)))
            << ScreenDump(screen);
    }
    // The next character is the one that scrolls.
    screen.Print("!");
    EXPECT_EQ(RowText(screen, 0), std::string(80, 'B'));
    // Row 24 held 'Y', which is 'A' + 24, and one scroll lifts it to row 23.
    EXPECT_EQ(RowText(screen, 23), std::string(80, 'Y'));
    EXPECT_EQ(RowText(screen, 24), "!" + std::string(79, ' '));
    // The row that scrolls in is blank in the current colour, black on light grey, up to its last
    // column.
    EXPECT_EQ(AttributeAt(screen, 24, 79), 0x70);
    EXPECT_EQ(screen.CursorRow(), 24);
    EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(TextScreen, PrintWrapsAndScrollsInsideTheTextWindowOnly) {
    TextScreen screen;
    // Dots everywhere form a border around the window, so any write or scroll that leaks out
    // shows.
    for (int row = 0; row < TextScreen::kRows; ++row) {
        screen.PutText(row, 0, std::string(80, '.'), 0x07);
    }
    screen.SetTextWindow(2, 10, 4, 14);  // three rows of five columns
    EXPECT_EQ(screen.CursorRow(), 2);
    EXPECT_EQ(screen.CursorColumn(), 10);
    screen.SetColour(15, 1);
    screen.Print("abcdefghijklmno");  // exactly fills the window
    EXPECT_EQ(RowText(screen, 2, 9, 15), ".abcde.");
    EXPECT_EQ(RowText(screen, 3, 9, 15), ".fghij.");
    EXPECT_EQ(RowText(screen, 4, 9, 15), ".klmno.");
    // The window is full, so 'p' first scrolls it by one row: "abcde" is lost, the other two rows
    // move up, and "pq" starts the blank row, leaving the cursor at 10 + 2 = 12.
    screen.Print("pq");
    EXPECT_EQ(RowText(screen, 1, 9, 15), ".......") << ScreenDump(screen);
    EXPECT_EQ(RowText(screen, 2, 9, 15), ".fghij.");
    EXPECT_EQ(RowText(screen, 3, 9, 15), ".klmno.");
    EXPECT_EQ(RowText(screen, 4, 9, 15), ".pq   .");
    EXPECT_EQ(RowText(screen, 5, 9, 15), ".......");
    EXPECT_EQ(AttributeAt(screen, 4, 14), 0x1F);  // the blank row came in the current colour
    EXPECT_EQ(AttributeAt(screen, 4, 15), 0x07);
    EXPECT_EQ(screen.CursorRow(), 4);
    EXPECT_EQ(screen.CursorColumn(), 12);
}

TEST(TextScreen, NewLineGoesToTheWindowsLeftColumnAndScrollsOnlyWhenPrintedPast) {
    TextScreen screen;
    screen.SetTextWindow(20, 5, 24, 79);
    screen.Locate(24, 30);
    screen.Print("last");
    // On the window's bottom row this moves the column but only leaves a scroll pending; the print
    // of "next" carries it out.
    screen.NewLine();
    EXPECT_EQ(RowText(screen, 24, 30, 33), "last");  // no scroll yet
    EXPECT_EQ(screen.CursorColumn(), 5);
    screen.Print("next");
    EXPECT_EQ(RowText(screen, 23, 30, 33), "last");
    EXPECT_EQ(RowText(screen, 24, 5, 8), "next");
    EXPECT_EQ(RowText(screen, 24, 30, 33), "    ");
}

TEST(TextScreen, ClearWindowBlanksTheWindowInTheCurrentColourAndHomesTheCursor) {
    TextScreen screen;
    screen.PutText(5, 0, std::string(80, 'x'), 0x07);
    screen.PutText(6, 0, std::string(80, 'x'), 0x07);
    screen.SetTextWindow(5, 20, 5, 29);
    screen.SetColour(15, 4);
    // Moves off the window's first cell, so the homing below is seen to happen.
    screen.Locate(5, 25);
    screen.ClearWindow();
    EXPECT_EQ(RowText(screen, 5),
              std::string(20, 'x') + std::string(10, ' ') + std::string(50, 'x'));
    EXPECT_EQ(RowText(screen, 6), std::string(80, 'x'));
    EXPECT_EQ(AttributeAt(screen, 5, 19), 0x07);
    // Bright white 15 on red 4 gives 0x4F; the neighbours at columns 19 and 29 + 1 keep 0x07.
    EXPECT_EQ(AttributeAt(screen, 5, 20), 0x4F);
    EXPECT_EQ(AttributeAt(screen, 5, 29), 0x4F);
    EXPECT_EQ(AttributeAt(screen, 5, 30), 0x07);
    EXPECT_EQ(screen.CursorRow(), 5);
    EXPECT_EQ(screen.CursorColumn(), 20);
}

TEST(TextScreen, ClearCoversTheWholeScreenWhateverTheWindow) {
    TextScreen screen;
    // Both words lie outside the window set below, the second ending exactly at column 79.
    screen.PutText(0, 0, "corner", 0x07);
    screen.PutText(24, 74, "corner", 0x07);
    screen.SetTextWindow(10, 10, 12, 12);
    screen.SetColour(0, 7);
    screen.Clear();
    for (const Cell& cell : screen.Cells()) {
        ASSERT_EQ(cell, (Cell{' ', 0x70}));
    }
}

TEST(TextScreen, LocateClampsToTheScreenAndCursorStateIsKept) {
    TextScreen screen;
    // Each coordinate is clamped separately: row 30 to 24, column -4 to 0.
    screen.Locate(30, -4);
    EXPECT_EQ(screen.CursorRow(), 24);
    EXPECT_EQ(screen.CursorColumn(), 0);
    screen.SetCursorVisible(true);
    screen.SetCursorShape(CursorShape::Block);
    EXPECT_TRUE(screen.CursorVisible());
    EXPECT_EQ(screen.Shape(), CursorShape::Block);
}

}  // namespace
}  // namespace tallimo
