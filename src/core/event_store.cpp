#include "core/event_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <variant>

#include "common/event_file.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo::core {
namespace {

// One line of the event file: a record, or a line that could not be read, kept verbatim.
using FileLine = std::variant<EventRecord, std::string>;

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
        // A Ctrl+Z at the start of a line ends the file for every reader: lines written
        // after it would be saved where nobody sees them.
        if (line.starts_with('\x1a')) {
            break;
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            continue;
        }
        if (const std::optional<EventLineView> view = ViewEventLine(line)) {
            lines.emplace_back(view->ToRecord());
        } else {
            lines.emplace_back(std::string(line));
        }
    }
    return lines;
}

// Writes lines and numbers them 1, 2, 3, ... in file order, from 1 again after 32767 so
// that every reader of the format can read them. A line kept verbatim takes its place in
// the count, so every record's number stays its line's place.
class FileWriter {
  public:
    void Write(EventRecord record) {
        record.number = LineNumberOfPosition(++lineCounter_);
        bytes_ += FormatEventLine(record);
    }
    void WriteVerbatim(const std::string& line) {
        ++lineCounter_;
        bytes_ += line + "\r\n";
    }
    bool Empty() const { return bytes_.empty(); }
    std::string Take() { return std::move(bytes_); }

  private:
    int lineCounter_ = 0;
    std::string bytes_;
};

// An edit keeps the date fields and the items of the line it changes, but for the items the
// change sets or drops.
EventRecord EditedRecord(const EventRecord& stored, const EventChange& change) {
    EventRecord record = change.record;
    record.startDayNumber = stored.startDayNumber;
    record.month = stored.month;
    record.day = stored.day;
    record.year = stored.year;
    record.extras = stored.extras;
    for (const DetailItem& item : DetailItems(change.record.extras)) {
        if (!item.key.empty()) {
            SetDetailItem(record.extras, item.key, DecodeDetailValue(item.value));
        }
    }
    for (const std::string& key : change.droppedItems) {
        RemoveDetailItem(record.extras, key);
    }
    return record;
}

bool IsTheStoredEvent(const EventRecord& record, const EventIdentity& stored) {
    if (!stored.id.empty()) {
        return EventId(record) == stored.id;
    }
    return record.month == stored.start.month && record.day == stored.start.day &&
           record.year == stored.start.year && record.title == stored.title &&
           record.notifyKind == stored.kind;
}

// The line holding the stored event, skipping lines already taken: among the lines that
// show what the user saw, the one with its number, else the first.
std::optional<std::size_t> FindStoredLine(const std::vector<FileLine>& lines,
                                          const EventIdentity& stored,
                                          const std::vector<bool>& taken) {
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

Failure EventGone(const EventIdentity& stored) {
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
    if (read.ErrorNumber() == ENOENT) {
        return CurrentFile{};
    }
    return read.GetFailure();
}

}  // namespace

namespace {

Result<std::string> MergeLines(const std::vector<FileLine>& lines,
                               const std::vector<EventChange>& changes) {
    std::vector<bool> taken(lines.size(), false);
    std::vector<std::optional<std::size_t>> targets;
    for (const EventChange& change : changes) {
        if (!change.edits) {
            targets.emplace_back();
            continue;
        }
        const auto target = FindStoredLine(lines, *change.edits, taken);
        if (!target) {
            return EventGone(*change.edits);
        }
        taken[*target] = true;
        targets.push_back(target);
    }
    std::vector<bool> written(changes.size(), false);

    FileWriter writer;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const auto* record = std::get_if<EventRecord>(&lines[index]);
        if (record == nullptr) {
            writer.WriteVerbatim(std::get<std::string>(lines[index]));
            continue;
        }
        // New events that start earlier go before the line, whatever edits it.
        for (std::size_t e = 0; e < changes.size(); ++e) {
            if (!written[e] && !targets[e] &&
                changes[e].record.startDayNumber < record->startDayNumber) {
                writer.Write(changes[e].record);
                written[e] = true;
            }
        }
        bool replaced = false;
        for (std::size_t e = 0; e < changes.size(); ++e) {
            if (!written[e] && targets[e] && *targets[e] == index) {
                writer.Write(EditedRecord(*record, changes[e]));
                written[e] = true;
                replaced = true;
            }
        }
        if (!replaced) {
            writer.Write(*record);
        }
    }
    for (std::size_t e = 0; e < changes.size(); ++e) {
        if (!written[e]) {
            writer.Write(changes[e].record);
        }
    }
    return writer.Take();
}

// Removes the last traces of the event file: the temporary first, since a torn one left by
// an earlier killed save, alone without the event file, would look like the file of a save
// interrupted before its rename.
Status RemoveEventFile(const std::string& dataDirectory, const std::string& path) {
    if (const Status gone = RemoveFile(TemporaryPath(dataDirectory)); !gone) {
        return gone;
    }
    return RemoveFile(path);
}

}  // namespace

Result<std::string> MergeEvents(std::string_view fileBytes,
                                const std::vector<EventChange>& changes) {
    return MergeLines(ReadLines(fileBytes), changes);
}

Result<std::string> ApplyEvents(std::string_view fileBytes,
                                const std::vector<EventIdentity>& removals,
                                const std::vector<EventChange>& changes) {
    const std::vector<FileLine> lines = ReadLines(fileBytes);
    std::vector<bool> removed(lines.size(), false);
    for (const EventIdentity& removal : removals) {
        const auto target = FindStoredLine(lines, removal, removed);
        if (!target) {
            return EventGone(removal);
        }
        removed[*target] = true;
    }
    std::vector<FileLine> remaining;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!removed[i]) {
            remaining.push_back(lines[i]);
        }
    }
    return MergeLines(remaining, changes);
}

Result<std::string> RemoveEvent(std::string_view fileBytes, const EventIdentity& stored) {
    const std::vector<FileLine> lines = ReadLines(fileBytes);
    const auto target = FindStoredLine(lines, stored, std::vector<bool>(lines.size(), false));
    if (!target) {
        return EventGone(stored);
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

namespace {

enum class WhenEmpty { WriteEmptyFile, RemoveFile };

// Every change of the event file goes this one way: under the lock, and only while the file
// is still the one `expected` describes (another program's save is never overwritten).
// `rewrite` gives the new contents, or fails when an event it needs is no longer there.
template <typename Rewrite>
Result<SaveOutcome> RewriteEventFile(const std::string& dataDirectory,
                                     const EventFileSnapshot& expected, bool needsFile,
                                     WhenEmpty whenEmpty, Rewrite rewrite) {
    auto lock = DataDirectoryLock::Acquire(dataDirectory);
    if (!lock) {
        return lock.GetFailure();
    }
    const std::string path = EventFilePath(dataDirectory);
    auto current = ReadCurrentFile(path);
    if (!current) {
        return current.GetFailure();
    }
    if ((needsFile && !current->exists) ||
        !(SnapshotOf(current->exists, current->bytes) == expected)) {
        return SaveOutcome::FileChanged;
    }
    Result<std::string> contents = rewrite(current->bytes);
    if (!contents) {
        return SaveOutcome::EventGone;
    }
    *contents = WithEventIds(*contents);
    // The temporary goes before the event file: a torn one left by an earlier killed save,
    // alone without the event file, would look like the file of a save interrupted before
    // its rename.
    const Status done = contents->empty() && whenEmpty == WhenEmpty::RemoveFile
                            ? RemoveEventFile(dataDirectory, path)
                            : ReplaceFileAtomically(path, *contents, TemporaryPath(dataDirectory));
    if (!done) {
        return done.GetFailure();
    }
    return SaveOutcome::Written;
}

}  // namespace

Result<SaveOutcome> SaveEvents(const std::string& dataDirectory, const EventFileSnapshot& expected,
                               const std::vector<EventChange>& changes) {
    return RewriteEventFile(dataDirectory, expected, false, WhenEmpty::WriteEmptyFile,
                            [&](std::string_view bytes) { return MergeEvents(bytes, changes); });
}

Result<SaveOutcome> SaveEvents(const std::string& dataDirectory, const EventFileSnapshot& expected,
                               const std::vector<EventIdentity>& removals,
                               const std::vector<EventChange>& changes) {
    return RewriteEventFile(
        dataDirectory, expected, false, WhenEmpty::RemoveFile,
        [&](std::string_view bytes) { return ApplyEvents(bytes, removals, changes); });
}

Result<SaveOutcome> ReplaceEventFile(const std::string& dataDirectory,
                                     const EventFileSnapshot& expected, std::string_view bytes) {
    return RewriteEventFile(
        dataDirectory, expected, false, WhenEmpty::RemoveFile,
        [&](std::string_view) { return Result<std::string>(std::string(bytes)); });
}

// Deleting the only event leaves no event file, and no temporary either.
Result<SaveOutcome> DeleteEvent(const std::string& dataDirectory, const EventFileSnapshot& expected,
                                const EventIdentity& stored) {
    return RewriteEventFile(dataDirectory, expected, true, WhenEmpty::RemoveFile,
                            [&](std::string_view bytes) { return RemoveEvent(bytes, stored); });
}

std::string WithEventIds(std::string_view fileBytes) {
    std::string result;
    result.reserve(fileBytes.size() + fileBytes.size() / 2);
    std::size_t start = 0;
    bool ended = false;
    while (start < fileBytes.size()) {
        std::size_t end = fileBytes.find('\n', start);
        end = end == std::string_view::npos ? fileBytes.size() : end + 1;
        const std::string_view whole = fileBytes.substr(start, end - start);
        start = end;
        ended = ended || whole.starts_with('\x1a');
        std::string_view line = whole;
        if (line.ends_with('\n')) {
            line.remove_suffix(1);
        }
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const std::optional<EventLineView> view = ended ? std::nullopt : ViewEventLine(line);
        if (!view) {
            result += whole;
            continue;
        }
        EventRecord record = view->ToRecord();
        if (!EnsureEventId(record)) {
            result += whole;
            continue;
        }
        std::string written = FormatEventLine(record);
        if (!whole.ends_with("\r\n")) {
            written.resize(written.size() - 2);
            written += whole.ends_with('\n') ? "\n" : "";
        }
        result += written;
    }
    return result;
}

bool IsCompleteEventFile(std::string_view bytes) {
    if (!bytes.ends_with("\r\n")) {
        return false;
    }
    const EventFileContents contents = ParseEventFile(bytes);
    return contents.skippedLines.empty() && !contents.records.empty();
}

namespace {

// Keeps a torn temporary under a name no save uses, so nothing the user typed is thrown
// away and nothing torn is shown as the events.
LeftoverReport SetAside(const std::string& dataDirectory, const std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            std::string(kSetAsideName) + (attempt == 0 ? "" : "." + std::to_string(attempt));
        const std::string target = dataDirectory + name;
        struct stat facts {};
        if (::lstat(target.c_str(), &facts) == 0) {
            continue;
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            return {LeftoverOutcome::Failed, "cannot rename " + MessageText(temporary) + " to " +
                                                 MessageText(target) + ": " + std::strerror(errno)};
        }
        return {LeftoverOutcome::SetAside, "A torn " + std::string(kEventTemporaryName) +
                                               " of an interrupted save is kept as " + name};
    }
    return {LeftoverOutcome::Failed, "cannot set aside the incomplete " + MessageText(temporary)};
}

}  // namespace

LeftoverReport RecoverInterruptedSave(const std::string& dataDirectory) {
    auto Leftover = [&]() -> std::optional<std::string> {
        struct stat facts {};
        // The event file first: a usual start has it, and then no temporary counts, so the
        // directory is not listed for a temporary spelt otherwise.
        if (::lstat(FindDataFile(dataDirectory, kEventFileName).c_str(), &facts) == 0) {
            return std::nullopt;
        }
        std::string temporary = FindDataFile(dataDirectory, kEventTemporaryName);
        if (::stat(temporary.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
            return std::nullopt;
        }
        return temporary;
    };
    if (!Leftover()) {
        return {};
    }
    // A save by another calendar writes the temporary under this lock; once we hold it, a
    // temporary without an event file is the complete file an interrupted save left.
    const std::string directory = dataDirectory.empty() ? "." : dataDirectory;
    auto lock = DataDirectoryLock::Acquire(directory);
    if (!lock) {
        return {LeftoverOutcome::Failed, lock.Error()};
    }
    const auto temporary = Leftover();
    if (!temporary) {
        return {};
    }
    const auto bytes = ReadWholeFile(*temporary);
    if (!bytes) {
        return {LeftoverOutcome::Failed, bytes.Error()};
    }
    if (!IsCompleteEventFile(*bytes)) {
        return SetAside(dataDirectory, *temporary);
    }
    const std::string target = dataDirectory + kEventFileName;
    if (::rename(temporary->c_str(), target.c_str()) != 0) {
        return {LeftoverOutcome::Failed, "cannot rename " + MessageText(*temporary) + " to " +
                                             MessageText(target) + ": " + std::strerror(errno)};
    }
    const int directoryDescriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryDescriptor >= 0) {
        ::fsync(directoryDescriptor);
        ::close(directoryDescriptor);
    }
    return {LeftoverOutcome::Recovered, ""};
}

}  // namespace tallimo::core
