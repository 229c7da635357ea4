/*
 * Checks the calendar's date arithmetic in two ways: against picked months and years whose answers
 * are written out here, and, for weekdays, against std::chrono month by month over 2500 years. The
 * tables hold the edge cases, such as century years, year 1 and day counts that cross a month or
 * year end. Weekdays are numbered from 1 for Sunday to 7 for Saturday.
 */
#include "calendar/calendar_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "common/dates.h"

namespace tallimo::calendar {
namespace {

struct MonthCase {
    int month;
    int year;
    int firstWeekday;
    int days;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show a failing
// parameter as 2000-1.
void PrintTo(const MonthCase& c, std::ostream* os) {
    *os << c.year << "-" << c.month;
}

class MonthRulesTest : public ::testing::TestWithParam<MonthCase> {};

TEST_P(MonthRulesTest, FirstWeekdayAndLength) {
    const MonthCase& c = GetParam();
    EXPECT_EQ(FirstWeekday(c.month, c.year), c.firstWeekday);
    // DaysInMonth takes the year first and wants a Month, while FirstWeekday takes a plain month
    // number first.
    EXPECT_EQ(DaysInMonth(c.year, Month{c.month}), c.days);
}

INSTANTIATE_TEST_SUITE_P(KnownMonths, MonthRulesTest,
                         ::testing::Values(MonthCase{1, 2000, 7, 31},  // Saturday
                                           MonthCase{2, 2000, 3, 29},  // Tuesday, leap year
                                           MonthCase{3, 2000, 4, 31},  // Wednesday
                                           MonthCase{2, 1900, 5, 28},  // not a leap year
                                           MonthCase{2, 2015, 1, 28},  // fits four rows
                                           MonthCase{2, 1996, 5, 29}, MonthCase{4, 1995, 7, 30},
                                           MonthCase{6, 1995, 5, 30}, MonthCase{9, 1995, 6, 30},
                                           MonthCase{11, 1995, 4, 30}, MonthCase{12, 1995, 6, 31},
                                           MonthCase{1, 1, 2, 31}));  // year 1 began on a Monday

TEST(LeapYearTest, CenturiesAreLeapOnlyEveryFourHundredYears) {
    struct Case {
        int year;
        bool leap;
    };
    for (const Case c : {Case{1995, false}, Case{1996, true}, Case{1900, false}, Case{2000, true},
                         Case{2100, false}, Case{2400, true}, Case{4, true}, Case{1, false}}) {
        EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
    }
}

// The weekday arithmetic against the standard library's proleptic Gregorian calendar, over
// every month the calendar can show and well beyond.
TEST(FirstWeekdayTest, AgreesWithTheCivilCalendarFromYear1To2500) {
    using namespace std::chrono;
    for (int y = 1; y <= 2500; ++y) {
        for (int m = 1; m <= 12; ++m) {
            const weekday expected{sys_days{year{y} / month{static_cast<unsigned>(m)} / 1}};
            // c_encoding() runs from 0 for Sunday to 6 for Saturday, hence the added 1. ASSERT
            // ends the sweep at the first mismatch, so one wrong rule cannot print up to 30,000
            // failures.
            ASSERT_EQ(FirstWeekday(m, y), static_cast<int>(expected.c_encoding()) + 1)
                << m << "/" << y;
        }
    }
}

TEST(CalendarDayCountTest, CountsOnAcrossMonthAndYearEnds) {
    struct Case {
        int month1, day1, year1, month2, day2, year2;
        int difference;
    };
    // From 1900 to 1990 there are 90 * 365 = 32,850 days plus 22 leap days (1904 to 1988), which
    // makes 32,872. 31 April counts as the day after 30 April, the same as 1 May, so that
    // difference is 0.
    for (const Case c : {Case{1, 31, 1995, 2, 1, 1995, 1}, Case{2, 28, 1995, 3, 1, 1995, 1},
                         Case{2, 28, 1996, 3, 1, 1996, 2}, Case{12, 31, 1995, 1, 1, 1996, 1},
                         Case{1, 1, 1900, 1, 1, 1990, 32872}, Case{4, 31, 1995, 5, 1, 1995, 0}}) {
        EXPECT_EQ(CalendarDayCount(c.month2, c.day2, c.year2) -
                      CalendarDayCount(c.month1, c.day1, c.year1),
                  c.difference)
            << c.month1 << "/" << c.day1 << "/" << c.year1;
    }
}

}  // namespace
}  // namespace tallimo::calendar
