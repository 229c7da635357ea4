#pragma once
// Date conventions both programs share: the date serial (30 December 1899 = 0), the Julian
// Day Number, weekday numbers (1 = Sunday), English names and the two date texts.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace tallimo {

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
    friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

// Prints year-month-day, for test output.
std::ostream& operator<<(std::ostream& os, const CivilDate& date);

inline constexpr int kFirstSerialYear = 1753;
inline constexpr int kLastSerialYear = 2078;

// The serial of a date built with roll-over (month 13 is January of the next year, 29
// February of a common year is 1 March; a year below 100 is 1900 + year). Nothing when the
// resulting date lies outside 1753..2078.
std::optional<std::int32_t> DateSerial(int year, int month, int day);
// The date of a serial (inverse of DateSerial).
CivilDate DateFromSerial(std::int32_t serial);
// 1 = Sunday .. 7 = Saturday.
int WeekdayOfSerial(std::int32_t serial);

// Julian Day Number by the Gregorian formula with the additive constant 1721119, from the
// full year.
std::int32_t JulianDayNumber(int year, int month, int day);
CivilDate DateFromJulianDayNumber(std::int32_t dayNumber);
// 1 = Sunday .. 7 = Saturday.
int WeekdayOfJulianDayNumber(std::int32_t dayNumber);

// Leap years of the Gregorian calendar. Inline: the calendar's placing loops call these for
// every occurrence.
constexpr bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
// A month number (1..12) as a type of its own, so that a year and a month cannot change
// places in a call: DaysInMonth(year, Month{month}).
enum class Month : int {};

// 28 to 31 for months 1..12 of a full year; 0 for any other month.
constexpr int DaysInMonth(int year, Month monthOfYear) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int month = static_cast<int>(monthOfYear);
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The serial of a date of a full year from 1 on, month 1..12, day 1..31 (a day past the
// month's end rolls into the next month): DateSerial's arithmetic without its checks, for
// loops that already know their dates lie in the serial years.
constexpr std::int32_t SerialOfDate(int year, int month, int day) {
    constexpr std::int32_t kDaysBeforeMonth[12] = {0,   31,  59,  90,  120, 151,
                                                   181, 212, 243, 273, 304, 334};
    constexpr std::int32_t kDaysBefore30December1899 = 693593;
    const int before = year - 1;
    return before * 365 + before / 4 - before / 100 + before / 400 + kDaysBeforeMonth[month - 1] +
           (month > 2 && IsLeapYear(year) ? 1 : 0) + day - 1 - kDaysBefore30December1899;
}

// "January".."December" for 1..12; "Sunday".."Saturday" for 1..7; empty text otherwise.
const std::string& MonthName(int month);
const std::string& WeekdayName(int weekday);

// Today's date text as the system clock gives it: mm-dd-yyyy.
std::string DateTextTwoDigit(const CivilDate& date);
// A date handed to the calendar: m-d-yyyy without leading zeros.
std::string DateTextShort(const CivilDate& date);

}  // namespace tallimo
