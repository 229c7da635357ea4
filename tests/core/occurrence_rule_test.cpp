/*
 * Checks the occurrence walk against hand-written dates, then uses that walk as the yardstick for
 * code that reaches the same dates by shorter routes. Small helpers turn plain numbers into events
 * and serial day numbers, and the table cases run through FirstSteps, which reads the walk until
 * it ends or has given enough steps. The later tests compare NextOccurrence, DueCheck and the
 * per-year and per-month date functions with loops over OccurrenceWalk. Their agreement means
 * little unless the table holds, so look at a table failure first. The random inputs start from
 * fixed seeds, so a failing case comes back on the next run of the same build.
 */
#include "core/occurrence_rule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/dates.h"
#include "core/due_walk.h"
#include "support/random_events.h"

namespace tallimo::core {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The result is unwrapped on the spot, so callers pass real calendar dates. Impossible starts such
// as 31 April go through Event instead, which checks nothing.
std::int32_t Serial(int year, int month, int day) {
    return DateSerial(year, month, day).value();
}

// Nothing is validated here, so a test can build month 13 or day 0 on purpose. The narrowing casts
// need values that fit 16 bits, which the years used here do. The default of one notice day makes
// an event due on the day itself and on no earlier day.
EventRecord Event(int year, int month, int day, NotifyKind kind, double noticeDays = 1) {
    EventRecord event;
    event.year = static_cast<std::int16_t>(year);
    event.month = static_cast<std::int16_t>(month);
    event.day = static_cast<std::int16_t>(day);
    event.notifyKind = kind;
    event.noticeDays = noticeDays;
    return event;
}

// One occurrence as walked and the day it falls on.
struct Step {
    // Keeps the year in the form the event has it, so it can differ from fallsOn: an event of the
    // year 96 is walked as 96-02-29 but falls on 1996-02-29.
    WalkDate date;
    CivilDate fallsOn;
    friend bool operator==(const Step&, const Step&) = default;
};

// GoogleTest finds this overload through the type's namespace. Without it a failed comparison
// would show the raw bytes of a Step.
void PrintTo(const Step& step, std::ostream* os) {
    *os << step.date << " on " << step.fallsOn;
}

// The cap is needed because a weekly walk can run for decades. A result shorter than count means
// that the walk came to its end, which is how the table checks where walks stop.
std::vector<Step> FirstSteps(const EventRecord& event, std::size_t count) {
    std::vector<Step> steps;
    // AtEnd is asked before the date is read, so a start that has no occurrence gives an empty
    // list.
    for (OccurrenceWalk walk(event); !walk.AtEnd() && steps.size() < count; walk.Next()) {
        steps.push_back({walk.Date(), DateFromSerial(walk.Serial())});
    }
    return steps;
}

struct WalkCase {
    const char* name;
    EventRecord event;
    // A list of five says nothing about what follows, while a shorter one also claims that the
    // walk ends there.
    std::vector<Step> steps;  // all of them when fewer than five
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class WalkTest : public ::testing::TestWithParam<WalkCase> {};

// The 5 here and the length of the lists belong together: with a higher number, the cases that
// list five steps of a longer walk would fail.
TEST_P(WalkTest, StepsAndTheDaysTheyFallOn) {
    EXPECT_THAT(FirstSteps(GetParam().event, 5), ElementsAreArray(GetParam().steps));
}

// Monthly and yearly steps are worked out from the start's own day, not from the step before: 31
// January gives 28 February and then 31 March again, not 28 March. Weekly steps add seven days to
// the day the start really falls on, so 31 April becomes 30 April and the next step is 7 May. The
// lambda at the end turns the case names into test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WalkTest,
    ::testing::Values(WalkCase{"OnceIsTheStartOnly",
                               Event(2026, 5, 10, NotifyKind::Once),
                               {{{2026, 5, 10}, {2026, 5, 10}}}},
                      WalkCase{"OnceOn31AprilFallsOn30April",
                               Event(2026, 4, 31, NotifyKind::Once),
                               {{{2026, 4, 30}, {2026, 4, 30}}}},
                      WalkCase{"MonthlyOnThe31stFallsOnTheLastDayOfShorterMonths",
                               Event(2027, 1, 31, NotifyKind::Monthly),
                               {{{2027, 1, 31}, {2027, 1, 31}},
                                {{2027, 2, 28}, {2027, 2, 28}},
                                {{2027, 3, 31}, {2027, 3, 31}},
                                {{2027, 4, 30}, {2027, 4, 30}},
                                {{2027, 5, 31}, {2027, 5, 31}}}},
                      WalkCase{"MonthlyOnThe30thFallsOn29FebruaryInALeapYear",
                               Event(2028, 1, 30, NotifyKind::Monthly),
                               {{{2028, 1, 30}, {2028, 1, 30}},
                                {{2028, 2, 29}, {2028, 2, 29}},
                                {{2028, 3, 30}, {2028, 3, 30}},
                                {{2028, 4, 30}, {2028, 4, 30}},
                                {{2028, 5, 30}, {2028, 5, 30}}}},
                      WalkCase{"MonthlyAcrossTheYearEnd",
                               Event(2026, 11, 15, NotifyKind::Monthly),
                               {{{2026, 11, 15}, {2026, 11, 15}},
                                {{2026, 12, 15}, {2026, 12, 15}},
                                {{2027, 1, 15}, {2027, 1, 15}},
                                {{2027, 2, 15}, {2027, 2, 15}},
                                {{2027, 3, 15}, {2027, 3, 15}}}},
                      WalkCase{"YearlyOn29FebruaryFallsOn28FebruaryInCommonYears",
                               Event(2024, 2, 29, NotifyKind::Yearly),
                               {{{2024, 2, 29}, {2024, 2, 29}},
                                {{2025, 2, 28}, {2025, 2, 28}},
                                {{2026, 2, 28}, {2026, 2, 28}},
                                {{2027, 2, 28}, {2027, 2, 28}},
                                {{2028, 2, 29}, {2028, 2, 29}}}},
                      WalkCase{"TwoDigitYearOn29FebruaryGoesBy1900Plus",
                               Event(96, 2, 29, NotifyKind::Yearly),
                               {{{96, 2, 29}, {1996, 2, 29}},
                                {{97, 2, 28}, {1997, 2, 28}},
                                {{98, 2, 28}, {1998, 2, 28}},
                                {{99, 2, 28}, {1999, 2, 28}}}},
                      WalkCase{"WeeklyThroughLeapFebruary",
                               Event(2024, 2, 22, NotifyKind::Weekly),
                               {{{2024, 2, 22}, {2024, 2, 22}},
                                {{2024, 2, 29}, {2024, 2, 29}},
                                {{2024, 3, 7}, {2024, 3, 7}},
                                {{2024, 3, 14}, {2024, 3, 14}},
                                {{2024, 3, 21}, {2024, 3, 21}}}},
                      WalkCase{"WeeklyFromADayPastTheMonthEndStepsFromItsLastDay",
                               Event(2026, 4, 31, NotifyKind::Weekly),
                               {{{2026, 4, 30}, {2026, 4, 30}},
                                {{2026, 5, 7}, {2026, 5, 7}},
                                {{2026, 5, 14}, {2026, 5, 14}},
                                {{2026, 5, 21}, {2026, 5, 21}},
                                {{2026, 5, 28}, {2026, 5, 28}}}},
                      WalkCase{"TwoDigitYearIs1900PlusAndEndsAtTheYear100",
                               Event(98, 6, 1, NotifyKind::Yearly),
                               {{{98, 6, 1}, {1998, 6, 1}}, {{99, 6, 1}, {1999, 6, 1}}}},
                      WalkCase{"WalkEndsPast2078",
                               Event(2077, 3, 1, NotifyKind::Yearly),
                               {{{2077, 3, 1}, {2077, 3, 1}}, {{2078, 3, 1}, {2078, 3, 1}}}},
                      WalkCase{
                          "StartBefore1753HasNone", Event(1752, 12, 31, NotifyKind::Weekly), {}},
                      WalkCase{"MonthThirteenHasNone", Event(2026, 13, 1, NotifyKind::Once), {}},
                      WalkCase{"DayZeroHasNone", Event(2026, 5, 0, NotifyKind::Monthly), {}},
                      WalkCase{"Day32HasNone", Event(2026, 5, 32, NotifyKind::Weekly), {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(OccurrenceRule, OccursOnAndNextOccurrence) {
    const EventRecord monthly = Event(2027, 1, 31, NotifyKind::Monthly);
    EXPECT_TRUE(OccursOn(monthly, Serial(2027, 2, 28)));
    // 3 March is where 31 February would land if the three surplus days ran over into the next
    // month. The rule shortens to 28 February instead, so this day must not count.
    EXPECT_FALSE(OccursOn(monthly, Serial(2027, 3, 3)));
    EXPECT_FALSE(OccursOn(monthly, Serial(2026, 12, 31)));  // before the start
    EXPECT_EQ(NextOccurrence(monthly, Serial(2027, 4, 2)), Serial(2027, 4, 30));
    // April shortened the day to 30, and May must still give 31. A search that went on from the
    // shortened date would answer 30 May.
    EXPECT_EQ(NextOccurrence(monthly, Serial(2027, 5, 1)), Serial(2027, 5, 31));
    // The search begins one day after the single occurrence, so nothing is left to find.
    EXPECT_EQ(NextOccurrence(Event(2026, 5, 10, NotifyKind::Once), Serial(2026, 5, 11)),
              std::nullopt);
    EXPECT_EQ(NextOccurrence(Event(1950, 7, 4, NotifyKind::Yearly), Serial(2078, 7, 5)),
              std::nullopt);  // the next one would be past 2078
}

// Walking from the start one step at a time, without SkipBefore.
std::optional<std::int32_t> StepByStep(const EventRecord& event, std::int32_t from) {
    // This takes a step for each occurrence before from, which is slow but owes nothing to the
    // jump it is compared with. The loop stops at the first serial that is not below from, so an
    // occurrence on from itself counts.
    OccurrenceWalk walk(event);
    while (!walk.AtEnd() && walk.Serial() < from) {
        walk.Next();
    }
    // The serial is wrapped in an optional so that both branches of the conditional have a common
    // type.
    return walk.AtEnd() ? std::nullopt : std::optional(walk.Serial());
}

TEST(OccurrenceRule, SkippingLandsWhereTheStepByStepWalkDoes) {
    std::mt19937 random(1225);
    std::uniform_int_distribution<int> yearOf(1753, 2078);
    std::uniform_int_distribution<int> monthOf(1, 12);
    // Days go up to 31 whatever the month, so starts such as 30 February turn up and the
    // shortening to the month's end is tested too.
    std::uniform_int_distribution<int> dayOf(1, 31);
    // The number is cast straight to NotifyKind below, so this range has to follow the values of
    // its enumerators.
    std::uniform_int_distribution<int> kindOf(0, 3);
    std::uniform_int_distribution<std::int32_t> serialOf(Serial(1753, 1, 1), Serial(2078, 12, 31));
    for (int i = 0; i < 5000; ++i) {
        int year = yearOf(random);
        // One start in ten gets a year from 0 to 99, for example 2026 becomes 26, to cover the
        // years that are counted from 1900.
        if (i % 10 == 0) {
            year %= 100;
        }
        const EventRecord event =
            Event(year, monthOf(random), dayOf(random), static_cast<NotifyKind>(kindOf(random)));
        const std::int32_t from = serialOf(random);
        ASSERT_EQ(NextOccurrence(event, from), StepByStep(event, from))
            << WalkDate{event.year, event.month, event.day} << " kind "
            << static_cast<int>(event.notifyKind) << " from " << DateFromSerial(from);
    }
}

TEST(DueWalk, StartAndFirstDueStepInThatOrder) {
    const std::int32_t today = Serial(2026, 12, 22);
    // Ten notice days cover differences of 0 to 9 days. The start is 0 days away and the next week
    // 7, so both are due.
    const auto due = DueOccurrencesOf(Event(2026, 12, 22, NotifyKind::Weekly, 10), today);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0], (DueOccurrence{{2026, 12, 22}, today, 0}));
    EXPECT_EQ(due[1], (DueOccurrence{{2026, 12, 29}, today + 7, 7}));
    // Three days ago with 12 notice days: the step 4 days ahead ends the walk.
    const auto later = DueOccurrencesOf(Event(2026, 12, 19, NotifyKind::Weekly, 12), today);
    // The start is three days past and not due. 2 January is 11 days ahead and would still be
    // within the 12 notice days, but at most one step after the start is reported.
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].daysUntil, 4);
    // 29 February falls on 28 February in a common year.
    const auto leap =
        DueOccurrencesOf(Event(2024, 2, 29, NotifyKind::Yearly, 3), Serial(2027, 2, 27));
    ASSERT_EQ(leap.size(), 1u);
    EXPECT_EQ(leap[0], (DueOccurrence{{2027, 2, 28}, Serial(2027, 2, 28), 1}));
    // The largest difference allowed is noticeDays - 1, here -1, so even an event that falls on
    // today is not due.
    EXPECT_THAT(DueOccurrencesOf(Event(2026, 12, 22, NotifyKind::Once, 0), today), IsEmpty());
}

// The due occurrences as the walk finds them: the start when due, then every step in turn
// until one is due or lies more than a day after today.
std::vector<DueOccurrence> WalkedDue(const EventRecord& event, std::int32_t today) {
    std::vector<DueOccurrence> due;
    const auto isDue = [&](std::int32_t difference) {
        // The comparison is made in floating point without rounding: 1.5 notice days allow
        // differences up to 0.5, which is today only, the same as 1 does.
        return difference >= 0 && difference <= event.noticeDays - 1;
    };
    OccurrenceWalk walk(event);
    // An event without occurrences has no serial to read, so this has to come before the start is
    // examined.
    if (walk.AtEnd()) {
        return due;
    }
    // The start is judged apart from the loop, which calls Next before its first look and so never
    // examines it.
    if (isDue(walk.Serial() - today)) {
        due.push_back({walk.Date(), walk.Serial(), walk.Serial() - today});
    }
    // The jump spares an old weekly event thousands of steps. The loop moves on before it looks,
    // so the step on which the jump leaves the walk is not itself examined.
    walk.SkipBefore(today);
    for (walk.Next(); !walk.AtEnd(); walk.Next()) {
        const std::int32_t difference = walk.Serial() - today;
        if (isDue(difference)) {
            due.push_back({walk.Date(), walk.Serial(), difference});
            break;
        }
        // Differences grow from step to step, so once a step at least two days ahead is not due,
        // no later one can be.
        if (difference > 1) {
            break;
        }
    }
    return due;
}

// The check works out the first step on or after today without walking to it: on every
// awkward start (month ends, 29 February, two-digit and negative years, the ends of the
// serial years) and today (month and year ends, leap days, the end of the two-digit years)
// it must find what the walk finds.
TEST(DueWalk, CheckFindsWhatTheWalkFinds) {
    // With 1900 added, as for the years 96 to 99 in the table, -148 and -147 become 1752 and 1753,
    // one on each side of the first serial year. 99 and 100 lie on the two sides of the two-digit
    // limit.
    const int years[] = {-148, -147, 0,    99,   100,  1752, 1753, 1899, 1900, 1999,
                         2000, 2023, 2024, 2025, 2026, 2027, 2077, 2078, 2079};
    const int months[] = {0, 1, 2, 3, 12, 13};
    const int days[] = {0, 1, 25, 28, 29, 30, 31, 32};
    // The values sit on edges of the rule: 0 allows nothing, 8 just reaches a weekly step 7 days
    // ahead, and 366 just reaches a yearly step 365 days ahead.
    const double noticeDays[] = {0, 1, 1.5, 2, 8, 366};
    const CivilDate todays[] = {{1753, 1, 1},   {1753, 1, 8},   {1899, 12, 30}, {1900, 2, 28},
                                {1900, 3, 1},   {1999, 12, 25}, {1999, 12, 31}, {2000, 1, 1},
                                {2000, 2, 29},  {2000, 3, 1},   {2024, 2, 29},  {2025, 3, 1},
                                {2026, 1, 31},  {2026, 2, 28},  {2026, 4, 30},  {2026, 12, 22},
                                {2026, 12, 31}, {2027, 1, 1},   {2078, 12, 25}, {2078, 12, 31}};
    int held = 0;
    for (const CivilDate& date : todays) {
        const std::int32_t today = Serial(date.year, date.month, date.day);
        // One check serves all events of a day, so an answer that depended on the event asked
        // before would show up as a mismatch.
        const DueCheck check(today);
        for (const NotifyKind kind :
             {NotifyKind::Once, NotifyKind::Yearly, NotifyKind::Monthly, NotifyKind::Weekly}) {
            for (const int year : years) {
                for (const int month : months) {
                    for (const int day : days) {
                        for (const double notice : noticeDays) {
                            const EventRecord event = Event(year, month, day, kind, notice);
                            const DueOccurrences due = check.Of(event);
                            // Copied into a vector so that it can be compared with the walk's
                            // result and printed on failure.
                            const std::vector<DueOccurrence> found(due.begin(), due.end());
                            // The grid makes 437,760 comparisons, so the test stops at the first
                            // mismatch rather than report thousands that share a cause.
                            ASSERT_EQ(found, WalkedDue(event, today))
                                << WalkDate{year, month, day} << " kind " << kind << " notice "
                                << notice << " today " << date;
                            held += static_cast<int>(found.size());
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(held, 10000);  // the grid reaches due steps, not only empty answers
}

TEST(DueWalk, DueEventsKeepsRecordOrder) {
    const std::int32_t today = Serial(2026, 12, 22);
    // The third record falls on today and the first on tomorrow, so sorting by nearness would swap
    // them. The second is long past and drops out.
    const std::vector<EventRecord> records{Event(2026, 12, 23, NotifyKind::Once, 3),
                                           Event(2026, 1, 1, NotifyKind::Once, 3),
                                           Event(2025, 12, 22, NotifyKind::Yearly, 1)};
    const auto due = DueEvents(records, today);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].recordIndex, 0u);
    EXPECT_EQ(due[0].occurrence.daysUntil, 1);
    // The index is the position in the input, so the dropped record leaves a gap: 0, then 2.
    EXPECT_EQ(due[1].recordIndex, 2u);
    EXPECT_EQ(due[1].occurrence.date, (WalkDate{2026, 12, 22}));
}

// The dates worked out per kind for a range of years, and for each month on its own, are the
// walk's dates in those years, for awkward random starts and ranges reaching past both ends
// of the serial years.
TEST(OccurrenceRule, OccurrencesInYearsAreTheWalksDatesInThoseYears) {
    const std::vector<EventRecord> events =
        test::AwkwardRandomEvents(1500, {.seed = 4711, .crowdPercent = 5});
    // The range from 2079 lies wholly past the last serial year and the one from 5 to 20 wholly
    // before the first, so both must give nothing at all.
    const struct {
        int firstYear;
        int lastYear;
    } ranges[] = {{2021, 2031}, {1748, 1758}, {2070, 2085}, {1990, 1990}, {2079, 2090}, {5, 20}};
    for (const EventRecord& event : events) {
        for (const auto& range : ranges) {
            std::vector<WalkDate> walked;
            // Stopping at the first year beyond the range is enough because the walk's dates only
            // go forward.
            for (OccurrenceWalk walk(event); !walk.AtEnd() && walk.Date().year <= range.lastYear;
                 walk.Next()) {
                // Starts before the first serial year are expected to give nothing here, although
                // a two-digit start does have a walk: one in the year 10 would otherwise put dates
                // into the range from 5 to 20.
                if (walk.Date().year >= range.firstYear && event.year >= kFirstSerialYear) {
                    walked.push_back(walk.Date());
                }
            }
            std::vector<WalkDate> worked;
            ForEachOccurrenceInYears(event.notifyKind, {event.year, event.month, event.day},
                                     range.firstYear, range.lastYear,
                                     [&worked](const WalkDate& date) { worked.push_back(date); });
            // The vectors are compared in order, so a repeated or misplaced date fails just as a
            // missing one does.
            ASSERT_EQ(worked, walked)
                << "start " << event.year << "-" << event.month << "-" << event.day << " "
                << event.notifyWord << ", years " << range.firstYear << ".." << range.lastYear;
            // And month by month, each month worked out on its own.
            std::vector<WalkDate> byMonth;
            // Joining the months must give the same list, so a weekly date near a month's end that
            // is reported by both months, or by neither, fails here.
            for (int year = range.firstYear; year <= range.lastYear; ++year) {
                for (int month = 1; month <= 12; ++month) {
                    ForEachOccurrenceInMonth(
                        event.notifyKind, {event.year, event.month, event.day}, year, month,
                        [&byMonth](const WalkDate& date) { byMonth.push_back(date); });
                }
            }
            ASSERT_EQ(byMonth, walked)
                << "start " << event.year << "-" << event.month << "-" << event.day << " "
                << event.notifyWord << " month by month, years " << range.firstYear << ".."
                << range.lastYear;
        }
    }
}

}  // namespace
}  // namespace tallimo::core
