#pragma once
// When an event occurs: the one rule both programs and every command use.
//
// An event's occurrences are the dates its notify kind steps to, beginning with the start
// date as read (month, day, year):
// - once: the start date only;
// - yearly: year + 1 at each step, month and day kept;
// - monthly: month + 1 at each step (after 12 comes 1 of the next year), day kept;
// - weekly: day + 7 at each step; past the month's end the day moves into the next month.
// A walk date keeps a day its month may lack (31 April, 29 February of a common year); the
// day it falls on is its date serial with roll-over (1 May, 1 March), and a year below 100 is
// 1900 + year. A start whose month is not 1..12 or day not 1..31 has no occurrences, and the
// walk ends at the first date outside the serial years 1753..2078, so a two-digit year's
// walk ends at the year 100.
//
// Promises: a walk never goes backwards (each step falls on a later day than the one before),
// SkipBefore never passes a step at or after the day it is given, and OccursOn gives the same
// answer as walking from the start one step at a time.

#include <cstdint>
#include <optional>
#include <ostream>

#include "common/event_record.h"

namespace tallimo::core {

// A date as the walk keeps it: the year as read, the day possibly past its month's end.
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
    // The current occurrence as walked (year as read, day possibly past the month's end).
    const WalkDate& Date() const { return date_; }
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

    NotifyKind kind_;
    WalkDate date_;
    std::optional<std::int32_t> serial_;
    bool atStart_ = true;
};

// The event has an occurrence on the day `serial`.
bool OccursOn(const EventRecord& event, std::int32_t serial);

// The first occurrence on or after `serial`, if the walk reaches one.
std::optional<std::int32_t> NextOccurrence(const EventRecord& event, std::int32_t serial);

}  // namespace tallimo::core
