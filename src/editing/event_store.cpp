/*
 * Turns the panel's rows into changes to the event file and applies each save or deletion as a
 * rewrite of the whole text. BuildPendingEntries pairs each titled row with the stored event its
 * slot showed. SaveEventFile and DeleteFromEventFile take the directory lock, compare the file
 * with the snapshot the caller expects and only then work out the new contents, which
 * MergeEventFile and RemoveEventFromFile do in memory. A changed file or a missing event comes
 * back as an outcome with nothing written; a failed file operation comes back as a failure.
 */
#include "editing/event_store.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <variant>

#include "common/dates.h"
#include "common/event_file.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo::editing {
namespace {

constexpr int kRows = 4;

// One line of the event file: a record, or a line that could not be read, kept verbatim.
using FileLine = std::variant<EventRecord, std::string>;

// Accepts LF and CRLF line ends and a last line without one. Lines of blanks and tabs alone are
// dropped, so they disappear at the next rewrite. Lines that cannot be parsed are kept without
// their line end, which WriteVerbatim puts back as CRLF.
std::vector<FileLine> ReadLines(std::string_view bytes) {
    std::vector<FileLine> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            continue;
        }
        auto record = ParseEventLine(line);
        if (record) {
            lines.emplace_back(std::move(*record));
        } else {
            lines.emplace_back(std::string(line));
        }
    }
    return lines;
}

// Writes lines and numbers them 1, 2, 3, ... in file order. A line kept verbatim takes its
// place in the count, so every record's number stays its line's place and no two records
// share one.
class FileWriter {
  public:
    void Write(EventRecord record) {
        record.number = static_cast<std::int16_t>(++lineCounter_);
        bytes_ += FormatEventLine(record);
    }
    void WriteVerbatim(const std::string& line) {
        ++lineCounter_;
        bytes_ += line + "\r\n";
    }
    bool Empty() const { return bytes_.empty(); }
    // Moves the text out, so the writer is finished after this call.
    std::string Take() { return std::move(bytes_); }

  private:
    int lineCounter_ = 0;
    std::string bytes_;
};

// The number is not set here; FileWriter gives it when the record is written.
EventRecord NewRecord(const PendingEntry& entry) {
    EventRecord record;
    record.startDayNumber = entry.startDayNumber;
    record.month = entry.month;
    record.day = entry.day;
    record.year = entry.year;
    record.title = entry.title;
    record.eventType = entry.eventType;
    record.noticeDaysText = entry.noticeDays;
    record.notifyWord = entry.notifyWord;
    return record;
}

// The entry carries the selected day, which for a later date of a repeating event is not the day
// it starts. An event that starts on October 3 and is edited on October 10 has to keep October 3,
// so the date comes from the stored record.
EventRecord EditedRecord(const EventRecord& stored, const PendingEntry& entry) {
    EventRecord record = NewRecord(entry);
    record.startDayNumber = stored.startDayNumber;
    record.month = stored.month;
    record.day = stored.day;
    record.year = stored.year;
    return record;
}

// The number is not compared, because a rewrite that adds or removes lines shifts the numbers
// after them; FindStoredLine uses it only to choose between equal events.
bool IsTheStoredEvent(const EventRecord& record, const StoredEvent& stored) {
    return record.month == stored.start.month && record.day == stored.start.day &&
           record.year == stored.start.year && record.title == stored.title &&
           record.notifyKind == stored.kind;
}

// The line holding the stored event, skipping lines already taken: among the lines that
// show what the user saw, the one with its number, else the first.
std::optional<std::size_t> FindStoredLine(const std::vector<FileLine>& lines,
                                          const StoredEvent& stored,
                                          const std::vector<bool>& taken) {
    // Kept in case no match has the expected number. taken must have one entry for every line.
    std::optional<std::size_t> firstMatch;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto* record = std::get_if<EventRecord>(&lines[i]);
        if (record == nullptr || taken[i] || !IsTheStoredEvent(*record, stored)) {
            continue;
        }
        if (record->number == stored.number) {
            return i;
        }
        if (!firstMatch) {
            firstMatch = i;
        }
    }
    return firstMatch;
}

Failure EventGoneFailure(const StoredEvent& stored) {
    return Failure{"the event \"" + stored.title + "\" is no longer in the event file"};
}

std::string EventFilePath(const std::string& dataDirectory) {
    return FindDataFile(dataDirectory, kEventFileName);
}

std::string TemporaryPath(const std::string& dataDirectory) {
    return FindDataFile(dataDirectory, kEventTemporaryName);
}

struct CurrentFile {
    bool exists = false;
    std::string bytes;
};

Result<CurrentFile> ReadCurrentFile(const std::string& path) {
    auto read = ReadWholeFile(path);
    if (read) {
        return CurrentFile{true, std::move(*read)};
    }
    // A file that does not exist counts as empty, so the first save can create it. Any other read
    // error is passed on; treating it as empty would let a save replace events that could not be
    // read.
    if (read.ErrorNumber() == ENOENT) {
        return CurrentFile{};
    }
    return read.GetFailure();
}

}  // namespace

// Returns a default StoredEvent when the slot's entry is 0, negative or past the end of the
// tables. Only the size of eventNumbers is tested, so the other three tables must be as long.
StoredEvent StoredEventInSlot(const calendar::OccurrenceTables& tables, int month, int day,
                              int year, int slot) {
    StoredEvent stored;
    const std::int32_t entry = tables.SlotEntry(month, day, year, slot);
    if (entry <= 0 || static_cast<std::size_t>(entry) >= tables.eventNumbers.size()) {
        return stored;
    }
    const auto index = static_cast<std::size_t>(entry);
    stored.entry = entry;
    stored.number = tables.eventNumbers[index];
    stored.start = tables.eventStarts[index];
    stored.title = tables.eventTitles[index];
    stored.kind = tables.eventKinds[index];
    return stored;
}

std::array<StoredEvent, 4> StoredEventsOfDay(const calendar::OccurrenceTables& tables, int month,
                                             int day, int year) {
    std::array<StoredEvent, 4> stored;
    for (int slot = 1; slot <= kRows; ++slot) {
        stored[static_cast<std::size_t>(slot - 1)] =
            StoredEventInSlot(tables, month, day, year, slot);
    }
    return stored;
}

// values must hold all 16 fields, and the defaults filled in here are written back to the caller's
// copy. A row with a blank title gives no entry, even if its slot holds a stored event: clearing a
// title does not delete the event, whose line MergeEventFile then copies unchanged.
std::vector<PendingEntry> BuildPendingEntries(std::vector<std::string>& values,
                                              const std::array<StoredEvent, 4>& stored, int month,
                                              int day, int year) {
    std::vector<PendingEntry> entries;
    for (int row = 1; row <= kRows; ++row) {
        const auto first = static_cast<std::size_t>(4 * row - 4);
        const std::string& title = values[first];
        if (title.find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        std::string& eventType = values[first + 1];
        std::string& noticeDays = values[first + 2];
        std::string& notifyWord = values[first + 3];
        // The defaults replace empty fields only; a field of blanks is kept.
        if (eventType.empty()) {
            eventType = "None";
        }
        if (noticeDays.empty()) {
            noticeDays = "1";
        }
        if (notifyWord.empty()) {
            notifyWord = "Once";
        }

        PendingEntry entry;
        entry.month = static_cast<std::int16_t>(month);
        entry.day = static_cast<std::int16_t>(day);
        entry.year = static_cast<std::int16_t>(year);
        // For a row with a stored event this date is not what gets saved, since EditedRecord puts
        // the stored one back.
        entry.startDayNumber = JulianDayNumber(year, month, day);
        entry.title = title;
        entry.eventType = eventType;
        entry.noticeDays = noticeDays;
        entry.notifyWord = notifyWord;
        const StoredEvent& rowEvent = stored[static_cast<std::size_t>(row - 1)];
        if (rowEvent.Exists()) {
            entry.isNew = false;
            entry.stored = rowEvent;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Works in two passes: every edited entry is matched to its line before anything is written, so a
// missing event ends the merge with no partial result. targets runs parallel to entries, and an
// empty target marks a new event.
Result<std::string> MergeEventFile(std::string_view fileBytes,
                                   const std::vector<PendingEntry>& entries) {
    const std::vector<FileLine> lines = ReadLines(fileBytes);

    std::vector<bool> taken(lines.size(), false);
    std::vector<std::optional<std::size_t>> targets;
    for (const PendingEntry& entry : entries) {
        if (entry.isNew) {
            targets.emplace_back();
            continue;
        }
        const auto target = FindStoredLine(lines, entry.stored, taken);
        if (!target) {
            return EventGoneFailure(entry.stored);
        }
        // Marking the line keeps two rows with equal events from both being matched to it, which
        // would lose one of the edits.
        taken[*target] = true;
        targets.push_back(target);
    }
    std::vector<bool> written(entries.size(), false);

    FileWriter writer;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const auto* record = std::get_if<EventRecord>(&lines[index]);
        if (record == nullptr) {
            writer.WriteVerbatim(std::get<std::string>(lines[index]));
            continue;
        }
        bool replaced = false;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            if (written[e]) {
                continue;
            }
            // A new event goes before the first record that starts later, and so after those of
            // the same day: with records on days 100, 105 and 110, a new one for day 105 lands
            // before 110. Unreadable lines have no date and are passed over when the place is
            // chosen.
            if (!targets[e]) {
                if (entries[e].startDayNumber < record->startDayNumber) {
                    writer.Write(NewRecord(entries[e]));
                    written[e] = true;
                }
            } else if (*targets[e] == index) {
                writer.Write(EditedRecord(*record, entries[e]));
                written[e] = true;
                replaced = true;
            }
        }
        // An edited record has already been written in its new form; writing the old one too would
        // duplicate the event.
        if (!replaced) {
            writer.Write(*record);
        }
    }
    // Only new events can be left here, those for which no record starts later, as in an empty
    // file. Edited ones were written when the loop reached their line.
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (!written[e]) {
            writer.Write(NewRecord(entries[e]));
        }
    }
    return writer.Take();
}

// Returns an empty text when the event was the only line, which DeleteFromEventFile takes as the
// sign to remove the file. An unreadable line that remains is enough to keep the file.
Result<std::string> RemoveEventFromFile(std::string_view fileBytes, const StoredEvent& stored) {
    const std::vector<FileLine> lines = ReadLines(fileBytes);
    const auto target = FindStoredLine(lines, stored, std::vector<bool>(lines.size(), false));
    if (!target) {
        return EventGoneFailure(stored);
    }
    FileWriter writer;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index == *target) {
            continue;
        }
        if (const auto* record = std::get_if<EventRecord>(&lines[index])) {
            writer.Write(*record);
        } else {
            writer.WriteVerbatim(std::get<std::string>(lines[index]));
        }
    }
    return writer.Take();
}

// A missing file keeps the snapshot's default size and digest, and bytes is ignored.
calendar::EventFileSnapshot SnapshotOf(bool exists, std::string_view bytes) {
    calendar::EventFileSnapshot snapshot;
    snapshot.exists = exists;
    if (exists) {
        snapshot.size = bytes.size();
        snapshot.digest = calendar::EventFileDigest(bytes);
    }
    return snapshot;
}

Result<StoreOutcome> SaveEventFile(const std::string& dataDirectory,
                                   const calendar::EventFileSnapshot& expected,
                                   const std::vector<PendingEntry>& entries) {
    // The lock is held until the function returns, so the comparison, the merge and the
    // replacement happen under one lock. Taking it after the read would let another holder change
    // the file in between, and its changes would be overwritten.
    auto lock = DataDirectoryLock::Acquire(dataDirectory);
    if (!lock) {
        return lock.GetFailure();
    }
    const std::string path = EventFilePath(dataDirectory);
    auto current = ReadCurrentFile(path);
    if (!current) {
        return current.GetFailure();
    }
    if (!(SnapshotOf(current->exists, current->bytes) == expected)) {
        return StoreOutcome::FileChanged;
    }
    // The merge fails only when a stored event cannot be found, so its failure can be reported as
    // EventGone.
    const auto merged = MergeEventFile(current->bytes, entries);
    if (!merged) {
        return StoreOutcome::EventGone;
    }
    const Status replaced = ReplaceFileAtomically(path, *merged, TemporaryPath(dataDirectory));
    if (!replaced) {
        return replaced.GetFailure();
    }
    return StoreOutcome::Written;
}

Result<StoreOutcome> DeleteFromEventFile(const std::string& dataDirectory,
                                         const calendar::EventFileSnapshot& expected,
                                         const StoredEvent& stored) {
    auto lock = DataDirectoryLock::Acquire(dataDirectory);
    if (!lock) {
        return lock.GetFailure();
    }
    const std::string path = EventFilePath(dataDirectory);
    auto current = ReadCurrentFile(path);
    if (!current) {
        return current.GetFailure();
    }
    // A missing file counts as changed even when the snapshot expected none, because there is
    // nothing to delete from.
    if (!current->exists || !(SnapshotOf(current->exists, current->bytes) == expected)) {
        return StoreOutcome::FileChanged;
    }
    const auto removed = RemoveEventFromFile(current->bytes, stored);
    if (!removed) {
        return StoreOutcome::EventGone;
    }
    const std::string& remaining = *removed;
    if (!remaining.empty()) {
        const Status replaced =
            ReplaceFileAtomically(path, remaining, TemporaryPath(dataDirectory));
        if (!replaced) {
            return replaced.GetFailure();
        }
        return StoreOutcome::Written;
    }
    // The only event went: no event file is left, and no temporary either. The temporary
    // goes first: a torn one left by an earlier killed save, alone without the event file,
    // would look like the file of a save interrupted before its rename.
    if (const Status gone = RemoveFile(TemporaryPath(dataDirectory)); !gone) {
        return gone.GetFailure();
    }
    // The event file goes last, so if removing the temporary fails, the function returns with the
    // event file still in place.
    if (const Status gone = RemoveFile(path); !gone) {
        return gone.GetFailure();
    }
    return StoreOutcome::Written;
}

}  // namespace tallimo::editing
