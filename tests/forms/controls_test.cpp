// Option buttons, check boxes, scroll bars, list boxes and picture boxes.

#include <string>
#include <vector>

#include "forms/painter.h"
#include "forms_fixture.h"

namespace tallimo::forms {
namespace {

using ControlsTest = FormsTest;

// Two frames of option buttons, as the Options window has them.
struct OptionsLike {
    explicit OptionsLike(Application& app) : form(app, "FrmOptions") {
        form.Width = 60;
        form.Height = 14;
        FrameDisplay.Top = 1;
        FrameDisplay.Left = 1;
        FrameDisplay.Height = 6;
        FrameDisplay.Width = 25;
        FrameSound.Top = 1;
        FrameSound.Left = 30;
        FrameSound.Height = 6;
        FrameSound.Width = 25;
        OptUpperCase.Top = 1;
        OptLowerCase.Top = 2;
        OptAsEntered.Top = 3;
        for (OptionButton* button :
             {&OptUpperCase, &OptLowerCase, &OptAsEntered, &OptSoundOn, &OptSoundOff}) {
            button->Left = 1;
            button->Width = 16;
        }
        OptSoundOn.Top = 1;
        OptSoundOff.Top = 2;
        ChkSoundTodayEvent.Top = 3;
        ChkSoundTodayEvent.Left = 1;
        ChkSoundTodayEvent.Width = 22;
        // An option button that is on has the value -1, one that is off 0. One button in each
        // frame starts on, and the tests count from that state.
        OptAsEntered.SetValue(-1);
        OptSoundOff.SetValue(-1);
    }
    // Members are built in the order of their declaration, and each control is handed its parent,
    // so the form comes before the frames and each frame before its buttons.
    Form form;
    Frame FrameDisplay{form, "FrameDisplay", "Display Text"};
    OptionButton OptUpperCase{FrameDisplay, "OptUpperCase", "Upper Case"};
    OptionButton OptLowerCase{FrameDisplay, "OptLowerCase", "Lower Case"};
    OptionButton OptAsEntered{FrameDisplay, "OptAsEntered", "As Entered"};
    Frame FrameSound{form, "FrameSound", "Sound"};
    OptionButton OptSoundOn{FrameSound, "OptSoundOn", "On"};
    OptionButton OptSoundOff{FrameSound, "OptSoundOff", "Off"};
    CheckBox ChkSoundTodayEvent{FrameSound, "ChkSoundTodayEvent", "For Today's Events"};

    // The first three values belong to FrameDisplay, the last two to FrameSound, so at most one -1
    // is expected in each part.
    std::vector<int> Values() const {
        return {OptUpperCase.Value(), OptLowerCase.Value(), OptAsEntered.Value(),
                OptSoundOn.Value(), OptSoundOff.Value()};
    }
};

// Each SetValue turns off the button that was on in the same frame and leaves the other frame as
// it was. The 1 given to OptSoundOn reads back as -1.
TEST_F(ControlsTest, OptionButtonsAreExclusiveWithinTheirFrameOnly) {
    OptionsLike window(app);
    EXPECT_EQ(window.Values(), (std::vector<int>{0, 0, -1, 0, -1}));
    window.OptUpperCase.SetValue(-1);
    EXPECT_EQ(window.Values(), (std::vector<int>{-1, 0, 0, 0, -1}));
    window.OptSoundOn.SetValue(1);  // any non-zero value turns it on
    EXPECT_EQ(window.Values(), (std::vector<int>{-1, 0, 0, -1, 0}));
}

TEST_F(ControlsTest, ClickingAnOptionButtonChoosesIt) {
    OptionsLike window(app);
    int clicks = 0;
    window.OptLowerCase.Click = [&] { ++clicks; };
    window.form.Show();
    const CellRect rect = window.OptLowerCase.ScreenRect();
    // Column 5 lies in the caption, behind the four cells of "( ) ", so this also shows that the
    // caption answers clicks and not just the mark. The clicks wait in a queue until RunScript
    // handles them.
    Click(rect.top, rect.left + 5);
    Click(rect.top, rect.left + 5);  // already on: no second Click
    RunScript();
    EXPECT_EQ(window.Values(), (std::vector<int>{0, -1, 0, 0, -1}));
    EXPECT_EQ(window.form.ActiveControl(), &window.OptLowerCase);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, ArrowsMoveWithinTheGroupAndOnlyTheChosenOneIsATabStop) {
    OptionsLike window(app);
    window.form.Show();
    // The form opens on the third button, since the two before it are off and so are no tab stops.
    ASSERT_EQ(window.form.ActiveControl(), &window.OptAsEntered);
    // An arrow moves the focus and the choice together: As Entered, then Upper Case, then Lower
    // Case.
    Push(Key::Down());  // wraps to the first of the group
    Push(Key::Down());
    RunScript();
    EXPECT_EQ(window.Values(), (std::vector<int>{0, -1, 0, 0, -1}));
    EXPECT_EQ(window.form.ActiveControl(), &window.OptLowerCase);

    // Each group gives one stop, its chosen button, while the check box is a stop of its own.
    // Lower Case has taken the place of As Entered because the arrows moved the choice.
    std::vector<std::string> stops;
    for (Control* control : window.form.TabOrder()) {
        if (control->IsTabStopNow() && control->CanTakeFocus()) {
            stops.push_back(control->Name());
        }
    }
    EXPECT_EQ(stops,
              (std::vector<std::string>{"OptLowerCase", "OptSoundOff", "ChkSoundTodayEvent"}));

    // Tab leaves the display group for the chosen sound button, Off, and Up then chooses On. The
    // display group keeps its choice when the focus leaves it.
    Push(Key::Tab());
    Push(Key::Up());
    RunScript();
    EXPECT_EQ(window.Values(), (std::vector<int>{0, -1, 0, -1, 0}));
    EXPECT_EQ(window.form.ActiveControl(), &window.OptSoundOn);
}

TEST_F(ControlsTest, ArrowsSkipDisabledButtons) {
    OptionsLike window(app);
    window.OptUpperCase.Enabled = false;
    window.form.Show();
    // From As Entered the arrow wraps to Upper Case, finds it disabled and goes on to Lower Case
    // in the same key press.
    Push(Key::Down());
    RunScript();
    EXPECT_EQ(window.Values(), (std::vector<int>{0, -1, 0, 0, -1}));
}

TEST_F(ControlsTest, CheckBoxValuesAreOneAndZero) {
    OptionsLike window(app);
    std::vector<int> seen;
    CheckBox& box = window.ChkSoundTodayEvent;
    // The handler reads the value itself, so the list shows that the new value is in place before
    // Click is raised. A check box that is on holds 1, unlike the -1 of an option button.
    box.Click = [&] { seen.push_back(box.Value()); };
    window.form.Show();
    box.SetFocus();
    Push(Key::Space());
    Push(Key::Space());
    const CellRect rect = box.ScreenRect();
    Click(rect.top, rect.left);
    RunScript();
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1}));
    // Setting the value raises Click only when it changes.
    box.SetValue(1);
    // The box already held 1 after the mouse click, so the call before this one adds nothing, and
    // this one adds the 0.
    box.SetValue(0);
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(ControlsTest, DisabledControlsIgnoreClicksAndKeepTheirValues) {
    OptionsLike window(app);
    // Just the frame is disabled. Its buttons and check box keep their own Enabled, yet they must
    // behave as disabled because their parent is.
    window.FrameSound.Enabled = false;
    window.form.Show();
    const CellRect check = window.ChkSoundTodayEvent.ScreenRect();
    const CellRect on = window.OptSoundOn.ScreenRect();
    Click(check.top, check.left);
    Click(on.top, on.left);
    RunScript();
    EXPECT_EQ(window.ChkSoundTodayEvent.Value(), 0);
    EXPECT_EQ(window.Values(), (std::vector<int>{0, 0, -1, 0, -1}));
    EXPECT_FALSE(window.ChkSoundTodayEvent.CanTakeFocus());
}

TEST_F(ControlsTest, OptionAndCheckDrawTheirState) {
    OptionsLike window(app);
    window.ChkSoundTodayEvent.SetValue(1);
    window.form.Show();
    // No events are run in this test, so Refresh brings the screen up to date before its cells are
    // read.
    app.Refresh();
    const CellRect entered = window.OptAsEntered.ScreenRect();
    const CellRect upper = window.OptUpperCase.ScreenRect();
    const CellRect check = window.ChkSoundTodayEvent.ScreenRect();
    // Row takes the first and the last column, both included: 14 characters run from left to left
    // + 13.
    EXPECT_EQ(Row(entered.top, entered.left, entered.left + 13), "(•) As Entered");
    EXPECT_EQ(Row(upper.top, upper.left, upper.left + 13), "( ) Upper Case");
    EXPECT_EQ(Row(check.top, check.left, check.left + 21), "[X] For Today's Events");
    // The frame's caption sits in its top border.
    const CellRect frame = window.FrameDisplay.ScreenRect();
    EXPECT_EQ(Row(frame.top, frame.left, frame.left + 15), "┌ Display Text ─");
}

TEST_F(ControlsTest, TheFocusedCaptionIsHighlightedAndDisabledOnesGreyed) {
    OptionsLike window(app);
    window.OptLowerCase.Enabled = false;
    window.form.Show();
    app.Refresh();
    const TextScreen& screen = platform.Screen();
    ASSERT_EQ(window.form.ActiveControl(), &window.OptAsEntered);
    const CellRect entered = window.OptAsEntered.ScreenRect();
    const CellRect upper = window.OptUpperCase.ScreenRect();
    const CellRect lower = window.OptLowerCase.ScreenRect();
    // The high digit of an attribute is the background and the low one the text colour: 0x70 is
    // black on light grey, 0x07 the same two swapped, 0x78 dark grey on light grey. Column 5 is
    // inside each caption.
    EXPECT_EQ(test::AttributeAt(screen, entered.top, entered.left + 5), 0x07);  // swapped
    EXPECT_EQ(test::AttributeAt(screen, upper.top, upper.left + 5), 0x70);
    EXPECT_EQ(test::AttributeAt(screen, lower.top, lower.left + 5), 0x78);  // dark grey
}

// A form with one scroll bar that runs from 1 to 27 and pages by 14, so two pages from the minimum
// pass the maximum (1, 15, 29) and test the clamping. `changes` holds the value after each Change,
// in order.
struct BarWindow {
    explicit BarWindow(Application& app) : form(app, "frmBars") {
        form.Width = 40;
        form.Height = 14;
        bar.Top = 0;
        bar.Left = 2;
        // Ten rows are an arrow at each end and a track of eight rows between them; the mouse test
        // clicks by these rows.
        bar.Height = 10;
        bar.SetMin(1);
        bar.SetMax(27);
        bar.SetValue(1);
        bar.SmallChange = 1;
        bar.LargeChange = 14;
        // Set last, so that the values given above leave `changes` empty. The handler holds the
        // address of this window, so a copy of the window would still record into the first one.
        bar.Change = [this] { changes.push_back(bar.Value()); };
    }
    Form form;
    VScrollBar bar{form, "vscHelp"};
    std::vector<int> changes;
};

// One run of keys on a fresh bar that stands at 1, with the values that Change must report.
// `changes` can be shorter than `keys`, since a key that leaves the value alone reports nothing.
struct BarCase {
    const char* name;
    std::vector<KeyEvent> keys;
    std::vector<int> changes;
};
// Test output names the case instead of dumping its bytes.
void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture brings the application and the key script, the second base the case from the table.
class ScrollBarKeyTest : public ControlsTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ScrollBarKeyTest, StepsStayWithinTheLimits) {
    BarWindow window(app);
    // The bar is the form's one control, so the keys reach it without a SetFocus.
    window.form.Show();
    for (const KeyEvent& key : GetParam().keys) {
        Push(key);
    }
    RunScript();
    EXPECT_EQ(window.changes, GetParam().changes);
}

// PageDown goes from 1 to 15, then 29 is held at 27, and the third press changes nothing. PageUp
// from 27 gives 13, then -1 is held at 1. The case names become parts of the test names, so they
// must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, ScrollBarKeyTest,
    ::testing::Values(BarCase{"UpAtTheMinimumDoesNothing", {Key::Up()}, {}},
                      BarCase{"DownSteps", {Key::Down(), Key::Down()}, {2, 3}},
                      BarCase{"PageDownStepsByTheLargeChange",
                              {Key::PageDown(), Key::PageDown(), Key::PageDown()},
                              {15, 27}},
                      BarCase{"EndAndHome", {Key::End(), Key::End(), Key::Home()}, {27, 1}},
                      BarCase{"PageUpStopsAtTheMinimum",
                              {Key::End(), Key::PageUp(), Key::PageUp()},
                              {27, 13, 1}}),
    [](const ::testing::TestParamInfo<BarCase>& testInfo) { return testInfo.param.name; });

TEST_F(ControlsTest, ScrollBarValueIsClampedAndChangeRaisedOnlyOnChange) {
    BarWindow window(app);
    // 40 is held at the maximum, 27. The second call ends on the same value and raises nothing,
    // and -5 is then held at the minimum, 1.
    window.bar.SetValue(40);
    window.bar.SetValue(40);
    window.bar.SetValue(-5);
    window.bar.SetMax(20);  // value 1 stays
    window.bar.SetValue(20);
    window.bar.SetMax(5);  // pulls the value down with it
    window.bar.SetMin(8);  // a maximum below the minimum counts as the minimum
    // Seven calls give five changes. Moving a limit raises Change as well, but only when it moves
    // the value: SetMax(20) leaves 1 alone, SetMax(5) takes 20 to 5, SetMin(8) takes 5 to 8.
    EXPECT_EQ(window.changes, (std::vector<int>{27, 1, 20, 5, 8}));
    EXPECT_EQ(window.bar.Value(), 8);
}

TEST_F(ControlsTest, ScrollBarAnswersTheMouse) {
    BarWindow window(app);
    window.form.Show();
    const CellRect rect = window.bar.ScreenRect();
    // Bottom() is the last row of the bar itself, top + 9 here. The three clicks take the value
    // from 1 to 2, then by a page of 14 to 16, then back to 15.
    Click(rect.Bottom(), rect.left);  // the down arrow
    Click(rect.top + 8, rect.left);   // the track below the thumb: a page
    Click(rect.top, rect.left);       // the up arrow
    // The thumb dragged to the bottom of the track reaches the maximum.
    const int thumb = rect.top + ThumbOffset(rect.height, 1, 27, 15);
    platform.PushMouse(Mouse::Press(thumb, rect.left));
    // Bottom() - 1 is the last row of the track, just above the down arrow. The drag is a single
    // move, so it gives a single change, from 15 to 27.
    platform.PushMouse(Mouse::Move(rect.Bottom() - 1, rect.left, kButtonLeft));
    platform.PushMouse(Mouse::Release(rect.Bottom() - 1, rect.left));
    RunScript();
    EXPECT_EQ(window.changes, (std::vector<int>{2, 16, 15, 27}));
}

TEST_F(ControlsTest, AttachedScrollBarsLieOnTheBorderAndFollowTheForm) {
    Form form(app, "frmHelpMain");
    form.Width = 60;
    form.Height = 19;
    form.Top = 3;
    form.Left = 10;
    HScrollBar hsc(form, "hscHelp");
    VScrollBar vsc(form, "vscHelp");
    hsc.AttachedToBorder = true;
    vsc.AttachedToBorder = true;
    // A rectangle is top, left, height, width. The form's right border is column 10 + 60 - 1 = 69
    // and its bottom border row 3 + 19 - 1 = 21. The bars leave the corners free, so they are 19 -
    // 2 = 17 rows and 60 - 2 = 58 columns long.
    EXPECT_EQ(vsc.ScreenRect(), (CellRect{4, 69, 17, 1}));
    EXPECT_EQ(hsc.ScreenRect(), (CellRect{21, 11, 1, 58}));
    EXPECT_EQ(form.ClientHeight(), 17);
    EXPECT_EQ(form.ClientWidth(), 58);
    form.MaxButton = true;
    form.SetWindowState(WindowState::Maximized);
    // Maximized, the form fills the 25 rows and 80 columns of the screen. The bars' places follow
    // from the form's size, with no need to attach them again.
    EXPECT_EQ(vsc.ScreenRect(), (CellRect{1, 79, 23, 1}));
    EXPECT_EQ(hsc.ScreenRect(), (CellRect{24, 1, 1, 78}));
    form.Show();
    app.Refresh();
    EXPECT_EQ(Row(1, 79, 79), "▲");
    EXPECT_EQ(Row(23, 79, 79), "▼");
    EXPECT_EQ(Row(24, 1, 1), "◄");
}

// A form with a sorted list. `chosen` gets the text of the selected item whenever the list raises
// DblClick, which the Enter key does as well as two quick clicks.
struct ListWindow {
    explicit ListWindow(Application& app) : form(app, "frmHelpUtils") {
        form.Width = 55;
        form.Height = 18;
        lstSearch.Top = 2;
        lstSearch.Left = 1;
        // The border takes two of the six rows, so four items show at a time. The scrolling tests
        // build their numbers on these four.
        lstSearch.Height = 6;
        lstSearch.Width = 37;
        lstSearch.Sorted = true;
        lstSearch.DblClick = [this] { chosen.push_back(lstSearch.Text()); };
    }
    Form form;
    ListBox lstSearch{form, "lstSearch"};
    std::vector<std::string> chosen;
};

TEST_F(ControlsTest, SortedListKeepsAlphabeticalOrderWithoutRegardToCase) {
    ListWindow window(app);
    for (const char* topic : {"Options", "contents", "Alarm", "Calendar", "banner", "Options"}) {
        window.lstSearch.AddItem(topic);
    }
    std::vector<std::string> items;
    for (int i = 0; i < window.lstSearch.ListCount(); ++i) {
        items.push_back(window.lstSearch.List(i));
    }
    // Ordering by bytes would put "banner" and "contents" after both "Options". The topic added
    // twice stays in the list twice.
    EXPECT_EQ(items, (std::vector<std::string>{"Alarm", "banner", "Calendar", "contents", "Options",
                                               "Options"}));

    // This list leaves Sorted alone and so keeps the order in which items were added.
    ListBox history(window.form, "lstHistory");
    for (const char* topic : {"C", "B", "A"}) {
        history.AddItem(topic);
    }
    EXPECT_EQ(history.List(0), "C");
    EXPECT_EQ(history.List(2), "A");
}

TEST_F(ControlsTest, DoubleClickChoosesTheItemUnderThePointer) {
    ListWindow window(app);
    for (const char* topic : {"Delta", "Alpha", "Charlie", "Bravo"}) {
        window.lstSearch.AddItem(topic);
    }
    window.lstSearch.SetListIndex(0);
    window.form.Show();
    const CellRect rect = window.lstSearch.ScreenRect();
    // Row 0 of the rectangle is the border, so row 3 holds the third item in sorted order, index
    // 2. The first click selects it and the second makes the pair a double click, which gives one
    // entry in `chosen`, not two.
    Click(rect.top + 3, rect.left + 4);  // Charlie
    Click(rect.top + 3, rect.left + 4);
    RunScript();
    EXPECT_EQ(window.chosen, (std::vector<std::string>{"Charlie"}));
    EXPECT_EQ(window.lstSearch.ListIndex(), 2);
}

TEST_F(ControlsTest, TwoSlowClicksAreNoDoubleClick) {
    ListWindow window(app);
    window.lstSearch.AddItem("Alpha");
    auto now = std::chrono::steady_clock::time_point{};
    // Every reading of the clock is 600 ms after the one before, so the two clicks are too far
    // apart to be a pair, however fast the test runs. They still select the item.
    app.Clock = [&now] { return now += std::chrono::milliseconds(600); };
    window.form.Show();
    const CellRect rect = window.lstSearch.ScreenRect();
    Click(rect.top + 1, rect.left + 2);
    Click(rect.top + 1, rect.left + 2);
    RunScript();
    EXPECT_TRUE(window.chosen.empty());
    EXPECT_EQ(window.lstSearch.ListIndex(), 0);
}

TEST_F(ControlsTest, ListKeysMoveTheSelectionAndScroll) {
    ListWindow window(app);
    for (const char* topic : {"a1", "a2", "b1", "b2", "c1", "c2", "d1", "d2"}) {
        window.lstSearch.AddItem(topic);
    }
    std::vector<int> clicks;
    window.lstSearch.Click = [&] { clicks.push_back(window.lstSearch.ListIndex()); };
    window.form.Show();
    Push(Key::Down());     // none selected: the first
    Push(Key::End());      // the last, scrolled into view
    // The search starts behind the selection and wraps: from index 7 it goes round to b1 at 2, and
    // the next b finds b2 at 3.
    Push(Key::Char('b'));  // the first item with b after the selection
    Push(Key::Char('b'));
    Push(Key::PageUp());
    Push(Key::Enter());
    RunScript();
    // Each key that moves the selection raises Click, also without a mouse: Down 0, End 7, the two
    // letters 2 and 3, PageUp 0. Enter adds no Click; it chooses a1 through DblClick.
    EXPECT_EQ(clicks, (std::vector<int>{0, 7, 2, 3, 0}));
    EXPECT_EQ(window.chosen, (std::vector<std::string>{"a1"}));
    EXPECT_EQ(window.lstSearch.TopIndex(), 0);
    window.lstSearch.SetListIndex(7);
    // Item 7 becomes the last of the four rows, so the first row shows 7 - 3 = 4.
    EXPECT_EQ(window.lstSearch.TopIndex(), 4);
}

TEST_F(ControlsTest, TheListsScrollBarScrollsWithoutChangingTheSelection) {
    ListWindow window(app);  // six rows high: four items show
    for (const char* item : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) {
        window.lstSearch.AddItem(item);
    }
    window.lstSearch.SetListIndex(0);
    window.form.Show();
    const CellRect rect = window.lstSearch.ScreenRect();
    // The scroll bar lies on the list's right border, beside the item rows top + 1 to top + 4. The
    // arrow takes the top index from 0 to 1 and the page of four rows takes it to 5, item "f".
    Click(rect.top + 4, rect.Right());  // the down arrow
    Click(rect.top + 3, rect.Right());  // the track below the thumb: a page
    RunScript();
    EXPECT_EQ(window.lstSearch.TopIndex(), 5);
    EXPECT_EQ(window.lstSearch.ListIndex(), 0);
    EXPECT_EQ(Row(rect.top + 1, rect.left + 1, rect.left + 1), "f");
    // The up arrow takes the top index from 5 to 4, so the click on the first row after it selects
    // item 4, not item 0: a click counts from the rows as scrolled.
    Click(rect.top + 1, rect.Right());   // the up arrow
    Click(rect.top + 1, rect.left + 3);  // an item: selected
    RunScript();
    EXPECT_EQ(window.lstSearch.TopIndex(), 4);
    EXPECT_EQ(window.lstSearch.ListIndex(), 4);
}

// The wheel scrolls the list under the pointer a line a notch, never past either end, and
// neither selects nor clicks.
TEST_F(ControlsTest, TheWheelScrollsTheListUnderThePointer) {
    ListWindow window(app);  // six rows high: four items show
    for (const char* item : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) {
        window.lstSearch.AddItem(item);
    }
    window.lstSearch.SetListIndex(0);
    int clicks = 0;
    window.lstSearch.Click = [&] { ++clicks; };
    window.form.Show();
    const CellRect rect = window.lstSearch.ScreenRect();
    struct Case {
        int notches;
        int top;
    };
    // The cases run on one list, each from where the last one ended: 0 + 2 = 2, 2 - 1 = 1, then 21
    // is held at 10 - 4 = 6, the last full page, and -14 at 0.
    for (const Case& c : {Case{2, 2}, Case{-1, 1}, Case{20, 6}, Case{-20, 0}}) {
        SCOPED_TRACE(c.notches);
        platform.PushWheel(rect.top + 2, rect.left + 2, c.notches);
        RunScript();
        EXPECT_EQ(window.lstSearch.TopIndex(), c.top);
        EXPECT_EQ(window.lstSearch.ListIndex(), 0);
    }
    EXPECT_EQ(clicks, 0);
    // Outside the list the wheel does nothing.
    platform.PushWheel(rect.top, rect.left - 2, 3);
    RunScript();
    // The list stood at 0, so three notches that reached it would show here as 3.
    EXPECT_EQ(window.lstSearch.TopIndex(), 0);
}

// A window can take the wheel over a control itself: the help viewer scrolls its page.
TEST_F(ControlsTest, AWheelHandlerOnAControlGetsTheNotches) {
    Form form(app, "frmHelpMain");
    form.Width = 30;
    form.Height = 10;
    PictureBox page(form, "picHelp");
    page.Width = 20;
    page.Height = 5;
    std::vector<int> notches;
    page.MouseWheel = [&](int notch) { notches.push_back(notch); };
    form.Show();
    const CellRect rect = page.ScreenRect();
    platform.PushWheel(rect.top + 1, rect.left + 1, 2);
    platform.PushWheel(rect.top + 1, rect.left + 1, -1);
    RunScript();
    // The handler is called once a notch, with 1 or -1 for the direction, so a turn of two notches
    // arrives as two calls.
    EXPECT_EQ(notches, (std::vector<int>{1, 1, -1}));
}

TEST_F(ControlsTest, PictureBoxKeepsWhatIsPrinted) {
    Form form(app, "frmHelpMain");
    form.Width = 30;
    form.Height = 10;
    PictureBox page(form, "pctBackground");
    page.Top = 3;
    page.Width = 28;
    page.Height = 5;
    page.BackColor = 3;
    page.ForeColor = 0;
    page.Cls();
    // PrintAt takes the row, then the column, both counted from 0 inside the box. All the printing
    // is done before the form is shown, so the box must hold the text until it is drawn.
    page.PrintAt(0, 0, "Contents");
    // Text keeps the colours that were set when it was printed: the link stays 0x3B, text colour
    // 11 on background 3, although ForeColor goes back to 0 before the form is drawn.
    page.ForeColor = 11;
    page.PrintAt(1, 2, "a link");
    page.ForeColor = 0;
    // Print goes on where the last print ended, at column 2 + 6 = 8. The box is 28 columns wide,
    // so 20 characters fit and the rest is dropped.
    page.Print(" and text cut off at the right edge");
    form.Show();
    app.Refresh();
    const CellRect rect = page.ScreenRect();
    EXPECT_EQ(Row(rect.top, rect.left, rect.Right()), "Contents                    ");
    EXPECT_EQ(Row(rect.top + 1, rect.left, rect.Right()), "  a link and text cut off at");
    EXPECT_EQ(test::AttributeAt(platform.Screen(), rect.top + 1, rect.left + 2), 0x3B);
    EXPECT_EQ(test::AttributeAt(platform.Screen(), rect.top + 1, rect.left + 9), 0x30);
    // A second drawing shows the same: the box keeps its contents.
    form.Caption = "Help: Contents";
    app.Refresh();
    EXPECT_EQ(Row(rect.top, rect.left, rect.left + 7), "Contents");
    // The cell is addressed inside the box, row 1 and column 2, the first letter of the link.
    EXPECT_EQ(page.CellAt(1, 2).character, 'a');
}

TEST_F(ControlsTest, PictureBoxReportsMouseReleasesInItsCells) {
    Form form(app, "frm");
    form.Width = 30;
    form.Height = 10;
    PictureBox page(form, "pct");
    page.Top = 3;
    page.Width = 28;
    page.Height = 5;
    std::vector<std::string> ups;
    // x is the column and y the row inside the box, not on the screen: a click at row top + 2,
    // column left + 7 is written "1@7,2". Button 1 is the left one, 2 the right.
    page.MouseUp = [&](const MouseArgs& m) {
        ups.push_back(std::to_string(m.button) + "@" + std::to_string(m.x) + "," +
                      std::to_string(m.y));
    };
    CommandButton button(form, "cmd", "OK");
    int clicks = 0;
    button.Click = [&] { ++clicks; };
    button.MouseUp = [&](const MouseArgs& m) {
        ups.push_back("button " + std::to_string(m.button));
    };
    form.Show();
    const CellRect rect = page.ScreenRect();
    Click(rect.top + 2, rect.left + 7);
    platform.PushClick(rect.top, rect.left, kButtonRight);
    // The right button reports its release but neither clicks nor takes the focus.
    const CellRect buttonRect = button.ScreenRect();
    platform.PushClick(buttonRect.top, buttonRect.left + 1, kButtonRight);
    RunScript();
    EXPECT_EQ(ups, (std::vector<std::string>{"1@7,2", "2@0,0", "button 2"}));
    EXPECT_EQ(clicks, 0);
    // The left click was on the picture box, and the later right click on the button must not take
    // the focus from it.
    EXPECT_EQ(form.ActiveControl(), &page);
}

}  // namespace
}  // namespace tallimo::forms
