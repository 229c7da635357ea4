// Text boxes, their line layout, the clipboard, and labels.

#include <string>
#include <vector>

#include "forms/text_layout.h"
#include "forms_fixture.h"

namespace tallimo::forms {
namespace {

using TextTest = FormsTest;

// One text laid out at one width. The expected lines hold the characters of each run without the
// break that ended it, so they need not add up to the whole text.
struct LayoutCase {
    const char* name;
    std::string text;
    int width;
    bool wrap;
    // There is at least one entry even for empty text, and a text that ends in a break has an
    // empty last line: "\r\r\r\rabc\r" has five breaks and so six lines.
    std::vector<std::string> lines;
};
// Test output names the case instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// LayoutLines is a free function that needs neither an app nor a form, so this fixture does
// without FormsTest.
class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, BreaksLines) {
    const LayoutCase& c = GetParam();
    std::vector<std::string> lines;
    // A run holds only a start and a length within the text, so the text is cut up here to compare
    // readable strings instead of offsets.
    for (const TextRun& run : LayoutLines(c.text, c.width, c.wrap)) {
        lines.push_back(c.text.substr(static_cast<std::size_t>(run.start),
                                      static_cast<std::size_t>(run.length)));
    }
    EXPECT_EQ(lines, c.lines);
}

// In OnlyTheTooLongWordIsCut the eight letters of "cdefghij" fit on no line of 5, so the word
// fills up the line it starts on ("ab cd"), goes on with "efghi", and its last letter shares a
// line with "kl". A blank that fits stays at the end of its line ("one two " at width 9), while
// one just past the edge belongs to no line (width 7). A break straight after a full line ends
// that line and adds no empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutTest,
    ::testing::Values(
        LayoutCase{"Empty", "", 10, true, {""}},
        LayoutCase{"CarriageReturnsBreak", "\r\r\r\rabc\r", 10, true, {"", "", "", "", "abc", ""}},
        LayoutCase{"LineFeedAndPairBreakOnce", "a\r\nb\nc", 10, true, {"a", "b", "c"}},
        LayoutCase{"NoWrapKeepsLongLines", "abcdefghijkl", 5, false, {"abcdefghijkl"}},
        LayoutCase{"WordsWrapAtBlanks", "one two three", 9, true, {"one two ", "three"}},
        LayoutCase{"BlankJustPastTheEdgeIsDropped", "one two three", 7, true, {"one two", "three"}},
        LayoutCase{"AWordLongerThanTheWidthIsCut", "abcdefghij", 4, true, {"abcd", "efgh", "ij"}},
        // Moved to a line of its own, such a word would leave a line of blanks behind.
        LayoutCase{"AWordLongerThanTheWidthIsCutWhereItStands",
                   "  abcdefghij",
                   5,
                   true,
                   {"  abc", "defgh", "ij"}},
        LayoutCase{
            "OnlyTheTooLongWordIsCut", "ab cdefghij kl", 5, true, {"ab cd", "efghi", "j kl"}},
        // A full line without blanks breaks at the edge and keeps the next row's blanks,
        // so a table row that follows a full-width rule starts in the first column.
        LayoutCase{
            "FullRuleThenRow", std::string(6, '-') + "  1|x\r", 6, true, {"------", "  1|x", ""}},
        LayoutCase{"ExactFitThenBreakMakesNoEmptyLine", "abcdef\rg", 6, true, {"abcdef", "g"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& testInfo) { return testInfo.param.name; });

// A maximized form with a bordered, wrapping text box and a button, shared by the tests that check
// exact screen cells. The numbers in those tests follow from the positions and sizes set here, so
// changing one means working them out again.
struct EventBoxWindow {
    explicit EventBoxWindow(Application& app) : form(app, "FrmSetUp") {
        form.SetWindowState(WindowState::Maximized);
        form.BackColor = 7;
        form.ForeColor = 1;
        TxtDisplayEvent.Top = 1;
        TxtDisplayEvent.Left = 4;
        TxtDisplayEvent.Height = 11;
        TxtDisplayEvent.Width = 71;
        TxtDisplayEvent.MultiLine = true;
        TxtDisplayEvent.Bars = ScrollBars::Vertical;
        TxtDisplayEvent.BackColor = 3;
        TxtDisplayEvent.ForeColor = 14;
        TxtDisplayEvent.TabStop = false;
        CmdOK.Top = 13;
        CmdOK.Left = 29;
    }
    // The form must stay the first member: members are built in the order of declaration, and the
    // box and the button take the form in their initializers. They are also destroyed before it.
    Form form;
    TextBox TxtDisplayEvent{form, "TxtDisplayEvent"};
    CommandButton CmdOK{form, "CmdOK", "&Ok"};
};

TEST_F(TextTest, MultiLineBoxWithBarHasSixtyEightColumnsAndWrapsTheListRule) {
    EventBoxWindow window(app);
    // The width of 71 loses two columns to the border and one to the vertical bar, which leaves
    // 68. The height of 11 loses two rows to the border, which leaves 9.
    EXPECT_EQ(window.TxtDisplayEvent.TextWidth(), 68);
    EXPECT_EQ(window.TxtDisplayEvent.TextHeight(), 9);
    // The pieces add up to 3 + 1 + 38 + 1 + 11 + 1 + 13 = 68, exactly one full text row.
    std::string rule = std::string(3, '\xC4') + "\xC5" + std::string(38, '\xC4') + "\xC5" +
                       std::string(11, '\xC4') + "\xC5" + std::string(13, '\xC4');
    // The test depends on the rule filling the row, so a miscounted rule stops it here.
    ASSERT_EQ(rule.size(), 68u);
    // No break follows the rule. The row "  1" must start on a new line only because the rule
    // fills the width, and must keep its two leading blanks.
    window.TxtDisplayEvent.SetText("  #\xB3 Events\r" + rule + "  1\xB3 First\r");
    window.form.Show();
    app.Refresh();
    // Box row r (inside the border) is screen row r + 3; its text starts at column 6.
    EXPECT_EQ(Row(3, 6, 13), "  #│ Eve");
    // The text holds single bytes, while Row returns the characters shown for them, so '\xC4' is
    // compared as "─" and '\xC5' as "┼".
    EXPECT_EQ(Row(4, 6, 9), "───┼");
    // Column 73 is the last of the 68 text columns (6 + 67), so the rule reaches right up to the
    // bar.
    EXPECT_EQ(Row(4, 73, 73), "─");
    EXPECT_EQ(Row(5, 6, 13), "  1│ Fir");
    // The scroll bar takes the box's last inner column.
    EXPECT_EQ(Row(3, 74, 74), "▲");
    // The ninth and last text row is screen row 3 + 8 = 11, where the bar ends.
    EXPECT_EQ(Row(11, 74, 74), "▼");
    // The background colour is in the high four bits and the foreground in the low four: 3 * 16 +
    // 14 = 0x3E, the colours set on the box.
    EXPECT_EQ(test::AttributeAt(platform.Screen(), 3, 6), 0x3E);
}

TEST_F(TextTest, EventTextOnTheFifthLine) {
    EventBoxWindow window(app);
    // Four breaks leave four empty lines above the message. The 24 blanks and 25 characters make
    // 49 columns, so the line does not wrap within 68.
    window.TxtDisplayEvent.SetText("\r\r\r\r" + std::string(24, ' ') + "This event happens TODAY!");
    window.form.Show();
    app.Refresh();
    // The fifth text row is screen row 3 + 4 = 7, and the message covers text columns 24 to 48.
    EXPECT_EQ(Row(7, 6 + 24, 6 + 48), "This event happens TODAY!");
}

// Starting text, a series of keys, and the text and selection that must result. When nothing is
// selected, selStart is the cursor position and selLength is 0.
struct EditCase {
    const char* name;
    bool multiLine;
    std::string initial;
    std::vector<KeyEvent> keys;
    std::string text;
    int selStart;
    int selLength;
};
// Test output names the case instead of dumping its bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class TextEditTest : public TextTest, public ::testing::WithParamInterface<EditCase> {};

// Unlike the motion cases, the keys go through the event loop of a shown form, so the tests also
// cover their way to the box. The cases rely on SetText leaving the cursor at the start: Delete on
// "abc" gives "bc".
TEST_P(TextEditTest, Edits) {
    const EditCase& c = GetParam();
    Form form(app, "frm");
    form.Width = 30;
    form.Height = 10;
    TextBox box(form, "txt");
    box.MultiLine = c.multiLine;
    box.Width = 12;
    // Two rows go to the border, which leaves three text rows for a multi-line box and one for a
    // single-line box.
    box.Height = c.multiLine ? 5 : 3;
    box.SetText(c.initial);
    form.Show();
    for (const KeyEvent& key : c.keys) {
        // Keys are only queued here; RunScript then has them handled in order, and the box is
        // checked once at the end.
        Push(key);
    }
    RunScript();
    EXPECT_EQ(box.Text(), c.text);
    EXPECT_EQ(box.SelStart(), c.selStart);
    EXPECT_EQ(box.SelLength(), c.selLength);
}

const KeyEvent kShiftLeftArrow = Key::Shifted(Key::Left());
const KeyEvent kShiftHome = Key::Shifted(Key::Home());
// With Shift, Delete cuts and Insert pastes. In the case that uses both, "b" is cut from the end
// of "ab" and pasted at the start, which gives "ba" with the cursor at 1.
const KeyEvent kShiftDelete = Key::Shifted(Key::Delete());
const KeyEvent kShiftInsert = Key::Shifted(Key::Insert());

// Offsets count the break characters. In UpAndDownKeepTheColumn the line "de" starts at 4, so its
// end is 6. In BackspaceJoinsLines, Down moves to offset 4, behind "\r\n", and one Backspace
// removes both characters and leaves the cursor at 2. In EnterBreaksAMultiLineBox the break is
// stored as a single '\r', and Down on the last line then changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, TextEditTest,
    ::testing::Values(
        EditCase{"Types", false, "", {Key::Char('H'), Key::Char('i')}, "Hi", 2, 0},
        EditCase{"InsertsAtTheCursor", false, "ac", {Key::Right(), Key::Char('b')}, "abc", 2, 0},
        EditCase{"Backspace", false, "abc", {Key::End(), Key::Backspace()}, "ab", 2, 0},
        EditCase{"BackspaceAtTheStart", false, "abc", {Key::Backspace()}, "abc", 0, 0},
        EditCase{"Delete", false, "abc", {Key::Delete()}, "bc", 0, 0},
        EditCase{"ShiftSelectsAndTypingReplaces",
                 false,
                 "abcd",
                 {Key::End(), kShiftLeftArrow, kShiftLeftArrow, Key::Char('X')},
                 "abX",
                 3,
                 0},
        EditCase{"ShiftHomeSelects", false, "abcd", {Key::End(), kShiftHome}, "abcd", 0, 4},
        EditCase{"CtrlASelectsAll", false, "abcd", {Key::Ctrl('a')}, "abcd", 0, 4},
        EditCase{"CutAndPaste",
                 false,
                 "abcd",
                 {Key::Ctrl('a'), Key::Ctrl('x'), Key::Ctrl('v'), Key::Ctrl('v')},
                 "abcdabcd",
                 8,
                 0},
        EditCase{"ShiftDeleteCutsShiftInsertPastes",
                 false,
                 "ab",
                 {Key::End(), kShiftLeftArrow, kShiftDelete, Key::Home(), kShiftInsert},
                 "ba",
                 1,
                 0},
        EditCase{"EnterBreaksAMultiLineBox",
                 true,
                 "ab",
                 {Key::Right(), Key::Enter(), Key::Down()},
                 "a\rb",
                 2,
                 0},
        EditCase{"EnterIsNoTextInASingleLineBox", false, "ab", {Key::Enter()}, "ab", 0, 0},
        EditCase{"UpAndDownKeepTheColumn",
                 true,
                 "abc\rde\rfghi",
                 {Key::End(), Key::Down(), Key::Down(), Key::Up()},
                 "abc\rde\rfghi",
                 6,
                 0},
        EditCase{"BackspaceJoinsLines",
                 true,
                 "ab\r\ncd",
                 {Key::Down(), Key::Backspace()},
                 "abcd",
                 2,
                 0}),
    [](const ::testing::TestParamInfo<EditCase>& testInfo) { return testInfo.param.name; });

TEST_F(TextTest, LockedBoxesTakeNoEditsButCopy) {
    Form form(app, "frm");
    TextBox box(form, "txtCopyArea");
    box.Locked = true;
    // Locked holds back edits made by keys, not by the program, so the text can still be set after
    // the box is locked.
    box.SetText("text");
    form.Show();
    Push(Key::Char('x'));
    Push(Key::Backspace());
    Push(Key::Ctrl('a'));
    Push(Key::Ctrl('c'));
    RunScript();
    // The typed character and the Backspace left no trace, while selecting all and copying still
    // worked.
    EXPECT_EQ(box.Text(), "text");
    EXPECT_EQ(app.ClipboardText(), "text");
}

TEST_F(TextTest, CopyPutsTheSelectionOnBothClipboards) {
    Form form(app, "frmHelpUtils");
    form.Width = 60;
    form.Height = 18;
    TextBox box(form, "txtCopyArea");
    box.MultiLine = true;
    box.Bars = ScrollBars::Both;
    box.Top = 2;
    box.Left = 1;
    box.Height = 14;
    box.Width = 45;
    box.SetText("first line\rsecond line\r");
    form.Show();
    // A drag from "line" on row 0 to "sec" on row 1 selects across the break.
    const CellRect rect = box.ScreenRect();
    // The added 1 steps over the border, and 6 is the column of the "l" in "first line".
    platform.PushMouse(Mouse::Press(rect.top + 1, rect.left + 1 + 6));
    // The move names the left button as held down, which makes it a drag. It ends at column 3 of
    // the second line, between "sec" and "ond".
    platform.PushMouse(Mouse::Move(rect.top + 2, rect.left + 1 + 3, kButtonLeft));
    platform.PushMouse(Mouse::Release(rect.top + 2, rect.left + 1 + 3));
    Push(Key::CtrlBreak());  // what the terminal reports for Ctrl+C
    RunScript();
    EXPECT_EQ(box.SelText(), "line\rsec");
    EXPECT_EQ(app.ClipboardText(), "line\rsec");
    // The app's clipboard and the platform's are separate stores, so each is checked.
    EXPECT_EQ(platform.Clipboard(), "line\rsec");

    // With this switched off, new text stays inside the app. The platform keeps the earlier copy,
    // and ClipboardText returns the app's own text although the two now differ.
    app.TerminalClipboard = false;
    app.SetClipboardText("only ours");
    EXPECT_EQ(app.ClipboardText(), "only ours");
    EXPECT_EQ(platform.Clipboard(), "line\rsec");
}

TEST_F(TextTest, SingleLineBoxScrollsSidewaysToTheCursor) {
    Form form(app, "frm");
    form.Width = 30;
    form.Height = 6;
    TextBox box(form, "txt");
    box.Width = 7;  // five columns inside the border
    box.SetText("abcdefgh");
    form.Show();
    Push(Key::End());
    RunScript();
    const CellRect rect = box.ScreenRect();
    // After End the cursor stands at offset 8, behind the "h", and needs a column of its own. Five
    // columns ending at 8 start at 4, so "efgh" is shown with a blank for the cursor in the fifth
    // column.
    EXPECT_EQ(Row(rect.top + 1, rect.left + 1, rect.left + 5), "efgh ");
    EXPECT_EQ(platform.Screen().CursorRow(), rect.top + 1);
    EXPECT_EQ(platform.Screen().CursorColumn(), rect.left + 5);
    EXPECT_TRUE(platform.Screen().CursorVisible());
}

TEST_F(TextTest, SetTextRaisesChangeOnlyWhenTheTextDiffers) {
    Form form(app, "frm");
    TextBox box(form, "TxtDisplayDate");
    int changes = 0;
    // The box starts out empty, so the first text counts as a change, the repeated one does not,
    // and clearing it is the second.
    box.Change = [&] { ++changes; };
    box.SetText(" Friday");
    box.SetText(" Friday");
    box.SetText("");
    EXPECT_EQ(changes, 2);
}

TEST_F(TextTest, TheVerticalBarScrollsTheView) {
    Form form(app, "frm");
    form.Width = 30;
    form.Height = 12;
    TextBox box(form, "txt");
    box.MultiLine = true;
    box.Bars = ScrollBars::Vertical;
    box.Width = 20;
    box.Height = 6;  // four rows of text
    box.SetText("1\r2\r3\r4\r5\r6\r7");
    form.Show();
    const CellRect rect = box.ScreenRect();
    // The bar lies just inside the right border, and the last of the four text rows holds its down
    // arrow.
    Click(rect.top + 4, rect.Right() - 1);  // the down arrow
    Click(rect.top + 4, rect.Right() - 1);
    Click(rect.top + 4, rect.Right() - 1);
    Click(rect.top + 4, rect.Right() - 1);  // already at the last page
    RunScript();
    EXPECT_EQ(box.TopLine(), 3);
    EXPECT_EQ(Row(rect.top + 1, rect.left + 1, rect.left + 1), "4");
    EXPECT_EQ(Row(rect.top + 4, rect.left + 1, rect.left + 1), "7");
}

TEST_F(TextTest, TheWheelScrollsAMultiLineBoxAndNotTheCursor) {
    Form form(app, "frm");
    form.Width = 30;
    form.Height = 12;
    TextBox box(form, "txt");
    box.MultiLine = true;
    box.Bars = ScrollBars::Vertical;
    box.Width = 20;
    box.Height = 6;  // four rows of text
    box.SetText("1\r2\r3\r4\r5\r6\r7");
    TextBox line(form, "txtLine");
    // The second box starts below the first, which ends at row 5, so each wheel event falls on one
    // box only.
    line.Top = 8;
    line.Width = 20;
    line.Height = 1;
    line.SetText("single line");
    form.Show();
    const CellRect rect = box.ScreenRect();
    // The last argument is the number of lines to scroll, with positive values moving down the
    // text.
    platform.PushWheel(rect.top + 2, rect.left + 2, 2);
    RunScript();
    EXPECT_EQ(box.TopLine(), 2);
    EXPECT_EQ(Row(rect.top + 1, rect.left + 1, rect.left + 1), "3");
    platform.PushWheel(rect.top + 2, rect.left + 2, 5);  // stops at the last page
    RunScript();
    EXPECT_EQ(box.TopLine(), 3);
    // A negative count scrolls back from the last page, 3 - 1 = 2, so the surplus of the earlier
    // turn was not saved up.
    platform.PushWheel(rect.top + 2, rect.left + 2, -1);
    RunScript();
    EXPECT_EQ(box.TopLine(), 2);
    // Not a click: the focus stays where it was, and a one-line box does not scroll.
    ASSERT_TRUE(box.HasFocus());
    const CellRect lineRect = line.ScreenRect();
    platform.PushWheel(lineRect.top, lineRect.left + 3, 3);
    RunScript();
    EXPECT_TRUE(box.HasFocus());
    // The wheel does not turn into sideways scrolling on a one-line box either.
    EXPECT_EQ(line.LeftColumn(), 0);
}

TEST_F(TextTest, TheHorizontalBarScrollsSideways) {
    Form form(app, "frm");
    form.Width = 30;
    form.Height = 12;
    TextBox box(form, "txtCopyArea");
    box.MultiLine = true;
    box.Bars = ScrollBars::Both;
    box.Width = 12;  // nine columns of text beside the vertical bar
    box.Height = 6;
    // With a horizontal bar the lines are not wrapped, so the first one keeps its 20 characters
    // and reaches past the nine columns shown.
    box.SetText("0123456789abcdefghij\rshort");
    form.Show();
    const CellRect rect = box.ScreenRect();
    // The horizontal bar is the row straight below the text rows. It is as wide as the text, so
    // its right arrow is in the last text column and not under the vertical bar.
    const int barRow = rect.top + 1 + box.TextHeight();
    Click(barRow, rect.left + 1 + box.TextWidth() - 1);  // the right arrow
    Click(barRow, rect.left + 1 + box.TextWidth() - 1);
    RunScript();
    EXPECT_EQ(box.LeftColumn(), 2);
    EXPECT_EQ(Row(rect.top + 1, rect.left + 1, rect.left + 9), "23456789a");
    // All rows shift by the same two columns: "short" loses its first two letters and is filled up
    // with blanks to nine columns.
    EXPECT_EQ(Row(rect.top + 2, rect.left + 1, rect.left + 9), "ort      ");
    Click(barRow, rect.left + 1);  // the left arrow
    RunScript();
    EXPECT_EQ(box.LeftColumn(), 1);
}

// Each expected row is as long as the label is wide, blanks included, so the cases also check the
// cells that the caption does not reach.
struct LabelCase {
    const char* name;
    Alignment align;
    int width;
    int height;
    const char* caption;
    std::vector<std::string> rows;
};
// Test output names the case instead of dumping its bytes.
void PrintTo(const LabelCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelTest : public TextTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(LabelTest, PlacesItsText) {
    const LabelCase& c = GetParam();
    Form form(app, "frm");
    // With the form in the screen's corner, its border takes row 0 and column 0, so the label's
    // first cell is at row 1, column 1.
    form.Top = 0;
    form.Left = 0;
    form.Width = 40;
    form.Height = 8;
    Label label(form, "lbl", c.caption);
    label.Align = c.align;
    label.Width = c.width;
    label.Height = c.height;
    form.Show();
    app.Refresh();
    std::vector<std::string> rows;
    for (int r = 0; r < c.height; ++r) {
        // The label covers columns 1 to its width, so the last argument is the width itself.
        rows.push_back(Row(1 + r, 1, c.width));
    }
    EXPECT_EQ(rows, c.rows);
}

// Centring "Today" in 12 columns leaves 7 blanks; the odd one goes to the right, 3 before and 4
// after. "Select text" needs 11 columns, so at width 10 the caption breaks after "Select". The
// ampersand takes no cell: "&Topic" shows five letters and three blanks in a width of 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelTest,
    ::testing::Values(LabelCase{"Left", Alignment::Left, 12, 1, "Today is:", {"Today is:   "}},
                      LabelCase{"Right", Alignment::Right, 12, 1, "Today is:", {"   Today is:"}},
                      LabelCase{"Centre", Alignment::Centre, 12, 1, "Today", {"   Today    "}},
                      LabelCase{"CutWhenOneRow", Alignment::Left, 6, 1, "Select topic", {"Select"}},
                      LabelCase{"WrapsOverRows",
                                Alignment::Left,
                                10,
                                2,
                                "Select text to",
                                {"Select    ", "text to   "}},
                      LabelCase{
                          "AmpersandMarksAKey", Alignment::Left, 8, 1, "&Topic", {"Topic   "}}),
    [](const ::testing::TestParamInfo<LabelCase>& testInfo) { return testInfo.param.name; });

}  // namespace
}  // namespace tallimo::forms
