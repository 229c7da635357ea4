// The calendar program from start-up to its endings, over the headless backend, in a
// scratch data directory made current.

#include "calendar/calendar_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/program_exit.h"
#include "support/event_lines.h"
#include "support/keys.h"
#include "support/screen_text.h"
#include "support/temp_directory.h"

namespace tallimo::calendar {
namespace {

namespace fs = std::filesystem;
using test::Key;

// Falls on 25 October 2026, the day the colouring tests look at in row 12, column 30. The text
// ends with its own CR LF, so further lines can be appended straight after it.
const std::string kAuntMary =
    test::EventLine({2461334, 10, 25, 2026, 1, "Aunt Mary", "Birthday", "7", "Yearly"});
// Expected content of the event file when "Lunch" is typed in the editor and nothing else is
// changed: the last three fields are what an event gets without any choice made for them. It also
// serves as a ready-made event file.
const std::string kLunch = test::EventLine({2461171, 5, 10, 2026, 1, "Lunch", "None", "1", "Once"});

using tallimo::testing::ReadFile;

// Binary mode keeps CR LF, lone CR and NUL bytes exactly as given. The stream is a temporary, so
// it is closed at the end of the statement and the bytes are on file before the program runs. An
// existing file is replaced.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives each test an empty data directory, made current, and a scripted platform. A test writes
// its files, queues keys, clicks and actions, calls Run, then checks screen, tones and files.
// Screen, script and tones live in the platform, so cases in a loop assign a new HeadlessPlatform;
// that also drops the clock, which has to be set again where today's date matters. Files stay
// between runs of one test unless it rewrites or removes them.
class CalendarProgramTest : public ::testing::Test {
  protected:
    // The old current directory has to be read before it is changed, as TearDown goes back to it.
    // The clock stands at 22 December 2026, a Tuesday, which the tests expect wherever today's
    // date is used.
    void SetUp() override {
        directory = temp.Path();
        previous = fs::current_path();
        fs::current_path(directory);
        platform.SetNow({2026, 12, 22, 9, 0, 0});
    }
    // Runs before the members are destroyed, so the process no longer stands in the scratch
    // directory when temp goes.
    void TearDown() override { fs::current_path(previous); }

    // An 18-line options file naming the scratch directory.
    std::string OptionsText(const std::string& selectedDate) {
        std::string text = directory.string() + "/\r\n\r\n12-20-2026\r\n" + selectedDate + "\r\n";
        for (int line = 5; line <= 18; ++line) {
            text += line == 5 ? " -1 \r\n" : " 0 \r\n";
        }
        return text;
    }
    void WriteOptions(const std::string& selectedDate) {
        WriteFile(directory / "Tal_Opt.dat", OptionsText(selectedDate));
    }

    // Runs the program; returns the ProgramExit it ended with, or nothing when it was
    // still waiting for input when the script ran dry.
    std::optional<ProgramExit> Run(std::string_view commandLine = "") {
        // A script that runs dry throws ScriptExhausted out of the program's wait for input, and
        // that is how most runs here end. So a test that expects no value is saying that the
        // program was still running, and it may then look at the screen as the user would see it.
        try {
            RunCalendar(platform, commandLine);
            // Returning normally also leads to the empty result below, so the failure is recorded
            // here; otherwise it would look the same as a program waiting for input.
            ADD_FAILURE() << "RunCalendar returned";
        } catch (const ProgramExit& exit) {
            return exit;
        } catch (const ScriptExhausted&) {
        }
        return std::nullopt;
    }

    // Row and column count from one, and the last argument is a length, not an end column. Mouse
    // positions in the tests count from zero, so the two differ by one for the same cell.
    std::string Text(int row, int column, int length) {
        return test::from_one::RowText(platform.Screen(), row, column, length);
    }
    unsigned char Attribute(int row, int column) {
        return test::from_one::AttributeAt(platform.Screen(), row, column);
    }
    // Tells the ending that hands over to another program, which leaves the desktop pattern
    // everywhere, from quitting, which leaves blanks.
    bool OnlyDesktopPattern() {
        for (const Cell& cell : platform.Screen().Cells()) {
            if (cell != Cell{177, 0x70}) {
                return false;
            }
        }
        return true;
    }
    // Row 25 as the desktop paints it: 80 characters 177 in black on light grey.
    bool BottomRowIsDesktop() {
        // Cells are stored row by row from zero, so row 25 begins at 24 * 80 = 1920 and ends at
        // 1999.
        const auto& cells = platform.Screen().Cells();
        for (std::size_t column = 0; column < 80; ++column) {
            if (cells[24 * 80 + column] != Cell{177, 0x70}) {
                return false;
            }
        }
        return true;
    }
    // Looks through all tones recorded since the platform was made, not just the latest. A test
    // that expects silence, or a tone at a certain moment, therefore needs a new platform for each
    // case.
    bool Beeped() {
        for (const auto& tone : platform.Tones()) {
            if (tone.frequencyHz == 1200 && tone.ticks == 1) {
                return true;
            }
        }
        return false;
    }

    tallimo::testing::TempDirectory temp;
    fs::path directory;
    fs::path previous;
    HeadlessPlatform platform;
};

// Blanks before the word and the case of its letters do not matter, but anything after it does:
// even one trailing blank makes it an ordinary argument.
TEST(WhatRequest, OnlyTheWordItself) {
    struct Case {
        const char* commandLine;
        bool what;
    };
    const std::vector<Case> cases = {{"WHAT", true},      {"what", true},   {"  wHaT", true},
                                     {"WHAT NOW", false}, {"WHAT ", false}, {"", false},
                                     {"WHATEVER", false}, {"W HAT", false}, {"-WHAT", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsWhatRequest(c.commandLine), c.what) << "'" << c.commandLine << "'";
    }
}

// Month must be 1 to 12, day 1 to 31 and year at least 1, but the day is not held against the
// length of the month: 2-30-1995 parses as it stands. Bringing such a day into its month is left
// to the opening of the calendar, which OpeningDate checks with 2-31-1995.
TEST(SelectedDate, BothFormsAndMalformedTexts) {
    struct Case {
        const char* text;
        std::optional<CivilDate> date;
    };
    const std::vector<Case> cases = {
        {"1-6-1995", CivilDate{1995, 1, 6}},
        {"01-06-1995", CivilDate{1995, 1, 6}},
        {"12-31-2000", CivilDate{2000, 12, 31}},
        {"2-30-1995", CivilDate{1995, 2, 30}},
        {"1-6-19951", CivilDate{1995, 1, 6}},  // at most four characters of year
        {"7-4-1", CivilDate{1, 7, 4}},
        {"", std::nullopt},
        {"1995", std::nullopt},
        {"1-6", std::nullopt},
        {"a-b-c", std::nullopt},
        {"13-1-1995", std::nullopt},
        {"0-5-1995", std::nullopt},
        {"1-32-1995", std::nullopt},
        {"1-0-1995", std::nullopt},
        {"1--1995", std::nullopt},
        {"1-6-0", std::nullopt},
        {"1-6-", std::nullopt},
        {"-1-6-1995", std::nullopt},
        {"1-6-19x5", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseSelectedDate(c.text), c.date) << "'" << c.text << "'";
    }
}

// No options file is written, yet there is no complaint about it: the request is answered before
// the data directory or the screen is used.
TEST_F(CalendarProgramTest, WhatPrintsTheVersionAndTouchesNothing) {
    for (const char* word : {"what", "WHAT"}) {
        const std::optional<ProgramExit> exit = Run(word);
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(exit->message, "\nDOS verion\n");
        EXPECT_EQ(exit->status, 0);
    }
    EXPECT_TRUE(fs::is_empty(directory));
    // Compared with a newly made screen, so a single painted cell would fail. The platform is
    // shared by both runs, and the check covers them together.
    EXPECT_EQ(platform.Screen().Cells(), TextScreen().Cells());
    EXPECT_TRUE(platform.Tones().empty());
}

TEST_F(CalendarProgramTest, AnyOtherArgumentStartsNormally) {
    WriteOptions("1-6-1995");
    EXPECT_FALSE(Run("WHAT NOW").has_value());
    // The month name is read nine columns wide, the length of "September", so leftovers of a
    // longer name would show up.
    EXPECT_EQ(Text(4, 31, 9), "January  ");
}

// Two years are in play, 1995 from the options file and 2026 from the clock. Home goes to 1
// January of the clock's year, not of the year on view.
TEST_F(CalendarProgramTest, OpensOnTheSelectedDateWithTheWindowOnTheClocksYear) {
    WriteOptions("1-6-1995");
    platform.PushKey(Key::Home());
    // Open on 6 January 1995, then Home shows January of the clock's year.
    EXPECT_FALSE(Run().has_value());
    EXPECT_EQ(Text(4, 45, 4), "2026");
    EXPECT_EQ(Text(19, 10, 31), "for: Thursday, January 1, 2026 ");
}

// An empty or unreadable date falls back to the clock's date, while a readable one with too high a
// day is brought down to the end of its month: 2-31-1995 opens on 28 February 1995.
TEST_F(CalendarProgramTest, OpeningDate) {
    struct Case {
        const char* selectedDate;
        std::string title, year, dateLine;
    };
    const std::vector<Case> cases = {
        {"1-6-1995", "January  ", "1995", "for: Friday, January 6, 1995 "},
        {"01-06-1995", "January  ", "1995", "for: Friday, January 6, 1995 "},
        {"", "December ", "2026", "for: Tuesday, December 22, 2026 "},
        {"sometime", "December ", "2026", "for: Tuesday, December 22, 2026 "},
        {"2-31-1995", "February ", "1995", "for: Tuesday, February 28, 1995 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selectedDate);
        platform = HeadlessPlatform();
        platform.SetNow({2026, 12, 22, 9, 0, 0});
        WriteOptions(c.selectedDate);
        EXPECT_FALSE(Run().has_value());
        EXPECT_EQ(Text(4, 31, 9), c.title);
        EXPECT_EQ(Text(4, 45, 4), c.year);
        // The expected texts end with a blank, so the comparison also shows that nothing follows
        // the year.
        EXPECT_EQ(Text(19, 10, static_cast<int>(c.dateLine.size())), c.dateLine);
        EXPECT_EQ(Text(1, 30, 18), "Tallimo System 2.0");
    }
}

TEST_F(CalendarProgramTest, WithoutAnOptionsFileItAsksToBeRunFromTheDataDirectory) {
    struct Case {
        const char* name;
        std::optional<std::string> options;
    };
    for (const Case& c : {Case{"missing", std::nullopt}, Case{"three items", "a\r\nb\r\nc\r\n"}}) {
        SCOPED_TRACE(c.name);
        platform = HeadlessPlatform();
        if (c.options) {
            WriteFile(directory / "Tal_Opt.dat", *c.options);
        }
        const std::optional<ProgramExit> exit = Run();
        ASSERT_TRUE(exit.has_value());
        EXPECT_NE(exit->message.find("Please run Tallimo 2.0 from the TALLIMO sub directory..."),
                  std::string::npos);
        EXPECT_EQ(Text(23, 12, 56), "Please run Tallimo 2.0 from the TALLIMO sub directory...");
        EXPECT_TRUE(Beeped());
        // No batch file may be left behind, since the program stopped before it had anything to
        // hand over.
        EXPECT_FALSE(fs::exists(directory / "Tal_Temp.bat"));
    }
}

TEST_F(CalendarProgramTest, ADataDirectoryLineNoFileNameCanHoldIsRefusedWithTheReason) {
    const std::string rest = OptionsText("").substr(OptionsText("").find("\r\n"));
    struct Case {
        std::string line1;
        const char* reason;
    };
    // The explicit length 4 keeps the NUL inside the string; without it the text would end after
    // the first slash. In the second case a CR without an LF stands within the line and does not
    // end it.
    for (const Case& c : {Case{directory.string() + std::string("/\0x/", 4), "NUL byte"},
                          Case{directory.string() + "/\rx/", "line break"}}) {
        platform = HeadlessPlatform();
        WriteFile(directory / "Tal_Opt.dat", c.line1 + rest);
        platform.PushKey(test::Key::Alt('o'));  // Options: saves and writes the batch
        const std::optional<ProgramExit> exit = Run();
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(exit->status, 1);
        EXPECT_NE(exit->message.find(c.reason), std::string::npos) << exit->message;
        // The reason names the offending character in words; the raw byte itself must not reach
        // the message. The length 2 is needed here too, to search for the NUL.
        EXPECT_EQ(exit->message.find_first_of(std::string("\0\r", 2)), std::string::npos);
        EXPECT_EQ(ReadFile(directory / "Tal_Opt.dat"), c.line1 + rest);
        EXPECT_FALSE(fs::exists(directory / "Tal_Temp.bat"));
        // One entry, the options file itself, proves that the refused save left no temporary file
        // either.
        EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1);
    }
}

TEST_F(CalendarProgramTest, EventDaysOfTheEventFileAreColoured) {
    WriteOptions("10-1-2026");
    // The name is in capitals here, while other tests write Tal_Evnt.dat: the event file has to be
    // found whatever the case of its letters.
    WriteFile(directory / "TAL_EVNT.DAT", kAuntMary);
    EXPECT_FALSE(Run().has_value());
    // October 2026 begins on a Thursday: the 25th is a Sunday on the fifth row.
    EXPECT_EQ(Text(12, 30, 2), "25");
    EXPECT_EQ(Attribute(12, 30), 0x31);
    // Column 33 holds the 26th, a day without an event, which shows that the colour belongs to the
    // 25th and not to the whole row.
    EXPECT_EQ(Attribute(12, 33), 0x30);
}

TEST_F(CalendarProgramTest, SkippedLinesAreToldOnRow25AndKeptThroughASave) {
    WriteOptions("10-1-2026");
    const std::string good = kAuntMary;
    WriteFile(directory / "Tal_Evnt.dat", good + "not an event\r\n1,2\r\n");
    EXPECT_FALSE(Run().has_value());
    EXPECT_EQ(Text(25, 1, 80),
              "Skipped 2 unreadable lines, first Tal_Evnt.dat line 2: fewer than seven fields  ");
    EXPECT_EQ(Attribute(12, 30), 0x31);  // the readable event is shown

    // The next input takes the notice away: the row is the desktop's again.
    platform = HeadlessPlatform();
    platform.PushKey(Key::Right());
    EXPECT_FALSE(Run().has_value());
    EXPECT_EQ(Text(19, 10, 29), "for: Friday, October 2, 2026 ");
    EXPECT_TRUE(BottomRowIsDesktop()) << Text(25, 1, 80);

    platform = HeadlessPlatform();
    platform.SetNow({2026, 12, 22, 9, 0, 0});
    platform.PushKey(Key::Enter());
    for (char c : std::string("Party")) {
        platform.PushKey(Key::Char(c));
    }
    platform.PushKey(Key::F(10));
    EXPECT_FALSE(Run().has_value());
    const std::string saved = ReadFile(directory / "Tal_Evnt.dat");
    // The search text begins with a line end, so both skipped lines must come back whole, next to
    // each other and in their old order, although the file was rewritten with a new event.
    EXPECT_NE(saved.find("\r\nnot an event\r\n1,2\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Party"), std::string::npos) << saved;
}

TEST_F(CalendarProgramTest, AnInterruptedSaveIsCompletedAndTheUserTold) {
    WriteOptions("10-1-2026");
    // Only the temporary exists, and it holds a complete event line with its line end. That is
    // what lets it be taken as the finished save and become Tal_Evnt.dat.
    WriteFile(directory / "Tal_Evnt.Tmp", kAuntMary);
    EXPECT_FALSE(Run().has_value());
    EXPECT_TRUE(fs::exists(directory / "Tal_Evnt.dat"));
    EXPECT_FALSE(fs::exists(directory / "Tal_Evnt.Tmp"));
    EXPECT_EQ(Text(25, 1, 67),
              "The last save was interrupted; the saved events have been restored.");
    EXPECT_EQ(Attribute(12, 30), 0x31);
}

// A save killed while writing the temporary, with no event file beside it, leaves a torn
// file: it must not become the events, nor be thrown away.
TEST_F(CalendarProgramTest, ATornTemporaryIsKeptAsideNotRestored) {
    const std::string whole = kAuntMary;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Four ways to be torn. Dropping the last two bytes removes just the final CR LF: every field
    // is still there, but the missing line end is enough to distrust the file. An empty file
    // counts as torn as well, not as a save without events.
    for (const Case& c : {Case{"cut mid-title", whole + "2461335,10,26,2026,2,\"Par"},
                          Case{"no final line end", whole.substr(0, whole.size() - 2)},
                          Case{"an unreadable line", "garbage\r\n" + whole}, Case{"empty", ""}}) {
        SCOPED_TRACE(c.name);
        // Clears away the file kept by the case before. If it stayed, the next torn file would be
        // kept under a numbered name and the checks below would look at the wrong one.
        fs::remove(directory / "Tal_Evnt.Tmp.incomplete");
        platform = HeadlessPlatform();
        WriteOptions("10-1-2026");
        WriteFile(directory / "Tal_Evnt.Tmp", c.bytes);
        EXPECT_FALSE(Run().has_value());
        EXPECT_FALSE(fs::exists(directory / "Tal_Evnt.dat"));
        EXPECT_FALSE(fs::exists(directory / "Tal_Evnt.Tmp"));
        EXPECT_EQ(ReadFile(directory / "Tal_Evnt.Tmp.incomplete"), c.bytes);
        EXPECT_EQ(Text(25, 1, 77),
                  "A torn Tal_Evnt.Tmp of an interrupted save is kept as Tal_Evnt.Tmp.incomplete");
        EXPECT_EQ(Attribute(12, 30), Attribute(12, 33));  // the 25th is no event day
    }
    // A second torn file does not replace the first one kept.
    WriteFile(directory / "Tal_Evnt.Tmp", "torn again");
    EXPECT_FALSE(Run().has_value());
    EXPECT_EQ(ReadFile(directory / "Tal_Evnt.Tmp.incomplete.1"), "torn again");
    // The last case of the loop was the empty file, so the first kept file must still be empty
    // here, while the new one went to the name ending in .1.
    EXPECT_EQ(ReadFile(directory / "Tal_Evnt.Tmp.incomplete"), "");
}

// Both ways out must behave alike: the batch file holds an empty line, so no other program
// follows, and the options file is not rewritten.
TEST_F(CalendarProgramTest, QuitWritesTheQuitBatchAndClearsTheScreen) {
    for (bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "click on <Quit>" : "Esc");
        platform = HeadlessPlatform();
        WriteOptions("1-6-1995");
        const std::string optionsBefore = ReadFile(directory / "Tal_Opt.dat");
        if (byClick) {
            platform.PushClick(11, 68);
        } else {
            platform.PushKey(Key::Esc());
        }
        const std::optional<ProgramExit> exit = Run();
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(exit->status, 0);
        EXPECT_EQ(ReadFile(directory / "Tal_Temp.bat"), "\r\n");
        EXPECT_EQ(ReadFile(directory / "Tal_Opt.dat"), optionsBefore);
        for (const Cell& cell : platform.Screen().Cells()) {
            // Blank in light grey on black, the usual colours of a cleared text screen, and not
            // the desktop pattern left when another program is to follow.
            ASSERT_EQ(cell, (Cell{' ', 0x07}));
        }
        // The clear screen homes the cursor after it was put on row 25.
        EXPECT_EQ(platform.Screen().CursorRow(), 0);
    }
}

TEST_F(CalendarProgramTest, OptionsAndHelpChainToTheNoticeProgram) {
    struct Case {
        KeyEvent key;
        std::string word;
    };
    for (const Case& c : {Case{Key::Alt('o'), "OPTIONS"}, Case{Key::Alt('h'), "HELP"}}) {
        SCOPED_TRACE(c.word);
        platform = HeadlessPlatform();
        WriteOptions("1-6-1995");
        platform.PushKey(c.key);
        const std::optional<ProgramExit> exit = Run();
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(exit->status, 0);
        EXPECT_EQ(ReadFile(directory / "Tal_Temp.bat"),
                  "echo off\r\nTal_Sys.exe " + directory.string() + "/\r\nTallimo.bat\r\n");
        // Items 1 to 4 from memory, the later ones copied without their blanks.
        std::string expected =
            directory.string() + "/\r\n" + c.word + "\r\n12-20-2026\r\n1-6-1995\r\n-1\r\n";
        for (int line = 6; line <= 18; ++line) {
            expected += "0\r\n";
        }
        EXPECT_EQ(ReadFile(directory / "Tal_Opt.dat"), expected);
        EXPECT_TRUE(OnlyDesktopPattern());
    }
}

// Line 1 named relative to wherever the notice program was started: the calendar runs in the
// data directory, so it takes the directory it runs in, named absolutely from then on.
TEST_F(CalendarProgramTest, ARelativeDirectoryLineMeansTheDirectoryItRunsIn) {
    // Asked of the system instead of taken from temp, because the two spellings can differ when a
    // symbolic link is part of the path.
    const std::string here = fs::current_path().string() + "/";
    WriteFile(directory / "Tal_Evnt.dat", kLunch);
    for (const std::string line1 : {"rd/", "rd", "", "./"}) {
        SCOPED_TRACE(line1);
        platform = HeadlessPlatform();
        std::string options = OptionsText("5-10-2026");
        WriteFile(directory / "Tal_Opt.dat", line1 + options.substr(options.find("\r\n")));
        std::string panelTitle;
        // Has to be read in the middle of the script: Alt+O ends the program, and the panel is
        // gone from the screen by the time Run returns.
        platform.PushAction([&] { panelTitle = Text(20, 4, 5); });
        platform.PushKey(Key::Alt('o'));
        const std::optional<ProgramExit> exit = Run();
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(exit->status, 0) << exit->message;
        EXPECT_EQ(panelTitle, "Lunch");
        EXPECT_EQ(ReadFile(directory / "Tal_Temp.bat"),
                  "echo off\r\nTal_Sys.exe " + here + "\r\nTallimo.bat\r\n");
        const std::string saved = ReadFile(directory / "Tal_Opt.dat");
        EXPECT_EQ(saved.substr(0, saved.find("\r\n")), here);
    }
}

TEST_F(CalendarProgramTest, TodaySelectsTheClocksDate) {
    WriteOptions("1-6-1995");
    platform.PushKey(Key::Alt('t'));
    EXPECT_FALSE(Run().has_value());
    EXPECT_EQ(Text(4, 31, 9), "December ");
    EXPECT_EQ(Text(4, 45, 4), "2026");
    EXPECT_EQ(Text(19, 10, 32), "for: Tuesday, December 22, 2026 ");
}

// With nothing to list, the program sounds the tone and stays in the month view on the same day
// instead of ending.
TEST_F(CalendarProgramTest, ListWithoutAnEventFileSoundsTheToneAndKeepsTheDate) {
    WriteOptions("1-6-1995");
    platform.PushKey(Key::Alt('l'));
    EXPECT_FALSE(Run().has_value());
    EXPECT_TRUE(Beeped());
    EXPECT_EQ(Text(19, 10, 29), "for: Friday, January 6, 1995 ");
    EXPECT_FALSE(fs::exists(directory / "Tal_Temp.bat"));
}

TEST_F(CalendarProgramTest, EnterOpensTheEditorAndF10SavesTheTypedEvent) {
    WriteOptions("5-10-2026");
    platform.PushKey(Key::Enter());
    for (char c : std::string("Lunch")) {
        platform.PushKey(Key::Char(c));
    }
    platform.PushKey(Key::F(10));
    EXPECT_FALSE(Run().has_value());
    // A saved line carries an event id that kLunch does not have, so the ids are taken out for the
    // comparison and counted separately: one new event, one id.
    EXPECT_EQ(test::WithoutEventIds(ReadFile(directory / "Tal_Evnt.dat")), kLunch);
    EXPECT_EQ(test::MadeUpEventIds(ReadFile(directory / "Tal_Evnt.dat")), 1);
    // Back in the month view, the panel shows the saved event and the day is an event day.
    EXPECT_EQ(Text(20, 4, 5), "Lunch") << test::ScreenDump(platform.Screen());
    // The editor cleared its key line to the desktop pattern; the month view leaves it so.
    EXPECT_TRUE(BottomRowIsDesktop()) << Text(25, 1, 80);
}

// The options decide which written form the prompt offers and the field accepts, while the ISO
// form works with either. A weekday in front is allowed when it fits the date.
TEST_F(CalendarProgramTest, F5GoesToADateTypedInTheOptionsFormatOrIso) {
    struct Case {
        const char* typed;
        bool shortFormat;
        const char* dateLine;  // the panel's, once there
    };
    const Case cases[] = {
        {"March 5, 2027", false, "for: Friday, March 5, 2027 "},
        {"Friday, March 5, 2027", false, "for: Friday, March 5, 2027 "},
        {"2027-03-05", false, "for: Friday, March 5, 2027 "},
        {"Mar. 5, 2027", true, "for: Friday, March 5, 2027 "},
        {"2027-03-05", true, "for: Friday, March 5, 2027 "},
        {"1850-06-01", false, "for: Saturday, June 1, 1850 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        platform = HeadlessPlatform();
        platform.SetNow({2026, 12, 22, 9, 0, 0});
        std::string options = OptionsText("12-22-2026");
        if (c.shortFormat) {
            // Line 9, the short date format, chosen (line 8, the long one, is off already).
            std::size_t at = 0;
            for (int line = 1; line < 9; ++line) {
                at = options.find("\r\n", at) + 2;
            }
            // The five characters replaced are one whole line: blank, 0, blank, CR, LF.
            options.replace(at, 5, " -1 \r\n");
        }
        WriteFile(directory / "Tal_Opt.dat", options);
        platform.PushKey(Key::F(5));
        // Queued between F5 and the typed text, so it sees the prompt and its example while the
        // field is still empty.
        platform.PushAction([&] {
            EXPECT_EQ(Text(25, 1, 13), " Go to date: ");
            EXPECT_NE(Text(25, 35, 45)
                          .find(c.shortFormat ? "Mar. 5, 2027 or 2027-03-05"
                                              : "March 5, 2027 or 2027-03-05"),
                      std::string::npos)
                << Text(25, 1, 80);
        });
        platform.PushText(c.typed);
        platform.PushKey(Key::Enter());
        EXPECT_FALSE(Run().has_value());
        EXPECT_EQ(Text(19, 10, static_cast<int>(std::string(c.dateLine).size())), c.dateLine);
        EXPECT_FALSE(Beeped());
        // The field is gone: the bottom row is the desktop's again.
        EXPECT_TRUE(BottomRowIsDesktop()) << Text(25, 1, 80);
    }
}

TEST_F(CalendarProgramTest, F5RefusesWhatIsNoDateWithTheToneAndTheReasonAndEscCancels) {
    struct Case {
        const char* typed;
        const char* reason;
    };
    // The options choose the long format, so the short form in the first case is refused although
    // it names a real date. The other texts are well formed but fail on the length of the month,
    // the range of years and the weekday.
    const Case cases[] = {
        {"Mar. 5, 2027", "  Not a date: type it as March 5, 2027 or 2027-03-05.  <Ok>"},
        {"February 30, 2027", "  February 2027 has 28 days.  <Ok>"},
        {"10000-01-01", "  The calendar holds the years 1 to 9999 only.  <Ok>"},
        {"Monday, March 5, 2027", "  March 5, 2027 is a Friday.  <Ok>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        platform = HeadlessPlatform();
        platform.SetNow({2026, 12, 22, 9, 0, 0});
        WriteOptions("12-22-2026");
        platform.PushKey(Key::F(5));
        platform.PushText(c.typed);
        platform.PushKey(Key::Enter());
        bool toneBeforeTheKey = false;
        platform.PushAction([&] {
            EXPECT_EQ(Text(25, 1, static_cast<int>(std::string(c.reason).size())), c.reason);
            // Recorded while the message is still up. Asking after the run could not tell whether
            // the tone came with the message or with a later key.
            toneBeforeTheKey = Beeped();
        });
        platform.PushKey(Key::Space());  // the message goes; the text stays to mend
        platform.PushAction([&] {
            EXPECT_EQ(Text(25, 1, 13), " Go to date: ");
            // The window (20 columns, scrolled to the text's end) shows what was typed.
            std::string window = Text(25, 14, 20);
            // If the window were all blank, nothing would be found, npos + 1 would wrap to 0 and
            // the whole string would be erased.
            window.erase(window.find_last_not_of(' ') + 1);
            // Needed because an empty text is the end of any text: without a least length, the
            // check below would pass on a field that had lost its content.
            EXPECT_GE(window.size(), 10u);
            EXPECT_TRUE(std::string(c.typed).ends_with(window)) << window;
        });
        platform.PushKey(Key::Esc());
        EXPECT_FALSE(Run().has_value());
        EXPECT_TRUE(toneBeforeTheKey);
        // Esc leaves the field without going anywhere, so the day is still the one the calendar
        // opened on.
        EXPECT_EQ(Text(19, 10, 32), "for: Tuesday, December 22, 2026 ");
        EXPECT_TRUE(BottomRowIsDesktop()) << Text(25, 1, 80);
    }
}

TEST_F(CalendarProgramTest, PageDownLeavingATypedStartStepsTheDay) {
    struct Case {
        KeyEvent start;
        const char* date;
    };
    // After Alt+E the editor's exit key is not looked at.
    for (const Case& c : {Case{Key::Enter(), "for: Saturday, January 7, 1995 "},
                          Case{Key::Char('L'), "for: Saturday, January 7, 1995 "},
                          Case{Key::Alt('e'), "for: Friday, January 6, 1995 "}}) {
        SCOPED_TRACE(c.start);
        platform = HeadlessPlatform();
        WriteOptions("1-6-1995");
        platform.PushKey(c.start);
        platform.PushKey(Key::PageDown());
        EXPECT_FALSE(Run().has_value());
        EXPECT_EQ(Text(19, 10, 31).substr(0, std::string(c.date).size()), c.date);
        // The letter L opened the editor as typed text, yet leaving with Page Down saves nothing.
        EXPECT_FALSE(fs::exists(directory / "Tal_Evnt.dat"));
    }
}

TEST_F(CalendarProgramTest, ListChoosesTheDateTheMonthViewOpensOn) {
    WriteOptions("1-6-1995");
    WriteFile(directory / "Tal_Evnt.dat",
              test::EventLines({{2449719, 1, 1, 1995, 1, "New Year", "Holiday", "1", "Yearly"},
                                {2450243, 6, 8, 1996, 2, "Exam", "Work", "3", "Once"}}));
    // The list opens on its first event, New Year; Down moves to Exam, and Enter takes that
    // event's date back to the month view.
    platform.PushKey(Key::Alt('l'));
    platform.PushKey(Key::Down());
    platform.PushKey(Key::Enter());
    EXPECT_FALSE(Run().has_value());
    EXPECT_EQ(Text(19, 10, 28), "for: Saturday, June 8, 1996 ");
    EXPECT_EQ(Text(4, 31, 9), "June     ");
    // The whole main screen was rebuilt: title bar and menu box are back.
    EXPECT_EQ(Text(4, 67, 8), "<Events>");
    EXPECT_EQ(Attribute(1, 1), 0x5F);
}

// The year window follows the view: an event far from today (entered on its real year)
// shows on its day whichever way the calendar gets there, and today's window is as it was.
TEST_F(CalendarProgramTest, AnEventFarFromTodayShowsOnItsDayHoweverTheCalendarGetsThere) {
    const std::string birth =
        test::EventLine({2448022, 5, 10, 1990, 1, "Birth", "Birthday", "7", "Once"});
    const std::string lunch =
        test::EventLine({2461171, 5, 10, 2026, 2, "Lunch", "None", "1", "Once"});
    struct Case {
        const char* name;
        const char* opensOn;
        std::vector<KeyEvent> keys;
    };
    // One key press for each year from 2026 back to 1990: 2026 - 36 = 1990.
    std::vector<KeyEvent> yearsBack(36, Key::CtrlPageUp());
    // Four routes to the same day. Only the first needs no key; the second relies on Birth being
    // the first entry in the list, and the last crosses from 10 April to 10 May 1990.
    const std::vector<Case> cases = {
        {"opening on the day", "5-10-1990", {}},
        {"Enter in the list of all events", "12-22-2026", {Key::Alt('l'), Key::Enter()}},
        {"Ctrl+Page Up year by year", "5-10-2026", yearsBack},
        {"Page Down from the year before", "4-10-1990", {Key::PageDown()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform = HeadlessPlatform();
        platform.SetNow({2026, 12, 22, 9, 0, 0});
        WriteOptions(c.opensOn);
        WriteFile(directory / "Tal_Evnt.dat", birth + lunch);
        for (const KeyEvent& key : c.keys) {
            platform.PushKey(key);
        }
        EXPECT_FALSE(Run().has_value());
        EXPECT_EQ(Text(19, 10, 28), "for: Thursday, May 10, 1990 ");
        EXPECT_EQ(Text(20, 4, 5), "Birth") << test::ScreenDump(platform.Screen());
    }

    // The big calendar shows it in May 1990 too, and back in today's window the event of
    // 2026 is where it was.
    platform = HeadlessPlatform();
    platform.SetNow({2026, 12, 22, 9, 0, 0});
    // One day after the event, so that Left, pressed at the end, has to bring up 10 May and its
    // panel.
    WriteOptions("5-11-1990");
    std::string bigCalendar;
    platform.PushKey(Key::Alt('b'));
    // Taken while the big calendar is open, as Esc replaces it with the month view.
    platform.PushAction([&] { bigCalendar = test::ScreenDump(platform.Screen()); });
    platform.PushKey(Key::Esc());
    // 36 steps forward, from 1990 to 2026, keep the day at 11 May.
    for (int year = 1990; year < 2026; ++year) {
        platform.PushKey(Key::CtrlPageDown());
    }
    platform.PushKey(Key::Left());
    EXPECT_FALSE(Run().has_value());
    EXPECT_NE(bigCalendar.find("Birth"), std::string::npos) << bigCalendar;
    EXPECT_EQ(Text(19, 10, 26), "for: Sunday, May 10, 2026 ");
    EXPECT_EQ(Text(20, 4, 5), "Lunch") << test::ScreenDump(platform.Screen());
}

TEST_F(CalendarProgramTest, BigCalendarStepsMonthsAndPicksADay) {
    WriteOptions("12-31-2026");
    platform.PushKey(Key::Alt('b'));
    platform.PushKey(Key::PageDown());  // December 2026 to January 2027
    platform.PushKey(Key::Esc());
    EXPECT_FALSE(Run().has_value());
    EXPECT_EQ(Text(4, 31, 9), "January  ");
    EXPECT_EQ(Text(4, 45, 4), "2027");
    EXPECT_EQ(Text(19, 10, 30), "for: Sunday, January 31, 2027 ");

    platform = HeadlessPlatform();
    platform.SetNow({2026, 12, 22, 9, 0, 0});
    WriteOptions("3-1-2015");
    platform.PushKey(Key::Alt('b'));
    // The big calendar first waits for the mouse buttons to be up; the pause gives it that moment
    // before the press arrives.
    platform.PushPause();
    // 15 March 2015 is the Sunday of the third band (rows 12 to 16).
    platform.PushMouse(test::Mouse::Press(12, 5));
    platform.PushMouse(test::Mouse::Release(12, 5));
    EXPECT_FALSE(Run().has_value());
    EXPECT_EQ(Text(19, 10, 28), "for: Sunday, March 15, 2015 ");
}

TEST_F(CalendarProgramTest, BigCalendarStepsBringTheDayIntoEachMonthShown) {
    // Each step is a Page Down of the month view: 31 January becomes 28 February, and
    // stepping on from there keeps the 28th.
    WriteOptions("1-31-2027");
    platform.PushKey(Key::Alt('b'));
    platform.PushKey(Key::PageDown());
    platform.PushKey(Key::PageDown());
    platform.PushKey(Key::Esc());
    EXPECT_FALSE(Run().has_value());
    EXPECT_EQ(Text(4, 31, 9), "March    ");
    EXPECT_EQ(Text(19, 10, 28), "for: Sunday, March 28, 2027 ");

    // The big calendar's Page Up and Page Down stay in the first and the last month, as in
    // the month view.
    platform = HeadlessPlatform();
    platform.SetNow({2026, 12, 22, 9, 0, 0});
    WriteOptions("1-15-1");
    platform.PushKey(Key::Alt('b'));
    platform.PushKey(Key::PageUp());
    // There is no Esc in this script, so the run ends inside the big calendar and its title can be
    // read from row 25 afterwards. The December case below leaves with Esc and has to read the
    // title before that.
    EXPECT_FALSE(Run().has_value());
    EXPECT_NE(Text(25, 1, 80).find("   January 1   "), std::string::npos) << Text(25, 1, 80);

    platform = HeadlessPlatform();
    platform.SetNow({2026, 12, 22, 9, 0, 0});
    WriteOptions("12-15-9999");
    platform.PushKey(Key::Alt('b'));
    platform.PushKey(Key::PageDown());
    std::string title;
    platform.PushAction([&] { title = Text(25, 1, 80); });
    platform.PushKey(Key::Esc());
    EXPECT_FALSE(Run().has_value());
    EXPECT_NE(title.find("   December 9999   "), std::string::npos) << title;
    EXPECT_EQ(Text(4, 31, 9), "December ");
    EXPECT_EQ(Text(4, 45, 4), "9999");
    // The day stays at the 15th: a Page Down refused in the last month changes neither month nor
    // day.
    EXPECT_EQ(Text(19, 10, 33), "for: Wednesday, December 15, 9999");
}

}  // namespace
}  // namespace tallimo::calendar
