/*
 * Checks on which days of an eleven-year window an event record lands and what the day table then
 * holds for it. Records built in code go through ClearTables and then PlaceEvent, in that order
 * because clearing also sets the window; DatesOf reads the slots back as date strings. A slot
 * holds an entry number that indexes eventTitles, eventDetails and eventNumbers alike, and entry 0
 * stands for an empty slot. The closing tests write an event file to a temporary directory and
 * call ExpandOccurrences, which clears and fills the tables in one call and reports on the
 * reading.
 */
#include "calendar/tables/occurrences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "support/temp_directory.h"

namespace tallimo::calendar {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// DatesOf scans exactly five years either side of this, so tables it reads must be cleared with
// the same base year. The window holds the leap years 1992, 1996 and 2000.
constexpr int kBaseYear = 1995;  // window 1990..2000

// The date goes in as month, day, year, while DateText takes year, month, day. Only notifyKind is
// set, not notifyWord, so placing has to go by the kind; the detail texts keep their defaults.
EventRecord Event(int number, int month, int day, int year, NotifyKind kind,
                  std::string title = "Event") {
    EventRecord record;
    record.number = static_cast<std::int16_t>(number);
    record.month = static_cast<std::int16_t>(month);
    record.day = static_cast<std::int16_t>(day);
    record.year = static_cast<std::int16_t>(year);
    record.notifyKind = kind;
    record.title = std::move(title);
    return record;
}

// Zero padding gives every date the same layout, which the literal expectations match and which
// ExpectWeeklyRun relies on when it cuts out year, month and day by position.
std::string DateText(int year, int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// Every table day (all 31 day cells of every month) on which the event with that file
// number stands, in date order.
std::vector<std::string> DatesOf(const OccurrenceTables& tables, int number) {
    // An event standing twice on one day gives that date twice, so a double placing fails the list
    // comparisons. Scanning 31 cells in every month also brings out a placing on a day that does
    // not exist, for example as "1997-02-29".
    std::vector<std::string> dates;
    for (int year = kBaseYear - 5; year <= kBaseYear + 5; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                for (int slot = 1; slot <= kSlotsPerDay; ++slot) {
                    const auto entry = tables.SlotEntry(month, day, year, slot);
                    // The test for 0 comes first because entry 0 belongs to no event; without it,
                    // empty slots could be taken for an event whose file number matches that
                    // entry's.
                    if (entry != 0 && tables.eventNumbers[entry] == number) {
                        dates.push_back(DateText(year, month, day));
                    }
                }
            }
        }
    }
    return dates;
}

// The order of the records stands for file order: it decides both the entry numbers and who gets
// the lower slot on a shared day.
OccurrenceTables TablesWith(const std::vector<EventRecord>& records) {
    OccurrenceTables tables;
    ClearTables(tables, kBaseYear);
    for (const EventRecord& record : records) {
        PlaceEvent(tables, record);
    }
    return tables;
}

// The event is placed alone, so no day can be full and the dates depend on the repeat rule and the
// window only.
std::vector<std::string> Expand(const EventRecord& record) {
    return DatesOf(TablesWith({record}), record.number);
}

// The name becomes part of the test's name, so it must be unique in the list and made of letters,
// digits and underscores.
struct SingleDateCase {
    const char* name;
    EventRecord record;
    std::vector<std::string> dates;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the bytes
// of the struct.
void PrintTo(const SingleDateCase& c, std::ostream* os) {
    *os << c.name;
}

class SingleDateTest : public ::testing::TestWithParam<SingleDateCase> {};

// The match covers number and order as well as values, so an empty list demands that the event is
// placed nowhere.
TEST_P(SingleDateTest, PlacesExactlyTheseDates) {
    EXPECT_THAT(Expand(GetParam().record), ElementsAreArray(GetParam().dates));
}

// A start day from 1 to 31 is accepted in any month and falls back to the month's last day; day 0,
// day 32 and month 13 place nothing. For monthly and yearly events the fallback does not stick: 30
// December 1999 gives 29 February and then 30 March 2000, and 29 February 1996 gives the 28th
// until 2000 brings the 29th back. A weekly event does step on from the day it fell back to: 31
// April 2000 stands on 30 April, then 7 May.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SingleDateTest,
    ::testing::Values(
        SingleDateCase{
            "OnceFiveYearsBack", Event(1, 6, 15, 1990, NotifyKind::Once), {"1990-06-15"}},
        SingleDateCase{"OnceSixYearsBack", Event(1, 6, 15, 1989, NotifyKind::Once), {}},
        SingleDateCase{"OnceInLastYear", Event(1, 12, 31, 2000, NotifyKind::Once), {"2000-12-31"}},
        SingleDateCase{"OnceAfterWindow", Event(1, 1, 1, 2001, NotifyKind::Once), {}},
        SingleDateCase{"TwoDigitYearIsTakenUnchanged", Event(1, 3, 3, 95, NotifyKind::Once), {}},
        // The notice program reads 95 as 1995 and its walk ends at the year 100; the calendar
        // takes the year as written: neither announces nor shows these in the window.
        SingleDateCase{
            "WeeklyTwoDigitYearShownNowhere", Event(1, 3, 3, 95, NotifyKind::Weekly), {}},
        SingleDateCase{
            "MonthlyTwoDigitYearShownNowhere", Event(1, 3, 3, 95, NotifyKind::Monthly), {}},
        SingleDateCase{"YearlyTwoDigitYearShownNowhere", Event(1, 3, 3, 1, NotifyKind::Yearly), {}},
        SingleDateCase{
            "YearlyBefore1753ShownNowhere", Event(1, 7, 4, 1700, NotifyKind::Yearly), {}},
        SingleDateCase{
            "YearlyFromLongAgo",
            Event(1, 7, 4, 1950, NotifyKind::Yearly),
            {"1990-07-04", "1991-07-04", "1992-07-04", "1993-07-04", "1994-07-04", "1995-07-04",
             "1996-07-04", "1997-07-04", "1998-07-04", "1999-07-04", "2000-07-04"}},
        SingleDateCase{"YearlyStartingInWindow",
                       Event(1, 10, 5, 1998, NotifyKind::Yearly),
                       {"1998-10-05", "1999-10-05", "2000-10-05"}},
        SingleDateCase{
            "YearlyStartingInLastYear", Event(1, 2, 1, 2000, NotifyKind::Yearly), {"2000-02-01"}},
        SingleDateCase{"YearlyAfterWindow", Event(1, 2, 1, 2001, NotifyKind::Yearly), {}},
        // Placed every year; only the leap years' month views have a 29th to show it on.
        SingleDateCase{"YearlyOn29February",
                       Event(1, 2, 29, 1996, NotifyKind::Yearly),
                       {"1996-02-29", "1997-02-28", "1998-02-28", "1999-02-28", "2000-02-29"}},
        SingleDateCase{"MonthlyFromNovember",
                       Event(1, 11, 15, 1999, NotifyKind::Monthly),
                       {"1999-11-15", "1999-12-15", "2000-01-15", "2000-02-15", "2000-03-15",
                        "2000-04-15", "2000-05-15", "2000-06-15", "2000-07-15", "2000-08-15",
                        "2000-09-15", "2000-10-15", "2000-11-15", "2000-12-15"}},
        SingleDateCase{"MonthlyOn30thFallsOn29February",
                       Event(1, 12, 30, 1999, NotifyKind::Monthly),
                       {"1999-12-30", "2000-01-30", "2000-02-29", "2000-03-30", "2000-04-30",
                        "2000-05-30", "2000-06-30", "2000-07-30", "2000-08-30", "2000-09-30",
                        "2000-10-30", "2000-11-30", "2000-12-30"}},
        SingleDateCase{
            "MonthlyOn29thInLeapFebruary",
            Event(1, 1, 29, 2000, NotifyKind::Monthly),
            {"2000-01-29", "2000-02-29", "2000-03-29", "2000-04-29", "2000-05-29", "2000-06-29",
             "2000-07-29", "2000-08-29", "2000-09-29", "2000-10-29", "2000-11-29", "2000-12-29"}},
        SingleDateCase{"MonthlyDayOutOfRange", Event(1, 1, 32, 1995, NotifyKind::Monthly), {}},
        SingleDateCase{"MonthOutOfRange", Event(1, 13, 1, 1995, NotifyKind::Once), {}},
        SingleDateCase{"DayZero", Event(1, 5, 0, 1995, NotifyKind::Weekly), {}},
        SingleDateCase{"WeeklyCrossingTheLastYearEnd",
                       Event(1, 12, 12, 2000, NotifyKind::Weekly),
                       {"2000-12-12", "2000-12-19", "2000-12-26"}},
        // 31 April counts on as 1 May, as seven-day steps with month lengths do.
        SingleDateCase{
            "WeeklyFromADayPastTheMonthEndStepsFromItsLastDay",
            Event(1, 4, 31, 2000, NotifyKind::Weekly),
            {"2000-04-30", "2000-05-07", "2000-05-14", "2000-05-21", "2000-05-28", "2000-06-04",
             "2000-06-11", "2000-06-18", "2000-06-25", "2000-07-02", "2000-07-09", "2000-07-16",
             "2000-07-23", "2000-07-30", "2000-08-06", "2000-08-13", "2000-08-20", "2000-08-27",
             "2000-09-03", "2000-09-10", "2000-09-17", "2000-09-24", "2000-10-01", "2000-10-08",
             "2000-10-15", "2000-10-22", "2000-10-29", "2000-11-05", "2000-11-12", "2000-11-19",
             "2000-11-26", "2000-12-03", "2000-12-10", "2000-12-17", "2000-12-24", "2000-12-31"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The expected day is worked out afresh for each month, so after 28 February 1995 the event must
// return to 31 March. The run covers six years, 72 dates, well past the first twelve.
TEST(MonthlyTest, The31stFallsOnEveryMonthsLastDayAndKeepsGoingPastTwelveMonths) {
    const auto dates = Expand(Event(1, 1, 31, 1995, NotifyKind::Monthly));
    std::vector<std::string> expected;
    for (int year = 1995; year <= 2000; ++year) {
        for (int month = 1; month <= 12; ++month) {
            expected.push_back(DateText(year, month, DaysInMonth(year, Month{month})));
        }
    }
    EXPECT_THAT(dates, ElementsAreArray(expected));
}

// The start month must not matter once the event is running: begun in August 1961, it still has to
// stand on 10 January 1990, the first of 132 dates.
TEST(MonthlyTest, StartingLongBeforeTheWindowFillsEveryMonthOfIt) {
    const auto dates = Expand(Event(1, 8, 10, 1961, NotifyKind::Monthly));
    std::vector<std::string> expected;
    for (int year = 1990; year <= 2000; ++year) {
        for (int month = 1; month <= 12; ++month) {
            expected.push_back(DateText(year, month, 10));
        }
    }
    EXPECT_THAT(dates, ElementsAreArray(expected));
}

// Every date of a weekly event: seven days apart, on the start's weekday, from the first
// occurrence inside the window to the last one of 2000.
void ExpectWeeklyRun(const std::vector<std::string>& dates, const std::string& first,
                     const std::string& last) {
    using namespace std::chrono;
    // Leaves the helper before front() and back(), which must not be called on an empty vector.
    ASSERT_FALSE(dates.empty());
    EXPECT_EQ(dates.front(), first);
    EXPECT_EQ(dates.back(), last);
    // Converting to sys_days turns a date into a day count, so the difference is right across
    // month and year ends: 1995-12-28 to 1996-01-04 gives 7.
    auto ToDays = [](const std::string& text) {
        const int y = std::stoi(text.substr(0, 4));
        const unsigned m = static_cast<unsigned>(std::stoi(text.substr(5, 2)));
        const unsigned d = static_cast<unsigned>(std::stoi(text.substr(8, 2)));
        return sys_days{year{y} / month{m} / day{d}};
    };
    // Comparing neighbours catches both kinds of slip: a date listed twice gives a difference of
    // 0, a week left out gives 14.
    for (std::size_t i = 1; i < dates.size(); ++i) {
        ASSERT_EQ((ToDays(dates[i]) - ToDays(dates[i - 1])).count(), 7) << dates[i];
    }
}

TEST(WeeklyTest, CrossesYearEndsAndRunsPastFiftyTwoWeeks) {
    // Tuesday 28 February 1995; its 52nd date is Tuesday 20 February 1996.
    const auto dates = Expand(Event(1, 2, 28, 1995, NotifyKind::Weekly));
    ExpectWeeklyRun(dates, "1995-02-28", "2000-12-26");
    // Index 51 is 51 * 7 = 357 days after the start. 28 February 1996 is 365 days after it, so the
    // date is eight days earlier, the 20th.
    EXPECT_EQ(dates[51], "1996-02-20");
    EXPECT_EQ(dates[52], "1996-02-27");
    const auto yearEnd = Expand(Event(2, 12, 28, 1995, NotifyKind::Weekly));
    EXPECT_THAT(std::vector(yearEnd.begin(), yearEnd.begin() + 2),
                ElementsAre("1995-12-28", "1996-01-04"));
}

// The long runs cross century years that are not leap years: 1900 for the first two starts, 1800
// and 1900 for the one in 1753. Counting a 29 February in one of them would shift each later date
// by a day. The start on 31 December 1989 lies one day before the window, so its first visible
// date is seven days on, 7 January.
TEST(WeeklyTest, StartedLongBeforeTheWindowKeepsItsWeekday) {
    struct Case {
        EventRecord record;
        const char* first;
        const char* last;
    };
    for (const Case& c : {
             Case{Event(1, 1, 1, 1900, NotifyKind::Weekly), "1990-01-01", "2000-12-25"},    // Mon
             Case{Event(1, 1, 2, 1900, NotifyKind::Weekly), "1990-01-02", "2000-12-26"},    // Tue
             Case{Event(1, 12, 31, 1989, NotifyKind::Weekly), "1990-01-07", "2000-12-31"},  // Sun
             Case{Event(1, 1, 6, 1753, NotifyKind::Weekly), "1990-01-06", "2000-12-30"},    // Sat
         }) {
        SCOPED_TRACE(c.first);
        ExpectWeeklyRun(Expand(c.record), c.first, c.last);
    }
}

// Slots go by the order of placing, not by start date: "two" began in 1980 and still stands after
// "one" in 1995.
TEST(DayTableTest, AFullDayKeepsItsFirstFourEventsInFileOrder) {
    const auto tables = TablesWith({
        Event(1, 5, 10, 1995, NotifyKind::Once, "one"),
        Event(2, 5, 10, 1980, NotifyKind::Yearly, "two"),
        Event(3, 5, 10, 1995, NotifyKind::Once, "three"),
        Event(4, 5, 10, 1995, NotifyKind::Weekly, "four"),
        Event(5, 5, 10, 1995, NotifyKind::Yearly, "five"),
    });
    std::vector<std::string> titles;
    for (int slot = 1; slot <= kSlotsPerDay; ++slot) {
        titles.push_back(tables.eventTitles[tables.SlotEntry(5, 10, 1995, slot)]);
    }
    EXPECT_THAT(titles, ElementsAre("one", "two", "three", "four"));
    EXPECT_EQ(tables.EventCount(5, 10, 1995), 4);
    // The fifth is left out only where the day is full.
    EXPECT_THAT(DatesOf(tables, 5),
                ElementsAre("1996-05-10", "1997-05-10", "1998-05-10", "1999-05-10", "2000-05-10"));
    // The weekly "four" is not among them: 10 May 1996 is 366 days after its start, which is not a
    // whole number of weeks.
    EXPECT_EQ(tables.EventCount(5, 10, 1996), 2);  // "two" and "five"
}

// With every slot of every day taken, events are no longer walked: a day its month lacks
// falls on the month's last day, which is full too.
TEST(DayTableTest, AFullTableTakesNoFurtherEvent) {
    OccurrenceTables tables;
    ClearTables(tables, kBaseYear);
    // Four weekly events from each weekday before the window cover every day four times.
    for (int event = 0; event < 4 * 7; ++event) {
        // event % 7 gives the starts 1 to 7 January 1980, one for each weekday, and 28 events go
        // round four times. Starting years ahead of the window means the runs already cover 1
        // January 1990.
        PlaceEvent(tables, Event(event + 1, 1, 1 + event % 7, 1980, NotifyKind::Weekly));
    }
    ASSERT_EQ(tables.EventCount(2, 28, 1997), 4);
    ASSERT_EQ(tables.EventCount(12, 31, 2000), 4);
    EXPECT_EQ(tables.freeCalendarDaySlots, 0);
    // Taken before the further events so that the comparison below shows that an event which finds
    // no slot leaves no entry behind either.
    const std::size_t entries = tables.eventTitles.size();

    PlaceEvent(tables, Event(40, 3, 3, 1990, NotifyKind::Monthly, "monthly"));
    PlaceEvent(tables, Event(41, 6, 1, 1995, NotifyKind::Once, "once"));
    PlaceEvent(tables, Event(42, 4, 31, 1996, NotifyKind::Once, "31 April"));
    PlaceEvent(tables, Event(43, 2, 29, 1992, NotifyKind::Yearly, "29 February"));
    EXPECT_EQ(tables.eventTitles.size(), entries);
    // The table has cells for days a month lacks. They must stay empty and are not offered as
    // spare room when the real last day, 30 April or 28 February, is full.
    EXPECT_EQ(tables.SlotEntry(4, 31, 1996, 1), 0);
    EXPECT_EQ(tables.SlotEntry(2, 29, 1993, 1), 0);
}

// Weekly and monthly events are passed over once every day they can land on is full; one
// free slot left on one of those days must still take the next event.
TEST(DayTableTest, OneFreeSlotOnAWeekdayOrDayOfTheMonthStillTakesTheEvent) {
    // Three events fill three slots on every date of the run, and the fourth fills the last slot
    // on all but the first date. The fifth therefore has exactly one place to go. For the 31sts,
    // events one to three stand on 31 January, the fourth joins on 28 February, and only 31
    // January has room.
    struct Case {
        const char* name;
        NotifyKind kind;
        int day;             // 1 January 1990 is a Monday; January has a 31st
        int lateStartMonth;  // the fourth event starts here, leaving January 1990's day
        int lateStartDay;
    };
    // The fourth monthly 31st starts on 31 February, which falls on the 28th.
    for (const Case& c : {Case{"weekly Mondays", NotifyKind::Weekly, 1, 1, 8},
                          Case{"monthly 28ths", NotifyKind::Monthly, 28, 2, 28},
                          Case{"monthly 31sts", NotifyKind::Monthly, 31, 2, 31}}) {
        SCOPED_TRACE(c.name);
        const auto tables = TablesWith({
            Event(1, 1, c.day, 1990, c.kind),
            Event(2, 1, c.day, 1990, c.kind),
            Event(3, 1, c.day, 1990, c.kind),
            Event(4, c.lateStartMonth, c.lateStartDay, 1990, c.kind),
            Event(5, 1, c.day, 1990, c.kind, "fifth"),
        });
        // An empty list here would mean the event was passed over too early; more than one date
        // would mean a day took a fifth event.
        EXPECT_THAT(DatesOf(tables, 5), ElementsAre(DateText(1990, 1, c.day)));
    }
}

TEST(DayTableTest, DetailEntryEndsWithTheNumberAndASeparator) {
    OccurrenceTables tables;
    ClearTables(tables, kBaseYear);
    EventRecord mum = Event(12, 5, 10, 1960, NotifyKind::Yearly, "Mum");
    mum.eventType = "Birthday";
    mum.noticeDaysText = "7";
    mum.notifyWord = "Yearly";
    PlaceEvent(tables, mum);
    // Looked up in 1997 although the event began in 1960: each occurrence leads to the same entry
    // and so to the same texts.
    const auto entry = tables.SlotEntry(5, 10, 1997, 1);
    // Stops the test on an empty slot, since the lookups below would otherwise read entry 0.
    ASSERT_NE(entry, 0);
    EXPECT_EQ(tables.eventTitles[entry], "Mum");
    // The literal is split after each \xAD because a hex escape takes in every hex digit that
    // follows, so "\xAD7" would not be the separator and a 7.
    EXPECT_EQ(tables.eventDetails[entry],
              "Birthday\xAD"
              "7\xAD"
              "Yearly\xAD"
              "12\xAD");
    EXPECT_EQ(tables.eventNumbers[entry], 12);
}

// Texts are found by entry number, which follows from placing, so the file number may repeat, be
// zero or be negative without one event overwriting another.
TEST(DayTableTest, EventsKeepTheirOwnTextsWhateverTheirNumbers) {
    // Repeated and out-of-range numbers in a hand-edited file, and more than 500 events.
    std::vector<EventRecord> records = {
        Event(7, 1, 2, 1995, NotifyKind::Once, "first seven"),
        Event(7, 1, 3, 1995, NotifyKind::Once, "second seven"),
        Event(-4, 1, 4, 1995, NotifyKind::Once, "negative"),
        Event(0, 1, 5, 1995, NotifyKind::Once, "zero"),
    };
    for (int n = 0; n < 700; ++n) {
        // Walks the 31 day cells of each month, 12 * 31 = 372 to a year. For n = 699: 699 / 31 =
        // 22 and 22 % 12 = 10 give month 11, 699 % 31 = 17 gives day 18, 699 / 372 = 1 gives 1991.
        // The numbers stop in 1991, clear of the four events in 1995. Days such as 30 February
        // fall on the month's last day; 28 February 1990 gets four events that way and is just
        // full.
        records.push_back(Event(1000 + n, 1 + n / 31 % 12, 1 + n % 31, 1990 + n / 372,
                                NotifyKind::Once, "bulk " + std::to_string(n)));
    }
    const auto tables = TablesWith(records);
    auto TitleOn = [&](int month, int day, int year) {
        return tables.eventTitles[tables.SlotEntry(month, day, year, 1)];
    };
    EXPECT_EQ(TitleOn(1, 2, 1995), "first seven");
    EXPECT_EQ(TitleOn(1, 3, 1995), "second seven");
    EXPECT_EQ(TitleOn(1, 4, 1995), "negative");
    EXPECT_EQ(TitleOn(1, 5, 1995), "zero");
    // Event 699 stands on 18 Nov 1991.
    EXPECT_EQ(TitleOn(11, 18, 1991), "bulk 699");
    EXPECT_EQ(tables.eventNumbers[tables.SlotEntry(11, 18, 1991, 1)], 1699);
}

TEST(DayTableTest, OutsideTheWindowAndOutOfRangeReadAsEmpty) {
    const auto tables = TablesWith({Event(1, 7, 4, 1950, NotifyKind::Yearly)});
    EXPECT_TRUE(tables.HasEvents(7, 4, 1990));
    EXPECT_TRUE(tables.HasEvents(7, 4, 2000));
    // 1989 and 2001 are the first years outside the window on either side; a yearly event from
    // 1950 would fall on both if the window did not end there.
    EXPECT_FALSE(tables.HasEvents(7, 4, 1989));
    EXPECT_FALSE(tables.HasEvents(7, 4, 2001));
    EXPECT_FALSE(tables.HasEvents(7, 5, 1995));
    for (const auto& [month, day, slot] :
         {std::tuple{0, 4, 1}, {13, 4, 1}, {7, 0, 1}, {7, 32, 1}, std::tuple{7, 4, 0}, {7, 4, 5}}) {
        // In each case one coordinate is just past its range and the other two are those of a
        // filled slot, 4 July 1995 slot 1, so the 0 has to come from the range check on that
        // coordinate.
        EXPECT_EQ(tables.SlotEntry(month, day, 1995, slot), 0)
            << month << " " << day << " " << slot;
    }
    // Entry 0 has real, empty texts, so a caller may look up the text of an empty slot without
    // testing for it first.
    EXPECT_EQ(tables.eventTitles[0], "");
    EXPECT_EQ(tables.eventDetails[0], "");
}

TEST(DayTableTest, ClearingEmptiesEverythingAndMovesTheWindow) {
    auto tables = TablesWith({Event(1, 7, 4, 1950, NotifyKind::Yearly)});
    ClearTables(tables, 2026);
    EXPECT_FALSE(tables.HasEvents(7, 4, 1995));
    // Skips entry 0, which stays after clearing; nothing may follow it.
    EXPECT_THAT(std::vector(tables.eventTitles.begin() + 1, tables.eventTitles.end()), IsEmpty());
    // The same record now shows in the new window, 2021 to 2031, so where an event lands depends
    // on the base year given to ClearTables.
    PlaceEvent(tables, Event(1, 7, 4, 1950, NotifyKind::Yearly));
    EXPECT_TRUE(tables.HasEvents(7, 4, 2031));
    EXPECT_FALSE(tables.HasEvents(7, 4, 2020));
}

// The day table is cleared only where it was written to; a copy has its own days.
TEST(DayTableTest, ClearingInTheSameWindowEmptiesEveryDayAndACopyKeepsItsOwn) {
    auto tables = TablesWith({Event(1, 7, 4, 1950, NotifyKind::Yearly)});
    // Copied while days are filled, so that the clearing below would show in the copy if the two
    // shared any of them.
    const OccurrenceTables copy = tables;
    ClearTables(tables, kBaseYear);
    for (int year = kBaseYear - 5; year <= kBaseYear + 5; ++year) {
        EXPECT_FALSE(tables.HasEvents(7, 4, year)) << year;
        EXPECT_TRUE(copy.HasEvents(7, 4, year)) << year;
    }
    // A second clearing with nothing placed in between must leave tables that still take events
    // normally.
    ClearTables(tables, kBaseYear);
    PlaceEvent(tables, Event(2, 1, 1, 1995, NotifyKind::Once));
    EXPECT_EQ(tables.EventCount(1, 1, 1995), 1);
    EXPECT_FALSE(tables.HasEvents(7, 4, 1995));
    // The other direction: a placing in the original after the copy was taken must not appear in
    // the copy.
    EXPECT_FALSE(copy.HasEvents(1, 1, 1995));
}

// The free-slot counts that let placing pass over full days, against a count day by day:
// leap and century years, and windows reaching past either end of the serial years.
TEST(DayTableTest, ClearingCountsTheFreeSlotsOfEveryCalendarDay) {
    // The number of leap years differs: 1895 to 1905 has two, as 1900 is a common year, so 4017
    // days and 16068 slots; 1995 to 2005 has three, so 4018 days and 16072 slots.
    for (const int baseYear : {2026, 2000, 1900, 1756, 2078}) {
        SCOPED_TRACE(::testing::Message() << "base year " << baseYear);
        OccurrenceTables tables;
        ClearTables(tables, baseYear);
        int free = 0;
        std::array<int, 7> weekdays{};
        // One element more than there are days, so the day itself is the index; element 0 stays 0
        // and is compared as well.
        std::array<int, 32> monthDays{};
        for (int offset = kLowestYearOffset; offset <= kHighestYearOffset; ++offset) {
            const int year = baseYear + offset;
            for (int month = 1; month <= 12; ++month) {
                // The weekday function counts from 1, the tables from 0, hence the - 1 here and
                // below. firstWeekdays runs month by month from January of the window's first year
                // at index 0 to December of its last at 131.
                const int first = WeekdayOfJulianDayNumber(JulianDayNumber(year, month, 1)) - 1;
                ASSERT_EQ(tables.firstWeekdays[static_cast<std::size_t>(
                              (offset - kLowestYearOffset) * 12 + month - 1)],
                          first)
                    << month << "/" << year;
                // Only days the month really has are counted. Counting all 31 cells would leave
                // slots that no event can take, and the totals would never reach 0 on a full
                // table.
                for (int day = 1; day <= DaysInMonth(year, Month{month}); ++day) {
                    free += kSlotsPerDay;
                    monthDays[static_cast<std::size_t>(day)] += kSlotsPerDay;
                    weekdays[static_cast<std::size_t>(
                        WeekdayOfJulianDayNumber(JulianDayNumber(year, month, day)) - 1)] +=
                        kSlotsPerDay;
                }
            }
        }
        EXPECT_EQ(tables.freeCalendarDaySlots, free);
        EXPECT_EQ(tables.weekdayFreeSlots, weekdays);
        EXPECT_EQ(tables.monthDayFreeSlots, monthDays);
    }
}

// Lines as the calendar writes them: CP437, CR LF, the detail pieces ending in byte 173.
const std::string kEventFile =
    "2449719,1,1,1995,1,\"New Year\",\"Holiday\xAD"
    "1\xAD"
    "Yearly\xAD\"\r\n"
    "2449788,3,11,1995,2,\"Caf\x82, 8 pm\",\"Misc.\xAD"
    "1\xAD"
    "Once\xAD\"\r\n"
    "not an event line\r\n"
    "2449844,5,6,95,3,\"Two-digit year\",\"Misc.\xAD"
    "1\xAD"
    "Once\xAD\"\r\n"
    "2450000,7,20,1995,4,\"Team\",\"Work\xAD 2 \xAD"
    "weekly\xAD\"\n"
    "2450100,8,1,1995,5,\"Gym\",\"Misc.\xAD"
    "1\xAD"
    "Daily\xAD\"\r\n"
    "2450101,8,2,1995,6,\"Blank\",\"Misc.\xAD"
    "1\xAD"
    "Weekly \xAD\"\r\n";

TEST(ExpandOccurrencesTest, ReadsTheEventFileIntoTheTables) {
    tallimo::testing::TempDirectory data;
    data.Write("Tal_Evnt.dat", kEventFile);
    OccurrenceTables tables;
    const ExpansionReport report = ExpandOccurrences(tables, data.Prefix(), kBaseYear);
    EXPECT_TRUE(report.fileFound);
    EXPECT_EQ(report.error, "");
    // Only the line that is no event at all counts as skipped. The event of the year 95 is read
    // properly and simply has no day in the window.
    EXPECT_EQ(report.linesSkipped, 1u);
    EXPECT_EQ(tables.baseYear, kBaseYear);

    const auto newYear = tables.SlotEntry(1, 1, 2000, 1);
    ASSERT_NE(newYear, 0);
    EXPECT_EQ(tables.eventTitles[newYear], "New Year");
    EXPECT_EQ(tables.eventDetails[newYear],
              "Holiday\xAD"
              "1\xAD"
              "Yearly\xAD"
              "1\xAD");
    // The comma inside the quotes does not end the title, and the CP437 byte \x82 comes through
    // unconverted.
    EXPECT_EQ(tables.eventTitles[tables.SlotEntry(3, 11, 1995, 1)], "Caf\x82, 8 pm");
    EXPECT_EQ(DatesOf(tables, 4).front(), "1995-07-20");
    // One week after the start on 20 July: the lower-case "weekly" repeats like "Weekly", and the
    // line is read although it ends in LF alone. The blanks around the 2 are kept in the detail
    // entry.
    const auto team = tables.SlotEntry(7, 27, 1995, 1);
    ASSERT_NE(team, 0);
    EXPECT_EQ(tables.eventDetails[team],
              "Work\xAD 2 \xAD"
              "weekly\xAD"
              "4\xAD");
    EXPECT_THAT(DatesOf(tables, 3), IsEmpty());  // the year 95, outside the window
    // Words other than the three repeat words, trailing blanks included, mean once.
    EXPECT_THAT(DatesOf(tables, 5), ElementsAre("1995-08-01"));
    EXPECT_THAT(DatesOf(tables, 6), ElementsAre("1995-08-02"));
    // Size and digest are those of the whole file as read, the skipped line included, not of the
    // events placed from it.
    EXPECT_EQ(tables.source, (core::EventFileSnapshot{true, kEventFile.size(),
                                                      core::EventFileDigest(kEventFile)}));
}

TEST(ExpandOccurrencesTest, ARecordWithoutDetailSeparatorsShowsOnItsDay) {
    tallimo::testing::TempDirectory data;
    data.Write("Tal_Evnt.dat", "2461172,5,11,2026,5,\"No seps\",\"None\"\r\n");
    OccurrenceTables tables;
    const ExpansionReport report = ExpandOccurrences(tables, data.Prefix(), 2026);
    EXPECT_EQ(report.linesSkipped, 0u);
    ASSERT_TRUE(tables.HasEvents(5, 11, 2026));
    // Without separators the whole field is taken as the event type, and the notice days and the
    // repeat word are empty. The entry still gets all four separators, so its pieces can be told
    // apart as usual.
    EXPECT_EQ(tables.eventDetails[tables.SlotEntry(5, 11, 2026, 1)],
              "None\xAD\xAD\xAD"
              "5\xAD");
}

TEST(ExpandOccurrencesTest, FindsTheFileInAnyLetterCaseAndReplacesEarlierContent) {
    tallimo::testing::TempDirectory data;
    OccurrenceTables tables;
    data.Write("TAL_EVNT.DAT", kEventFile);
    ExpandOccurrences(tables, data.Prefix(), kBaseYear);
    EXPECT_TRUE(tables.HasEvents(1, 1, 1995));

    // The old name is removed first so that just one event file exists, also where the file system
    // tells letter cases apart.
    std::filesystem::remove(data.File("TAL_EVNT.DAT"));
    data.Write("Tal_Evnt.dat",
               "2449788,3,11,1995,1,\"Only\",\"Misc.\xAD"
               "1\xAD"
               "Once\xAD\"\r\n");
    // There is no ClearTables between the two calls: the call itself must drop the earlier content
    // and move the window to 2026.
    ExpandOccurrences(tables, data.Prefix(), 2026);
    EXPECT_FALSE(tables.HasEvents(1, 1, 2026));
    EXPECT_FALSE(tables.HasEvents(3, 11, 1995));  // outside the new window
    // The file's one event is from 1995 and happens once, so it has no day in 2021 to 2031 and
    // gets no entry.
    EXPECT_EQ(tables.eventTitles.size(), 1u);     // only the empty entry 0
}

TEST(ExpandOccurrencesTest, AMissingFileGivesEmptyTablesAndNoError) {
    tallimo::testing::TempDirectory data;
    OccurrenceTables tables;
    ClearTables(tables, kBaseYear);
    // Something must be in the tables beforehand, or the check below could not tell clearing from
    // leaving them alone.
    PlaceEvent(tables, Event(1, 1, 1, 1995, NotifyKind::Once));
    const ExpansionReport report = ExpandOccurrences(tables, data.Prefix(), kBaseYear);
    EXPECT_FALSE(report.fileFound);
    EXPECT_EQ(report.error, "");
    EXPECT_FALSE(tables.HasEvents(1, 1, 1995));
    // The source goes back to a default snapshot, so it cannot be taken for that of an event file
    // read earlier.
    EXPECT_EQ(tables.source, core::EventFileSnapshot{});
}

TEST(ExpandOccurrencesTest, AnUnreadableFileIsReported) {
    tallimo::testing::TempDirectory data;
    std::filesystem::create_directory(data.File("Tal_Evnt.dat"));  // exists, cannot be read
    OccurrenceTables tables;
    const ExpansionReport report = ExpandOccurrences(tables, data.Prefix(), kBaseYear);
    // Unlike a missing file, which leaves the error text empty, a file that exists but cannot be
    // read must be named in it.
    EXPECT_THAT(report.error, ::testing::HasSubstr("Tal_Evnt.dat"));
}

}  // namespace
}  // namespace tallimo::calendar
