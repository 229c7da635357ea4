// A data directory as the DOS system left it, in data/existing: upper-case file names, CP437
// titles with accented letters and box characters, two-digit years, CR LF line ends, the
// options file naming C:\TAL_DOS\, a hold file of a run that never ended and a chaining
// batch file. Both programs run on a copy of it (the headless backend, clock on Thursday
// 7 May 2026) and must work with it as it is and keep its bytes, save what they are there
// to write.
//
// TAL_EVNT.DAT: 1 January 1995 "Neujahr ╔═ Fête ═╗", Holiday, 1 day, Yearly, year "95";
// 5 January 1995 "Café │ Bürgermeister", Work, 1 day, Weekly (a Thursday: due today);
// 10 May 1960 "Grand-mère Zoë", Birthday, 7 days, Yearly (due in 3 days); 24 December 1994
// "Ältere Öfen prüfen ── █▒", Maintenance, 3 days, Once, year "94".

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/calendar_program.h"
#include "common/list_input.h"
#include "launcher/first_run.h"
#include "notice/notice_program.h"
#include "platform/headless/headless_platform.h"
#include "platform/program_exit.h"
#include "support/keys.h"
#include "support/screen_text.h"
#include "support/temp_directory.h"

namespace tallimo {
namespace {

namespace fs = std::filesystem;
using test::Key;

using tallimo::testing::ReadFile;

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (const auto line : SplitLines(bytes)) {
        lines.emplace_back(line);
    }
    return lines;
}

class ExistingDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* source = std::getenv("TALLIMO_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        directory = temp.Path();
        fs::copy(fs::path(source) / "tests/programs/data/existing", directory);
        original = Files();
        ASSERT_EQ(original.size(), 4u);
        previous = fs::current_path();
        platform.SetNow({2026, 5, 7, 9, 0, 0});
    }
    void TearDown() override { fs::current_path(previous); }

    // Every file of the directory by name, with its bytes.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(directory)) {
            files[entry.path().filename().string()] = ReadFile(entry.path());
        }
        return files;
    }
    std::string Prefix() const { return directory.string() + "/"; }
    std::string Screen() const { return test::ScreenDump(platform.Screen()); }
    bool OnScreen(const std::string& utf8) const {
        for (int row = 0; row < TextScreen::kRows; ++row) {
            if (test::RowText(platform.Screen(), row).find(utf8) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    tallimo::testing::TempDirectory temp;
    fs::path directory;
    fs::path previous;
    std::map<std::string, std::string> original;
    mutable HeadlessPlatform platform;
};

TEST_F(ExistingDataTest, TheNoticeProgramShowsItAndWritesOnlyTheDayItWasDismissed) {
    notice::NoticeProgram program(platform, {Prefix(), "/opt/tallimo/bin/TAL_CAL"});
    platform.PushPause();
    platform.PushAction([&] {
        EXPECT_TRUE(OnScreen("Café │ Bürgermeister")) << Screen();
        EXPECT_TRUE(OnScreen("This event happens TODAY!")) << Screen();
    });
    platform.PushKey(Key::Alt('n'));
    try {
        program.Run();
        FAIL() << "the program did not wait";
    } catch (const ScriptExhausted&) {
    } catch (const ProgramExit& exit) {
        FAIL() << "the program ended: " << exit.message << "\n" << Screen();
    }
    // The second due event, with its letters as stored.
    EXPECT_TRUE(OnScreen("Grand-mère Zoë")) << Screen();
    EXPECT_TRUE(OnScreen("This event will occur in 3 days on Sunday, May 10, 2026")) << Screen();
    EXPECT_TRUE(OnScreen("Event: 2 of 2")) << Screen();

    platform.PushKey(Key::Alt('o'));  // Ok
    try {
        program.app.Run();
        FAIL() << "the program did not end";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }

    std::map<std::string, std::string> after = Files();
    // The stale hold file was the program's own to replace, and it is gone at the end.
    EXPECT_EQ(after.count("HLDEVENT.DAT"), 0u);
    EXPECT_EQ(after.count("HldEvent.Dat"), 0u);
    EXPECT_EQ(after["TAL_EVNT.DAT"], original["TAL_EVNT.DAT"]);
    EXPECT_EQ(after["TAL_TEMP.BAT"], original["TAL_TEMP.BAT"]);
    // The options keep their name and every line but the directory, which on this system is
    // the directory it was given, and the day the window was dismissed.
    ASSERT_EQ(after.count("TAL_OPT.DAT"), 1u);
    const std::vector<std::string> before = Lines(original["TAL_OPT.DAT"]);
    std::vector<std::string> expected = before;
    expected[0] = Prefix();
    expected[2] = "05-07-2026";
    EXPECT_EQ(Lines(after["TAL_OPT.DAT"]), expected);
    after.erase("TAL_OPT.DAT");
    after.erase("TAL_EVNT.DAT");
    after.erase("TAL_TEMP.BAT");
    after.erase(".tallimo.lock");
    EXPECT_TRUE(after.empty()) << after.begin()->first;
}

TEST_F(ExistingDataTest, TheCalendarShowsItAndQuitsWithoutRewritingIt) {
    // What the launcher does before it runs the calendar: line 1 names this directory.
    ASSERT_TRUE(launcher::KeepDirectoryLineInStep(directory.string()).Ok());
    fs::current_path(directory);
    platform.PushPause();
    platform.PushAction([&] {
        // Today, a Thursday: the weekly event of 1995.
        EXPECT_TRUE(OnScreen("Café │ Bürgermeister")) << Screen();
        // May 2026 begins on a Friday: the 10th is on row 10, in the event-day colour.
        EXPECT_EQ(test::AttributeAt(platform.Screen(), 9, 30), 0x31) << Screen();
    });
    platform.PushKey(Key::Right());
    platform.PushKey(Key::Right());
    platform.PushKey(Key::Right());
    platform.PushPause();
    platform.PushAction([&] {
        EXPECT_TRUE(OnScreen("Grand-mère Zoë")) << Screen();
        EXPECT_TRUE(OnScreen("for: Sunday, May 10, 2026")) << Screen();
    });
    platform.PushKey(Key::Alt('l'));
    platform.PushPause();
    platform.PushAction([&] {
        // The weekdays of the years written with two digits are those of 1995 and 1994.
        EXPECT_TRUE(OnScreen("Sun. Jan 1  '95 │Neujahr ╔═ Fête ═╗")) << Screen();
        EXPECT_TRUE(OnScreen("Thu. Jan 5  '95 │Café │ Bürgermeister")) << Screen();
        EXPECT_TRUE(OnScreen("Tue. May 10 '60 │Grand-mère Zoë")) << Screen();
        EXPECT_TRUE(OnScreen("Sat. Dec 24 '94 │Ältere Öfen prüfen ── █▒")) << Screen();
    });
    platform.PushKey(Key::Esc());
    platform.PushKey(Key::Esc());  // Quit
    try {
        calendar::RunCalendar(platform, "");
        FAIL() << "the calendar did not end";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0) << exit.message;
    }

    std::map<std::string, std::string> after = Files();
    EXPECT_EQ(after["TAL_EVNT.DAT"], original["TAL_EVNT.DAT"]);
    const std::vector<std::string> before = Lines(original["TAL_OPT.DAT"]);
    std::vector<std::string> expected = before;
    expected[0] = Prefix();
    EXPECT_EQ(Lines(after["TAL_OPT.DAT"]), expected);
    // Quit leaves its one empty line in the batch file, under the name it had.
    EXPECT_EQ(after["TAL_TEMP.BAT"], "\r\n");
    // The notice program's hold file is not the calendar's to touch.
    EXPECT_EQ(after["HLDEVENT.DAT"], original["HLDEVENT.DAT"]);
    after.erase(".tallimo.lock");
    EXPECT_EQ(after.size(), original.size()) << after.rbegin()->first;
}

}  // namespace
}  // namespace tallimo
