// The panel's order of a day's events: by the time a title begins with, the whole day's
// events first, equal times as the file has them.

#include "editing/day_events.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/event_file.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo::editing {
namespace {

struct OrderCase {
    const char* name;
    std::vector<std::string> titles;  // in file order, all on 10 May 2026
    std::vector<std::string> shown;   // the panel's rows
};

TEST(PanelOrder, ByTimeOfDayWholeDayFirstEqualTimesInFileOrder) {
    const std::vector<OrderCase> cases = {
        {"already in order", {"Ann", "08:00 Bus"}, {"Ann", "08:00 Bus"}},
        {"whole day first",
         {"19:00 Concert", "Lunch", "10:30 Dentist"},
         {"Lunch", "10:30 Dentist", "19:00 Concert"}},
        {"an end time sorts by the start",
         {"19:00-21:30 Concert", "18:45 Dinner"},
         {"18:45 Dinner", "19:00-21:30 Concert"}},
        {"equal times and the whole day's keep the file's order",
         {"9:00 B", "Pay rent", "09:00 A", "Ann"},
         {"Pay rent", "Ann", "9:00 B", "09:00 A"}},
        {"one digit hours, midnight and leading blanks",
         {"23:59 Late", "  7:05 Early", "0:00 Midnight"},
         {"0:00 Midnight", "  7:05 Early", "23:59 Late"}},
        {"what is no time is the whole day's",
         {"10:30 A", "25:00 Party", "10:30Dentist", "12:00"},
         {"25:00 Party", "10:30Dentist", "12:00", "10:30 A"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        calendar::OccurrenceTables tables;
        calendar::ClearTables(tables, 2026);
        int number = 1;
        for (const std::string& title : c.titles) {
            calendar::PlaceEvent(tables, test::EventOf({2461171, 5, 10, 2026, number++, title,
                                                        "Misc.", "1", "Once"}));
        }
        const DayEvents day = EventsOfDay(tables, 5, 10, 2026);
        std::vector<std::string> shown;
        for (std::size_t row = 0; row < c.shown.size(); ++row) {
            shown.push_back(day.lists.titles[row]);
            EXPECT_EQ(day.stored[row].title, day.lists.titles[row]) << "row " << row + 1;
            // The detail entry ends with the row's own event number.
            const std::string ending = std::to_string(day.stored[row].number) + "\xAD";
            const std::string& detail = day.lists.details[row];
            EXPECT_EQ(detail.substr(detail.size() - ending.size()), ending) << "row " << row + 1;
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(PanelOrder, RepeatingAndOnceEventsOfOneDayMeetInTimeOrder) {
    calendar::OccurrenceTables tables;
    calendar::ClearTables(tables, 2026);
    // A weekly Sunday event from 2025 and a yearly one from 1990 meet a one-time event.
    calendar::PlaceEvent(tables,
                         test::EventOf({2460681, 1, 5, 2025, 1, "18:00 Choir", "", "1", "Weekly"}));
    calendar::PlaceEvent(
        tables, test::EventOf({2448022, 5, 10, 1990, 2, "Ann", "Birthday", "7", "Yearly"}));
    calendar::PlaceEvent(tables,
                         test::EventOf({2461171, 5, 10, 2026, 3, "09:15 Brunch", "", "1", "Once"}));
    const DayEvents day = EventsOfDay(tables, 5, 10, 2026);
    EXPECT_EQ(day.lists.titles[0], "Ann");
    EXPECT_EQ(day.lists.titles[1], "09:15 Brunch");
    EXPECT_EQ(day.lists.titles[2], "18:00 Choir");
    EXPECT_EQ(day.lists.titles[3], "");
    EXPECT_EQ(day.stored[2].kind, NotifyKind::Weekly);
    EXPECT_FALSE(day.stored[3].Exists());
}

// Six events on 10 May, a Sunday, in file order; the table keeps the first four.
const std::vector<test::LineFields> kSixOnMay10 = {
    {2461171, 5, 10, 2026, 1, "19:00 Concert", "Soiree", "1", "Once"},
    {2461171, 5, 10, 2026, 2, "Ann", "Birthday", "7", "Yearly"},
    {2461171, 5, 10, 2026, 3, "12:00 Lunch", "Work", "1", "Once"},
    {2461171, 5, 10, 2026, 4, "18:00 Choir", "Misc.", "1", "Weekly"},
    {2461171, 5, 10, 2026, 5, "07:00 Run", "Personal", "1", "Once"},
    {2461171, 5, 10, 2026, 6, "Mother's day", "Holiday", "1", "Yearly"},
};

class WholeDayTest : public ::testing::Test {
  protected:
    void Write(const std::string& bytes) {
        std::ofstream(directory + "Tal_Evnt.dat", std::ios::binary) << bytes;
    }
    std::vector<std::string> Titles(const DayEvents& day) {
        return {day.lists.titles.begin(), day.lists.titles.end()};
    }
    tallimo::testing::TempDirectory temp;
    std::string directory = temp.Path() + "/";
    calendar::OccurrenceTables tables;
};

TEST_F(WholeDayTest, AFullDayShowsItsFirstFourByTimeAndCountsTheRest) {
    Write(test::EventLines(kSixOnMay10) +
          test::EventLine({2461172, 5, 11, 2026, 7, "Review", "Work", "2", "Once"}));
    calendar::ExpandOccurrences(tables, directory, 2026);
    ASSERT_EQ(tables.EventCount(5, 10, 2026), 4);
    const DayEvents day = EventsOfDay(tables, 5, 10, 2026);
    EXPECT_EQ(Titles(day),
              (std::vector<std::string>{"Ann", "Mother's day", "07:00 Run", "12:00 Lunch"}));
    EXPECT_EQ(day.lists.more, 2);
    // Each row is its own event, also those the table has no slot for.
    EXPECT_EQ(day.stored[2].number, 5);
    EXPECT_EQ(day.stored[1].kind, NotifyKind::Yearly);
    for (std::size_t a = 0; a < kPanelSlots; ++a) {
        EXPECT_TRUE(day.stored[a].Exists());
        for (std::size_t b = a + 1; b < kPanelSlots; ++b) {
            EXPECT_NE(day.stored[a].entry, day.stored[b].entry);
        }
    }
    EXPECT_EQ(day.lists.details[2],
              "Personal\xAD"
              "1\xAD"
              "Once\xAD"
              "5\xAD");
    // The weekly choir falls on the next Sundays too, with room to spare: no count.
    EXPECT_EQ(EventsOfDay(tables, 5, 17, 2026).lists.more, 0);
    EXPECT_EQ(EventsOfDay(tables, 5, 11, 2026).lists.titles[0], "Review");
}

TEST_F(WholeDayTest, FourEventsCountNoMoreAndTheDayIsReadOnlyFromTheFileTheTablesCameFrom) {
    std::vector<test::LineFields> four(kSixOnMay10.begin(), kSixOnMay10.begin() + 4);
    Write(test::EventLines(four));
    calendar::ExpandOccurrences(tables, directory, 2026);
    EXPECT_EQ(EventsOfDay(tables, 5, 10, 2026).lists.more, 0);

    // While the first month is placed alone (for the first frame), nothing is read again;
    // the day asked for on the way is whole once the window is placed.
    Write(test::EventLines(kSixOnMay10));
    DayEvents day;
    const calendar::FirstMonth first{2026, 5, [&] { day = EventsOfDay(tables, 5, 10, 2026); }};
    calendar::ExpandOccurrences(tables, directory, 2026, &first, CivilDate{2026, 5, 10});
    EXPECT_EQ(day.lists.more, 0);
    EXPECT_EQ(day.lists.titles[3], "19:00 Concert");
    EXPECT_TRUE(tables.wholeDay.read);
    EXPECT_EQ(EventsOfDay(tables, 5, 10, 2026).lists.more, 2);

    // A file changed since the tables were read is not taken: the table's four stand.
    calendar::ExpandOccurrences(tables, directory, 2026);
    Write(test::EventLines(kSixOnMay10) +
          test::EventLine({2461171, 5, 10, 2026, 7, "06:00 Swim", "", "1", "Once"}));
    day = EventsOfDay(tables, 5, 10, 2026);
    EXPECT_EQ(day.lists.more, 0);
    EXPECT_EQ(day.lists.titles[3], "19:00 Concert");
}

TEST_F(WholeDayTest, ScheduledEventsCountOnTheDaysTheyFallOn) {
    std::vector<test::LineFields> four(kSixOnMay10.begin(), kSixOnMay10.begin() + 4);
    four[3].notify = "Once";  // no weekly choir among them
    std::string camp = test::EventLine({2461169, 5, 8, 2026, 5, "Camp", "", "1", "Weekly"});
    camp.insert(camp.size() - 3, "end=20260510\xAD");
    std::string skipped = test::EventLine({2461164, 5, 3, 2026, 6, "Club", "", "1", "Weekly"});
    skipped.insert(skipped.size() - 3, "skip=20260510\xAD");
    Write(test::EventLine({2461169, 5, 8, 2026, 7, "Early", "", "1", "Once"}) + camp + skipped +
          test::EventLines(four));
    calendar::ExpandOccurrences(tables, directory, 2026);
    const DayEvents day = EventsOfDay(tables, 5, 10, 2026);
    EXPECT_EQ(day.lists.more, 1);  // the camp's third day and the four; not the club
    EXPECT_EQ(Titles(day), (std::vector<std::string>{"Camp", "Ann", "12:00 Lunch", "18:00 Choir"}));
    const DayEvents next = EventsOfDay(tables, 5, 17, 2026);
    EXPECT_EQ(Titles(next), (std::vector<std::string>{"Camp", "Club", "", ""}));
}

}  // namespace
}  // namespace tallimo::editing
