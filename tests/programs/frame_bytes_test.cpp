// What reaches the terminal when a key changes the screen: each frame in one write, and for
// a step in the month view, a page in the today's events window and a scroll step in the
// event list only the cells that changed, in bytes a terminal turns back into the screen.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "calendar/calendar_program.h"
#include "calendar/screen/screen.h"
#include "common/dates.h"
#include "common/event_file.h"
#include "common/options_file.h"
#include "editing/event_list_window.h"
#include "notice/notice_program.h"
#include "platform/cp437.h"
#include "platform/headless/headless_platform.h"
#include "platform/terminal/presenter.h"
#include "support/keys.h"
#include "support/temp_directory.h"
#include "support/terminal_model.h"

namespace tallimo {
namespace {

using test::Key;
using test::TerminalModel;
using test::XtermControls;

TerminalStrings Xterm() {
    TerminalStrings strings;
    strings.cursorAddress = XtermControls::kCursorAddress;
    strings.clearScreen = XtermControls::kClear;
    strings.resetAttributes = XtermControls::kReset;
    strings.bold = "\033[1m";
    strings.blink = "\033[5m";
    strings.reverse = "\033[7m";
    strings.setForeground = XtermControls::kSetForeground;
    strings.setBackground = XtermControls::kSetBackground;
    strings.hideCursor = "\033[?25l";
    strings.showCursor = "\033[?12l\033[?25h";
    return strings;
}

// The headless backend with the real presenter behind it: every Present becomes the bytes a
// terminal would get, fed to a model of that terminal.
class PresentingPlatform : public HeadlessPlatform {
  public:
    struct Frame {
        std::array<Cell, TextScreen::kRows * TextScreen::kColumns> cells;
        int writes = 0;
        std::size_t bytes = 0;
        std::set<int> written;  // cells the bytes wrote, row x 80 + column
    };

    PresentingPlatform()
        : presenter_(ColourMode::Sixteen, Xterm(), [this](std::string_view bytes) {
              ++frames_.back().writes;
              frames_.back().bytes += bytes.size();
              model_.Feed(bytes);
          }) {}

    void Present() override {
        HeadlessPlatform::Present();
        frames_.emplace_back();
        model_.ClearWritten();
        presenter_.Present(Screen());
        frames_.back().cells = Screen().Cells();
        frames_.back().written = model_.Written();
    }

    const std::vector<Frame>& Frames() const { return frames_; }
    const TerminalModel& Model() const { return model_; }

  private:
    Presenter presenter_;
    TerminalModel model_;
    std::vector<Frame> frames_;
};

std::set<int> ChangedCells(const PresentingPlatform::Frame& before,
                           const PresentingPlatform::Frame& after) {
    std::set<int> changed;
    for (std::size_t i = 0; i < after.cells.size(); ++i) {
        if (!(after.cells[i] == before.cells[i])) {
            changed.insert(static_cast<int>(i));
        }
    }
    return changed;
}

// The last frame that sent anything against the frame before it, and the model against
// the screen. The script ran dry in the program's wait for the next key, where the terminal
// backend presents the screen.
void ExpectLastKeySentOnlyItsChange(PresentingPlatform& platform) {
    platform.Present();
    const auto& frames = platform.Frames();
    for (const auto& frame : frames) {
        ASSERT_LE(frame.writes, 1);
    }
    std::size_t last = frames.size();
    while (last > 0 && frames[last - 1].bytes == 0) {
        --last;
    }
    ASSERT_GE(last, 2u) << "no frame after the key";
    const auto& before = frames[last - 2];
    const auto& after = frames[last - 1];
    const std::set<int> changed = ChangedCells(before, after);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(after.written, changed);
    // A cell costs its glyph (up to 3 bytes) and at most a colour change and a jump.
    EXPECT_LE(after.bytes, 40 * changed.size());
    ::testing::Test::RecordProperty("changedCells", static_cast<int>(changed.size()));
    ::testing::Test::RecordProperty("bytes", static_cast<int>(after.bytes));
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            const Cell cell = after.cells[static_cast<std::size_t>(row * 80 + column)];
            ASSERT_EQ(platform.Model().At(row, column).glyph, Cp437ToUnicode(cell.character))
                << row << "," << column;
            ASSERT_EQ(platform.Model().PcCell(row, column).second, cell.attribute)
                << row << "," << column;
        }
    }
}

EventRecord Event(int year, int month, int day, std::string title, std::string notify) {
    EventRecord record;
    record.startDayNumber = JulianDayNumber(year, month, day);
    record.year = static_cast<std::int16_t>(year);
    record.month = static_cast<std::int16_t>(month);
    record.day = static_cast<std::int16_t>(day);
    record.title = std::move(title);
    record.eventType = "Birthday";
    record.noticeDaysText = "7";
    record.noticeDays = 7;
    record.notifyWord = std::move(notify);
    return record;
}

std::vector<EventRecord> SomeEvents() {
    std::vector<EventRecord> events;
    for (int i = 0; i < 40; ++i) {
        events.push_back(Event(2026, 12, 20 + i % 5, "Event number " + std::to_string(i + 1),
                               i % 2 == 0 ? "Yearly" : "Once"));
        events.back().number = static_cast<std::int16_t>(i + 1);
    }
    return events;
}

class FrameBytesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform.SetNow({2026, 12, 22, 9, 0, 0});
        OptionsFile options;
        options.dataDirectory = directory.Prefix();
        directory.Write("Tal_Opt.dat", FormatOptions(options));
        directory.Write("Tal_Evnt.dat", FormatEventFile(SomeEvents()));
    }

    testing::TempDirectory directory;
    PresentingPlatform platform;
};

TEST_F(FrameBytesTest, AStepInTheMonthViewSendsTheTwoDaysAndThePanel) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(directory.Path());
    // The user types once the month is on the screen.
    platform.PushPause();
    platform.PushKey(Key::Right());
    EXPECT_THROW(calendar::RunCalendar(platform, ""), ScriptExhausted);
    std::filesystem::current_path(previous);
    ExpectLastKeySentOnlyItsChange(platform);
}

TEST_F(FrameBytesTest, APageInTheTodaysEventsWindowSendsOnlyTheNewEvent) {
    notice::NoticeProgram program(platform, {directory.Prefix(), "/bin/false"});
    platform.PushKey(Key::Alt('n'));
    EXPECT_THROW(program.Run(), ScriptExhausted);
    ExpectLastKeySentOnlyItsChange(platform);
}

TEST_F(FrameBytesTest, AScrollStepInTheEventListSendsOnlyTheRowsThatMoved) {
    calendar::ScreenContext ctx;
    calendar::InitScreen(ctx, platform);
    // The list shows fewer rows than 40 events: the last Down scrolls by one.
    for (int i = 0; i < 29; ++i) {
        platform.PushKey(Key::Down());
    }
    platform.PushPause();
    platform.PushKey(Key::Down());
    EXPECT_THROW(editing::EventList(ctx, SomeEvents()), ScriptExhausted);
    ExpectLastKeySentOnlyItsChange(platform);
}

}  // namespace
}  // namespace tallimo
