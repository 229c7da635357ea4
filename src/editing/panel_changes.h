#pragma once
// The event editor's side of saving and deleting: the panel's rows become the core's changes
// (core/event_store.h merges them into the file, renumbers it and replaces it under the
// lock), and a row's stored event is found again by what the user saw of it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/tables/occurrences.h"
#include "common/dates.h"
#include "common/event_record.h"
#include "core/event_store.h"
#include "platform/result.h"

namespace tallimo::editing {

// What the user saw of a stored event when the tables were read. A save or delete finds its
// line again by start date, title and notify kind; the number only tells apart equal lines,
// because every save renumbers the file and another calendar may have saved meanwhile.
struct StoredEvent {
    std::int32_t entry = 0;  // 0: no stored event
    std::int16_t number = 0;
    CivilDate start;  // as read: the year unchanged
    std::string title;
    NotifyKind kind = NotifyKind::Once;
    bool hasRule = false;  // repeats by its own rule= rather than by its kind
    bool Exists() const { return entry != 0; }
    core::EventIdentity Identity() const { return {number, start, title, kind}; }
};

// The stored event of a table entry: entry 0 for no entry.
StoredEvent StoredEventOfEntry(const calendar::OccurrenceTables& tables, std::int32_t entry);
// The stored event in one slot of a day: entry 0 when the slot is empty.
StoredEvent StoredEventInSlot(const calendar::OccurrenceTables& tables, int month, int day,
                              int year, int slot);
// The stored events of a day's panel rows 1..4 (day_events.h), at index 0..3.
std::array<StoredEvent, 4> StoredEventsOfDay(const calendar::OccurrenceTables& tables, int month,
                                             int day, int year);

// One panel row to be saved.
struct PendingEntry {
    bool isNew = true;  // false: an edit of `stored`
    std::int32_t startDayNumber = 0;
    std::int16_t month = 0;  // the date of a new entry
    std::int16_t day = 0;
    std::int16_t year = 0;
    StoredEvent stored;  // the event an edit changes
    std::string title;
    std::string eventType;
    std::string noticeDays;
    std::string notifyWord;
    // Items the edit takes out of the stored line: its rule= when the kind was changed.
    std::vector<std::string> droppedItems{};
    // Items it gives the line (each ended by the separator), in place of any with their key.
    std::string items{};
};

// Whether the stored event has dates beyond its start: a kind other than Once, or a rule.
bool Repeats(const StoredEvent& stored);

// The first day of the event's occurrence that shows on `date`: the date itself, or for an
// event over several days (end=) the day that occurrence began, which is the date skip= names.
CivilDate OccurrenceStartOn(const EventRecord& record, const CivilDate& date);

// The value of a skip= item with `date` among its dates (YYYYMMDD, in date order, each once).
std::string SkipListWith(std::string_view skipList, const CivilDate& date);

// A row's notify word changes the kind of a stored event that repeats by its own rule: the
// save replaces that rule by the plain kind.
bool ReplacesItsRule(const StoredEvent& stored, std::string_view notifyWord);

// The notify word a row's Notify field stands for: Once, Yearly, Monthly or Weekly in any
// letter case, or its first letter alone, as that word; blank as Once. Anything else is no
// word (the save refuses it, since it would act as Once unseen).
std::optional<std::string> NotifyWordOf(std::string_view typed);

// The first row (1 to 4) with a title whose Notify field is no word, or 0.
int RowWithoutANotifyWord(const std::vector<std::string>& values);

// The pending entries of the 16 grid values (row r: title 4r-3, type, days, notify 4r), in
// row order, for the rows whose title is not blank. Fills the defaults "None", "1" and
// "Once" into the grid. A row is an edit of the stored event its row showed (`stored`, index
// r-1), else a new event on the selected day.
std::vector<PendingEntry> BuildPendingEntries(std::vector<std::string>& values,
                                              const std::array<StoredEvent, 4>& stored, int month,
                                              int day, int year);

// The event file after the merge: each record in file order, with a new entry written
// before the first record with a later start day and an edit in place of its stored event;
// the entries left over follow in row order. Every line is renumbered by its place in the
// file; a line that cannot be read is kept as it stands and keeps its place in the count.
// Fails, writing nothing, when an edit's stored event is not in the file: the edit is never
// applied to another event.
Result<std::string> MergeEventFile(std::string_view fileBytes,
                                   const std::vector<PendingEntry>& entries);

// The event file without the stored event, renumbered; empty when no line is left. Fails
// when the event is not in the file.
Result<std::string> RemoveEventFromFile(std::string_view fileBytes, const StoredEvent& stored);

using StoreOutcome = core::SaveOutcome;

// Under the data directory's lock: checks that the event file is still `expected`, then
// replaces it with the merge. A failure names the file and the reason; the old file stays.
Result<StoreOutcome> SaveEventFile(const std::string& dataDirectory,
                                   const core::EventFileSnapshot& expected,
                                   const std::vector<PendingEntry>& entries);

// A move of one row's event to another day, worked out on the event file as read: the
// row's line leaves the file and comes back moved (core/event_move.h), with the row's typed
// changes, where the target day's events stand; the other rows are saved as F10 saves them.
struct MovePlan {
    std::vector<core::EventIdentity> removals;
    std::vector<core::EventChange> changes;
    std::string refusal;     // why the move cannot be made, for the user; nothing is to be saved
    bool eventGone = false;  // the row's event is not in the file any more
};

// `entries` as BuildPendingEntries gave them, `moved` the index of the row's entry (an edit
// of its stored event); `shown` the day the row showed it on. Refuses a move that leaves the
// event off the target day (a day that stood in for one its month lacks), a target day that
// holds four events already, and a start the move would take out of the years events are
// dated in.
MovePlan PlanMove(const std::vector<EventRecord>& records, const std::vector<PendingEntry>& entries,
                  std::size_t moved, const CivilDate& shown, const CivilDate& target);

// Under the lock: checks the file as above, then writes it without the stored event; when
// no line is left, neither the event file nor its temporary remains.
Result<StoreOutcome> DeleteFromEventFile(const std::string& dataDirectory,
                                         const core::EventFileSnapshot& expected,
                                         const StoredEvent& stored);

}  // namespace tallimo::editing
