#include "core/icalendar.h"

#include <libical/ical.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <tuple>
#include <variant>

#include "common/due_texts.h"
#include "common/event_file.h"
#include "common/number_text.h"
#include "core/event_schedule.h"
#include "core/repeat_rule.h"
#include "core/zone_times.h"
#include "platform/cp437.h"

namespace tallimo::core {
namespace {

constexpr const char* kProductId = "-//Tallimo//Tallimo 2.0//EN";
// Spellings the event file had that the standard properties cannot carry; read back only
// when they still mean what the standard properties say.
constexpr const char* kNotifyWordProperty = "X-TALLIMO-NOTIFY-WORD";
constexpr const char* kNoticeDaysProperty = "X-TALLIMO-NOTICE-DAYS";
// Place of the event among the events of its day, counted from 1. It is written from 2 upwards, so
// a first or lone event carries no such property.
constexpr const char* kDayOrderProperty = "X-TALLIMO-DAY-ORDER";
// libical drops the blanks at either end of every value it reads: the blanks a title or
// type had are counted here ("leading trailing"), and the spelling hints are bracketed.
constexpr const char* kTitleBlanksProperty = "X-TALLIMO-TITLE-BLANKS";
constexpr const char* kTypeBlanksProperty = "X-TALLIMO-TYPE-BLANKS";
// Longest notify word, in CP437 bytes, that EntryOf takes back from its hint; a longer one is
// ignored and the canonical word stays.
constexpr std::size_t kNotifyWordLimit = 8;

// icalcomponent_free releases the whole tree below the component. Once a component has been added
// to a parent, the parent owns it, so just the root belongs in a ComponentPointer.
struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPointer = std::unique_ptr<icalcomponent, ComponentFree>;

// The libical functions ending in _r hand out memory from malloc, which has to go back through
// free and not delete.
struct MallocFree {
    void operator()(char* text) const { std::free(text); }
};

// Takes ownership of text: it is copied first and freed when owner leaves scope. Null gives an
// empty string.
std::string TakeString(char* text) {
    const std::unique_ptr<char, MallocFree> owner(text);
    return text == nullptr ? std::string() : std::string(text);
}

// 64-bit FNV-1a. DerivedUid builds UIDs from it, so a change to the constants or to the order of
// xor and multiply would give the same events new UIDs.
std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        // The cast keeps a byte above 0x7F from being sign-extended, which would flip the upper
        // bits of the hash where char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Outside text shown to the user: control characters and broken UTF-8 become '?', so a
// hostile calendar cannot reach the terminal with escape sequences.
std::string Printable(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The length is provisional: a stray continuation byte such as 0x80 gets 2 here, but the
        // next line marks it invalid, so the length goes unused.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        bool valid = lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4);
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = i + k < utf8.size() && (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        }
        if (!valid) {
            out += '?';
            // Skips one byte, not the whole supposed sequence, so that a good character right
            // after a broken lead byte survives: C3 41 becomes "?A".
            ++i;
            continue;
        }
        // The second half catches the control characters U+0080 to U+009F, encoded as C2 80 to C2
        // 9F. Reading i + 1 is in bounds because a valid C2 sequence has its second byte.
        const bool control = lead < 0x20 || lead == 0x7F ||
                             (lead == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0);
        out += control ? std::string("?") : std::string(utf8.substr(i, length));
        i += length;
    }
    return out;
}

std::string CodePointName(char32_t codePoint) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}

// Days before the start of the first notice: the notice program announces an occurrence
// while the days until it are at most notice days - 1. Nothing when it is never announced.
std::optional<int> AlarmDays(double noticeDays) {
    // Written as a negated comparison so that NaN also ends up here, since each comparison with
    // NaN is false.
    if (!(noticeDays >= 1)) {
        return std::nullopt;
    }
    // Notice days 3 give 2, and 1.5 gives 0, an alarm on the day itself. The cap is applied while
    // the value is still a double, because converting a huge double to int is undefined.
    return static_cast<int>(std::min(std::floor(noticeDays) - 1, 1e6));
}

// Inverse of AlarmDays for whole numbers: 2 gives "3", and no alarm gives "0". A record whose text
// differs from this needs the notice-days hint.
std::string NoticeDaysText(std::optional<int> alarmDays) {
    return alarmDays ? std::to_string(*alarmDays + 1) : "0";
}

// The month is tested before Month{month} is built, so DaysInMonth is not asked about a month
// outside 1 to 12.
bool DateExists(int year, int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, Month{month});
}

std::string DateText(int year, int month, int day) {
    // Large enough for three ints of any value, since dates are also printed here before or
    // without a check that they exist.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

}  // namespace

// Tells why a record cannot be exported, or nothing when it can. EntriesOf calls it before it
// assigns a UID or a day order.
std::optional<std::string> ExportRefusalOf(const EventRecord& record) {
    // Tested ahead of the general range so that a two-digit year gets the more telling reason: 98
    // would be 1998 to one program and the year 98 to the other.
    if (record.year < 100) {
        return "the year " + std::to_string(record.year) +
               " means 19xx to the notice program and year " + std::to_string(record.year) +
               " to the calendar";
    }
    if (record.year < kFirstSerialYear || record.year > kLastSerialYear) {
        return "the year " + std::to_string(record.year) + " lies outside " +
               std::to_string(kFirstSerialYear) + " to " + std::to_string(kLastSerialYear);
    }
    // Catches dates such as 30 February; the year has passed the range check by now.
    if (!DateExists(record.year, record.month, record.day)) {
        return "there is no day " + std::to_string(record.day) + " in month " +
               std::to_string(record.month) + " of " + std::to_string(record.year);
    }
    if (record.title.find_first_not_of(' ') == std::string::npos) {
        return std::string("the title is empty");
    }
    // In CATEGORIES a comma separates values, and EntryOf refuses an event with more than one
    // category.
    if (record.eventType.find(',') != std::string::npos) {
        return "a type with a comma would be read as two categories";
    }
    return std::nullopt;
}

// Depends on the bytes alone, so equal input gives an equal digest in another run or on another
// machine.
std::uint64_t ContentDigest(std::string_view bytes) {
    return Fnv1a(bytes);
}

namespace {

// ---- reading ----

struct Refusal {
    std::string reason;
    bool leftOut = false;  // leaving out dates by a rule: see RefusedEntry
};

// Gathers the pointers first because libical keeps its iteration position inside the component:
// removing a property, or starting a second walk, in the middle of a loop would disturb it. The
// component still owns what is returned.
std::vector<icalproperty*> Properties(icalcomponent* component, icalproperty_kind kind) {
    std::vector<icalproperty*> found;
    for (icalproperty* p = icalcomponent_get_first_property(component, kind); p != nullptr;
         p = icalcomponent_get_next_property(component, kind)) {
        found.push_back(p);
    }
    return found;
}

// Snapshot of the direct children of one kind, for the same reason as Properties; deeper levels
// are not searched.
std::vector<icalcomponent*> Components(icalcomponent* component, icalcomponent_kind kind) {
    std::vector<icalcomponent*> found;
    for (icalcomponent* c = icalcomponent_get_first_component(component, kind); c != nullptr;
         c = icalcomponent_get_next_component(component, kind)) {
        found.push_back(c);
    }
    return found;
}

// The first property with exactly this name wins, and case counts. Nothing means the property is
// absent; an empty string means it is there without a value.
std::optional<std::string> XProperty(icalcomponent* component, const char* name) {
    for (icalproperty* p : Properties(component, ICAL_X_PROPERTY)) {
        const char* xName = icalproperty_get_x_name(p);
        if (xName != nullptr && std::string_view(xName) == name) {
            const char* value = icalproperty_get_x(p);
            return std::string(value == nullptr ? "" : value);
        }
    }
    return std::nullopt;
}

// Removes spaces alone, not tabs or line breaks. The result is a view into the argument, so it
// must not outlive it.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool StartsWithWord(std::string_view line, std::string_view word) {
    if (line.size() < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(line[i])) != word[i]) {
            return false;
        }
    }
    return true;
}

// The component a BEGIN: or END: line names, upper-cased, or nothing for another line.
std::optional<std::string> ComponentName(std::string_view line, std::string_view word) {
    if (!StartsWithWord(line, word)) {
        return std::nullopt;
    }
    std::string name(Trimmed(line.substr(word.size())));
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

// A value with the blanks its blanks property counts put back at its ends.
std::string Padded(std::string_view value, icalcomponent* event, const char* property) {
    std::string text(Trimmed(value));
    const auto blanks = XProperty(event, property);
    if (!blanks || text.empty()) {
        return text;
    }
    const std::size_t gap = blanks->find(' ');
    const auto leading = ParseWholeNumber(std::string_view(*blanks).substr(0, gap));
    const auto trailing = gap == std::string::npos
                              ? std::nullopt
                              : ParseWholeNumber(std::string_view(*blanks).substr(gap + 1));
    const auto limit = static_cast<long long>(kTitleLimit);
    if (!leading || !trailing || *leading < 0 || *trailing < 0 || *leading > limit ||
        *trailing > limit || *leading + *trailing > limit) {
        return text;
    }
    return std::string(static_cast<std::size_t>(*leading), ' ') + text +
           std::string(static_cast<std::size_t>(*trailing), ' ');
}

// "[ 3]" gives " 3". The brackets shield blanks at the ends from libical; a hint without both
// brackets is taken as it stands.
std::string Unbracketed(const std::string& hint) {
    if (hint.size() >= 2 && hint.front() == '[' && hint.back() == ']') {
        return hint.substr(1, hint.size() - 2);
    }
    return hint;
}

// libical keeps what it could not read as X-LIC-ERROR properties, in its own words ("No
// value for DESCRIPTION property. Removing entire property:"); those words never reach the
// user. An empty value, which RFC 5545 allows, is no error: the property is taken as empty.
bool IsEmptyValue(std::string_view error) {
    return error.starts_with("No value for ");
}

// The property an X-LIC-ERROR text names ("... in DTSTART property. ..."), if any.
std::string NamedProperty(std::string_view error) {
    const std::size_t end = error.find(" property");
    if (end == std::string_view::npos) {
        return {};
    }
    const std::size_t start = error.rfind(' ', end - 1);
    return std::string(error.substr(start == std::string_view::npos ? 0 : start + 1,
                                    end - (start == std::string_view::npos ? 0 : start + 1)));
}

// The first parse error libical noted in the component or below it, in our words.
std::optional<std::string> ParseError(icalcomponent* component) {
    for (icalproperty* p : Properties(component, ICAL_XLICERROR_PROPERTY)) {
        const char* text = icalproperty_get_xlicerror(p);
        const std::string_view error = text == nullptr ? "" : text;
        if (IsEmptyValue(error)) {
            continue;
        }
        // A value that cannot be read in a property the event file takes nothing from (an
        // attendee, a class, an X- property) costs the event nothing.
        static const std::set<std::string, std::less<>> kRead = {
            "ACTION", "CATEGORIES", "DTEND",  "DTSTART", "DURATION", "EXDATE",        "EXRULE",
            "RDATE",  "RRULE",      "STATUS", "SUMMARY", "TRIGGER",  "RECURRENCE-ID", "UID"};
        const std::string name = NamedProperty(error);
        if (!name.empty() &&
            name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ-") == std::string::npos) {
            if (kRead.count(name) == 0) {
                continue;
            }
            return "a " + name + " value that cannot be read";
        }
        return std::string("a line that cannot be read");
    }
    for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         c != nullptr; c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        if (auto error = ParseError(c)) {
            return error;
        }
    }
    return std::nullopt;
}

// libical ends a BY list with ICAL_RECURRENCE_ARRAY_MAX, so an unused list has that marker in its
// first slot.
bool ListIsEmpty(const short* list, int size) {
    return size == 0 || list[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// True for exactly one element with this value; size must be above 1 because the end marker is
// read from list[1].
bool ListIsOnly(const short* list, int size, int value) {
    return size > 1 && list[0] == value && list[1] == ICAL_RECURRENCE_ARRAY_MAX;
}

const char* FrequencyWord(icalrecurrencetype_frequency frequency) {
    switch (frequency) {
        case ICAL_SECONDLY_RECURRENCE:
            return "every second";
        case ICAL_MINUTELY_RECURRENCE:
            return "every minute";
        case ICAL_HOURLY_RECURRENCE:
            return "every hour";
        case ICAL_DAILY_RECURRENCE:
            return "every day";
        default:
            return "in a way the event file cannot hold";
    }
}

// The month-end rule: a monthly event on the 29th, 30th or 31st falls on the last day of a
// shorter month, a yearly 29 February on 28 February of a common year. The plain RRULE would
// make other calendars skip those months; these BY parts expand to the same dates as ours.
void SetMonthEndParts(icalrecurrencetype& rule, NotifyKind kind, int month, int day) {
    if (kind == NotifyKind::Monthly && day == 31) {
        rule.by_month_day[0] = -1;
        rule.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
    } else if ((kind == NotifyKind::Monthly && day > 28 && day < 31) ||
               (kind == NotifyKind::Yearly && month == 2 && day == 29)) {
        int n = 0;
        for (int d = 28; d <= day; ++d) {
            rule.by_month_day[n++] = static_cast<short>(d);
        }
        rule.by_month_day[n] = ICAL_RECURRENCE_ARRAY_MAX;
        rule.by_set_pos[0] = -1;
        rule.by_set_pos[1] = ICAL_RECURRENCE_ARRAY_MAX;
        if (kind == NotifyKind::Yearly) {
            rule.by_month[0] = 2;
            rule.by_month[1] = ICAL_RECURRENCE_ARRAY_MAX;
        }
    }
}

bool SameList(const short* a, const short* b, int size) {
    for (int i = 0; i < size; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
        if (a[i] == ICAL_RECURRENCE_ARRAY_MAX) {
            return true;
        }
    }
    return true;
}

// The rule is SetMonthEndParts' form for this kind and start (and not the plain one).
bool IsMonthEndRule(const icalrecurrencetype& rule, NotifyKind kind, int month, int day) {
    icalrecurrencetype expected;
    icalrecurrencetype_clear(&expected);
    SetMonthEndParts(expected, kind, month, day);
    return !ListIsEmpty(expected.by_month_day, ICAL_BY_MONTHDAY_SIZE) &&
           SameList(rule.by_month_day, expected.by_month_day, ICAL_BY_MONTHDAY_SIZE) &&
           SameList(rule.by_set_pos, expected.by_set_pos, ICAL_BY_SETPOS_SIZE) &&
           SameList(rule.by_month, expected.by_month, ICAL_BY_MONTH_SIZE) &&
           ListIsEmpty(rule.by_second, ICAL_BY_SECOND_SIZE) &&
           ListIsEmpty(rule.by_minute, ICAL_BY_MINUTE_SIZE) &&
           ListIsEmpty(rule.by_hour, ICAL_BY_HOUR_SIZE) &&
           ListIsEmpty(rule.by_day, ICAL_BY_DAY_SIZE) &&
           ListIsEmpty(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) &&
           ListIsEmpty(rule.by_week_no, ICAL_BY_WEEKNO_SIZE);
}

// The notify kind an RRULE stands for, or the reason it stands for none.
std::variant<NotifyKind, Refusal> KindOfRule(const icalrecurrencetype& rule, int month, int day,
                                             int weekday) {
    const std::string text = TakeString(icalrecurrencetype_as_string_r(
        const_cast<icalrecurrencetype*>(&rule)));  // NOLINT: libical takes a non-const pointer
    NotifyKind kind = NotifyKind::Once;
    const char* unit = "";
    switch (rule.freq) {
        case ICAL_YEARLY_RECURRENCE:
            kind = NotifyKind::Yearly, unit = "years";
            break;
        case ICAL_MONTHLY_RECURRENCE:
            kind = NotifyKind::Monthly, unit = "months";
            break;
        case ICAL_WEEKLY_RECURRENCE:
            kind = NotifyKind::Weekly, unit = "weeks";
            break;
        default:
            return Refusal{std::string("repeats ") + FrequencyWord(rule.freq) + " (" + text + ")"};
    }
    if (rule.interval > 1) {
        return Refusal{"repeats every " + std::to_string(rule.interval) + " " + unit + " (" + text +
                       ")"};
    }
    if (rule.count > 0) {
        return Refusal{"ends after " + std::to_string(rule.count) + " times (" + text + ")"};
    }
    if (!icaltime_is_null_time(rule.until)) {
        return Refusal{std::string("repeats until ") +
                       DateText(rule.until.year, rule.until.month, rule.until.day) + " (" + text +
                       ")"};
    }
    if (rule.rscale != nullptr && std::string_view(rule.rscale) != "GREGORIAN") {
        return Refusal{"repeats by another calendar scale (" + text + ")"};
    }
    if (IsMonthEndRule(rule, kind, month, day)) {
        return kind;
    }
    // BY parts that only repeat what DTSTART says are common (FREQ=WEEKLY;BYDAY=TU); any
    // other one changes the dates.
    const bool plain = ListIsEmpty(rule.by_second, ICAL_BY_SECOND_SIZE) &&
                       ListIsEmpty(rule.by_minute, ICAL_BY_MINUTE_SIZE) &&
                       ListIsEmpty(rule.by_hour, ICAL_BY_HOUR_SIZE) &&
                       ListIsEmpty(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) &&
                       ListIsEmpty(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) &&
                       ListIsEmpty(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
    const bool byMonthFits =
        ListIsEmpty(rule.by_month, ICAL_BY_MONTH_SIZE) ||
        (kind == NotifyKind::Yearly && ListIsOnly(rule.by_month, ICAL_BY_MONTH_SIZE, month));
    const bool byMonthDayFits =
        ListIsEmpty(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE) ||
        (kind != NotifyKind::Weekly && ListIsOnly(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE, day));
    const bool byDayFits =
        ListIsEmpty(rule.by_day, ICAL_BY_DAY_SIZE) ||
        (kind == NotifyKind::Weekly && rule.by_day[1] == ICAL_RECURRENCE_ARRAY_MAX &&
         icalrecurrencetype_day_position(rule.by_day[0]) == 0 &&
         static_cast<int>(icalrecurrencetype_day_day_of_week(rule.by_day[0])) == weekday);
    if (!plain || !byMonthFits || !byMonthDayFits || !byDayFits) {
        return Refusal{"repeats by a rule the event file cannot hold (" + text + ")"};
    }
    return kind;
}

std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

struct AlarmReading {
    std::optional<int> days;  // before the start day of the earliest alarm
    std::size_t alarms = 0;   // alarms that alert (not Apple's ACTION:NONE placeholder)
};

// Notice days from the alarms: the notice program announces by the day, so an alarm counts
// from the day it goes off (-PT15H on an all-day event: the day before), and of several
// the earliest is taken. `lengthDays` places RELATED=END.
std::variant<AlarmReading, Refusal> AlarmDaysOf(icalcomponent* event, std::int32_t startDay,
                                                int lengthDays, int secondsIntoDay) {
    AlarmReading reading;
    std::optional<std::string> afterText;
    for (icalcomponent* alarm : Components(event, ICAL_VALARM_COMPONENT)) {
        icalproperty* action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
        if (action != nullptr) {
            // libical reads Apple's placeholder as an unknown action of that name.
            const char* word = icalproperty_get_value_as_string(action);
            if (icalproperty_get_action(action) == ICAL_ACTION_NONE ||
                (word != nullptr && ComponentName(word, "") == "NONE")) {
                continue;
            }
        }
        icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (trigger == nullptr) {
            continue;  // goes off never
        }
        ++reading.alarms;
        const icaltriggertype value = icalproperty_get_trigger(trigger);
        std::int64_t daysBefore = 0;
        std::string text;
        if (!icaltime_is_null_time(value.time)) {
            daysBefore =
                startDay - JulianDayNumber(value.time.year, value.time.month, value.time.day);
            text = DateText(value.time.year, value.time.month, value.time.day);
        } else {
            std::int64_t seconds = icaldurationtype_as_int(value.duration);
            icalparameter* related =
                icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
            if (related != nullptr && icalparameter_get_related(related) == ICAL_RELATED_END) {
                seconds += static_cast<std::int64_t>(lengthDays) * 86400;
            }
            // Of a timed event, from its time of day: -PT15M at 10:30 is the same day.
            daysBefore = -FloorDivide(seconds + secondsIntoDay, 86400);
            text = icaldurationtype_as_ical_string(value.duration);
        }
        if (daysBefore < 0) {
            afterText = text;
            continue;
        }
        if (daysBefore + 1 > kNoticeDaysLimit) {
            return Refusal{"has an alarm more than " + std::to_string(kNoticeDaysLimit - 1) +
                           " days ahead (" + text + ")"};
        }
        reading.days = std::max(reading.days.value_or(0), static_cast<int>(daysBefore));
    }
    if (!reading.days && afterText) {
        return Refusal{"has an alarm only after its day (" + *afterText + ")"};
    }
    return reading;
}

// The nearest CP437 text for a character CP437 lacks: the letter without its accent, the
// plain punctuation for typographic marks, a word for a sign; '?' when there is none.
std::string NearestCp437(char32_t codePoint) {
    // U+00C0 to U+00FF and U+0100 to U+017F, each by the letter it is built on.
    static constexpr std::string_view kLatin1 =
        "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    static constexpr std::string_view kLatinA =
        "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"
        "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
    switch (codePoint) {
        case U'\t':
        case U'\n':
        case U'\r':
        case 0x00A0:
        case 0x2002:
        case 0x2003:
        case 0x2009:
        case 0x202F:
            return " ";
        case '"':
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B:
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x201F:
        case 0x2032:
        case 0x2033:
        case 0x00B4:
        case 0x02BC:
            // A double quote would end the field: the single one stands for both.
            return "'";
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
        case 0x2015:
        case 0x2212:
            return "-";
        case 0x2026:
            return "...";
        case 0x20AC:
            return "EUR";
        case 0x00A9:
            return "(c)";
        case 0x00AE:
            return "(R)";
        case 0x2122:
            return "TM";
        case 0x2039:
            return "<";
        case 0x203A:
            return ">";
        case 0x00DE:
            return "Th";
        case 0x00FE:
            return "th";
        case 0x0132:
            return "IJ";
        case 0x0133:
            return "ij";
        case 0x0152:
            return "OE";
        case 0x0153:
            return "oe";
        default:
            break;
    }
    if (codePoint >= 0xC0 && codePoint <= 0xFF) {
        return std::string(1, kLatin1[codePoint - 0xC0]);
    }
    if (codePoint >= 0x100 && codePoint <= 0x17F) {
        return std::string(1, kLatinA[codePoint - 0x100]);
    }
    return "?";
}

// UTF-8 as CP437, every character CP437 lacks (and every broken byte) as the nearest text
// it has; `replaced` counts them.
std::string NearestCp437Text(std::string_view utf8, std::size_t& replaced) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t at = i;
        const auto codePoint = DecodeUtf8(utf8, i);
        if (!codePoint) {
            i = at + 1;
            out += '?';
            ++replaced;
            continue;
        }
        const auto byte = *codePoint == '"' ? std::nullopt : UnicodeToCp437(*codePoint);
        if (byte) {
            out += static_cast<char>(*byte);
        } else {
            out += NearestCp437(*codePoint);
            ++replaced;
        }
    }
    return out;
}

// CP437 text for a field of the event file: no double quote (the line format cannot carry
// one), no detail separator in the detail field's pieces.
std::variant<std::string, Refusal> FieldText(std::string_view utf8, const char* what,
                                             std::size_t limit, bool inDetail,
                                             std::size_t& replaced) {
    std::string cp437 = NearestCp437Text(utf8, replaced);
    if (inDetail && cp437.find(kDetailSeparator) != std::string::npos) {
        return Refusal{std::string("the ") + what + " has the character \xC2\xA1"};
    }
    if (cp437.size() > limit) {
        return Refusal{std::string("the ") + what + " is longer than " + std::to_string(limit) +
                       " characters"};
    }
    return cp437;
}

// The items of a VEVENT's rule (when the four kinds cannot hold it), EXDATEs and
// cancellation, to be written after the line's other items; the kind the notify word keeps
// for a rule; or why they cannot be kept.
struct ScheduleItems {
    std::string extras;
    std::optional<NotifyKind> kind;
};

std::string DateItemText(const CivilDate& date) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    return text;
}

NotifyKind NearestKind(Frequency frequency) {
    switch (frequency) {
        case Frequency::Yearly:
            return NotifyKind::Yearly;
        case Frequency::Monthly:
            return NotifyKind::Monthly;
        case Frequency::Daily:
        case Frequency::Weekly:
            break;
    }
    return NotifyKind::Weekly;
}

std::variant<ScheduleItems, Refusal> ScheduleItemsOf(
    icalcomponent* event, bool ruleRefused,
    const std::function<std::variant<CivilDate, Refusal>(icalproperty*, const icaltimetype&)>&
        userDate) {
    ScheduleItems items;
    if (ruleRefused) {
        icalproperty* property = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
        icalrecurrencetype value = icalproperty_get_rrule(property);
        const std::string text = TakeString(icalrecurrencetype_as_string_r(&value));
        const Result<RepeatRule> rule = ParseRepeatRule(text);
        if (!rule) {
            return Refusal{rule.Error()};
        }
        items.kind = NearestKind(rule->frequency);
        items.extras += "rule=" + EncodeDetailValue(text) + kDetailSeparator;
    }
    // In date order, each once; a date outside the calendar's years changes nothing and is
    // passed over, so that the item reads back as it was written.
    std::set<std::string> skippedDates;
    for (icalproperty* p : Properties(event, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype value = icalproperty_get_exdate(p);
        if (DateExists(value.year, value.month, value.day) &&
            (value.year < kFirstSerialYear || value.year > kLastSerialYear)) {
            continue;
        }
        // A date and time leaves out the occurrence that day at the user's clock.
        auto date = userDate(p, value);
        if (auto* refusal = std::get_if<Refusal>(&date)) {
            return Refusal{"leaves out a date that " + refusal->reason + " (EXDATE)"};
        }
        skippedDates.insert(DateItemText(std::get<CivilDate>(date)));
    }
    std::string skipped;
    for (const std::string& date : skippedDates) {
        skipped += (skipped.empty() ? "" : ",") + date;
    }
    if (!skipped.empty()) {
        items.extras += "skip=" + skipped + kDetailSeparator;
    }
    if (icalcomponent_get_first_property(event, ICAL_STATUS_PROPERTY) != nullptr &&
        icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) {
        items.extras += std::string("status=cancelled") + kDetailSeparator;
    }
    return items;
}

// ---- times of day ----
// A timed event is shown at the user's clock: the line's date and its title's leading time
// ("10:30 " or "19:00-21:30 ") are those of the user's zone, and its own zone and start stay
// in its items (tz=, at=), so that it goes back as it came unless its time was changed.

constexpr std::string_view kZoneKey = "tz";
constexpr std::string_view kOwnStartKey = "at";

// A DATE-TIME value as written: in the zone its TZID names, in UTC ("UTC"), or floating
// (no zone: the user's own clock).
struct ValueTime {
    std::string tzid;  // empty when floating
    icaltimezone* zone = nullptr;
    WallTime wall;
};

std::string TzidOf(icalproperty* property) {
    icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char* tzid = parameter == nullptr ? nullptr : icalparameter_get_tzid(parameter);
    return tzid == nullptr ? "" : tzid;
}

std::variant<ValueTime, Refusal> ValueTimeOf(icalproperty* property, const icaltimetype& value,
                                             const ZoneTable& zones) {
    ValueTime time;
    time.wall =
        WallTime{value.year, value.month, value.day, value.hour, value.minute, value.second};
    if (value.hour > 23 || value.minute > 59 || value.second > 59 || value.hour < 0 ||
        value.minute < 0 || value.second < 0) {
        return Refusal{"is at a time of day that does not exist"};
    }
    if (icaltime_is_utc(value)) {
        time.tzid = "UTC";
        time.zone = icaltimezone_get_utc_timezone();
        return time;
    }
    time.tzid = TzidOf(property);
    if (time.tzid.empty()) {
        return time;
    }
    time.zone = zones.Find(time.tzid);
    if (time.zone == nullptr) {
        return Refusal{"is in a time zone neither the calendar nor this system knows (" +
                       Printable(time.tzid) + ")"};
    }
    return time;
}

std::optional<std::int64_t> InstantOf(const ValueTime& time) {
    if (time.zone == nullptr) {
        return UserInstant(time.wall);
    }
    return InstantIn(time.wall, time.zone);
}

std::optional<WallTime> UserTimeOf(const ValueTime& time) {
    if (time.zone == nullptr) {
        return time.wall;
    }
    return UserWallTime(InstantIn(time.wall, time.zone));
}

// The date a value falls on at the user's clock: a DATE as it is.
std::variant<CivilDate, Refusal> UserDateOf(icalproperty* property, const icaltimetype& value,
                                            const ZoneTable& zones) {
    if (!DateExists(value.year, value.month, value.day) || value.year < kFirstSerialYear ||
        value.year > kLastSerialYear) {
        return Refusal{"is no date of " + std::to_string(kFirstSerialYear) + " to " +
                       std::to_string(kLastSerialYear)};
    }
    if (value.is_date) {
        return CivilDate{value.year, value.month, value.day};
    }
    auto time = ValueTimeOf(property, value, zones);
    if (auto* refusal = std::get_if<Refusal>(&time)) {
        return *refusal;
    }
    const auto user = UserTimeOf(std::get<ValueTime>(time));
    if (!user || user->year < kFirstSerialYear || user->year > kLastSerialYear) {
        return Refusal{"is no date of " + std::to_string(kFirstSerialYear) + " to " +
                       std::to_string(kLastSerialYear) + " here"};
    }
    return CivilDate{user->year, user->month, user->day};
}

// The system's zone of that name places the wall time where the calendar's zone does, so
// the name alone can stand for it on the way out.
bool KeepsZone(const std::string& tzid, const WallTime& wall, icaltimezone* zone) {
    icaltimezone* system = SystemZone(tzid);
    return system != nullptr &&
           (system == zone || InstantIn(wall, system) == InstantIn(wall, zone));
}

// The start as the line holds it.
struct LineStart {
    CivilDate date;                    // at the user's clock
    std::optional<TitleTime> time;     // nothing for an all-day event
    int secondsIntoDay = 0;            // of the start, for alarms by the hour
    std::optional<CivilDate> lastDay;  // of a timed event that ends a day or more later
    bool shifted = false;              // its date at the user's clock is not its own date
    std::string extras;                // tz= and at=
};

std::string ClockPrefix(const TitleTime& time) {
    return ClockText(time.start) + (time.end ? "-" + ClockText(*time.end) : "") + " ";
}

std::variant<LineStart, Refusal> LineStartOf(icalcomponent* event, icalproperty* dtstart,
                                             const ZoneTable& zones) {
    const icaltimetype start = icalproperty_get_dtstart(dtstart);
    LineStart line;
    line.date = CivilDate{start.year, start.month, start.day};
    if (start.is_date) {
        return line;
    }
    // Before the zone's arithmetic makes some other day of it.
    if (!DateExists(start.year, start.month, start.day)) {
        return Refusal{"starts on " + DateText(start.year, start.month, start.day) +
                       ", no such date"};
    }
    auto own = ValueTimeOf(dtstart, start, zones);
    if (auto* refusal = std::get_if<Refusal>(&own)) {
        return Refusal{"starts" + refusal->reason.substr(2)};
    }
    const ValueTime& ownStart = std::get<ValueTime>(own);
    const auto instant = InstantOf(ownStart);
    const auto user = UserTimeOf(ownStart);
    if (!instant || !user) {
        return Refusal{"starts at a time this system cannot place"};
    }
    line.date = CivilDate{user->year, user->month, user->day};
    line.shifted = line.date != CivilDate{start.year, start.month, start.day};
    line.secondsIntoDay = user->hour * 3600 + user->minute * 60 + user->second;
    TitleTime time{user->hour * 60 + user->minute, std::nullopt};

    std::optional<std::int64_t> endInstant;
    if (icalproperty* end = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype value = icalproperty_get_dtend(end);
        if (value.is_date) {
            return Refusal{"starts at a time of day but ends on a date"};
        }
        auto ownEnd = ValueTimeOf(end, value, zones);
        if (auto* refusal = std::get_if<Refusal>(&ownEnd)) {
            return Refusal{"ends" + refusal->reason.substr(2)};
        }
        endInstant = InstantOf(std::get<ValueTime>(ownEnd));
    } else if (icalproperty* duration =
                   icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        endInstant = *instant + icaldurationtype_as_int(icalproperty_get_duration(duration));
    }
    if (endInstant && *endInstant < *instant) {
        return Refusal{"ends before it starts"};
    }
    const auto userEnd = endInstant ? UserWallTime(*endInstant) : std::nullopt;
    if (endInstant && !userEnd) {
        return Refusal{"ends at a time this system cannot place"};
    }
    // By the minutes the title shows, as the export measures it again: an end within the
    // start's minute is no end.
    const std::int64_t shownLength =
        userEnd ? (*endInstant - userEnd->second) - (*instant - user->second) : 0;
    if (shownLength >= 60) {
        time.end = userEnd->hour * 60 + userEnd->minute;
        if (shownLength >= 86400) {
            // Over several days: the last is the one it ends on, unless it ends at midnight.
            std::int32_t last = JulianDayNumber(userEnd->year, userEnd->month, userEnd->day);
            if (*time.end == 0) {
                --last;
            }
            if (last > JulianDayNumber(line.date.year, line.date.month, line.date.day)) {
                line.lastDay = DateFromJulianDayNumber(last);
            }
        }
    }
    line.time = time;
    // The zone kept is one the system knows as the calendar does, so that every export can
    // write it again; any other is kept as the same instant in UTC (the item itself keeps
    // its own zone, which a change here writes in).
    std::string keptZone = ownStart.tzid;
    WallTime keptStart = ownStart.wall;
    if (!keptZone.empty() && !KeepsZone(keptZone, ownStart.wall, ownStart.zone)) {
        keptZone = "UTC";
        keptStart = WallTimeIn(*instant, icaltimezone_get_utc_timezone());
    }
    if (!keptZone.empty()) {
        line.extras += std::string(kZoneKey) + "=" + EncodeDetailValue(keptZone) + kDetailSeparator;
    }
    if (!keptZone.empty() || keptStart.second != 0) {
        line.extras += std::string(kOwnStartKey) + "=" + WallTimeText(keptStart) + kDetailSeparator;
    }
    return line;
}

// ---- moved occurrences ----
// An occurrence moved on its own (a VEVENT with the series' UID and a RECURRENCE-ID) is a
// line of its own with of= (the series' UID) and rid= (its RECURRENCE-ID as written, after
// its TZID and a colon when it has one); the series' line leaves out that date (skip=).

constexpr std::string_view kSeriesKey = "of";
constexpr std::string_view kRecurrenceKey = "rid";

std::string RecurrenceText(icalproperty* recurrence, const ZoneTable& zones) {
    const icaltimetype value = icalproperty_get_recurrenceid(recurrence);
    const std::string tzid = icaltime_is_utc(value) || value.is_date ? "" : TzidOf(recurrence);
    if (!tzid.empty()) {
        // A zone the system does not know as this calendar does cannot be written again:
        // the same instant in UTC.
        const WallTime wall{value.year, value.month,  value.day,
                            value.hour, value.minute, value.second};
        icaltimezone* zone = zones.Find(tzid);
        if (zone != nullptr && !KeepsZone(tzid, wall, zone)) {
            return WallTimeText(
                       WallTimeIn(InstantIn(wall, zone), icaltimezone_get_utc_timezone())) +
                   "Z";
        }
    }
    return (tzid.empty() ? "" : tzid + ":") + icaltime_as_ical_string(value);
}

// Adds dates to a line's skip= item, in date order, each once.
void AddSkippedDates(std::string& extras, const std::vector<CivilDate>& dates) {
    std::set<std::string> skipped;
    const std::string written = DetailItemValue(extras, "skip").value_or("");
    for (std::size_t start = 0; start < written.size();) {
        const std::size_t end = std::min(written.find(',', start), written.size());
        skipped.insert(written.substr(start, end - start));
        start = end + 1;
    }
    for (const CivilDate& date : dates) {
        skipped.insert(DateItemText(date));
    }
    std::string value;
    for (const std::string& date : skipped) {
        value += (value.empty() ? "" : ",") + date;
    }
    if (!written.empty()) {
        SetDetailItem(extras, "skip", value);
        return;
    }
    // Where EXDATEs would have put it (after the rule, before every other item), so the line
    // reads the same whether its dates came as EXDATEs or as occurrences of their own.
    std::string out;
    bool placed = false;
    for (const DetailItem& item : DetailItems(extras)) {
        if (!placed && item.key != "rule") {
            out += "skip=" + value + kDetailSeparator;
            placed = true;
        }
        out += std::string(item.key) + (item.key.empty() ? "" : "=") + std::string(item.value) +
               kDetailSeparator;
    }
    if (!placed) {
        out += "skip=" + value + kDetailSeparator;
    }
    extras = std::move(out);
}

// A rule that names weekdays, days or months means them in the event's own zone; where its
// start falls on another date at the user's clock, the rule would name other days here.
bool RuleNamesDays(const icalrecurrencetype& rule) {
    return !ListIsEmpty(rule.by_day, ICAL_BY_DAY_SIZE) ||
           !ListIsEmpty(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE) ||
           !ListIsEmpty(rule.by_month, ICAL_BY_MONTH_SIZE) ||
           !ListIsEmpty(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) ||
           !ListIsEmpty(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
}

// When the event occurs, kept in one place: the notify kind, the length in days and the
// schedule items for what the four kinds cannot hold; or why the event file cannot hold it
// (times of day, rules this system does not follow).
struct Timing {
    NotifyKind kind = NotifyKind::Once;
    int lengthDays = 1;
    std::string extras;
};
std::variant<Timing, Refusal> TimingOf(icalcomponent* event, const LineStart& line,
                                       std::int32_t startDay, const ZoneTable& zones,
                                       bool occurrence) {
    Timing timing;
    const CivilDate& start = line.date;
    std::optional<std::int32_t> lastDay;  // of an event over several days
    if (line.lastDay) {
        if (line.lastDay->year > kLastSerialYear) {
            return Refusal{"lasts from " + DateText(start.year, start.month, start.day) + " to " +
                           DateText(line.lastDay->year, line.lastDay->month, line.lastDay->day)};
        }
        lastDay = JulianDayNumber(line.lastDay->year, line.lastDay->month, line.lastDay->day);
        timing.lengthDays = *lastDay - startDay + 1;
    }
    icalproperty* end = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY);
    if (line.time) {
        end = nullptr;  // read with the start
    }
    if (end != nullptr) {
        const icaltimetype value = icalproperty_get_dtend(end);
        if (!value.is_date) {
            return Refusal{"ends at a time of day"};
        }
        const std::int32_t length = JulianDayNumber(value.year, value.month, value.day) - startDay;
        if (length > 1 && value.year <= kLastSerialYear) {
            lastDay = JulianDayNumber(value.year, value.month, value.day) - 1;
            timing.lengthDays = length;
        } else if (length > 1 || length < 0) {
            return Refusal{"lasts from " + DateText(start.year, start.month, start.day) +
                           " to the day before " + DateText(value.year, value.month, value.day)};
        }
    }
    if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY);
        duration != nullptr && !line.time) {
        const icaldurationtype value = icalproperty_get_duration(duration);
        if (icaldurationtype_as_int(value) != 86400 && icaldurationtype_as_int(value) != 0) {
            return Refusal{std::string("lasts ") + icaldurationtype_as_ical_string(value)};
        }
    }
    if (icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) != nullptr) {
        return Refusal{"has extra dates (RDATE)"};
    }
    if (icalcomponent_get_first_property(event, ICAL_EXRULE_PROPERTY) != nullptr) {
        return Refusal{"leaves out some of its dates (EXRULE)", true};
    }
    bool ruleRefused = false;
    // One occurrence moved on its own is an event of one date; its series' rule is the
    // master's.
    const auto rules =
        occurrence ? std::vector<icalproperty*>{} : Properties(event, ICAL_RRULE_PROPERTY);
    if (rules.size() > 1) {
        return Refusal{"repeats by several rules"};
    }
    if (rules.size() == 1 && line.shifted && RuleNamesDays(icalproperty_get_rrule(rules[0]))) {
        icalrecurrencetype rule = icalproperty_get_rrule(rules[0]);
        return Refusal{"repeats on days of its own time zone, which fall on other days here (" +
                       TakeString(icalrecurrencetype_as_string_r(&rule)) + ")"};
    }
    if (rules.size() == 1) {
        auto ruleKind = KindOfRule(icalproperty_get_rrule(rules[0]), start.month, start.day,
                                   WeekdayOfJulianDayNumber(startDay));
        ruleRefused = std::holds_alternative<Refusal>(ruleKind);
        if (!ruleRefused) {
            timing.kind = std::get<NotifyKind>(ruleKind);
        }
    }
    auto schedule = occurrence
                        ? std::variant<ScheduleItems, Refusal>(ScheduleItems{})
                        : ScheduleItemsOf(event, ruleRefused,
                                          [&zones](icalproperty* p, const icaltimetype& value) {
                                              return UserDateOf(p, value, zones);
                                          });
    if (auto* refusal = std::get_if<Refusal>(&schedule)) {
        return *refusal;
    }
    ScheduleItems& items = std::get<ScheduleItems>(schedule);
    if (items.kind) {
        timing.kind = *items.kind;
    }
    timing.extras = std::move(items.extras);
    if (lastDay) {
        timing.extras +=
            "end=" + DateItemText(DateFromJulianDayNumber(*lastDay)) + kDetailSeparator;
    }
    return timing;
}

// One VEVENT as an entry; `notes` gains what was taken in a way the report mentions.
std::variant<CalendarEntry, Refusal> EntryOf(icalcomponent* event, ReadNotes& notes,
                                             const ZoneTable& zones) {
    if (auto error = ParseError(event)) {
        return Refusal{"has " + *error};
    }
    const auto starts = Properties(event, ICAL_DTSTART_PROPERTY);
    if (starts.size() != 1) {
        return Refusal{starts.empty() ? "has no start date" : "has several start dates"};
    }
    auto lineStart = LineStartOf(event, starts[0], zones);
    if (auto* refusal = std::get_if<Refusal>(&lineStart)) {
        return *refusal;
    }
    const LineStart& line = std::get<LineStart>(lineStart);
    const CivilDate& start = line.date;
    icalproperty* recurrence = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
    if (recurrence != nullptr &&
        icalproperty_get_first_parameter(recurrence, ICAL_RANGE_PARAMETER) != nullptr) {
        return Refusal{"changes one date and all later ones (RANGE)"};
    }
    if (!DateExists(start.year, start.month, start.day)) {
        return Refusal{"starts on " + DateText(start.year, start.month, start.day) +
                       ", no such date"};
    }
    if (start.year < kFirstSerialYear || start.year > kLastSerialYear) {
        return Refusal{"starts on " + DateText(start.year, start.month, start.day) + ", outside " +
                       std::to_string(kFirstSerialYear) + " to " + std::to_string(kLastSerialYear)};
    }
    const std::int32_t startDay = JulianDayNumber(start.year, start.month, start.day);
    auto timing = TimingOf(event, line, startDay, zones, recurrence != nullptr);
    if (auto* refusal = std::get_if<Refusal>(&timing)) {
        return *refusal;
    }
    const NotifyKind kind = std::get<Timing>(timing).kind;

    std::size_t replaced = 0;
    const auto summaries = Properties(event, ICAL_SUMMARY_PROPERTY);
    const char* summary = summaries.empty() ? nullptr : icalproperty_get_summary(summaries[0]);
    if (summaries.size() > 1) {
        return Refusal{"has several titles"};
    }
    // The time goes at the title's start, where every program reads it.
    const std::string clock = line.time ? ClockPrefix(*line.time) : "";
    auto title = FieldText(Padded(summary == nullptr ? "" : summary, event, kTitleBlanksProperty),
                           "title", kTitleLimit - clock.size(), false, replaced);
    if (auto* refusal = std::get_if<Refusal>(&title)) {
        return *refusal;
    }
    if (std::get<std::string>(title).find_first_not_of(' ') == std::string::npos) {
        return Refusal{"has no title"};
    }
    std::get<std::string>(title).insert(0, clock);

    // Of several categories the first is the type.
    std::optional<std::string> category;
    for (icalproperty* p : Properties(event, ICAL_CATEGORIES_PROPERTY)) {
        const char* value = icalproperty_get_categories(p);
        if (value != nullptr &&
            std::string_view(value).find_first_not_of(' ') != std::string::npos) {
            category = value;
            break;
        }
    }
    auto type = FieldText(category ? Padded(*category, event, kTypeBlanksProperty) : "None",
                          "category", kTypeLimit, true, replaced);
    if (auto* refusal = std::get_if<Refusal>(&type)) {
        return *refusal;
    }

    auto alarm =
        AlarmDaysOf(event, startDay, std::get<Timing>(timing).lengthDays, line.secondsIntoDay);
    if (auto* refusal = std::get_if<Refusal>(&alarm)) {
        return *refusal;
    }
    const std::optional<int> alarmDays = std::get<AlarmReading>(alarm).days;
    notes.severalAlarms += std::get<AlarmReading>(alarm).alarms > 1 ? 1 : 0;
    notes.replacedCharacters += replaced;

    CalendarEntry entry;
    EventRecord& record = entry.record;
    record.startDayNumber = startDay;
    record.month = static_cast<std::int16_t>(start.month);
    record.day = static_cast<std::int16_t>(start.day);
    record.year = static_cast<std::int16_t>(start.year);
    record.title = std::move(std::get<std::string>(title));
    record.eventType = std::move(std::get<std::string>(type));
    record.noticeDaysText = NoticeDaysText(alarmDays);
    record.notifyWord = NotifyWordOf(kind);
    if (auto hint = XProperty(event, kNoticeDaysProperty)) {
        auto text = Utf8ToCp437(Unbracketed(*hint));
        if (text && text->find_first_of("\"\xAD") == std::string::npos &&
            AlarmDays(NumericValue(*text)) == alarmDays) {
            record.noticeDaysText = *text;
        }
    }
    if (auto hint = XProperty(event, kNotifyWordProperty)) {
        auto text = Utf8ToCp437(Unbracketed(*hint));
        if (text && text->size() <= kNotifyWordLimit &&
            text->find_first_of("\"\xAD") == std::string::npos && NotifyKindOfWord(*text) == kind) {
            record.notifyWord = *text;
        }
    }
    record.noticeDays = NumericValue(record.noticeDaysText);
    record.notifyKind = NotifyKindOfWord(record.notifyWord);
    if (auto order = XProperty(event, kDayOrderProperty)) {
        const auto value = ParseWholeNumber(*order);
        entry.dayOrder = value && *value >= 1 && *value <= 100000 ? static_cast<int>(*value) : 1;
    }
    record.extras += std::get<Timing>(timing).extras;
    record.extras += line.extras;
    const char* uid = icalcomponent_get_uid(event);
    entry.uid = uid == nullptr ? "" : uid;
    // A value cannot carry control characters, and blanks at its ends do not come back: the id
    // is the UID as it will read once written out, so that an export read back finds the
    // same event.
    std::erase_if(entry.uid, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
    while (!entry.uid.empty() && (entry.uid.back() == ' ' || entry.uid.back() == '\t')) {
        entry.uid.pop_back();
    }
    entry.uid.erase(0, std::min(entry.uid.find_first_not_of(" \t"), entry.uid.size()));
    if (recurrence != nullptr && !entry.uid.empty()) {
        // A moved occurrence is a line of its own, tied to its series and to the date it
        // replaces, with an id of its own that the same occurrence always gets.
        const std::string rid = RecurrenceText(recurrence, zones);
        SetDetailItem(record.extras, kSeriesKey, entry.uid);
        SetDetailItem(record.extras, kRecurrenceKey, rid);
        entry.uid += "#" + rid;
    }
    if (!entry.uid.empty()) {
        SetDetailItem(record.extras, kIdKey, entry.uid);
    }
    return entry;
}

RefusedEntry RefusedOf(icalcomponent* event, const std::string& reason, bool leftOut = false) {
    const char* uid = icalcomponent_get_uid(event);
    const char* summary = icalcomponent_get_summary(event);
    RefusedEntry refused{Printable(uid == nullptr ? "" : uid),
                         Printable(summary == nullptr ? "" : summary), Printable(reason)};
    refused.leftOut = leftOut;
    return refused;
}

// ---- splitting a calendar into its components ----

}  // namespace

struct CalendarReader::State {
    CalendarContents contents;
    bool sawCalendar = false;
    bool inCalendar = false;
    std::string line;  // the physical line read so far
    bool lineTooLong = false;
    // The component being read at the calendar's top level.
    std::string name;  // empty outside one
    std::string text;
    int depth = 0;
    std::size_t lines = 0;
    std::optional<std::string> overBound;  // why it is refused before libical sees it
    std::string uid;                       // its UID and SUMMARY as written, for a refusal
    std::string summary;
    bool continuesUid = false;
    bool continuesSummary = false;
    ZoneTable zones;  // the calendar's VTIMEZONEs, before the system's
    // The dates each series leaves out for an occurrence moved or cancelled on its own.
    std::map<std::string, std::vector<CivilDate>> movedDates;
    std::set<std::pair<std::string, std::string>> seenOccurrences;  // UID, RECURRENCE-ID
    std::vector<std::string> refusedUids;  // as written, beside contents.refused
    // Each UID read, with the index in contents.entries of the event taken under it.
    static constexpr std::size_t kNotTaken = SIZE_MAX;
    std::map<std::string, std::size_t> seenUids;

    void Line(std::string_view physical) {
        if (!physical.empty() && physical.back() == '\r') {
            physical.remove_suffix(1);
        }
        if (physical.empty() && !lineTooLong) {
            return;  // not allowed, but some writers put blank lines even inside a folded one
        }
        if (!inCalendar) {
            if (ComponentName(physical, "BEGIN:") == "VCALENDAR") {
                sawCalendar = inCalendar = true;
            }
            return;
        }
        if (name.empty()) {
            if (auto begun = ComponentName(physical, "BEGIN:")) {
                name = begun->empty() ? "?" : *begun;
                depth = 1;
                Take(physical);
            } else if (ComponentName(physical, "END:") == "VCALENDAR") {
                inCalendar = false;
            }
            return;
        }
        if (ComponentName(physical, "BEGIN:")) {
            if (++depth > kNestingLimit && !overBound) {
                overBound = "nests components more than " + std::to_string(kNestingLimit) + " deep";
            }
        } else if (ComponentName(physical, "END:")) {
            --depth;
        }
        Take(physical);
        if (depth == 0) {
            Complete();
        }
    }

    void Take(std::string_view physical) {
        const bool continued = !physical.empty() && (physical[0] == ' ' || physical[0] == '\t');
        if (depth == 1 || continued) {
            // What a refusal names the event by, before libical has read it.
            if (!continued) {
                continuesUid = StartsWithWord(physical, "UID:");
                continuesSummary = StartsWithWord(physical, "SUMMARY");
            }
            std::string_view part = continued ? physical.substr(1) : physical;
            if (!continued) {
                part = part.substr(std::min(part.find(':'), part.size() - 1) + 1);
            }
            if (continuesUid && uid.size() < 200) {
                uid += part.substr(0, 200);
            }
            if (continuesSummary && summary.size() < 200) {
                summary += part.substr(0, 200);
            }
        }
        if (overBound) {
            return;
        }
        if (++lines > kComponentLineLimit) {
            overBound = "has more than " + std::to_string(kComponentLineLimit) + " lines";
        } else if (lineTooLong || text.size() + physical.size() + 2 > kComponentByteLimit) {
            overBound = "is larger than " + std::to_string(kComponentByteLimit >> 20) + " MiB";
        }
        if (overBound) {
            std::string().swap(text);
            return;
        }
        text += physical;
        text += "\r\n";
    }

    void Refuse(const std::string& reason) {
        contents.refused.push_back(RefusedEntry{Printable(uid), Printable(summary), reason});
        refusedUids.push_back(uid);
    }

    void Complete() {
        if (name == "VTODO") {
            ++contents.notes.todos;
        } else if (name == "VJOURNAL") {
            ++contents.notes.journalEntries;
        } else if (name == "VFREEBUSY") {
            ++contents.notes.freeBusy;
        } else if (name == "VTIMEZONE" && !overBound) {
            ComponentPointer zone(icalparser_parse_string(text.c_str()));
            if (zone && icalcomponent_isa(zone.get()) == ICAL_VTIMEZONE_COMPONENT) {
                zones.Define(zone.get());
            }
        } else if (name == "VEVENT") {
            if (overBound) {
                Refuse(*overBound);
            } else {
                ReadEvent();
            }
        }
        name.clear();
        std::string().swap(text);
        lines = 0;
        overBound.reset();
        uid.clear();
        summary.clear();
    }

    void ReadEvent() {
        ComponentPointer event(icalparser_parse_string(text.c_str()));
        if (!event || icalcomponent_isa(event.get()) != ICAL_VEVENT_COMPONENT) {
            Refuse("has a line that cannot be read");
            return;
        }
        const char* uidText = icalcomponent_get_uid(event.get());
        const std::string eventUid = uidText == nullptr ? "" : uidText;
        icalproperty* recurrence =
            icalcomponent_get_first_property(event.get(), ICAL_RECURRENCEID_PROPERTY);
        std::size_t* taken = nullptr;  // where the event taken under its UID is
        bool repeated = false;
        if (recurrence != nullptr) {
            if (!seenOccurrences.emplace(eventUid, RecurrenceText(recurrence, zones)).second) {
                contents.repeatedUids.push_back(Printable(eventUid));
                return;
            }
            auto date = UserDateOf(recurrence, icalproperty_get_recurrenceid(recurrence), zones);
            if (auto* refusal = std::get_if<Refusal>(&date)) {
                contents.refused.push_back(
                    RefusedOf(event.get(), "moves a date that " + refusal->reason));
                refusedUids.push_back(eventUid);
                return;
            }
            movedDates[eventUid].push_back(std::get<CivilDate>(date));
            if (icalcomponent_get_first_property(event.get(), ICAL_STATUS_PROPERTY) != nullptr &&
                icalcomponent_get_status(event.get()) == ICAL_STATUS_CANCELLED) {
                return;  // the series leaves the date out, and that is all
            }
        } else if (!eventUid.empty()) {
            const auto [seen, first] = seenUids.emplace(eventUid, kNotTaken);
            taken = &seen->second;
            repeated = !first;
        }
        ReadNotes notes;
        auto entry = EntryOf(event.get(), notes, zones);
        if (repeated) {
            // The same UID twice, as in a calendar written out twice into one file, is one
            // event; another event under it cannot come in beside it.
            const auto* again = std::get_if<CalendarEntry>(&entry);
            if (*taken == kNotTaken || (again != nullptr && *again == contents.entries[*taken])) {
                contents.repeatedUids.push_back(Printable(eventUid));
            } else {
                contents.refused.push_back(
                    RefusedOf(event.get(), "has the UID of an earlier event that says otherwise"));
                refusedUids.push_back(eventUid);
            }
            return;
        }
        if (auto* refusal = std::get_if<Refusal>(&entry)) {
            contents.refused.push_back(RefusedOf(event.get(), refusal->reason, refusal->leftOut));
            refusedUids.push_back(eventUid);
            return;
        }
        contents.notes.severalAlarms += notes.severalAlarms;
        contents.notes.replacedCharacters += notes.replacedCharacters;
        if (taken != nullptr) {
            *taken = contents.entries.size();
        }
        contents.entries.push_back(std::move(std::get<CalendarEntry>(entry)));
    }

    // Each series leaves out the dates of its occurrences moved or cancelled on their own;
    // an occurrence of a series that was refused is refused with it.
    void TieMovedOccurrences() {
        std::set<std::string> taken;
        for (const CalendarEntry& entry : contents.entries) {
            if (!DetailItemValue(entry.record.extras, kSeriesKey)) {
                taken.insert(entry.uid);
            }
        }
        const std::set<std::string> refusedSeries(refusedUids.begin(), refusedUids.end());
        std::vector<CalendarEntry> kept;
        for (CalendarEntry& entry : contents.entries) {
            const auto series = DetailItemValue(entry.record.extras, kSeriesKey);
            if (series && taken.count(*series) == 0 && refusedSeries.count(*series) != 0) {
                contents.refused.push_back(
                    RefusedEntry{Printable(*series), Printable(Cp437ToUtf8(entry.record.title)),
                                 "is a moved date of a repeating event that was not taken"});
                continue;
            }
            if (!series) {
                if (const auto moved = movedDates.find(entry.uid); moved != movedDates.end()) {
                    AddSkippedDates(entry.record.extras, moved->second);
                }
            }
            kept.push_back(std::move(entry));
        }
        contents.entries = std::move(kept);
    }

    void Feed(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, end);
            if (!lineTooLong) {
                if (line.size() + piece.size() > kComponentByteLimit) {
                    lineTooLong = true;
                    std::string().swap(line);
                } else {
                    line += piece;
                }
            }
            if (end == std::string_view::npos) {
                return;
            }
            bytes.remove_prefix(end + 1);
            Line(line);
            line.clear();
            lineTooLong = false;
        }
    }

    Result<CalendarContents> Finish() {
        if (!line.empty() || lineTooLong) {
            Line(line);
            line.clear();
        }
        if (!sawCalendar) {
            return Failure{"no iCalendar data (no BEGIN:VCALENDAR)"};
        }
        if (inCalendar) {
            contents.notes.cutShort = true;
            if (name == "VEVENT") {
                Refuse("is cut short");
            }
        }
        if (!movedDates.empty()) {
            TieMovedOccurrences();
        }
        return std::move(contents);
    }
};

CalendarReader::CalendarReader() : state_(std::make_unique<State>()) {}
CalendarReader::~CalendarReader() = default;

void CalendarReader::Feed(std::string_view bytes) {
    state_->Feed(bytes);
}

Result<CalendarContents> CalendarReader::Finish() {
    return state_->Finish();
}

namespace {

// ---- writing ----

icalproperty* NewXProperty(const char* name, const std::string& value) {
    icalproperty* property = icalproperty_new_x(value.c_str());
    icalproperty_set_x_name(property, name);
    return property;
}

void AddBlanks(icalcomponent* event, const char* property, std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    // For "  Visit " the counts are 2 and 1. Text made of blanks alone is counted as leading,
    // because find_last_not_of would find nothing to measure the trailing part from.
    const std::size_t leading = first == std::string_view::npos ? text.size() : first;
    const std::size_t trailing =
        first == std::string_view::npos ? 0 : text.size() - 1 - text.find_last_not_of(' ');
    if (leading != 0 || trailing != 0) {
        icalcomponent_add_property(event, NewXProperty(property, std::to_string(leading) + " " +
                                                                     std::to_string(trailing)));
    }
}

void RemoveProperties(icalcomponent* event, icalproperty_kind kind) {
    for (icalproperty* p : Properties(event, kind)) {
        icalcomponent_remove_property(event, p);
        icalproperty_free(p);
    }
}

void RemoveXProperty(icalcomponent* event, std::string_view name) {
    for (icalproperty* p : Properties(event, ICAL_X_PROPERTY)) {
        const char* x = icalproperty_get_x_name(p);
        if (x != nullptr && name == x) {
            icalcomponent_remove_property(event, p);
            icalproperty_free(p);
        }
    }
}

// The line's rule= item, when it is one this system follows (else the kind's rule stands).
std::optional<std::string> OwnRule(const EventRecord& record) {
    auto text = DetailItemValue(record.extras, "rule");
    if (text && !ParseRepeatRule(*text)) {
        text.reset();
    }
    return text;
}

// --- Events whose line items give a repeat rule, skipped dates, several days or a
// cancellation (core/event_schedule.h): what they add to a VEVENT and take from one.

icaltimetype DateValue(std::int32_t serial) {
    const CivilDate date = DateFromSerial(serial);
    icaltimetype value = icaltime_null_date();
    value.year = date.year;
    value.month = date.month;
    value.day = date.day;
    return value;
}

// --- A timed line as a VEVENT: its start in its own zone (tz=), as it came (at=) while the
// title still shows that time, else the title's time at the user's clock converted.

struct TimedStart {
    TitleTime clock;
    std::string summary;  // the title after its time
    std::string tzid;     // empty: floating
    icaltimezone* zone = nullptr;
    WallTime own;               // the start in its own zone
    WallTime ownEnd;            // when the title gives an end
    std::int32_t dayShift = 0;  // days from the line's date to its own
};

// A title that starts with its time as this mapping writes it ("09:30 " or "19:00-21:30 ")
// and goes on with more; any other spelling stays in an all-day event's SUMMARY, as it is.
std::optional<TitleTime> WrittenClock(std::string_view title) {
    const auto time = TimeOfTitle(title);
    if (!time) {
        return std::nullopt;
    }
    const std::string prefix = ClockPrefix(*time);
    if (!title.starts_with(prefix) ||
        title.find_first_not_of(' ', prefix.size()) == std::string_view::npos) {
        return std::nullopt;
    }
    return time;
}

icaltimetype TimeValueOf(const WallTime& wall, icaltimezone* zone) {
    icaltimetype value = icaltime_null_time();
    value.year = wall.year;
    value.month = wall.month;
    value.day = wall.day;
    value.hour = wall.hour;
    value.minute = wall.minute;
    value.second = wall.second;
    if (zone == icaltimezone_get_utc_timezone()) {
        value.zone = zone;
    }
    return value;
}

WallTime AddDays(const WallTime& wall, std::int32_t days) {
    const CivilDate date =
        DateFromJulianDayNumber(JulianDayNumber(wall.year, wall.month, wall.day) + days);
    return WallTime{date.year, date.month, date.day, wall.hour, wall.minute, wall.second};
}

// The instant the line's clock means, in the zone: the user's clock, or the zone's own
// wall for a floating time.
WallTime OwnTimeOf(const WallTime& user, icaltimezone* zone) {
    if (zone == nullptr) {
        return user;
    }
    const auto instant = UserInstant(user);
    return instant ? WallTimeIn(*instant, zone) : user;
}

// `ownZone`: the TZID the item's start is written in, where a change here writes it again.
std::optional<TimedStart> TimedStartOf(const EventRecord& record, const ZoneTable* zones,
                                       const std::string& ownZone = {}) {
    const auto clock = WrittenClock(record.title);
    if (!clock) {
        return std::nullopt;
    }
    TimedStart start;
    start.clock = *clock;
    start.summary = record.title.substr(ClockPrefix(*clock).size());
    start.tzid = DetailItemValue(record.extras, kZoneKey).value_or("");
    if (!ownZone.empty() && zones != nullptr && zones->Find(ownZone) != nullptr) {
        start.tzid = ownZone;
    }
    if (!start.tzid.empty()) {
        start.zone = zones != nullptr ? zones->Find(start.tzid) : SystemZone(start.tzid);
        if (start.zone == nullptr) {
            // A zone only its own calendar defined: the same instant, in UTC.
            start.tzid = "UTC";
            start.zone = icaltimezone_get_utc_timezone();
        }
    }
    const WallTime user{record.year,       record.month,      record.day,
                        clock->start / 60, clock->start % 60, 0};
    start.own = OwnTimeOf(user, start.zone);
    const bool atInZone = start.tzid == DetailItemValue(record.extras, kZoneKey).value_or("");
    if (const auto at = ParseWallTime(DetailItemValue(record.extras, kOwnStartKey).value_or(""));
        at && atInZone) {
        const auto shown = start.zone == nullptr ? std::optional<WallTime>(*at)
                                                 : UserWallTime(InstantIn(*at, start.zone));
        if (shown && shown->year == user.year && shown->month == user.month &&
            shown->day == user.day && shown->hour == user.hour && shown->minute == user.minute) {
            start.own = *at;  // the time was not changed here
        }
    }
    start.dayShift = JulianDayNumber(start.own.year, start.own.month, start.own.day) -
                     JulianDayNumber(record.year, record.month, record.day);
    if (clock->end) {
        const CivilDate begin{record.year, record.month, record.day};
        const EventSchedule schedule = ScheduleOf(record.extras, record.notifyKind, begin);
        // Over several days it ends on its last day, or at the midnight after it.
        const int days = schedule.days > 1 ? schedule.days - 1 + (*clock->end == 0 ? 1 : 0)
                                           : (*clock->end <= clock->start);
        WallTime end = AddDays(user, days);
        end.hour = *clock->end / 60;
        end.minute = *clock->end % 60;
        start.ownEnd = OwnTimeOf(end, start.zone);
        if (start.own != OwnTimeOf(user, start.zone)) {
            // As it came: the same length from its own start.
            const auto length = (UserInstant(end).value_or(0) - UserInstant(user).value_or(0));
            start.ownEnd = start.zone == nullptr
                               ? end
                               : WallTimeIn(InstantIn(start.own, start.zone) + length, start.zone);
        }
    }
    return start;
}

icalproperty* WithZone(icalproperty* property, const TimedStart& start) {
    if (start.zone != nullptr && start.zone != icaltimezone_get_utc_timezone()) {
        icalproperty_add_parameter(property, icalparameter_new_tzid(start.tzid.c_str()));
    }
    return property;
}

// DTSTART, and DTEND when the title gives an end.
void AddTimedStart(icalcomponent* event, const TimedStart& start) {
    icalcomponent_add_property(
        event, WithZone(icalproperty_new_dtstart(TimeValueOf(start.own, start.zone)), start));
    if (start.clock.end) {
        icalcomponent_add_property(
            event, WithZone(icalproperty_new_dtend(TimeValueOf(start.ownEnd, start.zone)), start));
    }
}

// An occurrence of a timed series on a date of the line's (a skipped date): the same wall
// time in its own zone.
icalproperty* TimedExdate(const TimedStart& start, std::int32_t serial) {
    const CivilDate date = DateFromSerial(serial);
    WallTime own = AddDays(WallTime{date.year, date.month, date.day, start.own.hour,
                                    start.own.minute, start.own.second},
                           start.dayShift);
    return WithZone(icalproperty_new_exdate(TimeValueOf(own, start.zone)), start);
}

// RECURRENCE-ID from a rid= item: "TZID:VALUE" or "VALUE".
icalproperty* RecurrenceProperty(std::string_view rid) {
    const std::size_t colon = rid.rfind(':');
    const std::string value(colon == std::string_view::npos ? rid : rid.substr(colon + 1));
    icalproperty* property = icalproperty_new_recurrenceid(icaltime_from_string(value.c_str()));
    if (colon != std::string_view::npos) {
        const std::string tzid(rid.substr(0, colon));
        icalproperty_add_parameter(property, icalparameter_new_tzid(tzid.c_str()));
    }
    return property;
}

// The rule= item in place of the kind's RRULE, EXDATE for skip=, DTEND for end= and
// STATUS:CANCELLED.
void AddScheduleProperties(icalcomponent* event, const EventRecord& record, const TimedStart* timed,
                           const std::set<std::int32_t>* moved) {
    if (!HasScheduleItems(record.extras)) {
        return;
    }
    if (const auto text = OwnRule(record)) {
        RemoveProperties(event, ICAL_RRULE_PROPERTY);
        icalcomponent_add_property(
            event, icalproperty_new_rrule(icalrecurrencetype_from_string(text->c_str())));
    }
    const CivilDate start{record.year, record.month, record.day};
    const EventSchedule schedule = ScheduleOf(record.extras, record.notifyKind, start);
    for (const std::int32_t skipped : schedule.skipped) {
        if (moved != nullptr && moved->count(skipped) != 0) {
            continue;  // the occurrence is there, moved: its own VEVENT says where
        }
        icalcomponent_add_property(event, timed != nullptr
                                              ? TimedExdate(*timed, skipped)
                                              : icalproperty_new_exdate(DateValue(skipped)));
    }
    if (schedule.days > 1 && timed == nullptr) {
        icalcomponent_add_property(
            event, icalproperty_new_dtend(DateValue(
                       SerialOfDate(start.year, start.month, start.day) + schedule.days)));
    }
    if (schedule.cancelled) {
        icalcomponent_add_property(event, icalproperty_new_status(ICAL_STATUS_CANCELLED));
    }
}

// The dates, at the user's clock, of each series' occurrences that lines of their own move.
using MovedDates = std::map<std::string, std::set<std::int32_t>, std::less<>>;

std::optional<std::int32_t> RecurrenceSerial(std::string_view rid) {
    const std::size_t colon = rid.rfind(':');
    const std::string value(colon == std::string_view::npos ? rid : rid.substr(colon + 1));
    const icaltimetype time = icaltime_from_string(value.c_str());
    CivilDate date{time.year, time.month, time.day};
    if (!time.is_date) {
        ValueTime written;
        written.wall =
            WallTime{time.year, time.month, time.day, time.hour, time.minute, time.second};
        written.zone = icaltime_is_utc(time)             ? icaltimezone_get_utc_timezone()
                       : colon == std::string_view::npos ? nullptr
                                                         : SystemZone(rid.substr(0, colon));
        if (const auto user = UserTimeOf(written)) {
            date = CivilDate{user->year, user->month, user->day};
        }
    }
    return DateSerial(date.year, date.month, date.day);
}

MovedDates MovedDatesOf(const std::vector<CalendarEntry>& entries) {
    MovedDates moved;
    for (const CalendarEntry& entry : entries) {
        const auto series = DetailItemValue(entry.record.extras, kSeriesKey);
        const auto rid = DetailItemValue(entry.record.extras, kRecurrenceKey);
        if (series && rid) {
            if (const auto serial = RecurrenceSerial(*rid)) {
                moved[*series].insert(*serial);
            }
        }
    }
    return moved;
}

// Adds the event's own properties and its alarm to a VEVENT.
void AddEventProperties(icalcomponent* event, const CalendarEntry& entry, std::time_t stamp,
                        const MovedDates* moved) {
    const EventRecord& record = entry.record;
    icalcomponent_add_property(event, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                                          stamp, 0, icaltimezone_get_utc_timezone())));
    const std::optional<TimedStart> timed = TimedStartOf(record, nullptr);
    if (timed) {
        AddTimedStart(event, *timed);
    } else {
        icaltimetype start = icaltime_null_date();
        start.year = record.year;
        start.month = record.month;
        start.day = record.day;
        icalcomponent_add_property(event, icalproperty_new_dtstart(start));
    }
    if (const auto rid = DetailItemValue(record.extras, kRecurrenceKey);
        rid && DetailItemValue(record.extras, kSeriesKey)) {
        icalcomponent_add_property(event, RecurrenceProperty(*rid));
    }
    const std::string title = Cp437ToUtf8(record.title);
    const std::string summary = timed ? Cp437ToUtf8(timed->summary) : title;
    icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
    AddBlanks(event, kTitleBlanksProperty, timed ? timed->summary : record.title);
    if (record.eventType.find_first_not_of(' ') != std::string::npos &&
        record.eventType != "None") {
        icalcomponent_add_property(
            event, icalproperty_new_categories(Cp437ToUtf8(record.eventType).c_str()));
        AddBlanks(event, kTypeBlanksProperty, record.eventType);
    }
    const NotifyKind kind = NotifyKindOfWord(record.notifyWord);
    if (kind != NotifyKind::Once) {
        icalrecurrencetype rule;
        icalrecurrencetype_clear(&rule);
        rule.freq = kind == NotifyKind::Yearly    ? ICAL_YEARLY_RECURRENCE
                    : kind == NotifyKind::Monthly ? ICAL_MONTHLY_RECURRENCE
                                                  : ICAL_WEEKLY_RECURRENCE;
        SetMonthEndParts(rule, kind, record.month, record.day);
        icalcomponent_add_property(event, icalproperty_new_rrule(rule));
    }
    if (record.notifyWord != NotifyWordOf(kind)) {
        icalcomponent_add_property(
            event, NewXProperty(kNotifyWordProperty, "[" + Cp437ToUtf8(record.notifyWord) + "]"));
    }
    const std::optional<int> alarmDays = AlarmDays(record.noticeDays);
    if (record.noticeDaysText != NoticeDaysText(alarmDays)) {
        icalcomponent_add_property(
            event,
            NewXProperty(kNoticeDaysProperty, "[" + Cp437ToUtf8(record.noticeDaysText) + "]"));
    }
    if (entry.dayOrder > 1) {
        icalcomponent_add_property(event,
                                   NewXProperty(kDayOrderProperty, std::to_string(entry.dayOrder)));
    }
    const std::set<std::int32_t>* movedHere = nullptr;
    if (moved != nullptr) {
        if (const auto found = moved->find(entry.uid); found != moved->end()) {
            movedHere = &found->second;
        }
    }
    AddScheduleProperties(event, record, timed ? &*timed : nullptr, movedHere);
    if (alarmDays) {
        icalcomponent* alarm = icalcomponent_new_valarm();
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(alarm, icalproperty_new_description(summary.c_str()));
        icaltriggertype trigger;
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_null_duration();
        trigger.duration.days = static_cast<unsigned>(*alarmDays);
        trigger.duration.is_neg = 1;
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_component(event, alarm);
    }
}

icalcomponent* NewEvent(const CalendarEntry& entry, std::time_t stamp,
                        const MovedDates* moved = nullptr) {
    icalcomponent* event = icalcomponent_new_vevent();
    // An empty UID is not valid iCalendar; an event read without one gets the derived one.
    // A moved occurrence has its series' UID.
    const auto series = DetailItemValue(entry.record.extras, kSeriesKey);
    const std::string uid = series && DetailItemValue(entry.record.extras, kRecurrenceKey) ? *series
                            : entry.uid.empty() ? DerivedUid(entry.record, 1)
                                                : entry.uid;
    icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
    AddEventProperties(event, entry, stamp, moved);
    return event;
}

// The VTIMEZONE of a timed line's zone, unless written already.
void AddZoneDefinition(icalcomponent* calendar, const EventRecord& record,
                       std::set<std::string>& written) {
    const auto tzid = DetailItemValue(record.extras, kZoneKey);
    if (!tzid || written.count(*tzid) != 0 || !WrittenClock(record.title)) {
        return;
    }
    written.insert(*tzid);
    if (icalcomponent* definition = NewZoneDefinition(*tzid)) {
        icalcomponent_add_component(calendar, definition);
    }
}

ComponentPointer NewCalendar() {
    ComponentPointer calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(kProductId));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    return calendar;
}

// The days before the start an alarm rings, when it rings a whole number of days before
// (or on) the start.
std::optional<int> WholeDaysBefore(icalcomponent* alarm) {
    icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (trigger == nullptr) {
        return std::nullopt;
    }
    const icaltriggertype value = icalproperty_get_trigger(trigger);
    icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
    if (!icaltime_is_null_time(value.time) ||
        (related != nullptr && icalparameter_get_related(related) == ICAL_RELATED_END)) {
        return std::nullopt;
    }
    const int seconds = icaldurationtype_as_int(value.duration);
    if (seconds > 0 || seconds % 86400 != 0) {
        return std::nullopt;
    }
    return -seconds / 86400;
}

icalproperty* NewDaysTrigger(int days) {
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_null_duration();
    trigger.duration.days = static_cast<unsigned>(days);
    trigger.duration.is_neg = 1;
    return icalproperty_new_trigger(trigger);
}

// The schedule items the line changed (all of them without `was`), each as its properties:
// rule= as the RRULE (the kind's own rule is UpdateEventProperties'), skip= as the EXDATEs,
// end= (or a new start) as DTEND, status= as STATUS. The others stay as the item had them.
void UpdateScheduleProperties(icalcomponent* event, const EventRecord* was,
                              const EventRecord& record, bool dateChanged, const TimedStart* timed,
                              const std::set<std::int32_t>* moved) {
    const auto changed = [&](std::string_view key) {
        return was == nullptr ||
               DetailItemValue(was->extras, key) != DetailItemValue(record.extras, key);
    };
    const bool ruleChanged = changed("rule");
    const bool skipChanged = changed("skip");
    const bool endChanged = dateChanged || changed("end");
    const bool statusChanged = changed("status");
    if (!ruleChanged && !skipChanged && !endChanged && !statusChanged) {
        return;
    }
    const CivilDate start{record.year, record.month, record.day};
    const EventSchedule schedule =
        ScheduleOf(record.extras, NotifyKindOfWord(record.notifyWord), start);
    if (const auto text = OwnRule(record); ruleChanged && text) {
        RemoveProperties(event, ICAL_RRULE_PROPERTY);
        icalcomponent_add_property(
            event, icalproperty_new_rrule(icalrecurrencetype_from_string(text->c_str())));
    }
    if (skipChanged) {
        RemoveProperties(event, ICAL_EXDATE_PROPERTY);
        for (const std::int32_t skipped : schedule.skipped) {
            if (moved != nullptr && moved->count(skipped) != 0) {
                continue;  // an occurrence of its own in the item says where it went
            }
            icalcomponent_add_property(event, timed != nullptr
                                                  ? TimedExdate(*timed, skipped)
                                                  : icalproperty_new_exdate(DateValue(skipped)));
        }
    }
    if (endChanged && timed == nullptr) {  // a timed end goes with the start
        RemoveProperties(event, ICAL_DTEND_PROPERTY);
        RemoveProperties(event, ICAL_DURATION_PROPERTY);
        if (schedule.days > 1) {
            icalcomponent_add_property(
                event, icalproperty_new_dtend(DateValue(
                           SerialOfDate(start.year, start.month, start.day) + schedule.days)));
        }
    }
    if (statusChanged &&
        (schedule.cancelled || icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED)) {
        RemoveProperties(event, ICAL_STATUS_PROPERTY);
        if (schedule.cancelled) {
            icalcomponent_add_property(event, icalproperty_new_status(ICAL_STATUS_CANCELLED));
        }
    }
}

// The VEVENT of an item after a change made in the event file: only what the event file
// holds and changed is rewritten (the date, title, type, kind, the spelling hints and the
// alarm that gives the notice days), so that what other calendars keep there (description,
// place, attendees, their own alarms, their own properties, the UID) stays as it was.
// `before` is the item as the event file reads it; without it, each of those is rewritten.
// `movedHere`: the dates (at the user's clock) the item's own occurrences move.
void UpdateEventProperties(icalcomponent* event, const CalendarEntry* before,
                           const CalendarEntry& entry, std::time_t stamp, const ZoneTable& zones,
                           const std::set<std::int32_t>* movedHere) {
    const EventRecord& record = entry.record;
    const EventRecord* was = before == nullptr ? nullptr : &before->record;
    RemoveProperties(event, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(event, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                                          stamp, 0, icaltimezone_get_utc_timezone())));
    const bool dateChanged = was == nullptr || was->year != record.year ||
                             was->month != record.month || was->day != record.day;
    // The start is written again only when the date or the title's time changed, and then
    // in the event's own zone: an untouched start keeps its zone and value as they came.
    std::string ownZone;
    if (icalproperty* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY)) {
        const icaltimetype value = icalproperty_get_dtstart(start);
        ownZone = icaltime_is_utc(value) ? "UTC" : TzidOf(start);
    }
    const std::optional<TimedStart> timed = TimedStartOf(record, &zones, ownZone);
    const std::optional<TitleTime> wasClock =
        was == nullptr ? std::nullopt : WrittenClock(was->title);
    const std::string clockText = timed ? ClockPrefix(timed->clock) : "";
    const bool timedEndChanged =
        timed && was != nullptr &&
        DetailItemValue(was->extras, "end") != DetailItemValue(record.extras, "end");
    // An item of the whole day whose SUMMARY begins with the time (as a phone may write it)
    // stays so while its time is not changed here: the title goes on being its SUMMARY.
    const auto startIsTimed = [event] {
        icalproperty* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        return start != nullptr && !icalproperty_get_dtstart(start).is_date;
    };
    const bool wasTimed = startIsTimed();
    if (dateChanged || (wasClock ? ClockPrefix(*wasClock) : "") != clockText || timedEndChanged) {
        for (const icalproperty_kind kind :
             {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DURATION_PROPERTY}) {
            RemoveProperties(event, kind);
        }
        if (timed) {
            AddTimedStart(event, *timed);
        } else {
            icaltimetype start = icaltime_null_date();
            start.year = record.year;
            start.month = record.month;
            start.day = record.day;
            icalcomponent_add_property(event, icalproperty_new_dtstart(start));
        }
    }
    const bool isTimed = timed && startIsTimed();
    const std::string title = Cp437ToUtf8(record.title);
    const std::string summary = isTimed ? timed->summary : record.title;
    const std::string wasSummary = was == nullptr ? ""
                                   : wasClock && wasTimed
                                       ? was->title.substr(ClockPrefix(*wasClock).size())
                                       : was->title;
    if (was == nullptr || wasSummary != summary) {
        RemoveProperties(event, ICAL_SUMMARY_PROPERTY);
        RemoveXProperty(event, kTitleBlanksProperty);
        icalcomponent_add_property(event, icalproperty_new_summary(Cp437ToUtf8(summary).c_str()));
        AddBlanks(event, kTitleBlanksProperty, summary);
    }
    if (was == nullptr || was->eventType != record.eventType) {
        RemoveProperties(event, ICAL_CATEGORIES_PROPERTY);
        RemoveXProperty(event, kTypeBlanksProperty);
        if (record.eventType.find_first_not_of(' ') != std::string::npos &&
            record.eventType != "None") {
            icalcomponent_add_property(
                event, icalproperty_new_categories(Cp437ToUtf8(record.eventType).c_str()));
            AddBlanks(event, kTypeBlanksProperty, record.eventType);
        }
    }
    const NotifyKind kind = NotifyKindOfWord(record.notifyWord);
    UpdateScheduleProperties(event, was, record, dateChanged, isTimed ? &*timed : nullptr,
                             movedHere);
    // The kind's own rule where the line holds no rule= item of its own.
    if (!OwnRule(record) && (was == nullptr || NotifyKindOfWord(was->notifyWord) != kind ||
                             DetailItemValue(was->extras, "rule"))) {
        RemoveProperties(event, ICAL_RRULE_PROPERTY);
        if (kind != NotifyKind::Once) {
            icalrecurrencetype rule;
            icalrecurrencetype_clear(&rule);
            rule.freq = kind == NotifyKind::Yearly    ? ICAL_YEARLY_RECURRENCE
                        : kind == NotifyKind::Monthly ? ICAL_MONTHLY_RECURRENCE
                                                      : ICAL_WEEKLY_RECURRENCE;
            icalcomponent_add_property(event, icalproperty_new_rrule(rule));
        }
    }
    if (was == nullptr || was->notifyWord != record.notifyWord) {
        RemoveXProperty(event, kNotifyWordProperty);
        if (record.notifyWord != NotifyWordOf(kind)) {
            icalcomponent_add_property(
                event,
                NewXProperty(kNotifyWordProperty, "[" + Cp437ToUtf8(record.notifyWord) + "]"));
        }
    }
    const std::optional<int> alarmDays = AlarmDays(record.noticeDays);
    if (was == nullptr || was->noticeDaysText != record.noticeDaysText) {
        RemoveXProperty(event, kNoticeDaysProperty);
        if (record.noticeDaysText != NoticeDaysText(alarmDays)) {
            icalcomponent_add_property(
                event,
                NewXProperty(kNoticeDaysProperty, "[" + Cp437ToUtf8(record.noticeDaysText) + "]"));
        }
    }
    const std::optional<int> wasDays = was == nullptr ? std::nullopt : AlarmDays(was->noticeDays);
    if (was == nullptr || wasDays != alarmDays) {
        // The alarm the notice days came from, and no other.
        icalcomponent* notice = nullptr;
        for (icalcomponent* alarm : Components(event, ICAL_VALARM_COMPONENT)) {
            const std::optional<int> days = WholeDaysBefore(alarm);
            if (days && (was == nullptr ? true : days == wasDays)) {
                notice = alarm;
                break;
            }
        }
        if (notice != nullptr && !alarmDays) {
            icalcomponent_remove_component(event, notice);
            icalcomponent_free(notice);
        } else if (notice != nullptr) {
            RemoveProperties(notice, ICAL_TRIGGER_PROPERTY);
            icalcomponent_add_property(notice, NewDaysTrigger(*alarmDays));
        } else if (alarmDays) {
            icalcomponent* alarm = icalcomponent_new_valarm();
            icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
            icalcomponent_add_property(alarm, icalproperty_new_description(title.c_str()));
            icalcomponent_add_property(alarm, NewDaysTrigger(*alarmDays));
            icalcomponent_add_component(event, alarm);
        }
    }
    if (before == nullptr || before->dayOrder != entry.dayOrder) {
        RemoveXProperty(event, kDayOrderProperty);
        if (entry.dayOrder > 1) {
            icalcomponent_add_property(
                event, NewXProperty(kDayOrderProperty, std::to_string(entry.dayOrder)));
        }
    }
    // libical's notes of what it could not read (an empty value) are not the item's text.
    for (icalproperty* p : Properties(event, ICAL_XLICERROR_PROPERTY)) {
        icalcomponent_remove_property(event, p);
        icalproperty_free(p);
    }
}

std::string TextOf(icalcomponent* calendar) {
    return TakeString(icalcomponent_as_ical_string_r(calendar));
}

// libical does not check every allocation it makes: out of memory, it reads through a null
// pointer and crashes. A writer that streams (its own memory growing slowly beside
// libical's, which comes and goes with each event) makes sure now and then that there is
// room for the next events, where a failure ends with the program's one line.
void MakeSureOfRoom() {
    static unsigned calls = 0;
    if (calls++ % 64 != 0) {
        return;
    }
    void* volatile room = std::malloc(std::size_t{1} << 16);
    if (room == nullptr) {
        throw std::bad_alloc();
    }
    std::free(room);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const RefusedEntry& refused) {
    return os << "{uid \"" << refused.uid << "\", \"" << refused.summary << "\": " << refused.reason
              << "}";
}

// Uses the kind, not the spelling of the word, and so matches what DerivedUid hashes: two records
// with equal keys would get the same UID if the occurrence did not tell them apart.
EventKey KeyOf(const EventRecord& record) {
    return EventKey{record.year, record.month, record.day, record.title,
                    NotifyKindOfWord(record.notifyWord)};
}

std::string DerivedUid(const EventRecord& record, int occurrence) {
    std::string identity = DateText(record.year, record.month, record.day);
    identity += '\0';
    identity += record.title;
    identity += '\0';
    identity += NotifyWordOf(NotifyKindOfWord(record.notifyWord));
    if (occurrence > 1) {
        identity += '\0' + std::to_string(occurrence);
    }
    char text[32];
    std::snprintf(text, sizeof text, "tallimo-%016llx",
                  static_cast<unsigned long long>(Fnv1a(identity)));
    return text;
}

namespace {

constexpr std::array<std::string_view, 4> kZoneAndOccurrenceKeys{kZoneKey, kOwnStartKey, kSeriesKey,
                                                                 kRecurrenceKey};

}  // namespace

std::string CarriedItemsText(std::string_view extras) {
    return ScheduleItemsText(extras) + DetailItemsText(extras, kZoneAndOccurrenceKeys);
}

void SetCarriedItems(std::string& extras, std::string_view from) {
    SetScheduleItems(extras, from);
    CopyDetailItems(extras, from, kZoneAndOccurrenceKeys);
}

std::variant<CalendarEntry, RefusedEntry> EntryMaker::Of(const EventRecord& record) {
    if (auto reason = ExportRefusalOf(record)) {
        return RefusedEntry{"", Printable(Cp437ToUtf8(record.title)), *reason};
    }
    const std::tuple<int, int, int> day{record.year, record.month, record.day};
    if (dateOrdered_ && day != day_) {
        seen_.clear();
        perDay_.clear();
        day_ = day;
    }
    CalendarEntry entry;
    entry.record = record;
    entry.record.number = 0;
    // An event keeps its identity: its id, which is the UID it came with.
    const int occurrence = ++seen_[KeyOf(record)];
    entry.uid = EventId(record);
    if (entry.uid.empty()) {
        entry.uid = DerivedUid(record, occurrence);
    }
    entry.record.extras = CarriedItemsText(record.extras);
    SetDetailItem(entry.record.extras, kIdKey, entry.uid);
    entry.dayOrder = ++perDay_[day];
    return entry;
}

EntriesOfRecords EntriesOf(const std::vector<EventRecord>& records) {
    EntriesOfRecords result;
    EntryMaker maker(false);
    for (const EventRecord& record : records) {
        auto made = maker.Of(record);
        if (auto* refused = std::get_if<RefusedEntry>(&made)) {
            result.refused.push_back(std::move(*refused));
        } else {
            result.entries.push_back(std::move(std::get<CalendarEntry>(made)));
        }
    }
    return result;
}

Result<CalendarContents> ReadCalendarText(std::string_view text) {
    if (text.size() > kItemByteLimit) {
        return Failure{"is larger than " + std::to_string(kItemByteLimit >> 20) + " MiB"};
    }
    CalendarReader reader;
    reader.Feed(text);
    return reader.Finish();
}

std::string CalendarText(const std::vector<CalendarEntry>& entries, std::time_t stamp) {
    std::string text;
    CalendarWriter writer(stamp, [&text](std::string_view piece) { text += piece; });
    for (const CalendarEntry& entry : entries) {
        writer.Add(entry);
    }
    writer.Finish();
    return text;
}

CalendarWriter::CalendarWriter(std::time_t stamp, std::function<void(std::string_view)> sink)
    : stamp_(stamp), sink_(std::move(sink)) {
    // The calendar's own lines as libical writes them, around VEVENTs written one by one.
    const std::string empty = TextOf(NewCalendar().get());
    const std::size_t end = empty.rfind("END:VCALENDAR");
    tail_ = empty.substr(end);
    sink_(std::string_view(empty).substr(0, end));
}

void CalendarWriter::Add(const CalendarEntry& entry) {
    // One event's tree at a time: a batch of thousands, freed while the next is made, left
    // the allocator so scattered that export took twice as long.
    MakeSureOfRoom();
    // A zone's VTIMEZONE ahead of its first event. Written one by one, a series cannot know
    // its occurrences moved on their own yet: it leaves their dates out by EXDATE as well,
    // beside their own VEVENTs, which every reader shows all the same.
    const ComponentPointer zones(NewCalendar());
    AddZoneDefinition(zones.get(), entry.record, zonesWritten_);
    for (icalcomponent* zone : Components(zones.get(), ICAL_VTIMEZONE_COMPONENT)) {
        sink_(TextOf(zone));
    }
    const ComponentPointer event(NewEvent(entry, stamp_));
    sink_(TextOf(event.get()));
}

void CalendarWriter::Finish() {
    sink_(tail_);
}

namespace {

// The item's text is one libical may parse whole: within the bounds the reader keeps to.
bool WithinBounds(std::string_view text) {
    if (text.size() > kItemByteLimit) {
        return false;
    }
    int depth = 0;
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (StartsWithWord(line, "BEGIN:") && ++depth > kNestingLimit + 1) {
            return false;
        }
        if (StartsWithWord(line, "END:")) {
            --depth;
        }
        if (++lines > kComponentLineLimit + 100 || end - start > kComponentByteLimit) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

namespace {

bool IsCancelled(icalcomponent* event) {
    return icalcomponent_get_first_property(event, ICAL_STATUS_PROPERTY) != nullptr &&
           icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
}

// A record's fields without its items and number, to tell whether a line changed.
EventRecord LineFieldsOf(EventRecord record) {
    record.number = 0;
    record.extras.clear();
    return record;
}

// The occurrences of an item moved on their own, after the lines that stand for them: each
// VEVENT updated from its line, one whose line is gone cancelled (the series leaves its date
// out), one new here added.
void UpdateOccurrences(icalcomponent* root, const std::vector<CalendarEntry>& occurrences,
                       std::time_t stamp, const ZoneTable& zones) {
    std::set<std::string> found;
    for (icalcomponent* event : Components(root, ICAL_VEVENT_COMPONENT)) {
        icalproperty* recurrence =
            icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
        if (recurrence == nullptr) {
            continue;
        }
        const std::string text = RecurrenceText(recurrence, zones);
        const auto line = std::find_if(occurrences.begin(), occurrences.end(), [&](const auto& o) {
            return DetailItemValue(o.record.extras, kRecurrenceKey) == text;
        });
        if (line == occurrences.end()) {
            if (!IsCancelled(event)) {
                RemoveProperties(event, ICAL_STATUS_PROPERTY);
                icalcomponent_add_property(event, icalproperty_new_status(ICAL_STATUS_CANCELLED));
            }
            continue;
        }
        found.insert(text);
        ReadNotes notes;
        auto before = EntryOf(event, notes, zones);
        const auto* was = std::get_if<CalendarEntry>(&before);
        if (was == nullptr ||
            CarriedItemsText(was->record.extras) != CarriedItemsText(line->record.extras) ||
            !(LineFieldsOf(was->record) == LineFieldsOf(line->record))) {
            UpdateEventProperties(event, was, *line, stamp, zones, nullptr);
        }
    }
    std::set<std::string> written;
    for (const CalendarEntry& occurrence : occurrences) {
        const auto text = DetailItemValue(occurrence.record.extras, kRecurrenceKey);
        if (text && found.count(*text) == 0) {
            AddZoneDefinition(root, occurrence.record, written);
            icalcomponent_add_component(root, NewEvent(occurrence, stamp));
        }
    }
}

// The dates, at the user's clock, that an item's occurrences of their own move.
std::set<std::int32_t> MovedDatesOfItem(icalcomponent* root, const ZoneTable& zones) {
    std::set<std::int32_t> moved;
    for (icalcomponent* event : Components(root, ICAL_VEVENT_COMPONENT)) {
        icalproperty* recurrence =
            icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
        if (recurrence == nullptr || IsCancelled(event)) {
            continue;
        }
        auto date = UserDateOf(recurrence, icalproperty_get_recurrenceid(recurrence), zones);
        if (const auto* civil = std::get_if<CivilDate>(&date)) {
            if (const auto serial = DateSerial(civil->year, civil->month, civil->day)) {
                moved.insert(*serial);
            }
        }
    }
    return moved;
}

}  // namespace

std::string ItemText(const CalendarEntry& entry, std::time_t stamp, std::string_view previous,
                     const std::vector<CalendarEntry>* occurrences) {
    const auto rid = DetailItemValue(entry.record.extras, kRecurrenceKey);
    if (!previous.empty() && WithinBounds(previous)) {
        const std::string terminated(previous.substr(0, previous.find('\0')));
        ComponentPointer root(icalparser_parse_string(terminated.c_str()));
        if (root && icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
            ZoneTable zones;
            for (icalcomponent* zone : Components(root.get(), ICAL_VTIMEZONE_COMPONENT)) {
                zones.Define(zone);
            }
            // The VEVENT of the entry: the series, or the occurrence its rid= names.
            std::vector<icalcomponent*> events;
            for (icalcomponent* event : Components(root.get(), ICAL_VEVENT_COMPONENT)) {
                icalproperty* recurrence =
                    icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
                if (rid ? recurrence != nullptr && RecurrenceText(recurrence, zones) == *rid
                        : recurrence == nullptr) {
                    events.push_back(event);
                }
            }
            if (events.size() == 1) {
                icalcomponent* event = events[0];
                if (!rid && occurrences != nullptr) {
                    UpdateOccurrences(root.get(), *occurrences, stamp, zones);
                }
                ReadNotes notes;
                auto before = EntryOf(event, notes, zones);
                const std::set<std::int32_t> moved =
                    rid ? std::set<std::int32_t>{} : MovedDatesOfItem(root.get(), zones);
                UpdateEventProperties(event, std::get_if<CalendarEntry>(&before), entry, stamp,
                                      zones, &moved);
                if (icalproperty* sequence =
                        icalcomponent_get_first_property(event, ICAL_SEQUENCE_PROPERTY)) {
                    icalproperty_set_sequence(sequence, icalproperty_get_sequence(sequence) + 1);
                }
                return TextOf(root.get());
            }
        }
    }
    ComponentPointer calendar = NewCalendar();
    std::set<std::string> zonesWritten;
    AddZoneDefinition(calendar.get(), entry.record, zonesWritten);
    std::vector<CalendarEntry> all{entry};
    if (occurrences != nullptr && !rid) {
        for (const CalendarEntry& occurrence : *occurrences) {
            AddZoneDefinition(calendar.get(), occurrence.record, zonesWritten);
            all.push_back(occurrence);
        }
    }
    const MovedDates moved = MovedDatesOf(all);
    for (const CalendarEntry& each : all) {
        icalcomponent_add_component(calendar.get(), NewEvent(each, stamp, &moved));
    }
    return TextOf(calendar.get());
}

// Converts the whole text or fails at the first character it cannot map, with no partial result.
// The error begins with a verb so that FieldText can put "the title" or "the category" in front.
Result<std::string> Utf8ToCp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        // DecodeUtf8 has to move i past the character it read, as nothing else in the loop
        // advances it.
        const auto codePoint = DecodeUtf8(utf8, i);
        if (!codePoint) {
            return Failure{"is not valid UTF-8"};
        }
        const auto byte = UnicodeToCp437(*codePoint);
        if (!byte) {
            return Failure{"has a character code page 437 lacks (" + CodePointName(*codePoint) +
                           ")"};
        }
        out += static_cast<char>(*byte);
    }
    return out;
}

}  // namespace tallimo::core
