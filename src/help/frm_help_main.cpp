/*
 * Builds the help window from fixed design values. The constructor creates the form and its
 * controls and then calls ApplyDesign, which can be called again later to reset them. Sizes depend
 * on each other: the buttons fill the top three rows, the text area the rest of the space inside
 * the border, and the scroll bars sit on the border itself.
 */
#include "help/frm_help_main.h"

namespace tallimo::help {
namespace {

struct ButtonDesign {
    const char* caption;
    int width;
    bool enabled;
};

// Rows follow the order of ButtonIndex, because ApplyDesign uses one index for the table and the
// buttons. Resetting also disables the first four buttons again.
constexpr std::array<ButtonDesign, kButtonCount> kButtons{{
    {"&Contents", 10, false},
    {"&Search", 8, false},
    {"&Back", 8, false},
    {"His&tory", 9, false},
    {"Co&py", 8, true},
    {"&Quit", 8, true},
}};

}  // namespace

// The form is the first member, so it exists before the controls that refer to it and is destroyed
// after them. The buttons share a name and are told apart by Index.
FrmHelpMain::FrmHelpMain(forms::Application& app)
    : form(app, "frmHelpMain"),
      cmdButtonBar{
          forms::CommandButton{form, "cmdButtonBar"}, forms::CommandButton{form, "cmdButtonBar"},
          forms::CommandButton{form, "cmdButtonBar"}, forms::CommandButton{form, "cmdButtonBar"},
          forms::CommandButton{form, "cmdButtonBar"}, forms::CommandButton{form, "cmdButtonBar"}},
      pctBackground(form, "pctBackground"),
      hscHelp(form, "hscHelp"),
      vscHelp(form, "vscHelp") {
    ApplyDesign();
}

void FrmHelpMain::ApplyDesign() {
    form.Caption = "Help";
    form.Border = forms::BorderStyle::Double;
    form.ControlBox = false;
    form.MinButton = true;
    form.MaxButton = true;
    form.Height = 19;
    form.Width = 60;
    form.BackColor = 7;
    form.ForeColor = 0;
    form.SetWindowState(forms::WindowState::Normal);
    form.Centre();

    for (int i = 0; i < kButtonCount; ++i) {
        forms::CommandButton& button = cmdButtonBar[static_cast<std::size_t>(i)];
        const ButtonDesign& design = kButtons[static_cast<std::size_t>(i)];
        button.Index = i;
        button.Caption = design.caption;
        button.Top = 0;
        // Slots are 10 columns apart, so a width above 10 would overlap the next button. The last
        // button covers columns 50 to 57, the end of the 58 inside the border.
        button.Left = 10 * i;
        button.Height = 3;
        button.Width = design.width;
        button.Enabled = design.enabled;
        button.Visible = true;
        button.TabStop = false;
    }

    pctBackground.Top = 3;
    pctBackground.Left = 0;
    pctBackground.Width = 58;
    pctBackground.Height = 14;
    pctBackground.BackColor = 3;
    pctBackground.ForeColor = 0;

    for (forms::ScrollBarBase* bar : {static_cast<forms::ScrollBarBase*>(&hscHelp),
                                      static_cast<forms::ScrollBarBase*>(&vscHelp)}) {
        bar->AttachedToBorder = true;
        bar->TabStop = false;
        bar->SetMin(1);
        bar->SetValue(1);
        bar->SmallChange = 1;
    }
    hscHelp.LargeChange = 20;
    // One page is the 14 rows of pctBackground; change both together.
    vscHelp.LargeChange = 14;
}

}  // namespace tallimo::help
