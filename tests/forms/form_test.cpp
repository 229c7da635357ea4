// Forms: drawing, showing, modal runs, unloading, window states, the message box, the
// global display settings and ending the program from a handler.

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "platform/program_exit.h"

namespace tallimo::forms {
namespace {

using FormTest = FormsTest;

// Checks positions on an 80 by 25 screen. The border takes one cell on each side, which leaves 23
// rows by 78 columns inside.
TEST_F(FormTest, AMaximizedFormFillsTheScreenWithItsCaptionInTheBorder) {
    Form form(app, "FrmSetUp");
    form.Caption = "Tallimo System 2.0";
    form.BackColor = 7;
    form.ForeColor = 1;
    form.ControlBox = false;
    form.SetWindowState(WindowState::Maximized);
    Label label(form, "Label1", "Today is:");
    label.Top = 18;
    label.Left = 10;
    label.Width = 12;
    label.Align = Alignment::Right;
    label.BackColor = 7;
    label.ForeColor = 0;
    CommandButton next(form, "CmdNext", "&Next");
    next.Top = 13;
    next.Left = 5;
    next.Height = 3;
    next.Width = 16;
    CommandButton calendar(form, "CmdCalendar", "&Calendar");
    calendar.Top = 22;
    calendar.Left = 3;
    calendar.Width = 12;
    form.Show();
    app.Refresh();
    EXPECT_EQ(form.ClientHeight(), 23);
    EXPECT_EQ(form.ClientWidth(), 78);
    EXPECT_EQ(Row(0, 0, 0), "┌");
    // The caption with a space on either side is 20 cells wide, so centring starts it at column
    // (80 - 20) / 2 = 30. Row takes the first and last column, both included.
    EXPECT_EQ(Row(0, 30, 49), " Tallimo System 2.0 ");
    EXPECT_EQ(Row(24, 0, 2), "└──");
    // Interior row r is screen row r + 1 (0-based), column c is screen column c + 1.
    EXPECT_EQ(Row(19, 11, 22), "   Today is:");
    EXPECT_EQ(Row(23, 4, 15), "[ Calendar ]");
    // Nothing sets the focus here: the label cannot take it, so it falls to the first button
    // created.
    EXPECT_EQ(Row(14, 6, 21), "╔══════════════╗");  // focused: double box
    EXPECT_EQ(Row(15, 6, 21), "║     Next     ║");
    // An attribute holds the background in its high four bits and the foreground in its low four:
    // 7 and 1 give 0x71.
    EXPECT_EQ(test::AttributeAt(platform.Screen(), 5, 40), 0x71);
    // The access-key letter in the access-key colour, 15 by default, but red on a light grey
    // button, where bright white is hard to read; on a monochrome screen it stays bright,
    // which shows as bold there.
    EXPECT_EQ(test::AttributeAt(platform.Screen(), 23, 6), 0x74);
    platform.SetMonochrome(true);
    app.Refresh();
    EXPECT_EQ(test::AttributeAt(platform.Screen(), 23, 6), 0x7F);
}

TEST_F(FormTest, BackgroundsEightToFifteenStayBrightAndNothingBlinks) {
    Form form(app, "FrmSetUp");
    TextBox title(form, "TxtEventTitle");
    title.BackColor = 14;
    title.ForeColor = 4;
    title.SetText("    NO EVENTS TO BE REMINDED OF TODAY");
    form.Show();
    app.Refresh();
    const CellRect rect = title.ScreenRect();
    // Background 14 and foreground 4 give 0xE4. The top bit of a text-mode attribute means
    // blinking unless the screen has blinking turned off, so a bright background needs the check
    // on the next line as well. The offsets step over the border and the four leading blanks to
    // the "N".
    EXPECT_EQ(test::AttributeAt(platform.Screen(), rect.top + 1, rect.left + 5), 0xE4);
    EXPECT_FALSE(platform.Screen().BlinkEnabled());
}

TEST_F(FormTest, GlobalDisplaySettingsColourDesktopAccessKeysAndMinimizedForms) {
    Form back(app, "frmBack");
    back.Width = 30;
    back.Height = 8;
    back.BackColor = 7;
    CommandButton button(back, "cmd", "&Quit");
    button.Left = 2;
    button.Width = 10;
    Form help(app, "frmHelpMain");
    help.Caption = "Help";
    help.MinButton = true;
    help.Left = 40;
    help.Width = 30;
    help.Height = 8;
    back.Show();
    help.Show();
    // Set after both forms are shown: the colours belong to the application and have to reach
    // forms that are already on the screen at the next refresh.
    app.AccessKeyColor = 4;
    app.DesktopBackColor = 1;
    app.MinimizedBackColor = 5;
    help.SetWindowState(WindowState::Minimized);
    // Brings this form forward again after the other was minimized; the key letter's colours below
    // are those of a focused button.
    back.Show();
    app.Refresh();
    // Both forms are eight rows high, so row 20 is bare desktop. Shifting by four keeps the
    // background, and masking with 0x0F keeps the foreground.
    EXPECT_EQ(test::AttributeAt(platform.Screen(), 20, 60) >> 4, 1);
    // The button's "Q" (focused: swapped colours, so the key letter is red on black).
    const CellRect rect = button.ScreenRect();
    EXPECT_EQ(test::AttributeAt(platform.Screen(), rect.top, rect.left + 3) & 0x0F, 4);
    // A minimized form shrinks to a bar on the bottom row, drawn in the minimized background
    // colour whatever the form's own colours are.
    EXPECT_EQ(Row(24, 0, 7), "[▲ Help]");
    EXPECT_EQ(test::AttributeAt(platform.Screen(), 24, 1) >> 4, 5);
    // Monochrome, red would look like the caption around it: the letter is bright there,
    // which shows as bold, as the help viewer's buttons need.
    platform.SetMonochrome(true);
    app.Refresh();
    EXPECT_EQ(test::AttributeAt(platform.Screen(), rect.top, rect.left + 3) & 0x0F, 15);
    // The neighbouring letter stays at 7, which proves that only the key letter was brightened.
    EXPECT_EQ(test::AttributeAt(platform.Screen(), rect.top, rect.left + 4) & 0x0F, 7);
}

// ShowModal runs a loop of its own inside the click handler and returns once the dialog is hidden.
// That inner loop reads from the same script, so all input can be queued before RunScript.
TEST_F(FormTest, AModalFormRunsUntilHiddenAndOnlyItAnswers) {
    Form owner(app, "frmHelpMain");
    owner.Width = 40;
    CommandButton behind(owner, "cmdBehind", "Behind");
    Form dialog(app, "frmHelpUtils");
    // The owner covers columns 0 to 39, so the forms do not overlap and the second click really
    // lands on the owner's button, not on the dialog.
    dialog.Left = 42;
    dialog.Width = 30;
    CommandButton ok(dialog, "cmdOK", "OK");
    ok.Default = true;
    ok.Click = [&] {
        // Hiding ends the modal run but keeps the form loaded, so the caller can still read the
        // answer from Tag before it unloads the dialog.
        dialog.Tag = "Contents";
        dialog.Hide();
    };
    std::vector<std::string> log;
    // The owner's button runs the dialog the first time, as the help window's buttons do.
    behind.Click = [&] {
        log.push_back("click behind");
        // The log has one entry only during the first click, so the last click is logged without
        // opening the dialog again.
        if (log.size() == 1) {
            dialog.ShowModal();
            log.push_back("returned with " + dialog.Tag);
            Unload(dialog);
        }
    };
    owner.Show();
    const CellRect behindRect = behind.ScreenRect();
    Click(behindRect.top, behindRect.left + 1);  // opens the dialog
    Click(behindRect.top, behindRect.left + 1);  // ignored while the dialog runs
    Push(Key::Enter());                          // the dialog's default button
    Click(behindRect.top, behindRect.left + 1);  // answers again
    RunScript();
    EXPECT_EQ(log,
              (std::vector<std::string>{"click behind", "returned with Contents", "click behind"}));
    EXPECT_FALSE(dialog.Loaded());
}

// A dialog built anew for every use, as the help viewer's search dialog is.
struct SearchDialog {
    // The handlers capture `this`, so the object must stay where it was built; it may not be
    // copied or moved afterwards.
    explicit SearchDialog(Application& app) : form(app, "frmHelpUtils") {
        form.Width = 55;
        form.Height = 18;
        form.Centre();
        lstSearch.Top = 2;
        lstSearch.Left = 1;
        lstSearch.Height = 14;
        lstSearch.Width = 37;
        lstSearch.Sorted = true;
        cmdOK.Top = 2;
        cmdOK.Left = 40;
        cmdOK.Default = true;
        cmdCancel.Top = 5;
        cmdCancel.Left = 40;
        cmdCancel.Cancel = true;
        cmdOK.Click = [this] {
            form.Tag = lstSearch.Text();
            form.Hide();
        };
        cmdCancel.Click = [this] {
            form.Tag = "";
            form.Hide();
        };
        // A double click goes through the OK button, so both ways of choosing set Tag and hide the
        // form by the same code.
        lstSearch.DblClick = [this] { cmdOK.Press(); };
    }
    // Declared before the controls because they are constructed on it; being destroyed in reverse
    // order, they also go before the form does.
    Form form;
    ListBox lstSearch{form, "lstSearch"};
    CommandButton cmdOK{form, "cmdOK", "OK"};
    CommandButton cmdCancel{form, "cmdCancel", "Cancel"};
};

// Three rounds of build, modal run, unload and destroy, answered by Enter, a double click and Esc.
// The optional lives outside the handler but is filled and emptied within it.
TEST_F(FormTest, ADialogBuiltAndDestroyedForEachUseFromAHandler) {
    Form main(app, "frmHelpMain");
    main.Width = 60;
    CommandButton search(main, "cmdButtonBar", "&Search");
    std::optional<SearchDialog> dialog;
    std::vector<std::string> results;
    search.Click = [&] {
        // Builds the dialog in place, which the handlers' captured `this` depends on.
        dialog.emplace(app);
        for (const char* topic : {"Options", "Contents", "Calendar"}) {
            dialog->lstSearch.AddItem(topic);
        }
        // The list is sorted, so index 0 is "Calendar" although "Options" was added first.
        dialog->lstSearch.SetListIndex(0);
        dialog->form.ShowModal();
        results.push_back(dialog->form.Tag);
        // Unloading comes before reset(), while the form still exists, and Tag is copied before
        // either.
        Unload(dialog->form);
        dialog.reset();
    };
    main.Show();
    Push(Key::Alt('s'));
    Push(Key::Enter());  // OK on the first entry
    Push(Key::Alt('s'));
    Push(Key::Down());
    // The 18 by 55 dialog is centred at row 3, column 12; its border adds one and the list's own
    // position 2 and 1, which gives row 6, column 14. Inside the list's border the sorted entries
    // stand at rows 7, 8 and 9, so top + 3 is "Options".
    const CellRect list{6, 14, 14, 37};  // where the centred dialog puts its list
    Click(list.top, list.left);          // press on the border: no item, the list takes focus
    Click(list.top + 3, list.left + 2);  // Options, double-clicked
    Click(list.top + 3, list.left + 2);
    Push(Key::Alt('s'));
    Push(Key::Esc());
    RunScript();
    EXPECT_EQ(results, (std::vector<std::string>{"Calendar", "Options", ""}));
    EXPECT_FALSE(dialog.has_value());
    // Only the main form remains: a destroyed dialog must also leave the application's list of
    // forms.
    EXPECT_EQ(app.Forms().size(), 1u);
}

// The focus belongs to the form and outlives hiding. On return it has to go straight back to the
// options button, without visiting the first control on the way.
TEST_F(FormTest, HidingAFormReturnsToTheOneBelowWithItsFocus) {
    Form setUp(app, "FrmSetUp");
    setUp.SetWindowState(WindowState::Maximized);
    CommandButton ok(setUp, "CmdOK", "&Ok");
    CommandButton options(setUp, "CmdOptionsButton", "O&ptions");
    options.Left = 20;
    Form frmOptions(app, "FrmOptions");
    frmOptions.SetWindowState(WindowState::Maximized);
    CommandButton save(frmOptions, "CmdSave", "&Save and Exit");
    int focusEvents = 0;
    ok.GotFocus = [&] { ++focusEvents; };
    options.Click = [&] {
        setUp.Hide();
        frmOptions.Show();
    };
    save.Click = [&] {
        frmOptions.Hide();
        setUp.Show();
    };
    setUp.Show();
    options.SetFocus();
    // Cleared after the setup, since showing the form may already have focused the first button.
    focusEvents = 0;
    Push(Key::Alt('p'));
    Push(Key::Alt('s'));
    RunScript();
    EXPECT_EQ(app.ActiveForm(), &setUp);
    EXPECT_EQ(setUp.ActiveControl(), &options);
    EXPECT_EQ(focusEvents, 0);
}

// The right form starts at column 20, so the left form's button, near column 0, stays uncovered.
// One click has to do both things: raise the form and press the button under the pointer.
TEST_F(FormTest, AClickOnAFormBehindBringsItToTheFront) {
    Form left(app, "frmLeft");
    left.Width = 30;
    CommandButton a(left, "a", "A");
    Form right(app, "frmRight");
    right.Left = 20;
    right.Width = 30;
    CommandButton b(right, "b", "B");
    int clicks = 0;
    a.Click = [&] { ++clicks; };
    left.Show();
    right.Show();
    EXPECT_EQ(app.ActiveForm(), &right);
    const CellRect rect = a.ScreenRect();
    Click(rect.top, rect.left + 1);
    RunScript();
    EXPECT_EQ(app.ActiveForm(), &left);
    EXPECT_EQ(clicks, 1);
}

// The free function Unload raises the form's Unload handler and returns false when the handler
// sets `cancel`. The form then stays loaded, though the handler may hide it, as here.
TEST_F(FormTest, UnloadRaisesUnloadWhichMayCancel) {
    Form form(app, "frmHelpMain");
    bool closing = false;
    int loads = 0;
    std::vector<std::string> log;
    form.Load = [&] { ++loads; };
    form.Unload = [&](bool& cancel) {
        log.push_back(closing ? "unload" : "cancelled");
        if (!closing) {
            cancel = true;
            form.Hide();
        }
    };
    form.Show();
    EXPECT_FALSE(Unload(form));
    EXPECT_TRUE(form.Loaded());
    EXPECT_FALSE(form.IsVisible());
    closing = true;
    EXPECT_TRUE(Unload(form));
    EXPECT_FALSE(form.Loaded());
    EXPECT_TRUE(Unload(form));  // not loaded: nothing raised
    Load(form);
    Load(form);
    // Show loaded the form once and the first Load after the unload did so again; the second Load
    // found it loaded and raised nothing.
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"cancelled", "unload"}));
}

TEST_F(FormTest, TheCloseBoxAndAltF4Unload) {
    Form form(app, "frmHelpUtils");
    form.Top = 2;
    form.Left = 5;
    form.Width = 30;
    CommandButton button(form, "cmd", "OK");
    int unloads = 0;
    // True for the first request and false for the second, so the close box is refused and the key
    // then unloads the form.
    form.Unload = [&](bool& cancel) { cancel = ++unloads == 1; };
    form.Show();
    Click(2, 7);  // the close box, cancelled the first time
    Push({107, 0, kShiftAlt});
    RunScript();
    EXPECT_EQ(unloads, 2);
    EXPECT_FALSE(form.Loaded());
}

// Resize is raised by the first showing as well as by each change of state, so five sizes are
// expected from four inputs.
TEST_F(FormTest, ResizeFollowsTheWindowState) {
    Form form(app, "frmHelpMain");
    form.Caption = "Help";
    form.Border = BorderStyle::Double;
    form.MinButton = true;
    form.MaxButton = true;
    form.ControlBox = false;
    form.Width = 60;
    form.Height = 19;
    form.Centre();
    // Centring splits the spare cells evenly: (25 - 19) / 2 = 3 rows and (80 - 60) / 2 = 10
    // columns.
    EXPECT_EQ(form.Top, 3);
    EXPECT_EQ(form.Left, 10);
    std::vector<std::string> sizes;
    form.Resize = [&] {
        sizes.push_back(std::to_string(form.ClientHeight()) + "x" +
                        std::to_string(form.ClientWidth()));
    };
    form.Show();
    // The form's right edge is column 69 and the box stands three cells before it; maximized, the
    // edge is column 79 and the box moves to 76.
    Click(3, 66);               // maximize box
    Click(0, 76);               // restore box, now at the right of the full screen
    Push({112, 0, kShiftAlt});  // Alt+F9 minimizes
    Click(24, 2);               // the minimized bar brings it back
    RunScript();
    // The sizes are those inside the border, 19 - 2 by 60 - 2 for the normal form. A minimized
    // form reports 0x0, and restoring it brings back the earlier size.
    EXPECT_EQ(sizes, (std::vector<std::string>{"17x58", "23x78", "17x58", "0x0", "17x58"}));
}

TEST_F(FormTest, MessageBoxShowsTextTitleAndOkCentred) {
    Form form(app, "frm");
    form.Width = 80;
    form.Height = 25;
    form.Show();
    // The script ends while the box waits for its OK: the screen shows it.
    try {
        app.MsgBox("Help topic 'Nothing' not found.", "Help");
    } catch (const ScriptExhausted&) {
    }
    const std::string top = Row(9);
    EXPECT_NE(top.find("╔"), std::string::npos) << Dump();
    EXPECT_NE(top.find(" Help "), std::string::npos) << Dump();
    EXPECT_NE(Row(11).find("Help topic 'Nothing' not found."), std::string::npos) << Dump();
    EXPECT_NE(Row(13).find("OK"), std::string::npos) << Dump();
    // Centred: as much room on each side, give or take the odd cell.
    int left = -1;
    int right = -1;
    for (int column = 0; column < 80; ++column) {
        // 186 is the code page 437 double vertical line, the box's side: the first one found sets
        // `left`, and later ones overwrite `right`.
        if (test::CharacterAt(platform.Screen(), 11, column) == 186) {
            (left < 0 ? left : right) = column;
        }
    }
    // An odd remainder cannot be split evenly: a 35-column box at columns 22 to 56 leaves 22 cells
    // on one side and 23 on the other, which passes.
    EXPECT_LE(std::abs(left - (79 - right)), 1) << Dump();
}

TEST_F(FormTest, MessageBoxReturnsOnOkAndLeavesTheFocus) {
    Form form(app, "frm");
    CommandButton a(form, "a", "A");
    CommandButton b(form, "b", "B");
    b.Left = 12;
    int focusEvents = 0;
    form.Show();
    b.SetFocus();
    // Attached after SetFocus, so that only focus changes caused by the message box are counted.
    a.GotFocus = [&] { ++focusEvents; };
    b.GotFocus = [&] { ++focusEvents; };
    for (KeyEvent key : {Key::Enter(), Key::Esc(), Key::Char('o')}) {
        // The key is queued first because MsgBox does not return until it is answered. Enter, Esc
        // and the plain letter, without Alt, each close the box.
        Push(key);
        app.MsgBox("Text");
    }
    EXPECT_EQ(focusEvents, 0);
    EXPECT_EQ(form.ActiveControl(), &b);
    // Each box took exactly its own key, so none was left over for the form below.
    EXPECT_TRUE(platform.ScriptEmpty());
}

TEST_F(FormTest, AHandlerEndsTheProgramThroughTheLoop) {
    Form form(app, "frm");
    CommandButton quit(form, "cmdQuit", "&Quit");
    // The exception has to pass through the event loop unchanged, carrying status and message out
    // to the caller of Run.
    quit.Click = [] { throw ProgramExit{3, "bye"}; };
    form.Show();
    Push(Key::Enter());
    try {
        app.Run();
        FAIL() << "the loop returned";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 3);
        EXPECT_EQ(exit.message, "bye");
    }
}

TEST_F(FormTest, RunReturnsWhenNoFormIsVisible) {
    Form form(app, "frm");
    CommandButton ok(form, "CmdOK", "&Ok");
    ok.Click = [&] { form.Hide(); };
    form.Show();
    Push(Key::Enter());
    // The script holds a single key, so a loop that went on after the form was hidden would find
    // no more input.
    app.Run();
    EXPECT_FALSE(form.IsVisible());
}

// Controls may share a name and are then told apart by Index. The search also reaches controls
// inside a frame, and a missing name or a control of another type gives null.
TEST_F(FormTest, ControlsAreFoundByNameAndIndex) {
    Form form(app, "frmHelpMain");
    CommandButton contents(form, "cmdButtonBar", "&Contents");
    contents.Index = 0;
    CommandButton search(form, "cmdButtonBar", "&Search");
    search.Index = 1;
    Frame frame(form, "FrameSound", "Sound");
    OptionButton on(frame, "OptSoundOn", "On");
    EXPECT_EQ(form.FindControl("cmdButtonBar", 1), &search);
    EXPECT_EQ(form.Find<OptionButton>("OptSoundOn"), &on);
    EXPECT_EQ(form.Find<CheckBox>("OptSoundOn"), nullptr);
    EXPECT_EQ(form.FindControl("Nothing"), nullptr);
}

}  // namespace
}  // namespace tallimo::forms
