#pragma once
// The event file's writers: a save merges changes into the file in start-day order, a
// delete takes one event out. Both renumber every line 1, 2, 3, ... in file order, give
// every line without an id= item a new one as they write the file, and
// replace the file whole (a temporary flushed and renamed over it) under the data
// directory's lock, and neither overwrites a file that changed since the caller read it.
// A line that cannot be read is kept as it stands and keeps its place in the count.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dates.h"
#include "common/event_record.h"
#include "core/event_reader.h"
#include "platform/result.h"

namespace tallimo::core {

inline constexpr const char* kEventTemporaryName = "Tal_Evnt.Tmp";

// An event as a reader saw it. A writer finds its line again by its id= when `id` is
// given, else by start date, title and notify kind; the number only tells equal lines
// apart, because every save renumbers the file and another program may have saved
// meanwhile.
struct EventIdentity {
    std::int16_t number = 0;
    CivilDate start;  // as read: the year unchanged
    std::string title;
    NotifyKind kind = NotifyKind::Once;
    std::string id{};  // empty: found by the fields above
};

// One change to save. A new event (no `edits`) is written whole, before the first line
// whose start day number is greater, after any of the same day. An edit keeps the start
// date fields of the line it changes and takes the title, type, notice days and notify
// word of `record`; it keeps the line's items (its id= first of all), except those
// `record` holds, which it takes, and those named in `droppedItems`.
struct EventChange {
    std::optional<EventIdentity> edits;
    EventRecord record;
    std::vector<std::string> droppedItems{};  // keys
};

// The file's bytes after the changes, in the order given for changes that land at the
// same place. Fails, writing nothing, when an edited event is not in the file: an edit is
// never applied to another event.
Result<std::string> MergeEvents(std::string_view fileBytes,
                                const std::vector<EventChange>& changes);

// The file's bytes without the event; empty when no line is left. Fails when the event is
// not in the file.
Result<std::string> RemoveEvent(std::string_view fileBytes, const EventIdentity& event);

// A save that also takes events out: the events of `removals` leave the file and the
// changes are merged as MergeEvents merges them, in one pass over the file as read, so that
// equal lines are told apart by the numbers they had. Empty when no line is left. Fails when
// a removed or edited event is not in the file.
Result<std::string> ApplyEvents(std::string_view fileBytes,
                                const std::vector<EventIdentity>& removals,
                                const std::vector<EventChange>& changes);

// The bytes with a new id= item in every event line that has none, the line written as
// FormatEventLine writes it with its own line end; every other line stays as it is. Lines
// after a Ctrl+Z at the start of a line are not events.
std::string WithEventIds(std::string_view fileBytes);

enum class SaveOutcome {
    Written,      // the file was replaced (or, for the only event deleted, removed)
    FileChanged,  // the file is not the one `expected` describes: nothing written
    EventGone,    // an edited or deleted event is no longer in the file: nothing written
};

// Under the lock: checks that the event file is still `expected`, then replaces it with
// the merge. A failure names the file and the reason; the old file stays.
Result<SaveOutcome> SaveEvents(const std::string& dataDirectory, const EventFileSnapshot& expected,
                               const std::vector<EventChange>& changes);

// The same with removals (ApplyEvents), under one lock and one check; when no line is left,
// neither the event file nor its temporary remains.
Result<SaveOutcome> SaveEvents(const std::string& dataDirectory, const EventFileSnapshot& expected,
                               const std::vector<EventIdentity>& removals,
                               const std::vector<EventChange>& changes);

// Under the lock: checks the file as above, then replaces it with `bytes` as they are (a
// writer that worked the whole file out itself, such as the sync, whose items are named
// after the ids it gave); empty bytes leave neither the event file nor its temporary.
Result<SaveOutcome> ReplaceEventFile(const std::string& dataDirectory,
                                     const EventFileSnapshot& expected, std::string_view bytes);

// Under the lock: checks the file as above, then writes it without the event; when no line
// is left, neither the event file nor its temporary remains.
Result<SaveOutcome> DeleteEvent(const std::string& dataDirectory, const EventFileSnapshot& expected,
                                const EventIdentity& event);

// The name a lone temporary that is not a whole event file is kept under.
inline constexpr const char* kSetAsideName = "Tal_Evnt.Tmp.incomplete";

enum class LeftoverOutcome { Nothing, Recovered, SetAside, Failed };

struct LeftoverReport {
    LeftoverOutcome outcome = LeftoverOutcome::Nothing;
    std::string error;  // names the file and the reason when Failed; for SetAside, what
                        // was kept where (a message for the user)
};

// True when `bytes` can only be a whole event file: not empty, every line a record (blank
// lines aside), and the last line ended with CR LF.
bool IsCompleteEventFile(std::string_view bytes);

// A save that died after removing the old event file leaves a complete Tal_Evnt.Tmp and no
// Tal_Evnt.dat: renames the temporary into place. A lone temporary that is not complete (a
// save killed while writing it) is not taken: it is renamed to kSetAsideName (or that name
// with a number) and the outcome says so. A temporary beside an existing event file is left
// alone (the next save replaces it). Call once at start-up, before the first read.
LeftoverReport RecoverInterruptedSave(const std::string& dataDirectory);

}  // namespace tallimo::core
