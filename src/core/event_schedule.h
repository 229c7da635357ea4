#pragma once
// When an event occurs beyond what its notify kind says: the items of the event line's
// extras that change its dates.
// - rule=  an RRULE value (core/repeat_rule.h), e.g. rule=FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;
//          the notify word keeps the nearest of the four kinds, for readers by the old rules;
// - skip=  dates left out, YYYYMMDD separated by commas (EXDATE, a cancelled occurrence);
// - end=   the last day of the first occurrence, YYYYMMDD, for an event over several days:
//          every occurrence lasts as many days;
// - status=cancelled  the whole event is called off: it occurs nowhere.
// Without rule= the event repeats by its kind, as without any of these items. An item that
// cannot be read is passed over, so the event occurs as a reader by the old rules sees it.
// Beside them, for the iCalendar mapping alone (core/icalendar.h; no walk reads them):
// - tz=    a timed event's own zone, a TZID of the system's zone database (or UTC);
// - at=    its start in that zone, YYYYMMDDTHHMMSS, while the title shows it at the user's
//          clock (the line's date and the title's leading time);
// - of=    the series' UID, and rid= its RECURRENCE-ID as written ("TZID:VALUE" or a date),
//          on the line of an occurrence moved on its own; the series' skip= leaves its old
//          date out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dates.h"
#include "common/event_record.h"
#include "core/repeat_rule.h"

namespace tallimo::core {

struct EventSchedule {
    RepeatRule rule;                    // rule=, else the notify kind's own
    std::vector<std::int32_t> skipped;  // serials, in order
    int days = 1;                       // each occurrence's length
    bool cancelled = false;
};

// The extras hold an item named above. Cheap for the usual line, which holds none or only
// its id.
bool HasScheduleItems(std::string_view extras);

// The schedule items of the extras alone, in the order rule, skip, end, status (each
// `key=value` and the separator); empty when there are none. Two lines whose items say the
// same give the same text, whatever order they were written in.
std::string ScheduleItemsText(std::string_view extras);

// The schedule items of `extras` become those of `from` (as ScheduleItemsText gives them);
// every other piece stays as it was.
void SetScheduleItems(std::string& extras, std::string_view from);

// The schedule an event's extras give it from its start (a calendar day of the serial years;
// a day past its month's end is taken as the month's last).
EventSchedule ScheduleOf(std::string_view extras, NotifyKind kind, const CivilDate& start);

// The rule a notify kind stands for, from a start that is a calendar day: a monthly 29th to
// 31st and a yearly 29 February fall on a shorter month's last day.
RepeatRule RuleOfKind(NotifyKind kind, const CivilDate& start);

// The first days of a scheduled event's occurrences, in order, skipped dates left out.
class ScheduledWalk {
  public:
    ScheduledWalk(EventSchedule schedule, const CivilDate& start);
    std::optional<std::int32_t> Next();
    // As RuleWalk::SkipBefore.
    void SkipBefore(std::int32_t serial) { rule_.SkipBefore(serial); }
    // How many days each occurrence lasts.
    int Days() const { return days_; }

  private:
    RuleWalk rule_;
    std::vector<std::int32_t> skipped_;
    int days_;
    bool cancelled_;
};

// The walk of an event whose extras hold schedule items, from its start as read; nothing
// when the start is no calendar day of the serial years (a two-digit year among them).
std::optional<ScheduledWalk> ScheduledWalkOf(NotifyKind kind, int year, int month, int day,
                                             std::string_view extras);

}  // namespace tallimo::core
