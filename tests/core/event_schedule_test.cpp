// Events whose extras change their dates: the walk every program uses follows rule=, skip=,
// end= and status=, and an event without them walks as before.

#include "core/event_schedule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dates.h"
#include "core/due_walk.h"
#include "core/occurrence_rule.h"

namespace tallimo::core {
namespace {

using ::testing::ElementsAreArray;

// The value is 0xAD, the byte that ends each item of an extras text. It lies above 127, so where
// char is signed the stored value is negative and must be compared as a char, not as the number
// 173.
constexpr char kSeparator = static_cast<char>(173);

// Sets only the date, the kind and the extras. The start day number stays at its default, so the
// dates expected below rest on year, month and day.
EventRecord Event(int year, int month, int day, NotifyKind kind, std::string extras) {
    EventRecord event;
    event.year = static_cast<std::int16_t>(year);
    event.month = static_cast<std::int16_t>(month);
    event.day = static_cast<std::int16_t>(day);
    event.notifyKind = kind;
    event.extras = std::move(extras);
    return event;
}

// A four-digit year gives 10 characters and the ending null, which fits the 16 bytes. snprintf
// would cut a longer text rather than write past the buffer.
std::string Iso(std::int32_t serial) {
    const CivilDate date = DateFromSerial(serial);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// The count bounds the loop because a weekly event without COUNT yields no end of its own. AtEnd
// is asked before each Serial, so a walk that starts at its end gives an empty list.
std::vector<std::string> FirstDates(const EventRecord& event, std::size_t count) {
    std::vector<std::string> dates;
    for (OccurrenceWalk walk(event); !walk.AtEnd() && dates.size() < count; walk.Next()) {
        dates.push_back(Iso(walk.Serial()));
    }
    return dates;
}

struct ScheduleCase {
    const char* name;
    EventRecord event;
    std::vector<std::string> dates;  // all of them when fewer than five
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScheduleCase. A failing case is then printed by its name.
void PrintTo(const ScheduleCase& c, std::ostream* os) {
    *os << c.name;
}

class ScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

// Five dates are asked for and the lists must match in length too, so a case that lists fewer also
// proves that the walk ends there.
TEST_P(ScheduleTest, WalksTheseDates) {
    EXPECT_THAT(FirstDates(GetParam().event, 5), ElementsAreArray(GetParam().dates));
}

// A std::string and not a char: a string literal plus a char would be pointer arithmetic, while a
// literal plus this joins the texts.
const std::string S(1, kSeparator);

// The rule wins over the kind: the Once event with a daily rule and COUNT=2 occurs twice. In the
// plain monthly case the day is taken from the start for each month, so after the skipped 28
// February comes 31 March, not 28 March. The names go to GoogleTest as parts of test names, so
// they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Items, ScheduleTest,
    ::testing::Values(
        ScheduleCase{"RuleEverySecondTuesday",
                     Event(2027, 1, 5, NotifyKind::Weekly,
                           "id=a@tallimo" + S + "rule=FREQ=WEEKLY;INTERVAL=2;BYDAY=TU" + S),
                     {"2027-01-05", "2027-01-19", "2027-02-02", "2027-02-16", "2027-03-02"}},
        ScheduleCase{
            "RuleTenTimesOnlyEndsAfterItsCount",
            Event(2027, 1, 31, NotifyKind::Monthly, "rule=FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=3" + S),
            {"2027-01-31", "2027-02-28", "2027-03-31"}},
        ScheduleCase{"SkippedDatesAreLeftOut",
                     Event(2027, 1, 4, NotifyKind::Weekly, "skip=20270111,20270125" + S),
                     {"2027-01-04", "2027-01-18", "2027-02-01", "2027-02-08", "2027-02-15"}},
        ScheduleCase{"SkipOnAPlainMonthlyKeepsTheMonthEndRule",
                     Event(2027, 1, 31, NotifyKind::Monthly, "skip=20270228" + S),
                     {"2027-01-31", "2027-03-31", "2027-04-30", "2027-05-31", "2027-06-30"}},
        ScheduleCase{"SkippedStartOfAOnceEventLeavesNothing",
                     Event(2027, 3, 1, NotifyKind::Once, "skip=20270301" + S),
                     {}},
        ScheduleCase{"CancelledOccursNowhere",
                     Event(2027, 1, 4, NotifyKind::Weekly, "status=cancelled" + S),
                     {}},
        ScheduleCase{"ConfirmedIsNotCancelled",
                     Event(2027, 1, 4, NotifyKind::Once, "status=confirmed" + S),
                     {"2027-01-04"}},
        ScheduleCase{"AnUnreadableRuleFallsBackToTheKind",
                     Event(2027, 1, 4, NotifyKind::Weekly, "rule=FREQ=HOURLY" + S),
                     {"2027-01-04", "2027-01-11", "2027-01-18", "2027-01-25", "2027-02-01"}},
        ScheduleCase{"SecondSundayOfMay",
                     Event(2027, 5, 9, NotifyKind::Yearly,
                           "rule=FREQ=YEARLY;BYMONTH=5;BYDAY=2SU;COUNT=2" + S),
                     {"2027-05-09", "2028-05-14"}},
        ScheduleCase{"AnEncodedRuleIsDecoded",
                     Event(2027, 5, 9, NotifyKind::Once, "rule=FREQ%3DDAILY;COUNT%3D2" + S),
                     {"2027-05-09", "2027-05-10"}},
        ScheduleCase{
            "ATwoDigitYearHasNone", Event(95, 1, 4, NotifyKind::Weekly, "skip=19950111" + S), {}},
        ScheduleCase{"AnIdAloneWalksAsBefore",
                     Event(2027, 1, 31, NotifyKind::Monthly, "id=b@tallimo" + S),
                     {"2027-01-31", "2027-02-28", "2027-03-31", "2027-04-30", "2027-05-31"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(EventSchedule, EndGivesEachOccurrenceItsDays) {
    // Both the first and the last day count: 4 to 8 January is 8 - 4 + 1 = 5 days.
    const EventSchedule schedule =
        ScheduleOf("end=20270108" + S, NotifyKind::Yearly, CivilDate{2027, 1, 4});
    EXPECT_EQ(schedule.days, 5);
    // An end before the start is passed over.
    EXPECT_EQ(ScheduleOf("end=20270101" + S, NotifyKind::Once, CivilDate{2027, 1, 4}).days, 1);
}

TEST(EventSchedule, OnlyItsOwnKeysCount) {
    EXPECT_FALSE(HasScheduleItems(""));
    EXPECT_FALSE(HasScheduleItems("id=x@tallimo" + S));
    // Keys are compared whole: "rules" begins with rule and "x-skip" ends with skip, yet neither
    // counts.
    EXPECT_FALSE(HasScheduleItems("rules=1" + S + "x-skip=2" + S));
    EXPECT_TRUE(HasScheduleItems("id=x" + S + "skip=20270101" + S));
    EXPECT_TRUE(HasScheduleItems("end=20270101"));  // a last item without its separator
}

// Skipping over decades lands where the step-by-step walk does, for every item.
TEST(EventSchedule, NextOccurrenceFromFarAheadIsTheStepByStepOne) {
    // The monthly event skips two dates in a row, so from 1 January 2026 the answer is 31 March: a
    // jump that lands on 31 January has to go on past both.
    const EventRecord events[] = {
        Event(1960, 1, 5, NotifyKind::Weekly, "rule=FREQ=WEEKLY;INTERVAL=3;BYDAY=TU,FR" + S),
        Event(1961, 5, 14, NotifyKind::Yearly, "rule=FREQ=YEARLY;BYMONTH=5;BYDAY=2SU" + S),
        Event(1970, 1, 31, NotifyKind::Monthly, "skip=20260131,20260228" + S),
        Event(1999, 12, 31, NotifyKind::Yearly, "rule=FREQ=DAILY;INTERVAL=17" + S)};
    for (const EventRecord& event : events) {
        for (const CivilDate from : {CivilDate{2026, 1, 1}, CivilDate{2026, 2, 27}}) {
            const std::int32_t serial = SerialOfDate(from.year, from.month, from.day);
            OccurrenceWalk walk(event);
            // This slow walk is the yardstick: it stops at the first occurrence on or after the
            // asked day, so an occurrence on that very day counts.
            while (!walk.AtEnd() && walk.Serial() < serial) {
                walk.Next();
            }
            ASSERT_FALSE(walk.AtEnd());
            EXPECT_EQ(NextOccurrence(event, serial), walk.Serial()) << event.extras;
        }
    }
}

TEST(EventSchedule, DueCheckHoldsTheFirstDueOccurrenceOfTheRule) {
    // With three days' notice the days that count run from 17 to 20 January.
    const std::int32_t today = SerialOfDate(2027, 1, 17);
    const DueCheck check(today);
    // Every second Tuesday from 5 January: 19 January is two days on.
    const DueOccurrences due =
        check.Of(NotifyKind::Weekly, 2027, 1, 5, 3, "rule=FREQ=WEEKLY;INTERVAL=2;BYDAY=TU" + S);
    // Stops the test here when nothing is due, since the lines below read the first item.
    ASSERT_EQ(due.count, 1u);
    EXPECT_EQ(due.items[0].serial, SerialOfDate(2027, 1, 19));
    EXPECT_EQ(due.items[0].daysUntil, 2);
    EXPECT_EQ(due.items[0].date, (WalkDate{2027, 1, 19}));
    // Skipped on the 19th: nothing within three days.
    EXPECT_EQ(check
                  .Of(NotifyKind::Weekly, 2027, 1, 5, 3,
                      "rule=FREQ=WEEKLY;INTERVAL=2;BYDAY=TU" + S + "skip=20270119" + S)
                  .count,
              0u);
    // The plain weekly walk would hold the 19th as well: the rule is what counts.
    EXPECT_EQ(check.Of(NotifyKind::Weekly, 2027, 1, 12, 3).count, 1u);
    // The same event as in the line above, due on the 19th, is dropped by its status alone.
    EXPECT_EQ(check.Of(NotifyKind::Weekly, 2027, 1, 12, 3, "status=cancelled" + S).count, 0u);
}

}  // namespace
}  // namespace tallimo::core
