/*
 * Turns the rows of a day's event panel into changes to the event file, and ties each row to the
 * stored event it was showing. Table entries become StoredEvent snapshots; BuildPendingEntries
 * pairs these with the typed grid values, and ChangesOf translates the resulting entries for the
 * core's merge and save functions. Moving an event takes a separate path: PlanMove works on the
 * parsed records and returns removals and changes without writing anything. RowWithoutANotifyWord
 * should run before BuildPendingEntries, which leaves an unknown notify word as typed. No state is
 * kept here between calls.
 */
#include "editing/panel_changes.h"

#include <algorithm>
#include <cstdio>

#include "common/dates.h"
#include "common/event_file.h"
#include "core/event_move.h"
#include "core/event_schedule.h"
#include "editing/day_events.h"

namespace tallimo::editing {
namespace {

// Rows on the panel, which is also the limit of events PlanMove allows on a target day. Each row
// takes four consecutive grid values, so the grid functions index up to values[15].
constexpr int kRows = 4;

// Leaves number and notifyKind at their defaults: the kind travels as notifyWord, and the place in
// the file is settled by the merge.
EventRecord RecordOf(const PendingEntry& entry) {
    EventRecord record;
    record.startDayNumber = entry.startDayNumber;
    record.month = entry.month;
    record.day = entry.day;
    record.year = entry.year;
    record.title = entry.title;
    record.eventType = entry.eventType;
    record.noticeDaysText = entry.noticeDays;
    record.notifyWord = entry.notifyWord;
    record.extras = entry.items;
    return record;
}

std::vector<core::EventChange> ChangesOf(const std::vector<PendingEntry>& entries) {
    std::vector<core::EventChange> changes;
    for (const PendingEntry& entry : entries) {
        core::EventChange change;
        // An entry without edits is a new event; setting it makes the record replace the stored
        // event with that identity.
        if (!entry.isNew) {
            change.edits = entry.stored.Identity();
        }
        change.record = RecordOf(entry);
        change.droppedItems = entry.droppedItems;
        changes.push_back(std::move(change));
    }
    return changes;
}

}  // namespace

// An entry of 0, below 0 or past the tables gives a default StoredEvent, whose Exists() is false.
// Only eventNumbers is checked for length, so the other tables must be at least as long.
StoredEvent StoredEventOfEntry(const calendar::OccurrenceTables& tables, std::int32_t entry) {
    StoredEvent stored;
    if (entry <= 0 || static_cast<std::size_t>(entry) >= tables.eventNumbers.size()) {
        return stored;
    }
    const auto index = static_cast<std::size_t>(entry);
    stored.entry = entry;
    stored.number = tables.eventNumbers[index];
    stored.start = tables.eventStarts[index];
    stored.title = tables.eventTitles[index];
    stored.kind = tables.eventKinds[index];
    stored.hasRule = tables.eventHasRule[index] != 0;
    return stored;
}

StoredEvent StoredEventInSlot(const calendar::OccurrenceTables& tables, int month, int day,
                              int year, int slot) {
    return StoredEventOfEntry(tables, tables.SlotEntry(month, day, year, slot));
}

std::array<StoredEvent, 4> StoredEventsOfDay(const calendar::OccurrenceTables& tables, int month,
                                             int day, int year) {
    return EventsOfDay(tables, month, day, year).stored;
}

// Trims blanks at both ends, then compares letter by letter with both sides in upper case. The
// four words start with different letters, so one letter is enough: " w " gives "Weekly", while
// "Week" matches no length and gives nullopt.
std::optional<std::string> NotifyWordOf(std::string_view typed) {
    const auto first = typed.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return "Once";
    }
    typed = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    for (const std::string_view word : {"Once", "Yearly", "Monthly", "Weekly"}) {
        const bool letter = typed.size() == 1;
        // Equal lengths also keep word[i] within the word in the loop below; a single letter reads
        // word[0] alone.
        if (!letter && typed.size() != word.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < typed.size() && same; ++i) {
            const char c = typed[i];
            const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            const char w = word[i];
            same = upper == (w >= 'a' && w <= 'z' ? static_cast<char>(w - 'a' + 'A') : w);
        }
        if (same) {
            return std::string(word);
        }
    }
    return std::nullopt;
}

bool Repeats(const StoredEvent& stored) {
    return stored.Exists() && (stored.kind != NotifyKind::Once || stored.hasRule);
}

// Walks the event's scheduled starts up to the date and keeps the latest one whose span still
// covers it. A date outside the serial years, an event of one day, or a date no occurrence covers
// comes back unchanged.
CivilDate OccurrenceStartOn(const EventRecord& record, const CivilDate& date) {
    auto walk = core::ScheduledWalkOf(record.notifyKind, record.year, record.month, record.day,
                                      record.extras);
    if (!walk || walk->Days() <= 1 || date.year < kFirstSerialYear || date.year > kLastSerialYear) {
        return date;
    }
    const std::int32_t shown = SerialOfDate(date.year, date.month, date.day);
    // An occurrence starting at shown - Days() ended the day before, so skipping earlier starts
    // loses nothing. With 3 days and shown at serial 100 the walk skips to 97; 97 fails the test
    // below (100 < 100), while 98, 99 and 100 pass.
    walk->SkipBefore(shown - walk->Days());
    std::optional<std::int32_t> began;
    for (auto serial = walk->Next(); serial && *serial <= shown; serial = walk->Next()) {
        if (shown < *serial + walk->Days()) {
            began = *serial;
        }
    }
    return began ? DateFromSerial(*began) : date;
}

std::string SkipListWith(std::string_view skipList, const CivilDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    std::vector<std::string> dates;
    while (!skipList.empty()) {
        // Without another comma the piece runs to the end of the list. Empty pieces, as from a
        // doubled comma, are dropped.
        const std::size_t comma = std::min(skipList.find(','), skipList.size());
        if (comma > 0) {
            dates.emplace_back(skipList.substr(0, comma));
        }
        // Clamped because the last piece has no comma after it to remove.
        skipList.remove_prefix(std::min(comma + 1, skipList.size()));
    }
    if (std::find(dates.begin(), dates.end(), text) == dates.end()) {
        // Before the first later date; a date another program wrote oddly stays where it is.
        auto at = std::find_if(dates.begin(), dates.end(), [&](const std::string& other) {
            // Text of eight digits sorts in date order, so comparing strings is enough. Adding 10
            // February 2024 to "20240105,20240301" puts 20240210 between the two; with no later
            // date it goes to the end. The other dates keep their order.
            return other.size() == 8 && other > text;
        });
        dates.insert(at, text);
    }
    std::string list;
    for (const std::string& each : dates) {
        list += list.empty() ? "" : ",";
        list += each;
    }
    return list;
}

// A notify word that is not recognised counts as no change, so the rule stays.
bool ReplacesItsRule(const StoredEvent& stored, std::string_view notifyWord) {
    const std::optional<std::string> word = NotifyWordOf(notifyWord);
    return stored.Exists() && stored.hasRule && word && NotifyKindOfWord(*word) != stored.kind;
}

int RowWithoutANotifyWord(const std::vector<std::string>& values) {
    for (int row = 1; row <= kRows; ++row) {
        // Index of the row's title: row 3 starts at 8 and its notify word is at 11. Rows with a
        // blank title are passed over, as BuildPendingEntries makes no entry for them.
        const auto first = static_cast<std::size_t>(4 * row - 4);
        if (values[first].find_first_not_of(' ') != std::string::npos &&
            !NotifyWordOf(values[first + 3])) {
            return row;
        }
    }
    return 0;
}

std::vector<PendingEntry> BuildPendingEntries(std::vector<std::string>& values,
                                              const std::array<StoredEvent, 4>& stored, int month,
                                              int day, int year) {
    std::vector<PendingEntry> entries;
    for (int row = 1; row <= kRows; ++row) {
        const auto first = static_cast<std::size_t>(4 * row - 4);
        const std::string& title = values[first];
        // Clearing the title of a stored event therefore does not delete it: the row yields no
        // entry, and the event gets no change.
        if (title.find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        // References into the grid, so the defaults and the full notify word show up in the
        // caller's values too. Only a field of length 0 gets a default here.
        std::string& eventType = values[first + 1];
        std::string& noticeDays = values[first + 2];
        std::string& notifyWord = values[first + 3];
        if (eventType.empty()) {
            eventType = "None";
        }
        if (noticeDays.empty()) {
            noticeDays = "1";
        }
        // Refused before a save (RowWithoutANotifyWord); a word that is none stays as typed.
        notifyWord = NotifyWordOf(notifyWord).value_or(notifyWord);

        PendingEntry entry;
        entry.month = static_cast<std::int16_t>(month);
        entry.day = static_cast<std::int16_t>(day);
        entry.year = static_cast<std::int16_t>(year);
        entry.startDayNumber = JulianDayNumber(year, month, day);
        entry.title = title;
        entry.eventType = eventType;
        entry.noticeDays = noticeDays;
        entry.notifyWord = notifyWord;
        const StoredEvent& rowEvent = stored[static_cast<std::size_t>(row - 1)];
        if (rowEvent.Exists()) {
            entry.isNew = false;
            entry.stored = rowEvent;
            // Needs the notify word already in its final form. The rule has to go when the kind
            // changes, or the event would carry both the new kind and its old repeat rule.
            if (ReplacesItsRule(rowEvent, notifyWord)) {
                entry.droppedItems.emplace_back("rule");
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Handed only bytes and no directory, so it gives the merged text without the data directory's
// lock or a snapshot to check.
Result<std::string> MergeEventFile(std::string_view fileBytes,
                                   const std::vector<PendingEntry>& entries) {
    return core::MergeEvents(fileBytes, ChangesOf(entries));
}

Result<std::string> RemoveEventFromFile(std::string_view fileBytes, const StoredEvent& stored) {
    return core::RemoveEvent(fileBytes, stored.Identity());
}

// The checks run from the row's own event to the target day, and each failure returns before
// removals or changes are filled, so a refused plan carries nothing to save. moved must be a valid
// index into entries.
MovePlan PlanMove(const std::vector<EventRecord>& records, const std::vector<PendingEntry>& entries,
                  std::size_t moved, const CivilDate& shown, const CivilDate& target) {
    MovePlan plan;
    const PendingEntry& entry = entries[moved];
    const StoredEvent& stored = entry.stored;
    // The line as the save would find it: what the user saw of it, its number first.
    const EventRecord* line = nullptr;
    for (const EventRecord& record : records) {
        if (record.month != stored.start.month || record.day != stored.start.day ||
            record.year != stored.start.year || record.title != stored.title ||
            record.notifyKind != stored.kind) {
            continue;
        }
        // An equal number settles which of several equal lines is meant. Without one the first
        // match stands, since another save may have renumbered the file.
        if (record.number == stored.number) {
            line = &record;
            break;
        }
        if (line == nullptr) {
            line = &record;
        }
    }
    if (line == nullptr) {
        plan.eventGone = true;
        return plan;
    }
    // The typed changes go in before the move, so that the move and the checks after it judge the
    // event as it will be saved, with a dropped rule already gone.
    EventRecord changed = *line;
    changed.title = entry.title;
    changed.eventType = entry.eventType;
    changed.noticeDaysText = entry.noticeDays;
    changed.notifyWord = entry.notifyWord;
    changed.notifyKind = NotifyKindOfWord(entry.notifyWord);
    for (const std::string& key : entry.droppedItems) {
        RemoveDetailItem(changed.extras, key);
    }
    const std::int32_t targetSerial = SerialOfDate(target.year, target.month, target.day);
    // The distance is measured from the day shown, not from the event's start. A weekly event that
    // started on 3 March, shown on 10 March and sent to 12 March, moves by 2 days and not by 9.
    const std::int32_t days = targetSerial - SerialOfDate(shown.year, shown.month, shown.day);
    Result<EventRecord> movedRecord = core::MovedEvent(changed, days);
    if (!movedRecord) {
        plan.refusal = movedRecord.Error();
        return plan;
    }
    if (!core::ShowsOn(*movedRecord, targetSerial)) {
        // Moved by the days between, the event would miss the day typed: its day stood in
        // for one the month lacks (a monthly 31st on 30 April), or its own rule picks days
        // by the calendar (the 15th, the second Sunday).
        plan.refusal = DetailItemValue(movedRecord->extras, "rule")
                           ? "Its own repeat rule would not fall on that day"
                           : "Here it stands in for a day the month lacks; move another day of it";
        return plan;
    }
    int onTheDay = 0;
    for (const EventRecord& record : records) {
        // The event itself is left out by its address in records, since a repeating event may
        // already show on the target day. Three others leave room for it; four do not.
        if (&record != line && core::ShowsOn(record, targetSerial)) {
            ++onTheDay;
        }
    }
    if (onTheDay >= kRows) {
        plan.refusal = "That day has four events already, as many as the panel holds";
        return plan;
    }
    core::EventIdentity identity = stored.Identity();
    // The id is taken from the line found above, so the removal names that line and not just what
    // the panel showed.
    identity.id = EventId(*line);
    plan.removals.push_back(identity);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // The moved row is left out because its typed changes are already in the moved record, and
        // an edit would look for a line that is being removed.
        if (index != moved) {
            plan.changes.push_back(ChangesOf({entries[index]}).front());
        }
    }
    // edits stays unset, so the moved record enters the file as a new event and is placed by its
    // new start day.
    core::EventChange change;
    change.record = std::move(*movedRecord);
    plan.changes.push_back(std::move(change));
    return plan;
}

Result<StoreOutcome> SaveEventFile(const std::string& dataDirectory,
                                   const core::EventFileSnapshot& expected,
                                   const std::vector<PendingEntry>& entries) {
    return core::SaveEvents(dataDirectory, expected, ChangesOf(entries));
}

Result<StoreOutcome> DeleteFromEventFile(const std::string& dataDirectory,
                                         const core::EventFileSnapshot& expected,
                                         const StoredEvent& stored) {
    return core::DeleteEvent(dataDirectory, expected, stored.Identity());
}

}  // namespace tallimo::editing
