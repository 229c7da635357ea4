#pragma once
// `tallimo agenda`: what is due, without a screen, for a shell profile, a status bar or a
// cron mail. It reads the data directory and never writes to it.
//
// - Without a number of days: the events the notice program would show that day, in its
//   order and with its sentences, the title in the user's letter case and, when the user
//   shows the date, the date line in the user's format. When nothing is due, the banner
//   when the user has it on.
// - With a number of days N: every occurrence on today and the N - 1 days after it, one
//   line each, date first, in date order (file order within a day).
// - As JSON: the same occurrences as one array of objects.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include "common/due_texts.h"

#include "common/event_file.h"
#include "common/event_record.h"
#include "common/options_file.h"
#include "core/event_reader.h"
#include "platform/platform.h"
#include "platform/today_override.h"

namespace tallimo::agenda {

// One occurrence as the agenda tells of it.
struct AgendaEntry {
    std::int32_t serial = 0;  // the date serial of the day it falls on
    int daysUntil = 0;
    std::string title;      // CP437, as read
    std::string eventType;  // CP437, as read
    int noticeDays = 0;     // rounded as the hold file stores it
    NotifyKind notifyKind = NotifyKind::Once;
    std::string id{};  // the event's id= value, decoded; empty when it has none
    friend bool operator==(const AgendaEntry&, const AgendaEntry&) = default;
};

// For test output.
std::ostream& operator<<(std::ostream& os, const AgendaEntry& entry);

// The occurrences the notice program holds on `today`, in its order.
std::vector<AgendaEntry> DueEntries(const std::vector<EventRecord>& events, std::int32_t today);

// Every occurrence on `today` and the `days` - 1 days after it (days >= 1), in date order
// and file order within a day. Days past the last date serial are not looked at.
std::vector<AgendaEntry> UpcomingEntries(const std::vector<EventRecord>& events, std::int32_t today,
                                         int days);

// How many days each occurrence of the event lasts (its end= item), as the calendar marks
// them.
int DaysLong(const EventLineView& event);

// One event's occurrences from the day `first` to the day `last` (date serials), in date
// order, appended to `out` with their days counted from `today`; an occurrence over several
// days on each of them.
void AppendOccurrencesBetween(const EventLineView& event, std::int32_t first, std::int32_t last,
                              std::int32_t today, std::vector<AgendaEntry>& out);

// What reading the event file of a data directory left: the path read and the lines that
// could not be read.
struct EventsRead {
    std::string path;
    std::vector<SkippedLine> skippedLines;
};

// Reads the event file of the data directory `prefix` (ending with its separator) with the
// core's reader, a large file in pieces on several threads, and hands every event line to
// collect(view, entries of its piece); the entries come back in file order in `entries`.
// Fails when the file exists and cannot be read.
template <typename Entry, typename Collect>
Result<EventsRead> CollectEntries(const std::string& prefix, Collect&& collect,
                                  std::vector<Entry>& entries);

// The notice view as CP437 text, one line per entry ("Title (Type): sentence"), "\n" line
// ends; preceded by "Today is: " and the date line when the settings show the date; the
// banner when there are no entries and the settings ask for it.
std::string NoticeText(const std::vector<AgendaEntry>& entries, const OptionSettings& settings,
                       const LocalDateTime& now);

// The days view as CP437 text: "YYYY-MM-DD Www Title (Type)" per entry.
std::string UpcomingText(const std::vector<AgendaEntry>& entries, LetterCase letterCase);

// The entries as a JSON array (UTF-8): id (null for an event without one), date
// (YYYY-MM-DD), title, type, notice_days, notify_kind ("once", "yearly", "monthly",
// "weekly") and days_until.
std::string AgendaJson(const std::vector<AgendaEntry>& entries);

// The letter case the settings choose.
LetterCase LetterCaseOf(const OptionSettings& settings);

// "YYYY-MM-DD" of a date serial.
std::string IsoDate(std::int32_t serial);
// "YYYY-MM-DD Www", the weekday's first three letters.
std::string DayText(std::int32_t serial);
// "Title (Type)", the title trimmed and in the letter case, the type trimmed; "Title" when
// the type is blank.
std::string TitleAndTypeText(std::string_view title, std::string_view type, LetterCase letterCase);
// The id= value of a line's extras, decoded; empty when it has none.
std::string IdOfExtras(std::string_view extras);
// An id as JSON: the string (bytes that are no UTF-8 shown as U+FFFD), or null for none.
nlohmann::ordered_json IdJson(const std::string& id);

// A record seen as the reader hands lines over (its texts point into the record).
EventLineView ViewOf(const EventRecord& event);
// "once", "yearly", "monthly" or "weekly".
const char* NotifyKindName(NotifyKind kind);

// What every command of the data directory starts from: the directory (ending with its
// separator), its options, and today.
struct CommandSetting {
    std::string prefix;
    OptionSettings settings;
    LocalDateTime today;
    std::int32_t todaySerial = 0;
};

// The data directory given (else the default of `environment`), its options read, and today:
// `date`, else TALLIMO_TODAY, else `now`. Fails with the message for the user when the
// directory or its options file cannot be used or today lies outside the date serials.
Result<CommandSetting> OpenDataDirectory(const std::string& dataDirectory,
                                         const std::optional<DayOfYear>& date,
                                         const std::map<std::string, std::string>& environment,
                                         const LocalDateTime& now);

// "COMMAND: PATH:N: line skipped: REASON" for each line the reading skipped, in `codeset`.
std::string SkippedLinesText(const std::string& commandName, const EventsRead& read,
                             const std::string& codeset);
// "COMMAND: MESSAGE" and its line end, escaped, in `codeset`.
std::string ErrorLine(const std::string& commandName, const std::string& message,
                      const std::string& codeset);

struct AgendaRequest {
    std::optional<DayOfYear> date;  // --date; else TALLIMO_TODAY; else the clock
    std::optional<int> days;        // --days
    std::optional<DayOfYear> from;  // --from: the first day listed (default today)
    std::optional<DayOfYear> to;    // --to: the last day listed
    bool json = false;
    std::string dataDirectory;  // as given; empty for the default one
};

struct AgendaOutput {
    int status = 0;
    std::string out;  // in the encoding asked for (UTF-8 for JSON)
    std::string err;  // one line per problem
};

// Runs the agenda: reads the options and the event file of the data directory (the given one,
// else the default of `environment`) and builds the output for `now` (its date replaced by
// the request's or TALLIMO_TODAY's). With days, from or to it lists every occurrence from
// `from` (else today) to `to` (else the days' last, else that one day). Text goes out in
// `codeset` (the locale's code set name). Status 0 when it ran, 1 when the directory or a
// file of it cannot be used, 2 for a to before from or a to beside days.
AgendaOutput RunAgenda(const AgendaRequest& request,
                       const std::map<std::string, std::string>& environment,
                       const LocalDateTime& now, const std::string& codeset);

// --- Implementation of the template above.

// Threads for a large file, as the notice program's scan takes them.
inline constexpr int kReadingThreads = 8;

template <typename Entry, typename Collect>
Result<EventsRead> CollectEntries(const std::string& prefix, Collect&& collect,
                                  std::vector<Entry>& entries) {
    std::vector<std::vector<Entry>> slots(static_cast<std::size_t>(kReadingThreads) + 2);
    core::EventFileReading reading;
    reading.threads = kReadingThreads;
    reading.slots = slots.size();
    reading.onEvent = [&](std::size_t slot, const EventLineView& view) {
        collect(view, slots[slot]);
    };
    reading.onPieceRead = [&](std::size_t slot) {
        std::vector<Entry>& piece = slots[slot];
        entries.insert(entries.end(), std::make_move_iterator(piece.begin()),
                       std::make_move_iterator(piece.end()));
        piece.clear();
    };
    Result<core::EventFile> file = core::ReadEventFile(prefix, reading);
    if (!file) {
        return file.GetFailure();
    }
    return EventsRead{file->path, std::move(file->skippedLines)};
}

}  // namespace tallimo::agenda
