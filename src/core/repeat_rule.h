#pragma once
// Repeat rules beyond the four notify kinds: the part of an iCalendar RRULE that the event
// line keeps in its rule= item, and the dates it gives.
//
// A rule is FREQ=DAILY, WEEKLY, MONTHLY or YEARLY with any of INTERVAL, COUNT, UNTIL (a date,
// or a date and time of which the date counts), BYMONTH, BYMONTHDAY (1..31, -31..-1), BYDAY
// (weekdays, for MONTHLY and YEARLY also with an ordinal: 2SU, -1FR), BYSETPOS and WKST. Its
// dates follow RFC 5545 as libical's iterator expands them: the periods (days, weeks from
// WKST, months, years) from the one holding the start on, every INTERVAL-th; in each the days
// the BY parts give (BYMONTH limits, except YEARLY where it picks the months; BYMONTHDAY and
// BYDAY pick the days, one limiting the other when both are given; a YEARLY BYMONTHDAY
// without BYMONTH keeps to the start's month), then BYSETPOS picks among them. Without
// BY parts a period's day is the start's: its weekday, its day of the month (a month without
// it has none), its month and day. Dates before the start are not occurrences, nor is the
// start when the rule does not give it; COUNT counts the occurrences, UNTIL is the last day.
// Anything else (BYHOUR, BYWEEKNO, BYYEARDAY, RSCALE, a FREQ of hours or minutes) is refused,
// never half understood.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dates.h"
#include "platform/result.h"

namespace tallimo::core {

enum class Frequency : std::uint8_t { Daily, Weekly, Monthly, Yearly };

// A BYDAY entry: weekday 0 = Sunday .. 6 = Saturday; ordinal 0 for every such weekday of the
// period, n for the nth, -n for the nth from the end.
struct RuleWeekday {
    int ordinal = 0;
    int weekday = 0;
    friend bool operator==(const RuleWeekday&, const RuleWeekday&) = default;
};

struct RepeatRule {
    Frequency frequency = Frequency::Daily;
    int interval = 1;
    int count = 0;                      // 0: no COUNT
    std::optional<CivilDate> until;     // the last day that may occur
    std::uint16_t months = 0;           // BYMONTH: bit m for month m
    std::vector<int> monthDays;         // BYMONTHDAY
    std::vector<RuleWeekday> weekdays;  // BYDAY
    std::vector<int> setPositions;      // BYSETPOS
    int weekStart = 1;                  // WKST, 0 = Sunday; Monday unless given
    friend bool operator==(const RepeatRule&, const RepeatRule&) = default;
};

// The rule of an RRULE value ("FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH"), or why it is not one
// this system can follow.
Result<RepeatRule> ParseRepeatRule(std::string_view text);

// The occurrences of a rule from a start date, in order, one at a time.
class RuleWalk {
  public:
    // `start` a calendar day of the serial years.
    RuleWalk(RepeatRule rule, const CivilDate& start);

    // The next occurrence's serial, or nothing when the rule has ended (by COUNT, UNTIL, or
    // the end of the serial years).
    std::optional<std::int32_t> Next();
    // Moves over periods that end before `serial`, so that a rule started decades back costs
    // no more than one started last month. A rule with COUNT is walked from its start, as
    // its count needs. Never passes an occurrence at or after `serial`.
    void SkipBefore(std::int32_t serial);

  private:
    void FillPeriod();

    RepeatRule rule_;
    CivilDate start_;
    std::int32_t startSerial_ = 0;
    std::int32_t lastSerial_ = 0;  // UNTIL or the end of the serial years
    std::int64_t period_ = 0;      // periods from the one holding the start, a multiple of INTERVAL
    std::vector<std::int32_t> days_;  // the current period's occurrences, in order
    std::size_t next_ = 0;
    int counted_ = 0;
    bool ended_ = false;
    // How many occurrences each period after the first gives, when that never changes (so
    // that a skip can count a COUNT rule's passed occurrences); 0 when it can.
    int perPeriod_ = 0;
};

// The rule's occurrences on or after `first` and on or before `last`, in order.
std::vector<std::int32_t> RuleOccurrences(const RepeatRule& rule, const CivilDate& start,
                                          std::int32_t first, std::int32_t last);

}  // namespace tallimo::core
