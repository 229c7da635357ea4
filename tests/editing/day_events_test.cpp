// The panel's order of a day's events: by the time a title begins with, the whole day's
// events first, equal times as the file has them.

#include "editing/day_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/event_file.h"
#include "support/event_lines.h"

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

}  // namespace
}  // namespace tallimo::editing
