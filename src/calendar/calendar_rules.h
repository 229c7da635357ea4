#pragma once
// The calendar's day count and the weekday of a month's first day. Months count 1..12,
// weekdays 1 = Sunday .. 7 = Saturday; leap years and month lengths are common/dates.h's.

#include <cstdint>

namespace tallimo::calendar {

// A running day count that grows by one from each day to the next, month lengths and leap
// years included, for year >= 1 and month 1..12 (day may run past its month's end and counts
// on). FirstWeekday takes it modulo 7; the weekly expansion uses differences of it.
std::int32_t CalendarDayCount(int month, int day, int year);

// The weekday (1 = Sunday .. 7 = Saturday) of day 1 of month in year, year >= 1.
int FirstWeekday(int month, int year);

}  // namespace tallimo::calendar
