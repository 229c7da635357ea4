/*
 * Shifts an event by a number of days and tells which days its occurrences cover. MovedEvent moves
 * the start, then goes through the extras piece by piece and sends the skip, end and rule values
 * to helpers that share MovedItemDate. Dates are shifted as day serials, so month ends and leap
 * years need no handling here. A start that is no date or leaves the serial years fails the whole
 * move, while an item date in the same position stays as written. OccurrenceDays and ShowsOn read
 * the end item as the last day of the first occurrence.
 */
#include "core/event_move.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dates.h"
#include "core/occurrence_rule.h"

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
    // The month is checked before DaysInMonth is asked about it, so the order of these tests
    // matters.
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
        // Without a further comma the count is still larger than the rest, and substr stops at the
        // end of the list. Empty or unreadable entries come back unchanged, so the commas keep
        // their places.
        moved += MovedItemDate(list.substr(from, comma - from), days);
        if (comma == std::string_view::npos) {
            return moved;
        }
        moved += ',';
        from = comma + 1;
    }
}

constexpr std::string_view kWeekdays[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// A two-letter weekday `days` days on, or nothing when `text` is none.
std::optional<std::string_view> MovedWeekday(std::string_view text, std::int32_t days) {
    for (int weekday = 0; weekday < 7; ++weekday) {
        if (text == kWeekdays[weekday]) {
            // The remainder of a negative number is negative in C++, hence the second step: SU
            // moved by -1 gives -1, then 6, which is SA.
            return kWeekdays[((weekday + days) % 7 + 7) % 7];
        }
    }
    return std::nullopt;
}

// rule=: the date of UNTIL (a date, or a date and time whose date counts); for a weekly
// rule its weekdays, and the day its weeks begin (WKST, Monday unless given) when they
// come in steps of several weeks, so that each week's days stay together.
std::string MovedRule(std::string_view rule, std::int32_t days) {
    std::vector<std::string> parts;
    // Running up to and including the size yields an empty last part after a trailing semicolon,
    // which puts that semicolon back when the parts are joined.
    for (std::size_t from = 0; from <= rule.size();) {
        const std::size_t semicolon = std::min(rule.find(';', from), rule.size());
        parts.emplace_back(rule.substr(from, semicolon - from));
        from = semicolon + 1;
    }
    // Gives the whole part, name and equals sign included, so callers skip the name by its length.
    // The pointer holds only until parts grows.
    const auto valueOf = [&parts](std::string_view name) -> std::string* {
        for (std::string& part : parts) {
            if (part.size() > name.size() && part.starts_with(name) && part[name.size()] == '=') {
                return &part;
            }
        }
        return nullptr;
    };
    // "UNTIL=" takes 6 characters and the date 8, hence at least 14. A time after the date, such
    // as T120000Z, is left alone.
    if (std::string* until = valueOf("UNTIL"); until != nullptr && until->size() >= 14) {
        until->replace(6, 8, MovedItemDate(std::string_view(*until).substr(6, 8), days));
    }
    const std::string* frequency = valueOf("FREQ");
    std::string* byDay = valueOf("BYDAY");
    // A move by whole weeks lands on the same weekdays, so only other distances touch the list.
    if (frequency != nullptr && *frequency == "FREQ=WEEKLY" && byDay != nullptr && days % 7 != 0) {
        std::string weekdays;
        const std::string list = byDay->substr(6);
        bool plain = true;
        for (std::size_t from = 0; from <= list.size() && plain;) {
            const std::size_t comma = std::min(list.find(',', from), list.size());
            const std::optional<std::string_view> moved =
                MovedWeekday(std::string_view(list).substr(from, comma - from), days);
            // One entry that is not a bare weekday, such as 1MO, ends the loop and leaves both the
            // weekdays and the week start as they were.
            plain = moved.has_value();
            if (plain) {
                weekdays += (weekdays.empty() ? "" : ",") + std::string(*moved);
            }
            from = comma + 1;
        }
        if (plain) {
            *byDay = "BYDAY=" + weekdays;
            const std::string* interval = valueOf("INTERVAL");
            // With BYDAY=SA,SU every second week and weeks from MO, one day on gives SU,MO. Were
            // the weeks still to begin on MO, that SU and the MO after it would fall into
            // different weeks; beginning on TU keeps them together.
            if (interval != nullptr && *interval != "INTERVAL=1") {
                std::string* weekStart = valueOf("WKST");
                const std::string start = weekStart != nullptr ? weekStart->substr(5) : "MO";
                if (const std::optional<std::string_view> moved = MovedWeekday(start, days)) {
                    if (weekStart != nullptr) {
                        *weekStart = "WKST=" + std::string(*moved);
                    } else {
                        // Growing parts can leave frequency, byDay and interval dangling, so none
                        // of them may be used after this.
                        parts.push_back("WKST=" + std::string(*moved));
                    }
                }
            }
        }
    }
    std::string moved;
    for (const std::string& part : parts) {
        moved += (moved.empty() ? "" : ";") + part;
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
    // The day number is derived from the date and has to be set again with it.
    record.startDayNumber = JulianDayNumber(moved.year, moved.month, moved.day);
    // Each piece as it stands but the dates moved, so that no other byte changes (a line
    // with two items of a key, which the format does not allow, keeps both).
    const std::vector<DetailItem> pieces = DetailItems(event.extras);
    std::string extras;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const DetailItem& piece = pieces[index];
        std::string written = piece.key.empty()
                                  ? std::string(piece.value)
                                  : std::string(piece.key) + "=" + std::string(piece.value);
        if (piece.key == "skip" || piece.key == "end" || piece.key == "rule") {
            const std::string value = DecodeDetailValue(piece.value);
            const std::string shifted = piece.key == "skip"  ? MovedDateList(value, days)
                                        : piece.key == "end" ? MovedItemDate(value, days)
                                                             : MovedRule(value, days);
            // Encoding again could spell an unchanged value differently, so the piece is rewritten
            // only when a date in it really moved.
            if (shifted != value) {
                written = std::string(piece.key) + "=" + EncodeDetailValue(shifted);
            }
        }
        extras += written;
        // The last piece gets a separator only if the extras ended with one.
        if (index + 1 < pieces.size() || event.extras.ends_with(kDetailSeparator)) {
            extras += kDetailSeparator;
        }
    }
    record.extras = std::move(extras);
    return record;
}

// Counts both ends: a start on 1 May with end on 3 May gives 3. A missing or unreadable end, or
// one before the start, counts as a single day.
int OccurrenceDays(const EventRecord& event) {
    const std::optional<std::string> end = DetailItemValue(event.extras, "end");
    const std::optional<std::int32_t> start = DateSerial(event.year, event.month, event.day);
    const std::optional<std::int32_t> last = end ? SerialOfItemDate(*end) : std::nullopt;
    return start && last && *last >= *start ? *last - *start + 1 : 1;
}

// An occurrence covering this day can have started up to its length less one day earlier. For 3
// days and serial 100 the search begins at 98: a start at 98 still covers 100, one at 97 ends at
// 99. A first occurrence after the day itself does not count.
bool ShowsOn(const EventRecord& event, std::int32_t serial) {
    const std::optional<std::int32_t> first =
        NextOccurrence(event, serial - OccurrenceDays(event) + 1);
    return first && *first <= serial;
}

}  // namespace tallimo::core
