/*
 * Builds one dialog that serves several modes, with the form's Caption as the mode switch. The
 * constructor lays out Search, and PrepareCopy turns that into Copy. Ok reads the caption to
 * decide whether a topic goes into the form's Tag or text goes to the clipboard. Both buttons only
 * hide the form, so its Tag can still be read afterwards.
 */
#include "help/frm_help_utils.h"

#include "forms/application.h"

namespace tallimo::help {
namespace {

void Place(forms::Control& control, int top, int left, int height, int width) {
    control.Top = top;
    control.Left = left;
    control.Height = height;
    control.Width = width;
}

}  // namespace

FrmHelpUtils::FrmHelpUtils(forms::Application& app, int backColor, int foreColor)
    : form(app, "frmHelpUtils"),
      lblSelectTopic(form, "lblSelectTopic", "Select topic to display:"),
      lblSelectText(form, "lblSelectText", "Select text to copy to the Clipboard:"),
      lstSearch(form, "lstSearch"),
      lstHistory(form, "lstHistory"),
      txtCopyArea(form, "txtCopyArea"),
      cmdOK(form, "cmdOK", "OK"),
      cmdCancel(form, "cmdCancel", "Cancel") {
    form.Caption = "Search";
    form.Border = forms::BorderStyle::Single;
    form.ControlBox = true;
    form.Height = 18;
    form.Width = 55;

    Place(lblSelectTopic, 1, 1, 1, 26);
    Place(lblSelectText, 1, 1, 1, 38);
    lblSelectText.Visible = false;
    // The two lists and the text box share the same top left corner, so just one of them may be
    // visible at a time.
    Place(lstSearch, 2, 1, 14, 37);
    lstSearch.Sorted = true;
    Place(lstHistory, 2, 1, 14, 37);
    lstHistory.Visible = false;
    Place(txtCopyArea, 2, 1, 14, 45);
    txtCopyArea.MultiLine = true;
    txtCopyArea.Bars = forms::ScrollBars::Both;
    txtCopyArea.Visible = false;
    Place(cmdOK, 2, 40, 3, 12);
    cmdOK.Default = true;
    Place(cmdCancel, 5, 40, 3, 12);
    cmdCancel.Cancel = true;

    // The text box and lists come before the buttons in tab order, whichever of them is shown.
    txtCopyArea.TabIndex = 0;
    lstSearch.TabIndex = 1;
    lstHistory.TabIndex = 2;
    cmdOK.TabIndex = 3;
    cmdCancel.TabIndex = 4;

    // The colours are captured by value because the handler can run after the constructor's
    // parameters are gone. The handlers also hold this, so the object must stay at its address.
    form.Load = [this, backColor, foreColor] {
        form.Centre();
        form.BackColor = backColor;
        form.ForeColor = foreColor;
        for (forms::Control* control : form.AllControls()) {
            control->BackColor = backColor;
        }
        // The buttons are left out and keep their own text colour.
        for (forms::Control* control : std::initializer_list<forms::Control*>{
                 &lblSelectTopic, &lblSelectText, &lstSearch, &lstHistory, &txtCopyArea}) {
            control->ForeColor = foreColor;
        }
    };
    cmdOK.Click = [this] { Ok(); };
    cmdCancel.Click = [this] {
        // An empty Tag tells the reader of the dialog that no topic was chosen.
        form.Tag.clear();
        form.Hide();
    };
    lstSearch.DblClick = [this] { Ok(); };
    lstHistory.DblClick = [this] { Ok(); };
    // Must come after Load is assigned, or the handler would miss this call.
    forms::Load(form);
}

// The text box ends at column 45, so the buttons move from 40 to 48 and the form grows to hold
// them.
void FrmHelpUtils::PrepareCopy() {
    form.Width = 63;
    form.Caption = "Copy";
    txtCopyArea.Visible = true;
    lstHistory.Visible = false;
    lstSearch.Visible = false;
    cmdOK.Caption = "Copy";
    cmdOK.Left = 48;
    cmdCancel.Left = 48;
    lblSelectTopic.Visible = false;
    lblSelectText.Visible = true;
}

// Compares the caption literally, so rewording a title also means changing the test here. Copy
// leaves Tag as it was.
void FrmHelpUtils::Ok() {
    if (form.Caption == "Search") {
        form.Tag = lstSearch.Text();
    } else if (form.Caption == "History") {
        form.Tag = lstHistory.Text();
    } else if (form.Caption == "Copy") {
        // With nothing selected, the whole text is copied.
        if (txtCopyArea.SelLength() == 0) {
            txtCopyArea.SelectAll();
        }
        form.App().SetClipboardText(txtCopyArea.SelText());
    }
    form.Hide();
}

}  // namespace tallimo::help
