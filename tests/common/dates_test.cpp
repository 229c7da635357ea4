/*
 * Pins the date functions to known values, then checks them day by day over the whole accepted
 * range. Two ways of counting days are covered, a date serial that is 0 on 30 December 1899 and a
 * Julian day number; both are turned into dates and back, and compared with each other. The fixed
 * tables hold the corners, while the long loops take their bounds from DateSerial itself and so
 * depend on 1 January 1753 and 31 December 2078 being accepted. Leap years, month lengths, names
 * and date texts have small tables of their own.
 */
#include "common/dates.h"

#include <gtest/gtest.h>

namespace tallimo {
namespace {

// An empty serial means that the arguments must be refused.
struct SerialCase {
    int year, month, day;
    std::optional<std::int32_t> serial;
};

// The range is judged on the resulting date, not on the arguments as given. Month and day count on
// from the first: 1995-2-31 starts at 1 February, serial 34731, and adds 30 days, which gives
// 34761, or 3 March, as that February has 28 days.
TEST(DateSerial, BuildsWithRollOverAndRange) {
    const SerialCase cases[] = {
        {1899, 12, 30, 0},
        {1899, 12, 31, 1},
        {1900, 1, 1, 2},
        {1995, 1, 6, 34705},
        {2000, 1, 1, 36526},
        {95, 1, 6, 34705},      // a two-digit year is 1900 + year
        {0, 1, 1, 2},           // year 0 is 1900
        {1995, 2, 29, 34759},   // 29 February of a common year is 1 March
        {1995, 2, 31, 34761},   // 31 February is 3 March
        {1995, 13, 1, 35065},   // month 13 is January of the next year
        {1994, 25, 1, 35065},   // two years on
        {1995, 1, 0, 34699},    // day 0 is the last day of the month before
        {1995, 0, 31, 34699},   // month 0 is December of the year before
        {1995, 1, 366, 35065},  // days roll across the year end
        {1753, 1, 1, -53688},
        {1752, 12, 31, std::nullopt},
        {1752, 13, 1, -53688},  // rolls into the range
        {2078, 12, 31, 65380},
        {2078, 12, 32, std::nullopt},  // rolls out of the range
        {2079, 1, 1, std::nullopt},
        {100, 1, 1, std::nullopt},  // only years below 100 get 1900 added
        {99, 12, 31, DateSerial(1999, 12, 31)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateSerial(c.year, c.month, c.day), c.serial)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

// 2147483647 months are some 178956970 years, and the days in those do not fit 32 bits, so a
// result computed in plain int would overflow before it could be compared with the range.
TEST(DateSerial, ExtremeArgumentsGiveNothingWithoutOverflow) {
    EXPECT_EQ(DateSerial(2000, 2147483647, 1), std::nullopt);
    // The smallest int is written as a difference because 2147483648 does not fit an int, so
    // negating it would give a wider type.
    EXPECT_EQ(DateSerial(2000, -2147483647 - 1, 1), std::nullopt);
    EXPECT_EQ(DateSerial(2000, 1, 2147483647), std::nullopt);
    EXPECT_EQ(DateSerial(32767, 1, 1), std::nullopt);
    EXPECT_EQ(DateSerial(-32768, 1, 1), std::nullopt);
}

// ASSERT rather than EXPECT stops at the first bad day; a systematic error would otherwise report
// up to 119069 of them.
TEST(DateSerial, InverseAndWeekdayAgreeOverTheWholeRange) {
    const std::int32_t first = *DateSerial(1753, 1, 1);
    const std::int32_t last = *DateSerial(2078, 12, 31);
    // One day below the range: DateSerial refuses this date, but DateFromSerial still has to give
    // it, so that the first pass has a day to compare with.
    CivilDate previous = DateFromSerial(first - 1);
    for (std::int32_t serial = first; serial <= last; ++serial) {
        const CivilDate date = DateFromSerial(serial);
        ASSERT_EQ(DateSerial(date.year, date.month, date.day), serial) << date;
        ASSERT_GE(date.day, 1);
        ASSERT_LE(date.day, DaysInMonth(date.year, Month{date.month})) << date;
        ASSERT_LT(previous, date);
        // Modulo 7 turns Saturday's 7 into 0, which closes the week: after Saturday, (7 + 1) % 7
        // is 1, Sunday.
        ASSERT_EQ(WeekdayOfSerial(serial) % 7, (WeekdayOfSerial(serial - 1) + 1) % 7);
        previous = date;
    }
}

TEST(DateSerial, KnownWeekdays) {
    EXPECT_EQ(WeekdayOfSerial(0), 7);                        // 30 December 1899, Saturday
    EXPECT_EQ(WeekdayOfSerial(2), 2);                        // 1 January 1900, Monday
    EXPECT_EQ(WeekdayOfSerial(*DateSerial(2000, 1, 1)), 7);  // Saturday
    EXPECT_EQ(WeekdayOfSerial(*DateSerial(1995, 1, 1)), 1);  // Sunday
    // The serial here is -53688. In C++ the remainder of a negative number is negative, so the
    // plain formula (serial + 6) % 7 + 1 would give -5 instead of 2.
    EXPECT_EQ(WeekdayOfSerial(*DateSerial(1753, 1, 1)), 2);  // Monday
    EXPECT_EQ(DateFromSerial(0), (CivilDate{1899, 12, 30}));
    EXPECT_EQ(DateFromSerial(2), (CivilDate{1900, 1, 1}));
}

struct DayNumberCase {
    int year, month, day;
    std::int32_t dayNumber;
    int weekday;
};

// Some of these dates, such as 15 October 1582, lie before the first one DateSerial accepts, so
// day numbers are not bound to its range. Weekdays run from 1 for Sunday to 7 for Saturday, as for
// serials.
TEST(JulianDayNumber, KnownDates) {
    const DayNumberCase cases[] = {
        {2000, 1, 1, 2451545, 7},   {1995, 1, 1, 2449719, 1},   {1995, 1, 6, 2449724, 6},
        {1900, 1, 1, 2415021, 2},   {1858, 11, 17, 2400001, 4}, {1753, 1, 1, 2361331, 2},
        {2078, 12, 31, 2480399, 7}, {1582, 10, 15, 2299161, 6}, {2003, 5, 10, 2452770, 7},
        {2049, 12, 31, 2469807, 6}, {2050, 1, 1, 2469808, 7},
    };
    for (const auto& c : cases) {
        const CivilDate date{c.year, c.month, c.day};
        EXPECT_EQ(JulianDayNumber(c.year, c.month, c.day), c.dayNumber) << date;
        EXPECT_EQ(DateFromJulianDayNumber(c.dayNumber), date) << c.dayNumber;
        EXPECT_EQ(WeekdayOfJulianDayNumber(c.dayNumber), c.weekday) << date;
    }
}

TEST(JulianDayNumber, AgreesWithTheDateSerialOverTheWholeRange) {
    // 30 December 1899 has day number 2415019 and serial 0.
    for (std::int32_t serial = *DateSerial(1753, 1, 1); serial <= *DateSerial(2078, 12, 31);
         ++serial) {
        const CivilDate date = DateFromSerial(serial);
        ASSERT_EQ(JulianDayNumber(date.year, date.month, date.day), serial + 2415019) << date;
        ASSERT_EQ(DateFromJulianDayNumber(serial + 2415019), date);
        ASSERT_EQ(WeekdayOfJulianDayNumber(serial + 2415019), WeekdayOfSerial(serial)) << date;
    }
}

// Century years are leap years only when 400 divides them: 2000 is one, 1900 and 2100 are not.
// Months 0 and 13 have no days, so a day check against them fails without a separate month check.
TEST(Calendar, LeapYearsAndMonthLengths) {
    struct {
        int year;
        bool leap;
    } years[] = {{1900, false}, {2000, true}, {1996, true}, {1995, false},
                 {2100, false}, {1752, true}, {2078, false}};
    for (const auto& y : years) {
        EXPECT_EQ(IsLeapYear(y.year), y.leap) << y.year;
    }
    struct {
        int year, month, days;
    } months[] = {{1995, 1, 31}, {1995, 2, 28}, {1996, 2, 29}, {1900, 2, 28},  {2000, 2, 29},
                  {1995, 4, 30}, {1995, 6, 30}, {1995, 9, 30}, {1995, 11, 30}, {1995, 12, 31},
                  {1995, 7, 31}, {1995, 8, 31}, {1995, 0, 0},  {1995, 13, 0}};
    for (const auto& m : months) {
        EXPECT_EQ(DaysInMonth(m.year, Month{m.month}), m.days) << m.year << "-" << m.month;
    }
}

TEST(Names, MonthsAndWeekdays) {
    EXPECT_EQ(MonthName(1), "January");
    EXPECT_EQ(MonthName(2), "February");
    EXPECT_EQ(MonthName(9), "September");
    EXPECT_EQ(MonthName(12), "December");
    EXPECT_EQ(MonthName(0), "");
    EXPECT_EQ(MonthName(13), "");
    EXPECT_EQ(WeekdayName(1), "Sunday");
    EXPECT_EQ(WeekdayName(4), "Wednesday");
    EXPECT_EQ(WeekdayName(7), "Saturday");
    EXPECT_EQ(WeekdayName(0), "");
    EXPECT_EQ(WeekdayName(8), "");
}

// Two digits refers to the month and the day; the year keeps four in both forms.
TEST(DateTexts, TwoDigitAndShortForms) {
    struct {
        CivilDate date;
        const char* twoDigit;
        const char* shortForm;
    } cases[] = {
        {{1995, 1, 6}, "01-06-1995", "1-6-1995"},
        {{2078, 12, 31}, "12-31-2078", "12-31-2078"},
        {{2003, 10, 9}, "10-09-2003", "10-9-2003"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTextTwoDigit(c.date), c.twoDigit);
        EXPECT_EQ(DateTextShort(c.date), c.shortForm);
    }
}

}  // namespace
}  // namespace tallimo
