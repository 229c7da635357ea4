/*
 * Builds event records and event-file bytes from plain field values. EventLines joins the results
 * of EventLine, which formats the record made by EventOf, so records and lines come from the same
 * conversion.
 */
#include "support/event_lines.h"

#include "common/event_file.h"
#include "common/number_text.h"

namespace tallimo::test {

EventRecord EventOf(const LineFields& fields) {
    EventRecord record;
    record.startDayNumber = fields.dayNumber;
    // Narrowed to 16 bits: a value outside -32768..32767 does not keep its value.
    record.month = static_cast<std::int16_t>(fields.month);
    record.day = static_cast<std::int16_t>(fields.day);
    record.year = static_cast<std::int16_t>(fields.year);
    record.number = static_cast<std::int16_t>(fields.number);
    record.title = fields.title;
    record.eventType = fields.type;
    record.noticeDaysText = fields.noticeDays;
    // Derived from the same text that is stored above, so number and text cannot disagree.
    record.noticeDays = NumericValue(fields.noticeDays);
    record.notifyWord = fields.notify;
    record.notifyKind = NotifyKindOfWord(fields.notify);
    return record;
}

std::string EventLine(const LineFields& fields) {
    return FormatEventLine(EventOf(fields));
}

std::string EventLines(const std::vector<LineFields>& lines) {
    std::string bytes;
    for (const LineFields& fields : lines) {
        bytes += EventLine(fields);
    }
    return bytes;
}

}  // namespace tallimo::test
