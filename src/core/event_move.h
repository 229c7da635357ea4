#pragma once
// An event moved to other days as a whole: a repeating event's series moves with its start,
// so every occurrence lands the same number of days later (or earlier), and the dates its
// items name (skipped dates, the last day of an event over several days, a rule's last day)
// move with it. Its identity, notice days, kind and every other item stay as they are. A
// weekly rule's weekdays (BYDAY) move along, so that its days stay the same to the event;
// what other rules pick by the calendar (the 15th, the second Sunday) does not move, and the
// caller sees with ShowsOn whether the event still falls on the day it was moved to.

#include <cstdint>

#include "common/event_record.h"
#include "platform/result.h"

namespace tallimo::core {

// The event `days` days later (earlier when negative). Fails, saying why in words for the
// user, when its start is no date or would leave the years events are dated in (1753 to
// 2078). A date item that cannot be read stays as it is.
Result<EventRecord> MovedEvent(const EventRecord& event, std::int32_t days);

// How many days each occurrence lasts: to the last day its end= item names, else one.
int OccurrenceDays(const EventRecord& event);

// The event is on the day `serial`: one of its occurrences starts there or, for an event
// over several days, covers it.
bool ShowsOn(const EventRecord& event, std::int32_t serial);

}  // namespace tallimo::core
