#pragma once
// Bringing events from a calendar into the event file: which ones are new, where they go
// (the save's merge: before the first line with a later start day, after those of the same
// day), and the event file replaced under the data directory's lock only when it is still
// the one that was read.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/event_record.h"
#include "core/icalendar.h"
#include "platform/result.h"

namespace tallimo::core {

// A line of the event file: a record, or a line that cannot be read, kept as it stands.
using EventFileLine = std::variant<EventRecord, std::string>;

// Blank lines are dropped, as the calendar's save drops them.
std::vector<EventFileLine> ReadEventFileLines(std::string_view bytes);
// Every line renumbered from 1 in order (an unreadable line takes its number too), CR LF.
std::string WriteEventFileLines(const std::vector<EventFileLine>& lines);

// Puts `added` into `lines` as the calendar's save puts new events: taken in the order
// given, each one before the first record with a later start day number.
void MergeNewRecords(std::vector<EventFileLine>& lines, const std::vector<EventRecord>& added);

struct NewEvents {
    std::vector<EventRecord> added;  // in the order of `incoming`
    std::size_t alreadyThere = 0;
};
// The incoming events that are not there yet: an event with the same date, title and kind
// as one of `existing` is there; n copies in the calendar against m in the file add n - m.
NewEvents NewEventsOf(const std::vector<EventRecord>& existing,
                      const std::vector<CalendarEntry>& incoming);

// The event file as read: its path, whether it existed, its bytes.
struct EventFileRead {
    std::string path;
    bool exists = false;
    std::string bytes;
};
Result<EventFileRead> ReadEventFileOf(const std::string& dataDirectory);

// Under the data directory's lock: when the event file is still `expected`, replaces it with
// `bytes` through Tal_Evnt.Tmp (or removes it when `bytes` is empty) and gives true; when it
// changed since, gives false and writes nothing. A failure names the file and the reason.
Result<bool> ReplaceEventFileIfUnchanged(const std::string& dataDirectory,
                                         const EventFileRead& expected, const std::string& bytes);

}  // namespace tallimo::core
