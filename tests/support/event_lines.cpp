/*
 * Builds event records from plain field values and passes them to FormatEventLine for the file's
 * bytes, so the helpers here hold no line layout of their own. The other two functions work on
 * finished bytes, searching for the separator byte followed by id= and either cutting those items
 * out or counting the generated ones.
 */
#include "support/event_lines.h"

#include "common/event_file.h"
#include "common/number_text.h"

namespace tallimo::test {

// Extra items such as id= or rule= have no field here, so a caller that wants them sets the
// record's extras before formatting it.
EventRecord EventOf(const LineFields& fields) {
    EventRecord record;
    record.startDayNumber = fields.dayNumber;
    record.month = static_cast<std::int16_t>(fields.month);
    record.day = static_cast<std::int16_t>(fields.day);
    record.year = static_cast<std::int16_t>(fields.year);
    record.number = static_cast<std::int16_t>(fields.number);
    record.title = fields.title;
    record.eventType = fields.type;
    record.noticeDaysText = fields.noticeDays;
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

std::string WithoutEventIds(std::string_view fileBytes) {
    // Byte by byte, not by the event file's own reader: an item starts after a separator.
    static constexpr std::string_view kItem =
        "\xAD"
        "id=";
    std::string result;
    std::size_t at = 0;
    for (;;) {
        const std::size_t found = fileBytes.find(kItem, at);
        if (found == std::string_view::npos) {
            result += fileBytes.substr(at);
            return result;
        }
        // The id ends at the next separator, the closing quote or the line end, whichever comes
        // first.
        const std::size_t end = fileBytes.find_first_of("\xAD\"\r\n", found + kItem.size());
        // The separator before the id is kept and the one after it skipped below, so skip=A, id=5,
        // of=B becomes skip=A, of=B with one separator between them.
        result += fileBytes.substr(at, found + 1 - at);
        at = end == std::string_view::npos ? fileBytes.size() : end;
        if (at < fileBytes.size() && fileBytes[at] == '\xAD') {
            ++at;
        }
    }
}

int MadeUpEventIds(std::string_view fileBytes) {
    static constexpr std::string_view kItem =
        "\xAD"
        "id=";
    int count = 0;
    for (std::size_t at = fileBytes.find(kItem); at != std::string_view::npos;
         at = fileBytes.find(kItem, at + 1)) {
        // 32 digits plus the 9 bytes of "@tallimo" and its separator; near the end of the bytes
        // substr gives fewer, which the size check rejects.
        const std::string_view id = fileBytes.substr(at + kItem.size(), 32 + 9);
        bool hex = id.size() == 41 && id.substr(32) == "@tallimo\xAD";
        for (std::size_t i = 0; hex && i < 32; ++i) {
            hex = (id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f');
        }
        count += hex ? 1 : 0;
    }
    return count;
}

}  // namespace tallimo::test
