#pragma once
// Events as iCalendar (RFC 5545) through libical. An event is an all-day VEVENT: DTSTART as a
// DATE, SUMMARY the title (CP437 as UTF-8), CATEGORIES the type ("None" has none), an RRULE
// of FREQ=YEARLY, MONTHLY or WEEKLY for the repeating kinds (with BY parts that put a monthly
// 29th to 31st and a yearly 29 February on a shorter month's last day), and a VALARM whose trigger
// is the day of the first notice (7 notice days: six days before, TRIGGER:-P6D; 0 days: no alarm).
// A title that begins with its time ("09:30 " or "19:00-21:30 ") is a timed VEVENT: DTSTART (and
// DTEND) in the line's own zone (tz=, at=) with its VTIMEZONE, else a floating time; an
// occurrence moved on its own (of=, rid=) is a VEVENT with its series' UID and RECURRENCE-ID.
// Reading maps those back, times at the user's clock; a VEVENT that says more than the event
// file can hold is refused with the reason, never changed to fit.

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "common/dates.h"
#include "common/event_record.h"
#include "platform/result.h"

namespace tallimo::core {

// What tells events apart when importing and syncing: the same date, title and notify kind
// is the same event.
struct EventKey {
    int year = 0;
    int month = 0;
    int day = 0;
    std::string title;  // CP437
    NotifyKind kind = NotifyKind::Once;
    friend bool operator==(const EventKey&, const EventKey&) = default;
    friend auto operator<=>(const EventKey&, const EventKey&) = default;
};
EventKey KeyOf(const EventRecord& record);

// An event with what identifies it in a calendar.
struct CalendarEntry {
    EventRecord record;  // number 0; startDayNumber the Julian Day Number of the date
    std::string uid;
    int dayOrder = 1;  // its place among the events of its day in the event file, from 1
    friend bool operator==(const CalendarEntry&, const CalendarEntry&) = default;
};

// An event that could not be taken over, and why.
struct RefusedEntry {
    std::string uid;
    std::string summary;  // UTF-8 (an event file's title converted, or as the calendar had it)
    std::string reason;
    // Leaving out some of its dates by a rule (EXRULE): an event the event file would show
    // on days it does not occur.
    bool leftOut = false;
    friend bool operator==(const RefusedEntry&, const RefusedEntry&) = default;
};
std::ostream& operator<<(std::ostream& os, const RefusedEntry& refused);

// The longest title and type the event editor's fields take, and the most notice days.
inline constexpr std::size_t kTitleLimit = 69;
inline constexpr std::size_t kTypeLimit = 11;
inline constexpr int kNoticeDaysLimit = 999;

// The UID an event of the event file gets: a digest of its date, title and kind, so that
// every export names it alike without anything stored; `occurrence` (from 1) tells apart
// events that share all three.
std::string DerivedUid(const EventRecord& record, int occurrence);

// Why a record cannot become a VEVENT: a year below 100 (which the two programs read
// differently), a date that does not exist or lies outside 1753 to 2078, a type a category
// cannot carry. Nothing when it can.
std::optional<std::string> ExportRefusalOf(const EventRecord& record);

// The items the mapping carries between a line and its VEVENT: the schedule's
// (core/event_schedule.h), then tz= and at= (a timed event's own zone and start) and of= and
// rid= (an occurrence moved on its own), each in one order; empty when there are none.
std::string CarriedItemsText(std::string_view extras);
// The carried items of `extras` become those of `from`; every other piece stays as it was.
void SetCarriedItems(std::string& extras, std::string_view from);

// A 64-bit FNV-1a digest, to tell whether a text changed.
std::uint64_t ContentDigest(std::string_view bytes);

struct EntriesOfRecords {
    std::vector<CalendarEntry> entries;
    std::vector<RefusedEntry> refused;
};
// The entries of an event file's records, in file order, with day orders; the UID of each
// is its id= (the UID it came with, or the one it was given here), else the derived one,
// and its record holds that as its id= item beside its other items. The records ExportRefusalOf
// refuses are listed with the reason.
EntriesOfRecords EntriesOf(const std::vector<EventRecord>& records);

// The same, one record at a time, for a writer that keeps no records. What tells
// look-alikes apart (their places among the events of their day and their kind) is counted
// for every day at once, or, when the records come in date order (as every save writes
// them), for the day at hand only.
class EntryMaker {
  public:
    explicit EntryMaker(bool dateOrdered) : dateOrdered_(dateOrdered) {}
    // The entry, or the reason the record cannot be one.
    std::variant<CalendarEntry, RefusedEntry> Of(const EventRecord& record);

  private:
    bool dateOrdered_;
    std::tuple<int, int, int> day_{};
    std::map<EventKey, int> seen_;
    std::map<std::tuple<int, int, int>, int> perDay_;
};

// Bounds on what is read: past them a component or an item is refused with the reason, so
// that libical (whose line reader and error handling grow with the square of a line or a
// component) is never handed more than it reads in a fraction of a second.
inline constexpr std::size_t kComponentByteLimit = 1 << 20;      // one VEVENT with its alarms
inline constexpr std::size_t kComponentLineLimit = 10000;        // content lines of one VEVENT
inline constexpr int kNestingLimit = 16;                         // components inside components
inline constexpr std::size_t kItemByteLimit = 4 << 20;           // one vdir item, one text
inline constexpr std::uint64_t kCalendarFileLimit = 1ULL << 30;  // one calendar file

// What a reading found besides the events taken and refused, for the report line.
struct ReadNotes {
    std::size_t severalAlarms = 0;       // events of several alarms, the earliest taken
    std::size_t replacedCharacters = 0;  // characters CP437 lacks, stored as the nearest
    std::size_t todos = 0;
    std::size_t journalEntries = 0;
    std::size_t freeBusy = 0;
    bool cutShort = false;  // the text ends inside a calendar
    friend bool operator==(const ReadNotes&, const ReadNotes&) = default;
};

struct CalendarContents {
    std::vector<CalendarEntry> entries;  // each with its UID as its record's id= item
    std::vector<RefusedEntry> refused;
    ReadNotes notes;
    // The UIDs (printable) of VEVENTs left out as repeats of an earlier one: the same UID
    // and the same details, as a calendar written out twice into one file has them. One
    // that says otherwise under an earlier UID is refused.
    std::vector<std::string> repeatedUids;
};

// Reads iCalendar text handed over in pieces of any size, one component at a time, so that
// memory holds one event's text and the records taken, never the whole calendar.
class CalendarReader {
  public:
    CalendarReader();
    ~CalendarReader();
    CalendarReader(const CalendarReader&) = delete;
    CalendarReader& operator=(const CalendarReader&) = delete;
    void Feed(std::string_view bytes);
    // Every VEVENT, in the order given. Fails only when the text held no calendar at all.
    Result<CalendarContents> Finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Every VEVENT of iCalendar text (one or more VCALENDARs), in the order given. Fails when
// the text holds no calendar at all or is larger than kItemByteLimit.
Result<CalendarContents> ReadCalendarText(std::string_view text);

// One VCALENDAR with a VEVENT for each entry; `stamp` is the DTSTAMP (UTC).
std::string CalendarText(const std::vector<CalendarEntry>& entries, std::time_t stamp);

// The same text in pieces, each handed to `sink` as soon as it is made: the calendar's
// head when made, a VEVENT for each Add (libical holds one event at a time, never the
// calendar), the tail at Finish.
class CalendarWriter {
  public:
    CalendarWriter(std::time_t stamp, std::function<void(std::string_view)> sink);
    void Add(const CalendarEntry& entry);
    void Finish();

  private:
    std::time_t stamp_;
    std::function<void(std::string_view)> sink_;
    std::string tail_;
    std::set<std::string> zonesWritten_;  // VTIMEZONEs, each ahead of its first event
};

// One VCALENDAR with the entry's VEVENT, for a file of its own. With `previous` (the item's
// text as it stood) the VEVENT is that one with only what the event file holds and changed
// rewritten (date, title, type, the plain kinds' RRULE, the alarm the notice days came
// from), so that what another program stored in it (a description, a place, attendees,
// other alarms, X- properties, the UID) stays.
// With `occurrences` (the lines of the series' occurrences moved on their own, of= and rid=),
// the item's VEVENTs of those occurrences follow them: each updated in place, one whose line
// is gone cancelled, one new added; without it they stay as they are.
std::string ItemText(const CalendarEntry& entry, std::time_t stamp, std::string_view previous = {},
                     const std::vector<CalendarEntry>* occurrences = nullptr);

// UTF-8 as CP437, or the reason it cannot be (invalid UTF-8, a character CP437 lacks).
Result<std::string> Utf8ToCp437(std::string_view utf8);

}  // namespace tallimo::core
