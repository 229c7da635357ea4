// Random keys and mouse events on a window with every kind of control: nothing may crash,
// and the facility's promises must hold afterwards.

#include <random>
#include <string>
#include <vector>

#include "forms_fixture.h"

namespace tallimo::forms {
namespace {

struct EveryControl {
    explicit EveryControl(Application& application)
        : app(application), form(application, "frmAll") {
        form.Caption = "All";
        // With the close box gone, random clicks cannot unload the form halfway through.
        form.ControlBox = false;  // the window stays for the whole script
        form.MinButton = true;
        form.MaxButton = true;
        form.Width = 78;
        form.Height = 23;
        form.Top = 1;
        form.Left = 1;
        next.Top = 0;
        next.Height = 3;
        next.Width = 12;
        message.Top = 0;
        message.Left = 14;
        message.Width = 11;
        message.Click = [this] { this->app.MsgBox("A message", "Title"); };
        dialog.Top = 1;
        dialog.Left = 14;
        dialog.Width = 10;
        dialog.Click = [this] {
            // The dialog lives on the handler's stack. It is destroyed when ShowModal returns, and
            // also when an exception passes through, with its controls going before the form.
            Form box(this->app, "frmDialog");
            box.Width = 30;
            box.Height = 8;
            box.Centre();
            CommandButton ok(box, "cmdOK", "OK");
            // One button answers both Enter and Esc, so random keys soon close the dialog and the
            // rest of the script reaches the main window.
            ok.Default = true;
            ok.Cancel = true;
            ok.Click = [&box] { box.Hide(); };
            TextBox text(box, "txt");
            text.Top = 2;
            box.ShowModal();
        };
        hide.Top = 2;
        hide.Left = 14;
        hide.Width = 10;
        // The check box comes and goes, so Tab, clicks and its access key meet it in both states.
        hide.Click = [this] { check.Visible = !check.Visible; };
        frame.Top = 4;
        frame.Height = 5;
        first.Top = 0;
        second.Top = 1;
        third.Top = 2;
        // Can still be clicked at or reached for by its access key, but must not become the chosen
        // option.
        third.Enabled = false;
        first.SetValue(-1);
        check.Top = 10;
        check.Width = 10;
        single.Top = 12;
        multi.Top = 4;
        multi.Left = 26;
        multi.Width = 20;
        multi.Height = 7;
        multi.MultiLine = true;
        multi.Bars = ScrollBars::Both;
        // The \r characters separate six lines. The first has 33 characters and is wider than the
        // box, so there is something to scroll sideways.
        multi.SetText("one two three four five six seven\reight\rnine\rten\releven\rtwelve");
        wrapped.Top = 12;
        wrapped.Left = 26;
        wrapped.Width = 12;
        wrapped.Height = 5;
        wrapped.MultiLine = true;
        wrapped.Bars = ScrollBars::Vertical;
        wrapped.SetText("a long line that wraps over several rows of this box");
        list.Top = 4;
        list.Left = 48;
        list.Height = 7;
        list.Sorted = true;
        for (const char* item : {"k", "b", "z", "a", "m", "q", "c", "x", "e"}) {
            list.AddItem(item);
        }
        // The list shrinks during the run and may become empty, which tries out the selection at
        // its limits.
        list.DblClick = [this] { list.RemoveItem(list.ListIndex()); };
        picture.Top = 12;
        picture.Left = 48;
        picture.Width = 20;
        picture.Height = 4;
        picture.Cls();
        picture.Print("text");
        picture.KeyPress = [this](KeyEvent& key) {
            picture.Print(std::string(1, static_cast<char>(key.ascii)));
        };
        vertical.Top = 4;
        vertical.Left = 70;
        vertical.Height = 10;
        vertical.SetMax(5);
        horizontal.Top = 18;
        horizontal.Left = 26;
        horizontal.Width = 30;
        // The range runs from -3 to 3, so values below zero are covered as well.
        horizontal.SetMin(-3);
        horizontal.SetMax(3);
        attached.AttachedToBorder = true;
        attached.SetMax(100);
        attached.LargeChange = 10;
    }
    // Kept because the click handlers open message boxes and dialogs on it long after the
    // constructor has returned.
    Application& app;
    Form form;
    CommandButton next{form, "cmdNext", "&Next"};
    CommandButton message{form, "cmdMessage", "&Message"};
    CommandButton dialog{form, "cmdDialog", "&Dialog"};
    CommandButton hide{form, "cmdHide", "H&ide"};
    Frame frame{form, "fraChoice", "&Choice"};
    OptionButton first{frame, "optFirst", "&First"};
    OptionButton second{frame, "optSecond", "&Second"};
    OptionButton third{frame, "optThird", "&Third"};
    CheckBox check{form, "chkFlag", "Fla&g"};
    TextBox single{form, "txtSingle"};
    TextBox multi{form, "txtMulti"};
    TextBox wrapped{form, "txtWrapped"};
    ListBox list{form, "lstItems"};
    PictureBox picture{form, "pctArea"};
    VScrollBar vertical{form, "vscLevel"};
    HScrollBar horizontal{form, "hscLevel"};
    VScrollBar attached{form, "vscAttached"};
};

using RobustnessTest = FormsTest;

TEST_F(RobustnessTest, RandomInputKeepsTheFacilitysPromises) {
    // The entries in braces give scan code, character and shift state. The Alt letters include
    // access keys of the window, among them those that open the message and the dialog.
    const std::vector<KeyEvent> keys = {
        Key::Tab(),
        Key::ShiftTab(),
        Key::Enter(),
        Key::Esc(),
        Key::Space(),
        Key::Up(),
        Key::Down(),
        Key::Left(),
        Key::Right(),
        Key::Home(),
        Key::End(),
        Key::PageUp(),
        Key::PageDown(),
        Key::Backspace(),
        Key::Delete(),
        Key::Insert(),
        Key::Char('a'),
        Key::Char('M'),
        Key::Char('n'),
        Key::Char(' '),
        Key::Alt('n'),
        Key::Alt('c'),
        Key::Alt('s'),
        Key::Alt('g'),
        Key::Alt('i'),
        Key::Alt('d'),
        Key::Alt('m'),
        Key::Ctrl('a'),
        Key::Ctrl('c'),
        Key::Ctrl('x'),
        Key::Ctrl('v'),
        Key::CtrlLeft(),
        Key::CtrlRight(),
        Key::CtrlEnd(),
        Key::CtrlBreak(),
        {112, 0, kShiftAlt},
        {113, 0, kShiftAlt},
        {108, 0, kShiftAlt},
        {scan::kLeft, 0, kShiftLeft},
        {scan::kEnd, 0, kShiftLeft},
        {scan::kDelete, 0, kShiftLeft},
    };
    // Fixed seeds make a failure repeatable, and the trace names the one that failed. The standard
    // does not fix how the distributions turn random numbers into values, so another standard
    // library may produce other scripts from the same seeds.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        EveryControl window(app);
        window.form.Show();
        std::mt19937 random(seed);
        // Of ten equally likely values, 0 to 4 give a key, 5 to 7 a left click, 8 a drag and 9 a
        // right click.
        std::uniform_int_distribution<int> kind(0, 9);
        std::uniform_int_distribution<std::size_t> pickKey(0, keys.size() - 1);
        std::uniform_int_distribution<int> row(0, TextScreen::kRows - 1);
        std::uniform_int_distribution<int> column(0, TextScreen::kColumns - 1);
        for (int i = 0; i < 400; ++i) {
            const int what = kind(random);
            if (what < 5) {
                Push(keys[pickKey(random)]);
            } else if (what < 8) {
                platform.PushClick(row(random), column(random));
            } else if (what == 8) {
                // Drawn once and kept, because the drag is released where it began, with one move
                // to a random place in between.
                const int r = row(random);
                const int c = column(random);
                platform.PushMouse(Mouse::Press(r, c));
                platform.PushMouse(Mouse::Move(row(random), column(random), kButtonLeft));
                platform.PushMouse(Mouse::Release(r, c));
            } else {
                platform.PushClick(row(random), column(random), kButtonRight);
            }
        }
        RunScript();
        // The loop would also return if no form were visible, leaving input behind. An empty
        // script shows that the window lasted to the end.
        EXPECT_TRUE(platform.ScriptEmpty());

        Control* focused = window.form.ActiveControl();
        if (focused != nullptr && window.form.IsVisible()) {
            app.Refresh();
            // The next wait repairs a focus its control can no longer hold.
            window.form.RepairFocus();
            focused = window.form.ActiveControl();
            // The name is read only when the check fails, and a null pointer passes it, so the
            // message does not touch a null.
            EXPECT_TRUE(focused == nullptr || focused->CanTakeFocus()) << focused->Name();
        }
        int on = 0;
        for (OptionButton* option : {&window.first, &window.second, &window.third}) {
            on += option->Value() != 0 ? 1 : 0;
        }
        // None may be chosen, but two at once would break the rule that options in one frame
        // exclude each other.
        EXPECT_LE(on, 1);
        EXPECT_EQ(window.third.Value(), 0);  // disabled all along
        // The casts give the list one element type, as the bars are of two different classes.
        for (ScrollBarBase* bar : {static_cast<ScrollBarBase*>(&window.vertical),
                                   static_cast<ScrollBarBase*>(&window.horizontal),
                                   static_cast<ScrollBarBase*>(&window.attached)}) {
            EXPECT_GE(bar->Value(), bar->Min()) << bar->Name();
            EXPECT_LE(bar->Value(), bar->Max()) << bar->Name();
        }
        for (TextBox* box : {&window.single, &window.multi, &window.wrapped}) {
            EXPECT_GE(box->SelStart(), 0);
            EXPECT_LE(box->SelStart() + box->SelLength(), static_cast<int>(box->Text().size()));
        }
        // With no items the count is 0, so the index then has to be negative.
        EXPECT_LT(window.list.ListIndex(), window.list.ListCount());
        // The script may run out while a dialog is open. The exception then leaves through
        // ShowModal and the handler, and the dialog has to take itself off the application's list
        // on the way.
        EXPECT_EQ(app.Forms().size(), 1u);  // the dialogs and message boxes are gone
        // The application is shared by all seeds, so the form is unloaded before the next window
        // is built on it.
        Unload(window.form);
    }
}

}  // namespace
}  // namespace tallimo::forms
