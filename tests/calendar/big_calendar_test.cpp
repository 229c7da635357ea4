#include "calendar/big_calendar.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "calendar/screen/screen.h"
#include "platform/headless/headless_platform.h"
#include "support/keys.h"
#include "support/screen_text.h"

namespace tallimo::calendar {
namespace {

using test::Key;
using test::Mouse;

// One platform and one ScreenContext serve a whole test, so a test with several cases draws each
// month over the screen of the one before.
class BigCalendarTest : public ::testing::Test {
  protected:
    void SetUp() override { InitScreen(ctx, platform); }

    // Sets the context only; nothing is drawn before Run. A baseYear equal to the year lets titles
    // appear, a later one hides them.
    void Show(int month, int year, int baseYear) {
        ctx.month = static_cast<std::int16_t>(month);
        ctx.year = static_cast<std::int16_t>(year);
        ctx.day = 1;
        ctx.baseYear = static_cast<std::int16_t>(baseYear);
    }
    BigCalendarResult Run() {
        // A slot without an entry answers with an empty string, and find leaves the map as it was
        // where operator[] would add an entry.
        return BigCalendar(ctx, [this](int day, int slot) {
            auto it = titles.find({day, slot});
            return it == titles.end() ? std::string() : it->second;
        });
    }
    // Runs until the big calendar waits for input the script does not hold.
    void RunUntilIdle() {
        // The exception is the proof that the calendar was still waiting: a normal return fails
        // the test here.
        EXPECT_THROW(Run(), ScriptExhausted) << test::ScreenDump(platform.Screen());
    }

    std::string Text(int row, int first, int last) const {
        // The last column is included: 36 to 45 gives 45 - 36 + 1 = 10 cells.
        return test::from_one::RowText(platform.Screen(), row, first, last - first + 1);
    }
    unsigned char Attribute(int row, int column) const {
        return test::from_one::AttributeAt(platform.Screen(), row, column);
    }
    // Finds the lines between the week bands by their left end in column 1, from below the
    // headings in row 1 to above the status line in row 25.
    std::vector<int> SeparatorRows() const {
        std::vector<int> rows;
        for (int row = 2; row <= 24; ++row) {
            if (Text(row, 1, 1) == "├") {
                rows.push_back(row);
            }
        }
        return rows;
    }

    // mutable lets the const helpers above use the platform as a non-const object.
    mutable HeadlessPlatform platform;
    ScreenContext ctx;
    std::map<std::pair<int, int>, std::string> titles;  // (day, slot) -> title
};

// The separators lie 6 rows apart with four weeks, 5 with five and 4 with six. Their number is one
// less than the number of weeks, as the last band ends at the status line.
TEST_F(BigCalendarTest, BandsFollowTheNumberOfWeeks) {
    struct Case {
        int month;
        int year;
        std::vector<int> separators;
    };
    const Case cases[] = {
        {2, 2015, {7, 13, 19}},         // starts on a Sunday, 28 days: four weeks
        {3, 2015, {6, 11, 16, 21}},     // five weeks
        {8, 2026, {5, 9, 13, 17, 21}},  // 31 days from a Saturday: six weeks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month);
        Show(c.month, c.year, c.year);
        RunUntilIdle();
        EXPECT_EQ(SeparatorRows(), c.separators);
    }
}

TEST_F(BigCalendarTest, FrameHeadingsAndStatusLine) {
    Show(1, 1995, 1995);
    RunUntilIdle();
    EXPECT_EQ(Text(1, 1, 80),
              "┌────Sun────┬───Mon────┬───Tue────┬───Wed────┬───Thur───┬───Fri────┬───Sat─────┐");
    EXPECT_EQ(Attribute(1, 6), 0x34);  // red on cyan
    EXPECT_EQ(Text(2, 1, 1), "│");
    EXPECT_EQ(Text(2, 80, 80), "│");
    // "   January 1995   " is 18 wide, centred from column 32.
    EXPECT_EQ(Text(25, 32, 49), "   January 1995   ");
    // The high hex digit of an attribute is the background and the low one the foreground: 0x1E is
    // yellow on blue, 0x4E yellow on red.
    EXPECT_EQ(Attribute(25, 32), 0x1E);
    EXPECT_EQ(Text(25, 5, 22), " Line:<1><2><3><4>");
    EXPECT_EQ(Text(25, 58, 76), "◄◄ Month ►►  <Quit>");
    EXPECT_EQ(Attribute(25, 5), 0x4E);
    EXPECT_EQ(Attribute(25, 72), 0x4F);
    EXPECT_EQ(Attribute(25, 11), 0x0F);  // line 1 is shown
    EXPECT_EQ(Attribute(25, 14), 0x4E);
}

// January 1995 takes five weeks, so the bands start in rows 2, 7, 12, 17 and 22. Sunday's box
// covers columns 2 to 12 and Tuesday's 25 to 34, which puts the "31" in columns 33 and 34 of row
// 22.
TEST_F(BigCalendarTest, DayNumbersEndInTheLastColumnOfTheirBox) {
    Show(1, 1995, 1995);  // 1 January 1995 is a Sunday
    RunUntilIdle();
    EXPECT_EQ(Text(2, 12, 12), "1");
    EXPECT_EQ(Text(2, 79, 79), "7");
    EXPECT_EQ(Text(7, 11, 12), " 8");
    EXPECT_EQ(Text(7, 22, 23), " 9");
    EXPECT_EQ(Text(22, 33, 34), "31");
    EXPECT_EQ(Attribute(2, 12), 0x3E);
}

TEST_F(BigCalendarTest, TitlesInPiecesOfNine) {
    const std::string title = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters
    struct Case {
        int month;
        int year;
        int day;
        int numberRow;
        int firstColumn;
        bool thirdRow;
    };
    // numberRow is 2 plus the band height times the weeks before: 29 March 2015 lies in the fifth
    // band, 2 + 4 * 5 = 22, and 3 August 2026 in the second of six, 2 + 4 = 6.
    const Case cases[] = {
        {3, 2015, 4, 2, 36, true},    // five weeks: Wednesday 4 March
        {3, 2015, 7, 2, 69, true},    // Saturday starts in column 69
        {3, 2015, 29, 22, 2, false},  // the last band has no third row
        {2, 2015, 2, 2, 14, false},   // four weeks
        {8, 2026, 3, 6, 14, false},   // six weeks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        // Replaces the whole map, so the title of the case before cannot show up again.
        titles = {{{c.day, 1}, title}};
        Show(c.month, c.year, c.year);
        RunUntilIdle();
        // Ten cells are read for a piece of nine, so the blank after it is checked as well.
        EXPECT_EQ(Text(c.numberRow + 1, c.firstColumn, c.firstColumn + 9), "ABCDEFGHI ");
        EXPECT_EQ(Text(c.numberRow + 2, c.firstColumn, c.firstColumn + 9), "JKLMNOPQR ");
        const std::string third = Text(c.numberRow + 3, c.firstColumn, c.firstColumn + 6);
        // Checks both ways: the last seven characters must stand there when thirdRow is true and
        // must be absent when it is false.
        EXPECT_EQ(third == "STUVWXY", c.thirdRow) << third;
        EXPECT_EQ(Attribute(c.numberRow + 1, c.firstColumn), 0x30);
    }
}

TEST_F(BigCalendarTest, LineKeysAndClicksShowOtherSlots) {
    titles = {{{4, 1}, "first"}, {{4, 2}, "second"}, {{5, 1}, "only one"}};
    Show(3, 2015, 2015);
    platform.PushKey(Key::Char('2'));
    RunUntilIdle();
    EXPECT_EQ(Text(3, 36, 45), "second    ");
    EXPECT_EQ(Text(3, 47, 56), "          ");
    // The field <1> starts in column 11 and <2> in column 14; the highlight has moved from the
    // first to the second.
    EXPECT_EQ(Attribute(25, 14), 0x0F);
    EXPECT_EQ(Attribute(25, 11), 0x4E);

    platform.PushPause();
    platform.PushMouse(Mouse::Press(24, 10));  // row 25, column 11: <1>
    platform.PushMouse(Mouse::Release(24, 10));
    RunUntilIdle();
    EXPECT_EQ(Text(3, 36, 45), "first     ");
}

// The program places the tables around whatever year is shown: a year before the base year
// shows its titles as any other.
TEST_F(BigCalendarTest, YearsBeforeTheBaseYearShowTheirTitles) {
    titles = {{{4, 1}, "first"}};
    Show(3, 2015, 2016);
    RunUntilIdle();
    EXPECT_EQ(Text(3, 36, 45), "first     ");
}

// Each input must make the calendar return. Zero in both numbers means it was left without a month
// step or a chosen day.
TEST_F(BigCalendarTest, ResultsOfKeysAndClicks) {
    struct Case {
        const char* name;
        std::vector<InputEvent> input;
        int monthStep;
        int chosenDay;
    };
    // Counted from 1, mouse column 58 is column 59, the second left arrow; 66 is column 67, the
    // first right arrow; 72 is column 73, inside <Quit>.
    const Case cases[] = {
        {"PgUp", {Key::PageUp()}, -1, 0},
        {"PgDn", {Key::PageDown()}, 1, 0},
        {"Esc", {Key::Esc()}, 0, 0},
        {"q", {Key::Char('q')}, 0, 0},
        {"Alt+Q", {Key::Alt('q')}, 0, 0},
        {"previous field", {Mouse::Press(24, 58), Mouse::Release(24, 58)}, -1, 0},
        {"next field", {Mouse::Press(24, 66), Mouse::Release(24, 66)}, 1, 0},
        {"quit field", {Mouse::Press(24, 72), Mouse::Release(24, 72)}, 0, 0},
        {"right button",
         {Mouse::Press(10, 40, kButtonRight), Mouse::Release(10, 40, kButtonRight)},
         0,
         0},
        // March 2015: day 15 is the Sunday of the third band (rows 12-16).
        {"day 15", {Mouse::Press(12, 5), Mouse::Release(12, 5)}, 0, 15},
        // A vertical line belongs to the box on its left: column 13 is Sunday.
        {"day 15 edge", {Mouse::Press(15, 12), Mouse::Release(15, 12)}, 0, 15},
        {"day 31", {Mouse::Press(23, 30), Mouse::Release(23, 30)}, 0, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(3, 2015, 2015);
        platform.PushPause();  // the big calendar first waits for buttons to be up
        for (const InputEvent& event : c.input) {
            if (const KeyEvent* key = std::get_if<KeyEvent>(&event)) {
                platform.PushKey(*key);
            } else {
                platform.PushMouse(std::get<MouseEvent>(event));
            }
        }
        BigCalendarResult result;
        // An exception here means the input did not end the calendar; ASSERT stops the test, since
        // result would then hold nothing from this run.
        ASSERT_NO_THROW(result = Run());
        EXPECT_EQ(result.monthStep, c.monthStep);
        EXPECT_EQ(result.chosenDay, c.chosenDay);
    }
}

TEST_F(BigCalendarTest, ClicksOutsideTheMonthDoNothing) {
    Show(3, 2015, 2015);  // 1 March 2015 is a Sunday; the last band ends on Tuesday 31
    platform.PushPause();
    platform.PushMouse(Mouse::Press(22, 50));  // Thursday of the last band: no day
    platform.PushMouse(Mouse::Release(22, 50));
    platform.PushMouse(Mouse::Press(0, 20));  // the heading row
    platform.PushMouse(Mouse::Release(0, 20));
    platform.PushMouse(Mouse::Press(24, 40));  // the title on row 25
    platform.PushMouse(Mouse::Release(24, 40));
    platform.PushKey(Key::Char('x'));
    // Reaching idle covers all the input above at once: had a click or the "x" ended the calendar,
    // RunUntilIdle would fail.
    RunUntilIdle();
    Show(4, 2015, 2015);  // 1 April 2015 is a Wednesday: Sunday of the first band is empty
    platform.PushPause();
    platform.PushMouse(Mouse::Press(2, 3));
    platform.PushMouse(Mouse::Release(2, 3));
    RunUntilIdle();
}

}  // namespace
}  // namespace tallimo::calendar
