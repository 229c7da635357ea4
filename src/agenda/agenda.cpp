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
#include "core/due_walk.h"
#include "core/occurrence_rule.h"
#include "launcher/data_directory.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo::agenda {
namespace {

constexpr const char* kCommandName = "tallimo agenda";
constexpr const char* kBanner = "NO EVENTS TO BE REMINDED OF TODAY";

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

std::string IsoDate(std::int32_t serial) {
    const CivilDate date = DateFromSerial(serial);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// "Title (Type)", the title trimmed and in the user's letter case, the type trimmed.
std::string TitleAndType(const AgendaEntry& entry, LetterCase letterCase) {
    std::string text = ApplyLetterCase(TrimBlanks(entry.title), letterCase);
    const std::string type = TrimBlanks(entry.eventType);
    if (!type.empty()) {
        text += " (" + type + ")";
    }
    return text;
}

// What the notice program keeps of an event's texts.
constexpr std::size_t kTitleWidth = 100;
constexpr std::size_t kTypeWidth = 11;

AgendaEntry EntryOf(const EventRecord& event, std::int32_t serial, std::int32_t today) {
    AgendaEntry entry;
    entry.serial = serial;
    entry.daysUntil = serial - today;
    entry.title = event.title.substr(0, kTitleWidth);
    entry.eventType = event.eventType.substr(0, kTypeWidth);
    entry.noticeDays = RoundHalfToEven16(event.noticeDays);
    entry.notifyKind = event.notifyKind;
    return entry;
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

std::ostream& operator<<(std::ostream& os, const AgendaEntry& entry) {
    return os << IsoDate(entry.serial) << " +" << entry.daysUntil << " \"" << entry.title << "\" \""
              << entry.eventType << "\" " << entry.noticeDays << " " << entry.notifyKind;
}

std::vector<AgendaEntry> DueEntries(const std::vector<EventRecord>& events, std::int32_t today) {
    std::vector<AgendaEntry> entries;
    for (const core::DueEvent& due : core::DueEvents(events, today)) {
        entries.push_back(EntryOf(events[due.recordIndex], due.occurrence.serial, today));
    }
    return entries;
}

std::vector<AgendaEntry> UpcomingEntries(const std::vector<EventRecord>& events, std::int32_t today,
                                         int days) {
    const std::int32_t last =
        today + std::min(days, *DateSerial(kLastSerialYear, 12, 31) - today + 1) - 1;
    // Per day, the events in file order: collected per event, then put in date order.
    std::vector<std::pair<std::int32_t, std::size_t>> found;
    for (std::size_t index = 0; index < events.size(); ++index) {
        core::OccurrenceWalk walk(events[index]);
        walk.SkipBefore(today);
        for (; !walk.AtEnd() && walk.Serial() <= last; walk.Next()) {
            if (walk.Serial() >= today) {
                found.emplace_back(walk.Serial(), index);
            }
        }
    }
    std::stable_sort(found.begin(), found.end());
    std::vector<AgendaEntry> entries;
    entries.reserve(found.size());
    for (const auto& [serial, index] : found) {
        entries.push_back(EntryOf(events[index], serial, today));
    }
    return entries;
}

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
        if (settings.ChkDisplayTime != 0) {
            date += TimeOfDayText(now.hour, now.minute);
        }
        text += Line("Today is: " + date);
    }
    if (entries.empty()) {
        if (settings.OptExitBannerYes != 0) {
            text += Line(kBanner);
        }
        return text;
    }
    const LetterCase letterCase = LetterCaseOf(settings);
    for (const AgendaEntry& entry : entries) {
        text += Line(TitleAndType(entry, letterCase) + ": " +
                     DueSentence(entry.daysUntil, entry.serial));
    }
    return text;
}

std::string UpcomingText(const std::vector<AgendaEntry>& entries, LetterCase letterCase) {
    std::string text;
    for (const AgendaEntry& entry : entries) {
        text += Line(IsoDate(entry.serial) + " " +
                     WeekdayName(WeekdayOfSerial(entry.serial)).substr(0, 3) + " " +
                     TitleAndType(entry, letterCase));
    }
    return text;
}

std::string AgendaJson(const std::vector<AgendaEntry>& entries) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const AgendaEntry& entry : entries) {
        array.push_back({
            {"date", IsoDate(entry.serial)},
            {"title", Cp437LinesToUtf8(TrimBlanks(entry.title))},
            {"type", Cp437LinesToUtf8(TrimBlanks(entry.eventType))},
            {"notice_days", entry.noticeDays},
            {"notify_kind", NotifyKindName(entry.notifyKind)},
            {"days_until", entry.daysUntil},
        });
    }
    return array.dump(2) + "\n";
}

AgendaOutput RunAgenda(const AgendaRequest& request,
                       const std::map<std::string, std::string>& environment,
                       const LocalDateTime& now, const std::string& codeset) {
    AgendaOutput output;
    auto Fail = [&](const std::string& message) {
        output.status = 1;
        output.err +=
            Utf8ToCodeset(SafeLine(std::string(kCommandName) + ": " + message), codeset) + "\n";
        return output;
    };

    LocalDateTime today = now;
    if (request.date) {
        today.year = request.date->year;
        today.month = request.date->month;
        today.day = request.date->day;
    } else {
        const auto variable = environment.find(kTodayVariable);
        auto override =
            ParseTodayOverride(variable == environment.end() ? nullptr : variable->second.c_str());
        if (!override) {
            return Fail(override.Error());
        }
        if (*override) {
            today.year = (*override)->year;
            today.month = (*override)->month;
            today.day = (*override)->day;
        }
    }
    const std::optional<std::int32_t> todaySerial = DateSerial(today.year, today.month, today.day);
    if (!todaySerial) {
        return Fail("today's date " + std::to_string(today.year) +
                    " lies outside the years 1753 to 2078");
    }

    std::string directory = request.dataDirectory;
    if (directory.empty()) {
        auto fallback = launcher::DefaultDataDirectory(environment);
        if (!fallback) {
            return Fail(fallback.Error());
        }
        directory = *fallback;
    }
    struct stat facts {};
    if (::stat(directory.c_str(), &facts) != 0) {
        return Fail(MessageText(directory) + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(facts.st_mode)) {
        return Fail(MessageText(directory) + ": not a directory");
    }
    const std::string prefix = directory.ends_with('/') ? directory : directory + "/";

    auto options = LoadOptions(prefix);
    if (!options) {
        if (ProblemOf(options.GetFailure()) == OptionsProblem::NotFound) {
            return Fail(MessageText(prefix + kOptionsFileName) +
                        ": no options file; running tallimo on the directory sets it up");
        }
        return Fail(options.Error());
    }
    const std::string eventPath = FindDataFile(prefix, kEventFileName);
    auto contents = ReadEventFile(eventPath);
    if (!contents) {
        return Fail(contents.Error());
    }
    for (const SkippedLine& skipped : contents->skippedLines) {
        output.err += Utf8ToCodeset(SafeLine(std::string(kCommandName) + ": " + eventPath + ":" +
                                             std::to_string(skipped.lineNumber) +
                                             ": line skipped: " + skipped.reason),
                                    codeset) +
                      "\n";
    }

    const std::vector<AgendaEntry> entries =
        request.days ? UpcomingEntries(contents->records, *todaySerial, *request.days)
                     : DueEntries(contents->records, *todaySerial);
    if (request.json) {
        output.out = AgendaJson(entries);
    } else if (request.days) {
        output.out = Utf8ToCodeset(
            Cp437LinesToUtf8(UpcomingText(entries, LetterCaseOf(options->settings))), codeset);
    } else {
        output.out =
            Utf8ToCodeset(Cp437LinesToUtf8(NoticeText(entries, options->settings, today)), codeset);
    }
    return output;
}

}  // namespace tallimo::agenda
