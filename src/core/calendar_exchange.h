#pragma once
// Which events of a calendar are new to the event file.

#include <vector>

#include "common/event_record.h"
#include "core/icalendar.h"

namespace tallimo::core {

struct NewEvents {
    std::vector<EventRecord> added;  // in the order of `incoming`
    std::size_t alreadyThere = 0;
};
// The incoming events that are not there yet: an event whose id (its UID) a line of
// `existing` has is there; so is one with the same date, title and kind as one of
// `existing`, n copies in the calendar against m in the file adding n - m.
NewEvents NewEventsOf(const std::vector<EventRecord>& existing,
                      const std::vector<CalendarEntry>& incoming);
// The same, moving the new events' records out of `incoming`, which is left empty: an
// import holds each event once.
NewEvents NewEventsOf(const std::vector<EventRecord>& existing,
                      std::vector<CalendarEntry>&& incoming);

}  // namespace tallimo::core
