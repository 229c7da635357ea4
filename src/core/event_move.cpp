#include "core/event_move.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/dates.h"

namespace tallimo::core {
namespace {

// A YYYYMMDD date of the serial years, as the items write their dates.
std::optional<std::int32_t> SerialOfItemDate(std::string_view text) {
    if (text.size() != 8) {
        return std::nullopt;
    }
    int value[3] = {0, 0, 0};
    const std::size_t widths[3] = {4, 2, 2};
    std::size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        for (std::size_t i = 0; i < widths[part]; ++i, ++at) {
            if (text[at] < '0' || text[at] > '9') {
                return std::nullopt;
            }
            value[part] = value[part] * 10 + (text[at] - '0');
        }
    }
    const auto [year, month, day] = value;
    if (year < kFirstSerialYear || year > kLastSerialYear || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, Month{month})) {
        return std::nullopt;
    }
    return SerialOfDate(year, month, day);
}

std::string ItemDateText(std::int32_t serial) {
    const CivilDate date = DateFromSerial(serial);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    return text;
}

// The date moved, or the text as it was when it is no date (or the moved one is none).
std::string MovedItemDate(std::string_view text, std::int32_t days) {
    const std::optional<std::int32_t> serial = SerialOfItemDate(text);
    if (!serial) {
        return std::string(text);
    }
    const CivilDate moved = DateFromSerial(*serial + days);
    if (moved.year < kFirstSerialYear || moved.year > kLastSerialYear) {
        return std::string(text);
    }
    return ItemDateText(*serial + days);
}

// skip=: dates separated by commas.
std::string MovedDateList(std::string_view list, std::int32_t days) {
    std::string moved;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = list.find(',', from);
        moved += MovedItemDate(list.substr(from, comma - from), days);
        if (comma == std::string_view::npos) {
            return moved;
        }
        moved += ',';
        from = comma + 1;
    }
}

// rule=: the date of UNTIL (a date, or a date and time whose date counts).
std::string MovedRule(std::string_view rule, std::int32_t days) {
    std::string moved(rule);
    std::size_t at = 0;
    while ((at = moved.find("UNTIL=", at)) != std::string::npos) {
        if (at == 0 || moved[at - 1] == ';') {
            const std::size_t date = at + 6;
            if (moved.size() >= date + 8) {
                moved.replace(date, 8,
                              MovedItemDate(std::string_view(moved).substr(date, 8), days));
            }
        }
        at += 6;
    }
    return moved;
}

}  // namespace

Result<EventRecord> MovedEvent(const EventRecord& event, std::int32_t days) {
    const std::optional<std::int32_t> start = DateSerial(event.year, event.month, event.day);
    if (!start || event.month < 1 || event.month > 12 || event.day < 1 || event.day > 31) {
        return Failure{"The event's start date is no date"};
    }
    const CivilDate moved = DateFromSerial(*start + days);
    if (moved.year < kFirstSerialYear || moved.year > kLastSerialYear) {
        return Failure{"Its first date would fall in " + std::to_string(moved.year) +
                       "; events are dated 1753 to 2078"};
    }
    EventRecord record = event;
    record.year = static_cast<std::int16_t>(moved.year);
    record.month = static_cast<std::int16_t>(moved.month);
    record.day = static_cast<std::int16_t>(moved.day);
    record.startDayNumber = JulianDayNumber(moved.year, moved.month, moved.day);
    for (const std::string_view key : {"skip", "end", "rule"}) {
        const std::optional<std::string> value = DetailItemValue(record.extras, key);
        if (!value) {
            continue;
        }
        const std::string shifted = key == "skip"  ? MovedDateList(*value, days)
                                    : key == "end" ? MovedItemDate(*value, days)
                                                   : MovedRule(*value, days);
        if (shifted != *value) {
            SetDetailItem(record.extras, key, shifted);
        }
    }
    return record;
}

}  // namespace tallimo::core
