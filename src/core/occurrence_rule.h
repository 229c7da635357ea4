#pragma once
// When an event occurs: the one rule both programs and every command use.
//
// An event's occurrences are the dates its notify kind steps to, beginning with the start
// date as read (month, day, year):
// - once: the start date only;
// - yearly: year + 1 at each step, month and day kept;
// - monthly: month + 1 at each step (after 12 comes 1 of the next year), day kept;
// - weekly: seven days on at each step.
// A day its month lacks falls on the month's last day, as a person means "on the 31st": a
// monthly event on the 31st occurs on 30 April and 28 or 29 February, a yearly 29 February
// on 28 February of a common year (the walk keeps the day for the months after). A year below
// 100 is 1900 + year. A start whose month is not 1..12 or day not 1..31 has no occurrences,
// and the walk ends at the first date outside the serial years 1753..2078, so a two-digit
// year's walk ends at the year 100.
//
// An event whose extras hold rule=, skip=, end= or status= items occurs as
// core/event_schedule.h says, in every program alike: the walk, the due check and the
// calendar's placing follow its schedule in place of the kind.
//
// Promises: a walk never goes backwards (each step falls on a later day than the one before),
// SkipBefore never passes a step at or after the day it is given, and OccursOn gives the same
// answer as walking from the start one step at a time.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>

#include "common/dates.h"
#include "common/event_record.h"
#include "core/event_schedule.h"

namespace tallimo::core {

// An occurrence's date: the year as read, the day inside its month.
struct WalkDate {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const WalkDate&, const WalkDate&) = default;
};

std::ostream& operator<<(std::ostream& os, const WalkDate& date);

// One event's occurrences, one at a time, from its start date on.
class OccurrenceWalk {
  public:
    explicit OccurrenceWalk(const EventRecord& event);

    // No occurrence left: the start was not a calendar day or the walk left the serial years.
    bool AtEnd() const { return !serial_; }
    // The current occurrence's date (year as read, the day it falls on in its month).
    WalkDate Date() const { return {date_.year, date_.month, std::min(date_.day, length_)}; }
    // The day the current occurrence falls on; only while !AtEnd().
    std::int32_t Serial() const { return *serial_; }
    // True for the start date, before the first Next().
    bool AtStart() const { return atStart_; }

    // Steps to the next occurrence; a once event's walk ends.
    void Next();
    // Moves over occurrences that fall more than a week before `serial`, landing on one a
    // step-by-step walk would also reach, so a walk from a start decades back costs no more
    // than one from last month. Never lands at or after `serial`.
    void SkipBefore(std::int32_t serial);

  private:
    void Settle();
    void SettleScheduled(std::optional<std::int32_t> serial);

    NotifyKind kind_;
    WalkDate date_;    // as walked: a monthly or yearly day kept past a shorter month's end
    int length_ = 31;  // of date_'s month
    std::optional<std::int32_t> serial_;
    bool atStart_ = true;
    // For an event whose extras change its dates (core/event_schedule.h); its year is taken
    // as written, so a two-digit year has none.
    std::optional<ScheduledWalk> scheduled_;
};

// The walk's dates whose year lies in firstYear..lastYear, in order: what an OccurrenceWalk
// from `start` reaches in those years, worked out per kind instead of stepped from the start,
// so that placing every event of a large file over a window of years stays cheap. A start
// outside the serial years, or not a calendar day, has none here.
template <typename OnDate>
void ForEachOccurrenceInYears(NotifyKind kind, const WalkDate& start, int firstYear, int lastYear,
                              OnDate&& onDate) {
    const int year = start.year;
    const int month = start.month;
    const int day = start.day;
    lastYear = std::min(lastYear, kLastSerialYear);
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < kFirstSerialYear ||
        year > lastYear || firstYear > lastYear) {
        return;
    }
    // Day 28 and below is in every month, which spares most month-length look-ups.
    const auto inMonth = [day](int y, int m) {
        return day <= 28 ? day : std::min(day, DaysInMonth(y, Month{m}));
    };
    switch (kind) {
        case NotifyKind::Once:
            if (year >= firstYear) {
                onDate(WalkDate{year, month, inMonth(year, month)});
            }
            return;
        case NotifyKind::Yearly:
            for (int y = std::max(year, firstYear); y <= lastYear; ++y) {
                onDate(WalkDate{y, month, inMonth(y, month)});
            }
            return;
        case NotifyKind::Monthly:
            for (int y = std::max(year, firstYear); y <= lastYear; ++y) {
                for (int m = y == year ? month : 1; m <= 12; ++m) {
                    onDate(WalkDate{y, m, inMonth(y, m)});
                }
            }
            return;
        case NotifyKind::Weekly:
            break;
    }
    WalkDate date{year, month, inMonth(year, month)};
    if (year < firstYear) {
        // Every step lies a whole number of weeks after the start: land on the first one in
        // the first year.
        const std::int32_t serial = SerialOfDate(year, month, date.day);
        const std::int32_t yearStart = SerialOfDate(firstYear, 1, 1);
        const CivilDate landed = DateFromSerial(serial + (yearStart - serial + 6) / 7 * 7);
        date = {landed.year, landed.month, landed.day};
    }
    int length = DaysInMonth(date.year, Month{date.month});
    while (date.year <= lastYear) {
        onDate(date);
        date.day += 7;
        if (date.day > length) {
            date.day -= length;
            if (++date.month > 12) {
                date.month = 1;
                ++date.year;
            }
            length = DaysInMonth(date.year, Month{date.month});
        }
    }
}

// The walk's dates in one month (year, month) of the serial years, in order: what
// ForEachOccurrenceInYears gives in that month, worked out for the month alone rather than
// through its year, for the calendar's first month on the screen.
template <typename OnDate>
void ForEachOccurrenceInMonth(NotifyKind kind, const WalkDate& start, int year, int month,
                              OnDate&& onDate) {
    if (start.month < 1 || start.month > 12 || start.day < 1 || start.day > 31 ||
        start.year < kFirstSerialYear || year > kLastSerialYear || start.year > year || month < 1 ||
        month > 12) {
        return;
    }
    const int length = DaysInMonth(year, Month{month});
    const int day = std::min(start.day, length);
    switch (kind) {
        case NotifyKind::Once:
            if (start.year == year && start.month == month) {
                onDate(WalkDate{year, month, day});
            }
            return;
        case NotifyKind::Yearly:
            if (start.month == month) {
                onDate(WalkDate{year, month, day});
            }
            return;
        case NotifyKind::Monthly:
            if (start.year < year || start.month <= month) {
                onDate(WalkDate{year, month, day});
            }
            return;
        case NotifyKind::Weekly: {
            // Every occurrence lies a whole number of weeks after the day the start falls on.
            std::int32_t serial =
                SerialOfDate(start.year, start.month,
                             std::min(start.day, DaysInMonth(start.year, Month{start.month})));
            const std::int32_t monthFirst = SerialOfDate(year, month, 1);
            if (serial < monthFirst) {
                serial += (monthFirst - serial + 6) / 7 * 7;
            }
            for (; serial < monthFirst + length; serial += 7) {
                onDate(WalkDate{year, month, serial - monthFirst + 1});
            }
            return;
        }
    }
}

// The event has an occurrence on the day `serial`.
bool OccursOn(const EventRecord& event, std::int32_t serial);

// The first occurrence on or after `serial`, if the walk reaches one.
std::optional<std::int32_t> NextOccurrence(const EventRecord& event, std::int32_t serial);

}  // namespace tallimo::core
