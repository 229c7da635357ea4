#pragma once
// The calendar's date rules: leap years, month lengths and the weekday of a month's first
// day. Months count 1..12, weekdays 1 = Sunday .. 7 = Saturday.

#include <cstdint>

namespace tallimo::calendar {

// Divisible by 4 and not by 100, or divisible by 400.
bool IsLeapYear(int year);

// 30 for April, June, September and November; 28 or 29 for February; 31 otherwise (any
// month number outside 2, 4, 6, 9 and 11 counts as 31).
int DaysInMonth(int month, int year);

// A running day count that grows by one from each day to the next, month lengths and leap
// years included, for year >= 1 and month 1..12 (day may run past its month's end and counts
// on). FirstWeekday takes it modulo 7; the weekly expansion uses differences of it.
std::int32_t CalendarDayCount(int month, int day, int year);

// The weekday (1 = Sunday .. 7 = Saturday) of day 1 of month in year, year >= 1.
int FirstWeekday(int month, int year);

}  // namespace tallimo::calendar
