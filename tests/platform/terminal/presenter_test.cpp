// What the presenter sends: each frame in one write, only the changed cells, and bytes that
// a terminal turns back into exactly the screen.

#include "platform/terminal/presenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cp437.h"
#include "support/keys.h"
#include "support/terminal_model.h"

namespace tallimo {
namespace {

using test::Key;
using test::Mouse;
using test::TerminalModel;
using test::XtermControls;

TerminalStrings Xterm() {
    TerminalStrings strings;
    strings.cursorAddress = XtermControls::kCursorAddress;
    strings.clearScreen = XtermControls::kClear;
    strings.resetAttributes = XtermControls::kReset;
    strings.bold = "\033[1m";
    strings.dim = "\033[2m";
    strings.blink = "\033[5m";
    strings.reverse = "\033[7m";
    strings.setForeground = XtermControls::kSetForeground;
    strings.setBackground = XtermControls::kSetBackground;
    strings.hideCursor = "\033[?25l";
    strings.showCursor = "\033[?12l\033[?25h";
    strings.setCursorShape = "\033[%p1%d q";
    strings.resetCursorShape = "\033[2 q";
    return strings;
}

// Every cell written, its glyph and colours, must be what the screen holds.
void ExpectModelShows(const TerminalModel& model, const TextScreen& screen) {
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            const Cell cell = screen.At(row, column);
            ASSERT_EQ(model.At(row, column).glyph, Cp437ToUnicode(cell.character))
                << "row " << row << " column " << column;
            ASSERT_EQ(model.PcCell(row, column).second, cell.attribute)
                << "row " << row << " column " << column;
        }
    }
}

class PresenterTest : public ::testing::Test {
  protected:
    PresenterTest()
        : presenter(ColourMode::Sixteen, Xterm(), [this](std::string_view bytes) {
              writes.emplace_back(bytes);
              model.Feed(bytes);
          }) {}

    // Presents the screen and returns the bytes of the frame ("" when none was written),
    // failing when it took more than one write.
    std::string Frame() {
        writes.clear();
        model.ClearWritten();
        presenter.Present(screen);
        EXPECT_LE(writes.size(), 1u);
        return writes.empty() ? std::string() : writes.back();
    }

    TextScreen screen;
    TerminalModel model;
    std::vector<std::string> writes;
    Presenter presenter;
};

// A screen with every character and many attributes, the cursor visible as a block.
void FillBusy(TextScreen& screen) {
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            const int index = row * TextScreen::kColumns + column;
            screen.Put(row, column, static_cast<unsigned char>(index % 256),
                       static_cast<unsigned char>((index / 7) % 256));
        }
    }
    screen.SetCursorVisible(true);
    screen.SetCursorShape(CursorShape::Block);
    screen.Locate(12, 40);
}

TEST_F(PresenterTest, AFullFrameGoesInOneWriteAndShowsEveryCell) {
    FillBusy(screen);
    const std::string bytes = Frame();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(model.Written().size(),
              static_cast<std::size_t>(TextScreen::kRows * TextScreen::kColumns));
    ExpectModelShows(model, screen);
    EXPECT_TRUE(model.CursorVisible());
    EXPECT_EQ(model.CursorRow(), 12);
    EXPECT_EQ(model.CursorColumn(), 40);
    EXPECT_EQ(model.CursorStyle(), 1);  // blinking block
}

TEST_F(PresenterTest, AChangeSendsOnlyTheCellsThatChanged) {
    struct Case {
        const char* name;
        std::function<void(TextScreen&)> change;
        std::set<int> cells;  // row x 80 + column
    };
    const std::vector<Case> cases = {
        {"one character", [](TextScreen& s) { s.Put(3, 5, 'X', 0x07); }, {3 * 80 + 5}},
        {"one attribute", [](TextScreen& s) { s.Put(24, 79, ' ', 0x4F); }, {24 * 80 + 79}},
        {"two cells apart in a row",
         [](TextScreen& s) {
             s.Put(10, 1, 'a', 0x1E);
             s.Put(10, 3, 'b', 0x1E);
         },
         {10 * 80 + 1, 10 * 80 + 3}},
        {"a run across a row end",
         [](TextScreen& s) {
             s.Put(7, 79, 'y', 0x70);
             s.Put(8, 0, 'z', 0x70);
         },
         {7 * 80 + 79, 8 * 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen = TextScreen();
        presenter.Invalidate();
        Frame();
        c.change(screen);
        const std::string bytes = Frame();
        EXPECT_EQ(model.Written(), c.cells);
        EXPECT_LE(bytes.size(), 40u * c.cells.size());
        ExpectModelShows(model, screen);
    }
}

TEST_F(PresenterTest, NothingChangedSendsNothingAndACursorMoveSendsNoCell) {
    FillBusy(screen);
    Frame();
    EXPECT_EQ(Frame(), "");
    screen.Locate(2, 3);
    const std::string bytes = Frame();
    EXPECT_TRUE(model.Written().empty());
    EXPECT_EQ(bytes, "\033[3;4H");
    screen.SetCursorVisible(false);
    EXPECT_EQ(Frame(), "\033[?25l");
}

TEST_F(PresenterTest, InvalidateClearsAndRedrawsEveryCellInOneWrite) {
    FillBusy(screen);
    Frame();
    model.Feed("\033[H\033[2Jgarbage");  // what a child program left
    presenter.Invalidate();
    const std::string bytes = Frame();
    EXPECT_EQ(bytes.rfind(std::string(XtermControls::kReset) + XtermControls::kClear, 0), 0u);
    EXPECT_EQ(model.Written().size(),
              static_cast<std::size_t>(TextScreen::kRows * TextScreen::kColumns));
    ExpectModelShows(model, screen);
}

// A resize or a child program's return invalidates the frame, and the cursor may be hidden
// then; the terminal still has the shape the program set, so the end must reset it.
TEST_F(PresenterTest, TheCursorShapeIsResetAtTheEndAfterAnInvalidation) {
    FillBusy(screen);
    Frame();
    presenter.Invalidate();
    screen.SetCursorVisible(false);
    Frame();
    writes.clear();
    presenter.ResetCursorShape();
    EXPECT_EQ(writes, std::vector<std::string>{"\033[2 q"});
    // Once reset, not again; and a screen that never changed the shape leaves it alone.
    writes.clear();
    presenter.ResetCursorShape();
    EXPECT_TRUE(writes.empty());
    Presenter fresh(ColourMode::Sixteen, Xterm(),
                    [this](std::string_view b) { writes.emplace_back(b); });
    TextScreen hidden;
    fresh.Present(hidden);
    writes.clear();
    fresh.ResetCursorShape();
    EXPECT_TRUE(writes.empty());
}

std::string ModelRow(const TerminalModel& model, int row) {
    std::string text;
    for (int column = 0; column < TextScreen::kColumns; ++column) {
        AppendUtf8(text, model.At(row, column).glyph);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(PresenterTest, ATooSmallTerminalShowsTheRequestOnceAndTheScreenWhenLargeAgain) {
    FillBusy(screen);
    Frame();
    presenter.SetTerminalSize(24, 80);
    Frame();
    EXPECT_EQ(ModelRow(model, 0),
              "Please enlarge the terminal to at least 80 x 25 (it is 80 x 24 now).");
    EXPECT_EQ(ModelRow(model, 1), "Esc, Ctrl+C or Alt+Q quits.");
    EXPECT_EQ(ModelRow(model, 2), "");
    EXPECT_FALSE(model.CursorVisible());
    EXPECT_EQ(Frame(), "");
    // Narrower: wrapped to the width it has.
    presenter.SetTerminalSize(20, 30);
    Frame();
    const std::vector<std::string> narrow = {"Please enlarge the terminal to",
                                             "at least 80 x 25 (it is 30 x", "20 now).",
                                             "Esc, Ctrl+C or Alt+Q quits.", ""};
    for (int row = 0; row < static_cast<int>(narrow.size()); ++row) {
        EXPECT_EQ(ModelRow(model, row), narrow[static_cast<std::size_t>(row)]) << row;
    }
    presenter.SetTerminalSize(25, 80);
    Frame();
    EXPECT_EQ(model.Written().size(),
              static_cast<std::size_t>(TextScreen::kRows * TextScreen::kColumns));
    ExpectModelShows(model, screen);
}

TEST(EnlargeRequest, KeepsToTheRowsAndColumnsThereAre) {
    EXPECT_EQ(EnlargeRequest(1, 80),
              std::vector<std::string>{"Please enlarge the terminal to at least 80 x 25 (it "
                                       "is 80 x 1 now)."});
    EXPECT_EQ(EnlargeRequest(3, 8), (std::vector<std::string>{"Please", "enlarge", "the"}));
    EXPECT_EQ(EnlargeRequest(2, 4), (std::vector<std::string>{"Plea", "se"}));
}

TEST(HiddenScreen, OnlyTheWayOutReachesTheProgramAsEsc) {
    struct Case {
        const char* name;
        InputEvent event;
        bool reaches;  // as Esc
    };
    const std::vector<Case> cases = {
        {"Alt+Q", Key::Alt('q'), true},
        {"Esc", Key::Esc(), true},
        {"Ctrl+C", Key::CtrlBreak(), true},
        {"q", Key::Char('q'), false},
        {"Ctrl+Q", Key::Ctrl('q'), false},
        {"Alt+W", Key::Alt('w'), false},
        {"Enter", Key::Enter(), false},
        {"a click", Mouse::Press(3, 3), false},
        {"the wheel", MouseEvent{MouseAction::WheelDown, 0, 0, 3, 3, 0}, false},
    };
    for (const Case& c : cases) {
        const auto reaching = ReachingHiddenScreen(c.event);
        ASSERT_EQ(reaching.has_value(), c.reaches) << c.name;
        if (reaching) {
            const auto* key = std::get_if<KeyEvent>(&*reaching);
            ASSERT_NE(key, nullptr) << c.name;
            EXPECT_EQ((std::tuple{key->scan, key->ascii, key->shift}), (std::tuple{1, 27, 0}))
                << c.name;
        }
    }
}

TEST_F(PresenterTest, BytesForTheNextFrameGoInItsWrite) {
    FillBusy(screen);
    Frame();
    presenter.SendWithNextFrame("\033[?1003h");
    EXPECT_EQ(Frame(), "\033[?1003h");
    presenter.SendWithNextFrame("\033[?1003h");
    screen.Put(0, 0, 'Q', 0x07);
    const std::string bytes = Frame();
    EXPECT_EQ(bytes.rfind("\033[?1003h", 0), 0u);
    EXPECT_EQ(model.Written(), std::set<int>{0});
}

// Between styles with the same flags only the colour that changes is sent; a change of
// flag starts again from the reset. The model checks what the terminal then shows.
TEST(PresenterModes, OnlyTheChangedColourIsSentWhileTheFlagsStay) {
    struct Step {
        unsigned char attribute;
        std::string expected;  // the bytes between the cursor address and the glyph
    };
    const std::vector<Step> steps = {
        {0x1F, "\033[97m\033[44m"},                     // from the blank 0x07: both colours
        {0x1E, "\033[93m"},                             // foreground only
        {0x4E, "\033[41m"},                             // background only
        {0xCE, "\033(B\033[m\033[5m\033[93m\033[41m"},  // blinking: from the reset
        {0xCF, "\033[97m"},                             // still blinking
        {0x4F, "\033(B\033[m\033[97m\033[41m"},         // blinking off: from the reset
    };
    TerminalModel model;
    std::string sent;
    Presenter presenter(ColourMode::Sixteen, Xterm(), [&](std::string_view bytes) {
        sent = bytes;
        model.Feed(bytes);
    });
    TextScreen screen;
    presenter.Present(screen);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const int column = static_cast<int>(i) * 2;  // apart, so each is a cursor move
        screen.Put(0, column, 'A', steps[i].attribute);
        presenter.Present(screen);
        const std::string move =
            WithoutPadding(FormatCapability(Xterm().cursorAddress, {0, column}));
        EXPECT_EQ(sent, move + steps[i].expected + "A") << i;
        EXPECT_EQ(model.PcCell(0, column).second, steps[i].attribute) << i;
    }
}

// Whatever the terminal's cursor address, a moved-to cell starts with what the terminfo
// evaluator makes of it, at one- and two-digit positions and at the last cell.
TEST(PresenterCursor, EveryCursorAddressFormIsPlacedAsTheEvaluatorFormatsIt) {
    const std::vector<std::string> addresses = {
        XtermControls::kCursorAddress,
        "\033[%i%p1%d;%p2%dH$<5>",  // with a padding mark
        "\033[%i%p1%03d;%p2%03dH",  // zero-filled numbers
    };
    const std::vector<std::pair<int, int>> cells = {{0, 0}, {8, 9}, {9, 10}, {24, 79}};
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        TerminalStrings strings = Xterm();
        strings.cursorAddress = address;
        std::string sent;
        Presenter presenter(ColourMode::Sixteen, strings,
                            [&sent](std::string_view bytes) { sent = bytes; });
        TextScreen screen;
        presenter.Present(screen);
        for (const auto& [row, column] : cells) {
            screen.Put(row, column, 'A', 0x1E);
            presenter.Present(screen);
            const std::string expected = WithoutPadding(FormatCapability(address, {row, column}));
            EXPECT_EQ(sent.substr(0, expected.size()), expected) << row << "," << column;
        }
    }
}

// The bytes of an attribute are kept between frames; turning blinking off must remake
// them, as bit 7 then selects a bright background instead of blinking.
TEST(PresenterModes, TurningBlinkingOffRemakesTheStyleOfBitSeven) {
    std::string sent;
    Presenter presenter(ColourMode::Sixteen, Xterm(),
                        [&sent](std::string_view bytes) { sent = bytes; });
    TextScreen screen;
    screen.Put(0, 0, 'A', 0x9C);
    presenter.Present(screen);
    EXPECT_NE(sent.find("\033[5m"), std::string::npos);
    const std::string brightBlue =
        WithoutPadding(FormatCapability(XtermControls::kSetBackground, {12}));
    EXPECT_EQ(sent.find(brightBlue), std::string::npos);

    screen.SetBlinkEnabled(false);
    presenter.Present(screen);
    EXPECT_EQ(sent.find("\033[5m"), std::string::npos);
    EXPECT_NE(sent.find(brightBlue), std::string::npos);

    screen.SetBlinkEnabled(true);
    presenter.Present(screen);
    EXPECT_NE(sent.find("\033[5m"), std::string::npos);
    EXPECT_EQ(sent.find(brightBlue), std::string::npos);
}

// In 256 colours and in direct colour the sixteen are the VGA palette's (grey #aaaaaa, not
// the terminal's near-white); every attribute still shows as itself.
TEST(PresenterModes, VgaValuesIn256AndDirectColour) {
    struct Case {
        ColourValues values;
        std::string yellowOnGrey;  // 0x7E from the blank screen's 0x07
    };
    const std::vector<Case> cases = {
        {ColourValues::Vga256, "\033[38;5;227m\033[48;5;248m"},
        {ColourValues::VgaDirect, "\033[38;2;255;255;85m\033[48;2;170;170;170m"},
        {ColourValues::TerminalPalette, "\033[93m\033[47m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.values));
        TerminalModel model;
        std::string sent;
        Presenter presenter(ColourMode::Sixteen, Xterm(), [&](std::string_view bytes) {
            sent = bytes;
            model.Feed(bytes);
        });
        presenter.SetColourValues(c.values);
        TextScreen screen;
        presenter.Present(screen);
        screen.Put(0, 0, 'A', 0x7E);
        presenter.Present(screen);
        EXPECT_EQ(sent, "\033[1;1H" + c.yellowOnGrey + "A");
        FillBusy(screen);
        screen.SetBlinkEnabled(false);  // bright backgrounds too
        presenter.Present(screen);
        for (int row = 0; row < TextScreen::kRows; ++row) {
            for (int column = 0; column < TextScreen::kColumns; ++column) {
                ASSERT_EQ(model.PcCell(row, column).second, screen.At(row, column).attribute)
                    << row << "," << column;
            }
        }
    }
}

// One screen in each output code set, read back by a terminal of that code set: UTF-8 shows
// every glyph; Latin-1 its own letters and signs, the lines (double as single) and shades
// from the line-drawing set; ASCII the line set's signs too, and stand-ins for the letters.
// Nothing a terminal of the code set would take as a control, every cell in its column.
TEST(PresenterCodeSets, TheSameScreenInUtf8Latin1AndAscii) {
    const std::vector<std::string> picture = {
        "╔═══╗ ┌─┐ ░▒▓█ é ü £ ° ± · ◄ ► ↑ ↓ ♦ Σ ½ ☺ ▀",
        "║ Ä ╟─╢ Straße über",
        "╚═══╝ └─┘",
    };
    struct Case {
        const char* name;
        CodeSet codeSet;
        const char* alternate;  // acsc; empty: the description has no line set
        TerminalModel::Encoding encoding;
        std::vector<std::string> shown;
    };
    const char* tmux = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    const char* xterm = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    const std::vector<Case> cases = {
        {"UTF-8", CodeSet::Utf8, tmux, TerminalModel::Encoding::Utf8, picture},
        {"Latin-1",
         CodeSet::Latin1,
         tmux,
         TerminalModel::Encoding::Latin1,
         {"┌───┐ ┌─┐ ▒▒▒█ é ü £ ° ± · ← → ↑ ↓ ◆ S ½ o \"", "│ Ä ├─┤ Straße über", "└───┘ └─┘"}},
        {"C, xterm's line set",
         CodeSet::Ascii,
         xterm,
         TerminalModel::Encoding::Ascii,
         {"┌───┐ ┌─┐ ▒▒▒# e u £ ° ± · < > ^ v ◆ S / o \"", "│ A ├─┤ Strase uber", "└───┘ └─┘"}},
        {"C, no line set",
         CodeSet::Ascii,
         "",
         TerminalModel::Encoding::Ascii,
         {"+===+ +-+ #### e u L o + . < > ^ v * S / o \"", "| A +-+ Strase uber", "+===+ +-+"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalStrings strings = Xterm();
        if (*c.alternate != '\0') {
            strings.startAlternate = "\033(0";
            strings.endAlternate = "\033(B";
            strings.alternateCharacters = c.alternate;
        }
        TerminalModel model;
        model.SetEncoding(c.encoding);
        Presenter presenter(ColourMode::Sixteen, strings,
                            [&](std::string_view bytes) { model.Feed(bytes); });
        presenter.SetCodeSet(c.codeSet);
        TextScreen screen;
        for (int row = 0; row < static_cast<int>(picture.size()); ++row) {
            std::string cp437;
            const std::string& text = picture[static_cast<std::size_t>(row)];
            for (std::size_t at = 0; at < text.size();) {
                cp437 += static_cast<char>(UnicodeToCp437(*DecodeUtf8(text, at)).value_or('?'));
            }
            // Colours change along the row, so that resets come between the glyphs.
            for (std::size_t column = 0; column < cp437.size(); ++column) {
                screen.Put(row, static_cast<int>(column), static_cast<unsigned char>(cp437[column]),
                           static_cast<unsigned char>(column % 3 == 0 ? 0x1E : 0x9F));
            }
        }
        presenter.Present(screen);
        for (int row = 0; row < static_cast<int>(c.shown.size()); ++row) {
            EXPECT_EQ(ModelRow(model, row), c.shown[static_cast<std::size_t>(row)]) << row;
        }
        EXPECT_EQ(model.StrayBytes(), 0);
        // A later frame that changes the colour of one line cell in the middle of the row
        // (a reset, then the line set again) leaves every glyph as it was.
        screen.Put(0, 7, 0xC4, 0x4F);
        presenter.Present(screen);
        EXPECT_EQ(ModelRow(model, 0), c.shown[0]);
        EXPECT_EQ(model.PcCell(0, 7).second, 0x4F);
        EXPECT_EQ(model.StrayBytes(), 0);
    }
}

TEST(PresenterModes, EightColoursAndMonochromeUseBoldAndReverse) {
    struct Case {
        ColourMode mode;
        unsigned char attribute;
        std::string expected;  // the bytes before the glyph
    };
    const std::vector<Case> cases = {
        // Yellow (bright brown) on blue: bright foregrounds are bold in eight colours.
        {ColourMode::Eight, 0x1E, "\033(B\033[m\033[1m\033[33m\033[44m"},
        // From the blank screen's 0x07, no flag changes: only the colours are sent.
        {ColourMode::Eight, 0x70, "\033[30m\033[47m"},
        {ColourMode::Monochrome, 0x70, "\033(B\033[m\033[7m"},
        {ColourMode::Monochrome, 0x0F, "\033(B\033[m\033[1m"},
        {ColourMode::Sixteen, 0x9C, "\033(B\033[m\033[5m\033[91m\033[44m"},
    };
    for (const Case& c : cases) {
        std::string sent;
        Presenter presenter(c.mode, Xterm(), [&sent](std::string_view bytes) { sent = bytes; });
        TextScreen screen;
        presenter.Present(screen);
        screen.Put(0, 0, 'A', c.attribute);
        presenter.Present(screen);
        EXPECT_EQ(sent, "\033[1;1H" + c.expected + "A") << static_cast<int>(c.attribute);
    }
}

}  // namespace
}  // namespace tallimo
