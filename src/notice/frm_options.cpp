/*
 * Builds the options window and moves its settings between the controls and OptionSettings. The
 * constructor lays out the groups, fills in the starting values and then attaches the handlers.
 * SetSettings and Settings are the way in and out for a whole set of options, while other windows
 * also read single controls directly. Whether the date format controls can be used follows the
 * Display Date box and is worked out again whenever that box may have changed. Saving either ends
 * the program or leads back to the set-up window, depending on the kind of run.
 */
#include "notice/frm_options.h"

#include "notice/notice_program.h"
#include "platform/program_exit.h"

namespace tallimo::notice {
namespace {

constexpr int kCyan = 3;
constexpr int kWhite = 7;
constexpr int kBlack = 0;

// Takes top before left and height before width. Positions are relative to the parent, so inside
// each frame the rows start again at 1.
void Place(forms::Control& control, int top, int left, int height, int width, int tabIndex) {
    control.Top = top;
    control.Left = left;
    control.Height = height;
    control.Width = width;
    control.TabIndex = tabIndex;
}

// Frames, option buttons and check boxes are black on white.
void WhiteControl(forms::Control& control, int top, int left, int height, int width, int tabIndex) {
    Place(control, top, left, height, width, tabIndex);
    control.BackColor = kWhite;
    control.ForeColor = kBlack;
}

// Option buttons are switched on with -1 and check boxes with 1, so a test for one particular
// value would miss the other kind.
bool IsSet(int value) {
    return value != 0;
}

}  // namespace

// Each option button is created with its frame as parent, which makes the frame the group within
// which one choice replaces another. Members are initialised in the order the class declares them,
// so a frame has to stay declared before its buttons.
FrmOptions::FrmOptions(forms::Application& app, NoticeProgram& owner)
    : program(owner),
      form(app, "FrmOptions"),
      FrameDisplay(form, "FrameDisplay", "Display Text"),
      OptUpperCase(FrameDisplay, "OptUpperCase", "Upper Case"),
      OptLowerCase(FrameDisplay, "OptLowerCase", "Lower Case"),
      OptAsEntered(FrameDisplay, "OptAsEntered", "As Entered"),
      FrameDateFormat(form, "FrameDateFormat", "Today's Date Format"),
      ChkDisplayDate(FrameDateFormat, "ChkDisplayDate", "Display Date"),
      ChkDisplayTime(FrameDateFormat, "ChkDisplayTime", "Display Time"),
      OptLongFormat(FrameDateFormat, "OptLongFormat", "Long Format"),
      OptShortFormat(FrameDateFormat, "OptShortFormat", "Short Format"),
      FrameSound(form, "FrameSound", "Sound"),
      OptSoundOn(FrameSound, "OptSoundOn", "On"),
      OptSoundOff(FrameSound, "OptSoundOff", "Off"),
      ChkSoundTodayEvent(FrameSound, "ChkSoundTodayEvent", "For Today's Events"),
      FrmDisplayOnceDaily(form, "FrmDisplayOnceDaily", "Display Each Day"),
      OptDisplayBootUp(FrmDisplayOnceDaily, "OptDisplayBootUp", "Each Boot Up"),
      OptDisplayOnceADay(FrmDisplayOnceDaily, "OptDisplayOnceADay", "Once a Day"),
      FrameNoBanner(form, "FrameNoBanner", "\"No Events Today\" Banner"),
      OptExitBannerYes(FrameNoBanner, "OptExitBannerYes", "Yes"),
      OptExitBannerNo(FrameNoBanner, "OptExitBannerNo", "No"),
      CmdSave(form, "CmdSave", "&Save and Exit"),
      CmdOptionsHelp(form, "CmdOptionsHelp", "&Help") {
    form.Caption = "OPTIONS SCREEN";
    form.Border = forms::BorderStyle::Double;
    form.BackColor = kCyan;
    form.ForeColor = kBlack;
    form.ControlBox = false;
    form.MinButton = false;
    form.MaxButton = false;

    WhiteControl(FrameDisplay, 1, 8, 6, 25, 4);
    WhiteControl(OptUpperCase, 1, 1, 1, 16, 5);
    WhiteControl(OptLowerCase, 2, 1, 1, 17, 6);
    WhiteControl(OptAsEntered, 3, 1, 1, 16, 7);

    // Tab indices are unique over the whole form, 0 to 20, and do not follow the layout: the first
    // box in this frame has 16 while the one below it has 10. A new control needs a number not yet
    // taken.
    WhiteControl(FrameDateFormat, 8, 8, 10, 25, 3);
    WhiteControl(ChkDisplayDate, 1, 1, 1, 19, 16);
    WhiteControl(ChkDisplayTime, 2, 1, 1, 19, 10);
    WhiteControl(OptLongFormat, 4, 1, 1, 17, 8);
    WhiteControl(OptShortFormat, 5, 1, 1, 18, 9);

    WhiteControl(FrameSound, 1, 41, 6, 28, 2);
    WhiteControl(OptSoundOn, 1, 1, 1, 10, 11);
    WhiteControl(OptSoundOff, 1, 13, 1, 10, 12);
    WhiteControl(ChkSoundTodayEvent, 3, 1, 1, 23, 13);

    WhiteControl(FrmDisplayOnceDaily, 8, 41, 5, 28, 1);
    WhiteControl(OptDisplayBootUp, 1, 1, 1, 23, 17);
    WhiteControl(OptDisplayOnceADay, 2, 1, 1, 23, 18);

    WhiteControl(FrameNoBanner, 14, 41, 4, 28, 0);
    WhiteControl(OptExitBannerYes, 1, 1, 1, 10, 19);
    WhiteControl(OptExitBannerNo, 1, 13, 1, 12, 20);

    Place(CmdSave, 20, 11, 3, 18, 14);
    CmdSave.BackColor = kCyan;
    Place(CmdOptionsHelp, 20, 45, 3, 18, 15);
    CmdOptionsHelp.BackColor = kCyan;

    // The window's initial values: the options of a first run.
    SetSettings(OptionSettings{});

    // The handlers are attached after the starting values are set, so that first SetSettings runs
    // none of them and relies on its own closing call for the enabled states. They capture this,
    // so the object must stay at its address while the form can raise events.
    form.Load = [this] {
        form.SetWindowState(forms::WindowState::Maximized);
        ApplyDateFormatDependency();
    };
    ChkDisplayDate.Click = [this] { ApplyDateFormatDependency(); };
    CmdSave.Click = [this] { SaveAndExit(); };
    CmdOptionsHelp.Click = [this] { OpenHelp(); };
}

// Copies the control values unchanged, so a switched-on option button is returned as -1 and a
// ticked check box as 1. Disabled controls are included too.
OptionSettings FrmOptions::Settings() const {
    OptionSettings settings;
    settings.OptAsEntered = OptAsEntered.Value();
    settings.OptUpperCase = OptUpperCase.Value();
    settings.OptLowerCase = OptLowerCase.Value();
    settings.OptLongFormat = OptLongFormat.Value();
    settings.OptShortFormat = OptShortFormat.Value();
    settings.ChkDisplayDate = ChkDisplayDate.Value();
    settings.ChkDisplayTime = ChkDisplayTime.Value();
    settings.OptSoundOff = OptSoundOff.Value();
    settings.OptSoundOn = OptSoundOn.Value();
    settings.ChkSoundTodayEvent = ChkSoundTodayEvent.Value();
    settings.OptExitBannerYes = OptExitBannerYes.Value();
    settings.OptExitBannerNo = OptExitBannerNo.Value();
    settings.OptDisplayBootUp = OptDisplayBootUp.Value();
    settings.OptDisplayOnceADay = OptDisplayOnceADay.Value();
    return settings;
}

void FrmOptions::SetSettings(const OptionSettings& settings) {
    // In file order, as the options file sets them: a later button of a group that is set
    // wins, as it would in the window.
    const auto option = [](forms::OptionButton& button, int value) {
        // If upper and lower case are both set, upper is switched on first and lower then replaces
        // it. If a whole group is zero, its lit button is switched off and the group ends with no
        // choice, which the readers of these controls must cope with.
        if (IsSet(value)) {
            button.SetValue(-1);
        } else if (button.Value() != 0) {
            button.SetValue(0);
        }
    };
    // Any non-zero value from the settings becomes 1.
    const auto check = [](forms::CheckBox& box, int value) { box.SetValue(IsSet(value) ? 1 : 0); };
    option(OptAsEntered, settings.OptAsEntered);
    option(OptUpperCase, settings.OptUpperCase);
    option(OptLowerCase, settings.OptLowerCase);
    option(OptLongFormat, settings.OptLongFormat);
    option(OptShortFormat, settings.OptShortFormat);
    check(ChkDisplayDate, settings.ChkDisplayDate);
    check(ChkDisplayTime, settings.ChkDisplayTime);
    option(OptSoundOff, settings.OptSoundOff);
    option(OptSoundOn, settings.OptSoundOn);
    check(ChkSoundTodayEvent, settings.ChkSoundTodayEvent);
    option(OptExitBannerYes, settings.OptExitBannerYes);
    option(OptExitBannerNo, settings.OptExitBannerNo);
    option(OptDisplayBootUp, settings.OptDisplayBootUp);
    option(OptDisplayOnceADay, settings.OptDisplayOnceADay);
    // Called directly, so the enabled states fit the new values whether or not setting a check box
    // raises its Click.
    ApplyDateFormatDependency();
}

// With neither case button on, the text stays as entered, which also covers a group without a
// choice.
LetterCase FrmOptions::ChosenLetterCase() const {
    if (IsSet(OptUpperCase.Value())) {
        return LetterCase::Upper;
    }
    if (IsSet(OptLowerCase.Value())) {
        return LetterCase::Lower;
    }
    return LetterCase::AsEntered;
}

// Changes only Enabled, never the values: a chosen format survives switching the date off and on
// again, and is still returned by Settings meanwhile.
void FrmOptions::ApplyDateFormatDependency() {
    ChkDisplayTime.Enabled = false;
    OptLongFormat.Enabled = false;
    OptShortFormat.Enabled = false;
    if (IsSet(ChkDisplayDate.Value())) {
        ChkDisplayTime.Enabled = true;
        OptLongFormat.Enabled = true;
        OptShortFormat.Enabled = true;
    }
}

void FrmOptions::SaveAndExit() {
    // Saving comes first because both ways out follow it. In a command word run the exception ends
    // the method here, so the set-up window is neither redrawn nor shown.
    program.SaveLoad("Save");
    if (program.state.commandWordRun) {
        throw ProgramExit{};
    }
    // Redisplay runs before the set-up window is shown again, so changed options are dealt with by
    // the time it appears.
    program.Redisplay();
    form.Hide();
    program.ShowSetUp();
}

void FrmOptions::OpenHelp() {
    if (program.state.commandWordRun) {
        // The flag has to be set before HelpStart is called, since it records where help was
        // opened from. In other runs it is left as it is.
        program.state.helpFromOptions = true;
    }
    program.HelpStart();
}

}  // namespace tallimo::notice
