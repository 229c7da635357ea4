#pragma once
// The today's events window: the held events one at a time or as a list, today's date,
// and the ways out (OK, the calendar, the options, help).

#include "forms/command_button.h"
#include "forms/form.h"
#include "forms/label.h"
#include "forms/text_box.h"

namespace tallimo::notice {

class NoticeProgram;

struct FrmSetUp {
    FrmSetUp(forms::Application& app, NoticeProgram& program);

    // Shows the current record (or, with nothing held, only the date line) in single mode.
    void ShowSingleEvent();
    // Shows every held record as a table.
    void ShowEventList();
    // Nothing is due: the no-events banner in place of an event.
    void EnterBannerState();

    NoticeProgram& program;
    forms::Form form;

    forms::TextBox TxtDisplayEvent;
    forms::TextBox TxtEventTitle;
    forms::TextBox TxtNumberOfEvents;
    forms::TextBox TxtEventType;
    forms::CommandButton CmdNext;
    forms::CommandButton CmdOK;
    forms::CommandButton CmdPrevious;
    forms::Label Label1;
    forms::TextBox TxtDisplayDate;
    forms::CommandButton CmdCalendar;
    forms::CommandButton CmdOptionsButton;
    forms::CommandButton CmdOptions;
    forms::CommandButton CmdHelp;

  private:
    void ShowDateLine();
    void NextClicked();
    void PreviousClicked();
    void ToggleClicked();
    void DisplayEventGotFocus();
    void OptionsButtonClicked();
    void PassEscape(KeyEvent& key);
    bool SoundOn() const;
};

}  // namespace tallimo::notice
