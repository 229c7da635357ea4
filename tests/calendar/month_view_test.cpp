// The month view over the headless backend: selection moves, layout, colours, clicks and
// the commands it hands on.

#include "calendar/month_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/calendar_rules.h"
#include "calendar/tables/occurrences.h"
#include "platform/headless/headless_platform.h"
#include "support/keys.h"
#include "support/screen_text.h"

namespace tallimo::calendar {
namespace {

// The title row's month names, as the view shows them: nine columns, blank-padded.
const char* const kMonthTitles[] = {"January  ", "February ", "March    ", "April    ",
                                    "May      ", "June     ", "July     ", "August   ",
                                    "September", "October  ", "November ", "December "};

using test::Key;
using test::Mouse;

// The stream operator lets a failed comparison print both dates in readable form, such as
// 3-14-1995.
struct Date {
    int month, day, year;
    friend bool operator==(const Date&, const Date&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Date& d) {
        return os << d.month << "-" << d.day << "-" << d.year;
    }
};

// Builds a record from plain ints, narrowed here so that the tests need no casts. The notice days
// are passed as text, and notifyWord and kind are set separately: a yearly event must be given
// both.
EventRecord Event(int month, int day, int year, int number, std::string title, std::string type,
                  std::string days, std::string notifyWord, NotifyKind kind = NotifyKind::Once) {
    EventRecord record;
    record.eventType = std::move(type);
    record.noticeDaysText = std::move(days);
    record.notifyWord = std::move(notifyWord);
    record.month = static_cast<std::int16_t>(month);
    record.day = static_cast<std::int16_t>(day);
    record.year = static_cast<std::int16_t>(year);
    record.number = static_cast<std::int16_t>(number);
    record.title = std::move(title);
    record.notifyKind = kind;
    return record;
}

// 80 times the pattern character 177 in black on light grey (attribute 0x70).
std::string DesktopRow() {
    std::string cells;
    for (int column = 1; column <= 80; ++column) {
        // Character first, attribute second, the order BottomRow uses, so the two 160-byte strings
        // can be compared directly.
        cells += "\xB1\x70";
    }
    return cells;
}
const std::string kDesktopRow = DesktopRow();

// Input is scripted: a test queues keys and mouse events, and Run lets the view consume them until
// the platform throws ScriptExhausted. The selection lives in ctx and survives that exception, so
// a test can queue more input and call Run again to go on from where it stopped.
class MonthViewTest : public ::testing::Test {
  protected:
    // The platform is configured before InitScreen, since mouse and monochrome decide what is
    // drawn. Frame row 3 and column 28 are repeated in the tests' DayCellOf calls and screen
    // positions; changing them here means changing those too.
    void Open(Date date, bool mouse = true, bool monochrome = false, int baseYear = 1995) {
        platform.SetMousePresent(mouse);
        platform.SetMonochrome(monochrome);
        InitScreen(ctx, platform);
        ctx.top = 3;
        ctx.left = 28;
        ctx.shadowDirection = 1;
        ctx.baseYear = static_cast<std::int16_t>(baseYear);
        ctx.month = static_cast<std::int16_t>(date.month);
        ctx.day = static_cast<std::int16_t>(date.day);
        ctx.year = static_cast<std::int16_t>(date.year);
        // Existing tables are kept when their base year matches, so events added before Open
        // survive. With tables cleared for 1994, a call that left baseYear at its default of 1995
        // would wipe them.
        if (tables.dayTable.empty() || tables.baseYear != baseYear) {
            ClearTables(tables, baseYear);
        }
        DrawDesktop(ctx, false);
    }

    void AddEvent(const EventRecord& record) { PlaceEvent(tables, record); }

    // Runs the view until the script has run dry.
    void Run() {
        // The exception is the expected way out, as the view would otherwise wait for more input.
        // The handler records the command together with view.lastKey at the moment of the call,
        // before later input can change it, and answers with the outcome the test has chosen.
        EXPECT_THROW(MonthView(ctx, tables, panel, view,
                               [this](MenuCommand command) {
                                   commands.push_back(command);
                                   keysSeen.push_back(view.lastKey);
                                   return outcome;
                               }),
                     ScriptExhausted);
    }

    Date Selected() const { return {ctx.month, ctx.day, ctx.year}; }

    // 1-based helpers over the screen.
    std::string Text(int row, int column, int length) {
        return test::from_one::RowText(platform.Screen(), row, column, length);
    }
    unsigned char Attribute(int row, int column) {
        return test::from_one::AttributeAt(platform.Screen(), row, column);
    }
    unsigned char Character(int row, int column) {
        return test::from_one::CharacterAt(platform.Screen(), row, column);
    }
    // Row 25's characters, each followed by its attribute.
    std::string BottomRow() {
        std::string cells;
        for (int column = 1; column <= 80; ++column) {
            cells += static_cast<char>(Character(25, column));
            cells += static_cast<char>(Attribute(25, column));
        }
        return cells;
    }
    // A left click at a 1-based cell.
    void Click(int row, int column) { platform.PushClick(row - 1, column - 1); }

    HeadlessPlatform platform;
    ScreenContext ctx;
    OccurrenceTables tables;
    editing::EventPanelState panel;
    MonthViewState view;
    std::vector<MenuCommand> commands;
    std::vector<std::string> keysSeen;
    // Refresh leaves the selection where it is, so tests that don't set an outcome see no movement
    // after a command.
    CommandOutcome outcome = CommandOutcome::Refresh;
};

TEST_F(MonthViewTest, KeysMoveTheSelection) {
    struct Case {
        const char* name;
        Date start;
        std::vector<KeyEvent> keys;
        Date expected;
    };
    // Month and year steps keep the day where they can and otherwise take the month's last day.
    // The shortened day is not restored later: in "several keys" 31 January becomes 28 February,
    // Right gives 1 March and Down 8 March. A step past either end of the calendar is dropped
    // whole rather than cut short, so Up on 3 January of year 1 stays on the 3rd. With base year
    // 1995, Home goes to 1 January 1995 and End to 31 December five years later.
    const std::vector<Case> cases = {
        {"Page Down from 31 January", {1, 31, 1995}, {Key::PageDown()}, {2, 28, 1995}},
        {"Page Down from 31 January of a leap year",
         {1, 31, 1996},
         {Key::PageDown()},
         {2, 29, 1996}},
        {"Page Up from 31 March", {3, 31, 1995}, {Key::PageUp()}, {2, 28, 1995}},
        {"Page Up from January", {1, 15, 1995}, {Key::PageUp()}, {12, 15, 1994}},
        {"Page Down from December", {12, 15, 1995}, {Key::PageDown()}, {1, 15, 1996}},
        {"Ctrl+Page Down from 29 February 1996",
         {2, 29, 1996},
         {Key::CtrlPageDown()},
         {2, 28, 1997}},
        {"Ctrl+Page Up", {7, 4, 1995}, {Key::CtrlPageUp()}, {7, 4, 1994}},
        // The first and last month of the calendar: no step leaves them.
        {"Ctrl+Page Up in year 1", {3, 15, 1}, {Key::CtrlPageUp()}, {3, 15, 1}},
        {"Ctrl+Page Down in year 9999", {5, 5, 9999}, {Key::CtrlPageDown()}, {5, 5, 9999}},
        {"Page Up in January of year 1", {1, 15, 1}, {Key::PageUp()}, {1, 15, 1}},
        {"Page Down in December 9999", {12, 15, 9999}, {Key::PageDown()}, {12, 15, 9999}},
        {"Left on 1 January of year 1", {1, 1, 1}, {Key::Left()}, {1, 1, 1}},
        {"Right on 31 December 9999", {12, 31, 9999}, {Key::Right()}, {12, 31, 9999}},
        {"Up on 3 January of year 1", {1, 3, 1}, {Key::Up()}, {1, 3, 1}},
        {"Down on 28 December 9999", {12, 28, 9999}, {Key::Down()}, {12, 28, 9999}},
        {"Up inside January of year 1", {1, 10, 1}, {Key::Up()}, {1, 3, 1}},
        {"Down inside December 9999", {12, 20, 9999}, {Key::Down()}, {12, 27, 9999}},
        {"Right on 30 December 9999", {12, 30, 9999}, {Key::Right()}, {12, 31, 9999}},
        {"Left on 2 January of year 1", {1, 2, 1}, {Key::Left()}, {1, 1, 1}},
        {"Left on 1 March 1995", {3, 1, 1995}, {Key::Left()}, {2, 28, 1995}},
        {"Left on 1 January", {1, 1, 1995}, {Key::Left()}, {12, 31, 1994}},
        {"Right inside the month", {3, 1, 1995}, {Key::Right()}, {3, 2, 1995}},
        {"Right on 31 December", {12, 31, 1995}, {Key::Right()}, {1, 1, 1996}},
        {"Space as Right", {2, 28, 1995}, {Key::Space()}, {3, 1, 1995}},
        {"Up on 3 March 1995", {3, 3, 1995}, {Key::Up()}, {2, 24, 1995}},
        {"Up inside the month", {3, 13, 1995}, {Key::Up()}, {3, 6, 1995}},
        {"Down on 27 January", {1, 27, 1995}, {Key::Down()}, {2, 3, 1995}},
        {"Down on 28 December", {12, 28, 1995}, {Key::Down()}, {1, 4, 1996}},
        {"Home", {7, 20, 2030}, {Key::Home()}, {1, 1, 1995}},
        {"End", {7, 20, 1960}, {Key::End()}, {12, 31, 2000}},
        {"several keys", {1, 31, 1995}, {Key::PageDown(), Key::Right(), Key::Down()}, {3, 8, 1995}},
        {"keys without a meaning",
         {6, 10, 1995},
         {Key::F(6), Key::CtrlBreak(), Key::Tab()},
         {6, 10, 1995}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh platform and view keep the input, screen and view state of one case out of the
        // next.
        platform = HeadlessPlatform();
        view = MonthViewState();
        commands.clear();
        Open(c.start);
        for (const KeyEvent& key : c.keys) {
            platform.PushKey(key);
        }
        Run();
        EXPECT_EQ(Selected(), c.expected);
        EXPECT_TRUE(commands.empty());
        // The title row shows the selected month and year.
        EXPECT_EQ(Text(4, 31, 9), kMonthTitles[c.expected.month - 1]);
        std::string year = std::to_string(c.expected.year);
        // The year field is four cells wide and left-aligned, so year 1 is expected as "1" and
        // three blanks.
        year.resize(4, ' ');
        EXPECT_EQ(Text(4, 45, 4), year);
    }
}

TEST_F(MonthViewTest, FrameHeadingAndShadow) {
    Open({10, 25, 1994});
    Run();
    EXPECT_EQ(Text(3, 28, 24), "╔══════════════════════╗");
    EXPECT_EQ(Text(4, 31, 14), "October       ");
    EXPECT_EQ(Text(4, 45, 4), "1994");
    EXPECT_EQ(Text(5, 28, 24), "╠══════════════════════╣");
    EXPECT_EQ(Text(6, 28, 24), "║ SU MO TU WD TH FR SA ║");
    EXPECT_EQ(Text(7, 28, 24), "╟──────────────────────╢");
    // 52 is 0x34 and 48 is 0x30: frame and text share a background and differ in foreground.
    EXPECT_EQ(Attribute(5, 40), 52);
    EXPECT_EQ(Attribute(6, 30), 48);
    // October 1994 begins on a Saturday: six week rows, the 30th and 31st on the last.
    EXPECT_EQ(Text(8, 29, 22), std::string(19, ' ') + " 1 ");
    // Days sit three columns apart with Sunday at column 30 and the first week on row 8. Saturday
    // the 1st is therefore at column 48, and the 30th, 35 cells after the first Sunday cell, falls
    // on row 8 + 35 / 7 = 13, in the Sunday column.
    EXPECT_EQ(Text(13, 29, 22), " 30 31" + std::string(16, ' '));
    // Shadow down-left of the calendar frame.
    EXPECT_EQ(Attribute(10, 26), 8);
    EXPECT_EQ(Attribute(10, 27), 8);
    // The shadow starts below the frame's top row, so beside row 3 the desktop still shows its own
    // colour.
    EXPECT_EQ(Attribute(3, 26), 0x70);
}

TEST_F(MonthViewTest, ButtonStripOnlyWithAMouse) {
    Open({10, 25, 1994}, true);
    Run();
    // With a mouse, row 14 is a separator instead of the bottom edge and the frame ends two rows
    // lower, which also moves the bottom shadow from row 15 to row 17.
    EXPECT_EQ(Text(14, 28, 24), "╠══════════════════════╣");
    EXPECT_EQ(Text(15, 28, 24), "║◄◄ Month ►► ◄◄ Year ►►║");
    EXPECT_EQ(Text(16, 28, 24), "╚══════════════════════╝");
    EXPECT_EQ(Attribute(15, 29), 52);
    EXPECT_EQ(Attribute(17, 26), 8);

    platform = HeadlessPlatform();
    view = MonthViewState();
    Open({10, 25, 1994}, false);
    Run();
    EXPECT_EQ(Text(14, 28, 24), "╚══════════════════════╝");
    EXPECT_EQ(Attribute(15, 26), 8);
    // The bottom shadow is as wide as the frame, 24 cells, but shifted two to the left: it covers
    // columns 26 to 49, and column 50 is desktop again.
    EXPECT_EQ(Attribute(15, 49), 8);
    EXPECT_EQ(Attribute(15, 50), 0x70);
    // The shadow changes the attribute and leaves the pattern character beneath it in place.
    EXPECT_EQ(Character(15, 30), 177);
    EXPECT_EQ(Attribute(16, 26), 0x70);
    EXPECT_EQ(Character(16, 40), 177);
}

TEST_F(MonthViewTest, WeekRowsFollowTheFirstWeekday) {
    // January 2000 begins on a Saturday and needs six rows; February 2015 begins on a
    // Sunday and fills exactly four, and the rows a longer month used are blanked.
    Open({1, 1, 2000}, true, false, 2000);
    Run();
    EXPECT_EQ(Text(8, 48, 2), " 1");
    EXPECT_EQ(Text(13, 29, 7), " 30 31 ");

    platform = HeadlessPlatform();
    view = MonthViewState();
    ClearTables(tables, 2015);
    Open({1, 31, 2015}, true, false, 2015);
    // January 2015 begins on a Thursday, so its last day falls on row 12. Moving on to February
    // within one view is what makes left-over numbers possible; opening February directly would
    // not test the blanking.
    platform.PushKey(Key::PageDown());
    Run();
    EXPECT_EQ(Selected(), (Date{2, 28, 2015}));
    EXPECT_EQ(Text(8, 29, 22), "  1  2  3  4  5  6  7 ");
    EXPECT_EQ(Text(11, 29, 22), " 22 23 24 25 26 27 28 ");
    EXPECT_EQ(Text(12, 29, 22), std::string(22, ' '));
    EXPECT_EQ(Text(13, 29, 22), std::string(22, ' '));
    // The emptied row keeps the calendar's own colour and does not fall back to the desktop's.
    EXPECT_EQ(Attribute(12, 33), 48);
}

TEST_F(MonthViewTest, EventDaysAndTheSelectedDayAreColoured) {
    struct Case {
        bool monochrome;
        unsigned char normal, eventDay, selected;
    };
    // The colours in the order plain day, event day, selected day. In monochrome an event day
    // differs from a plain one by the bright foreground alone, and the selected day is shown
    // inverted.
    for (const Case& c : {Case{false, 0x30, 0x31, 0x4F}, Case{true, 0x07, 0x0F, 0x70}}) {
        SCOPED_TRACE(c.monochrome ? "monochrome" : "colour");
        platform = HeadlessPlatform();
        view = MonthViewState();
        // Both rounds use base year 1995, so Open would keep the tables and the events would be
        // entered a second time without this call.
        ClearTables(tables, 1995);
        AddEvent(Event(3, 10, 1995, 1, "Dentist", "Personal", "0", "Once"));
        AddEvent(Event(3, 14, 1995, 2, "Pay day", "Work", "0", "Once"));
        // Outside the year window: never coloured.
        AddEvent(Event(3, 20, 1980, 3, "Far back", "Misc.", "0", "Once"));
        // Comes after the events, which it keeps because the base year is unchanged.
        Open({3, 14, 1995}, true, c.monochrome);
        Run();
        // March 1995 begins on a Wednesday.
        const DayCell tenth = DayCellOf(10, 4, 3, 28);
        // The second argument is the weekday of the 1st, counted from Sunday as 1, so Wednesday is
        // 4. The result is a 1-based row and the column of the day's first digit.
        const DayCell fourteenth = DayCellOf(14, 4, 3, 28);
        const DayCell eleventh = DayCellOf(11, 4, 3, 28);
        EXPECT_EQ(Text(tenth.row, tenth.column, 2), "10");
        EXPECT_EQ(Attribute(tenth.row, tenth.column), c.eventDay);
        // Both digits carry the colour, not just the first.
        EXPECT_EQ(Attribute(tenth.row, tenth.column + 1), c.eventDay);
        // The 14th has an event as well; the selection's colour takes precedence over the event's.
        EXPECT_EQ(Attribute(fourteenth.row, fourteenth.column), c.selected);
        EXPECT_EQ(Attribute(eleventh.row, eleventh.column), c.normal);

        // Moving on repaints the old selection in its own colour.
        platform.PushKey(Key::Left());
        // Four steps left in all, from the 14th to the 10th. They pass over the 11th, which has to
        // return to the plain colour.
        platform.PushKey(Key::Left());
        platform.PushKey(Key::Left());
        platform.PushKey(Key::Left());
        Run();
        EXPECT_EQ(Attribute(fourteenth.row, fourteenth.column), c.eventDay);
        EXPECT_EQ(Attribute(tenth.row, tenth.column), c.selected);
        EXPECT_EQ(Attribute(eleventh.row, eleventh.column), c.normal);

        // March 1980 lies outside the window: its event day has no colour.
        platform.PushKey(Key::Home());
        // Home selects 1 January 1995, fifteen year steps lead to 1 January 1980, and two month
        // steps from there to 1 March 1980.
        for (int i = 0; i < 15; ++i) {
            platform.PushKey(Key::CtrlPageUp());
        }
        platform.PushKey(Key::PageDown());
        platform.PushKey(Key::PageDown());
        Run();
        EXPECT_EQ(Selected(), (Date{3, 1, 1980}));
        // The weekday is computed here because the month differs from the one the fixed 4 stands
        // for.
        const DayCell twentieth = DayCellOf(20, FirstWeekday(3, 1980), 3, 28);
        EXPECT_EQ(Attribute(twentieth.row, twentieth.column), c.normal);
    }
}

TEST_F(MonthViewTest, PanelShowsTheSelectedDaysEvents) {
    ClearTables(tables, 1994);
    AddEvent(Event(10, 25, 1994, 7, "Aunt Mary's birthday", "Birthday", "7", "Yearly",
                   NotifyKind::Yearly));
    AddEvent(Event(10, 25, 1994, 8, "Oil change", "Maintenance", "3", "Once"));
    Open({10, 24, 1994}, true, false, 1994);
    // Opening on the day before means the panel has to be filled by the move and not just by the
    // first drawing.
    platform.PushKey(Key::Right());
    Run();
    EXPECT_EQ(Text(19, 10, 31), "for: Tuesday, October 25, 1994 ");
    EXPECT_EQ(Attribute(19, 10), 0x70);
    // "for: " takes five cells from column 10, so column 15 is the first cell of the date, which
    // has a colour of its own.
    EXPECT_EQ(Attribute(19, 15), 0x7E);
    // Label, 41 cells of value and a blank before the separator.
    EXPECT_EQ(Text(20, 2, 45), "♦ Aunt Mary's birthday" + std::string(22, ' ') + "│");
    EXPECT_EQ(Text(20, 47, 15), "♦ Birthday    │");
    EXPECT_EQ(Text(20, 62, 7), "♦ 7   │");
    EXPECT_EQ(Text(20, 69, 10), "♦ Yearly  ");
    EXPECT_EQ(Text(21, 2, 14), "♦ Oil change  ");
    EXPECT_EQ(Text(21, 47, 15), "♦ Maintenance │");
    // Two events fill two rows; the third shows its marker with nothing behind it.
    EXPECT_EQ(Text(22, 2, 4), "♦   ");
    EXPECT_EQ(Attribute(20, 4), 0x78);
    EXPECT_EQ(Text(19, 1, 10), "┌─ Event f");
    EXPECT_EQ(Text(19, 44, 12), "──┬─Event Ty");
    EXPECT_EQ(Text(24, 61, 1), "┴");
    EXPECT_EQ(Attribute(19, 1), 0x74);
    // The menu box in its active form.
    EXPECT_EQ(Text(4, 67, 8), "<Events>");
    EXPECT_EQ(Attribute(4, 68), 0x1E);

    // A day without events empties the panel.
    platform.PushKey(Key::Right());
    Run();
    // The longer weekday name lengthens the heading, and the frame line resumes right after its
    // closing blank.
    EXPECT_EQ(Text(19, 10, 34), "for: Wednesday, October 26, 1994 ─");
    // The old title must be overwritten over the full width of its column, not just have its
    // marker redrawn.
    EXPECT_EQ(Text(20, 2, 45), "♦ " + std::string(42, ' ') + "│");
    EXPECT_EQ(Text(20, 47, 15), "♦             │");
}

TEST_F(MonthViewTest, ClickingDaysAndArrows) {
    Open({3, 14, 1995});
    // March 1995: day 21 is a Tuesday on the fourth row.
    const DayCell cell = DayCellOf(21, 4, 3, 28);
    // Aims at the second digit, since a click on either digit has to select the day.
    Click(cell.row, cell.column + 1);
    Run();
    EXPECT_EQ(Selected(), (Date{3, 21, 1995}));

    struct Case {
        const char* name;
        int column;
        Date expected;
    };
    // The cases build on one another and their order matters: back to February, forward to March,
    // back to 1994, forward to 1995. The two words between the arrows then leave the date as it
    // is.
    const std::vector<Case> cases = {
        {"previous month", 29, {2, 21, 1995}}, {"next month", 39, {3, 21, 1995}},
        {"previous year", 41, {3, 21, 1994}},  {"next year", 50, {3, 21, 1995}},
        {"the word Month", 34, {3, 21, 1995}}, {"the word Year", 45, {3, 21, 1995}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arrows are on row 15, which exists because Open was called with a mouse.
        Click(15, c.column);
        Run();
        EXPECT_EQ(Selected(), c.expected);
    }
}

TEST_F(MonthViewTest, ClicksOnBlankCellsTheFrameAndWithTheRightButtonDoNothing) {
    Open({3, 14, 1995});
    Click(8, 30);   // before the 1st (March 1995 begins on Wednesday)
    Click(13, 45);  // after the 31st
    Click(3, 40);   // the frame
    Click(6, 31);   // the weekday heading
    Click(2, 10);   // the desktop
    Click(10, 70);  // the menu box's empty row
    platform.PushClick(9, 35, kButtonRight);
    Run();
    EXPECT_EQ(Selected(), (Date{3, 14, 1995}));
    EXPECT_TRUE(commands.empty());
}

TEST_F(MonthViewTest, DraggingSelectsEachDayReached) {
    Open({3, 14, 1995});
    const DayCell from = DayCellOf(14, 4, 3, 28);
    const DayCell to = DayCellOf(16, 4, 3, 28);
    // Mouse events take 0-based cells while DayCellOf gives 1-based ones, hence the subtraction.
    // Days are three columns apart, so adding 2 to the 1-based column gives the 0-based first
    // digit of the next day.
    platform.PushMouse(Mouse::Press(from.row - 1, from.column - 1));
    platform.PushMouse(Mouse::Move(from.row - 1, from.column + 2, kButtonLeft));  // the 15th
    platform.PushMouse(Mouse::Move(to.row - 1, to.column, kButtonLeft));          // the 16th
    platform.PushPause(2);  // held on the 16th: nothing more happens
    platform.PushMouse(Mouse::Release(to.row - 1, to.column));
    Run();
    EXPECT_EQ(Selected(), (Date{3, 16, 1995}));
    const DayCell fifteenth = DayCellOf(15, 4, 3, 28);
    // The day passed on the way must lose the selection colour again, so that 79 marks the 16th
    // and 48 the 15th.
    EXPECT_EQ(Attribute(fifteenth.row, fifteenth.column), 48);
    EXPECT_EQ(Attribute(to.row, to.column), 79);
}

// A click steps once however long it takes; only a hold past the repeat delay repeats, one
// step a tick, as a keyboard repeats. Each pause is one tick (55 ms) with the button down;
// the poll at the end of the last one already sees the release.
TEST_F(MonthViewTest, AnArrowStepsOnceAndRepeatsOnlyWhenHeld) {
    struct Case {
        int ticksHeld;
        Date expected;
    };
    // Starting in January, the expected month is 2 for the press itself plus one for every repeat:
    // thirteen ticks give five repeats and so month 7. The 15th exists in every month, so no
    // shortened day blurs the count.
    for (const Case& c : {
             Case{0, {2, 15, 1995}}, Case{2, {2, 15, 1995}},  // a 110 ms click
             Case{4, {2, 15, 1995}},                          // 220 ms
             Case{8, {2, 15, 1995}},   // last seen down at 385 ms, short of the delay
             Case{9, {3, 15, 1995}},   // down at 440 ms: the first repeat
             Case{13, {7, 15, 1995}},  // repeats at 440, 495, 550, 605 and 660 ms
         }) {
        SCOPED_TRACE(c.ticksHeld);
        // Puts the date back to January; the platform and the view stay the same, so a hold must
        // leave nothing behind that affects the next press.
        Open({1, 15, 1995});
        platform.PushMouse(Mouse::Press(14, 37));  // the next-month arrows
        // With no ticks the release follows the press directly, without any pause in the script.
        if (c.ticksHeld > 0) {
            platform.PushPause(c.ticksHeld);
        }
        platform.PushMouse(Mouse::Release(14, 37));
        Run();
        EXPECT_EQ(Selected(), c.expected);
    }
}

TEST_F(MonthViewTest, EachClickOnAnArrowIsAStepOfItsOwn) {
    Open({1, 15, 1995});
    for (int click = 0; click < 3; ++click) {
        platform.PushMouse(Mouse::Press(14, 41));  // the previous-year arrows
        // Two ticks are 110 ms, too short to repeat, so three clicks have to give exactly three
        // steps, from 1995 to 1992.
        platform.PushPause(2);
        platform.PushMouse(Mouse::Release(14, 41));
        // The button stays up for a tick before the next press.
        platform.PushPause(1);
    }
    Run();
    EXPECT_EQ(Selected(), (Date{1, 15, 1992}));
}

// The wheel steps the month as Page Up and Page Down do, wherever the pointer is; over a
// day or a menu item it is never a click.
TEST_F(MonthViewTest, TheWheelStepsTheMonthAndIsNeverAClick) {
    Open({1, 31, 1995});
    const DayCell cell = DayCellOf(10, 1, 3, 28);  // January 1995 begins on a Sunday
    // A positive count moves forward. The pointer is over the 10th, so a wheel event taken for a
    // click would select that day instead of 28 February.
    platform.PushWheel(cell.row - 1, cell.column - 1, 1);
    Run();
    EXPECT_EQ(Selected(), (Date{2, 28, 1995}));
    // Two notches are two months, from February to April. The day stays 28, because the 31st was
    // given up on the way through February.
    platform.PushWheel(5, 70, 2);  // the Big Cal and Options rows of the menu
    Run();
    EXPECT_EQ(Selected(), (Date{4, 28, 1995}));
    // Four notches back from April cross the turn of the year and end in December 1994.
    platform.PushWheel(20, 10, -4);  // the event panel
    Run();
    EXPECT_EQ(Selected(), (Date{12, 28, 1994}));
    EXPECT_TRUE(commands.empty());
}

TEST_F(MonthViewTest, MenuInputBecomesCommands) {
    struct Case {
        const char* name;
        // The input is a function and not a finished list because the platform is replaced at the
        // start of every round; it has to be queued on the new one.
        std::function<void(HeadlessPlatform&)> input;
        MenuCommand command;
        // Alt and function keys are two bytes, a zero and a key code, so the expected strings are
        // built with an explicit length; a plain literal would end at the zero. Mouse clicks are
        // expected to give an empty string.
        std::string lastKey;
    };
    const std::vector<Case> cases = {
        {"Alt+E", [](HeadlessPlatform& p) { p.PushKey(Key::Alt('e')); }, MenuCommand::Events,
         std::string("\0\x12", 2)},
        {"Alt+B", [](HeadlessPlatform& p) { p.PushKey(Key::Alt('b')); }, MenuCommand::BigCal,
         std::string("\0\x30", 2)},
        {"Alt+O", [](HeadlessPlatform& p) { p.PushKey(Key::Alt('o')); }, MenuCommand::Options,
         std::string("\0\x18", 2)},
        {"Alt+T", [](HeadlessPlatform& p) { p.PushKey(Key::Alt('t')); }, MenuCommand::Today,
         std::string("\0\x14", 2)},
        {"Alt+H", [](HeadlessPlatform& p) { p.PushKey(Key::Alt('h')); }, MenuCommand::Help,
         std::string("\0\x23", 2)},
        {"Alt+L", [](HeadlessPlatform& p) { p.PushKey(Key::Alt('l')); }, MenuCommand::List,
         std::string("\0\x26", 2)},
        {"Alt+Q", [](HeadlessPlatform& p) { p.PushKey(Key::Alt('q')); }, MenuCommand::Quit,
         std::string("\0\x10", 2)},
        {"Esc", [](HeadlessPlatform& p) { p.PushKey(Key::Esc()); }, MenuCommand::Quit, "\x1B"},
        {"Enter", [](HeadlessPlatform& p) { p.PushKey(Key::Enter()); }, MenuCommand::EventsTyped,
         "\r"},
        {"F5", [](HeadlessPlatform& p) { p.PushKey(Key::F(5)); }, MenuCommand::GoTo,
         std::string("\0\x3F", 2)},
        {"a letter", [](HeadlessPlatform& p) { p.PushText("k"); }, MenuCommand::EventsTyped, "k"},
        {"a capital", [](HeadlessPlatform& p) { p.PushText("Z"); }, MenuCommand::EventsTyped, "Z"},
        {"a digit", [](HeadlessPlatform& p) { p.PushText("7"); }, MenuCommand::EventsTyped, "7"},
        {"click on <Events>", [](HeadlessPlatform& p) { p.PushClick(3, 65); }, MenuCommand::Events,
         ""},
        {"click on <Big Cal>", [](HeadlessPlatform& p) { p.PushClick(4, 75); }, MenuCommand::BigCal,
         ""},
        {"click on <Options>", [](HeadlessPlatform& p) { p.PushClick(5, 70); },
         MenuCommand::Options, ""},
        {"click on <Today>", [](HeadlessPlatform& p) { p.PushClick(6, 66); }, MenuCommand::Today,
         ""},
        {"click on <Help>", [](HeadlessPlatform& p) { p.PushClick(7, 67); }, MenuCommand::Help, ""},
        {"click on <List>", [](HeadlessPlatform& p) { p.PushClick(8, 68); }, MenuCommand::List, ""},
        {"click on <Quit>", [](HeadlessPlatform& p) { p.PushClick(11, 70); }, MenuCommand::Quit,
         ""},
        {"click on the panel", [](HeadlessPlatform& p) { p.PushClick(21, 40); },
         MenuCommand::Events, ""},
        {"click on the panel's frame", [](HeadlessPlatform& p) { p.PushClick(18, 0); },
         MenuCommand::Events, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform = HeadlessPlatform();
        view = MonthViewState();
        commands.clear();
        keysSeen.clear();
        Open({6, 10, 1995});
        c.input(platform);
        Run();
        // Stops the test before the indexing below if no command came, and also catches one input
        // that triggers two.
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0], c.command);
        EXPECT_EQ(keysSeen[0], c.lastKey);
        // The handler answers Refresh, so neither the key nor the click may have moved the
        // selection as a side effect.
        EXPECT_EQ(Selected(), (Date{6, 10, 1995}));
        // Back from the command, the bottom row is the desktop's.
        EXPECT_EQ(BottomRow(), kDesktopRow);
    }
}

TEST_F(MonthViewTest, MenuRowsOutsideTheItemColumnsAreNoCommand) {
    Open({6, 10, 1995});
    // Columns 65 and 77 are next to the item area: the command test above gets its commands from
    // clicks as far out as columns 66 and 76 (65 and 75 when counted from 0).
    Click(4, 65);  // the box's frame
    Click(4, 77);
    Click(11, 70);  // the separator
    Click(18, 40);  // between the calendar and the panel
    Run();
    EXPECT_TRUE(commands.empty());
}

// Row 25 is the desktop's: 80 pattern characters, black on light grey, which no click
// answers (F5 is a key only).
TEST_F(MonthViewTest, TheBottomRowIsTheDesktopPatternAndNoClickOnItIsACommand) {
    Open({6, 10, 1995});
    for (int column = 1; column <= 80; ++column) {
        // Covers the full width, so a clickable spot anywhere on the row would be found.
        Click(25, column);
    }
    Run();
    EXPECT_TRUE(commands.empty());
    // The clicks must not have changed the row's appearance either.
    EXPECT_EQ(BottomRow(), kDesktopRow);
}

TEST_F(MonthViewTest, AfterACommandTheSelectionMovesAsTheEditorEnded) {
    struct Case {
        CommandOutcome outcome;
        Date expected;
    };
    // The 30th is the last day of June, so NextDay also has to change the month, which the title
    // check below confirms. Refresh and Restart leave the date alone.
    for (const Case& c : {Case{CommandOutcome::NextDay, {7, 1, 1995}},
                          Case{CommandOutcome::PreviousDay, {6, 29, 1995}},
                          Case{CommandOutcome::Refresh, {6, 30, 1995}},
                          Case{CommandOutcome::Restart, {6, 30, 1995}}}) {
        platform = HeadlessPlatform();
        view = MonthViewState();
        Open({6, 30, 1995});
        outcome = c.outcome;
        // Enter serves just to get the handler called; what matters is the outcome it returns.
        platform.PushKey(Key::Enter());
        Run();
        EXPECT_EQ(Selected(), c.expected);
        EXPECT_EQ(Text(4, 31, 9), kMonthTitles[c.expected.month - 1]);
    }
}

TEST_F(MonthViewTest, RestartDrawsTheScreenAfresh) {
    Open({6, 30, 1995});
    outcome = CommandOutcome::Restart;
    platform.PushKey(Key::Alt('t'));
    Run();
    // The handler moved nothing, the view came back whole.
    EXPECT_EQ(Text(3, 28, 24), "╔══════════════════════╗");
    // 79 is the selection colour, so the new drawing includes the selected day as well as the
    // frame. The cell is worked out from the weekday on which June 1995 begins.
    EXPECT_EQ(Attribute(DayCellOf(30, FirstWeekday(6, 1995), 3, 28).row,
                        DayCellOf(30, FirstWeekday(6, 1995), 3, 28).column),
              79);
}

}  // namespace
}  // namespace tallimo::calendar
