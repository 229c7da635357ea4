#pragma once
// Which events are due: an occurrence is due when it falls on today or on one of the days
// after it that its notice days cover (notice days N announce it on the N days ending with
// the occurrence; N below 1 never). The walk follows the occurrence rule of
// core/occurrence_rule.h and gives, for one event, at most two due occurrences in this order:
// the start date when it is due, then the first due step after it. Steps are followed while
// they fall before today or at most a day after it; the first due step, a step further on,
// or a step outside the serial years ends the walk, however far back the event started.
//
// Since steps only move forward and are at least a week apart, only the first step on or
// after today can be due after the start: DueCheck works that step out directly for each
// notify kind instead of walking to it, with the same answers as the walk.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "common/event_record.h"
#include "core/occurrence_rule.h"

namespace tallimo::core {

struct DueOccurrence {
    WalkDate date;               // year as read, the day it falls on
    std::int32_t serial = 0;     // the day it falls on
    std::int32_t daysUntil = 0;  // 0 = today
    friend bool operator==(const DueOccurrence&, const DueOccurrence&) = default;
};

std::ostream& operator<<(std::ostream& os, const DueOccurrence& due);

// None, one or two due occurrences of one event, without an allocation.
struct DueOccurrences {
    std::array<DueOccurrence, 2> items{};
    std::size_t count = 0;
    const DueOccurrence* begin() const { return items.data(); }
    const DueOccurrence* end() const { return items.data() + count; }
    bool empty() const { return count == 0; }
};

// The due check of one day, its civil date worked out once for every event checked.
class DueCheck {
  public:
    explicit DueCheck(std::int32_t today);

    // The due occurrences of an event with this start (as read), kind and notice days.
    // `extras` the event line's items: one whose schedule items change its dates
    // (core/event_schedule.h) is walked by them, with the same two due occurrences at most:
    // its first occurrence when due, then the first due one after it.
    DueOccurrences Of(NotifyKind kind, int year, int month, int day, double noticeDays,
                      std::string_view extras = {}) const;
    DueOccurrences Of(const EventRecord& event) const {
        return Of(event.notifyKind, event.year, event.month, event.day, event.noticeDays,
                  event.extras);
    }

  private:
    DueOccurrences OfScheduled(NotifyKind kind, int year, int month, int day, double noticeDays,
                               std::string_view extras) const;

    std::int32_t today_;
    int todayYear_;
    int todayMonthIndex_;  // year * 12 + month - 1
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
