/*
 * Drives NEWKEY, the single-field editor, with scripted keys and mouse clicks on a headless
 * screen, and checks the returned text, the two exit codes, the changed flag, the beeps and the
 * cells drawn. Input is pushed first; then Edit runs a visit that a scripted key or button ends,
 * while EditUntilDry lets the script run out so the screen can be examined in the middle of a
 * visit. Both fill in a fresh layout and value, but the editor state lives as long as the fixture,
 * so insert mode passes from one visit to the next within a test. Screen positions are 1-based.
 */
#include "editing/field_editor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "calendar/screen/screen.h"
#include "editing/editing_test_support.h"
#include "platform/headless/headless_platform.h"
#include "platform/program_exit.h"
#include "support/keys.h"
#include "support/screen_text.h"

namespace tallimo::editing {
namespace {

// The event panel's title field (window 41, layout value 70) and its days field.
const FieldLayout kTitleField{20, 2, 41, 5, 0, 3, 14, 3, 70};
// The window covers columns 64 to 66, behind the two label characters at 62, and the marker cell
// is column 67.
const FieldLayout kDaysField{20, 62, 3, 4, 0, 3, 14, 3, 3};
const std::string kLabel = "\x04 ";
constexpr int kTitleWindow = 4;  // col + label: the window's first column
// 4 + 41 = 45, the cell just behind the window. The cursor rests there when it stands behind the
// last visible character.
constexpr int kTitleMarker = kTitleWindow + 41;

// The codes start at -1, a value that no test here expects, so a code NEWKEY failed to set cannot
// pass for the valid code 0.
struct FieldResult {
    std::string value;
    std::int16_t moveCode = -1;
    std::int16_t exitCode = -1;
    bool eventsChanged = false;
};

class FieldEditorTest : public ::testing::Test {
  protected:
    // The context is made from the platform, which is declared before it and so is already
    // constructed here and destroyed after it.
    FieldEditorTest() { ctx = testing_support::MakeContext(platform); }

    // One NEWKEY call on a single-field form holding `value`, with the keys already pushed.
    FieldResult Edit(const FieldLayout& field, const std::string& value) {
        // Layout and value are replaced on each call, but state is not, so insert mode left on by
        // one visit is still on in the next.
        layout = {field};
        values = {value};
        FieldResult result;
        NEWKEY(state, layout, labels, values, 1, result.moveCode, result.exitCode,
               result.eventsChanged, ctx);
        result.value = values[0];
        return result;
    }

    // Runs a visit until the script runs dry, to look at the screen while the field is
    // still being edited.
    void EditUntilDry(const FieldLayout& field, const std::string& value) {
        layout = {field};
        values = {value};
        std::int16_t move = 0;
        std::int16_t exit = 0;
        bool changed = false;
        // The exception leaves NEWKEY before it reaches any exit, so the screen still shows the
        // active colours, the marker and the cursor. The codes and the changed flag mean nothing
        // here and are dropped.
        EXPECT_THROW(NEWKEY(state, layout, labels, values, 1, move, exit, changed, ctx),
                     ScriptExhausted);
    }

    int Beeps() const { return testing_support::BeepCount(platform); }
    // The screen counts columns from 0; adding 1 makes the result comparable with the layout
    // columns and kTitleWindow.
    int CursorColumn() { return platform.Screen().CursorColumn() + 1; }

    HeadlessPlatform platform;
    calendar::ScreenContext ctx;
    FieldEditorState state;
    std::vector<FieldLayout> layout;
    std::vector<std::string> labels{kLabel};
    std::vector<std::string> values;
};

using test::Key;
using test::Push;
using test::from_one::RowBytes;

// The layout value 70 allows 69 characters. The Z is the seventieth: it beeps and is dropped, and
// the text before it stays whole.
TEST_F(FieldEditorTest, SixtyNinthCharacterIsAcceptedAndSeventiethBeeps) {
    const std::string sixtyNine = testing_support::Letters(69);
    platform.PushText(sixtyNine + "Z");
    Push(platform, {Key::Enter()});
    const FieldResult result = Edit(kTitleField, "");
    EXPECT_EQ(result.value, sixtyNine);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(result.eventsChanged);
}

TEST_F(FieldEditorTest, CursorReachesMarkerCellAfterFortyFirstCharacterThenWindowScrolls) {
    const std::string text = testing_support::Letters(50);
    platform.PushText(text.substr(0, 41));
    EditUntilDry(kTitleField, "");
    EXPECT_EQ(RowBytes(platform.Screen(), 20, kTitleWindow, 41), text.substr(0, 41));
    EXPECT_EQ(CursorColumn(), kTitleMarker);

    // Each further character moves the view one cell: after 45 the window starts at cell 5
    // and the cursor stays on the marker cell.
    platform.PushText(text.substr(0, 45));
    // This visit starts again from an empty value, so all 45 letters are typed anew. Cells 5 to 45
    // are then in view, which is substr(4, 41).
    EditUntilDry(kTitleField, "");
    EXPECT_EQ(RowBytes(platform.Screen(), 20, kTitleWindow, 41), text.substr(4, 41));
    EXPECT_EQ(CursorColumn(), kTitleMarker);
}

// In CP437 byte 0x1A is a right arrow and 0x04 a diamond. The title can hold 69 characters in a
// window of 41, so it scrolls; the days field has three cells for three characters. Its marker is
// at 62 + 2 + 3 = 67.
TEST_F(FieldEditorTest, MarkerCellShowsArrowForScrollingFieldAndDiamondOtherwise) {
    EditUntilDry(kTitleField, "");
    EXPECT_EQ(RowBytes(platform.Screen(), 20, kTitleMarker, 1), "\x1A");
    EditUntilDry(kDaysField, "");
    EXPECT_EQ(RowBytes(platform.Screen(), 20, 67, 1), "\x04");
    EXPECT_TRUE(platform.Screen().CursorVisible());
}

TEST_F(FieldEditorTest, EnteringPutsTheCursorBehindTheText) {
    struct Case {
        std::string value;
        int column;
    };
    // Trailing blanks do not count as text: "Dentist   " puts the cursor in the same column as
    // "Dentist", and a value of blanks alone puts it on the first cell. With 41 letters the window
    // is full and the cursor lands on the marker cell, 4 + 41 = 45.
    for (const Case& c : {Case{"Dentist", kTitleWindow + 7}, Case{"Dentist   ", kTitleWindow + 7},
                          Case{"   ", kTitleWindow}, Case{"", kTitleWindow},
                          Case{testing_support::Letters(41), kTitleMarker}}) {
        EditUntilDry(kTitleField, c.value);
        EXPECT_EQ(CursorColumn(), c.column) << '"' << c.value << '"';
    }
}

// One key that ends a visit, with the codes it must give. With exit code 0 the move code tells the
// keys apart: 4 for Enter and Tab, 5 for Shift-Tab, 2 for Up, 0 for Down. The keys with an exit
// code of their own give move code 1.
struct ExitCase {
    const char* name;
    KeyEvent key;
    std::int16_t exitCode;
    std::int16_t moveCode;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
// messages instead of the bytes of the struct.
void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldExitTest : public FieldEditorTest, public ::testing::WithParamInterface<ExitCase> {};

// The value comes in with two trailing blanks and goes out without them, yet the changed flag
// stays false: trimming on exit does not count as an edit.
TEST_P(FieldExitTest, ExitKeyGivesItsCodesAndTrimsTrailingBlanks) {
    Push(platform, {GetParam().key});
    const FieldResult result = Edit(FieldLayout{20, 69, 8, 5, 0, 3, 14, 3, 8}, "Yearly  ");
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_EQ(result.moveCode, GetParam().moveCode);
    EXPECT_EQ(result.value, "Yearly");
    EXPECT_FALSE(result.eventsChanged);
}

// The last argument turns each case name into part of the test name, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    AllExits, FieldExitTest,
    ::testing::Values(ExitCase{"Enter", Key::Enter(), 0, 4}, ExitCase{"Tab", Key::Tab(), 0, 4},
                      ExitCase{"ShiftTab", Key::ShiftTab(), 0, 5}, ExitCase{"Up", Key::Up(), 0, 2},
                      ExitCase{"Down", Key::Down(), 0, 0}, ExitCase{"Esc", Key::Esc(), 1, 1},
                      ExitCase{"F10", Key::F(10), 2, 1},
                      ExitCase{"CtrlPageDown", Key::CtrlPageDown(), 4, 1},
                      ExitCase{"F1", Key::F(1), 5, 1}, ExitCase{"F4", Key::F(4), 6, 1},
                      ExitCase{"F2", Key::F(2), 7, 1}, ExitCase{"F6", Key::F(6), 9, 1},
                      ExitCase{"F7", Key::F(7), 10, 1}, ExitCase{"F8", Key::F(8), 11, 1},
                      ExitCase{"PageDown", Key::PageDown(), 13, 1},
                      ExitCase{"PageUp", Key::PageUp(), 14, 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(FieldEditorTest, MouseButtonsLeaveWithTheirCodesAndThePositionInTheContext) {
    struct Case {
        std::uint8_t button;
        std::int16_t exitCode;
    };
    for (const Case& c : {Case{kButtonLeft, 15}, Case{kButtonRight, 16}}) {
        testing_support::Click(platform, 25, 60, c.button);
        const FieldResult result = Edit(kTitleField, "Dentist  ");
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.moveCode, 0);
        EXPECT_EQ(result.value, "Dentist");
        // The click position comes back in the context fields that are named for a key: the row in
        // ascii and the column in scan.
        EXPECT_EQ(ctx.ascii, 25);
        EXPECT_EQ(ctx.scan, 60);
    }
}

// Leaving over an edge gives the same codes as the matching key: 5 on the left like Shift-Tab, 4
// on the right like Tab.
TEST_F(FieldEditorTest, LeftOnFirstCellAndRightPastLastCellLeaveTheField) {
    Push(platform, {Key::Home(), Key::Left()});
    FieldResult left = Edit(kDaysField, "7");
    EXPECT_EQ(left.exitCode, 0);
    EXPECT_EQ(left.moveCode, 5);

    // Days field: three cells; the cursor starts behind "7" on cell 2.
    Push(platform, {Key::Right(), Key::Right(), Key::Right()});
    FieldResult right = Edit(kDaysField, "7");
    EXPECT_EQ(right.exitCode, 0);
    EXPECT_EQ(right.moveCode, 4);
    EXPECT_EQ(right.value, "7");  // the blanks Right added are trimmed
}

// One editing sequence on the title field. The test adds the closing Enter itself, so inputs must
// not contain a key that leaves the field.
struct EditCase {
    const char* name;
    std::string value;  // on entry
    std::vector<test::Input> inputs;
    std::string expected;
    int beeps;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldEditingTest : public FieldEditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FieldEditingTest, KeysEditTheText) {
    const EditCase& c = GetParam();
    test::PushInputs(platform, c.inputs);
    Push(platform, {Key::Enter()});
    const FieldResult result = Edit(kTitleField, c.value);
    EXPECT_EQ(result.value, c.expected);
    EXPECT_EQ(Beeps(), c.beeps);
}

using test::Input;

// Text is overwritten unless Insert was pressed. On "ab" the cursor enters on cell 3; Right turns
// that cell into a blank and moves to cell 4, so "c" gives "ab c". In "Lunch" two Lefts go from
// cell 6 to cell 4, and Backspace removes the "n" in cell 3, giving "Luch". In "Lunch with Ann"
// Ctrl-Right stops on the "w", Ctrl-End cuts from there, and the blank left behind "Lunch" is
// trimmed on exit. Each refused key beeps once, so the seven control keys of the last case make
// seven beeps.
INSTANTIATE_TEST_SUITE_P(
    Keys, FieldEditingTest,
    ::testing::Values(
        EditCase{
            "RightAtEndThenCharacterLeavesABlank", "ab", {Key::Right(), Input("c")}, "ab c", 0},
        EditCase{"OverwriteFromHome", "Lunch", {Key::Home(), Input("Br")}, "Brnch", 0},
        EditCase{
            "InsertFromHome", "Lunch", {Key::Home(), Key::Insert(), Input("A ")}, "A Lunch", 0},
        EditCase{"BackspaceInTheMiddle",
                 "Lunch",
                 {Key::Left(), Key::Left(), Key::Backspace()},
                 "Luch",
                 0},
        EditCase{"BackspaceOnFirstCellBeeps", "Lunch", {Key::Home(), Key::Backspace()}, "Lunch", 1},
        EditCase{"DeleteUnderCursor", "Lunch", {Key::Home(), Key::Delete()}, "unch", 0},
        EditCase{"DeleteBehindTextBeeps", "Lunch", {Key::Delete()}, "Lunch", 1},
        EditCase{"CtrlEndCutsTheRest",
                 "Lunch with Ann",
                 {Key::Home(), Key::CtrlRight(), Key::CtrlEnd()},
                 "Lunch",
                 0},
        EditCase{"CtrlRightGoesToNextWord",
                 "one two three",
                 {Key::Home(), Key::CtrlRight(), Key::CtrlRight(), Input("X")},
                 "one two Xhree",
                 0},
        EditCase{"CtrlRightOnLastWordActsAsEnd",
                 "one two",
                 {Key::Home(), Key::CtrlRight(), Key::CtrlRight(), Input("!")},
                 "one two!",
                 0},
        EditCase{"CtrlLeftGoesToPreviousWord",
                 "one two three",
                 {Key::CtrlLeft(), Key::CtrlLeft(), Input("X")},
                 "one Xwo three",
                 0},
        EditCase{"CtrlLeftOnFirstCellBeeps", "one", {Key::Home(), Key::CtrlLeft()}, "one", 1},
        EditCase{
            "EndSkipsTrailingBlanks", "ab   ", {Key::Home(), Key::End(), Input("c")}, "abc", 0},
        EditCase{"BlankValueKeepsCursorOnFirstCell", "   ", {Input("x")}, "x", 0},
        EditCase{"CommaAndQuoteAreRefusedInClassFive", "", {Input("a,b\"c")}, "abc", 2},
        EditCase{"OtherExtendedKeysDoNothing", "ab", {Key::F(3), Input("c")}, "abc", 0},
        EditCase{"ACharacterTheCodePageLacksBeeps", "ab", {Key::Unmapped(), Input("c")}, "abc", 1},
        EditCase{"ControlKeysWithoutAUseBeep",
                 "ab",
                 {Key::Ctrl('S'), Key::Ctrl('A'), Key::Ctrl('Z'), Key::Ctrl('G'), Key::Ctrl('J'),
                  KeyEvent{43, 28, kShiftCtrl}, KeyEvent{12, 31, kShiftCtrl}, Input("c")},
                 "abc",
                 7}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// With all 69 cells taken, an insert would push the last letter out of the field. The key is
// refused with a beep instead, so no typed text is lost.
TEST_F(FieldEditorTest, InsertModeRefusesWhenTheLastCellHoldsACharacter) {
    const std::string full = testing_support::Letters(69);
    Push(platform, {Key::Home(), Key::Insert()});
    platform.PushText("x");
    Push(platform, {Key::Enter()});
    const FieldResult result = Edit(kTitleField, full);
    EXPECT_EQ(result.value, full);
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(FieldEditorTest, InsertModePushesABlankInTheLastCellOutOfTheText) {
    // 68 letters and a blank fill the field; the blank is pushed out by an insert.
    const std::string letters = testing_support::Letters(68);
    // Right creates the blank in cell 69 before Home goes back to the start. The result is 1 + 68
    // = 69 characters, exactly the maximum.
    Push(platform, {Key::Right(), Key::Home(), Key::Insert()});
    platform.PushText("x");
    Push(platform, {Key::Enter()});
    const FieldResult result = Edit(kTitleField, letters);
    EXPECT_EQ(result.value, "x" + letters);
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(FieldEditorTest, InsertModeRefusesACharacterBehindTheLastCell) {
    // Right behind 68 letters makes cell 69 a blank and puts the cursor on cell 70, where an
    // inserted character would fall outside the text.
    const std::string letters = testing_support::Letters(68);
    Push(platform, {Key::Right(), Key::Insert()});
    platform.PushText("x");
    Push(platform, {Key::Enter()});
    const FieldResult result = Edit(kTitleField, letters);
    EXPECT_EQ(result.value, letters);
    EXPECT_EQ(Beeps(), 1);
}

// The flag follows the key and not its effect: Backspace sets it even where nothing can be
// deleted. A true flag therefore does not prove that the text differs.
TEST_F(FieldEditorTest, BackspaceOnFirstCellBeepsAndStillMarksTheEventsChanged) {
    Push(platform, {Key::Home(), Key::Backspace(), Key::Enter()});
    const FieldResult result = Edit(kTitleField, "Dentist");
    EXPECT_EQ(result.value, "Dentist");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(result.eventsChanged);
}

TEST_F(FieldEditorTest, CursorMovesAloneDoNotMarkTheEventsChanged) {
    Push(platform,
         {Key::Home(), Key::Right(), Key::CtrlRight(), Key::End(), Key::Left(), Key::Enter()});
    EXPECT_FALSE(Edit(kTitleField, "Dentist at ten").eventsChanged);
}

// A full field does not move on by itself: after the third digit the visit continues, further keys
// beep, and it ends only with Enter.
TEST_F(FieldEditorTest, DaysFieldRefusesLettersAndStopsAtThreeDigits) {
    platform.PushText("1a2345");
    Push(platform, {Key::Enter()});
    const FieldResult result = Edit(kDaysField, "");
    EXPECT_EQ(result.value, "123");
    EXPECT_EQ(Beeps(), 3);  // the letter, then 4 and 5 beyond the third cell
}

TEST_F(FieldEditorTest, CharacterClassesTwoAndThreeStoreUpperCase) {
    struct Case {
        std::int16_t characterClass;
        std::string typed;
        std::string expected;
        int beeps;
    };
    // Class 2 keeps the hyphen but refuses byte 0x82, class 3 refuses the hyphen and keeps the
    // digit, and class 0 takes everything typed here without changing its case. Each refusal is
    // one beep.
    for (const Case& c : {Case{2, "ab-c\x82", "AB-C", 1}, Case{3, "ab-c9", "ABC9", 1},
                          Case{0, "a,\"\x82", "a,\"\x82", 0}}) {
        // Tones add up on the platform, so without this the beeps of the earlier classes would be
        // counted again.
        platform.ClearTones();
        platform.PushText(c.typed);
        Push(platform, {Key::Enter()});
        const FieldResult result =
            Edit(FieldLayout{5, 2, 10, c.characterClass, 0, 3, 14, 3, 0}, "");
        EXPECT_EQ(result.value, c.expected) << "class " << c.characterClass;
        EXPECT_EQ(Beeps(), c.beeps) << "class " << c.characterClass;
    }
}

TEST_F(FieldEditorTest, CtrlDAbandonsTheTypingAndTheNextVisitStartsFromTheStoredValue) {
    platform.PushText("xyz");
    Push(platform, {Key::Backspace(), Key::Ctrl('d')});
    const FieldResult abandoned = Edit(kTitleField, "Dentist");
    EXPECT_EQ(abandoned.exitCode, 12);
    EXPECT_EQ(abandoned.moveCode, 0);
    EXPECT_EQ(abandoned.value, "Dentist");

    Push(platform, {Key::Enter()});
    // NEWKEY is called directly because Edit would store "Dentist" in values again and hide any
    // typing that Ctrl-D had left there.
    layout = {kTitleField};
    std::int16_t move = 0;
    std::int16_t exit = 0;
    bool changed = false;
    NEWKEY(state, layout, labels, values, 1, move, exit, changed, ctx);
    EXPECT_EQ(values[0], "Dentist");
    // The eighth cell is where the abandoned "x" stood, so comparing eight cells shows that the
    // typing has gone from the screen too.
    EXPECT_EQ(RowBytes(platform.Screen(), 20, kTitleWindow, 8), "Dentist ");
}

// Enter leaves insert mode and the block cursor on; Esc clears both. The mode is kept in state,
// which is why the three visits must run in this order on the same fixture.
TEST_F(FieldEditorTest, InsertModeAndBlockCursorSurviveBetweenFieldsUntilEsc) {
    Push(platform, {Key::Insert(), Key::Enter()});
    Edit(kTitleField, "Dentist");
    EXPECT_TRUE(state.insertMode);
    EXPECT_EQ(platform.Screen().Shape(), CursorShape::Block);

    // The next field inserts: "7" typed in front of "14" gives "714".
    Push(platform, {Key::Home()});
    platform.PushText("7");
    Push(platform, {Key::Esc()});
    const FieldResult next = Edit(kDaysField, "14");
    EXPECT_EQ(next.value, "714");
    EXPECT_FALSE(state.insertMode);
    EXPECT_EQ(platform.Screen().Shape(), CursorShape::Underline);

    // And the field after that overwrites again.
    Push(platform, {Key::Home()});
    platform.PushText("3");
    Push(platform, {Key::Enter()});
    EXPECT_EQ(Edit(kDaysField, "14").value, "34");
}

TEST_F(FieldEditorTest, LeavingShowsLabelAndValueInDoneColoursAndBlanksTheMarker) {
    platform.PushText("Dentist");
    Push(platform, {Key::Tab()});
    Edit(kTitleField, "");
    // 14 and 3 are the last two colour values of the title layout, the pair used once a field is
    // left.
    const unsigned char done = MakeAttribute(14, 3);
    EXPECT_EQ(RowBytes(platform.Screen(), 20, 2, 9), kLabel + "Dentist");
    // Columns 2 and 3 are the label, 4 and 10 the first and last letter of "Dentist", and 44 the
    // last window cell, which must be coloured although it is blank.
    for (int column : {2, 3, 4, 10, 44}) {
        EXPECT_EQ(test::from_one::AttributeAt(platform.Screen(), 20, column), done) << column;
    }
    EXPECT_EQ(RowBytes(platform.Screen(), 20, kTitleMarker, 1), " ");
}

// On entry the cursor stands behind letter 60, so cells 20 to 60 are in view. Leaving must turn
// the window back to cells 1 to 41.
TEST_F(FieldEditorTest, LongValueIsShownFromItsStartWhenTheFieldIsLeft) {
    const std::string text = testing_support::Letters(60);
    Push(platform, {Key::Enter()});
    Edit(kTitleField, text);
    EXPECT_EQ(RowBytes(platform.Screen(), 20, kTitleWindow, 41), text.substr(0, 41));
}

TEST_F(FieldEditorTest, ScrolledWindowFollowsLeftAndHome) {
    const std::string text = testing_support::Letters(60);
    // Entering puts the cursor on the marker with cells 20..60 in view; the 42nd Left
    // steps from cell 20 on the first column to cell 19 and scrolls the view one cell.
    std::vector<Input> inputs(42, Input(Key::Left()));
    test::PushInputs(platform, inputs);
    EditUntilDry(kTitleField, text);
    EXPECT_EQ(RowBytes(platform.Screen(), 20, kTitleWindow, 41), text.substr(18, 41));
    EXPECT_EQ(CursorColumn(), kTitleWindow);

    Push(platform, {Key::Home()});
    EditUntilDry(kTitleField, text);
    EXPECT_EQ(RowBytes(platform.Screen(), 20, kTitleWindow, 41), text.substr(0, 41));
    EXPECT_EQ(CursorColumn(), kTitleWindow);
}

TEST_F(FieldEditorTest, BackspaceLeftOfTheWindowKeepsTheWindowAndCursor) {
    const std::string text = testing_support::Letters(60);
    // 41 Lefts put the cursor on the window's first column (cell 20); Backspace deletes
    // cell 19, which lies outside the window.
    std::vector<Input> inputs(41, Input(Key::Left()));
    inputs.push_back(Key::Backspace());
    test::PushInputs(platform, inputs);
    EditUntilDry(kTitleField, text);
    // Text and window start both move down by one: the window now starts at cell 19, which holds
    // what was letter 20. The visible letters are therefore the same as before, substr(19, 41).
    EXPECT_EQ(RowBytes(platform.Screen(), 20, kTitleWindow, 41), text.substr(19, 41));
    EXPECT_EQ(CursorColumn(), kTitleWindow);

    // The visit before ended by exception, so the whole script is played again with two more
    // inputs. Q overwrites cell 19, now the old letter 20: 18 letters, Q and the last 40 remain,
    // 59 in all.
    inputs.push_back(Input("Q"));
    inputs.push_back(Key::Enter());
    test::PushInputs(platform, inputs);
    EXPECT_EQ(Edit(kTitleField, text).value, text.substr(0, 18) + "Q" + text.substr(20));
}

TEST_F(FieldEditorTest, RandomEditingKeepsCursorInItsWindowAndTextWithinItsLength) {
    // Long random runs of the editing keys, in both modes, on the scrolling title field and
    // the short days field: the cursor never leaves the window and its marker cell, and the
    // stored text never exceeds the field's maximum.
    const std::vector<KeyEvent> keys{
        Key::Left(),   Key::Right(),    Key::Home(),      Key::End(),     Key::Backspace(),
        Key::Delete(), Key::CtrlLeft(), Key::CtrlRight(), Key::CtrlEnd(), Key::Insert(),
        {57, ' ', 0},  {30, 'a', 0},    {2, '1', 0},      {48, 'b', 0}};
    // The fixed seed repeats the same key sequence on each run with the same standard library, so
    // a failure can be reproduced.
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 1);
    for (const FieldLayout& field : {kTitleField, kDaysField}) {
        const int window = field.col + 2;
        for (int run = 0; run < 40; ++run) {
            for (int k = 0; k < 300; ++k) {
                const KeyEvent key = keys[pick(random)];
                // Left on cell 1 and Right past the end leave the field; the run goes on
                // in a new visit, as in the panel.
                Push(platform, {key});
            }
            // "12 ab" has five characters, more than the days field holds, so those runs also
            // check that an oversized starting value comes back within the maximum.
            std::string value = run % 2 == 0 ? "" : "12 ab";
            // Visits until the script runs dry, which happens inside the last one, while
            // its cursor is shown.
            for (;;) {
                // A finished visit hands its text to the next one. The loop ends because the 300
                // keys run out, and the last visit then throws with its cursor still on the screen
                // for the checks below.
                try {
                    value = Edit(field, value).value;
                } catch (const ScriptExhausted&) {
                    break;
                }
                ASSERT_LE(static_cast<int>(value.size()), MaximumLength(field));
            }
            EXPECT_GE(CursorColumn(), window);
            // The upper bound includes the marker cell: 4 to 45 for the title field, 64 to 67 for
            // the days field.
            EXPECT_LE(CursorColumn(), window + field.Lgth);
        }
    }
}

// The layout value 30 gives a length of 29, less than the window of 41. No key is pushed, so the
// check has to come before the first read; otherwise ScriptExhausted would escape and fail the
// test.
TEST_F(FieldEditorTest, LayoutShorterThanItsWindowEndsTheProgramWithTheMessage) {
    try {
        Edit(FieldLayout{20, 2, 41, 5, 0, 3, 14, 3, 30}, "");
        FAIL() << "no ProgramExit";
    } catch (const ProgramExit& stop) {
        EXPECT_EQ(stop.message, "NEWKEY.BAS - ActualLength ( 29 ) is less than Lgth( 41 )");
    }
    EXPECT_TRUE(platform.Tones().back().bell);
}

// Class 1 is not noticed on entry; the program ends only when a typed character has to be checked
// against it. The last tone here is 1000 Hz and not the bell that a bad length gives.
TEST_F(FieldEditorTest, UnknownCharacterClassEndsTheProgramWhenACharacterIsTyped) {
    platform.PushText("a");
    try {
        Edit(FieldLayout{20, 2, 10, 1, 0, 3, 14, 3, 0}, "");
        FAIL() << "no ProgramExit";
    } catch (const ProgramExit& stop) {
        EXPECT_EQ(stop.message.substr(0, 35), "Wrong Variable Type,  VARTYP bad...");
    }
    EXPECT_EQ(platform.Tones().back(), (HeadlessPlatform::ToneRecord{1000, 6, false}));
}

}  // namespace
}  // namespace tallimo::editing
