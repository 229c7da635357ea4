#pragma once
// A due occurrence shaped as the notice program holds it, and as the agenda tells it: the
// hold record's fields of one occurrence of one event line, without a copy of its texts.

#include <cstdint>
#include <string_view>

#include "common/event_file.h"
#include "core/due_walk.h"

namespace tallimo::core {

// The title and type cut to the hold record's widths, the notify word to its first 8 bytes
// as read; the date and the days until it kept within 16 bits, and the notice days rounded
// to the nearest integer (a half to the even neighbour) within 16 bits. The texts point into
// the event's.
struct DueRecord {
    std::int32_t serial = 0;
    std::int16_t month = 0;
    std::int16_t day = 0;
    std::int16_t year = 0;  // as the walk left it: the start's year as read
    std::int16_t daysUntil = 0;
    std::string_view title;
    std::string_view eventType;
    std::int16_t noticeDays = 0;
    std::string_view notifyWord;
};

DueRecord DueRecordOf(const DueOccurrence& due, const EventLineView& event);

}  // namespace tallimo::core
