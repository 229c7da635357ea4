// Two calendars on one data directory, each over its own headless backend: B runs to its
// end at a chosen point of A's script, as a second user's calendar would, and A's next save
// or delete must not touch B's work.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/calendar_program.h"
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

std::string May10(int number, const std::string& title) {
    return test::EventLine({2461171, 5, 10, 2026, number, title, "None", "1", "Once"});
}

class TwoCalendarsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        directory = temp.Path();
        previous = fs::current_path();
        fs::current_path(directory);
        std::string options = directory.string() + "/\r\n\r\n12-20-2026\r\n5-10-2026\r\n";
        for (int line = 5; line <= 18; ++line) {
            options += line == 5 ? " -1 \r\n" : " 0 \r\n";
        }
        Write("Tal_Opt.dat", options);
        a.SetNow({2026, 12, 22, 9, 0, 0});
    }
    void TearDown() override { fs::current_path(previous); }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(directory / name, std::ios::binary) << bytes;
    }
    // Without the ids a save gives its lines.
    std::string EventFile() {
        std::ifstream in(directory / "Tal_Evnt.dat", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return test::WithoutEventIds(bytes.str());
    }

    static void Push(HeadlessPlatform& platform, const std::vector<KeyEvent>& keys) {
        for (const KeyEvent& key : keys) {
            platform.PushKey(key);
        }
    }

    // Runs calendar B to its end with `script` (which should quit), at this point of A's.
    void PushCalendarB(std::function<void(HeadlessPlatform&)> script) {
        a.PushAction([script] {
            HeadlessPlatform b;
            b.SetNow({2026, 12, 22, 9, 0, 0});
            script(b);
            b.PushKey(Key::Alt('q'));
            try {
                RunCalendar(b, "");
                ADD_FAILURE() << "calendar B did not end";
            } catch (const ProgramExit&) {
            }
        });
    }

    // Notes A's screen at this point of its script.
    void PushLookAtA() {
        a.PushAction([this] {
            keyLine = test::RowText(a.Screen(), 24, 1, 70);
            titles.clear();
            for (int row = 19; row <= 22; ++row) {
                std::string title = test::RowText(a.Screen(), row, 3, 43);
                title.erase(title.find_last_not_of(' ') + 1);
                titles.push_back(title);
            }
        });
    }

    // Runs A until its script runs dry.
    void RunA() {
        try {
            RunCalendar(a, "");
            ADD_FAILURE() << "calendar A ended";
        } catch (const ScriptExhausted&) {
        }
    }

    tallimo::testing::TempDirectory temp;
    fs::path directory;
    fs::path previous;
    HeadlessPlatform a;
    std::string keyLine;
    std::vector<std::string> titles;
};

const std::string kChangedElsewhere =
    "  Events were changed elsewhere and are read again; check, then save. ";
const std::string kChangeDropped =
    "  An event changed here was changed or deleted elsewhere: not saved. ";

TEST_F(TwoCalendarsTest, SaveAfterAnotherCalendarSavedKeepsBothNewRows) {
    Write("Tal_Evnt.dat", May10(1, "orig"));
    Push(a, {Key::Enter(), Key::Down()});
    a.PushText("from A");
    PushCalendarB([](HeadlessPlatform& b) {
        b.PushKey(Key::Enter());
        b.PushKey(Key::Down());
        b.PushText("from B");
        b.PushKey(Key::F(10));
    });
    Push(a, {Key::F(10)});
    PushLookAtA();
    Push(a, {Key::Space(), Key::F(10)});
    RunA();

    EXPECT_EQ(keyLine, kChangedElsewhere);
    // The day as it is now, with the row typed here after it.
    EXPECT_EQ(titles, (std::vector<std::string>{"orig", "from B", "from A", ""}));
    EXPECT_EQ(EventFile(), May10(1, "orig") + May10(2, "from B") + May10(3, "from A"));
}

TEST_F(TwoCalendarsTest, EditOfAnEventDeletedElsewhereIsNotAppliedToTheEventInItsPlace) {
    Write("Tal_Evnt.dat", May10(1, "orig"));
    Push(a, {Key::Enter()});
    a.PushText(" changed in A");
    // B deletes "orig" and adds its own event in the same slot.
    PushCalendarB([](HeadlessPlatform& b) {
        b.PushKey(Key::Enter());
        b.PushKey(Key::F(4));
        b.PushKey(Key::Enter());
        b.PushText("from B");
        b.PushKey(Key::F(10));
    });
    Push(a, {Key::F(10), Key::Space()});
    PushLookAtA();
    Push(a, {Key::Space(), Key::F(10)});
    RunA();

    EXPECT_EQ(keyLine.substr(0, kChangeDropped.size()), kChangeDropped);
    EXPECT_EQ(titles, (std::vector<std::string>{"from B", "", "", ""}));
    EXPECT_EQ(EventFile(), May10(1, "from B"));
}

TEST_F(TwoCalendarsTest, EditOfAnEventThatMovedElsewhereFollowsIt) {
    Write("Tal_Evnt.dat", May10(1, "first") + May10(2, "second"));
    Push(a, {Key::Enter(), Key::Down()});
    a.PushText("!");
    // B deletes "first": "second" moves up to slot 1.
    PushCalendarB([](HeadlessPlatform& b) {
        b.PushKey(Key::Enter());
        b.PushKey(Key::F(4));
    });
    Push(a, {Key::F(10)});
    PushLookAtA();
    Push(a, {Key::Space(), Key::F(10)});
    RunA();

    EXPECT_EQ(titles, (std::vector<std::string>{"second!", "", "", ""}));
    EXPECT_EQ(EventFile(), May10(1, "second!"));
}

TEST_F(TwoCalendarsTest, DeleteAfterAnotherCalendarSavedTakesTheEventTheRowShowed) {
    Write("Tal_Evnt.dat", May10(1, "first") + May10(2, "second"));
    Push(a, {Key::Enter(), Key::Down()});
    // B deletes "first" and adds "from B": slot 2 now holds B's event.
    PushCalendarB([](HeadlessPlatform& b) {
        b.PushKey(Key::Enter());
        b.PushKey(Key::F(4));
        b.PushKey(Key::Enter());
        b.PushKey(Key::Down());
        b.PushText("from B");
        b.PushKey(Key::F(10));
    });
    Push(a, {Key::F(4)});
    PushLookAtA();
    Push(a, {Key::Space(), Key::F(4)});
    RunA();

    EXPECT_EQ(keyLine, kChangedElsewhere);
    EXPECT_EQ(titles, (std::vector<std::string>{"second", "from B", "", ""}));
    // The second F4 takes "second", on which the cursor stayed, not B's event.
    EXPECT_EQ(EventFile(), May10(1, "from B"));
}

}  // namespace
}  // namespace tallimo::calendar
