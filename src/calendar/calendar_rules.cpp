/*
 * Turns a date into a running day number by plain arithmetic, then reduces that number modulo 7 to
 * give the weekday on which a month begins.
 */
#include "calendar/calendar_rules.h"

#include <string_view>

#include "common/dates.h"

namespace tallimo::calendar {

namespace {

// Days from the 28th of each month's predecessor, read as twelve two-digit numbers.
constexpr std::string_view kMonthOffsets = "000303060811131619212426";

std::int32_t MonthOffset(int month) {
    const auto at = static_cast<std::size_t>((month - 1) * 2);
    return (kMonthOffsets[at] - '0') * 10 + (kMonthOffsets[at + 1] - '0');
}

}  // namespace

std::int32_t CalendarDayCount(int month, int day, int year) {
    const std::int32_t y = year;
    std::int32_t n = 365 * y - (y - 1) / 100 + (y - 1) / 4 + (y - 1) / 400 + 2;
    if (IsLeapYear(year) && month > 2) {
        ++n;
    }
    n += 28 * month + MonthOffset(month);
    return n + day - 1;
}

int FirstWeekday(int month, int year) {
    // 1 January 1995 counts as 728688, remainder 2; adding 6 gives 8, which folds back to 1,
    // Sunday. A remainder of 1 stays at 7.
    int weekday = static_cast<int>(CalendarDayCount(month, 1, year) % 7) + 6;
    if (weekday > 7) {
        weekday -= 7;
    }
    return weekday;
}

}  // namespace tallimo::calendar
