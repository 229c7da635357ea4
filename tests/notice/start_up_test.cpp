#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "notice/start_up.h"
#include "notice_fixture.h"
#include "platform/files.h"

namespace tallimo::notice::test {
namespace {

using StartUp = NoticeTest;

// Restores the working directory when the test ends.
class WorkingDirectory {
  public:
    // The old directory is saved in the initializer, before the body changes it.
    explicit WorkingDirectory(const std::filesystem::path& path)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    // A local guard is destroyed before the fixture's members, so the process has left the test's
    // directory by the time temp_ goes.
    ~WorkingDirectory() { std::filesystem::current_path(saved_); }

  private:
    std::filesystem::path saved_;
};

// Only the outer blanks go: the blank inside "My Data" stays, and no final separator is added or
// removed at this step.
TEST(DataDirectoryOfTail, KeepsTheTextBetweenTheBlanksAsGiven) {
    EXPECT_EQ(DataDirectoryOfTail("  /home/ann/tallimo  "), "/home/ann/tallimo");
    EXPECT_EQ(DataDirectoryOfTail("/home/ann/My Data/"), "/home/ann/My Data/");
    EXPECT_EQ(DataDirectoryOfTail("   "), "");
    EXPECT_EQ(DataDirectoryOfTail(""), "");
}

TEST_F(StartUp, ADirectoryWithoutItsFinalSeparatorIsFoundOnTheRetry) {
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once")});
    WriteOptions();
    Build(directory_.string());
    ASSERT_EQ(Start(), Ending::Waiting);
    EXPECT_EQ(Program().state.dataDirectory, Prefix());
    EXPECT_TRUE(Exists("HldEvent.Dat"));
    EXPECT_TRUE(SetUpWindow().form.IsVisible());
    platform_.PushKey(Key::Esc());  // on OK
    ASSERT_EQ(Continue(), Ending::Exited);
    EXPECT_EQ(SavedOptions().dataDirectory, Prefix());
    EXPECT_FALSE(Exists("HldEvent.Dat"));
}

TEST_F(StartUp, WithoutAnArgumentTheCurrentDirectoryIsUsed) {
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once")});
    WriteOptions();
    WorkingDirectory inside(directory_);
    Build("");
    ASSERT_EQ(Start(), Ending::Waiting);
    // Compared with current_path() rather than Prefix(), since the system may report the directory
    // under another name when the temporary path runs through a symbolic link.
    EXPECT_EQ(Program().state.dataDirectory, std::filesystem::current_path().string() + "/");
    EXPECT_TRUE(Exists("HldEvent.Dat"));
    EXPECT_TRUE(OnScreen("Today"));
}

TEST_F(StartUp, ADirectoryNameTheOptionsFileCannotHoldIsRefusedAndNothingWritten) {
    WriteOptions();
    const std::string before = ReadFile("Tal_Opt.dat");
    for (const std::string& tail : {Prefix() + "\n", Prefix() + "x\r\ny/"}) {
        Build(tail);
        ASSERT_EQ(Start(), Ending::Exited);
        EXPECT_EQ(exit_.status, 1);
        EXPECT_NE(exit_.message.find("line break"), std::string::npos) << exit_.message;
        EXPECT_EQ(exit_.message.find_first_of("\r\n"), std::string::npos) << exit_.message;
        EXPECT_EQ(ReadFile("Tal_Opt.dat"), before);
        EXPECT_FALSE(Exists("HldEvent.Dat"));
    }
}

// Without an argument, the launcher's default data directory comes between the current
// directory and "/", so a login start finds the data that tallimo set up.
TEST_F(StartUp, WithoutAnArgumentTheDefaultDataDirectoryComesAfterTheCurrentOne) {
    WriteEvents({EventLine(12, 22, 2026, "In the default", "1", "Once")});
    WriteOptions();
    const std::filesystem::path elsewhere = directory_ / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    {
        WorkingDirectory inside(elsewhere);
        Build("", directory_.string());
        ASSERT_EQ(Start(), Ending::Waiting) << exit_.message;
        EXPECT_EQ(Program().state.dataDirectory, Prefix());
        EXPECT_TRUE(OnScreen("In the default"));
        platform_.PushKey(Key::Esc());
        ASSERT_EQ(Continue(), Ending::Exited);
        EXPECT_EQ(SavedOptions().lastShownDate, "12-22-2026");
        // The day was recorded in the default directory's options file, so the current directory
        // must not have gained one.
        EXPECT_FALSE(std::filesystem::exists(elsewhere / "Tal_Opt.dat"));
    }
    // An options file in the current directory still comes first.
    std::ofstream(elsewhere / "Tal_Opt.dat", std::ios::binary) << FormatOptions(options_);
    std::ofstream(elsewhere / "Tal_Evnt.dat", std::ios::binary)
        << EventLine(12, 22, 2026, "In the current", "1", "Once");
    WorkingDirectory inside(elsewhere);
    Build("", directory_.string());
    ASSERT_EQ(Start(), Ending::Waiting) << exit_.message;
    EXPECT_EQ(Program().state.dataDirectory, std::filesystem::current_path().string() + "/");
    EXPECT_TRUE(OnScreen("In the current"));
    // A directory given as the argument is used as given, never the default.
    Build((elsewhere / "missing").string(), directory_.string());
    EXPECT_EQ(Start(), Ending::Usage);
}

TEST_F(StartUp, AMissingOptionsFileEndsWithTheUsageText) {
    Build(Prefix());
    ASSERT_EQ(Start(), Ending::Usage);
    EXPECT_EQ(platform_.Tones(), (std::vector<HeadlessPlatform::ToneRecord>{{1200, 1, false}}));
    EXPECT_NE(Row(14).find("*  Run tallimo once to set up"), std::string::npos) << Dump();
    EXPECT_NE(Row(16).find("*  To run the Calendar program"), std::string::npos) << Dump();
    EXPECT_NE(exit_.message.find("{Path}SETUP {Path}"), std::string::npos);
    // Looking for the options must not create any file in the directory.
    EXPECT_FALSE(Exists("HldEvent.Dat"));
    EXPECT_FALSE(Exists("Tal_Opt.dat"));
}

TEST_F(StartUp, WithoutAnArgumentAndNoOptionsFileTheUsageTextIsShown) {
    // "/" is the last place searched without an argument, so an options file lying there would be
    // found and the usage text would not appear.
    if (std::filesystem::exists("/Tal_Opt.dat")) {
        GTEST_SKIP() << "an options file lies in the root directory";
    }
    WorkingDirectory inside(directory_);
    Build("");
    EXPECT_EQ(Start(), Ending::Usage);
}

TEST_F(StartUp, OnceADayEndsAtOnceWhenTheWindowWasDismissedToday) {
    // The two options are a pair in which -1 marks the chosen one and 0 the other, so both must be
    // set together.
    options_.settings.OptDisplayBootUp = 0;
    options_.settings.OptDisplayOnceADay = -1;
    options_.lastShownDate = "12-22-2026";
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once")});
    WriteOptions();
    const std::string before = ReadFile("Tal_Opt.dat");
    Build(Prefix());
    // The stored day equals the fixture's clock, 12-22-2026, so the program ends before it saves
    // options or makes a hold file.
    ASSERT_EQ(Start(), Ending::Exited);
    EXPECT_EQ(ReadFile("Tal_Opt.dat"), before);
    EXPECT_FALSE(Exists("HldEvent.Dat"));
    EXPECT_FALSE(SetUpWindow().form.IsVisible());
}

TEST_F(StartUp, OnceADayShowsTheWindowOnANewDay) {
    options_.settings.OptDisplayBootUp = 0;
    options_.settings.OptDisplayOnceADay = -1;
    // One day before the fixture's clock, so today's window is still owed.
    options_.lastShownDate = "12-21-2026";
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_TRUE(SetUpWindow().form.IsVisible());
}

TEST_F(StartUp, EachBootUpShowsTheWindowAgainOnTheSameDay) {
    // The display options keep their defaults here, under which a matching last shown day does not
    // suppress the window.
    options_.lastShownDate = "12-22-2026";
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_TRUE(SetUpWindow().form.IsVisible());
}

TEST_F(StartUp, OptionsPendingIsServedEvenWithOnceADay) {
    options_.settings.OptDisplayBootUp = 0;
    options_.settings.OptDisplayOnceADay = -1;
    // This date alone would end the program at once; the pending command word has to win over it.
    options_.lastShownDate = "12-22-2026";
    options_.commandWord = "OPTIONS";
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_TRUE(OptionsWindow().form.IsVisible());
    EXPECT_FALSE(SetUpWindow().form.IsVisible());
    EXPECT_TRUE(Program().state.commandWordRun);
    EXPECT_TRUE(OnScreen("OPTIONS SCREEN")) << Dump();
    EXPECT_EQ(SavedOptions().commandWord, "");
    EXPECT_FALSE(Exists("HldEvent.Dat"));
}

// The save that clears a served command word (with its fsyncs) waits for the first frame, and
// a run that only looks leaves the options file as it was: no write, no lock, its time kept.
TEST_F(StartUp, NoFileIsWrittenBeforeTheFirstFrameNorWhenNothingChanged) {
    std::vector<int> presentsAtEachStep;
    // A failed ASSERT returns from the test early, and the hook refers to locals of this function.
    // Declared after the vector, this guard is destroyed first, so the hook is gone before what it
    // writes to.
    struct HookReset {
        ~HookReset() { SetFileFaultHook(nullptr); }
    } reset;
    // Notes how many frames had been presented at each file step; returning 0 lets the step go on.
    // The fixture's own WriteFile uses a plain stream and does not pass through this hook.
    SetFileFaultHook([&](FileStep, const std::string&) {
        presentsAtEachStep.push_back(platform_.PresentCount());
        return 0;
    });
    struct Case {
        const char* commandWord;
        const char* lastShownDate;
        bool written;
    };
    // The first two cases save because a command word must be cleared, the third because the day
    // changes from 12-21 to 12-22. In the last, leaving would record the day already stored, so
    // nothing may be written.
    for (const Case c : {Case{"OPTIONS", "12-22-2026", true}, Case{"HELP", "12-22-2026", true},
                         Case{"", "12-21-2026", true}, Case{"", "12-22-2026", false}}) {
        SCOPED_TRACE(std::string(c.commandWord) + " " + c.lastShownDate);
        presentsAtEachStep.clear();
        // A new platform starts the frame count afresh, so frames of the case before cannot hide a
        // write made too early.
        platform_ = HeadlessPlatform();
        platform_.SetNow({2026, 12, 22, 9, 5, 0});
        // A case that saved leaves the lock file behind, which would spoil the check that the last
        // case takes no lock.
        std::filesystem::remove(directory_ / ".tallimo.lock");
        options_.commandWord = c.commandWord;
        options_.lastShownDate = c.lastShownDate;
        WriteHelp();
        WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once")});
        WriteOptions();
        const auto longAgo =
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
        // Set 400 days back after the fixture's own write, so a save by the program shows as a
        // changed time.
        std::filesystem::last_write_time(directory_ / "Tal_Opt.dat", longAgo);
        Build(Prefix());
        ASSERT_EQ(Start(), Ending::Waiting) << exit_.message;
        // With a command word the save comes while the Options or Help window waits, so no key is
        // needed; without one it comes on leaving.
        if (*c.commandWord == '\0') {
            platform_.PushKey(Key::Esc());  // on OK: leaves, recording the day
            ASSERT_EQ(Continue(), Ending::Exited) << Dump();
        }
        EXPECT_EQ(!presentsAtEachStep.empty(), c.written);
        for (const int presents : presentsAtEachStep) {
            EXPECT_GE(presents, 1);
        }
        EXPECT_EQ(std::filesystem::last_write_time(directory_ / "Tal_Opt.dat") == longAgo,
                  !c.written);
        EXPECT_EQ(Exists(".tallimo.lock"), c.written);
        EXPECT_EQ(SavedOptions().lastShownDate, "12-22-2026");
        EXPECT_EQ(SavedOptions().commandWord, "");
    }
}

TEST_F(StartUp, CommandWordsAreComparedExactly) {
    // In lower case this is no command word, so the start goes on as if none were pending and the
    // event window opens.
    options_.commandWord = "options";
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_TRUE(SetUpWindow().form.IsVisible());
    EXPECT_FALSE(OptionsWindow().form.IsVisible());
    EXPECT_FALSE(Program().state.commandWordRun);
}

TEST_F(StartUp, HelpPendingIsClearedAndServed) {
    options_.commandWord = "HELP";
    WriteHelp();
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_EQ(SavedOptions().commandWord, "");
    EXPECT_TRUE(Program().state.commandWordRun);
    EXPECT_TRUE(HelpShown());
    EXPECT_TRUE(OnScreen("Help: Contents")) << Dump();
    EXPECT_FALSE(SetUpWindow().form.IsVisible());
}

TEST_F(StartUp, HelpPendingEndsWhenHelpIsLeft) {
    struct Case {
        const char* what;
        std::vector<KeyEvent> keys;
    };
    for (const Case& c :
         {Case{"Esc", {Key::Esc()}},
          Case{"Quit after following a link", {Key::Tab(), Key::Enter(), Key::Alt('q')}}}) {
        options_.commandWord = "HELP";
        WriteHelp();
        for (const KeyEvent& key : c.keys) {
            platform_.PushKey(key);
        }
        EXPECT_EQ(Run(), Ending::Exited) << c.what;
        EXPECT_FALSE(Exists("HldEvent.Dat")) << c.what;
        EXPECT_EQ(SavedOptions().commandWord, "") << c.what;
    }
}

TEST_F(StartUp, HelpPendingWithoutAHelpFileSaysSoAndEnds) {
    options_.commandWord = "HELP";
    Build();
    std::string shown;
    // The action runs while the message box is up and copies the screen, since the Enter after it
    // closes the box.
    platform_.PushAction([&] { shown = Dump(); });
    platform_.PushKey(Key::Enter());
    // Returned rather than Exited: with the box closed no window is left, and the run loop comes
    // to its end without a ProgramExit.
    EXPECT_EQ(Start(), Ending::Returned);
    // The long path of the test's directory is wrapped in the box.
    EXPECT_NE(shown.find("Help file"), std::string::npos) << shown;
    EXPECT_NE(shown.find("not found."), std::string::npos) << shown;
}

TEST_F(StartUp, NothingDueWithTheBannerShowsIt) {
    WriteEvents({EventLine(1, 1, 2026, "Past", "1", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_TRUE(OnScreen("    NO EVENTS TO BE REMINDED OF TODAY")) << Dump();
    EXPECT_FALSE(SetUpWindow().CmdNext.Visible);
    EXPECT_FALSE(SetUpWindow().CmdPrevious.Visible);
    EXPECT_FALSE(SetUpWindow().TxtEventType.Visible);
    EXPECT_FALSE(SetUpWindow().TxtNumberOfEvents.Visible);
    EXPECT_FALSE(SetUpWindow().CmdOptions.Enabled);
    EXPECT_FALSE(SetUpWindow().TxtDisplayEvent.Enabled);
    // With nothing due, the title box is moved and sized to carry the banner text.
    EXPECT_EQ(SetUpWindow().TxtEventTitle.Top, 5);
    EXPECT_EQ(SetUpWindow().TxtEventTitle.Left, 20);
    EXPECT_EQ(SetUpWindow().TxtEventTitle.Width, 42);
    // With no event held the program does not flush the hold file, though Flush would create an
    // empty one.
    EXPECT_FALSE(Exists("HldEvent.Dat"));
    EXPECT_EQ(SetUpWindow().form.ActiveControl(), &SetUpWindow().CmdOK);
}

TEST_F(StartUp, BannerAnyKeyOnOkRecordsTodayAndEnds) {
    // No event file is written here; a missing one counts as nothing due, so the banner appears.
    ASSERT_EQ(Run(), Ending::Waiting);
    // On the banner any key on OK ends the program, whereas with an event held an ordinary
    // character only records the day.
    platform_.PushKey(Key::Char('x'));
    ASSERT_EQ(Continue(), Ending::Exited);
    EXPECT_EQ(SavedOptions().lastShownDate, "12-22-2026");
}

TEST_F(StartUp, BannerClickOnOkRecordsTodayAndEnds) {
    Build();
    // The click's cell is taken from the control's rectangle, so the program has to be built,
    // though not yet started.
    Click(SetUpWindow().CmdOK);
    ASSERT_EQ(Start(), Ending::Exited);
    EXPECT_EQ(SavedOptions().lastShownDate, "12-22-2026");
}

TEST_F(StartUp, BannerEscOnAnotherButtonDoesNothing) {
    ASSERT_EQ(Run(), Ending::Waiting);
    // OK has the focus at the start, so it must be moved for Esc to reach another button. With the
    // banner up that does nothing, while with events held Esc leaves from there too.
    SetUpWindow().CmdCalendar.SetFocus();
    platform_.PushKey(Key::Esc());
    ASSERT_EQ(Continue(), Ending::Waiting);
    EXPECT_TRUE(SetUpWindow().form.IsVisible());
    EXPECT_EQ(SavedOptions().lastShownDate, "");
}

TEST_F(StartUp, NothingDueWithoutTheBannerEndsButRecordsTheDay) {
    options_.settings.OptExitBannerYes = 0;
    options_.settings.OptExitBannerNo = -1;
    options_.selectedDate = "3-4-2026";
    ASSERT_EQ(Run(), Ending::Exited);
    EXPECT_FALSE(SetUpWindow().form.IsVisible());
    // Even without a window the run counts as today's showing, and the selected date left from
    // before is cleared.
    const OptionsFile saved = SavedOptions();
    EXPECT_EQ(saved.lastShownDate, "12-22-2026");
    EXPECT_EQ(saved.selectedDate, "");
    EXPECT_FALSE(Exists("HldEvent.Dat"));
}

TEST_F(StartUp, OkLeavesAndRemovesTheHoldFile) {
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once"),
                 EventLine(12, 23, 2026, "Tomorrow", "2", "Once")});
    options_.selectedDate = "3-4-2026";
    Build();
    Click(SetUpWindow().CmdOK);
    ASSERT_EQ(Start(), Ending::Exited);
    const OptionsFile saved = SavedOptions();
    EXPECT_EQ(saved.lastShownDate, "12-22-2026");
    EXPECT_EQ(saved.selectedDate, "");
    EXPECT_FALSE(Exists("HldEvent.Dat"));
}

TEST_F(StartUp, AKeyOnOkOtherThanEscRecordsTheDayAndStays) {
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    // With a single event there is nothing to step to, so the focus starts on OK; with two events
    // it starts on Next.
    ASSERT_EQ(SetUpWindow().form.ActiveControl(), &SetUpWindow().CmdOK);
    platform_.PushKey(Key::Char('x'));
    ASSERT_EQ(Continue(), Ending::Waiting);
    EXPECT_EQ(SavedOptions().lastShownDate, "12-22-2026");
    EXPECT_TRUE(Exists("HldEvent.Dat"));
}

TEST_F(StartUp, EscOnAnotherButtonLeavesWhenEventsAreHeld) {
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once"),
                 EventLine(12, 23, 2026, "Tomorrow", "2", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    ASSERT_EQ(SetUpWindow().form.ActiveControl(), &SetUpWindow().CmdNext);
    // Esc is pressed on Next, not OK, and still leaves and removes the hold file.
    platform_.PushKey(Key::Esc());
    ASSERT_EQ(Continue(), Ending::Exited);
    EXPECT_FALSE(Exists("HldEvent.Dat"));
}

TEST_F(StartUp, AShortOptionsFileIsReportedAndEnds) {
    // The file stops after its fifth line. Unlike a missing file, which brings up the usage text,
    // one that is too short ends with status 1 and a message naming it.
    WriteFile("Tal_Opt.dat", Prefix() + "\r\n\r\n\r\n\r\n -1 \r\n");
    Build(Prefix());
    ASSERT_EQ(Start(), Ending::Exited);
    EXPECT_EQ(exit_.status, 1);
    EXPECT_NE(exit_.message.find("Tal_Opt.dat"), std::string::npos) << exit_.message;
    EXPECT_FALSE(Exists("HldEvent.Dat"));
}

TEST_F(StartUp, AHoldFileThatCannotBeCreatedIsReportedAndEnds) {
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once")});
    std::filesystem::create_directory(directory_ / "HldEvent.Dat");
    // The first run stops at the message box, because no key is scripted to close it.
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_TRUE(OnScreen("Cannot create the hold file")) << Dump();
    // Started afresh with the message box closed: the program ends.
    platform_.PushKey(Key::Enter());
    ASSERT_EQ(Run(), Ending::Exited);
    EXPECT_EQ(exit_.status, 1);
    EXPECT_NE(exit_.message.find("HldEvent.Dat"), std::string::npos) << exit_.message;
}

TEST_F(StartUp, AnUnreadableEventFileIsReportedAndTheBannerShown) {
    std::filesystem::create_directory(directory_ / "Tal_Evnt.dat");
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_TRUE(OnScreen("The events could not be read")) << Dump();
    // Started afresh with the message box closed: as with no events.
    platform_.PushKey(Key::Enter());
    // Once the box is closed the program still waits, now at the banner: an unreadable event file
    // is not fatal, while a hold file that cannot be made is.
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_TRUE(OnScreen("NO EVENTS TO BE REMINDED OF TODAY")) << Dump();
}

TEST_F(StartUp, SkippedLinesAreToldOnceWithTheFirstOnesLineAndTheDueEventShown) {
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once"), "garbage\r\n",
                 EventLine(12, 23, 2026, "Tomorrow", "3", "Once"), "1,2,3\r\n"});
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_TRUE(OnScreen("Skipped 2 unreadable lines, first Tal_Evnt.dat line 2")) << Dump();
    // Started afresh with the message box closed.
    platform_.PushKey(Key::Enter());
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_FALSE(OnScreen("unreadable")) << Dump();
    EXPECT_TRUE(OnScreen("Today")) << Dump();
    EXPECT_EQ(Program().state.heldCount, 2);
}

TEST_F(StartUp, AnOptionsSaveThatFailsIsReportedAndTheProgramGoesOn) {
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    // The save writes through this temporary; a directory in its place makes it fail.
    std::filesystem::create_directory(directory_ / "Tal_Opt.tmp");
    platform_.PushKey(Key::Char('x'));  // on OK: records the day
    ASSERT_EQ(Continue(), Ending::Waiting);
    EXPECT_TRUE(OnScreen("The options were not saved")) << Dump();
    // The save failed before Tal_Opt.dat was replaced, so the file still has its old, empty day.
    EXPECT_EQ(SavedOptions().lastShownDate, "");
}

TEST_F(StartUp, AFailedSaveOnLeavingIsReportedOnceForOneKey) {
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once")});
    for (const KeyEvent key : {Key::Enter(), Key::Esc()}) {
        ASSERT_EQ(Run(), Ending::Waiting);
        // Made only after the window is up, and removed at the end of the pass, so just the save
        // on leaving fails.
        std::filesystem::create_directory(directory_ / "Tal_Opt.tmp");
        platform_.PushKey(key);  // on OK, with an event held: leaves
        bool told = false;
        // Placed between the two keys, the action sees the screen while the message box is open.
        platform_.PushAction([&] { told = OnScreen("The options were not saved"); });
        platform_.PushKey(Key::Enter());  // the message box's OK ends the program: no second box
        // No more input is scripted, so a second message box would make this Waiting instead of
        // Exited.
        EXPECT_EQ(Continue(), Ending::Exited) << Dump();
        EXPECT_TRUE(told);
        std::filesystem::remove(directory_ / "Tal_Opt.tmp");
    }
}

// The calendar program as a child: what it was handed, and it asks for the Options window
// on its way out, as its Options command does.
class CalendarButton : public NoticeTest {
  protected:
    void SetUp() override {
        // The base set-up comes first, as it sets the clock and the data directory the program is
        // started on.
        NoticeTest::SetUp();
        platform_.SetChildHandler([this](const HeadlessPlatform::ChildRecord&) {
            // Read before the file is changed, so handed_ keeps what the program had saved for the
            // calendar. The rewritten file then carries a command word that the program must pick
            // up and clear when the child ends.
            handed_ = SavedOptions();
            OptionsFile changed = handed_;
            changed.commandWord = "OPTIONS";
            WriteFile("Tal_Opt.dat", FormatOptions(changed));
            return ChildResult{true, 0, {}};
        });
    }
    OptionsFile handed_;
};

TEST_F(CalendarButton, InSingleModeHandsTheShownEventsDate) {
    // New Year is 10 days off with 20 days' notice, so it is due. It comes first in the file and
    // is therefore the event shown, although the other one is nearer.
    WriteEvents({EventLine(1, 1, 2027, "New Year", "20", "Once"),
                 EventLine(12, 22, 2026, "Today", "1", "Once")});
    Build();
    Click(SetUpWindow().CmdCalendar);
    ASSERT_EQ(Start(), Ending::Waiting);
    ASSERT_EQ(platform_.Children().size(), 1u);
    EXPECT_EQ(platform_.Children()[0].program, kCalendar);
    EXPECT_EQ(platform_.Children()[0].workingDirectory, Prefix());
    EXPECT_EQ(handed_.selectedDate, "1-1-2027");
    EXPECT_EQ(SavedOptions().commandWord, "");
    EXPECT_TRUE(SetUpWindow().form.IsVisible());
    EXPECT_EQ(Program().state.current, 1);
}

// "cd home; Tal_Sys rd": the calendar runs inside rd, so it must be told rd's full name,
// not "rd/" (which it would look for inside rd), and so must every file written.
TEST_F(CalendarButton, ARelativeDataDirectoryIsHandedOnByItsFullName) {
    WriteEvents({EventLine(12, 22, 2026, "Today", "1", "Once")});
    WriteOptions();
    WorkingDirectory inside(directory_.parent_path());
    // Built from the current directory as the system reports it, since that is what a relative
    // name is completed with.
    const std::string full =
        std::filesystem::current_path().string() + "/" + directory_.filename().string() + "/";
    // The tails "rd" and "./rd/" must both come out as the same full name.
    for (const std::string& tail :
         {directory_.filename().string(), "./" + directory_.filename().string() + "/"}) {
        SCOPED_TRACE(tail);
        platform_ = HeadlessPlatform();
        platform_.SetNow({2026, 12, 22, 9, 5, 0});
        // Replacing the platform dropped the fixture's handler, so one is set again; this one
        // leaves the options file as it finds it.
        platform_.SetChildHandler([this](const HeadlessPlatform::ChildRecord&) {
            handed_ = SavedOptions();
            return ChildResult{true, 0, {}};
        });
        Build(tail);
        Click(SetUpWindow().CmdCalendar);
        ASSERT_EQ(Start(), Ending::Waiting) << exit_.message;
        ASSERT_EQ(platform_.Children().size(), 1u);
        EXPECT_EQ(platform_.Children()[0].workingDirectory, full);
        EXPECT_EQ(handed_.dataDirectory, full);
        EXPECT_EQ(SavedOptions().dataDirectory, full);
    }
}

TEST_F(CalendarButton, InListModeHandsNoDate) {
    WriteEvents({EventLine(1, 1, 2027, "New Year", "20", "Once")});
    // The date starts out filled in, so an empty one in handed_ shows that it was cleared and not
    // merely never set.
    options_.selectedDate = "1-1-2027";
    Build();
    // The first click switches to the list, where no single event is shown, and the second starts
    // the calendar from there.
    Click(SetUpWindow().CmdOptions);
    Click(SetUpWindow().CmdCalendar);
    ASSERT_EQ(Start(), Ending::Waiting);
    ASSERT_EQ(platform_.Children().size(), 1u);
    EXPECT_EQ(handed_.selectedDate, "");
    EXPECT_EQ(SavedOptions().commandWord, "");
}

TEST_F(CalendarButton, WithNothingDueHandsToday) {
    Build();
    Click(SetUpWindow().CmdCalendar);
    ASSERT_EQ(Start(), Ending::Waiting);
    ASSERT_EQ(platform_.Children().size(), 1u);
    // With no event to take a date from, the calendar gets the date of the fixture's clock.
    EXPECT_EQ(handed_.selectedDate, "12-22-2026");
    EXPECT_EQ(SavedOptions().commandWord, "");
    EXPECT_TRUE(OnScreen("NO EVENTS TO BE REMINDED OF TODAY"));
}

TEST_F(CalendarButton, ACalendarThatCannotStartIsReported) {
    // Replaces the fixture's handler with one that reports a failed start and its reason; the
    // options file is not touched.
    platform_.SetChildHandler([](const HeadlessPlatform::ChildRecord&) {
        return ChildResult{false, 0, "No such file or directory"};
    });
    Build();
    Click(SetUpWindow().CmdCalendar);
    // The failure does not end the program: it waits at the message.
    ASSERT_EQ(Start(), Ending::Waiting);
    EXPECT_TRUE(OnScreen("The calendar program could not be started")) << Dump();
}

}  // namespace
}  // namespace tallimo::notice::test
