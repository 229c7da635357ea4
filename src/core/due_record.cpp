/*
 * Builds the fixed-width record of a due occurrence, clamping numbers and cutting texts as views,
 * so the event's text must outlive the result.
 */
#include "core/due_record.h"

#include <algorithm>
#include <limits>

#include "common/number_text.h"

namespace tallimo::core {
namespace {

// Clamping comes before the cast, which alone would wrap: 40000 becomes 32767 here, not -25536.
std::int16_t Within16Bits(long long value) {
    return static_cast<std::int16_t>(std::clamp<long long>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

DueRecord DueRecordOf(const DueOccurrence& due, const EventLineView& event) {
    return DueRecord{due.serial,
                     Within16Bits(due.date.month),
                     Within16Bits(due.date.day),
                     Within16Bits(due.date.year),
                     Within16Bits(due.daysUntil),
                     event.title.substr(0, 100),
                     event.eventType.substr(0, 11),
                     RoundHalfToEven16(event.noticeDays),
                     event.notifyWord.substr(0, 8)};
}

}  // namespace tallimo::core
