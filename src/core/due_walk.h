#pragma once
// Which events are due: an occurrence is due when it falls on today or on one of the days
// after it that its notice days cover (notice days N announce it on the N days ending with
// the occurrence; N below 1 never). The walk follows the occurrence rule of
// core/occurrence_rule.h and gives, for one event, at most two due occurrences in this order:
// the start date when it is due, then the first due step after it. Steps are followed while
// they fall before today or at most a day after it; the first due step, a step further on,
// or a step outside the serial years ends the walk, however far back the event started.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/event_record.h"
#include "core/occurrence_rule.h"

namespace tallimo::core {

struct DueOccurrence {
    WalkDate date;               // as the walk left it (year as read, day maybe past month end)
    std::int32_t serial = 0;     // the day it falls on
    std::int32_t daysUntil = 0;  // 0 = today
    friend bool operator==(const DueOccurrence&, const DueOccurrence&) = default;
};

// The due occurrences of one event (none, one or two), `today` being a date serial.
std::vector<DueOccurrence> DueOccurrencesOf(const EventRecord& event, std::int32_t today);

struct DueEvent {
    std::size_t recordIndex = 0;  // into the records given
    DueOccurrence occurrence;
    friend bool operator==(const DueEvent&, const DueEvent&) = default;
};

// The due occurrences of every record, in record order.
std::vector<DueEvent> DueEvents(const std::vector<EventRecord>& records, std::int32_t today);

}  // namespace tallimo::core
