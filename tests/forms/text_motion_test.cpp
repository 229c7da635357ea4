// Cursor motions of text boxes: where each key puts the cursor and the selection.
//
// A box's state is written as its text with '|' at the cursor and '[' at the other end of
// the selection, when there is one: "a[bc|d" has "bc" selected with the cursor after it.

#include <string>

#include "forms_fixture.h"

namespace tallimo::forms {
namespace {

// A motion case goes through a marked string in three steps: Parse splits the string into plain
// text, cursor and anchor, the test loads these into a TextBox and sends it one key, and Mark
// writes the box's state back in the same notation for comparison. The table at the end supplies
// the cases, each with its box shape, key, expected state, first shown line and whether the key
// was taken. The starting state goes through Mark as well, so a case fails early if the box could
// not be put into it. Since '|' and '[' are the markers, a case's text cannot contain them.
struct Marked {
    std::string text;
    int cursor = 0;
    int anchor = 0;
};

// Markers add nothing to the text, so the text length when a marker is met is its offset in the
// unmarked string. "a[bc|d" gives the text "abcd", anchor 1 and cursor 3.
Marked Parse(const std::string& marked) {
    Marked state;
    bool anchored = false;
    for (char c : marked) {
        if (c == '|') {
            state.cursor = static_cast<int>(state.text.size());
        } else if (c == '[') {
            state.anchor = static_cast<int>(state.text.size());
            // The flag is needed because an anchor of 0 is a real position, as in "[one |two", and
            // cannot stand for a missing one.
            anchored = true;
        } else {
            state.text += c;
        }
    }
    // Without '[' the anchor joins the cursor, so the test later sets a selection of length 0.
    if (!anchored) {
        state.anchor = state.cursor;
    }
    return state;
}

// This is the inverse of Parse, built only from what the box reports, so the same notation serves
// for the starting and the final state.
std::string Mark(const TextBox& box) {
    const int cursor = box.CursorPosition();
    // The cursor sits at one end of the selection and the anchor is the other end. With SelStart 1
    // and SelLength 2, a cursor at 1 puts the anchor at 3 ("a|bc[d"), and a cursor at 3 puts it at
    // 1 ("a[bc|d").
    const int anchor = cursor == box.SelStart() ? box.SelStart() + box.SelLength() : box.SelStart();
    std::string marked;
    // The loop runs one step past the last character, because a cursor or anchor may stand after
    // the end of the text. Empty text still gets one pass and yields "|".
    for (int i = 0; i <= static_cast<int>(box.Text().size()); ++i) {
        if (i == cursor) {
            // The cursor is tested first, so with nothing selected, when both offsets are equal,
            // only '|' is written. Parse reads that back as no selection.
            marked += '|';
        } else if (i == anchor) {
            marked += '[';
        }
        if (i < static_cast<int>(box.Text().size())) {
            marked += box.Text()[static_cast<std::size_t>(i)];
        }
    }
    return marked;
}

enum class Shape {
    OneLine,    // ten columns inside the border
    Wrapped,    // multi-line, eight columns, three rows, no border
    Unwrapped,  // the same with a horizontal bar, so long lines stay whole
};

// The two states are in the marked notation. The last two fields have defaults, so a case names
// them only when the view scrolls or the box refuses the key.
struct MotionCase {
    const char* name;
    Shape shape;
    std::string before;
    KeyEvent key;
    std::string after;
    // The line expected at the top of the view after the key, counted from 0.
    int topLine = 0;
    // The expected result of HandleKey; false means that the box leaves the key to others, and the
    // state must then be unchanged in the case's own strings.
    bool taken = true;
};
// Test output names the case instead of dumping its bytes.
void PrintTo(const MotionCase& c, std::ostream* os) {
    *os << c.name;
}

// FormsTest is already a test fixture and supplies the app, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class TextMotionTest : public FormsTest, public ::testing::WithParamInterface<MotionCase> {};

// The key goes straight to HandleKey instead of through the event loop, which lets the test see
// the return value. The form is never shown.
TEST_P(TextMotionTest, MovesTheCursor) {
    const MotionCase& c = GetParam();
    Form form(app, "frm");
    form.Width = 30;
    form.Height = 10;
    TextBox box(form, "txt");
    if (c.shape == Shape::OneLine) {
        box.Width = 12;
    } else {
        box.MultiLine = true;
        box.Border = BorderStyle::None;
        box.Width = 8;
        box.Height = 3;
        if (c.shape == Shape::Unwrapped) {
            box.Bars = ScrollBars::Horizontal;
            // The horizontal bar takes one row, so a height of 4 leaves the same three text rows
            // as the wrapped shape.
            box.Height = 4;
        }
    }
    const Marked before = Parse(c.before);
    box.SetText(before.text);
    // The anchor goes in first, because the length is counted from it. A cursor before the anchor
    // makes the length negative: "a|bc[d" has anchor 3 and cursor 1, so -2 is passed and the
    // cursor must end up at the front.
    box.SetSelStart(before.anchor);
    box.SetSelLength(before.cursor - before.anchor);
    // An assertion rather than an expectation, so that a bad setup ends the case here and is not
    // reported as a wrong motion.
    ASSERT_EQ(Mark(box), c.before) << "the starting state did not take";

    EXPECT_EQ(box.HandleKey(c.key), c.taken);
    EXPECT_EQ(Mark(box), c.after);
    EXPECT_EQ(box.TopLine(), c.topLine);
}

// The case CtrlHome uses this key and CtrlWithThePlainHomeScan uses the plain Home scan with Ctrl;
// both expect the same jump to the start of the text.
const KeyEvent kCtrlHome = Key::WithCtrl(119);

// In the wrapped shape "one two three" breaks after offset 8, which is both the end of the first
// shown line and the start of the second, so Home on "three" and End on "one two " expect the same
// state. Down from column 4 lands on 8 + 4 = 12. A page moves cursor and view by three lines
// within the text: with seven lines the view can start no lower than 7 - 3 = 4, and PageUp from
// there gives 1. The case name becomes part of the test name, so it must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Motions, TextMotionTest,
    ::testing::Values(
        // Left and Right.
        MotionCase{"LeftMovesOneBack", Shape::OneLine, "ab|c", Key::Left(), "a|bc"},
        MotionCase{"LeftAtTheStartStays", Shape::OneLine, "|abc", Key::Left(), "|abc"},
        MotionCase{"RightMovesOneOn", Shape::OneLine, "a|bc", Key::Right(), "ab|c"},
        MotionCase{"RightAtTheEndStays", Shape::OneLine, "abc|", Key::Right(), "abc|"},
        MotionCase{"LeftInEmptyText", Shape::OneLine, "|", Key::Left(), "|"},
        MotionCase{"RightInEmptyText", Shape::OneLine, "|", Key::Right(), "|"},
        MotionCase{"LeftCollapsesASelectionToItsStart", Shape::OneLine, "a[bc|d", Key::Left(),
                   "a|bcd"},
        MotionCase{"RightCollapsesASelectionToItsEnd", Shape::OneLine, "a|bc[d", Key::Right(),
                   "abc|d"},
        MotionCase{"ShiftLeftExtends", Shape::OneLine, "abc|", Key::Shifted(Key::Left()), "ab|c["},
        MotionCase{"ShiftLeftShrinksASelection", Shape::OneLine, "a[bc|d",
                   Key::Shifted(Key::Left()), "a[b|cd"},
        MotionCase{"ShiftRightBackToTheAnchorSelectsNothing", Shape::OneLine, "a|b[cd",
                   Key::Shifted(Key::Right()), "ab|cd"},
        MotionCase{"LeftOverABreak", Shape::Wrapped, "ab\r|cd", Key::Left(), "ab|\rcd"},
        MotionCase{"LeftOverCarriageReturnLineFeedIsOneStep", Shape::Wrapped, "ab\r\n|cd",
                   Key::Left(), "ab|\r\ncd"},
        MotionCase{"RightOverCarriageReturnLineFeedIsOneStep", Shape::Wrapped, "ab|\r\ncd",
                   Key::Right(), "ab\r\n|cd"},

        // Words.
        MotionCase{"CtrlLeftToTheWordStart", Shape::OneLine, "one tw|o", Key::CtrlLeft(),
                   "one |two"},
        MotionCase{"CtrlLeftFromAWordStartToThePreviousWord", Shape::OneLine, "one  |two",
                   Key::CtrlLeft(), "|one  two"},
        MotionCase{"CtrlLeftSkipsMarks", Shape::OneLine, "one, |two", Key::CtrlLeft(), "|one, two"},
        MotionCase{"CtrlLeftAtTheStartStays", Shape::OneLine, "|one", Key::CtrlLeft(), "|one"},
        MotionCase{"CtrlRightToTheNextWord", Shape::OneLine, "o|ne, two", Key::CtrlRight(),
                   "one, |two"},
        MotionCase{"CtrlRightInTheLastWordToTheEnd", Shape::OneLine, "one t|wo", Key::CtrlRight(),
                   "one two|"},
        MotionCase{"CtrlRightAtTheEndStays", Shape::OneLine, "one|", Key::CtrlRight(), "one|"},
        MotionCase{"CtrlRightOverABreak", Shape::Wrapped, "ab|\rcd", Key::CtrlRight(), "ab\r|cd"},
        MotionCase{"CtrlWithThePlainLeftScan", Shape::OneLine, "one tw|o",
                   Key::WithCtrl(scan::kLeft), "one |two"},
        MotionCase{"CtrlWithThePlainRightScan", Shape::OneLine, "o|ne two",
                   Key::WithCtrl(scan::kRight), "one |two"},
        MotionCase{"CtrlLeftMovesFromTheCursorNotTheSelection", Shape::OneLine, "on[e two|",
                   Key::CtrlLeft(), "one |two"},
        MotionCase{"ShiftCtrlLeftSelectsAWord", Shape::OneLine, "one two|",
                   Key::Shifted(Key::CtrlLeft()), "one |two["},
        MotionCase{"ShiftCtrlRightSelectsAWord", Shape::OneLine, "|one two",
                   Key::Shifted(Key::WithCtrl(scan::kRight)), "[one |two"},

        // Home and End.
        MotionCase{"HomeToTheStart", Shape::OneLine, "abc|", Key::Home(), "|abc"},
        MotionCase{"EndToTheEnd", Shape::OneLine, "|abc", Key::End(), "abc|"},
        MotionCase{"EndInEmptyText", Shape::OneLine, "|", Key::End(), "|"},
        MotionCase{"ShiftHomeSelectsToTheStart", Shape::OneLine, "ab|c", Key::Shifted(Key::Home()),
                   "|ab[c"},
        MotionCase{"ShiftEndSelectsToTheEnd", Shape::OneLine, "a|bc", Key::Shifted(Key::End()),
                   "a[bc|"},
        MotionCase{"HomeToTheStartOfItsLine", Shape::Wrapped, "ab\rcd|", Key::Home(), "ab\r|cd"},
        MotionCase{"EndToTheEndOfItsLine", Shape::Wrapped, "a|b\rcd", Key::End(), "ab|\rcd"},
        // "one two three" is shown as "one two " and "three".
        MotionCase{"HomeToTheStartOfTheShownLine", Shape::Wrapped, "one two th|ree", Key::Home(),
                   "one two |three"},
        MotionCase{"EndToTheEndOfTheShownLine", Shape::Wrapped, "o|ne two three", Key::End(),
                   "one two |three"},
        MotionCase{"EndOfALineThatDoesNotWrap", Shape::Unwrapped, "o|ne two three", Key::End(),
                   "one two three|"},
        MotionCase{"CtrlHome", Shape::Wrapped, "a\rb|c", kCtrlHome, "|a\rbc"},
        MotionCase{"CtrlWithThePlainHomeScan", Shape::Wrapped, "a\rb|c", Key::WithCtrl(scan::kHome),
                   "|a\rbc"},
        MotionCase{"CtrlEnd", Shape::Wrapped, "|a\rbc", Key::CtrlEnd(), "a\rbc|"},
        MotionCase{"CtrlWithThePlainEndScan", Shape::Wrapped, "|a\rbc", Key::WithCtrl(scan::kEnd),
                   "a\rbc|"},
        MotionCase{"CtrlEndPastTheShownLine", Shape::Wrapped, "|one two three", Key::CtrlEnd(),
                   "one two three|"},
        MotionCase{"ShiftCtrlEndSelectsTheRest", Shape::Wrapped, "a|\rbc",
                   Key::Shifted(Key::CtrlEnd()), "a[\rbc|"},

        // Up and Down keep the column where the line is long enough.
        MotionCase{"DownKeepsTheColumn", Shape::Wrapped, "a|bc\rdef", Key::Down(), "abc\rd|ef"},
        MotionCase{"UpKeepsTheColumn", Shape::Wrapped, "abc\rde|f", Key::Up(), "ab|c\rdef"},
        MotionCase{"DownToAShorterLineStopsAtItsEnd", Shape::Wrapped, "abc|\rd\refg", Key::Down(),
                   "abc\rd|\refg"},
        MotionCase{"DownIntoAWrappedLine", Shape::Wrapped, "one |two three", Key::Down(),
                   "one two thre|e"},
        MotionCase{"UpOnTheFirstLineStays", Shape::Wrapped, "a|bc\rd", Key::Up(), "a|bc\rd"},
        MotionCase{"DownOnTheLastLineStays", Shape::Wrapped, "ab\rc|d", Key::Down(), "ab\rc|d"},
        MotionCase{"DownInEmptyText", Shape::Wrapped, "|", Key::Down(), "|"},
        MotionCase{"ShiftDownSelectsAcrossTheBreak", Shape::Wrapped, "a|bc\rdef",
                   Key::Shifted(Key::Down()), "a[bc\rd|ef"},
        MotionCase{"ShiftUpSelectsBack", Shape::Wrapped, "abc\rde|f", Key::Shifted(Key::Up()),
                   "ab|c\rde[f"},

        // Pages are the three rows shown; the view moves with the cursor.
        MotionCase{"PageDown", Shape::Wrapped, "|a\rb\rc\rd\re\rf\rg", Key::PageDown(),
                   "a\rb\rc\r|d\re\rf\rg", 3},
        MotionCase{"PageDownNearTheEndStopsOnTheLastLine", Shape::Wrapped, "a\rb\rc\rd\re\r|f\rg",
                   Key::PageDown(), "a\rb\rc\rd\re\rf\r|g", 4},
        MotionCase{"PageUp", Shape::Wrapped, "a\rb\rc\rd\re\rf\r|g", Key::PageUp(),
                   "a\rb\rc\r|d\re\rf\rg", 1},
        MotionCase{"PageUpNearTheStartStopsOnTheFirstLine", Shape::Wrapped, "a\r|b\rc\rd",
                   Key::PageUp(), "|a\rb\rc\rd", 0},
        MotionCase{"PageDownKeepsTheColumn", Shape::Wrapped, "a|bc\rd\re\rfgh", Key::PageDown(),
                   "abc\rd\re\rf|gh", 1},
        MotionCase{"PageDownInEmptyText", Shape::Wrapped, "|", Key::PageDown(), "|"},
        MotionCase{"ShiftPageDownSelects", Shape::Wrapped, "|a\rb\rc\rd",
                   Key::Shifted(Key::PageDown()), "[a\rb\rc\r|d", 1},

        // A one-line box leaves the line and page keys to the form.
        MotionCase{"OneLineTakesNoUp", Shape::OneLine, "a|bc", Key::Up(), "a|bc", 0, false},
        MotionCase{"OneLineTakesNoDown", Shape::OneLine, "a|bc", Key::Down(), "a|bc", 0, false},
        MotionCase{"OneLineTakesNoPageUp", Shape::OneLine, "a|bc", Key::PageUp(), "a|bc", 0, false},
        MotionCase{"OneLineTakesNoPageDown", Shape::OneLine, "a|bc", Key::PageDown(), "a|bc", 0,
                   false}),
    [](const ::testing::TestParamInfo<MotionCase>& testInfo) { return testInfo.param.name; });

}  // namespace
}  // namespace tallimo::forms
