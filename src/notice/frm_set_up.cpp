/*
 * Builds the today's events window and answers its buttons. The constructor places the controls
 * and ties them to handlers; from then on the handlers work on the shared state in program.state.
 * Moving to another event means changing current, reading that record into currentRecord and
 * calling ShowSingleEvent, in that order. displayMode tells whether one event or the list is on
 * show, and the display settings are read from the Options window's controls at each drawing.
 */
#include "notice/frm_set_up.h"

#include <vector>

#include "forms/application.h"
#include "notice/event_texts.h"
#include "notice/notice_program.h"
#include "notice/start_up.h"

namespace tallimo::notice {
namespace {

constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kWhite = 7;
constexpr int kYellow = 14;
constexpr int kBrightWhite = 15;
constexpr std::uint8_t kEscape = 27;

void Place(forms::Control& control, int top, int left, int height, int width, int tabIndex) {
    control.Top = top;
    control.Left = left;
    control.Height = height;
    control.Width = width;
    control.TabIndex = tabIndex;
}

void Colours(forms::Control& control, int background, int text) {
    control.BackColor = background;
    control.ForeColor = text;
}

// The boxes only show: they are no Tab stops and take no typing.
void DisplayBox(forms::TextBox& box) {
    box.TabStop = false;
    box.Locked = true;
}

}  // namespace

// The handlers set below capture this, so the object has to stay at its address for as long as the
// form can call them.
FrmSetUp::FrmSetUp(forms::Application& app, NoticeProgram& owner)
    : program(owner),
      form(app, "FrmSetUp"),
      TxtDisplayEvent(form, "TxtDisplayEvent"),
      TxtEventTitle(form, "TxtEventTitle"),
      TxtNumberOfEvents(form, "TxtNumberOfEvents"),
      TxtEventType(form, "TxtEventType"),
      CmdNext(form, "CmdNext", "&Next"),
      CmdOK(form, "CmdOK", "&Ok"),
      CmdPrevious(form, "CmdPrevious", "&Previous"),
      Label1(form, "Label1", "Today is:"),
      TxtDisplayDate(form, "TxtDisplayDate"),
      CmdCalendar(form, "CmdCalendar", "&Calendar"),
      CmdOptionsButton(form, "CmdOptionsButton", "O&ptions"),
      CmdOptions(form, "CmdOptions", "&Single"),
      CmdHelp(form, "CmdHelp", "&Help") {
    form.Caption = "Tallimo System 2.0";
    form.Border = forms::BorderStyle::Single;
    form.BackColor = kWhite;
    form.ForeColor = kBlue;
    form.ControlBox = false;
    form.MinButton = false;
    form.MaxButton = false;
    form.SetWindowState(forms::WindowState::Maximized);

    Place(CmdNext, 13, 5, 3, 16, 0);
    Place(CmdOK, 13, 29, 3, 20, 1);
    Place(CmdPrevious, 13, 58, 3, 16, 2);
    Place(CmdCalendar, 22, 3, 1, 12, 3);
    Place(CmdOptionsButton, 22, 18, 1, 11, 4);
    // CmdOptions, despite its name, switches between single event and list; CmdOptionsButton opens
    // the Options window.
    Place(CmdOptions, 22, 49, 1, 11, 5);
    Place(CmdHelp, 22, 63, 1, 10, 6);
    for (forms::CommandButton* button :
         {&CmdNext, &CmdOK, &CmdPrevious, &CmdCalendar, &CmdOptionsButton, &CmdOptions, &CmdHelp}) {
        button->BackColor = kWhite;
    }

    // The title, count and type boxes lie within this one, which spans rows 1 to 11. Inside the
    // border its text starts on row 2, so the four line breaks of EventBoxText put the sentence on
    // row 6: below a title box of up to four rows and above the two boxes that start on row 8.
    Place(TxtDisplayEvent, 1, 4, 11, 71, 7);
    Colours(TxtDisplayEvent, kCyan, kYellow);
    TxtDisplayEvent.MultiLine = true;
    TxtDisplayEvent.Bars = forms::ScrollBars::Vertical;
    DisplayBox(TxtDisplayEvent);

    Place(TxtEventTitle, 2, 6, 3, 66, 8);
    Colours(TxtEventTitle, kBrightWhite, kBlack);
    TxtEventTitle.MultiLine = true;
    DisplayBox(TxtEventTitle);

    Place(TxtNumberOfEvents, 8, 6, 3, 19, 9);
    Colours(TxtNumberOfEvents, kCyan, kRed);
    DisplayBox(TxtNumberOfEvents);

    Place(TxtEventType, 8, 52, 3, 19, 10);
    Colours(TxtEventType, kCyan, kRed);
    DisplayBox(TxtEventType);

    Place(Label1, 18, 10, 1, 12, 11);
    Colours(Label1, kWhite, kBlack);
    Label1.Align = forms::Alignment::Right;

    Place(TxtDisplayDate, 18, 23, 1, 34, 12);
    Colours(TxtDisplayDate, kWhite, kYellow);
    TxtDisplayDate.Border = forms::BorderStyle::None;
    DisplayBox(TxtDisplayDate);

    form.Load = [this] { StartUp(program); };

    CmdNext.Click = [this] { NextClicked(); };
    CmdPrevious.Click = [this] { PreviousClicked(); };
    CmdOptions.Click = [this] { ToggleClicked(); };
    CmdOK.Click = [this] { DismissWithOk(program); };
    CmdOK.KeyUp = [this](const KeyEvent& key) { OkKeyPressed(program, key); };
    CmdCalendar.Click = [this] { StartCalendarProgram(program); };
    CmdOptionsButton.Click = [this] { OptionsButtonClicked(); };
    CmdHelp.Click = [this] { program.HelpStart(); };
    // CmdOK is left out, as its keys go to OkKeyPressed.
    for (forms::CommandButton* button :
         {&CmdNext, &CmdPrevious, &CmdCalendar, &CmdOptionsButton, &CmdOptions, &CmdHelp}) {
        button->KeyPress = [this](KeyEvent& key) { PassEscape(key); };
    }

    // The display boxes pass the focus on to a button, also when it reaches them through a
    // SetFocus call in this class.
    TxtDisplayDate.GotFocus = [this] { CmdOK.SetFocus(); };
    for (forms::TextBox* box : {&TxtEventTitle, &TxtEventType, &TxtNumberOfEvents}) {
        box->GotFocus = [this] { CmdCalendar.SetFocus(); };
    }
    TxtDisplayEvent.GotFocus = [this] { DisplayEventGotFocus(); };
}

// Reads the option button on every call, so a change in the Options window counts from the next
// tone on.
bool FrmSetUp::SoundOn() const {
    return program.frmOptions.OptSoundOn.Value() != 0;
}

void FrmSetUp::ShowDateLine() {
    const FrmOptions& options = program.frmOptions;
    // Without the date nothing is shown, whatever the time check box says.
    if (options.ChkDisplayDate.Value() == 0) {
        Label1.Visible = false;
        TxtDisplayDate.Visible = false;
        return;
    }
    const LocalDateTime now = program.platform.Now();
    std::string date;
    if (options.OptLongFormat.Value() != 0) {
        date = LongDateLine(now);
    } else if (options.OptShortFormat.Value() != 0) {
        date = ShortDateLine(now);
    }
    if (options.ChkDisplayTime.Value() != 0) {
        date += TimeText(now);
    }
    const BoxText box = DateLineBox(date);
    TxtDisplayDate.Left = box.left;
    TxtDisplayDate.Width = box.width;
    TxtDisplayDate.SetText(box.text);
    // Label1 is 12 cells wide, so with the date box at 30 it covers 17 to 28 and leaves one blank
    // cell between them.
    Label1.Left = TxtDisplayDate.Left - 13;
    Label1.Visible = true;
    TxtDisplayDate.Visible = true;
}

// Draws state.currentRecord as it stands, so callers read the record for state.current first.
void FrmSetUp::ShowSingleEvent() {
    NoticeState& state = program.state;
    const HeldEvent& record = state.currentRecord;
    const std::int32_t serial = SerialOfDateText(record.dateText).value_or(0);
    ShowDateLine();
    // With nothing held only the date line is drawn; the other boxes and displayMode stay as they
    // are.
    if (state.heldCount == 0) {
        return;
    }
    const BoxText title = TitleBox(record.title, program.frmOptions.ChosenLetterCase());
    TxtEventTitle.Left = title.left;
    TxtEventTitle.Width = title.width;
    TxtEventTitle.Height = title.height;
    TxtEventTitle.SetText(title.text);

    const BoxText type = TypeBox(record.eventType);
    TxtEventType.Width = type.width;
    TxtEventType.SetText(type.text);

    TxtNumberOfEvents.SetText(CountText(state.current, state.total));
    TxtDisplayEvent.SetText(EventBoxText(record.daysUntil, serial, record.title));
    // Refresh draws the new texts before the tones sound. This check box works apart from SoundOn,
    // which governs the tone on reaching the first or last event.
    if (record.daysUntil == 0 && program.frmOptions.ChkSoundTodayEvent.Value() != 0) {
        program.app.Refresh();
        program.platform.Tone(2000, 3);
        program.platform.Tone(500, 4);
    }
    state.displayMode = DisplayMode::Single;
}

void FrmSetUp::ShowEventList() {
    NoticeState& state = program.state;
    std::vector<HeldEvent> records;
    records.reserve(static_cast<std::size_t>(state.total));
    // Records are numbered from 1 up to and including total. Reading them here leaves current and
    // currentRecord alone.
    for (int row = 1; row <= state.total; ++row) {
        records.push_back(program.ReadRecord(row));
    }
    TxtDisplayEvent.SetText(EventListText(records, program.frmOptions.ChosenLetterCase()));
    // Built afresh: after the Options window it would show the date line of the last single
    // display, or "Today is:" alone when that one had none.
    ShowDateLine();
    state.displayMode = DisplayMode::List;
}

// No other method here puts the title box's Top or colours back after this. The toggle is disabled
// because its way back to single mode reads record 1, and nothing is held.
void FrmSetUp::EnterBannerState() {
    TxtNumberOfEvents.Visible = false;
    TxtEventType.Visible = false;
    CmdNext.Visible = false;
    CmdPrevious.Visible = false;
    CmdOptions.Enabled = false;
    TxtEventTitle.Top = 5;
    TxtEventTitle.Left = 20;
    TxtEventTitle.Width = 42;
    Colours(TxtEventTitle, kYellow, kRed);
    TxtEventTitle.SetText("    NO EVENTS TO BE REMINDED OF TODAY");
    TxtDisplayEvent.SetText("");
    TxtDisplayEvent.Enabled = false;
}

// With 3 events, a click on event 2 shows event 3, sounds the tone if sound is on, disables Next
// and moves the focus to Previous. The guard keeps current within total.
void FrmSetUp::NextClicked() {
    NoticeState& state = program.state;
    if (state.current >= state.total) {
        return;
    }
    ++state.current;
    state.currentRecord = program.ReadRecord(state.current);
    ShowSingleEvent();
    if (state.current == state.total) {
        if (SoundOn()) {
            program.platform.Tone(1900, 1);
        }
        CmdNext.Enabled = false;
        CmdPrevious.Enabled = true;
        CmdPrevious.SetFocus();
    } else {
        CmdPrevious.Enabled = true;
    }
}

// The mirror of NextClicked: going from event 2 to event 1 disables Previous and moves the focus
// to Next. At event 1 it does nothing.
void FrmSetUp::PreviousClicked() {
    NoticeState& state = program.state;
    if (state.current <= 1) {
        return;
    }
    --state.current;
    state.currentRecord = program.ReadRecord(state.current);
    ShowSingleEvent();
    if (state.current == 1) {
        if (SoundOn()) {
            program.platform.Tone(1900, 1);
        }
        CmdPrevious.Enabled = false;
        CmdNext.Enabled = true;
        CmdNext.SetFocus();
    } else {
        CmdNext.Enabled = true;
    }
}

// The caption names the mode the next click leads to, so it has to change together with
// displayMode.
void FrmSetUp::ToggleClicked() {
    NoticeState& state = program.state;
    if (state.displayMode == DisplayMode::Single) {
        // Left visible, the three boxes would cover parts of the list.
        TxtEventTitle.Visible = false;
        TxtNumberOfEvents.Visible = false;
        TxtEventType.Visible = false;
        CmdNext.Enabled = false;
        CmdPrevious.Enabled = false;
        TxtDisplayEvent.SetText("");
        CmdOptions.Caption = "&Single";
        ShowEventList();
        return;
    }
    TxtDisplayEvent.SetText("");
    TxtEventTitle.Visible = true;
    TxtNumberOfEvents.Visible = true;
    TxtEventType.Visible = true;
    // GotFocus of these boxes sends the focus to CmdCalendar; CmdOptions.SetFocus at the end
    // brings it back to the toggle.
    TxtEventTitle.SetFocus();
    TxtNumberOfEvents.SetFocus();
    TxtEventType.SetFocus();
    // Single mode starts again at event 1, so Previous stays disabled as list mode left it, and
    // Next needs a second event to go to.
    CmdNext.Enabled = state.heldCount > 1;
    CmdOptions.Caption = "&List";
    state.current = 1;
    state.currentRecord = program.ReadRecord(1);
    ShowSingleEvent();
    CmdOptions.SetFocus();
}

// The tone sounds whatever the sound setting. In single mode the focus then goes by way of the
// small boxes to CmdCalendar, the button the message names; in list mode it is not moved.
void FrmSetUp::DisplayEventGotFocus() {
    program.platform.Tone(2000, 0.1);
    program.app.MsgBox("To edit event, select the [Calendar] Button");
    if (program.state.displayMode == DisplayMode::Single) {
        TxtNumberOfEvents.SetFocus();
        TxtEventTitle.SetFocus();
        TxtEventType.SetFocus();
    }
}

void FrmSetUp::OptionsButtonClicked() {
    form.Hide();
    program.frmOptions.form.Show();
}

void FrmSetUp::PassEscape(KeyEvent& key) {
    // With no event held, Escape does nothing here.
    if (key.ascii == kEscape && program.state.heldCount > 0) {
        LeaveNoticeProgram(program);
    }
}

}  // namespace tallimo::notice
