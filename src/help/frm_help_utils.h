#pragma once
// The small dialog behind the help window's Search, History and Copy buttons. The viewer
// builds it afresh for each use, prepares it for one mode (its caption), shows it modally
// and reads the chosen topic from the form's Tag.

#include "forms/command_button.h"
#include "forms/form.h"
#include "forms/label.h"
#include "forms/list_box.h"
#include "forms/text_box.h"

namespace tallimo::help {

struct FrmHelpUtils {
    // Lays the dialog out for Search, centred, in the dialog colours.
    FrmHelpUtils(forms::Application& app, int backColor, int foreColor);

    // Widens the dialog for Copy and shows the text box in place of the lists.
    void PrepareCopy();

    forms::Form form;
    forms::Label lblSelectTopic;
    forms::Label lblSelectText;
    forms::ListBox lstSearch;
    forms::ListBox lstHistory;
    forms::TextBox txtCopyArea;
    forms::CommandButton cmdOK;
    forms::CommandButton cmdCancel;

  private:
    void Ok();
};

}  // namespace tallimo::help
