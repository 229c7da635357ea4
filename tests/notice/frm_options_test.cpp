/*
 * Drives the options window as a user would, with clicks and keys, and checks the control values,
 * the screen and the saved options file. A test sets options_ or writes events, builds the
 * program, and lets Start, Run or Continue work until the program waits or has exited. Clicks may
 * be lined up beforehand, even on a window that an earlier click has yet to open, and take effect
 * in order. With the command word OPTIONS the window comes up at once and saving ends the program;
 * otherwise saving leads back to the set-up window.
 */
#include <gtest/gtest.h>

#include "notice_fixture.h"

namespace tallimo::notice::test {
namespace {

using OptionsWindowTest = NoticeTest;

TEST_F(OptionsWindowTest, ControlsStartWithTheLoadedValuesAndTheirCaptions) {
    options_.commandWord = "OPTIONS";
    // The settings hold one value per button, so both halves of a pair are set. A chosen option
    // button is -1 and the others of its group 0, whereas a ticked check box is 1.
    options_.settings.OptSoundOff = 0;
    options_.settings.OptSoundOn = -1;
    options_.settings.ChkSoundTodayEvent = 1;
    options_.settings.OptExitBannerYes = 0;
    options_.settings.OptExitBannerNo = -1;
    ASSERT_EQ(Run(), Ending::Waiting);
    FrmOptions& window = OptionsWindow();
    EXPECT_EQ(window.OptSoundOn.Value(), -1);
    EXPECT_EQ(window.OptSoundOff.Value(), 0);
    EXPECT_EQ(window.ChkSoundTodayEvent.Value(), 1);
    EXPECT_EQ(window.OptExitBannerNo.Value(), -1);
    EXPECT_EQ(window.OptAsEntered.Value(), -1);
    for (const std::string caption :
         {"OPTIONS SCREEN", "Display Text", "Upper Case", "Today's Date Format", "Display Date",
          "Sound", "For Today's Events", "Display Each Day", "Once a Day",
          "\"No Events Today\" Banner", "Save and Exit"}) {
        EXPECT_TRUE(OnScreen(caption)) << caption << "\n" << Dump();
    }
}

TEST_F(OptionsWindowTest, GreyedControlsKeepTheirValues) {
    options_.commandWord = "OPTIONS";
    // These values, the time ticked and the short format chosen, are set before the run so that
    // the checks below can tell whether greying resets them.
    options_.settings.ChkDisplayTime = 1;
    options_.settings.OptLongFormat = 0;
    options_.settings.OptShortFormat = -1;
    ASSERT_EQ(Run(), Ending::Waiting);
    FrmOptions& window = OptionsWindow();
    EXPECT_FALSE(window.ChkDisplayTime.Enabled);
    EXPECT_FALSE(window.OptLongFormat.Enabled);
    EXPECT_FALSE(window.OptShortFormat.Enabled);
    EXPECT_EQ(window.ChkDisplayTime.Value(), 1);
    EXPECT_EQ(window.OptShortFormat.Value(), -1);

    // A greyed control takes no click.
    Click(window.OptLongFormat);
    // Must come second: the click on Long Format has to arrive while that button is still greyed.
    // In the other order it would take effect and Short Format would drop to 0.
    Click(window.ChkDisplayDate);
    ASSERT_EQ(Continue(), Ending::Waiting);
    EXPECT_EQ(window.OptShortFormat.Value(), -1);
    EXPECT_TRUE(window.ChkDisplayTime.Enabled);
    EXPECT_TRUE(window.OptLongFormat.Enabled);
    EXPECT_TRUE(window.OptShortFormat.Enabled);
    EXPECT_EQ(window.ChkDisplayTime.Value(), 1);

    // Unticking the date greys the three controls again, and their values must outlast that too.
    Click(window.ChkDisplayDate);
    ASSERT_EQ(Continue(), Ending::Waiting);
    EXPECT_FALSE(window.ChkDisplayTime.Enabled);
    EXPECT_EQ(window.ChkDisplayTime.Value(), 1);
    EXPECT_EQ(window.OptShortFormat.Value(), -1);

    Click(window.CmdSave);
    ASSERT_EQ(Continue(), Ending::Exited);
    const OptionsFile saved = SavedOptions();
    // Greyed values reach the file unchanged: the time is saved as 1 although the date line it
    // belongs to is off.
    EXPECT_EQ(saved.settings.ChkDisplayDate, 0);
    EXPECT_EQ(saved.settings.ChkDisplayTime, 1);
    EXPECT_EQ(saved.settings.OptShortFormat, -1);
    EXPECT_EQ(saved.settings.OptLongFormat, 0);
}

TEST_F(OptionsWindowTest, CommandWordSaveAndExitSavesAndEnds) {
    options_.commandWord = "OPTIONS";
    // Build and Start are called apart here so that the clicks can be lined up before the program
    // runs; one Start then goes all the way to the exit.
    Build();
    Click(OptionsWindow().OptUpperCase);
    Click(OptionsWindow().OptDisplayOnceADay);
    Click(OptionsWindow().CmdSave);
    ASSERT_EQ(Start(), Ending::Exited);
    EXPECT_FALSE(SetUpWindow().form.IsVisible());
    const OptionsFile saved = SavedOptions();
    // The command word is written back empty, not carried over with the settings.
    EXPECT_EQ(saved.commandWord, "");
    EXPECT_EQ(saved.settings.OptUpperCase, -1);
    EXPECT_EQ(saved.settings.OptAsEntered, 0);
    EXPECT_EQ(saved.settings.OptDisplayOnceADay, -1);
    EXPECT_EQ(saved.settings.OptDisplayBootUp, 0);
    // The run ends with no hold file in the data directory.
    EXPECT_FALSE(Exists("HldEvent.Dat"));
}

TEST_F(OptionsWindowTest, NormalSaveAndExitRedrawsTheWindowInItsMode) {
    // The fixture's clock stands at 22 December 2026, 9:05 am, so this event is one day off.
    WriteEvents({EventLine(12, 23, 2026, "Dentist", "2", "Once")});
    Build();
    Click(SetUpWindow().CmdOptions);        // list mode
    Click(SetUpWindow().CmdOptionsButton);  // to the Options window
    ASSERT_EQ(Start(), Ending::Waiting);
    EXPECT_TRUE(OptionsWindow().form.IsVisible());
    EXPECT_FALSE(SetUpWindow().form.IsVisible());
    Click(OptionsWindow().OptUpperCase);
    Click(OptionsWindow().CmdSave);
    ASSERT_EQ(Continue(), Ending::Waiting);
    EXPECT_FALSE(OptionsWindow().form.IsVisible());
    EXPECT_TRUE(SetUpWindow().form.IsVisible());
    // The window comes back in the list mode it was left in, and the list is drawn afresh: the new
    // letter case shows in the title and in the header alike.
    EXPECT_EQ(Program().state.displayMode, DisplayMode::List);
    EXPECT_TRUE(OnScreen("DENTIST")) << Dump();
    EXPECT_TRUE(OnScreen("EVENT DATE"));
    EXPECT_EQ(SavedOptions().settings.OptUpperCase, -1);
}

TEST_F(OptionsWindowTest, SaveAndExitInListModeShowsTheNewDateLine) {
    WriteEvents({EventLine(12, 23, 2026, "Dentist", "2", "Once")});
    Build();
    Click(SetUpWindow().CmdOptions);  // list mode
    Click(SetUpWindow().CmdOptionsButton);
    ASSERT_EQ(Start(), Ending::Waiting);
    // The date line was off for the single display; on now, in the short format.
    Click(OptionsWindow().ChkDisplayDate);
    // Has to follow the tick on Display Date, since the button is greyed until then and would
    // ignore the click.
    Click(OptionsWindow().OptShortFormat);
    Click(OptionsWindow().CmdSave);
    ASSERT_EQ(Continue(), Ending::Waiting);
    EXPECT_EQ(Program().state.displayMode, DisplayMode::List);
    EXPECT_EQ(SetUpWindow().TxtDisplayDate.Text(), " Tue, Dec. 22, 2026");
    // Of the two blanks after the colon, the second is the one that opens the date text itself.
    EXPECT_TRUE(OnScreen("Today is:  Tue, Dec. 22, 2026")) << Dump();

    // And again, to the long format with the time.
    Click(SetUpWindow().CmdOptionsButton);
    // Display Date is still ticked from the first visit; another click on it would switch the date
    // line off and grey the two controls clicked here.
    Click(OptionsWindow().OptLongFormat);
    Click(OptionsWindow().ChkDisplayTime);
    Click(OptionsWindow().CmdSave);
    ASSERT_EQ(Continue(), Ending::Waiting);
    EXPECT_TRUE(OnScreen("Today is:  Tuesday, December  22, 2026 - 9:05 am")) << Dump();
    // Nothing of the shorter line drawn before may be left on the screen.
    EXPECT_FALSE(OnScreen("Tue, Dec.")) << Dump();
}

TEST_F(OptionsWindowTest, NormalSaveAndExitInSingleModeShowsTheSameEvent) {
    WriteEvents({EventLine(12, 23, 2026, "Dentist", "2", "Once"),
                 EventLine(12, 24, 2026, "Market", "3", "Once")});
    Build();
    // Moves to the second event, so that the way back can be seen to keep the place: a return to
    // the first would show dentist and 1 of 2.
    Click(SetUpWindow().CmdNext);
    Click(SetUpWindow().CmdOptionsButton);
    Click(OptionsWindow().OptLowerCase);
    Click(OptionsWindow().CmdSave);
    ASSERT_EQ(Start(), Ending::Waiting);
    EXPECT_TRUE(SetUpWindow().form.IsVisible());
    EXPECT_EQ(SetUpWindow().TxtEventTitle.Text(), "  market");
    EXPECT_EQ(SetUpWindow().TxtNumberOfEvents.Text(), " Event: 2 of 2");
}

TEST_F(OptionsWindowTest, ValuesSurviveHidingAndShowing) {
    WriteEvents({EventLine(12, 23, 2026, "Dentist", "2", "Once")});
    Build();
    Click(SetUpWindow().CmdOptionsButton);
    Click(OptionsWindow().ChkDisplayDate);
    Click(OptionsWindow().OptShortFormat);
    Click(OptionsWindow().OptSoundOn);
    Click(OptionsWindow().CmdSave);
    // The first save hides the window and this click shows it again. The values read below are
    // thus those of a window that was hidden in between, and Short Format must still be enabled
    // because Display Date is ticked.
    Click(SetUpWindow().CmdOptionsButton);
    ASSERT_EQ(Start(), Ending::Waiting);
    FrmOptions& window = OptionsWindow();
    EXPECT_TRUE(window.form.IsVisible());
    EXPECT_EQ(window.ChkDisplayDate.Value(), 1);
    EXPECT_EQ(window.OptShortFormat.Value(), -1);
    EXPECT_EQ(window.OptLongFormat.Value(), 0);
    EXPECT_EQ(window.OptSoundOn.Value(), -1);
    EXPECT_TRUE(window.OptShortFormat.Enabled);
}

TEST_F(OptionsWindowTest, HelpInACommandWordRunReturnsToTheOptionsWindow) {
    // Esc and Alt+Q both close the help. Each key gets a program built anew, because the save at
    // the end of the round ends the one before.
    for (const KeyEvent& leave : {Key::Esc(), Key::Alt('q')}) {
        options_.commandWord = "OPTIONS";
        WriteHelp();
        Build();
        Click(OptionsWindow().CmdOptionsHelp);
        ASSERT_EQ(Start(), Ending::Waiting);
        EXPECT_TRUE(HelpShown());
        EXPECT_TRUE(OnScreen("Help: Contents")) << Dump();
        platform_.PushKey(leave);
        ASSERT_EQ(Continue(), Ending::Waiting) << leave;
        EXPECT_FALSE(HelpShown());
        EXPECT_TRUE(OptionsWindow().form.IsVisible());
        EXPECT_TRUE(OnScreen("OPTIONS SCREEN")) << Dump();
        // Save and Exit still ends the command-word run.
        Click(OptionsWindow().CmdSave);
        // The detour through the help must not turn this into a normal run, where saving would go
        // to the set-up window and wait.
        EXPECT_EQ(Continue(), Ending::Exited);
    }
}

TEST_F(OptionsWindowTest, TabOrderVisitsTheChosenButtonOfEachGroup) {
    options_.commandWord = "OPTIONS";
    ASSERT_EQ(Run(), Ending::Waiting);
    FrmOptions& window = OptionsWindow();
    // The expected stops count from this control, so it is checked first.
    ASSERT_EQ(window.form.ActiveControl(), &window.OptAsEntered);
    // Long and Short Format and Display Time are greyed while Display Date is unchecked.
    const std::vector<forms::Control*> expected = {
        &window.OptSoundOff,      &window.ChkSoundTodayEvent, &window.CmdSave,
        &window.CmdOptionsHelp,   &window.ChkDisplayDate,     &window.OptDisplayBootUp,
        &window.OptExitBannerYes, &window.OptAsEntered};
    for (forms::Control* control : expected) {
        platform_.PushKey(Key::Tab());
        // Running after each key shows every stop on its own, not just where eight Tabs end.
        ASSERT_EQ(Continue(), Ending::Waiting);
        EXPECT_EQ(window.form.ActiveControl(), control) << control->Name();
    }
}

TEST_F(OptionsWindowTest, OneChoicePerGroup) {
    options_.commandWord = "OPTIONS";
    Build();
    // Starting from As Entered, two clicks within one group show that the last one wins and clears
    // both others.
    Click(OptionsWindow().OptLowerCase);
    Click(OptionsWindow().OptUpperCase);
    Click(OptionsWindow().OptExitBannerNo);
    ASSERT_EQ(Start(), Ending::Waiting);
    FrmOptions& window = OptionsWindow();
    EXPECT_EQ(window.OptUpperCase.Value(), -1);
    EXPECT_EQ(window.OptLowerCase.Value(), 0);
    EXPECT_EQ(window.OptAsEntered.Value(), 0);
    EXPECT_EQ(window.OptExitBannerYes.Value(), 0);
    EXPECT_EQ(window.OptExitBannerNo.Value(), -1);
    EXPECT_EQ(window.ChosenLetterCase(), LetterCase::Upper);
}

}  // namespace
}  // namespace tallimo::notice::test
