// A window with every kind of control of the forms facility, built only for the end-to-end
// tests: its two status lines say what the last handler saw, so a test in a real terminal
// can check that keys and clicks reach the controls.

#include <string>

#include "forms/forms.h"
#include "platform/program_exit.h"
#include "platform/terminal/run_with_terminal.h"

namespace tallimo {
namespace {

using namespace forms;

// Members are built in declaration order, so form exists before the controls that take it, and
// FrameChoice before the two options inside it. The handlers capture this, so a DemoWindow must
// stay where it was built for as long as its form can raise events.
struct DemoWindow {
    explicit DemoWindow(Application& app);

    Application& app;
    Form form;
    Label lblStatus{form, "lblStatus", "Status: ready"};
    Label lblFocus{form, "lblFocus", "Focus:"};
    Label lblBanner{form, "lblBanner", "NO EVENTS"};
    CommandButton CmdNext{form, "CmdNext", "&Next"};
    CommandButton CmdMessage{form, "CmdMessage", "&Message"};
    CommandButton CmdQuit{form, "CmdQuit", "&Quit"};
    Frame FrameChoice{form, "FrameChoice", "Choice"};
    OptionButton OptAlpha{FrameChoice, "OptAlpha", "Alpha"};
    OptionButton OptBeta{FrameChoice, "OptBeta", "Beta"};
    CheckBox ChkFlag{form, "ChkFlag", "&Flag"};
    TextBox TxtName{form, "TxtName"};
    TextBox TxtNotes{form, "TxtNotes"};
    ListBox LstTopics{form, "LstTopics"};
    PictureBox PctArea{form, "PctArea"};
    VScrollBar VscLevel{form, "VscLevel"};
    HScrollBar HscLevel{form, "HscLevel"};

    // Replaces the whole caption, so the label shows just the latest handler's text, such as
    // "Status: clicked Next".
    void Status(const std::string& text) { lblStatus.Caption = "Status: " + text; }
};

DemoWindow::DemoWindow(Application& application) : app(application), form(application, "frmDemo") {
    form.Caption = "Forms Demo";
    form.BackColor = 7;
    form.ForeColor = 0;
    form.ControlBox = false;
    form.SetWindowState(WindowState::Maximized);

    lblStatus.Left = 1;
    lblStatus.Width = 60;
    lblFocus.Top = 21;
    lblFocus.Left = 1;
    lblFocus.Width = 40;
    lblBanner.Top = 17;
    lblBanner.Left = 2;
    lblBanner.Width = 12;
    lblBanner.BackColor = 14;
    lblBanner.ForeColor = 4;

    CmdNext.Top = 2;
    CmdNext.Left = 2;
    CmdNext.Height = 3;
    CmdNext.Width = 14;
    CmdNext.Click = [this] { Status("clicked Next"); };
    CmdMessage.Top = 2;
    CmdMessage.Left = 18;
    CmdMessage.Width = 13;
    // The status is written after MsgBox returns, so "message returned" tells a test that control
    // came back from the box to the handler.
    CmdMessage.Click = [this] {
        app.MsgBox("Hello from the box", "Demo");
        Status("message returned");
    };
    CmdQuit.Top = 4;
    CmdQuit.Left = 18;
    CmdQuit.Width = 10;
    // Quitting is an exception with code 0 and an empty message rather than a call to exit, so
    // objects on the stack are destroyed as it passes them.
    CmdQuit.Click = [] { throw ProgramExit{0, ""}; };

    FrameChoice.Top = 6;
    FrameChoice.Left = 2;
    FrameChoice.Height = 4;
    FrameChoice.Width = 20;
    // The options are children of FrameChoice and are placed within it: Top 0 is relative to the
    // frame, which itself has Top 6.
    OptAlpha.Top = 0;
    OptAlpha.Left = 1;
    OptAlpha.Width = 12;
    OptBeta.Top = 1;
    OptBeta.Left = 1;
    OptBeta.Width = 12;
    // Alpha is selected before its Click handler is attached, so this first choice cannot replace
    // "Status: ready".
    OptAlpha.SetValue(-1);
    OptAlpha.Click = [this] { Status("option Alpha"); };
    OptBeta.Click = [this] { Status("option Beta"); };

    ChkFlag.Top = 11;
    ChkFlag.Left = 2;
    ChkFlag.Width = 12;
    ChkFlag.Click = [this] { Status("check " + std::to_string(ChkFlag.Value())); };

    TxtName.Top = 13;
    TxtName.Left = 2;
    TxtName.Width = 20;
    TxtName.Change = [this] { Status("text " + TxtName.Text()); };

    TxtNotes.Top = 6;
    TxtNotes.Left = 25;
    TxtNotes.Width = 25;
    TxtNotes.Height = 6;
    TxtNotes.MultiLine = true;
    TxtNotes.Bars = ScrollBars::Vertical;
    TxtNotes.TabStop = false;
    // Eight lines in a box of Height 6, so there is text to scroll to.
    TxtNotes.SetText("line 1\rline 2\rline 3\rline 4\rline 5\rline 6\rline 7\rline 8");

    LstTopics.Top = 13;
    LstTopics.Left = 25;
    LstTopics.Width = 20;
    LstTopics.Height = 6;
    // Set before the first AddItem, and the topics come out of order, so the list has sorting to
    // do.
    LstTopics.Sorted = true;
    for (const char* topic : {"Cherry", "Apple", "Banana", "Damson", "Elder", "Fig"}) {
        LstTopics.AddItem(topic);
    }
    LstTopics.SetListIndex(0);
    LstTopics.DblClick = [this] { Status("chosen " + LstTopics.Text()); };

    PctArea.Top = 2;
    PctArea.Left = 52;
    PctArea.Width = 24;
    PctArea.Height = 6;
    PctArea.BackColor = 3;
    PctArea.ForeColor = 0;
    PctArea.TabStop = false;
    PctArea.Cls();
    PctArea.PrintAt(0, 0, "Picture box");
    // The colour changes between the two prints, from 0 to 11, so the texts differ on the screen
    // if the box keeps the colour of each print.
    PctArea.ForeColor = 11;
    PctArea.PrintAt(2, 2, "kept text");
    PctArea.MouseUp = [this](const MouseArgs& mouse) {
        Status("mouse " + std::to_string(mouse.x) + "," + std::to_string(mouse.y));
    };

    VscLevel.Top = 10;
    VscLevel.Left = 52;
    VscLevel.Height = 8;
    // The range is set before Change is attached, so setting it up cannot write a status.
    VscLevel.SetMax(10);
    VscLevel.LargeChange = 5;
    VscLevel.Change = [this] { Status("scroll " + std::to_string(VscLevel.Value())); };
    HscLevel.Top = 19;
    HscLevel.Left = 25;
    HscLevel.Width = 30;
    HscLevel.SetMax(10);
    HscLevel.Change = [this] { Status("hscroll " + std::to_string(HscLevel.Value())); };

    // The pointer is captured by value because the loop variable is gone when focus moves. It
    // stays valid since the controls are members of this same window.
    for (Control* control : form.AllControls()) {
        control->GotFocus = [this, control] { lblFocus.Caption = "Focus: " + control->Name(); };
    }
}

}  // namespace
}  // namespace tallimo

// The window refers to app, so it is declared after it and destroyed before it. Both live inside
// the callback and are gone before RunWithTerminal returns.
int main() {
    return tallimo::RunWithTerminal([](tallimo::Platform& platform) {
        tallimo::forms::Application app(platform);
        tallimo::DemoWindow window(app);
        window.form.Show();
        app.Run();
    });
}
