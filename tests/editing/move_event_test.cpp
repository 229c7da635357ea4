// F6 in the event panel: the row's event, its whole series with it, to a typed date, through
// the ordinary save; and what it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "calendar/tables/occurrences.h"
#include "common/event_file.h"
#include "editing/day_events.h"
#include "editing/editing_test_support.h"
#include "editing/event_editor.h"
#include "platform/headless/headless_platform.h"
#include "support/event_lines.h"
#include "support/keys.h"
#include "support/screen_text.h"
#include "support/temp_directory.h"

namespace tallimo::editing {
namespace {

namespace fs = std::filesystem;
using test::Key;
using test::Push;
using test::from_one::AttributeAt;
using test::from_one::RowBytes;

// A string rather than a char, so that item texts can be put together with + around it.
const std::string kSeparator(1, kDetailSeparator);

// A line with items after the detail field (each ended by the separator).
std::string Line(int year, int month, int day, int number, const std::string& title,
                 const char* notify, const std::string& extras) {
    // The Julian day number is worked out from the same year, month and day, so the two forms of
    // the date in the record agree.
    EventRecord record = test::EventOf({JulianDayNumber(year, month, day), month, day, year, number,
                                        title, "Personal", "3", notify});
    // The extras go in as raw text, so a test spells out each item and its closing separator
    // itself.
    record.extras = extras;
    return FormatEventLine(record);
}

// Runs the event editor on a real event file in a temporary directory with scripted keys. A test
// calls Start first, then queues keys, with MoveTo or by hand, and calls Edit last, because Edit
// is what uses up the script. A move that succeeds ends the editor and Edit returns; after a
// refusal or a cancel the editor goes on waiting for keys, and the dry script shows up as
// ScriptExhausted.
class MoveEventTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dataDirectory = temp.Path() + "/";
        ctx = testing_support::MakeContext(platform);
        // The same year that Start expands the occurrences for; a test that makes a new context
        // has to set it again.
        ctx.baseYear = 2026;
    }

    // The calendar on `file`, the panel showing the day, the editor entered by Enter.
    void Start(const std::string& file, int year, int month, int day) {
        // The stream is a temporary, closed at the end of this statement, so the whole file is on
        // disk before the next line reads it. Opening it also empties the file left by an earlier
        // case.
        std::ofstream(fs::path(temp.Path()) / "Tal_Evnt.dat", std::ios::binary) << file;
        // Has to come before the panel is filled, since EventsOfDay takes the day's events from
        // these tables.
        calendar::ExpandOccurrences(tables, dataDirectory, 2026);
        ctx.year = static_cast<std::int16_t>(year);
        ctx.month = static_cast<std::int16_t>(month);
        ctx.day = static_cast<std::int16_t>(day);
        ShowEventPanel(ctx, panel, EventsOfDay(tables, ctx.month, ctx.day, ctx.year).lists, false);
        // Scan code 28 and character 13 are the Enter key, matching the "\r" that Edit passes on.
        ctx.scan = 28;
        ctx.ascii = 13;
    }
    // Only queues F6, the typed date and Enter; nothing moves until Edit runs.
    void MoveTo(const std::string& typed) {
        Push(platform, {Key::F(6)});
        platform.PushText(typed);
        Push(platform, {Key::Enter()});
    }
    void Edit() { EditEvents(ctx, panel, fieldEditor, {tables, dataDirectory}, "\r"); }
    // Reads the file back in binary, so comparisons are byte for byte, line ends included.
    std::string EventFile() {
        std::ifstream in(fs::path(temp.Path()) / "Tal_Evnt.dat", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Taken from the context the editor works on, so it shows whether the month view followed the
    // move.
    CivilDate Selected() const { return {ctx.year, ctx.month, ctx.day}; }

    tallimo::testing::TempDirectory temp;
    std::string dataDirectory;
    HeadlessPlatform platform;
    calendar::ScreenContext ctx;
    calendar::OccurrenceTables tables;
    EventPanelState panel;
    FieldEditorState fieldEditor;
};

// The shift is the number of days from the day shown to the day typed, and it is added to the
// first date of the series and to its skipped dates. In the weekly case 12 May to 14 May is 2
// days, so the start goes from 5 to 7 May and the skip from 19 to 21 May.
TEST_F(MoveEventTest, TheSeriesMovesByTheDaysBetweenAndKeepsEveryItem) {
    // One item that has to stay as it is, one the move has no use for but must keep, and one date
    // that has to shift. The lines carry an id of their own because a save gives one to a line
    // without it, and the exact comparison would then fail.
    const std::string items = "id=5f0c6a1e2b3d4c5e6f708192a3b4c5d6@tallimo" + kSeparator +
                              "x-colour=%22red%22" + kSeparator + "skip=20260519" + kSeparator;
    const std::string id = "id=00000000000000000000000000000001@tallimo" + kSeparator;
    struct Case {
        const char* name;
        std::string line;   // the only event
        CivilDate shown;    // the day the panel shows it on
        const char* typed;  // the date moved to
        CivilDate target;
        std::string moved;  // the line saved
    };
    // Month lengths are where adding days differs from changing the day of the month: 31 March to
    // 1 April is 1 day, so a start of 31 January becomes 1 February, and 30 April to 2 May is 2
    // days, so it becomes 2 February.
    const Case cases[] = {
        {"once",
         Line(2026, 5, 12, 1, "Dentist", "Once", items),
         {2026, 5, 12},
         "May 20, 2026",
         {2026, 5, 20},
         Line(2026, 5, 20, 1, "Dentist", "Once",
              "id=5f0c6a1e2b3d4c5e6f708192a3b4c5d6@tallimo" + kSeparator + "x-colour=%22red%22" +
                  kSeparator + "skip=20260527" + kSeparator)},
        {"weekly, from a later occurrence",
         Line(2026, 5, 5, 1, "Swim", "Weekly", items),
         {2026, 5, 12},
         "2026-05-14",
         {2026, 5, 14},
         Line(2026, 5, 7, 1, "Swim", "Weekly",
              "id=5f0c6a1e2b3d4c5e6f708192a3b4c5d6@tallimo" + kSeparator + "x-colour=%22red%22" +
                  kSeparator + "skip=20260521" + kSeparator)},
        {"monthly on the 31st, a day on",
         Line(2026, 1, 31, 1, "Rent", "Monthly", id),
         {2026, 3, 31},
         "April 1, 2026",
         {2026, 4, 1},
         Line(2026, 2, 1, 1, "Rent", "Monthly", id)},
        {"monthly on the 31st, from a 30-day month",
         Line(2026, 1, 31, 1, "Rent", "Monthly", id),
         {2026, 4, 30},
         "2026-05-02",
         {2026, 5, 2},
         Line(2026, 2, 2, 1, "Rent", "Monthly", id)},
        {"yearly on 29 February",
         Line(2024, 2, 29, 1, "Leap", "Yearly", id),
         {2028, 2, 29},
         "March 1, 2028",
         {2028, 3, 1},
         Line(2024, 3, 1, 1, "Leap", "Yearly", id)},
        {"into another year",
         Line(2026, 5, 12, 1, "Dentist", "Once", id),
         {2026, 5, 12},
         "Saturday, January 2, 2027",
         {2027, 1, 2},
         Line(2027, 1, 2, 1, "Dentist", "Once", id)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an empty script, a new screen and a beep count from zero. The context is
        // made from the platform, so it is rebuilt after it.
        platform = HeadlessPlatform();
        ctx = testing_support::MakeContext(platform);
        ctx.baseYear = 2026;
        Start(c.line, c.shown.year, c.shown.month, c.shown.day);
        MoveTo(c.typed);
        Edit();
        EXPECT_EQ(EventFile(), c.moved);
        // The month view goes with it; the tables show it there and not where it was.
        EXPECT_EQ(Selected(), c.target);
        // Edit has brought the tables up to date by the time it returns; the test does not expand
        // them again.
        EXPECT_TRUE(tables.HasEvents(c.target.month, c.target.day, c.target.year));
        EXPECT_FALSE(tables.HasEvents(c.shown.month, c.shown.day, c.shown.year));
        EXPECT_EQ(testing_support::BeepCount(platform), 0);
    }
}

TEST_F(MoveEventTest, F6AsksForTheDateOnTheBottomRowAndEscGoesBackToTheKeyLine) {
    const std::string file = Line(2026, 5, 12, 1, "Dentist", "Once", "");
    Start(file, 2026, 5, 12);
    Push(platform, {Key::F(6)});
    // Runs when the script gets this far, inside Edit, while the prompt is still open. The checks
    // cannot wait until after Edit, because the Esc that follows puts the key line back.
    platform.PushAction([&] {
        EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 15), " Move to date: ");
        EXPECT_EQ(RowBytes(platform.Screen(), 25, 38, 27), "March 5, 2027 or 2027-03-05");
        EXPECT_EQ(RowBytes(platform.Screen(), 25, 68, 12), "<Esc=Cancel>");
    });
    Push(platform, {Key::Esc()});
    // Esc leaves only the prompt. The editor is still open when the keys run out, so the screen
    // can be looked at as it stands.
    EXPECT_THROW(Edit(), ScriptExhausted);
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 80),
              "   <F10=Save>    <Esc=Calender>    <F4=Delete Line>    <F2=List>    <F1=Help>   ");
    for (int column = 1; column <= 80; ++column) {
        // Columns 56 to 64 hold "<F2=List>".
        const bool hint = column >= 56 && column <= 64;  // dim on a title field
        EXPECT_EQ(AttributeAt(platform.Screen(), 25, column), MakeAttribute(hint ? 7 : 15, 9))
            << column;
    }
    EXPECT_EQ(EventFile(), file);
    EXPECT_EQ(testing_support::BeepCount(platform), 0);
}

TEST_F(MoveEventTest, TheOtherRowsAreSavedWithTheMoveAsF10SavesThem) {
    Start(Line(2026, 5, 12, 1, "Dentist", "Once", "") + Line(2026, 5, 12, 2, "Fair", "Once", ""),
          2026, 5, 12);
    // Changes row 2 without saving it, then goes back to row 1, so that F6 applies to "Dentist"
    // while "Fairs" is still waiting to be saved.
    Push(platform, {Key::Down(), Key::End()});
    platform.PushText("s");  // "Fairs" on row 2
    Push(platform, {Key::Up()});
    MoveTo("May 13, 2026");
    Edit();
    // The numbers change places: "Fairs" is now 1, and "Dentist" has 2 although it is alone on 13
    // May, so the number is not a count within the day. The ids are left out here because the save
    // makes them up.
    EXPECT_EQ(test::WithoutEventIds(EventFile()),
              test::WithoutEventIds(Line(2026, 5, 12, 1, "Fairs", "Once", "") +
                                    Line(2026, 5, 13, 2, "Dentist", "Once", "")));
    EXPECT_EQ(test::MadeUpEventIds(EventFile()), 2);
}

// Thursday 14 May to Friday 15 May is 1 day, so the start goes from 5 to 6 May, the weekdays TU,TH
// become WE,FR and the skipped 12 May becomes 13 May.
TEST_F(MoveEventTest, ARepeatRuleAndItsSkippedDatesMoveWithTheEventInTheCalendar) {
    // Every Tuesday and Thursday, 12 May 2026 left out; shown on Thursday 14 May.
    const std::string id = "id=00000000000000000000000000000002@tallimo" + kSeparator;
    Start(Line(2026, 5, 5, 1, "Yoga", "Weekly",
               id + "rule=FREQ=WEEKLY;BYDAY=TU,TH" + kSeparator + "skip=20260512" + kSeparator),
          2026, 5, 14);
    // Makes sure the rule and the skip already work before the move; otherwise the checks after it
    // would prove nothing.
    ASSERT_TRUE(tables.HasEvents(5, 7, 2026));
    ASSERT_FALSE(tables.HasEvents(5, 12, 2026));
    MoveTo("May 15, 2026");
    Edit();
    EXPECT_EQ(EventFile(), Line(2026, 5, 6, 1, "Yoga", "Weekly",
                                id + "rule=FREQ=WEEKLY;BYDAY=WE,FR" + kSeparator + "skip=20260513" +
                                    kSeparator));
    // Wednesdays and Fridays now, but for the 13th.
    for (const int day : {6, 8, 15, 20, 22}) {
        EXPECT_TRUE(tables.HasEvents(5, day, 2026)) << day;
    }
    for (const int day : {5, 7, 13, 14}) {
        EXPECT_FALSE(tables.HasEvents(5, day, 2026)) << day;
    }
}

// The typed date is for the day shown, not for the first day. The fair of 4 to 6 May is shown on
// the 5th and sent to the 12th, 7 days on, so it runs from 11 to 13 May.
TEST_F(MoveEventTest, AnEventOverSeveralDaysMovesFromAnyOfItsDays) {
    const std::string id = "id=00000000000000000000000000000004@tallimo" + kSeparator;
    Start(Line(2026, 5, 4, 1, "Fair", "Once", id + "end=20260506" + kSeparator), 2026, 5, 5);
    MoveTo("2026-05-12");
    Edit();
    EXPECT_EQ(EventFile(), Line(2026, 5, 11, 1, "Fair", "Once", id + "end=20260513" + kSeparator));
    for (const int day : {11, 12, 13}) {
        EXPECT_TRUE(tables.HasEvents(5, day, 2026)) << day;
    }
    // The three old days, and the days just before and after the new ones, which catch an end date
    // that shifted by a different amount than the start.
    for (const int day : {4, 5, 6, 10, 14}) {
        EXPECT_FALSE(tables.HasEvents(5, day, 2026)) << day;
    }
}

TEST_F(MoveEventTest, ARuleThatPicksItsDaysByTheCalendarIsNotMovedByDays) {
    // The second Sunday of each month: moved a day on, it would still be the second Sunday.
    const std::string file = Line(2026, 5, 10, 1, "Brunch", "Monthly",
                                  "id=00000000000000000000000000000003@tallimo" + kSeparator +
                                      "rule=FREQ=MONTHLY;BYDAY=2SU" + kSeparator);
    Start(file, 2026, 6, 14);
    ASSERT_TRUE(tables.HasEvents(6, 14, 2026));
    MoveTo("June 15, 2026");
    EXPECT_THROW(Edit(), ScriptExhausted);
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 57),
              "  Its own repeat rule would not fall on that day.  <Ok>  ");
    EXPECT_EQ(testing_support::BeepCount(platform), 1);
    EXPECT_EQ(EventFile(), file);
}

TEST_F(MoveEventTest, RefusalsSayWhyAndLeaveTheFileAsItWas) {
    // Four events fill 20 May, which makes it a day that cannot take another.
    std::string fullDay;
    for (int n = 1; n <= 4; ++n) {
        fullDay += Line(2026, 5, 20, n, "Busy " + std::to_string(n), "Once", "");
    }
    struct Case {
        const char* name;
        std::string file;
        CivilDate shown;
        std::vector<KeyEvent> before;  // keys before F6
        const char* typed;             // nullptr: F6 refuses before asking
        const char* message;           // row 25 from column 1, up to its <Ok>
    };
    // It has no id, so even a save that changed nothing else would show in the file comparison.
    const std::string dentist = Line(2026, 5, 12, 1, "Dentist", "Once", "");
    // For the day standing in for the 31st, 29 April is 1 day back, which would make the start 30
    // January; that series would still fall on 30 April. Two days on, to 2 May, is accepted in the
    // series test above, because a start of 2 February does fall on the 2nd.
    const Case cases[] = {
        {"a full day",
         dentist + fullDay,
         {2026, 5, 12},
         {},
         "May 20, 2026",
         "  That day has four events already, as many as the panel holds.  <Ok>"},
        {"a day standing in for the 31st",
         Line(2026, 1, 31, 1, "Rent", "Monthly", ""),
         {2026, 4, 30},
         {},
         "April 29, 2026",
         "  Here it stands in for a day the month lacks; move another day of it.  <Ok>"},
        {"the same day",
         dentist,
         {2026, 5, 12},
         {},
         "2026-05-12",
         "  The event is on that day already.  <Ok>"},
        {"outside the years of events",
         dentist,
         {2026, 5, 12},
         {},
         "2079-01-01",
         "  Events are dated 1753 to 2078 only.  <Ok>"},
        {"no date",
         dentist,
         {2026, 5, 12},
         {},
         "soon",
         "  Not a date: type it as March 5, 2027 or 2027-03-05.  <Ok>"},
        {"an empty row",
         dentist,
         {2026, 5, 12},
         {Key::Down()},
         nullptr,
         "  Please place the cursor on the event you wish to move.  <Ok>"},
        {"a row not saved yet",
         dentist,
         {2026, 5, 12},
         {Key::Down(), Key::Char('X')},
         nullptr,
         "  Events must be saved first, before they are moved  <Ok>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform = HeadlessPlatform();
        ctx = testing_support::MakeContext(platform);
        ctx.baseYear = 2026;
        Start(c.file, c.shown.year, c.shown.month, c.shown.day);
        for (const KeyEvent& key : c.before) {
            platform.PushKey(key);
        }
        if (c.typed != nullptr) {
            MoveTo(c.typed);
        } else {
            Push(platform, {Key::F(6)});
        }
        EXPECT_THROW(Edit(), ScriptExhausted);
        const std::string message = c.message;
        // Messages after a typed date start in column 1, the one for an empty row in column 8 and
        // the one for an unsaved row in column 12. The last is picked out by the name of its case,
        // so the two texts have to stay the same.
        const int shownAt = c.typed == nullptr && std::string(c.name) != "a row not saved yet"
                                ? 8
                                : (c.typed == nullptr ? 12 : 1);
        EXPECT_EQ(RowBytes(platform.Screen(), 25, shownAt, static_cast<int>(message.size())),
                  message);
        EXPECT_EQ(testing_support::BeepCount(platform), 1);
        EXPECT_EQ(EventFile(), c.file);
        // A refusal also leaves the month view on the day it showed.
        EXPECT_EQ(Selected(), c.shown);
    }
}

}  // namespace
}  // namespace tallimo::editing
