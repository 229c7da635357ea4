// Focus, Tab order, access keys and how keys reach controls.

#include <string>
#include <vector>

#include "forms_fixture.h"

namespace tallimo::forms {
namespace {

using FocusTest = FormsTest;

// Records the name of every control that gets the focus.
void TrackFocus(Form& form, std::vector<std::string>& log) {
    // The handlers hold the log by reference, so it has to stay alive as long as the form can
    // still raise focus events.
    for (Control* control : form.AllControls()) {
        control->GotFocus = [control, &log] { log.push_back(control->Name()); };
    }
}

// The tab stops left here are B, A and E, with TabIndex 0, 3 and 4. C is disabled, D is hidden, F
// sits in a hidden frame and Txt is not a tab stop. A is built before B but has the higher index,
// so a walk in creation order would start at the wrong button.
struct TabWindow {
    explicit TabWindow(Application& app) : form(app, "frmTab") {
        form.Width = 60;
        form.Height = 14;
        a.TabIndex = 3;
        b.TabIndex = 0;
        c.TabIndex = 1;
        d.TabIndex = 2;
        frame.TabIndex = 7;
        e.TabIndex = 4;
        hiddenFrame.TabIndex = 8;
        f.TabIndex = 5;
        text.TabIndex = 6;
        c.Enabled = false;
        d.Visible = false;
        hiddenFrame.Visible = false;
        text.TabStop = false;
        a.Top = 0;
        b.Top = 1;
        c.Top = 2;
        d.Top = 3;
        frame.Top = 4;
        hiddenFrame.Top = 8;
        text.Top = 1;
        text.Left = 30;
    }
    // Members are built in declaration order, so the form has to come before its controls and each
    // frame before the button inside it. The constructor body above runs once they all exist.
    Form form;
    CommandButton a{form, "A", "A"};
    CommandButton b{form, "B", "B"};
    CommandButton c{form, "C", "C"};
    CommandButton d{form, "D", "D"};
    Frame frame{form, "Frame1", "Frame"};
    CommandButton e{frame, "E", "E"};
    Frame hiddenFrame{form, "Frame2", "Hidden"};
    CommandButton f{hiddenFrame, "F", "F"};
    TextBox text{form, "Txt"};
};

TEST_F(FocusTest, TabFollowsTabIndexAndSkipsDisabledHiddenAndNonStops) {
    TabWindow window(app);
    std::vector<std::string> log;
    // Tracking starts before Show, so that the focus B gets on showing is the first entry in the
    // log.
    TrackFocus(window.form, log);
    window.form.Show();
    // Three Tabs go from B to A and E and then wrap round to B.
    for (int i = 0; i < 3; ++i) {
        Push(Key::Tab());
    }
    // Going back from B wraps to E and then reaches A, which makes six entries together with the
    // first one.
    for (int i = 0; i < 2; ++i) {
        Push(Key::ShiftTab());
    }
    RunScript();
    EXPECT_EQ(log, (std::vector<std::string>{"B", "A", "E", "B", "E", "A"}));
}

TEST_F(FocusTest, AControlThatLosesItsUseGivesTheFocusToTheNextTabStop) {
    TabWindow window(app);
    window.form.Show();
    // This has to stop the test on failure, because Enter clicks whichever button has the focus.
    ASSERT_EQ(window.form.ActiveControl(), &window.b);
    // The button disables itself from its own handler, while it still holds the focus. The search
    // for a successor passes C (disabled) and D (hidden), so A with TabIndex 3 gets the focus.
    window.b.Click = [&] { window.b.Enabled = false; };
    Push(Key::Enter());
    RunScript();
    EXPECT_EQ(window.form.ActiveControl(), &window.a);
}

// None of the four text boxes is a tab stop, and three of them hand the focus on to CmdCalendar as
// soon as they get it. Showing the form therefore focuses CmdOK, although the boxes are built
// first.
struct SetUpLike {
    explicit SetUpLike(Application& app) : form(app, "FrmSetUp") {
        form.SetWindowState(WindowState::Maximized);
        // The event box covers client rows 1 to 11 and columns 4 to 74, and the other three boxes
        // start inside that area. A click meant for the event box has to miss them.
        TxtDisplayEvent.Top = 1;
        TxtDisplayEvent.Left = 4;
        TxtDisplayEvent.Height = 11;
        TxtDisplayEvent.Width = 71;
        TxtDisplayEvent.MultiLine = true;
        TxtEventTitle.Top = 2;
        TxtEventTitle.Left = 6;
        TxtEventTitle.Width = 66;
        TxtNumberOfEvents.Top = 8;
        TxtNumberOfEvents.Left = 6;
        TxtEventType.Top = 8;
        TxtEventType.Left = 52;
        CmdOK.Top = 13;
        CmdOK.Left = 29;
        CmdOK.Height = 3;
        CmdOK.Width = 20;
        CmdCalendar.Top = 22;
        CmdCalendar.Left = 3;
        CmdCalendar.Width = 12;
        for (TextBox* box : {&TxtDisplayEvent, &TxtEventTitle, &TxtNumberOfEvents, &TxtEventType}) {
            box->TabStop = false;
        }
        for (TextBox* box : {&TxtEventTitle, &TxtNumberOfEvents, &TxtEventType}) {
            // The focus moves on from inside a focus event, so SetFocus has to cope with being
            // called again before the box's own focus change is finished.
            box->GotFocus = [this] { CmdCalendar.SetFocus(); };
        }
    }
    Form form;
    TextBox TxtDisplayEvent{form, "TxtDisplayEvent"};
    TextBox TxtEventTitle{form, "TxtEventTitle"};
    TextBox TxtNumberOfEvents{form, "TxtNumberOfEvents"};
    TextBox TxtEventType{form, "TxtEventType"};
    CommandButton CmdOK{form, "CmdOK", "&Ok"};
    CommandButton CmdCalendar{form, "CmdCalendar", "&Calendar"};
};

TEST_F(FocusTest, GotFocusHandlersPassTheFocusOn) {
    SetUpLike window(app);
    window.form.Show();
    ASSERT_EQ(window.form.ActiveControl(), &window.CmdOK);
    // The event loop does not run in this test: the whole chain is done when SetFocus returns. The
    // first call on a box adds one to the count and the three calls after CmdOK add one each,
    // which makes 4.
    int calendarFocus = 0;
    window.CmdCalendar.GotFocus = [&] { ++calendarFocus; };
    window.TxtEventTitle.SetFocus();
    EXPECT_EQ(window.form.ActiveControl(), &window.CmdCalendar);
    // Passing over all three, as the Single/List toggle does, ends on the same button.
    window.CmdOK.SetFocus();
    window.TxtEventTitle.SetFocus();
    window.TxtNumberOfEvents.SetFocus();
    window.TxtEventType.SetFocus();
    EXPECT_EQ(window.form.ActiveControl(), &window.CmdCalendar);
    // Each box took the focus from the button and gave it back.
    EXPECT_EQ(calendarFocus, 4);
}

TEST_F(FocusTest, AClickOnABoxThatShowsAMessageReturnsBeforeTheFocusMoves) {
    SetUpLike window(app);
    std::vector<std::string> log;
    int eventBoxFocus = 0;
    window.TxtDisplayEvent.GotFocus = [&] {
        ++eventBoxFocus;
        // MsgBox waits for its answer inside the handler and takes the Enter from the script.
        // Closing it must not raise GotFocus on the event box again, or the message would come up
        // a second time; the count of 1 checks that.
        app.MsgBox("To edit event, select the [Calendar] Button");
        log.push_back("message returned");
        // The focus reaches CmdCalendar in two steps, since TxtNumberOfEvents passes it on in its
        // own handler.
        window.TxtNumberOfEvents.SetFocus();
    };
    window.CmdCalendar.GotFocus = [&] { log.push_back("CmdCalendar"); };
    window.form.Show();
    // Client row 6 of the event box is screen row 7; its columns start at screen column 5.
    Click(7, 30);
    // Queued before the loop starts, because the message opens while the loop is running and the
    // test cannot add keys then.
    Push(Key::Enter());
    RunScript();
    EXPECT_EQ(eventBoxFocus, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"message returned", "CmdCalendar"}));
    EXPECT_EQ(window.form.ActiveControl(), &window.CmdCalendar);
}

// No TabIndex is set, so the controls follow one another in the order of their declarations. The
// label case and the two cases with a shared letter depend on that order; moving a member can
// change their results.
struct AccessWindow {
    explicit AccessWindow(Application& app) : form(app, "frmAccess") {
        form.Width = 70;
        form.Height = 10;
        next.Left = 0;
        ok.Left = 12;
        previous.Left = 24;
        help.Left = 36;
        help.Enabled = false;
        text.Top = 2;
        text.Height = 1;
        text.Border = BorderStyle::None;
        check.Top = 4;
        option1.Top = 5;
        option2.Top = 6;
        name.Top = 2;
        name.Left = 40;
        text.Left = 47;
        frame.Top = 4;
        frame.Left = 40;
        frame.Height = 4;
        for (CommandButton* button : {&next, &ok, &previous, &help}) {
            // The space after each name keeps clicks apart, so a button clicked twice or two
            // buttons clicked by one key would show up in the comparison.
            button->Click = [this, button] { clicked += button->Name() + " "; };
        }
    }
    Form form;
    CommandButton next{form, "CmdNext", "&Next"};
    CommandButton ok{form, "CmdOK", "&Ok"};
    CommandButton previous{form, "CmdPrevious", "&Previous"};
    CommandButton help{form, "CmdHelp", "&Help"};
    // Has to stay directly before the text box, because a label cannot hold the focus and its
    // access key goes to the control that follows.
    Label name{form, "lblName", "N&ame:"};
    TextBox text{form, "Txt"};
    CheckBox check{form, "Chk", "&Display Date"};
    OptionButton option1{form, "Opt1", "&Upper Case"};
    OptionButton option2{form, "Opt2", "&Lower Case"};
    Frame frame{form, "fraSound", "&Sound && More"};
    // Has no access key of its own, so Alt+S can reach it only through the frame around it.
    OptionButton soundOn{frame, "OptSoundOn", "On"};
    OptionButton soundOff{frame, "OptSoundOff", "&Off"};
    std::string clicked;
};

struct AccessCase {
    const char* name;
    const char* focusOn;  // name of the control focused first
    KeyEvent key;
    // The expected content of the window's click log, with the space after the name. It is empty
    // where no command button may be clicked, which includes check boxes and option buttons, as
    // they do not write to the log.
    const char* clicked;
    const char* focusAfter;
    const char* text;  // what the text box holds afterwards
};
// Test output names the case instead of dumping its bytes.
void PrintTo(const AccessCase& c, std::ostream* os) {
    *os << c.name;
}

class AccessKeyTest : public FocusTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessKeyTest, PicksTheControl) {
    const AccessCase& c = GetParam();
    AccessWindow window(app);
    window.form.Show();
    // FindControl returns null for an unknown name and the result is used unchecked, so focusOn
    // has to match a control name of AccessWindow exactly.
    window.form.FindControl(c.focusOn)->SetFocus();
    Push(c.key);
    RunScript();
    EXPECT_EQ(window.clicked, c.clicked);
    EXPECT_EQ(window.form.ActiveControl()->Name(), c.focusAfter);
    EXPECT_EQ(window.text.Text(), c.text);
}

// A plain letter acts as an access key while a button has the focus, but is typed when a text box
// has it. With Alt it works from both. For Alt+O the search starts behind the focus: from CmdOK it
// meets OptSoundOff first, and from OptSoundOff, the last control, it wraps to CmdOK and clicks
// it. The case names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, AccessKeyTest,
    ::testing::Values(
        AccessCase{"AltLetterClicks", "CmdOK", Key::Alt('n'), "CmdNext ", "CmdNext", ""},
        AccessCase{"AltLetterFromATextBox", "Txt", Key::Alt('p'), "CmdPrevious ", "CmdPrevious",
                   ""},
        AccessCase{"PlainLetterOnAButton", "CmdOK", Key::Char('p'), "CmdPrevious ", "CmdPrevious",
                   ""},
        AccessCase{"CapitalLetterOnAButton", "CmdOK", Key::Char('N'), "CmdNext ", "CmdNext", ""},
        AccessCase{"PlainLetterIsTextInATextBox", "Txt", Key::Char('n'), "", "Txt", "n"},
        AccessCase{"DisabledButtonIgnored", "CmdOK", Key::Alt('h'), "", "CmdOK", ""},
        AccessCase{"UnknownLetterChangesNothing", "CmdOK", Key::Alt('z'), "", "CmdOK", ""},
        AccessCase{"CheckBoxToggles", "CmdOK", Key::Alt('d'), "", "Chk", ""},
        AccessCase{"OptionButtonChosen", "CmdOK", Key::Alt('l'), "", "Opt2", ""},
        AccessCase{"LabelFocusesTheControlAfterIt", "CmdOK", Key::Alt('a'), "", "Txt", ""},
        AccessCase{"FrameFocusesItsFirstControl", "CmdNext", Key::Alt('s'), "", "OptSoundOn", ""},
        // "&Ok" and "&Off" share a letter: the first after the focus in Tab order wins.
        AccessCase{"SameLetterAfterTheFocus", "CmdOK", Key::Alt('o'), "", "OptSoundOff", ""},
        AccessCase{"SameLetterWrapsAround", "OptSoundOff", Key::Alt('o'), "CmdOK ", "CmdOK", ""}),
    [](const ::testing::TestParamInfo<AccessCase>& testInfo) { return testInfo.param.name; });

// The cases above check where the focus goes; this checks the values. A ticked check box holds 1,
// while a chosen option button holds -1 and the others in its group 0.
TEST_F(FocusTest, AccessKeysSetCheckBoxesAndOptionButtons) {
    AccessWindow window(app);
    window.form.Show();
    Push(Key::Alt('d'));
    Push(Key::Alt('l'));
    RunScript();
    EXPECT_EQ(window.check.Value(), 1);
    EXPECT_EQ(window.option2.Value(), -1);
    EXPECT_EQ(window.option1.Value(), 0);
}

TEST_F(FocusTest, AClickFocusesAndClicks) {
    AccessWindow window(app);
    std::vector<std::string> log;
    window.previous.GotFocus = [&] { log.push_back("focus"); };
    // Takes the place of the handler set by AccessWindow, so that both events go into one log and
    // their order can be compared.
    window.previous.Click = [&] { log.push_back("click"); };
    window.form.Show();
    const CellRect rect = window.previous.ScreenRect();
    Click(rect.top, rect.left + 2);
    RunScript();
    EXPECT_EQ(log, (std::vector<std::string>{"focus", "click"}));
    EXPECT_EQ(window.form.ActiveControl(), &window.previous);
}

TEST_F(FocusTest, APressThatEndsOutsideTheButtonDoesNotClick) {
    AccessWindow window(app);
    window.form.Show();
    const CellRect rect = window.previous.ScreenRect();
    platform.PushMouse(Mouse::Press(rect.top, rect.left + 1));
    // The left button is still held during the move. Three rows below the top edge the pointer has
    // left the button, so the release there must not count as a click.
    platform.PushMouse(Mouse::Move(rect.top + 3, rect.left + 1, kButtonLeft));
    platform.PushMouse(Mouse::Release(rect.top + 3, rect.left + 1));
    RunScript();
    EXPECT_EQ(window.clicked, "");
}

struct DialogWindow {
    explicit DialogWindow(Application& app) : form(app, "frmDialog") {
        form.Width = 50;
        form.Height = 10;
        text.Top = 0;
        list.Top = 3;
        list.Left = 0;
        ok.Top = 0;
        ok.Left = 30;
        // The default button answers Enter when the focus is on a control that is not a button
        // itself, and the cancel button answers Esc from anywhere in the form. The third button
        // has neither role, which lets the cases tell the two rules apart.
        ok.Default = true;
        cancel.Top = 2;
        cancel.Left = 30;
        cancel.Cancel = true;
        other.Top = 4;
        other.Left = 30;
        ok.Click = [this] { log += "ok "; };
        cancel.Click = [this] { log += "cancel "; };
        other.Click = [this] { log += "other "; };
    }
    Form form;
    TextBox text{form, "txt"};
    ListBox list{form, "lst"};
    CommandButton ok{form, "cmdOK", "OK"};
    CommandButton cancel{form, "cmdCancel", "Cancel"};
    CommandButton other{form, "cmdOther", "Other"};
    std::string log;
};

struct EnterCase {
    const char* name;
    const char* focusOn;
    KeyEvent key;
    const char* log;
};
// Test output names the case instead of dumping its bytes.
void PrintTo(const EnterCase& c, std::ostream* os) {
    *os << c.name;
}

class DefaultButtonTest : public FocusTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(DefaultButtonTest, RoutesTheKey) {
    const EnterCase& c = GetParam();
    DialogWindow window(app);
    window.form.Show();
    window.form.FindControl(c.focusOn)->SetFocus();
    Push(c.key);
    RunScript();
    EXPECT_EQ(window.log, c.log);
}

// With the focus on cmdOther, Enter clicks that button and not the default one, while Esc still
// goes to cmdCancel. A button with the focus thus overrides Default but not Cancel.
INSTANTIATE_TEST_SUITE_P(
    Keys, DefaultButtonTest,
    ::testing::Values(EnterCase{"EnterInATextBoxClicksTheDefault", "txt", Key::Enter(), "ok "},
                      EnterCase{"EnterInAListClicksTheDefault", "lst", Key::Enter(), "ok "},
                      EnterCase{"EnterOnAnotherButtonClicksThatButton", "cmdOther", Key::Enter(),
                                "other "},
                      EnterCase{"SpaceOnAButtonClicksIt", "cmdOther", Key::Space(), "other "},
                      EnterCase{"EscClicksTheCancelButton", "txt", Key::Esc(), "cancel "},
                      EnterCase{"EscOnAButtonStillCancels", "cmdOther", Key::Esc(), "cancel "}),
    [](const ::testing::TestParamInfo<EnterCase>& testInfo) { return testInfo.param.name; });

// For 'a' the box is still empty at KeyPress and holds the letter at KeyUp. For 'x' KeyUp comes
// although the letter was swallowed, and the text stays 'a'. The right arrow has no character, so
// it raises KeyUp alone.
TEST_F(FocusTest, KeyPressComesBeforeTheControlAndKeyUpAfterIt) {
    Form form(app, "frm");
    TextBox text(form, "txt");
    std::vector<std::string> log;
    text.KeyPress = [&](KeyEvent& key) {
        log.push_back("press " + std::string(1, static_cast<char>(key.ascii)) + " text '" +
                      text.Text() + "'");
        if (key.ascii == 'x') {
            key.ascii = 0;  // swallowed: the box never sees it
        }
    };
    text.KeyUp = [&](const KeyEvent& key) {
        log.push_back("up " + std::to_string(key.scan) + " text '" + text.Text() + "'");
    };
    form.Show();
    Push(Key::Char('a'));
    Push(Key::Char('x'));
    Push(Key::Right());
    RunScript();
    EXPECT_EQ(log,
              (std::vector<std::string>{"press a text ''", "up 30 text 'a'", "press x text 'a'",
                                        "up 45 text 'a'", "up 77 text 'a'"}));
}

// With a single tab stop Tab has nowhere to go, so it is handed to the control as an ordinary key.
// The log holds scan code and shift state: 15/0 for Tab and 15/2 for Shift+Tab.
TEST_F(FocusTest, TabReachesTheOnlyTabStopAsAKey) {
    Form form(app, "frmHelpMain");
    CommandButton button(form, "cmdButtonBar", "&Back");
    button.TabStop = false;
    PictureBox page(form, "pctBackground");
    page.Top = 3;
    std::vector<std::string> keys;
    page.KeyUp = [&](const KeyEvent& key) {
        keys.push_back(std::to_string(key.scan) + "/" + std::to_string(key.shift));
    };
    form.Show();
    // The button was built first, but it is not a tab stop, so Show passes it over.
    ASSERT_EQ(form.ActiveControl(), &page);
    Push(Key::Tab());
    Push(Key::ShiftTab());
    RunScript();
    EXPECT_EQ(keys, (std::vector<std::string>{"15/0", "15/2"}));
    EXPECT_EQ(form.ActiveControl(), &page);
}

}  // namespace
}  // namespace tallimo::forms
