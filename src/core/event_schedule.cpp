/*
 * Turns the items in an event's extras text, together with its kind and start date, into a
 * schedule, and walks the days that schedule yields as serial day numbers. ScheduledWalkOf checks
 * the start and calls ScheduleOf, which begins with the rule RuleOfKind makes from the kind and
 * lets the items replace or add to it. The resulting ScheduledWalk then steps through the rule,
 * leaving out skipped days. Parsed rule texts are shared between calls through a small store of
 * each thread's own, so no lock is needed.
 */
#include "core/event_schedule.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace tallimo::core {
namespace {

constexpr std::array<std::string_view, 4> kScheduleKeys{"rule", "skip", "end", "status"};

// Accepts exactly eight digits, year first: 20240229 is a date, while 20230229 and 2024-2-9 give
// nothing. The month is checked before DaysInMonth is asked, so that call only ever gets 1 to 12.
std::optional<CivilDate> DateOfText(std::string_view text) {
    if (text.size() != 8 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto number = [text](std::size_t from, std::size_t digits) {
        int value = 0;
        for (std::size_t i = from; i < from + digits; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(4, 2);
    const int day = number(6, 2);
    if (year < kFirstSerialYear || year > kLastSerialYear || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, Month{month})) {
        return std::nullopt;
    }
    return CivilDate{year, month, day};
}

// The rule of an RRULE value, or nothing when it is not one this system follows. A file's
// events share a few rules (every week on a weekday, the last Friday), and the notice scan
// reads each scheduled line's on every start: the last few texts read by this thread are
// kept with their rules.
const RepeatRule* ParsedRule(std::string_view text) {
    struct Parsed {
        std::string text;
        std::optional<RepeatRule> rule;
    };
    constexpr std::size_t kKept = 16;
    // A returned pointer leads into this array, and a later call on the same thread may overwrite
    // its slot, so a caller has to copy the rule before parsing another text. Texts that failed to
    // parse are kept too, with no rule, and are not parsed again while they stay.
    thread_local std::array<Parsed, kKept> kept;
    thread_local std::size_t used = 0;
    thread_local std::size_t oldest = 0;
    for (std::size_t i = 0; i < used; ++i) {
        if (kept[i].text == text) {
            return kept[i].rule ? &*kept[i].rule : nullptr;
        }
    }
    // Slots fill in order, then are overwritten in turn: the 17th different text replaces slot 0,
    // the 18th slot 1. A hit does not make a text stay longer.
    Parsed& slot = used < kKept ? kept[used++] : kept[oldest++ % kKept];
    slot.text.assign(text);
    Result<RepeatRule> rule = ParseRepeatRule(text);
    slot.rule = rule ? std::optional<RepeatRule>(std::move(*rule)) : std::nullopt;
    return slot.rule ? &*slot.rule : nullptr;
}

std::int32_t SerialOf(const CivilDate& date) {
    return SerialOfDate(date.year, date.month, date.day);
}

}  // namespace

bool HasScheduleItems(std::string_view extras) {
    // Piece by piece in place: every line of a large file comes through here, most with an
    // id= alone, and a list of its items would cost an allocation each.
    while (!extras.empty()) {
        const std::size_t end = std::min(extras.find(kDetailSeparator), extras.size());
        const std::string_view piece = extras.substr(0, end);
        const std::size_t equals = piece.find('=');
        if (equals != std::string_view::npos &&
            std::find(kScheduleKeys.begin(), kScheduleKeys.end(), piece.substr(0, equals)) !=
                kScheduleKeys.end()) {
            return true;
        }
        extras.remove_prefix(std::min(end + 1, extras.size()));
    }
    return false;
}

std::string ScheduleItemsText(std::string_view extras) {
    return HasScheduleItems(extras) ? DetailItemsText(extras, kScheduleKeys) : std::string();
}

void SetScheduleItems(std::string& extras, std::string_view from) {
    CopyDetailItems(extras, from, kScheduleKeys);
}

RepeatRule RuleOfKind(NotifyKind kind, const CivilDate& start) {
    RepeatRule rule;
    switch (kind) {
        case NotifyKind::Once:
            // One daily occurrence is the start alone, so a single event goes through the same
            // walk as a repeating one.
            rule.frequency = Frequency::Daily;
            rule.count = 1;
            break;
        case NotifyKind::Weekly:
            rule.frequency = Frequency::Weekly;
            break;
        case NotifyKind::Monthly:
            rule.frequency = Frequency::Monthly;
            if (start.day == 31) {
                // Counted from the month's end, so the event falls on the last day of every month,
                // long or short.
                rule.monthDays = {-1};
            } else if (start.day > 28) {
                // For a start on the 30th the days are 28, 29 and 30, and position -1 picks the
                // last one the month has: April 30, but February 28 or 29. The 30th alone would
                // miss February.
                for (int day = 28; day <= start.day; ++day) {
                    rule.monthDays.push_back(day);
                }
                rule.setPositions = {-1};
            }
            break;
        case NotifyKind::Yearly:
            rule.frequency = Frequency::Yearly;
            if (start.month == 2 && start.day == 29) {
                // Bit 2 stands for February. Of days 28 and 29 the last that exists is taken, so
                // the event falls on the 28th outside leap years.
                rule.months = 1u << 2;
                rule.monthDays = {28, 29};
                rule.setPositions = {-1};
            }
            break;
    }
    return rule;
}

// An item that cannot be read leaves what was there before it, so a bad rule keeps the kind's own.
// When a key comes twice, the later readable rule or end wins, while skip dates add up.
EventSchedule ScheduleOf(std::string_view extras, NotifyKind kind, const CivilDate& start) {
    EventSchedule schedule;
    schedule.rule = RuleOfKind(kind, start);
    // Piece by piece in place, each value decoded only when it holds an escape: a list of
    // the items and a copy of each value (the id's among them) cost an allocation each.
    std::string decoded;
    while (!extras.empty()) {
        const std::size_t end = std::min(extras.find(kDetailSeparator), extras.size());
        const std::string_view piece = extras.substr(0, end);
        extras.remove_prefix(std::min(end + 1, extras.size()));
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const DetailItem item{piece.substr(0, equals), piece.substr(equals + 1)};
        if (std::find(kScheduleKeys.begin(), kScheduleKeys.end(), item.key) ==
            kScheduleKeys.end()) {
            continue;
        }
        std::string_view value = item.value;
        if (value.find('%') != std::string_view::npos) {
            // The text is held outside the loop because `value` only views it.
            decoded = DecodeDetailValue(value);
            value = decoded;
        }
        if (item.key == "rule") {
            if (const RepeatRule* rule = ParsedRule(value)) {
                schedule.rule = *rule;
            }
        } else if (item.key == "skip") {
            std::size_t from = 0;
            // At the last date `comma` is the value's size, so `from` ends one past it and the
            // loop stops. An empty piece, as between two commas, is no date and is dropped.
            while (from <= value.size()) {
                const std::size_t comma = std::min(value.find(',', from), value.size());
                if (const auto date = DateOfText(value.substr(from, comma - from))) {
                    schedule.skipped.push_back(SerialOf(*date));
                }
                from = comma + 1;
            }
        } else if (item.key == "end") {
            const auto last = DateOfText(value);
            if (last && SerialOf(*last) >= SerialOf(start)) {
                // Both ends count: a start on 20240301 with end 20240303 lasts 3 days. An end
                // before the start is ignored.
                schedule.days = SerialOf(*last) - SerialOf(start) + 1;
            }
        } else if (item.key == "status") {
            schedule.cancelled = value == "cancelled";
        }
    }
    // Next looks days up by binary search, which needs them in order; duplicates do no harm.
    std::sort(schedule.skipped.begin(), schedule.skipped.end());
    return schedule;
}

ScheduledWalk::ScheduledWalk(EventSchedule schedule, const CivilDate& start)
    : rule_(std::move(schedule.rule), start),
      skipped_(std::move(schedule.skipped)),
      days_(schedule.days),
      cancelled_(schedule.cancelled) {}

std::optional<ScheduledWalk> ScheduledWalkOf(NotifyKind kind, int year, int month, int day,
                                             std::string_view extras) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < kFirstSerialYear ||
        year > kLastSerialYear) {
        return std::nullopt;
    }
    // A day the month lacks becomes its last one, so April 31 starts on April 30, and both the
    // rule and the walk begin from that date.
    const CivilDate start{year, month, std::min(day, DaysInMonth(year, Month{month}))};
    return ScheduledWalk(ScheduleOf(extras, kind, start), start);
}

std::optional<std::int32_t> ScheduledWalk::Next() {
    if (cancelled_) {
        return std::nullopt;
    }
    for (;;) {
        const std::optional<std::int32_t> serial = rule_.Next();
        // The end of the rule is tested first, since there is no day to look up then, and it is
        // passed on as the end of the walk.
        if (!serial || !std::binary_search(skipped_.begin(), skipped_.end(), *serial)) {
            return serial;
        }
    }
}

}  // namespace tallimo::core
