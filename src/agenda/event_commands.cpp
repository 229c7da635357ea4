#include "agenda/event_commands.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "agenda/locale_text.h"
#include "common/dates.h"
#include "common/event_file.h"
#include "common/number_text.h"
#include "core/event_reader.h"
#include "core/event_store.h"
#include "core/occurrence_rule.h"
#include "platform/cp437.h"
#include "platform/message_text.h"

namespace tallimo::agenda {
namespace {

// What the event panel's fields hold (their input lengths).
constexpr std::size_t kTitleLength = 69;
constexpr std::size_t kTypeLength = 11;
constexpr std::size_t kNoticeDaysLength = 3;
constexpr int kPanelRows = 4;

std::string Line(const std::string& text) {
    return text + "\n";
}

// An argument as CP437 bytes, or why it cannot be: bytes that are no text of the locale's
// code set, a control character, or a character that code page 437 lacks.
Result<std::string> ArgumentInCp437(const std::string& argument, const std::string& codeset,
                                    const std::string& what) {
    const std::string utf8 = CodesetToUtf8(argument, codeset);
    std::string cp437;
    std::size_t index = 0;
    while (index < utf8.size()) {
        const std::size_t at = index;
        const std::optional<char32_t> character = DecodeUtf8(utf8, index);
        if (!character) {
            return Failure{what + " \"" + MessageText(argument) +
                           "\" is not text in the locale's code set"};
        }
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
    std::string trimmed = TrimTrailingBlanks(*text);
    if (trimmed.find_first_of("\",") != std::string::npos) {
        return Failure{what + " \"" + MessageText(argument) +
                       "\" holds a double quote or a comma, which the event panel does not take"};
    }
    if (trimmed.size() > length) {
        return Failure{what + " \"" + MessageText(argument) + "\" is " +
                       std::to_string(trimmed.size()) + " characters long; the event panel takes " +
                       std::to_string(length)};
    }
    return trimmed;
}

int YearOfWalk(const core::WalkDate& date) {
    return date.year < 100 ? 1900 + date.year : date.year;
}

std::string JsonDate(std::int32_t serial) {
    return IsoDate(serial);
}

}  // namespace

// --- search

std::string SearchFolded(std::string_view cp437) {
    std::string folded(cp437);
    for (char& c : folded) {
        c = static_cast<char>(Cp437SearchFold(static_cast<unsigned char>(c)));
    }
    return folded;
}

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
    core::OccurrenceWalk walk(event.Dates());
    walk.SkipBefore(first);
    // A walk date past its month's end falls a few days later: walk that far past the range.
    for (; !walk.AtEnd() && walk.Serial() <= last + 3; walk.Next()) {
        const core::WalkDate& date = walk.Date();
        const int year = YearOfWalk(date);
        if (date.day > DaysInMonth(year, Month{date.month})) {
            continue;
        }
        const std::int32_t serial = walk.Serial();
        if (serial < first || serial > last) {
            continue;
        }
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

std::string MonthGridText(int year, int month, const std::set<int>& eventDays,
                          std::optional<int> today, bool terminal) {
    constexpr int kWidth = 20;
    std::string text;
    const std::string title = MonthName(month) + " " + std::to_string(year);
    text +=
        std::string(static_cast<std::size_t>((kWidth - static_cast<int>(title.size())) / 2), ' ') +
        title + "\n";
    text += "Su Mo Tu We Th Fr Sa\n";
    const std::int32_t first = *DateSerial(year, month, 1);
    const int length = DaysInMonth(year, Month{month});
    int column = WeekdayOfSerial(first) - 1;  // 0 = Sunday
    std::string row(static_cast<std::size_t>(3 * column), ' ');
    for (int day = 1; day <= length; ++day) {
        const std::string digits = (day < 10 ? " " : "") + std::to_string(day);
        const bool marked = eventDays.contains(day);
        if (terminal) {
            const bool isToday = today && *today == day;
            if (marked || isToday) {
                row += std::string("\x1b[") +
                       (marked && isToday ? "1;7"
                        : marked          ? "1"
                                          : "7") +
                       "m" + digits + "\x1b[0m ";
            } else {
                row += digits + " ";
            }
        } else {
            row += digits + (marked ? "*" : " ");
        }
        if (++column == 7 || day == length) {
            text += TrimTrailingBlanks(row) + "\n";
            row.clear();
            column = 0;
        }
    }
    return text;
}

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
    const int lastIndex =
        std::min(firstIndex + std::max(request.months, 1) - 1, kLastSerialYear * 12 + 11);
    const std::int32_t first = *DateSerial(year, month, 1);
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
        for (; next != entries.end() && next->serial <= monthEnd; ++next) {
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
    auto title = PanelText(request.title, codeset, "the title", kTitleLength);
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
    record.notifyWord = NotifyWordOf(request.notifyKind);
    record.notifyKind = request.notifyKind;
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
    auto record = EventToAdd(request, codeset);
    if (!record) {
        return Fail(record.Error() + " (see " + std::string(kName) + " --help)", 2);
    }
    auto opened = OpenDataDirectory(request.dataDirectory, std::nullopt, environment, now);
    if (!opened) {
        return Fail(opened.Error(), 1);
    }
    const CommandSetting& setting = *opened;
    // A save that died half-way left the whole file in the temporary: it comes first.
    const core::LeftoverReport leftover = core::RecoverInterruptedSave(setting.prefix);
    if (leftover.outcome == core::LeftoverOutcome::Failed) {
        return Fail(leftover.error, 1);
    }
    if (leftover.outcome == core::LeftoverOutcome::SetAside) {
        output.err += ErrorLine(kName, leftover.error, codeset);
    }

    const std::int32_t serial =
        *DateSerial(request.date.year, request.date.month, request.date.day);
    // Another program may save between the read and the save: read again and retry.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto list = core::ReadEventList(setting.prefix);
        if (!list) {
            return Fail(list.Error(), 1);
        }
        std::vector<AgendaEntry> onTheDay;
        for (const EventRecord& event : list->records) {
            AppendCalendarOccurrences(ViewOf(event), serial, serial, serial, onTheDay);
        }
        if (static_cast<int>(onTheDay.size()) >= kPanelRows) {
            return Fail(IsoDate(serial) + " has " + std::to_string(onTheDay.size()) +
                            " events already, and the calendar's event panel holds four a day; "
                            "nothing was added",
                        1);
        }
        core::EventChange change;
        change.record = *record;
        auto saved = core::SaveEvents(setting.prefix, list->source, {change});
        if (!saved) {
            return Fail(saved.Error(), 1);
        }
        if (*saved == core::SaveOutcome::Written) {
            output.out = Utf8ToCodeset(
                Cp437LinesToUtf8(Line(DayText(serial) + " " +
                                      TitleAndTypeText(record->title, record->eventType,
                                                       LetterCaseOf(setting.settings)))),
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
        if (!id.empty() && EventId(record) == id) {
            return &record;
        }
    }
    return nullptr;
}

core::EventIdentity IdentityOf(const EventRecord& record) {
    return core::EventIdentity{record.number, CivilDate{record.year, record.month, record.day},
                               record.title, record.notifyKind, EventId(record)};
}

int OccurrencesOnDay(const std::vector<EventRecord>& records, std::int32_t serial,
                     const EventRecord* leaving) {
    std::vector<AgendaEntry> onTheDay;
    for (const EventRecord& event : records) {
        if (&event != leaving) {
            AppendCalendarOccurrences(ViewOf(event), serial, serial, serial, onTheDay);
        }
    }
    return static_cast<int>(onTheDay.size());
}

std::string EventLine(const EventRecord& record, const CommandSetting& setting) {
    const core::OccurrenceWalk walk(record);
    const std::string day = walk.AtEnd() ? std::string("no date") : DayText(walk.Serial());
    std::string line =
        day + " " +
        TitleAndTypeText(record.title, record.eventType, LetterCaseOf(setting.settings));
    if (record.notifyKind != NotifyKind::Once) {
        line += std::string(", ") + NotifyKindName(record.notifyKind);
    }
    return line;
}

}  // namespace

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
    given.date = request.date.value_or(DayOfYear{2000, 1, 1});
    given.title = request.title.value_or("x");
    given.eventType = request.eventType.value_or("");
    given.noticeDays = request.noticeDays;
    auto checked = EventToAdd(given, codeset);
    if (!checked) {
        return Fail(checked.Error() + " (see " + std::string(kName) + " --help)", 2);
    }
    auto opened = OpenDataDirectory(request.dataDirectory, std::nullopt, environment, now);
    if (!opened) {
        return Fail(opened.Error(), 1);
    }
    const CommandSetting& setting = *opened;
    const core::LeftoverReport leftover = core::RecoverInterruptedSave(setting.prefix);
    if (leftover.outcome == core::LeftoverOutcome::Failed) {
        return Fail(leftover.error, 1);
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto list = core::ReadEventList(setting.prefix);
        if (!list) {
            return Fail(list.Error(), 1);
        }
        const EventRecord* stored = EventWithId(list->records, request.id);
        if (stored == nullptr) {
            return Fail("no event has the id \"" + MessageText(request.id) + "\"", 1);
        }
        EventRecord changed = *stored;
        if (request.title) {
            changed.title = checked->title;
        }
        if (request.eventType) {
            changed.eventType = checked->eventType;
        }
        if (request.noticeDays) {
            changed.noticeDaysText = checked->noticeDaysText;
            changed.noticeDays = checked->noticeDays;
        }
        if (request.notifyKind) {
            changed.notifyKind = *request.notifyKind;
            changed.notifyWord = NotifyWordOf(*request.notifyKind);
        }
        std::vector<core::EventIdentity> removals;
        core::EventChange change;
        const bool moved = request.date && (request.date->year != stored->year ||
                                            request.date->month != stored->month ||
                                            request.date->day != stored->day);
        if (moved) {
            // Another day: the line goes and comes back where that day's events stand, with
            // its items (its id first of all).
            changed.year = static_cast<std::int16_t>(request.date->year);
            changed.month = static_cast<std::int16_t>(request.date->month);
            changed.day = static_cast<std::int16_t>(request.date->day);
            changed.startDayNumber =
                JulianDayNumber(request.date->year, request.date->month, request.date->day);
            const std::int32_t serial =
                *DateSerial(request.date->year, request.date->month, request.date->day);
            if (OccurrencesOnDay(list->records, serial, stored) >= kPanelRows) {
                return Fail(IsoDate(serial) +
                                " has 4 events already, and the calendar's event panel holds "
                                "four a day; nothing was changed",
                            1);
            }
            removals.push_back(IdentityOf(*stored));
        } else {
            change.edits = IdentityOf(*stored);
            changed.extras.clear();  // the stored line's items stay as they are
        }
        change.record = changed;
        auto saved = core::SaveEvents(setting.prefix, list->source, removals, {change});
        if (!saved) {
            return Fail(saved.Error(), 1);
        }
        if (*saved == core::SaveOutcome::Written) {
            output.out =
                Utf8ToCodeset(Cp437LinesToUtf8(Line(EventLine(changed, setting))), codeset);
            return output;
        }
    }
    return Fail("the event file kept changing while the event was edited; nothing was changed", 1);
}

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
    auto opened = OpenDataDirectory(request.dataDirectory, std::nullopt, environment, now);
    if (!opened) {
        return Fail(opened.Error(), 1);
    }
    const CommandSetting& setting = *opened;
    const core::LeftoverReport leftover = core::RecoverInterruptedSave(setting.prefix);
    if (leftover.outcome == core::LeftoverOutcome::Failed) {
        return Fail(leftover.error, 1);
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto list = core::ReadEventList(setting.prefix);
        if (!list) {
            return Fail(list.Error(), 1);
        }
        const EventRecord* stored = EventWithId(list->records, request.id);
        if (stored == nullptr) {
            return Fail("no event has the id \"" + MessageText(request.id) + "\"", 1);
        }
        const EventRecord deleted = *stored;
        auto removed = core::DeleteEvent(setting.prefix, list->source, IdentityOf(deleted));
        if (!removed) {
            return Fail(removed.Error(), 1);
        }
        if (*removed != core::SaveOutcome::Written) {
            continue;
        }
        std::string text = "deleted " + EventLine(deleted, setting);
        if (deleted.notifyKind != NotifyKind::Once) {
            int all = 0;
            int toCome = 0;
            for (core::OccurrenceWalk walk(deleted); !walk.AtEnd(); walk.Next()) {
                ++all;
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
