/*
 * Builds the output of the agenda command and holds helpers that the other event commands share. A
 * run settles today and the options through OpenDataDirectory, chooses between the notice view and
 * a listing of days, then reads the event file through CollectEntries, whose callback turns event
 * lines into AgendaEntry values. Titles and types stay CP437 bytes in those entries and are
 * converted when the output is built. Ranges and days until are plain sums on date serials. A
 * listing is sorted by day after the reading, while the notice view keeps the order of the file.
 */
#include "agenda/agenda.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>

#include "agenda/locale_text.h"
#include "common/dates.h"
#include "common/event_file.h"
#include "common/number_text.h"
#include "core/due_record.h"
#include "core/due_walk.h"
#include "core/event_reader.h"
#include "core/event_schedule.h"
#include "core/occurrence_rule.h"
#include "launcher/data_directory.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo::agenda {
namespace {

constexpr const char* kCommandName = "tallimo agenda";
constexpr const char* kBanner = "NO EVENTS TO BE REMINDED OF TODAY";

std::string TitleAndType(const AgendaEntry& entry, LetterCase letterCase) {
    return TitleAndTypeText(entry.title, entry.eventType, letterCase);
}

// An occurrence as the notice program would hold it; the days until it as they are, a
// listing's far days too.
AgendaEntry EntryOf(const EventLineView& event, const core::DueOccurrence& due) {
    // Title, type and rounded notice days come from the due record, so a listing shows the same
    // values as the notice program; the kind and the id are taken from the line itself.
    const core::DueRecord record = core::DueRecordOf(due, event);
    AgendaEntry entry;
    entry.serial = record.serial;
    entry.daysUntil = due.daysUntil;
    entry.title = record.title;
    entry.eventType = record.eventType;
    entry.noticeDays = record.noticeDays;
    entry.notifyKind = event.notifyKind;
    entry.id = IdOfExtras(event.extras);
    return entry;
}

// One event can be due more than once within its notice period, so the check returns a list; an
// event that is not due adds nothing to `out`.
void AppendDue(const core::DueCheck& check, const EventLineView& event,
               std::vector<AgendaEntry>& out) {
    for (const core::DueOccurrence& due : check.Of(event.notifyKind, event.year, event.month,
                                                   event.day, event.noticeDays, event.extras)) {
        out.push_back(EntryOf(event, due));
    }
}

// The last day of a run of `days` days that starts on `first`, which counts as the first of them.
// The count is cut to the days left before it is added, so a huge count cannot overflow the sum.
// With `first` on 30 December of the last year and 7 days asked for, 2 days are left and the
// result is 31 December.
std::int32_t LastListedDay(std::int32_t first, int days) {
    return first + std::min(days, *DateSerial(kLastSerialYear, 12, 31) - first + 1) - 1;
}

// Whatever a message quotes from outside has been escaped where it was built; this pass
// makes sure no control byte reaches the user's terminal even so.
std::string SafeLine(const std::string& text) {
    return MessageText(text, 4096);
}

std::string Line(const std::string& text) {
    return text + "\n";
}

}  // namespace

// The initializers go by position and must follow the field order of EventLineView. The view's
// texts point into `event`, so the record has to outlive the view.
EventLineView ViewOf(const EventRecord& event) {
    return EventLineView{event.startDayNumber, event.month,          event.day,
                         event.year,           event.number,         event.title,
                         event.eventType,      event.noticeDaysText, event.notifyWord,
                         event.noticeDays,     event.notifyKind,     event.extras};
}

std::string IsoDate(std::int32_t serial) {
    const CivilDate date = DateFromSerial(serial);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// The words are part of the JSON output and of the lines add, edit and delete print. Once leaves
// the switch and shares the final return, which also gives a value outside the enumeration a name.
const char* NotifyKindName(NotifyKind kind) {
    switch (kind) {
        case NotifyKind::Yearly:
            return "yearly";
        case NotifyKind::Monthly:
            return "monthly";
        case NotifyKind::Weekly:
            return "weekly";
        case NotifyKind::Once:
            break;
    }
    return "once";
}

std::ostream& operator<<(std::ostream& os, const AgendaEntry& entry) {
    return os << IsoDate(entry.serial) << " +" << entry.daysUntil << " \"" << entry.title << "\" \""
              << entry.eventType << "\" " << entry.noticeDays << " " << entry.notifyKind;
}

// The check is built once for the day and used on the events in the order given, which is the
// order of the result.
std::vector<AgendaEntry> DueEntries(const std::vector<EventRecord>& events, std::int32_t today) {
    const core::DueCheck check(today);
    std::vector<AgendaEntry> entries;
    for (const EventRecord& event : events) {
        AppendDue(check, ViewOf(event), entries);
    }
    return entries;
}

// Per day, the events of the whole day first, then those at a time of day by their time,
// otherwise in file order.
static void PutInDayOrder(std::vector<AgendaEntry>& entries) {
    const auto startOf = [](const AgendaEntry& entry) {
        const std::optional<TitleTime> time = TimeOfTitle(entry.title);
        // A whole-day event gets -1 and so sorts before a timed one. On one day "08:00 Run",
        // "Holiday" and "07:30 Bus" come out as Holiday, Bus, Run.
        return time ? time->start : -1;
    };
    // The sort has to be stable: entries with the same day and start compare equal and keep the
    // file order they arrived in.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const AgendaEntry& a, const AgendaEntry& b) {
                         if (a.serial != b.serial) {
                             return a.serial < b.serial;
                         }
                         return startOf(a) < startOf(b);
                     });
}

// Events without schedule items take the early return and are spared the building of a walk. When
// no scheduled walk can be made of the items, the event counts as one day long.
int DaysLong(const EventLineView& event) {
    if (event.extras.empty() || !core::HasScheduleItems(event.extras)) {
        return 1;
    }
    const auto walk =
        core::ScheduledWalkOf(event.notifyKind, event.year, event.month, event.day, event.extras);
    return walk ? walk->Days() : 1;
}

void AppendOccurrencesBetween(const EventLineView& event, std::int32_t first, std::int32_t last,
                              std::int32_t today, std::vector<AgendaEntry>& out) {
    const int days = DaysLong(event);
    core::OccurrenceWalk walk(event.Dates());
    // An occurrence that began before the range may still reach into it. With 3 days per
    // occurrence and `first` at serial 100, the walk starts at 98, whose days are 98, 99 and 100.
    walk.SkipBefore(first - (days - 1));
    for (; !walk.AtEnd() && walk.Serial() <= last; walk.Next()) {
        // Days outside the range are cut off one by one: with `last` at 101, a three-day
        // occurrence from 100 adds 100 and 101 but not 102. The days until turn negative for days
        // before `today`.
        for (std::int32_t serial = walk.Serial(); serial < walk.Serial() + days; ++serial) {
            if (serial >= first && serial <= last) {
                out.push_back(EntryOf(event, {{}, serial, serial - today}));
            }
        }
    }
}

std::vector<AgendaEntry> UpcomingEntries(const std::vector<EventRecord>& events, std::int32_t today,
                                         int days) {
    const std::int32_t last = LastListedDay(today, days);
    std::vector<AgendaEntry> entries;
    for (const EventRecord& event : events) {
        AppendOccurrencesBetween(ViewOf(event), today, last, today, entries);
    }
    // Entries were appended event by event, so without this sort the days of a later event would
    // follow those of an earlier one.
    PutInDayOrder(entries);
    return entries;
}

// Upper case wins when both options are set; with neither, the title stays as it was entered.
LetterCase LetterCaseOf(const OptionSettings& settings) {
    if (settings.OptUpperCase != 0) {
        return LetterCase::Upper;
    }
    if (settings.OptLowerCase != 0) {
        return LetterCase::Lower;
    }
    return LetterCase::AsEntered;
}

std::string NoticeText(const std::vector<AgendaEntry>& entries, const OptionSettings& settings,
                       const LocalDateTime& now) {
    std::string text;
    if (settings.ChkDisplayDate != 0) {
        const CivilDate today{now.year, now.month, now.day};
        std::string date =
            settings.OptShortFormat != 0 ? ShortDateText(today) : LongDateText(today);
        // The time of day is part of the date line, so the time option has no effect while the
        // date is not shown.
        if (settings.ChkDisplayTime != 0) {
            date += TimeOfDayText(now.hour, now.minute);
        }
        text += Line("Today is: " + date);
    }
    // The date line above stands even when nothing is due; the banner then follows it if the user
    // asked for one.
    if (entries.empty()) {
        if (settings.OptExitBannerYes != 0) {
            text += Line(kBanner);
        }
        return text;
    }
    const LetterCase letterCase = LetterCaseOf(settings);
    for (const AgendaEntry& entry : entries) {
        text += Line(TitleAndType(entry, letterCase) + ": " +
                     DueSentence(entry.daysUntil, entry.serial, TimeOfTitle(entry.title)));
    }
    return text;
}

std::string DayText(std::int32_t serial) {
    return IsoDate(serial) + " " + WeekdayName(WeekdayOfSerial(serial)).substr(0, 3);
}

std::string TitleAndTypeText(std::string_view title, std::string_view type, LetterCase letterCase) {
    // The letter case is applied to the title alone. The title " Dentist " of type "Health" gives
    // "DENTIST (Health)" in upper case.
    std::string text = ApplyLetterCase(TrimBlanks(std::string(title)), letterCase);
    const std::string trimmedType = TrimBlanks(std::string(type));
    if (!trimmedType.empty()) {
        text += " (" + trimmedType + ")";
    }
    return text;
}

std::string UpcomingText(const std::vector<AgendaEntry>& entries, LetterCase letterCase) {
    std::string text;
    for (const AgendaEntry& entry : entries) {
        text += Line(DayText(entry.serial) + " " + TitleAndType(entry, letterCase));
    }
    return text;
}

std::string AgendaJson(const std::vector<AgendaEntry>& entries) {
    // The ordered variant keeps the members in the order they are written here; the plain json
    // type would sort them by name.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const AgendaEntry& entry : entries) {
        array.push_back({
            {"id", IdJson(entry.id)},
            {"date", IsoDate(entry.serial)},
            {"title", Cp437LinesToUtf8(TrimBlanks(entry.title))},
            {"type", Cp437LinesToUtf8(TrimBlanks(entry.eventType))},
            {"notice_days", entry.noticeDays},
            {"notify_kind", NotifyKindName(entry.notifyKind)},
            {"days_until", entry.daysUntil},
        });
        // An event at a time of day says when; one of the whole day has no such members.
        if (const std::optional<TitleTime> time = TimeOfTitle(entry.title)) {
            // back() is the object pushed just above, so the times follow days_until as its last
            // members.
            array.back()["time"] = ClockText(time->start);
            if (time->end) {
                array.back()["end_time"] = ClockText(*time->end);
            }
        }
    }
    // The replace handler matters for ids, which are written without a conversion: with the
    // default handler, bytes that are not UTF-8 would make dump throw.
    return array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string IdOfExtras(std::string_view extras) {
    return extras.empty() ? std::string() : DetailItemValue(extras, kIdKey).value_or("");
}

nlohmann::ordered_json IdJson(const std::string& id) {
    return id.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(id);
}

Result<CommandSetting> OpenDataDirectory(const std::string& dataDirectory,
                                         const std::optional<DayOfYear>& date,
                                         const std::map<std::string, std::string>& environment,
                                         const LocalDateTime& now) {
    CommandSetting setting;
    setting.today = now;
    // A date in the request settles today without a look at the environment, so a malformed
    // variable goes unreported then. In either case just the date is replaced, and the hour and
    // minute stay those of `now`.
    if (date) {
        setting.today.year = date->year;
        setting.today.month = date->month;
        setting.today.day = date->day;
    } else {
        const auto variable = environment.find(kTodayVariable);
        auto override =
            ParseTodayOverride(variable == environment.end() ? nullptr : variable->second.c_str());
        if (!override) {
            return override.GetFailure();
        }
        // The outer result tells whether the variable could be read, the inner optional whether it
        // named a date. An empty optional leaves the clock's date standing.
        if (*override) {
            setting.today.year = (*override)->year;
            setting.today.month = (*override)->month;
            setting.today.day = (*override)->day;
        }
    }
    // The range is checked after the date is settled, so it covers the clock and the variable as
    // well as the request.
    const std::optional<std::int32_t> todaySerial =
        DateSerial(setting.today.year, setting.today.month, setting.today.day);
    if (!todaySerial) {
        return Failure{"today's date " + std::to_string(setting.today.year) +
                       " lies outside the years 1753 to 2078"};
    }
    setting.todaySerial = *todaySerial;

    std::string directory = dataDirectory;
    if (directory.empty()) {
        auto fallback = launcher::DefaultDataDirectory(environment);
        if (!fallback) {
            return fallback.GetFailure();
        }
        directory = *fallback;
    }
    struct stat facts {};
    // stat follows symbolic links, so a link to a directory is accepted as the data directory.
    if (::stat(directory.c_str(), &facts) != 0) {
        return Failure{MessageText(directory) + ": " + std::strerror(errno), errno};
    }
    if (!S_ISDIR(facts.st_mode)) {
        return Failure{MessageText(directory) + ": not a directory"};
    }
    // File names are appended straight to the prefix, so it must end with a slash: "/data" becomes
    // "/data/", and "/data/" stays as it is.
    setting.prefix = directory.ends_with('/') ? directory : directory + "/";

    auto options = LoadOptions(setting.prefix);
    if (!options) {
        // A missing options file gets its own message that tells the user how to set the directory
        // up; other problems are passed on as they are.
        if (ProblemOf(options.GetFailure()) == OptionsProblem::NotFound) {
            return Failure{MessageText(setting.prefix + kOptionsFileName) +
                           ": no options file; running tallimo on the directory sets it up"};
        }
        return options.GetFailure();
    }
    setting.settings = options->settings;
    return setting;
}

std::string SkippedLinesText(const std::string& commandName, const EventsRead& read,
                             const std::string& codeset) {
    std::string text;
    for (const SkippedLine& skipped : read.skippedLines) {
        // The line end is added after the escaping, which is there to keep control bytes out of
        // the text.
        text += Utf8ToCodeset(SafeLine(commandName + ": " + read.path + ":" +
                                       std::to_string(skipped.lineNumber) +
                                       ": line skipped: " + skipped.reason),
                              codeset) +
                "\n";
    }
    return text;
}

std::string ErrorLine(const std::string& commandName, const std::string& message,
                      const std::string& codeset) {
    return Utf8ToCodeset(SafeLine(commandName + ": " + message), codeset) + "\n";
}

AgendaOutput RunAgenda(const AgendaRequest& request,
                       const std::map<std::string, std::string>& environment,
                       const LocalDateTime& now, const std::string& codeset) {
    AgendaOutput output;
    // The error is appended rather than assigned, and the output goes back to the caller as a
    // copy, so `return Fail(...)` ends the run with what was gathered so far.
    auto Fail = [&](const std::string& message, int status = 1) {
        output.status = status;
        output.err += ErrorLine(kCommandName, message, codeset);
        return output;
    };

    // A line that cannot be taken is told before anything is read.
    if (request.to && request.days) {
        return Fail("--to and --days say the same thing; give one of them (see " +
                        std::string(kCommandName) + " --help)",
                    2);
    }
    auto opened = OpenDataDirectory(request.dataDirectory, request.date, environment, now);
    if (!opened) {
        return Fail(opened.Error());
    }
    const CommandSetting& setting = *opened;
    const std::int32_t today = setting.todaySerial;

    // One of the three options is enough for a listing. Without `to` and `days`, the range is the
    // single day `first`.
    const bool listing = request.days || request.from || request.to;
    std::int32_t first = today;
    std::int32_t last = today;
    if (listing) {
        if (request.from) {
            // The request's dates must lie within the date serials, since the result is
            // dereferenced directly.
            first = *DateSerial(request.from->year, request.from->month, request.from->day);
        }
        last = first;
        if (request.to) {
            last = *DateSerial(request.to->year, request.to->month, request.to->day);
            if (last < first) {
                return Fail("--to lies before the first day listed (see " +
                                std::string(kCommandName) + " --help)",
                            2);
            }
        } else if (request.days) {
            last = LastListedDay(first, *request.days);
        }
    }

    std::vector<AgendaEntry> entries;
    const core::DueCheck check(today);
    // A large file is read on several threads, and the callback runs on them. It may write to the
    // `out` of its piece, but the values it captures, such as `check` and the range, must stay
    // unchanged during the reading.
    auto read = CollectEntries(
        setting.prefix,
        [&](const EventLineView& event, std::vector<AgendaEntry>& out) {
            if (listing) {
                AppendOccurrencesBetween(event, first, last, today, out);
            } else {
                AppendDue(check, event, out);
            }
        },
        entries);
    if (!read) {
        return Fail(read.Error());
    }
    output.err += SkippedLinesText(kCommandName, *read, codeset);
    if (listing) {
        PutInDayOrder(entries);
    }

    // JSON stays UTF-8 whatever the code set; the two text views are converted from CP437 to UTF-8
    // and from there to the locale's encoding.
    if (request.json) {
        output.out = AgendaJson(entries);
    } else if (listing) {
        output.out = Utf8ToCodeset(
            Cp437LinesToUtf8(UpcomingText(entries, LetterCaseOf(setting.settings))), codeset);
    } else {
        // The setting's today is passed instead of `now`, so that the date line agrees with a date
        // given by the request or the environment.
        output.out = Utf8ToCodeset(
            Cp437LinesToUtf8(NoticeText(entries, setting.settings, setting.today)), codeset);
    }
    return output;
}

}  // namespace tallimo::agenda
