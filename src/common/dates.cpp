/*
 * Converts dates to day counts and back, and derives weekdays, names and date texts from them. The
 * ways back from a serial or a Julian Day Number share one routine, since both counts differ from
 * days since 1970 by a constant. Serials are made with the header's table arithmetic instead, and
 * compile-time checks hold the two methods together.
 */
#include "common/dates.h"

#include <array>
#include <cstdio>

namespace tallimo {
namespace {

// Floor division and modulo, so dates before the epochs come out right.
constexpr long long FloorDiv(long long a, long long b) {
    // C++ division rounds towards zero, so a remainder with unlike signs needs one taken off: -1
    // by 12 gives -1, and FloorMod then gives 11.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
constexpr long long FloorMod(long long a, long long b) {
    return a - FloorDiv(a, b) * b;
}

// Days since 1 January 1970 of a proleptic Gregorian date (month 1..12).
constexpr long long DaysFromCivil(long long year, long long month, long long day) {
    // Years run from March, so a leap day comes last. 1 January 1970 becomes year 1969, month 10,
    // with 306 days before it, and the result is 0.
    year -= month <= 2 ? 1 : 0;
    const long long era = FloorDiv(year, 400);
    const long long yearOfEra = year - era * 400;
    const long long shiftedMonth = month > 2 ? month - 3 : month + 9;
    const long long dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

constexpr CivilDate CivilFromDays(long long days) {
    days += 719468;
    const long long era = FloorDiv(days, 146097);
    const long long dayOfEra = days - era * 146097;
    // The corrections take leap days out before dividing by 365. Day 146096, the last of an era,
    // becomes 145999 and gives year 399; without the last term it would give 400.
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const long long month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return CivilDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

constexpr long long kSerialEpoch = DaysFromCivil(1899, 12, 30);
// The first and last day of the serial years; serials grow with the date, so a date lies in
// those years exactly when its serial lies between these.
constexpr long long kFirstSerial = SerialOfDate(kFirstSerialYear, 1, 1);
constexpr long long kLastSerial = SerialOfDate(kLastSerialYear, 12, 31);
static_assert(SerialOfDate(1899, 12, 30) == 0 && SerialOfDate(1900, 1, 1) == 2);
// Ties SerialOfDate to the March-based formula, which DateFromSerial relies on to undo a serial.
static_assert(SerialOfDate(2026, 12, 25) == DaysFromCivil(2026, 12, 25) - kSerialEpoch);
// The Julian Day Number of 1 January 1970.
constexpr long long kUnixEpochDayNumber = 2440588;

}  // namespace

std::ostream& operator<<(std::ostream& os, const CivilDate& date) {
    return os << date.year << '-' << date.month << '-' << date.day;
}

std::optional<std::int32_t> DateSerial(int year, int month, int day) {
    // The century is added before months roll over, so year 99 with month 13 is January 2000.
    long long fullYear = year < 100 ? 1900LL + year : year;
    // Month 13 is January of the next year, month 0 December of the one before.
    fullYear += FloorDiv(static_cast<long long>(month) - 1, 12);
    const long long normalMonth = FloorMod(static_cast<long long>(month) - 1, 12) + 1;
    // Keep the arithmetic far from overflow; such years are refused below anyway.
    if (fullYear < kFirstSerialYear - 1000 || fullYear > kLastSerialYear + 1000) {
        return std::nullopt;
    }
    // Counting from the first of the month lets the day run past either end: 29 February 2023
    // gives 1 March, and day 0 the last day of the month before.
    const long long serial =
        SerialOfDate(static_cast<int>(fullYear), static_cast<int>(normalMonth), 1) +
        static_cast<long long>(day) - 1;
    // The finished serial is tested, not the year, because the day can carry the date out: 32
    // December 2078 is refused.
    if (serial < kFirstSerial || serial > kLastSerial) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(serial);
}

CivilDate DateFromSerial(std::int32_t serial) {
    return CivilFromDays(serial + kSerialEpoch);
}

int WeekdayOfSerial(std::int32_t serial) {
    // Serial 1, 31 December 1899, was a Sunday.
    return static_cast<int>(FloorMod(static_cast<long long>(serial) - 1, 7)) + 1;
}

// Unlike DateSerial, this neither rolls months over nor adds 1900 to short years. 1 January 1970
// gives 693960 + 25202 + 306 + 1 + 1721119 = 2440588.
std::int32_t JulianDayNumber(int year, int month, int day) {
    long long y = year;
    long long m = month;
    if (m > 2) {
        m -= 3;
    } else {
        m += 9;
        y -= 1;
    }
    const long long century = FloorDiv(y, 100);
    const long long yearOfCentury = y - 100 * century;
    return static_cast<std::int32_t>(FloorDiv(146097 * century, 4) +
                                     FloorDiv(1461 * yearOfCentury, 4) + (153 * m + 2) / 5 + day +
                                     1721119);
}

CivilDate DateFromJulianDayNumber(std::int32_t dayNumber) {
    return CivilFromDays(dayNumber - kUnixEpochDayNumber);
}

int WeekdayOfJulianDayNumber(std::int32_t dayNumber) {
    // Day number 0 fell on a Monday.
    return static_cast<int>(FloorMod(static_cast<long long>(dayNumber) + 1, 7)) + 1;
}

const std::string& MonthName(int month) {
    static const std::array<std::string, 13> kNames = {
        "",     "January", "February",  "March",   "April",    "May",     "June",
        "July", "August",  "September", "October", "November", "December"};
    // Entry 0 answers for numbers out of range, which keeps the index inside the table. The table
    // is static, so the returned reference outlives the call.
    return kNames[(month >= 1 && month <= 12) ? static_cast<std::size_t>(month) : 0];
}

const std::string& WeekdayName(int weekday) {
    static const std::array<std::string, 8> kNames = {
        "", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return kNames[(weekday >= 1 && weekday <= 7) ? static_cast<std::size_t>(weekday) : 0];
}

std::string DateTextTwoDigit(const CivilDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
    return text;
}

std::string DateTextShort(const CivilDate& date) {
    char text[40];
    std::snprintf(text, sizeof text, "%d-%d-%d", date.month, date.day, date.year);
    return text;
}

}  // namespace tallimo
