#pragma once
// The commands that find, show and add events from the shell: `tallimo search`,
// `tallimo calendar` and `tallimo add`. They read the data directory through the core as the
// agenda does; add writes through the core's save (the lock, the stale-file check, the
// atomic replace), so each agrees with the two programs.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "agenda/agenda.h"
#include "common/event_record.h"
#include "platform/platform.h"
#include "platform/today_override.h"

namespace tallimo::agenda {

// --- search

struct SearchRequest {
    std::string text;  // in the locale's code set
    bool json = false;
    std::optional<DayOfYear> date;  // today; else TALLIMO_TODAY; else the clock
    std::string dataDirectory;
};

// One event that the search found, with its next occurrence.
struct SearchHit {
    std::string id;     // decoded; empty when the event has none yet
    std::string title;  // CP437, as read
    std::string eventType;
    int noticeDays = 0;
    NotifyKind notifyKind = NotifyKind::Once;
    std::int32_t start = 0;            // the start date's serial
    std::optional<std::int32_t> next;  // the first occurrence on or after today
    std::int32_t daysUntil = 0;        // of next
};

// The fold of a search: every byte through Cp437SearchFold.
std::string SearchFolded(std::string_view cp437);

// Every event whose title or type holds the text (letter case and accents folded), soonest
// next occurrence first, those without one last; file order among equals. One line each,
// "YYYY-MM-DD Www Title (Type) id=ID" with the next occurrence's date, or with "no date to
// come" in place of the date (and no id= for an event without one); as JSON an array of
// objects. Status 0 also when nothing matches.
AgendaOutput RunSearch(const SearchRequest& request,
                       const std::map<std::string, std::string>& environment,
                       const LocalDateTime& now, const std::string& codeset);

// --- calendar

struct CalendarRequest {
    std::optional<int> year;  // the first month shown; else today's
    std::optional<int> month;
    int months = 1;
    bool terminal = false;  // bold event days and today in reverse, rather than marks
    std::optional<DayOfYear> date;
    std::string dataDirectory;
};

// The occurrences of one event from the day `first` to the day `last` as the calendar places
// them, by the core's occurrence rule, appended in date order with their days counted from
// `today`; an occurrence over several days on each of them.
void AppendCalendarOccurrences(const EventLineView& event, std::int32_t first, std::int32_t last,
                               std::int32_t today, std::vector<AgendaEntry>& out);

// One month's grid, as cal draws it: the month and year centred over "Su Mo Tu We Th Fr Sa",
// then a row per week, each day in three columns. On a terminal an event day is bold and
// `today` (a day of the month, if it is in it) in reverse; otherwise an event day is followed
// by "*". No trailing blanks.
std::string MonthGridText(int year, int month, const std::set<int>& eventDays,
                          std::optional<int> today, bool terminal);

// The months' grids from the month asked for on, each followed by its occurrences, one line
// each as the agenda lists days, and a blank line between months. Status 1 for a data
// directory that cannot be used, 2 for a month outside 1753-01 to 2078-12.
AgendaOutput RunCalendar(const CalendarRequest& request,
                         const std::map<std::string, std::string>& environment,
                         const LocalDateTime& now, const std::string& codeset);

// --- add

// When an event happens beyond its date and notify kind: the time of day its title begins
// with, and a repeat rule (the event line's rule= and skip= items) for what the four kinds
// cannot say. Each is what add or edit was given.
struct ScheduleOptions {
    std::optional<std::string> time;      // "10:30" or "19:00-21:30"
    bool allDay = false;                  // the title's time goes (edit)
    bool daily = false;                   // a rule by days; the notify word says Weekly
    std::optional<int> every;             // every Nth day, week, month or year
    std::optional<std::string> weekdays;  // "MO,WE", or for a month or year "2TU", "-1FR"
    std::optional<DayOfYear> until;       // the last day it may fall on
    std::optional<int> count;             // how many times it occurs
    std::vector<DayOfYear> skipped;       // dates it leaves out
    std::optional<DayOfYear> lastDay;     // of its first occurrence, for one over several days
    std::optional<int> daysLong;          // the same as a number of days
};

struct AddRequest {
    DayOfYear date;
    std::string title;  // in the locale's code set
    std::string eventType;
    std::optional<std::string> noticeDays;  // digits; else 1
    std::optional<NotifyKind> notifyKind;   // else Once, or Weekly for weekdays alone
    ScheduleOptions schedule;
    std::string dataDirectory;
};

// Checks the texts as the event panel's fields take them and gives the record to save (its
// texts in CP437, the defaults filled in as the panel's save fills them, the time at the
// start of its title, a rule= item for a repeat beyond its kind, which then names the
// nearest kind); the refusal says why, as a message for the user.
Result<EventRecord> EventToAdd(const AddRequest& request, const std::string& codeset);

// Adds the event where the calendar's save puts a new one, after what an interrupted save
// left is recovered; refuses a day whose four panel rows are taken. Prints the event as the
// agenda lists a day. Status 0 when added, 1 when the data or the files refuse it, 2 for a
// text the panel would not take.
AgendaOutput RunAdd(const AddRequest& request,
                    const std::map<std::string, std::string>& environment, const LocalDateTime& now,
                    const std::string& codeset);

// --- edit and delete, by the event's identity (its id= item)

struct EditRequest {
    std::string id;
    std::optional<DayOfYear> date;
    std::optional<std::string> title;  // in the locale's code set
    std::optional<std::string> eventType;
    std::optional<std::string> noticeDays;
    std::optional<NotifyKind> notifyKind;
    ScheduleOptions schedule;  // a repeat option changes the event's rule, kept otherwise
    std::string dataDirectory;
};

// Changes what the request gives of the event with the id, through the core's save; the
// event keeps its id and its other items. A new date moves the event (a repeating one's
// whole series, its skipped dates and last day with it) where the calendar's save puts an
// event of that day. A kind given starts its repeat afresh from that kind; the other repeat
// options change the event's own. Takes and refuses what add does. Prints the event as add
// does. Status 1 when no event has the id.
AgendaOutput RunEdit(const EditRequest& request,
                     const std::map<std::string, std::string>& environment,
                     const LocalDateTime& now, const std::string& codeset);

struct DeleteRequest {
    std::string id;
    std::string dataDirectory;
};

// Takes the event with the id out of the file through the core's delete, and says what
// went: the event, and for a repeating one how many occurrences (from its start to the end
// of the date serials) and how many of them from today on.
AgendaOutput RunDelete(const DeleteRequest& request,
                       const std::map<std::string, std::string>& environment,
                       const LocalDateTime& now, const std::string& codeset);

}  // namespace tallimo::agenda
