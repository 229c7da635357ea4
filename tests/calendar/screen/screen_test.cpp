// The calendar's screen layer over the headless backend: boxes, shadows, the menu box, the
// input poll and hit testing.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "calendar/screen/screen.h"
#include "platform/headless/headless_platform.h"
#include "platform/program_exit.h"
#include "support/keys.h"
#include "support/screen_text.h"

namespace tallimo::calendar {
namespace {

using CellSet = std::set<std::pair<int, int>>;  // 1-based (row, column)

// GoogleTest builds a new fixture for each test, so screen contents, queued input and recorded
// tones never carry over from one test to the next. SetUp ties ctx to this platform; the tests
// then act through ctx and check the result on platform.
class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { InitScreen(ctx, platform); }

    // Tests count rows and columns from 1 while the platform's screen counts from 0, so At(1, 1)
    // reads cell (0, 0). Direct calls to Put skip this shift.
    Cell At(int row, int column) { return platform.Screen().At(row - 1, column - 1); }

    // Every cell gets a marker that no routine under test writes.
    void FillMarker(unsigned char character = 'x', unsigned char attribute = 0x2A) {
        // Writes straight to the platform's screen, with zero-based indexes, so the context's
        // cursor and colour take no part in preparing the background.
        for (int row = 0; row < TextScreen::kRows; ++row) {
            for (int column = 0; column < TextScreen::kColumns; ++column) {
                platform.Screen().Put(row, column, character, attribute);
            }
        }
    }

    // Cells whose attribute is no longer the marker's.
    CellSet ChangedAttributes(unsigned char marker = 0x2A) {
        // Only attributes are compared. A shadow that recolours a cell but keeps its 'x' is
        // therefore found, while a cell rewritten in the marker's own attribute would not be.
        // Expected colours must differ from 0x2A.
        CellSet changed;
        for (int row = 1; row <= TextScreen::kRows; ++row) {
            for (int column = 1; column <= TextScreen::kColumns; ++column) {
                if (At(row, column).attribute != marker) {
                    changed.insert({row, column});
                }
            }
        }
        return changed;
    }

    std::string RowBytes(int row, int column, int length) {
        return test::from_one::RowBytes(platform.Screen(), row, column, length);
    }

    // Declared before ctx, so it is constructed first and outlives the context that InitScreen
    // sets up against it.
    HeadlessPlatform platform;
    ScreenContext ctx;
};

// Bounds are inclusive and ordered row, row, column, column, unlike DrawBox, which takes two row
// and column corners. The box drawn with 3, 65, 13, 77 is Rectangle(3, 13, 65, 77) here. A
// reversed range gives an empty set.
CellSet Rectangle(int row1, int row2, int column1, int column2) {
    CellSet cells;
    for (int row = row1; row <= row2; ++row) {
        for (int column = column1; column <= column2; ++column) {
            cells.insert({row, column});
        }
    }
    return cells;
}

// The first set is taken by value, so the caller's copy is left alone. Cells present in both sets
// count once, which lets the two strips of a shadow overlap at their corner.
CellSet Union(CellSet a, const CellSet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// --- DrawBox

TEST_F(ScreenTest, MenuSizedBoxCastsItsShadowRightAndBelowButNotBesideTheTopRow) {
    FillMarker();
    int back = 9;
    // After the corners come line type, fill flag, shadow type, foreground and background. The
    // background is a variable because DrawBox can change it for the caller. Only its low three
    // bits reach the attribute here: 9 becomes 1, giving 0x10 with foreground 0.
    DrawBox(ctx, 3, 65, 13, 77, 1, 1, 1, 0, back);

    const CellSet box = Rectangle(3, 13, 65, 77);
    // The side strip is one column wide and starts a row below the top, in rows 4 to 13. The
    // bottom strip starts two columns in, at 65 + 2 = 67, and ends under the side strip at column
    // 78.
    const CellSet shadow = Union(Rectangle(4, 13, 78, 78), Rectangle(14, 14, 67, 78));
    EXPECT_EQ(ChangedAttributes(), Union(box, shadow));
    for (const auto& [row, column] : box) {
        EXPECT_EQ(At(row, column).attribute, 0x10) << row << "," << column;  // black on blue
    }
    for (const auto& [row, column] : shadow) {
        // This shadow replaces the character as well as the colour, so the marker's 'x' must be
        // gone.
        EXPECT_EQ(At(row, column), (Cell{' ', 0x07})) << row << "," << column;
    }
    // The cell beside the top row keeps the marker, which fixes where the side strip begins.
    EXPECT_EQ(At(3, 78), (Cell{'x', 0x2A}));
    EXPECT_EQ(At(3, 65).character, 218);
    EXPECT_EQ(At(3, 77).character, 191);
    EXPECT_EQ(At(13, 65).character, 192);
    EXPECT_EQ(At(13, 77).character, 217);
    EXPECT_EQ(At(3, 70).character, 196);
    EXPECT_EQ(At(8, 65).character, 179);
    EXPECT_EQ(At(8, 77).character, 179);
    // The interior of columns 65 to 77 is 66 to 76, eleven cells, and the fill flag turns them
    // into blanks.
    EXPECT_EQ(RowBytes(8, 66, 11), std::string(11, ' '));
    // The box colour stays current for the caller's next print.
    EXPECT_EQ(platform.Screen().CurrentAttribute(), 0x10);
}

// Shadow type 2 draws with character 177 and accepts a box ending in column 80, where type 1 ends
// the program. The side strip would fall in column 81 and is dropped; the bottom strip keeps
// columns 72 to 80 of row 11.
TEST_F(ScreenTest, PatternShadowAtTheRightEdgeIsAllowedAndClipped) {
    FillMarker();
    int back = 1;
    EXPECT_NO_THROW(DrawBox(ctx, 2, 70, 10, 80, 2, 1, 2, 15, back));
    EXPECT_EQ(At(11, 72), (Cell{177, 0x07}));
    EXPECT_EQ(At(11, 80), (Cell{177, 0x07}));
    EXPECT_EQ(At(11, 71), (Cell{'x', 0x2A}));
    EXPECT_EQ(At(5, 80).character, 186);
    // Nothing wrapped onto the next row from the shadow beside column 80.
    EXPECT_EQ(At(6, 1), (Cell{'x', 0x2A}));
    // The bottom strip's corner would be row 11, column 81. Written at a linear offset, that cell
    // would be row 12, column 1.
    EXPECT_EQ(At(12, 1), (Cell{'x', 0x2A}));
}

TEST_F(ScreenTest, FatalBoxArgumentsEndTheProgramWithTheirMessage) {
    struct Case {
        int row2, col2, lineType, shadow;
        std::string message;
        bool bell;
    };
    const std::string shadowMessage =
        "Can't place box in the 80th column or the 25th line with SHADOW on...\n";
    // The line type is printed with room for a sign, so 0 appears as "=> 0" and -3 as "=>-3". The
    // last case pairs a bad line type with shadow type 2 and expects no bell.
    const std::vector<Case> cases = {
        {10, 80, 1, 1, shadowMessage, true},
        {25, 40, 1, 1, shadowMessage, true},
        {25, 80, 0, 1, shadowMessage, true},  // the shadow check comes first
        {10, 40, 0, 0, "ERROR  Subroutine DrawBox called with wrong Line Type => 0\n", false},
        {10, 40, -3, 2, "ERROR  Subroutine DrawBox called with wrong Line Type =>-3\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + " lineType " + std::to_string(c.lineType));
        // A separate platform for each case keeps tones and drawn cells of one fatal call out of
        // the checks for the next.
        HeadlessPlatform fresh;
        ScreenContext context;
        InitScreen(context, fresh);
        int back = 1;
        try {
            DrawBox(context, 2, 30, c.row2, c.col2, c.lineType, 1, c.shadow, 15, back);
            // Reached only if DrawBox comes back. The failure is recorded without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "DrawBox returned";
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.message, c.message);
        }
        // The left side is true only when exactly one tone was recorded and it is a bell.
        EXPECT_EQ(fresh.Tones().size() == 1 && fresh.Tones()[0].bell, c.bell);
        if (c.bell) {
            // Nothing drawn before the message.
            EXPECT_EQ(fresh.Screen().Cells(), TextScreen().Cells());
        }
    }
}

// With foreground and background both 0 and a shadow requested, DrawBox changes the background to
// 7 and writes it back through the reference. The attribute is then 7 * 16 + 0 = 0x70, on frame
// and interior alike.
TEST_F(ScreenTest, BlackOnBlackWithShadowBecomesBlackOnLightGreyForTheCaller) {
    FillMarker();
    int back = 0;
    DrawBox(ctx, 5, 10, 9, 30, 1, 1, 1, 0, back);
    EXPECT_EQ(back, 7);
    EXPECT_EQ(At(5, 10).attribute, 0x70);
    EXPECT_EQ(At(7, 20).attribute, 0x70);
}

// Without a shadow, 0 on 0 means that the colour already set is kept: 4 * 16 + 14 = 0x4E. The
// caller's background stays 0.
TEST_F(ScreenTest, BlackOnBlackWithoutShadowDrawsInTheCurrentColour) {
    FillMarker();
    SetColour(ctx, 14, 4);
    int back = 0;
    DrawBox(ctx, 5, 10, 9, 30, 2, 1, 0, 0, back);
    EXPECT_EQ(back, 0);
    EXPECT_EQ(At(5, 10), (Cell{201, 0x4E}));
    EXPECT_EQ(At(7, 20), (Cell{' ', 0x4E}));
}

TEST_F(ScreenTest, EachLineTypeDrawsItsCharacterSet) {
    struct Case {
        int lineType;
        std::vector<unsigned char> expected;  // tl, tr, bl, br, vertical, horizontal, fill
    };
    // Types 3 and 4 match 1 and 2 except for the bottom corners, which become upward tees. Type 5
    // draws a frame of blanks, and 178 is used as the character itself for frame and interior.
    const std::vector<Case> cases = {
        {1, {218, 191, 192, 217, 179, 196, ' '}}, {2, {201, 187, 200, 188, 186, 205, ' '}},
        {3, {218, 191, 193, 193, 179, 196, ' '}}, {4, {201, 187, 202, 202, 186, 205, ' '}},
        {5, {' ', ' ', ' ', ' ', ' ', ' ', ' '}}, {178, {178, 178, 178, 178, 178, 178, 178}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineType);
        FillMarker();
        int back = 1;
        DrawBox(ctx, 4, 10, 8, 20, c.lineType, 1, 0, 15, back);
        // The order must follow the expected lists: four corners, a side cell, a top cell, then an
        // interior cell.
        const std::vector<unsigned char> drawn = {
            At(4, 10).character, At(4, 20).character, At(8, 10).character, At(8, 20).character,
            At(6, 10).character, At(4, 15).character, At(6, 15).character};
        EXPECT_EQ(drawn, c.expected);
    }
}

TEST_F(ScreenTest, UnfilledBoxLeavesItsInterior) {
    FillMarker();
    int back = 1;
    // The zero after the line type turns the fill off, so the frame is drawn around cells that
    // keep both character and colour.
    DrawBox(ctx, 4, 10, 8, 20, 1, 0, 0, 15, back);
    EXPECT_EQ(At(6, 15), (Cell{'x', 0x2A}));
    EXPECT_EQ(At(6, 20).character, 179);
}

TEST_F(ScreenTest, ColourPairsBecomeAttributes) {
    struct Case {
        int foreground, background;
        unsigned char attribute;
    };
    // The attribute is the foreground's low four bits, plus the background's low three bits times
    // 16, plus 0x80 for a foreground of 16 or more. For 20 on 1 that is 4 + 16 + 128 = 0x94.
    const std::vector<Case> cases = {
        {15, 9, 0x1F},  // bright white on blue: background 9 shows as 1
        {14, 9, 0x1E},  // yellow on blue
        {0, 7, 0x70},  {4, 3, 0x34}, {20, 1, 0x94},  // 16 and more blink
    };
    for (const Case& c : cases) {
        SetColour(ctx, c.foreground, c.background);
        // Set on each pass so that the letter lands in the cell that is checked, wherever the
        // previous print left the cursor.
        Locate(ctx, 2, 2);
        Print(ctx, "A");
        EXPECT_EQ(At(2, 2).attribute, c.attribute) << c.foreground << " on " << c.background;
    }
}

// --- Desktop and menu

TEST_F(ScreenTest, DesktopWithTitleBar) {
    DrawDesktop(ctx, false);
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(At(1, column).attribute, 0x5F) << column;
    }
    EXPECT_EQ(RowBytes(1, 30, 18), "Tallimo System 2.0");
    for (int row = 2; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // An assertion that stops at the first wrong cell, since a broken background could
            // otherwise report up to 24 * 80 = 1920 failures.
            ASSERT_EQ(At(row, column), (Cell{177, 0x70})) << row << "," << column;
        }
    }
}

TEST_F(ScreenTest, DesktopBackgroundOnlyHasNoTitleBar) {
    // The flag asks for the background alone, so row 1 carries the same pattern as the rest,
    // including column 30 where the title would start.
    DrawDesktop(ctx, true);
    EXPECT_EQ(At(1, 1), (Cell{177, 0x70}));
    EXPECT_EQ(At(1, 30), (Cell{177, 0x70}));
    EXPECT_EQ(At(25, 80), (Cell{177, 0x70}));
}

TEST_F(ScreenTest, ActiveMenuHasShadowHotLettersAndSeparator) {
    DrawDesktop(ctx, false);
    DrawMenu(ctx, true);
    const std::vector<std::pair<int, std::string>> items = {
        {4, "<Events>"}, {5, "<Big Cal>"}, {6, "<Options>"}, {7, "<Today>"},
        {8, "<Help>"},   {9, "<List>"},    {12, "<Quit>"}};
    for (const auto& [row, caption] : items) {
        EXPECT_EQ(RowBytes(row, 67, static_cast<int>(caption.size())), caption);
        // The opening bracket is bright white on blue, the letter after it yellow on blue, and the
        // next character bright white again. Only column 68 is highlighted.
        EXPECT_EQ(At(row, 67).attribute, 0x1F) << caption;
        EXPECT_EQ(At(row, 68).attribute, 0x1E) << caption;
        EXPECT_EQ(At(row, 69).attribute, 0x1F) << caption;
    }
    EXPECT_EQ(RowBytes(10, 66, 11), std::string(11, ' '));
    // The separator spans the full box width: a left tee, eleven horizontal lines and a right tee.
    // The tees replace the side lines in columns 65 and 77.
    EXPECT_EQ(RowBytes(11, 65, 13), "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4");
    EXPECT_EQ(At(11, 65).attribute, 0x10);
    EXPECT_EQ(At(14, 78), (Cell{' ', 0x07}));
    EXPECT_EQ(At(3, 78), (Cell{177, 0x70}));
}

TEST_F(ScreenTest, InactiveMenuIsGreyAndClearsTheOldShadow) {
    DrawDesktop(ctx, false);
    // The active menu is drawn first so that there is a shadow to remove. The inactive one must
    // put the desktop pattern back in column 78 and along row 14.
    DrawMenu(ctx, true);
    DrawMenu(ctx, false);
    EXPECT_EQ(RowBytes(4, 67, 8), "<Events>");
    EXPECT_EQ(At(4, 68).attribute, 0x17);
    EXPECT_EQ(At(12, 68).attribute, 0x17);
    for (int row = 4; row <= 14; ++row) {
        EXPECT_EQ(At(row, 78), (Cell{177, 0x70})) << row;
    }
    EXPECT_EQ(At(14, 67), (Cell{177, 0x70}));
}

TEST_F(ScreenTest, ActiveMenuIsNotRedrawnWhileShown) {
    DrawDesktop(ctx, false);
    DrawMenu(ctx, true);
    // Put counts from 0, so this overwrites row 4, column 67, the bracket of "<Events>". The 'Z'
    // survives only if the second request draws nothing.
    platform.Screen().Put(3, 66, 'Z', 0x4F);
    DrawMenu(ctx, true);
    EXPECT_EQ(At(4, 67), (Cell{'Z', 0x4F}));
    // Drawing the inactive menu ends the shown state, so the following active request repaints and
    // replaces the 'Z'.
    DrawMenu(ctx, false);
    DrawMenu(ctx, true);
    EXPECT_EQ(At(4, 67), (Cell{'<', 0x1F}));
    // A repainted desktop erased the box: the next request draws it again.
    DrawDesktop(ctx, false);
    DrawMenu(ctx, true);
    EXPECT_EQ(At(4, 67), (Cell{'<', 0x1F}));
}

// --- Direct cell writes

TEST_F(ScreenTest, FrameWindowShadowInEachDirection) {
    struct Case {
        int direction;
        CellSet shadow;
    };
    // Window rows 10..14, columns 30..40; width 2, height 1.
    const std::vector<Case> cases = {
        {0, Union(Rectangle(15, 15, 32, 42), Rectangle(11, 15, 41, 42))},
        {1, Union(Rectangle(15, 15, 28, 38), Rectangle(11, 15, 28, 29))},
        {2, Union(Rectangle(9, 9, 32, 42), Rectangle(9, 13, 41, 42))},
        {3, Union(Rectangle(9, 9, 28, 38), Rectangle(9, 13, 28, 29))},
    };
    // Direction 1 adds left and 2 adds up: 0 is right and down, 3 left and up. The shadow is the
    // window shifted by width 2 and height 1, less what the window covers. For direction 0 the
    // bottom strip is row 14 + 1, columns 30 + 2 to 40 + 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        FillMarker();
        ctx.top = 10;
        ctx.bottom = 14;
        ctx.left = 30;
        ctx.right = 40;
        ctx.frameStyle = 2;
        ctx.shadowDirection = static_cast<std::int16_t>(c.direction);
        FrameWindow(ctx);
        const CellSet window = Rectangle(10, 14, 30, 40);
        EXPECT_EQ(ChangedAttributes(), Union(window, c.shadow));
        for (const auto& [row, column] : c.shadow) {
            // Unlike the shadow of DrawBox, this one changes only the attribute and leaves the
            // character underneath readable.
            EXPECT_EQ(At(row, column), (Cell{'x', ctx.shadowColour})) << row << "," << column;
        }
        EXPECT_EQ(At(10, 30), (Cell{201, ctx.frameColour}));
        EXPECT_EQ(At(10, 40), (Cell{187, ctx.frameColour}));
        EXPECT_EQ(At(14, 30), (Cell{200, ctx.frameColour}));
        EXPECT_EQ(At(14, 40), (Cell{188, ctx.frameColour}));
        EXPECT_EQ(At(10, 35), (Cell{205, ctx.frameColour}));
        EXPECT_EQ(At(12, 30), (Cell{186, ctx.frameColour}));
        // The interior is blank in the normal colour, although InitScreen leaves fillChar at 176
        // and this test does not change it.
        EXPECT_EQ(At(12, 35), (Cell{' ', ctx.normalColour}));
    }
}

TEST_F(ScreenTest, FrameWindowShadowIsClippedAtTheScreenEdge) {
    FillMarker();
    ctx.top = 20;
    ctx.bottom = 25;
    ctx.left = 1;
    ctx.right = 10;
    ctx.frameStyle = 2;
    // Left and down from a window touching column 1 and row 25, so the whole shadow falls off the
    // screen. A wrapped write would show up as an extra changed cell at the right edge.
    ctx.shadowDirection = 1;
    FrameWindow(ctx);
    EXPECT_EQ(ChangedAttributes(), Rectangle(20, 25, 1, 10));
}

TEST_F(ScreenTest, PrintAtAndFillWindowWriteCellsWithoutTheCursor) {
    FillMarker();
    Locate(ctx, 2, 2);
    ctx.top = 5;
    ctx.left = 78;
    // The position comes from top and left in the context and the colour from the argument.
    // Starting at column 78, "abc" fills up to column 80 and the 'd' is dropped.
    PrintAt(ctx, "abcd", 0x31);
    EXPECT_EQ(RowBytes(5, 78, 3), "abc");
    EXPECT_EQ(At(5, 78).attribute, 0x31);
    EXPECT_EQ(At(6, 1), (Cell{'x', 0x2A}));  // no wrap
    // The platform reports the cursor from 0, so the position (2, 2) set by Locate reads as 1 and
    // 1.
    EXPECT_EQ(platform.Screen().CursorRow(), 1);
    EXPECT_EQ(platform.Screen().CursorColumn(), 1);

    ctx.top = 7;
    ctx.left = 3;
    ctx.bottom = 8;
    ctx.right = 5;
    ctx.fillChar = ' ';
    FillWindow(ctx);
    // The marker is not refilled between the two calls, so the three cells from PrintAt are still
    // part of the expected set.
    EXPECT_EQ(ChangedAttributes(), Union(Rectangle(5, 5, 78, 80), Rectangle(7, 8, 3, 5)));
    EXPECT_EQ(At(8, 5), (Cell{' ', ctx.normalColour}));
}

// --- Start-up facts

TEST_F(ScreenTest, ColourRolesFollowTheDisplay) {
    struct Case {
        bool monochrome;
        std::vector<unsigned char> roles;  // frame, normal, selected, event day, shadow
    };
    const std::vector<Case> cases = {{false, {52, 48, 79, 49, 8}}, {true, {7, 7, 112, 15, 8}}};
    for (const Case& c : cases) {
        HeadlessPlatform fresh;
        // The display type has to be set before InitScreen, which picks the colour roles from it.
        fresh.SetMonochrome(c.monochrome);
        ScreenContext context;
        InitScreen(context, fresh);
        const std::vector<unsigned char> roles = {context.frameColour, context.normalColour,
                                                  context.selectedColour, context.eventDayColour,
                                                  context.shadowColour};
        EXPECT_EQ(roles, c.roles) << "monochrome " << c.monochrome;
        EXPECT_EQ(context.monochrome, c.monochrome);
        EXPECT_EQ(context.frameStyle, 1);
        EXPECT_EQ(context.fillChar, 176);
        EXPECT_EQ(context.shadowDirection, 0);
        EXPECT_EQ(context.shadowWidth, 2);
        EXPECT_EQ(context.shadowHeight, 1);
    }
}

// --- Input

struct KeyCase {
    const char* name;
    KeyEvent key;
    int scan, ascii, shift;
    // Keys without a character give two bytes, a zero and the scan code. The expected values pass
    // an explicit length because a plain literal would end at the zero.
    std::string keyString;
};

TEST_F(ScreenTest, GetKeyTranslatesKeys) {
    // Alt digits arrive as scan 120 to 129 without a character and lose 118: 122 becomes 4 and 129
    // becomes 11. Scan 224 with Enter becomes 28, Ctrl+Break becomes scan 70, and a character of
    // 224 counts as none. Shift keeps its low four bits, so 0xF4 gives 4.
    const std::vector<KeyCase> cases = {
        {"Alt+3", {122, 0, kShiftAlt}, 4, 0, 8, std::string("\0\x04", 2)},
        {"Alt+0", {129, 0, kShiftAlt}, 11, 0, 8, std::string("\0\x0B", 2)},
        {"keypad Enter", {224, 13, 0}, 28, 13, 0, "\r"},
        {"Ctrl+Break", {0, 0, kShiftCtrl}, 70, 0, 4, std::string("\0F", 2)},
        {"grey Up", {72, 224, 0}, 72, 0, 0, std::string("\0H", 2)},
        {"Alt+E", {18, 0, kShiftAlt}, 18, 0, 8, std::string("\0\x12", 2)},
        {"letter", {30, 'a', 0}, 30, 'a', 0, "a"},
        {"Shift+letter", {30, 'A', kShiftLeft}, 30, 'A', 2, "A"},
        {"Alt+1 with a character is no Alt digit", {120, '!', 0}, 120, '!', 0, "!"},
        {"shift flags beyond the low four bits", {57, ' ', 0xF4}, 57, ' ', 4, " "},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform.PushKey(c.key);
        // A leftover value, so that a call which fails to set the string is noticed.
        std::string keyString = "old";
        GetKey(ctx, keyString);
        EXPECT_EQ(ctx.scan, c.scan);
        EXPECT_EQ(ctx.ascii, c.ascii);
        EXPECT_EQ(ctx.shift, c.shift);
        EXPECT_EQ(ctx.leftButton, 0);
        EXPECT_EQ(keyString, c.keyString);
        // GetKey must consume the key, or the next case would read this one again.
        EXPECT_FALSE(platform.PeekKey().has_value()) << "the key stays in the buffer";
    }
}

TEST_F(ScreenTest, GetKeyReportsAHeldButtonAsItsCell) {
    // A button is reported through the key fields: scan holds the column and ascii the row, both
    // from 1, so the top left cell gives 1 and 1. A nonzero button field tells this apart from a
    // key.
    platform.PushMouse({MouseAction::Press, kButtonLeft, kButtonLeft, 0, 0, 0});
    std::string keyString = "old";
    GetKey(ctx, keyString);
    EXPECT_EQ(ctx.scan, 1);
    EXPECT_EQ(ctx.ascii, 1);
    EXPECT_NE(ctx.leftButton, 0);
    EXPECT_EQ(ctx.rightButton, 0);
    EXPECT_EQ(keyString, "");

    // Still held, moved to row 8, column 40: the next poll reports the new cell.
    platform.PushMouse({MouseAction::Move, 0, kButtonLeft, 7, 39, 0});
    GetKey(ctx, keyString);
    EXPECT_EQ(ctx.scan, 40);
    EXPECT_EQ(ctx.ascii, 8);
    EXPECT_NE(ctx.leftButton, 0);
}

TEST_F(ScreenTest, GetKeyReportsTheRightButton) {
    platform.PushMouse({MouseAction::Press, kButtonRight, kButtonRight, 4, 9, 0});
    std::string keyString;
    GetKey(ctx, keyString);
    EXPECT_EQ(ctx.scan, 10);
    EXPECT_EQ(ctx.ascii, 5);
    EXPECT_EQ(ctx.leftButton, 0);
    EXPECT_NE(ctx.rightButton, 0);
}

TEST_F(ScreenTest, GetKeyIgnoresTheMouseWhenNoneIsPresent) {
    HeadlessPlatform fresh;
    fresh.SetMousePresent(false);
    ScreenContext context;
    InitScreen(context, fresh);
    fresh.PushMouse({MouseAction::Press, kButtonLeft, kButtonLeft, 3, 3, 0});
    // With the mouse ignored, the poll is idle and waits. The pause gives that wait something to
    // consume; with a dry script it would throw.
    fresh.PushPause();
    std::string keyString;
    GetKey(context, keyString);
    EXPECT_EQ(context.scan, 0);
    EXPECT_EQ(context.leftButton, 0);
}

TEST_F(ScreenTest, IdleGetKeyWaitsForInputInsteadOfSpinning) {
    // With the script dry, a wait throws: an idle poll that never waits would return.
    std::string keyString;
    EXPECT_THROW(GetKey(ctx, keyString), ScriptExhausted);
    // One scripted pause lets the wait finish, and the poll then returns with scan 0 and an empty
    // string.
    platform.PushPause();
    GetKey(ctx, keyString);
    EXPECT_EQ(ctx.scan, 0);
    EXPECT_EQ(keyString, "");
}

TEST_F(ScreenTest, WaitButtonReleaseReturnsOnceTheButtonIsUp) {
    platform.PushMouse({MouseAction::Press, kButtonRight, kButtonRight, 4, 9, 0});
    platform.PushMouse({MouseAction::Move, 0, kButtonRight, 5, 9, 0});
    platform.PushMouse({MouseAction::Release, kButtonRight, 0, 5, 9, 0});
    // Queued behind the release to show that the wait stops there and leaves the key for the next
    // reader.
    platform.PushKey(test::Key::Enter());
    WaitButtonRelease(ctx);
    EXPECT_TRUE(platform.PeekKey().has_value());
    EXPECT_EQ(platform.Pointer().buttons, 0);
}

TEST_F(ScreenTest, PointerRoutinesDoNothingWithoutAMouse) {
    HeadlessPlatform fresh;
    fresh.SetMousePresent(false);
    ScreenContext context;
    InitScreen(context, fresh);
    fresh.PushMouse({MouseAction::Press, kButtonLeft, kButtonLeft, 3, 3, 0});
    ShowPointer(context);
    EXPECT_FALSE(fresh.PointerVisible());
    WaitButtonRelease(context);  // would wait for ever for a release that never comes
    // Set by hand to a cell inside the full-screen rectangle, so -1 can only stand for the missing
    // mouse. With a mouse, a miss gives 0.
    context.scan = 5;
    context.ascii = 5;
    EXPECT_EQ(HitTest(context, {{1, 25, 1, 80}}), -1);
}

TEST_F(ScreenTest, PointerIsShownAndHidden) {
    ShowPointer(ctx);
    EXPECT_TRUE(platform.PointerVisible());
    HidePointer(ctx);
    EXPECT_FALSE(platform.PointerVisible());
}

TEST_F(ScreenTest, HitTestFindsTheFirstRectangleHoldingThePointer) {
    // Each entry is first row, last row, first column, last column, and an all-zero entry ends the
    // list. The result is the entry's position counted from 1.
    const std::vector<HitRectangle> rectangles = {
        {8, 8, 30, 31}, {5, 10, 28, 51}, {1, 25, 1, 80}, {0, 0, 0, 0}, {20, 20, 1, 1}};
    struct Case {
        int row, column, expected;
    };
    const std::vector<Case> cases = {
        {8, 30, 1}, {8, 31, 1},  {8, 32, 2},  // overlapping: the lower number wins
        {5, 28, 2}, {10, 51, 2},              // bounds inclusive
        {4, 28, 3}, {25, 80, 3},
    };
    for (const Case& c : cases) {
        // HitTest takes the row from ascii and the column from scan, the same layout GetKey leaves
        // after a button press.
        ctx.ascii = static_cast<std::int16_t>(c.row);
        ctx.scan = static_cast<std::int16_t>(c.column);
        EXPECT_EQ(HitTest(ctx, rectangles), c.expected) << c.row << "," << c.column;
    }
    // The end marker stops the search before entry 5.
    ctx.ascii = 20;
    ctx.scan = 1;
    // The full-screen entry is left out here because it would match before the marker is reached.
    // Cell (20, 1) lies in the last rectangle, yet the result is 0.
    EXPECT_EQ(HitTest(ctx, {{8, 8, 30, 31}, {0, 0, 0, 0}, {20, 20, 1, 1}}), 0);
    // The marker is optional: the search also ends with the list itself.
    EXPECT_EQ(HitTest(ctx, {{8, 8, 30, 31}}), 0);
}

TEST_F(ScreenTest, BeepIsOneTickAt1200Hz) {
    Beep(ctx);
    ASSERT_EQ(platform.Tones().size(), 1u);
    EXPECT_EQ(platform.Tones()[0].frequencyHz, 1200);
    EXPECT_EQ(platform.Tones()[0].ticks, 1);
    // The beep is a tone of set pitch and length, recorded differently from the bell that goes
    // with DrawBox's shadow message.
    EXPECT_FALSE(platform.Tones()[0].bell);
}

}  // namespace
}  // namespace tallimo::calendar
