/*
 * Carries out the search, calendar, add, edit and delete commands on a data directory. Search and
 * calendar collect events through CollectEntries and format what they find. The changing commands
 * first recover what an interrupted save left, then read the event file as a snapshot and save
 * against it, trying up to three times when the file changed in between. A schedule goes through
 * ApplyRepeat, ApplySkips and ApplyLength in that order, because a later step works on the record
 * as the earlier ones left it. These steps keep the record's extras and an ItemChanges in step,
 * for new lines and for edits in place.
 */
#include "agenda/event_commands.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "agenda/locale_text.h"
#include "common/dates.h"
#include "common/due_texts.h"
#include "common/event_file.h"
#include "common/number_text.h"
#include "core/event_move.h"
#include "core/event_reader.h"
#include "core/event_schedule.h"
#include "core/event_store.h"
#include "core/occurrence_rule.h"
#include "core/repeat_rule.h"
#include "platform/cp437.h"
#include "platform/message_text.h"

namespace tallimo::agenda {
namespace {

// What the event panel's fields hold (their input lengths).
constexpr std::size_t kTitleLength = 69;
constexpr std::size_t kTypeLength = 11;
constexpr std::size_t kNoticeDaysLength = 3;
// RunAdd refuses a new event, and RunEdit a move, when the first day it falls on already holds
// this many occurrences. The later dates of a repeating event are not counted.
constexpr int kPanelRows = 4;

std::string Line(const std::string& text) {
    return text + "\n";
}

// An argument as CP437 bytes, or why it cannot be: bytes that are no text of the locale's
// code set, a control character, or a character that code page 437 lacks.
Result<std::string> ArgumentInCp437(const std::string& argument, const std::string& codeset,
                                    const std::string& what) {
    // The argument goes through UTF-8 because the mapping to code page 437 works on Unicode
    // characters, whatever code set the locale has.
    const std::string utf8 = CodesetToUtf8(argument, codeset);
    std::string cp437;
    std::size_t index = 0;
    while (index < utf8.size()) {
        // DecodeUtf8 moves `index` past the character it reads. The start is kept so that the
        // message about a missing character can quote just its bytes, from `at` up to `index`.
        const std::size_t at = index;
        const std::optional<char32_t> character = DecodeUtf8(utf8, index);
        if (!character) {
            return Failure{what + " \"" + MessageText(argument) +
                           "\" is not text in the locale's code set"};
        }
        // This is tested on the Unicode character, before the mapping, so a line break or a tab
        // gets the message about control characters and not the one about the code page.
        if (*character < 0x20 || *character == 0x7F) {
            return Failure{what + " \"" + MessageText(argument) +
                           "\" holds a control character, which the event panel does not take"};
        }
        const std::optional<unsigned char> byte = UnicodeToCp437(*character);
        if (!byte) {
            return Failure{what + " \"" + MessageText(argument) + "\" holds \"" +
                           utf8.substr(at, index - at) +
                           "\", which the event file's code page 437 lacks"};
        }
        cp437 += static_cast<char>(*byte);
    }
    return cp437;
}

// Leading blanks are kept. The panel's texts and the rows of the month grid both go through here.
std::string TrimTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// A text field of the panel: what it takes (no " and no comma) and how much of it.
Result<std::string> PanelText(const std::string& argument, const std::string& codeset,
                              const std::string& what, std::size_t length) {
    auto text = ArgumentInCp437(argument, codeset, what);
    if (!text) {
        return text;
    }
    // Trailing blanks go first, so they do not count against the length or appear in the stored
    // field.
    std::string trimmed = TrimTrailingBlanks(*text);
    if (trimmed.find_first_of("\",") != std::string::npos) {
        return Failure{what + " \"" + MessageText(argument) +
                       "\" holds a double quote or a comma, which the event panel does not take"};
    }
    // The text is CP437 by now, one byte per character, so the size is the number of characters:
    // an "é" counts once here although it takes two bytes in UTF-8.
    if (trimmed.size() > length) {
        return Failure{what + " \"" + MessageText(argument) + "\" is " +
                       std::to_string(trimmed.size()) + " characters long; the event panel takes " +
                       std::to_string(length)};
    }
    return trimmed;
}

// --- times of day and repeat rules

constexpr std::string_view kRuleKey = "rule";
// The dates left out of the repeat, as YYYYMMDD separated by commas.
constexpr std::string_view kSkipKey = "skip";
// The last day of the first occurrence as YYYYMMDD, from which the length of the others follows.
// An event of one day carries no such item.
constexpr std::string_view kEndKey = "end";

// The title without the time of day it begins with (and the blank after it).
std::string WithoutTime(const std::string& title) {
    if (!TimeOfTitle(title)) {
        return title;
    }
    // The search for the blank starts at the time itself, so blanks before it do not end it early.
    // In "09:05 Dentist" the time starts at 0 and the blank is at 5, which leaves "Dentist" from 6
    // on. One blank is removed; further ones stay in the title.
    const std::size_t time = title.find_first_not_of(' ');
    return title.substr(title.find(' ', time) + 1);
}

// The time given as a title begins with it ("09:05", "19:00-21:30"), or why it is none.
Result<std::string> TimeText(const std::string& given) {
    // The title parser does the reading, so a time is accepted here exactly when it would be
    // recognized at the start of a title; " x" stands in for the rest of one. An argument with a
    // blank is turned away first, or "09:05 lunch" would pass as a time.
    const std::optional<TitleTime> time =
        given.find(' ') == std::string::npos ? TimeOfTitle(given + " x") : std::nullopt;
    if (!time) {
        return Failure{"the time \"" + MessageText(given) +
                       "\" is not HH:MM or HH:MM-HH:MM (hours 0 to 23)"};
    }
    // An end equal to the start is refused as well, so "19:00-19:00" fails. A span across midnight
    // such as "22:00-01:00" fails too, since the end must be the later time on the same day.
    if (time->end && *time->end <= time->start) {
        return Failure{"the time \"" + MessageText(given) + "\" ends before it starts"};
    }
    // The text is built from the parsed times and not copied from the argument, which gives stored
    // titles one form of writing.
    return ClockText(time->start) + (time->end ? "-" + ClockText(*time->end) : "");
}

// These are the FREQ words of an RRULE, and ParseRepeatRule reads them back in ApplyRepeat.
const char* FrequencyName(core::Frequency frequency) {
    switch (frequency) {
        case core::Frequency::Daily:
            return "DAILY";
        case core::Frequency::Weekly:
            return "WEEKLY";
        case core::Frequency::Monthly:
            return "MONTHLY";
        case core::Frequency::Yearly:
            break;
    }
    return "YEARLY";
}

// The kind a reader by the old rules sees an event of this rule as.
NotifyKind NearestKind(core::Frequency frequency) {
    // The notify kinds have no daily one, so a daily rule is stored with the weekly word and its
    // real frequency stands in the rule= item alone.
    switch (frequency) {
        case core::Frequency::Monthly:
            return NotifyKind::Monthly;
        case core::Frequency::Yearly:
            return NotifyKind::Yearly;
        case core::Frequency::Daily:
        case core::Frequency::Weekly:
            break;
    }
    return NotifyKind::Weekly;
}

// Zero padding gives each date of a four-digit year eight characters, so that text order is date
// order. ApplySkips relies on this when it sorts.
std::string ItemDate(const CivilDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    return text;
}

// The first number brings the separator and the name with it, later ones a comma: 1 and 15 under
// BYMONTHDAY become ";BYMONTHDAY=1,15". An empty list gives an empty text, so the part is left out
// of the rule.
template <typename Numbers, typename Format>
std::string RulePart(const char* name, const Numbers& numbers, Format format) {
    std::string text;
    for (const auto& number : numbers) {
        text += (text.empty() ? std::string(";") + name + "=" : ",") + format(number);
    }
    return text;
}

// The rule as an RRULE value; BYDAY from `weekdays` when given, else the rule's own.
std::string RuleText(const core::RepeatRule& rule, const std::optional<std::string>& weekdays) {
    // The table is indexed by a weekday number where 0 is Sunday; the ordinal BYDAY entries and
    // WKST both use it.
    static constexpr const char* kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    const auto number = [](int n) { return std::to_string(n); };
    std::string text = std::string("FREQ=") + FrequencyName(rule.frequency);
    // An interval of 1 is the RRULE default and is left out. A count of 0 means that the rule has
    // none.
    if (rule.interval > 1) {
        text += ";INTERVAL=" + number(rule.interval);
    }
    if (rule.count > 0) {
        text += ";COUNT=" + number(rule.count);
    }
    if (rule.until) {
        text += ";UNTIL=" + ItemDate(*rule.until);
    }
    std::vector<int> months;
    for (int month = 1; month <= 12; ++month) {
        // Bit n of the mask stands for month n and bit 0 is unused, so March is 1 << 3, or 8. A
        // mask of 0 names no month, and BYMONTH is left out.
        if ((rule.months & (1U << month)) != 0) {
            months.push_back(month);
        }
    }
    text += RulePart("BYMONTH", months, number);
    text += RulePart("BYMONTHDAY", rule.monthDays, number);
    // The user's weekdays go in as text without a check here; ApplyRepeat has the finished rule
    // parsed, which is where a wrong weekday is found.
    if (weekdays) {
        text += ";BYDAY=" + *weekdays;
    } else {
        text += RulePart("BYDAY", rule.weekdays, [](const core::RuleWeekday& day) {
            // An ordinal of -1 with Sunday gives "-1SU", the last Sunday. An ordinal of 0 means
            // the weekday without a position and is written as "SU".
            return (day.ordinal != 0 ? std::to_string(day.ordinal) : std::string()) +
                   kDays[day.weekday];
        });
    }
    text += RulePart("BYSETPOS", rule.setPositions, number);
    // Monday, number 1, is the default week start of an RRULE and needs no WKST.
    if (rule.weekStart != 1) {
        text += std::string(";WKST=") + kDays[rule.weekStart];
    }
    return text;
}

// These options call for a rule to be worked out. A kind given alone is not among them, because
// ApplyRepeat can store it as a plain repeat without a rule.
bool ChangesRepeat(const ScheduleOptions& options) {
    return options.daily || options.every || options.weekdays || options.until || options.count;
}

// The items a change of the schedule sets (already encoded, with their separators) and the
// keys it takes out.
struct ItemChanges {
    // An edit in place hands the store this text and the dropped keys, not the whole extras. A
    // function that changes the schedule must therefore make the same change here and in the
    // record's extras, which the later checks and the printed line read.
    std::string set;
    std::vector<std::string> dropped;
    void Set(std::string_view key, const std::string& value) { SetDetailItem(set, key, value); }
};

// Gives `record` (its date, kind and items as they are, `kind` the kind asked for if any)
// the repeat the options ask for: a kind alone is that kind's plain repeat; a rule beyond
// it goes into rule=, and the notify word names its nearest kind.
Status ApplyRepeat(EventRecord& record, ItemChanges& changes, const ScheduleOptions& options,
                   std::optional<NotifyKind> kind) {
    const CivilDate start{record.year, record.month, record.day};
    if (!ChangesRepeat(options)) {
        // A plain kind replaces a stored rule completely. If rule= stayed behind, it would go on
        // describing the old repeat beside the new word. With no kind given either, the repeat is
        // left untouched.
        if (kind) {
            record.notifyKind = *kind;
            record.notifyWord = NotifyWordOf(*kind);
            changes.dropped.emplace_back(kRuleKey);
            RemoveDetailItem(record.extras, kRuleKey);
        }
        return Status();
    }
    core::RepeatRule rule;
    // The starting point decides what survives: --daily begins with an empty rule and a given kind
    // with its plain rule, while neither of them begins with the stored schedule. So --count 5
    // alone on an event that repeats every second week keeps the interval of 2.
    if (options.daily) {
        rule.frequency = core::Frequency::Daily;
    } else if (kind) {
        rule = core::RuleOfKind(*kind, start);
    } else {
        rule = core::ScheduleOf(record.extras, record.notifyKind, start).rule;
    }
    // When neither --daily nor a kind is given, the stored event must repeat already, by its word
    // or by a rule. A kind of Once in the request counts as no repeat, whatever the stored event
    // has.
    const bool repeats =
        options.daily || (kind ? *kind != NotifyKind::Once
                               : record.notifyKind != NotifyKind::Once ||
                                     DetailItemValue(record.extras, kRuleKey).has_value());
    if (!repeats) {
        // With several such options, the message names the first one in this order, and --count
        // when it is the remaining one.
        return Failure{std::string(options.every      ? "--every"
                                   : options.weekdays ? "--on"
                                   : options.until    ? "--until"
                                                      : "--count") +
                       " needs a repeat: --daily, --weekly, --monthly or --yearly"};
    }
    if (options.every) {
        rule.interval = *options.every;
    }
    std::optional<std::string> weekdays;
    if (options.weekdays) {
        weekdays = *options.weekdays;
        // The argument may be in lower case, while the rule's weekday names are in upper case. The
        // cast to unsigned char is required, as toupper is undefined for negative values.
        for (char& c : *weekdays) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // Month days or positions left in the rule would narrow the weekdays further:
        // BYMONTHDAY=15 beside BYDAY=-1SU would match just the months whose last Sunday is the
        // 15th.
        rule.monthDays.clear();
        rule.setPositions.clear();
        // A yearly rule's weekdays are those of the start's month, as "the last Sunday of
        // March" means.
        if (rule.frequency == core::Frequency::Yearly && rule.months == 0) {
            // The bit of the start's month is set: a start in March gives 8, which RuleText writes
            // as BYMONTH=3.
            rule.months = static_cast<std::uint16_t>(1U << start.month);
        }
    }
    if (options.until) {
        const CivilDate until{options.until->year, options.until->month, options.until->day};
        // An end on the first day itself is allowed and leaves that one day; an earlier end is
        // refused.
        if (SerialOfDate(until.year, until.month, until.day) <
            SerialOfDate(start.year, start.month, start.day)) {
            return Failure{"--until " + IsoDate(SerialOfDate(until.year, until.month, until.day)) +
                           " is before the event's first day, " +
                           IsoDate(SerialOfDate(start.year, start.month, start.day))};
        }
        rule.until = until;
        // An RRULE takes an end date or a count, not both, so setting one clears the other that
        // the stored rule may hold. When both options are given, the count is applied last and
        // stands.
        rule.count = 0;
    }
    if (options.count) {
        rule.count = *options.count;
        rule.until.reset();
    }
    const std::string text = RuleText(rule, weekdays);
    // Reading the built text back checks the user's weekdays and the rule as a whole with the same
    // parser that handles stored rules, before anything is saved.
    Result<core::RepeatRule> parsed = core::ParseRepeatRule(text);
    if (!parsed) {
        return parsed.GetFailure();
    }
    record.notifyKind = NearestKind(parsed->frequency);
    record.notifyWord = NotifyWordOf(record.notifyKind);
    // A rule that says no more than its kind is stored as the plain word, without rule=. The daily
    // case is kept out of this because no kind stands for it, and the weekly word would change its
    // meaning.
    if (!options.daily && *parsed == core::RuleOfKind(record.notifyKind, start)) {
        changes.dropped.emplace_back(kRuleKey);
        RemoveDetailItem(record.extras, kRuleKey);
    } else {
        changes.Set(kRuleKey, text);
        SetDetailItem(record.extras, kRuleKey, text);
    }
    // A rule can be well formed and still match no day in the walk's range. Such an event would be
    // stored but not show up on a day, so it is refused here.
    if (core::OccurrenceWalk(record).AtEnd()) {
        return Failure{"the repeat rule \"" + text + "\" gives the event no date"};
    }
    return Status();
}

// Adds the dates to the event's skip= item, each one of its dates.
Status ApplySkips(EventRecord& record, ItemChanges& changes, const std::vector<DayOfYear>& dates) {
    if (dates.empty()) {
        return Status();
    }
    std::vector<std::string> skipped;
    for (const DayOfYear& date : dates) {
        const std::int32_t serial = SerialOfDate(date.year, date.month, date.day);
        // The dates are checked against the record as it now stands, with its new repeat, so
        // ApplyRepeat has to come first. A mistyped date is reported and not stored without
        // effect.
        if (!core::OccursOn(record, serial)) {
            return Failure{"--skip " + IsoDate(serial) + ": the event does not fall on that day"};
        }
        skipped.push_back(ItemDate({date.year, date.month, date.day}));
    }
    // Dates skipped earlier are kept: the new value is the union of the stored list and the dates
    // given.
    const std::string before = DetailItemValue(record.extras, kSkipKey).value_or("");
    for (std::size_t from = 0; from < before.size();) {
        // The last date has no comma after it, so npos is cut to the end of the text. For
        // "20240105,20240112" the pieces start at 0 and 9, and the next start of 18 lies past the
        // size of 17 and ends the loop.
        const std::size_t comma = std::min(before.find(',', from), before.size());
        skipped.push_back(before.substr(from, comma - from));
        from = comma + 1;
    }
    // Sorting puts equal dates side by side, which unique needs to drop a date that is both stored
    // and given again.
    std::sort(skipped.begin(), skipped.end());
    skipped.erase(std::unique(skipped.begin(), skipped.end()), skipped.end());
    std::string value;
    for (const std::string& date : skipped) {
        value += (value.empty() ? "" : ",") + date;
    }
    changes.Set(kSkipKey, value);
    SetDetailItem(record.extras, kSkipKey, value);
    // Skipping the last remaining date would leave an event without a day; deleting is the command
    // for that.
    if (core::OccurrenceWalk(record).AtEnd()) {
        return Failure{"--skip leaves the event no date"};
    }
    return Status();
}

// The end= item of an event over several days: each occurrence as long as the first.
Status ApplyLength(EventRecord& record, ItemChanges& changes, const ScheduleOptions& options) {
    const std::int32_t start = SerialOfDate(record.year, record.month, record.day);
    std::int32_t lastDay = 0;
    // A last day takes precedence over a number of days when both are given. With neither, the
    // function returns below and a stored end= stays as it is.
    if (options.lastDay) {
        lastDay = SerialOfDate(options.lastDay->year, options.lastDay->month, options.lastDay->day);
        if (lastDay < start) {
            return Failure{"--end " + IsoDate(lastDay) + " is before the event's first day, " +
                           IsoDate(start)};
        }
    } else if (options.daysLong) {
        // The first day counts as one of the days: a start on the 10th with 3 days ends on the
        // 12th. The check after it keeps the end within the date serials.
        lastDay = start + *options.daysLong - 1;
        if (lastDay > SerialOfDate(kLastSerialYear, 12, 31)) {
            return Failure{"--days-long " + std::to_string(*options.daysLong) +
                           " goes past the end of " + std::to_string(kLastSerialYear)};
        }
    } else {
        return Status();
    }
    // One day is the length without an end= item, so the item is removed. This is also how
    // --days-long 1 shortens an event that lasted several days.
    if (lastDay == start) {
        changes.dropped.emplace_back(kEndKey);
        RemoveDetailItem(record.extras, kEndKey);
        return Status();
    }
    const std::string value = ItemDate(DateFromSerial(lastDay));
    changes.Set(kEndKey, value);
    SetDetailItem(record.extras, kEndKey, value);
    return Status();
}

// ", weekly" for a plain repeat, ", repeats RULE" for one by a rule.
std::string RepeatText(const EventRecord& record) {
    // The rule is looked at first because an event with one also carries a nearest kind: a daily
    // event would otherwise be described as weekly.
    if (const auto rule = DetailItemValue(record.extras, kRuleKey)) {
        return ", repeats " + *rule;
    }
    if (record.notifyKind != NotifyKind::Once) {
        return std::string(", ") + NotifyKindName(record.notifyKind);
    }
    return "";
}

int YearOfWalk(const core::WalkDate& date) {
    // A year below 100 is one of the 1900s, so 85 reads as 1985; years from 100 on are taken as
    // they are.
    return date.year < 100 ? 1900 + date.year : date.year;
}

std::string JsonDate(std::int32_t serial) {
    return IsoDate(serial);
}

// The data directory of a command that changes the event file. A save that died half-way
// left the whole file in the temporary: that comes first, and `leftover` says how it went.
Result<CommandSetting> OpenForChange(const std::string& dataDirectory,
                                     const std::map<std::string, std::string>& environment,
                                     const LocalDateTime& now, core::LeftoverReport& leftover) {
    // The changing commands pass no date of their own, so today comes from TALLIMO_TODAY or the
    // clock.
    auto opened = OpenDataDirectory(dataDirectory, std::nullopt, environment, now);
    if (!opened) {
        return opened;
    }
    // Recovery has to precede the reading of the event file, or the command would work on the file
    // as it was before the interrupted save. If it fails, the command stops; other outcomes are
    // left in `leftover` for the caller.
    leftover = core::RecoverInterruptedSave(opened->prefix);
    if (leftover.outcome == core::LeftoverOutcome::Failed) {
        return Failure{leftover.error};
    }
    return opened;
}

}  // namespace

// --- search

std::string SearchFolded(std::string_view cp437) {
    // The folding goes byte by byte and keeps the length. Query and stored text must both pass
    // through here before they are compared, as RunSearch does.
    std::string folded(cp437);
    for (char& c : folded) {
        c = static_cast<char>(Cp437SearchFold(static_cast<unsigned char>(c)));
    }
    return folded;
}

// Finds the events whose title or type contains the text, regardless of letter case, and gives one
// hit per event with its first and its next date. Finding nothing is no error: the status stays 0,
// with an empty text or an empty JSON array.
AgendaOutput RunSearch(const SearchRequest& request,
                       const std::map<std::string, std::string>& environment,
                       const LocalDateTime& now, const std::string& codeset) {
    constexpr const char* kName = "tallimo search";
    AgendaOutput output;
    auto opened = OpenDataDirectory(request.dataDirectory, request.date, environment, now);
    if (!opened) {
        output.status = 1;
        output.err = ErrorLine(kName, opened.Error(), codeset);
        return output;
    }
    const CommandSetting& setting = *opened;
    const std::int32_t today = setting.todaySerial;
    // A character the code page lacks is in no title: nothing matches.
    const auto wanted = ArgumentInCp437(request.text, codeset, "the text");
    const std::string folded = wanted ? SearchFolded(*wanted) : std::string();

    std::vector<SearchHit> hits;
    if (wanted) {
        auto read = CollectEntries(
            setting.prefix,
            [&](const EventLineView& event, std::vector<SearchHit>& out) {
                // An empty search text is found at position 0 of any title, so it lists all events
                // that have a date.
                if (SearchFolded(event.title).find(folded) == std::string::npos &&
                    SearchFolded(event.eventType).find(folded) == std::string::npos) {
                    return;
                }
                const EventRecord dates = event.Dates();
                const core::OccurrenceWalk walk(dates);
                if (walk.AtEnd()) {
                    return;  // not a date: no occurrence at all
                }
                SearchHit hit;
                hit.id = IdOfExtras(event.extras);
                hit.title = std::string(event.title);
                hit.eventType = std::string(event.eventType);
                hit.noticeDays = RoundHalfToEven16(event.noticeDays);
                hit.notifyKind = event.notifyKind;
                hit.start = walk.Serial();
                hit.next = core::NextOccurrence(dates, today);
                // The 0 is a filler for an event with no date to come. The JSON below tests `next`
                // and writes null instead, so the two are not confused with an event due today.
                hit.daysUntil = hit.next ? *hit.next - today : 0;
                out.push_back(std::move(hit));
            },
            hits);
        if (!read) {
            output.status = 1;
            output.err = ErrorLine(kName, read.Error(), codeset);
            return output;
        }
        output.err += SkippedLinesText(kName, *read, codeset);
    }
    // Hits with a date to come stand first, the nearest at the top; those without one follow. Two
    // hits without a date compare equal, and the stable sort leaves them in file order.
    std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
        if (a.next.has_value() != b.next.has_value()) {
            return a.next.has_value();
        }
        return a.next && *a.next < *b.next;
    });

    if (request.json) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const SearchHit& hit : hits) {
            array.push_back({
                {"id", IdJson(hit.id)},
                {"title", Cp437LinesToUtf8(TrimBlanks(hit.title))},
                {"type", Cp437LinesToUtf8(TrimBlanks(hit.eventType))},
                {"notice_days", hit.noticeDays},
                {"notify_kind", NotifyKindName(hit.notifyKind)},
                {"start", JsonDate(hit.start)},
                {"next", hit.next ? nlohmann::ordered_json(JsonDate(*hit.next))
                                  : nlohmann::ordered_json(nullptr)},
                {"days_until", hit.next ? nlohmann::ordered_json(hit.daysUntil)
                                        : nlohmann::ordered_json(nullptr)},
            });
        }
        output.out =
            array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
        return output;
    }
    const LetterCase letterCase = LetterCaseOf(setting.settings);
    std::string text;
    for (const SearchHit& hit : hits) {
        text += Cp437LinesToUtf8((hit.next ? DayText(*hit.next) : std::string("no date to come")) +
                                 " " + TitleAndTypeText(hit.title, hit.eventType, letterCase));
        // The id is joined on after the CP437 conversion, as it is not CP437 text, and is escaped
        // because it comes from the file.
        if (!hit.id.empty()) {
            text += " id=" + MessageText(hit.id);
        }
        text += "\n";
    }
    output.out = Utf8ToCodeset(text, codeset);
    return output;
}

// --- calendar

void AppendCalendarOccurrences(const EventLineView& event, std::int32_t first, std::int32_t last,
                               std::int32_t today, std::vector<AgendaEntry>& out) {
    // An occurrence over several days is on each of them.
    const int days = DaysLong(event);
    core::OccurrenceWalk walk(event.Dates());
    // The start moves back by the length less one day, so that an occurrence which began before
    // the range is met if it reaches into it.
    walk.SkipBefore(first - (days - 1));
    // A walk date past its month's end falls a few days later: walk that far past the range.
    for (; !walk.AtEnd() && walk.Serial() <= last + 3; walk.Next()) {
        const core::WalkDate& date = walk.Date();
        const int year = YearOfWalk(date);
        // A monthly event on the 31st also yields a 31 April, whose serial is that of 1 May. The
        // calendar leaves such a date out, whereas the agenda's listing takes the serial as it
        // comes.
        if (date.day > DaysInMonth(year, Month{date.month})) {
            continue;
        }
        for (std::int32_t serial = walk.Serial(); serial < walk.Serial() + days; ++serial) {
            if (serial < first || serial > last) {
                continue;
            }
            // The id stays empty here. The callers use these entries to mark days, to list lines
            // and to count what a day holds, and none of that needs it.
            AgendaEntry entry;
            entry.serial = serial;
            entry.daysUntil = serial - today;
            entry.title = std::string(event.title);
            entry.eventType = std::string(event.eventType);
            entry.noticeDays = RoundHalfToEven16(event.noticeDays);
            entry.notifyKind = event.notifyKind;
            out.push_back(std::move(entry));
        }
    }
}

// Lays the month out in cells of three characters, two for the day and one for a mark or a blank,
// with seven cells to a row from Sunday on. `today` is the day of the month, or empty when today
// lies in another month.
std::string MonthGridText(int year, int month, const std::set<int>& eventDays,
                          std::optional<int> today, bool terminal) {
    constexpr int kWidth = 20;
    std::string text;
    const std::string title = MonthName(month) + " " + std::to_string(year);
    // The title is centred over the 20 columns: "March 2024" has 10 characters and gets 5 blanks
    // before it.
    text +=
        std::string(static_cast<std::size_t>((kWidth - static_cast<int>(title.size())) / 2), ' ') +
        title + "\n";
    text += "Su Mo Tu We Th Fr Sa\n";
    const std::int32_t first = *DateSerial(year, month, 1);
    const int length = DaysInMonth(year, Month{month});
    int column = WeekdayOfSerial(first) - 1;  // 0 = Sunday
    // The cells before the first of the month are filled with blanks. A month that starts on a
    // Wednesday has column 3 and gets 9 of them.
    std::string row(static_cast<std::size_t>(3 * column), ' ');
    for (int day = 1; day <= length; ++day) {
        const std::string digits = (day < 10 ? " " : "") + std::to_string(day);
        const bool marked = eventDays.contains(day);
        if (terminal) {
            const bool isToday = today && *today == day;
            if (marked || isToday) {
                // Bold (1) marks a day with events and reverse video (7) marks today; a day that
                // is both gets "1;7". The reset comes before the blank, so the highlight covers
                // the digits alone.
                row += std::string("\x1b[") +
                       (marked && isToday ? "1;7"
                        : marked          ? "1"
                                          : "7") +
                       "m" + digits + "\x1b[0m ";
            } else {
                row += digits + " ";
            }
        } else {
            // Away from a terminal, the star takes the place of the blank and the columns stay
            // aligned. Today is not marked in this form.
            row += digits + (marked ? "*" : " ");
        }
        // One test closes the row after Saturday and after the last day, so a month that ends on a
        // Saturday does not leave an empty row behind.
        if (++column == 7 || day == length) {
            text += TrimTrailingBlanks(row) + "\n";
            row.clear();
            column = 0;
        }
    }
    return text;
}

// Prints the grids of the months asked for, each followed by the list of its events if it has
// some. The file is read once for the whole range, and the sorted entries are then dealt out month
// by month.
AgendaOutput RunCalendar(const CalendarRequest& request,
                         const std::map<std::string, std::string>& environment,
                         const LocalDateTime& now, const std::string& codeset) {
    constexpr const char* kName = "tallimo calendar";
    AgendaOutput output;
    auto opened = OpenDataDirectory(request.dataDirectory, request.date, environment, now);
    if (!opened) {
        output.status = 1;
        output.err = ErrorLine(kName, opened.Error(), codeset);
        return output;
    }
    const CommandSetting& setting = *opened;
    const int year = request.year.value_or(setting.today.year);
    const int month = request.month.value_or(setting.today.month);
    // This check must stay ahead of the DateSerial calls below, whose results are dereferenced
    // directly. A wrong month is an error of the command line, so the status is 2.
    if (year < kFirstSerialYear || year > kLastSerialYear || month < 1 || month > 12) {
        output.status = 2;
        output.err = ErrorLine(
            kName,
            "the month lies outside 1753-01 to 2078-12 (see " + std::string(kName) + " --help)",
            codeset);
        return output;
    }
    // The months asked for, up to the last month of the date serials.
    const int firstIndex = year * 12 + month - 1;
    // Months are counted through as year * 12 + month - 1. Six months from 2078-11 run from 24946
    // to 24951 and are cut to 24947, which is December 2078. A number of months below 1 counts as
    // 1.
    const int lastIndex =
        std::min(firstIndex + std::max(request.months, 1) - 1, kLastSerialYear * 12 + 11);
    const std::int32_t first = *DateSerial(year, month, 1);
    // Division gives the year back and the remainder the month less one: 24947 is 2078 with
    // remainder 11, so month 12.
    const int lastYear = lastIndex / 12;
    const int lastMonth = lastIndex % 12 + 1;
    const std::int32_t last =
        *DateSerial(lastYear, lastMonth, DaysInMonth(lastYear, Month{lastMonth}));

    std::vector<AgendaEntry> entries;
    auto read = CollectEntries(
        setting.prefix,
        [&](const EventLineView& event, std::vector<AgendaEntry>& out) {
            AppendCalendarOccurrences(event, first, last, setting.todaySerial, out);
        },
        entries);
    if (!read) {
        output.status = 1;
        output.err = ErrorLine(kName, read.Error(), codeset);
        return output;
    }
    output.err += SkippedLinesText(kName, *read, codeset);
    // The month loop goes through the entries once and needs them in date order. On the same day
    // they keep the file order; the time of day plays no part here.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const AgendaEntry& a, const AgendaEntry& b) { return a.serial < b.serial; });

    const LetterCase letterCase = LetterCaseOf(setting.settings);
    std::string text;
    auto next = entries.begin();
    for (int index = firstIndex; index <= lastIndex; ++index) {
        const int shownYear = index / 12;
        const int shownMonth = index % 12 + 1;
        const std::int32_t monthEnd =
            *DateSerial(shownYear, shownMonth, DaysInMonth(shownYear, Month{shownMonth}));
        std::set<int> days;
        std::string listed;
        // `next` carries over from month to month, so an entry is used once. The range starts with
        // the first month, so the entries up to this month's end that remain belong to this month.
        for (; next != entries.end() && next->serial <= monthEnd; ++next) {
            // Several events on a day leave one mark in the set, while the list gets a line for
            // each of them.
            days.insert(DateFromSerial(next->serial).day);
            listed += Line(DayText(next->serial) + " " +
                           TitleAndTypeText(next->title, next->eventType, letterCase));
        }
        std::optional<int> today;
        if (setting.today.year == shownYear && setting.today.month == shownMonth) {
            today = setting.today.day;
        }
        if (index > firstIndex) {
            text += "\n";
        }
        // The grid is ASCII (and the terminal's own sequences); only the list is CP437.
        text += MonthGridText(shownYear, shownMonth, days, today, request.terminal);
        if (!listed.empty()) {
            text += "\n" + Utf8ToCodeset(Cp437LinesToUtf8(listed), codeset);
        }
    }
    output.out = text;
    return output;
}

// --- add

Result<EventRecord> EventToAdd(const AddRequest& request, const std::string& codeset) {
    // Builds the record from the request alone, without looking at the data directory, so RunAdd
    // can turn down a wrong command line before a file is touched.
    std::string titleGiven = request.title;
    if (request.schedule.time) {
        auto time = TimeText(*request.schedule.time);
        if (!time) {
            return time.GetFailure();
        }
        // Two times in a row would leave the second one as part of the title's words, so a title
        // with its own time is refused beside --time.
        if (TimeOfTitle(titleGiven)) {
            return Failure{"the title \"" + MessageText(titleGiven) +
                           "\" begins with a time of day already"};
        }
        // The time becomes part of the title and counts towards its length: "09:05 " takes 6 of
        // the 69 characters.
        titleGiven = *time + " " + titleGiven;
    }
    auto title = PanelText(titleGiven, codeset, "the title", kTitleLength);
    if (!title) {
        return title.GetFailure();
    }
    if (title->find_first_not_of(' ') == std::string::npos) {
        return Failure{"the title is empty, and the calendar saves no event without one"};
    }
    auto eventType = PanelText(request.eventType, codeset, "the type", kTypeLength);
    if (!eventType) {
        return eventType.GetFailure();
    }
    const std::string days = request.noticeDays.value_or("");
    // Digits alone are let through, which excludes signs, blanks and fractions. An empty text
    // passes and gets the default of 1 below.
    if (days.size() > kNoticeDaysLength ||
        days.find_first_not_of("0123456789") != std::string::npos) {
        return Failure{"the notice days \"" + MessageText(days) +
                       "\" are not a number of at most three digits, as the event panel takes"};
    }

    EventRecord record;
    record.year = static_cast<std::int16_t>(request.date.year);
    record.month = static_cast<std::int16_t>(request.date.month);
    record.day = static_cast<std::int16_t>(request.date.day);
    record.startDayNumber =
        JulianDayNumber(request.date.year, request.date.month, request.date.day);
    record.title = *title;
    // The defaults the calendar's save fills into empty fields.
    record.eventType = eventType->empty() ? "None" : *eventType;
    record.noticeDaysText = days.empty() ? "1" : days;
    record.noticeDays = NumericValue(record.noticeDaysText);
    // Weekdays without a kind mean a weekly repeat. With --daily the kind stays Once here, and
    // ApplyRepeat derives the rule and the final kind from the daily option.
    const NotifyKind kind = request.notifyKind.value_or(
        request.schedule.weekdays && !request.schedule.daily ? NotifyKind::Weekly
                                                             : NotifyKind::Once);
    record.notifyWord = NotifyWordOf(kind);
    record.notifyKind = kind;
    // A new line is written with the record's full extras, so this collection is needed by the
    // calls below but not afterwards.
    ItemChanges changes;
    if (Status repeat = ApplyRepeat(record, changes, request.schedule, kind); !repeat) {
        return repeat.GetFailure();
    }
    if (Status skips = ApplySkips(record, changes, request.schedule.skipped); !skips) {
        return skips.GetFailure();
    }
    if (Status length = ApplyLength(record, changes, request.schedule); !length) {
        return length.GetFailure();
    }
    return record;
}

AgendaOutput RunAdd(const AddRequest& request,
                    const std::map<std::string, std::string>& environment, const LocalDateTime& now,
                    const std::string& codeset) {
    constexpr const char* kName = "tallimo add";
    AgendaOutput output;
    auto Fail = [&](const std::string& message, int status) {
        output.status = status;
        output.err += ErrorLine(kName, message, codeset);
        return output;
    };
    // The argument check comes before the directory is opened, and its failure has status 2;
    // trouble with the directory or its files gives 1.
    auto record = EventToAdd(request, codeset);
    if (!record) {
        return Fail(record.Error() + " (see " + std::string(kName) + " --help)", 2);
    }
    core::LeftoverReport leftover;
    auto opened = OpenForChange(request.dataDirectory, environment, now, leftover);
    if (!opened) {
        return Fail(opened.Error(), 1);
    }
    const CommandSetting& setting = *opened;
    // The leftover was put aside and the directory is usable, so the user is told and the command
    // carries on.
    if (leftover.outcome == core::LeftoverOutcome::SetAside) {
        output.err += ErrorLine(kName, leftover.error, codeset);
    }

    // The day it first falls on: its start, unless a rule passes over it.
    const std::int32_t serial = core::OccurrenceWalk(*record).Serial();
    // Another program may save between the read and the save: read again and retry.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // `source` belongs to this reading and goes back to SaveEvents, so the record count
        // checked below and the save refer to the same state of the file. A retry has to take a
        // fresh one.
        auto list = core::ReadEventFile(setting.prefix, {.snapshot = true, .records = true});
        if (!list) {
            return Fail(list.Error(), 1);
        }
        std::vector<AgendaEntry> onTheDay;
        for (const EventRecord& event : list->records) {
            // Repeating events and events over several days count on this day too, not just those
            // whose line starts on it.
            AppendCalendarOccurrences(ViewOf(event), serial, serial, serial, onTheDay);
        }
        if (static_cast<int>(onTheDay.size()) >= kPanelRows) {
            return Fail(IsoDate(serial) + " has " + std::to_string(onTheDay.size()) +
                            " events already, and the calendar's event panel holds four a day; "
                            "nothing was added",
                        1);
        }
        // `edits` is left unset, which makes this change a new line; RunEdit sets it to change a
        // stored one.
        core::EventChange change;
        change.record = *record;
        auto saved = core::SaveEvents(setting.prefix, list->source, {change});
        if (!saved) {
            return Fail(saved.Error(), 1);
        }
        // Another outcome means that the save did not take place, and the loop goes round again
        // with a new reading. After three rounds the command gives up with nothing added.
        if (*saved == core::SaveOutcome::Written) {
            // A plain repeat reads as the user asked for it; a rule is told, as it was built.
            const std::string rule =
                DetailItemValue(record->extras, kRuleKey) ? RepeatText(*record) : std::string();
            output.out = Utf8ToCodeset(
                Cp437LinesToUtf8(Line(DayText(serial) + " " +
                                      TitleAndTypeText(record->title, record->eventType,
                                                       LetterCaseOf(setting.settings)) +
                                      rule)),
                codeset);
            return output;
        }
    }
    return Fail("the event file kept changing while the event was added; nothing was added", 1);
}

// --- edit and delete

namespace {

// The event of the list with the id, if one has it.
const EventRecord* EventWithId(const std::vector<EventRecord>& records, const std::string& id) {
    for (const EventRecord& record : records) {
        // An empty id matches nothing. Without this test it would pick the first event that has no
        // id. The pointer returned points into `records` and is good for as long as that list is.
        if (!id.empty() && EventId(record) == id) {
            return &record;
        }
    }
    return nullptr;
}

// Names a stored line to SaveEvents and DeleteEvent. It has to be made from the record as read,
// since an identity built from changed fields would no longer describe the line in the file.
core::EventIdentity IdentityOf(const EventRecord& record) {
    return core::EventIdentity{record.number, CivilDate{record.year, record.month, record.day},
                               record.title, record.notifyKind, EventId(record)};
}

int OccurrencesOnDay(const std::vector<EventRecord>& records, std::int32_t serial,
                     const EventRecord* leaving) {
    std::vector<AgendaEntry> onTheDay;
    for (const EventRecord& event : records) {
        // The event on the move is recognized by its address, so `leaving` must point into
        // `records`; a copy would be counted. Leaving it out lets an event move to a day that its
        // own series already touches.
        if (&event != leaving) {
            AppendCalendarOccurrences(ViewOf(event), serial, serial, serial, onTheDay);
        }
    }
    return static_cast<int>(onTheDay.size());
}

std::string EventLine(const EventRecord& record, const CommandSetting& setting) {
    const core::OccurrenceWalk walk(record);
    // The day shown is the first one the event falls on, which differs from its start when a rule
    // or a skipped date passes over that.
    const std::string day = walk.AtEnd() ? std::string("no date") : DayText(walk.Serial());
    return day + " " +
           TitleAndTypeText(record.title, record.eventType, LetterCaseOf(setting.settings)) +
           RepeatText(record);
}

}  // namespace

// Changes the fields named in the request and leaves the rest of the stored event alone. On the
// same date the line is edited in place; with another date it is removed and added anew in a
// single save.
AgendaOutput RunEdit(const EditRequest& request,
                     const std::map<std::string, std::string>& environment,
                     const LocalDateTime& now, const std::string& codeset) {
    constexpr const char* kName = "tallimo edit";
    AgendaOutput output;
    auto Fail = [&](const std::string& message, int status) {
        output.status = status;
        output.err += ErrorLine(kName, message, codeset);
        return output;
    };
    // The fields given, checked as add checks them; the rest comes from the stored event.
    AddRequest given;
    // The fillers let fields that were not given pass EventToAdd's checks. Just the fields present
    // in the request are copied from `checked` later, so a filler does not reach the event. The
    // schedule is left out here, as it depends on the stored event.
    given.date = request.date.value_or(DayOfYear{2000, 1, 1});
    given.title = request.title.value_or("x");
    given.eventType = request.eventType.value_or("");
    given.noticeDays = request.noticeDays;
    auto checked = EventToAdd(given, codeset);
    if (!checked) {
        return Fail(checked.Error() + " (see " + std::string(kName) + " --help)", 2);
    }
    std::string time;
    if (request.schedule.time) {
        // The time is checked ahead of the directory, like the fields above, and its text is
        // reused in each round of the loop.
        auto timeText = TimeText(*request.schedule.time);
        if (!timeText) {
            return Fail(timeText.Error() + " (see " + std::string(kName) + " --help)", 2);
        }
        time = *timeText;
    }
    core::LeftoverReport leftover;
    auto opened = OpenForChange(request.dataDirectory, environment, now, leftover);
    if (!opened) {
        return Fail(opened.Error(), 1);
    }
    const CommandSetting& setting = *opened;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto list = core::ReadEventFile(setting.prefix, {.snapshot = true, .records = true});
        if (!list) {
            return Fail(list.Error(), 1);
        }
        const EventRecord* stored = EventWithId(list->records, request.id);
        if (stored == nullptr) {
            return Fail("no event has the id \"" + MessageText(request.id) + "\"", 1);
        }
        // Giving the date the event already has is no move, so the line stays in its place in the
        // file.
        const bool moved = request.date && (request.date->year != stored->year ||
                                            request.date->month != stored->month ||
                                            request.date->day != stored->day);
        // The changes go into a copy. `stored` must keep its values, as the identity and the count
        // of the day's events are taken from it further down.
        EventRecord changed = *stored;
        if (moved) {
            // The whole series moves, and the dates its items name with it.
            const std::int32_t days =
                JulianDayNumber(request.date->year, request.date->month, request.date->day) -
                stored->startDayNumber;
            auto movedEvent = core::MovedEvent(*stored, days);
            if (!movedEvent) {
                return Fail(movedEvent.Error(), 1);
            }
            changed = *movedEvent;
            changed.year = static_cast<std::int16_t>(request.date->year);
            changed.month = static_cast<std::int16_t>(request.date->month);
            changed.day = static_cast<std::int16_t>(request.date->day);
            changed.startDayNumber =
                JulianDayNumber(request.date->year, request.date->month, request.date->day);
        }
        if (request.title) {
            changed.title = checked->title;
        }
        if (request.schedule.time || request.schedule.allDay) {
            // An old time is taken off first, so a new one replaces it; --all-day style requests
            // stop there and leave the bare title.
            std::string title = WithoutTime(changed.title);
            if (request.schedule.time) {
                title = time + " " + title;
            }
            // The length is checked again because the stored title may not have room for the time:
            // 66 characters and "09:05 " make 72, more than the 69 allowed.
            if (title.size() > kTitleLength) {
                return Fail("the title \"" + MessageText(Cp437ToUtf8(title)) + "\" is " +
                                std::to_string(title.size()) +
                                " characters long; the event panel takes " +
                                std::to_string(kTitleLength) + " (see " + kName + " --help)",
                            2);
            }
            changed.title = title;
        }
        if (request.eventType) {
            changed.eventType = checked->eventType;
        }
        if (request.noticeDays) {
            changed.noticeDaysText = checked->noticeDaysText;
            changed.noticeDays = checked->noticeDays;
        }
        ItemChanges items;
        // An empty kind means that the stored repeat stays unless other options change it. A
        // failure gives status 2, even though the directory is open by now, because the cause is
        // in the arguments.
        if (Status repeat = ApplyRepeat(changed, items, request.schedule, request.notifyKind);
            !repeat) {
            return Fail(repeat.Error() + " (see " + std::string(kName) + " --help)", 2);
        }
        if (Status skips = ApplySkips(changed, items, request.schedule.skipped); !skips) {
            return Fail(skips.Error() + " (see " + std::string(kName) + " --help)", 2);
        }
        if (Status length = ApplyLength(changed, items, request.schedule); !length) {
            return Fail(length.Error() + " (see " + std::string(kName) + " --help)", 2);
        }
        std::vector<core::EventIdentity> removals;
        core::EventChange change;
        if (moved) {
            // Another day: the line goes and comes back where that day's events stand, with
            // its items (its id first of all).
            const std::int32_t serial = core::OccurrenceWalk(changed).Serial();
            // The moved event is left out of the count, so four others fill the day. An edit in
            // place does not come through this check.
            if (OccurrencesOnDay(list->records, serial, stored) >= kPanelRows) {
                return Fail(IsoDate(serial) +
                                " has 4 events already, and the calendar's event panel holds "
                                "four a day; nothing was changed",
                            1);
            }
            removals.push_back(IdentityOf(*stored));
        } else {
            // The identity tells the store which line to change. The dropped keys must go along,
            // since the items set cannot express that one is to be removed.
            change.edits = IdentityOf(*stored);
            change.droppedItems = items.dropped;
        }
        change.record = changed;
        if (!moved) {
            change.record.extras = items.set;  // the stored line's other items stay as they are
        }
        // Removal and change go in one call, so the event is not left missing or doubled between
        // two saves.
        auto saved = core::SaveEvents(setting.prefix, list->source, removals, {change});
        if (!saved) {
            return Fail(saved.Error(), 1);
        }
        if (*saved == core::SaveOutcome::Written) {
            // `changed` still has its full extras, because the cut to the new items was made in
            // `change.record`. The printed line can therefore show a rule that was not part of the
            // request.
            output.out =
                Utf8ToCodeset(Cp437LinesToUtf8(Line(EventLine(changed, setting))), codeset);
            return output;
        }
    }
    return Fail("the event file kept changing while the event was edited; nothing was changed", 1);
}

// Removes the whole event with the given id and prints what went, with the number of its
// occurrences if it repeats.
AgendaOutput RunDelete(const DeleteRequest& request,
                       const std::map<std::string, std::string>& environment,
                       const LocalDateTime& now, const std::string& codeset) {
    constexpr const char* kName = "tallimo delete";
    AgendaOutput output;
    auto Fail = [&](const std::string& message, int status) {
        output.status = status;
        output.err += ErrorLine(kName, message, codeset);
        return output;
    };
    core::LeftoverReport leftover;
    auto opened = OpenForChange(request.dataDirectory, environment, now, leftover);
    if (!opened) {
        return Fail(opened.Error(), 1);
    }
    const CommandSetting& setting = *opened;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto list = core::ReadEventFile(setting.prefix, {.snapshot = true, .records = true});
        if (!list) {
            return Fail(list.Error(), 1);
        }
        const EventRecord* stored = EventWithId(list->records, request.id);
        if (stored == nullptr) {
            return Fail("no event has the id \"" + MessageText(request.id) + "\"", 1);
        }
        // The copy gives the identity for the deletion and is also what the message and the count
        // are built from afterwards.
        const EventRecord deleted = *stored;
        auto removed = core::DeleteEvent(setting.prefix, list->source, IdentityOf(deleted));
        if (!removed) {
            return Fail(removed.Error(), 1);
        }
        if (*removed != core::SaveOutcome::Written) {
            continue;
        }
        std::string text = "deleted " + EventLine(deleted, setting);
        // An event with a rule is counted here too, since ApplyRepeat stores it with a weekly,
        // monthly or yearly kind. For a single event the count would say nothing new and is left
        // out.
        if (deleted.notifyKind != NotifyKind::Once) {
            int all = 0;
            int toCome = 0;
            for (core::OccurrenceWalk walk(deleted); !walk.AtEnd(); walk.Next()) {
                ++all;
                // Today counts as still to come. A weekly event with 10 dates, the eighth of them
                // today, reports 10 occurrences, 3 of them from today on.
                toCome += walk.Serial() >= setting.todaySerial ? 1 : 0;
            }
            text += ": " + std::to_string(all) + " occurrences up to the end of 2078 go, " +
                    std::to_string(toCome) + " of them from today on";
        }
        output.out = Utf8ToCodeset(Cp437LinesToUtf8(Line(text)), codeset);
        return output;
    }
    return Fail("the event file kept changing while the event was deleted; nothing was deleted", 1);
}

}  // namespace tallimo::agenda
