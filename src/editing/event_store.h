#pragma once
// The event editor's two writers of the event file: saving merges the panel's rows into the
// file in start-day order, deleting takes one stored event out. Both renumber every line and
// replace the file whole (temporary renamed over it) under the data directory's lock, and
// refuse to overwrite a file that changed since the tables were read from it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/occurrences.h"
#include "platform/result.h"

namespace tallimo::editing {

inline constexpr const char* kEventTemporaryName = "Tal_Evnt.Tmp";

// One panel row to be saved.
struct PendingEntry {
    bool isNew = true;  // false: an edit of the stored event `number`
    std::int32_t startDayNumber = 0;
    std::int16_t month = 0;  // the date of a new entry
    std::int16_t day = 0;
    std::int16_t year = 0;
    std::int16_t number = 0;  // the stored event's number, for an edit
    std::string storedTitle;  // the stored event's title, for an edit (tells apart lines
                              // that share a number in a hand-edited file)
    std::string title;
    std::string eventType;
    std::string noticeDays;
    std::string notifyWord;
};

// The stored event in one slot of a day: entry 0 when the slot is empty.
struct StoredEvent {
    std::int32_t entry = 0;
    std::int16_t number = 0;
    std::string title;
};
StoredEvent StoredEventInSlot(const calendar::OccurrenceTables& tables, int month, int day,
                              int year, int slot);

// The pending entries of the 16 grid values (row r: title 4r-3, type, days, notify 4r), in
// row order, for the rows whose title is not blank. Fills the defaults "None", "1" and
// "Once" into the grid. A row is an edit when its slot on the selected day holds a stored
// event, else a new event on that day.
std::vector<PendingEntry> BuildPendingEntries(std::vector<std::string>& values,
                                              const calendar::OccurrenceTables& tables, int month,
                                              int day, int year);

// The event file after the merge: each record in file order, with a new entry written
// before the first record with a later start day and an edit in place of its stored event;
// the entries left over follow in row order. Every line is renumbered from 1. A line that
// cannot be read is kept as it stands, unnumbered.
std::string MergeEventFile(std::string_view fileBytes, const std::vector<PendingEntry>& entries);

// The event file without the stored event `number` (the first such line whose title is
// `title`, or else the first with that number), renumbered. Empty when no line is left.
std::string RemoveEventFromFile(std::string_view fileBytes, std::int16_t number,
                                std::string_view title);

// What a writer found.
enum class StoreOutcome {
    Written,      // the file was replaced (or, for the only event deleted, removed)
    FileChanged,  // the file is not the one the tables were read from: nothing written
};

// The snapshot of event-file bytes as the occurrence tables record it.
calendar::EventFileSnapshot SnapshotOf(bool exists, std::string_view bytes);

// Under the data directory's lock: checks that the event file is still `expected`, then
// replaces it with the merge. A failure names the file and the reason; the old file stays.
Result<StoreOutcome> SaveEventFile(const std::string& dataDirectory,
                                   const calendar::EventFileSnapshot& expected,
                                   const std::vector<PendingEntry>& entries);

// Under the lock: checks the file as above, then writes it without the stored event; when
// no line is left, neither the event file nor its temporary remains.
Result<StoreOutcome> DeleteFromEventFile(const std::string& dataDirectory,
                                         const calendar::EventFileSnapshot& expected,
                                         std::int16_t number, std::string_view title);

}  // namespace tallimo::editing
