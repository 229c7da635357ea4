#pragma once
// The Options window: how due events are presented. Its option buttons and check boxes are
// the store of the fourteen display settings for the whole run.

#include "common/options_file.h"
#include "forms/check_box.h"
#include "forms/command_button.h"
#include "forms/form.h"
#include "forms/frame.h"
#include "forms/option_button.h"
#include "notice/event_texts.h"

namespace tallimo::notice {

class NoticeProgram;

struct FrmOptions {
    FrmOptions(forms::Application& app, NoticeProgram& program);

    // The settings as the controls hold them, in the options file's terms.
    OptionSettings Settings() const;
    // Sets every control from the settings (loading the form first if needed).
    void SetSettings(const OptionSettings& settings);
    // The letter case the Display Text group chooses.
    LetterCase ChosenLetterCase() const;

    NoticeProgram& program;
    forms::Form form;

    forms::Frame FrameDisplay;
    forms::OptionButton OptUpperCase;
    forms::OptionButton OptLowerCase;
    forms::OptionButton OptAsEntered;

    forms::Frame FrameDateFormat;
    forms::CheckBox ChkDisplayDate;
    forms::CheckBox ChkDisplayTime;
    forms::OptionButton OptLongFormat;
    forms::OptionButton OptShortFormat;

    forms::Frame FrameSound;
    forms::OptionButton OptSoundOn;
    forms::OptionButton OptSoundOff;
    forms::CheckBox ChkSoundTodayEvent;

    forms::Frame FrmDisplayOnceDaily;
    forms::OptionButton OptDisplayBootUp;
    forms::OptionButton OptDisplayOnceADay;

    forms::Frame FrameNoBanner;
    forms::OptionButton OptExitBannerYes;
    forms::OptionButton OptExitBannerNo;

    forms::CommandButton CmdSave;
    forms::CommandButton CmdOptionsHelp;

  private:
    void ApplyDateFormatDependency();
    void SaveAndExit();
    void OpenHelp();
};

}  // namespace tallimo::notice
