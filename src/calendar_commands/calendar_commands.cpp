/*
 * Moves events between the data directory's event file and iCalendar, in one calendar file or a
 * vdir, and reports the outcome as text and an exit status. The three entry points begin by
 * resolving the data directory with DataPrefix. Export streams: each line of the event file
 * becomes an entry that is written before the next is read. Import collects: it reads the whole
 * calendar into entries, drops those the event file already has, and saves the rest in a single
 * call that gives up if the event file changed meanwhile. Sync hands the work to
 * core::SyncWithVdir and prints the resulting plan.
 */
#include "calendar_commands/calendar_commands.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <tuple>
#include <variant>
#include <vector>

#include "common/event_file.h"
#include "core/calendar_exchange.h"
#include "core/event_reader.h"
#include "core/event_store.h"
#include "core/icalendar.h"
#include "core/vdir_sync.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo::calendar_commands {
namespace {

// Returned through Fail when a run is given up; it differs from kSomeRefusedStatus, which import
// returns after a run that went through.
constexpr int kFailed = 1;

// The data directory as the prefix the data files are joined to.
Result<std::string> DataPrefix(const std::string& dataDirectory) {
    std::error_code error;
    // Made absolute and normalised in one step: with /srv as the working directory, "./cal"
    // becomes "/srv/cal".
    const auto absolute = std::filesystem::absolute(dataDirectory, error).lexically_normal();
    if (!error && !std::filesystem::exists(absolute, error)) {
        return Failure{"the data directory " + MessageText(dataDirectory) + " does not exist"};
    }
    // An error left by either earlier call ends here too, so a path that cannot be examined gets
    // the "is not a folder" message rather than passing as usable.
    if (error || !std::filesystem::is_directory(absolute, error)) {
        return Failure{"the data directory " + MessageText(dataDirectory) + " is not a folder"};
    }
    std::string prefix = absolute.string();
    // Callers join file names by plain concatenation, so the slash must be there exactly once.
    // "/srv/cal" gains one; "/srv/cal/" and the root "/" keep the one they have.
    if (prefix.empty() || prefix.back() != '/') {
        prefix += '/';
    }
    return prefix;
}

// The event file's records; each line that cannot be read is named on err and left out.
Result<core::EventFile> ReadEvents(const std::string& prefix, std::ostream& err) {
    // Import needs two things from this one read: the records, to tell which events are there
    // already, and events->source, which it later hands to SaveEvents. Taking both from the same
    // read is what lets the save notice a change made in between.
    auto events = core::ReadEventFile(prefix, {.snapshot = true, .records = true});
    if (!events) {
        return events.GetFailure();
    }
    for (const SkippedLine& skipped : events->skippedLines) {
        err << MessageText(events->path) << ":" << skipped.lineNumber
            << ": skipped: " << MessageText(skipped.reason) << "\n";
    }
    return events;
}

// Shared by both directions: `verb` is "exported" or "imported" and completes the phrase "not
// ...". The UID is printed in parentheses only when the entry has one.
void ListRefused(const std::vector<core::RefusedEntry>& refused, const char* verb,
                 std::ostream& err) {
    for (const core::RefusedEntry& entry : refused) {
        err << "not " << verb << ": \"" << MessageText(entry.summary) << "\""
            << (entry.uid.empty() ? "" : " (" + MessageText(entry.uid) + ")") << ": "
            << MessageText(entry.reason) << "\n";
    }
}

// Gives "1 event", but "0 events" and "2 events".
std::string Events(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " event" : " events");
}

// Prints the message and gives back the status, so that a caller can stop with a single `return
// Fail(...)`.
int Fail(std::ostream& err, const std::string& message) {
    err << "tallimo: " << message << "\n";
    return kFailed;
}

// An entry paired with the name of the item it came from, which is needed as the last sort key and
// dropped once the order is settled.
struct VdirEntry {
    core::CalendarEntry entry;
    std::string href;
};

// Every event of a vdir, in date order (the day order the export wrote, then the names).
Result<std::vector<core::CalendarEntry>> ReadVdirEntries(const std::string& vdir,
                                                         core::CalendarContents& contents) {
    // Only a vdir that cannot be read as a whole fails the call; trouble inside a single item is
    // recorded in `contents` and the loop goes on.
    auto items = core::ReadVdir(vdir);
    if (!items) {
        return items.GetFailure();
    }
    std::vector<VdirEntry> found;
    for (const core::VdirItem& item : *items) {
        auto read = core::ReadCalendarText(item.bytes);
        if (!read) {
            // An item that cannot be parsed counts as one refused entry carrying its href. The
            // other items are still imported, and the refusal makes RunImport return
            // kSomeRefusedStatus.
            contents.refused.push_back(core::RefusedEntry{"", item.href, read.Error()});
            continue;
        }
        contents.refused.insert(contents.refused.end(), read->refused.begin(), read->refused.end());
        // The counts are summed over the items, so NotesText reports on the vdir as if it were one
        // calendar.
        contents.notes.severalAlarms += read->notes.severalAlarms;
        contents.notes.replacedCharacters += read->notes.replacedCharacters;
        contents.notes.todos += read->notes.todos;
        contents.notes.journalEntries += read->notes.journalEntries;
        contents.notes.freeBusy += read->notes.freeBusy;
        contents.repeatedUids.insert(contents.repeatedUids.end(), read->repeatedUids.begin(),
                                     read->repeatedUids.end());
        for (core::CalendarEntry& entry : read->entries) {
            // The entry is moved but the href copied, since one item may yield several entries
            // that each need it.
            found.push_back(VdirEntry{std::move(entry), item.href});
        }
    }
    // Compares the day first, then dayOrder, then href: on the same day, dayOrder 1 in "b.ics"
    // comes before dayOrder 2 in "a.ics". Entries equal in all three keep the order in which they
    // were read, because the sort is stable.
    std::stable_sort(found.begin(), found.end(), [](const VdirEntry& a, const VdirEntry& b) {
        return std::tie(a.entry.record.startDayNumber, a.entry.dayOrder, a.href) <
               std::tie(b.entry.record.startDayNumber, b.entry.dayOrder, b.href);
    });
    std::vector<core::CalendarEntry> entries;
    for (VdirEntry& item : found) {
        entries.push_back(std::move(item.entry));
    }
    return entries;
}

// A calendar file (or standard input for "-") read in pieces, one component at a time.
Result<core::CalendarContents> ReadCalendarFile(const std::string& path, std::istream* in) {
    core::CalendarReader reader;
    // The limit is held in bytes; shifting right by 30 bits divides by 1024 three times, which
    // gives GiB.
    const std::string tooLarge = MessageText(path) + " is larger than " +
                                 std::to_string(core::kCalendarFileLimit >> 30) +
                                 " GiB; nothing was imported";
    if (path == "-") {
        if (in == nullptr) {
            return Failure{"no standard input to read"};
        }
        std::uint64_t total = 0;
        std::vector<char> buffer(1 << 16);
        // The last read usually fills only part of the buffer and sets the stream's fail state,
        // yet its bytes count, hence the gcount test. With 100,000 bytes of input the first pass
        // takes 65,536, the second 34,464, and the third gets 0 and ends the loop.
        while (in->read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
               in->gcount() > 0) {
            total += static_cast<std::uint64_t>(in->gcount());
            // Standard input has no size to ask for beforehand, so the limit is checked on the
            // running total, before the piece is fed to the reader.
            if (total > core::kCalendarFileLimit) {
                return Failure{tooLarge};
            }
            reader.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(in->gcount())));
        }
        // The loop ends the same way at the end of input and on a read error; only bad() tells
        // them apart, and without this test a broken stream would pass for a complete calendar.
        if (in->bad()) {
            return Failure{"cannot read standard input"};
        }
    } else {
        auto file = ReadableFile::Open(path);
        if (!file) {
            return file.GetFailure();
        }
        // Turns a large file away before any of it is read. The check on `offset` in the loop
        // covers a file that grows while it is being read.
        if (file->Size() > core::kCalendarFileLimit) {
            return Failure{tooLarge};
        }
        std::vector<char> buffer(1 << 16);
        std::uint64_t offset = 0;
        for (;;) {
            auto read = file->ReadAt(offset, buffer.data(), buffer.size());
            if (!read) {
                return read.GetFailure();
            }
            if (*read == 0) {
                break;
            }
            // Advances by what was actually read, which may be less than the buffer holds; a read
            // of 0 bytes is the end of the file.
            offset += *read;
            if (offset > core::kCalendarFileLimit) {
                return Failure{tooLarge};
            }
            reader.Feed(std::string_view(buffer.data(), *read));
        }
    }
    // Called once, after the last piece: only then does the reader give up its contents, or the
    // reason why the text is no calendar it can take.
    auto contents = reader.Finish();
    if (!contents) {
        return Failure{MessageText(path) + ": " + contents.Error()};
    }
    return contents;
}

std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The report line's notes: what was taken in a way worth saying, and what was left out.
std::string NotesText(const core::ReadNotes& notes, const std::vector<std::string>& repeated) {
    std::string text;
    const auto add = [&text](const std::string& note) { text += "; " + note; };
    if (!repeated.empty()) {
        // By name, as the user may want to know which: the first few.
        constexpr std::size_t kNamed = 3;
        // Repeats are counted by event but named by UID. For the UIDs a, a, b the note reads "3
        // events repeating earlier ones (UIDs a, b) left out"; with five different UIDs the list
        // ends in "and 2 more".
        std::vector<std::string> distinct;
        for (const std::string& uid : repeated) {
            if (std::find(distinct.begin(), distinct.end(), uid) == distinct.end()) {
                distinct.push_back(uid);
            }
        }
        std::string names = distinct.size() == 1 ? "UID " : "UIDs ";
        for (std::size_t i = 0; i < std::min(distinct.size(), kNamed); ++i) {
            names += (i == 0 ? "" : ", ") + MessageText(distinct[i], 80);
        }
        if (distinct.size() > kNamed) {
            names += " and " + std::to_string(distinct.size() - kNamed) + " more";
        }
        add(repeated.size() == 1 ? "1 event repeating an earlier one (" + names + ") left out"
                                 : std::to_string(repeated.size()) +
                                       " events repeating earlier ones (" + names + ") left out");
    }
    if (notes.severalAlarms > 0) {
        add(Plural(notes.severalAlarms, "event", "events") +
            " with several alarms: the earliest taken");
    }
    if (notes.replacedCharacters > 0) {
        add(Plural(notes.replacedCharacters, "character", "characters") +
            " code page 437 lacks stored as the nearest it has");
    }
    // Kinds of component that are not imported share one note, and kinds with a count of 0 are
    // skipped: two to-dos and one journal entry give "2 to-dos, 1 journal entry left out".
    std::string leftOut;
    const auto leave = [&leftOut](std::size_t count, const char* one, const char* many) {
        if (count > 0) {
            leftOut += (leftOut.empty() ? "" : ", ") + Plural(count, one, many);
        }
    };
    leave(notes.todos, "to-do", "to-dos");
    leave(notes.journalEntries, "journal entry", "journal entries");
    leave(notes.freeBusy, "free/busy block", "free/busy blocks");
    if (!leftOut.empty()) {
        add(leftOut + " left out");
    }
    return text;
}

// The vdir item at `path` already says what `entry` says.
bool ItemHolds(const std::string& path, const core::CalendarEntry& entry) {
    auto bytes = core::ReadVdirItem(path);
    if (!bytes) {
        return false;
    }
    auto contents = core::ReadCalendarText(*bytes);
    return contents && contents->refused.empty() && contents->entries.size() == 1 &&
           contents->entries[0] == entry;
}

}  // namespace

// A Status tests true while all is well, so `!failure` below means that a write has failed.
// Problems with single events are listed and counted; only a failed read or write of a file or
// folder ends the export with status 1.
int RunExport(const std::string& dataDirectory, const CalendarPlace& place, std::time_t now,
              std::ostream& out, std::ostream& err) {
    auto prefix = DataPrefix(dataDirectory);
    if (!prefix) {
        return Fail(err, prefix.Error());
    }
    // The file is read twice, a line at a time, and never held: first to see whether its
    // events come in date order (as every save leaves them), so that telling look-alikes
    // apart needs only the day at hand; then to write each event as it is read.
    bool ordered = true;
    // Starts at zeros, which sort before real dates, and then holds the latest day seen. The days
    // 3 May, 1 May, 4 May clear `ordered` at the second, and it stays cleared whatever follows.
    std::tuple<int, int, int> last{};
    auto scanned =
        core::ReadEventFile(*prefix, {.onEvent = [&](std::size_t, const EventLineView& line) {
            const std::tuple<int, int, int> day{line.year, line.month, line.day};
            ordered = ordered && !(day < last);
            last = std::max(last, day);
        }});
    if (!scanned) {
        return Fail(err, scanned.Error());
    }

    // Every event goes through `write` in file order; the first failure stops the writing.
    core::EntryMaker maker(ordered);
    std::size_t exported = 0, refused = 0;
    Status failure;
    auto forEachEntry = [&](const std::function<Status(const core::CalendarEntry&)>& write) {
        return core::ReadEventFile(*prefix,
                                   {.onEvent = [&](std::size_t, const EventLineView& line) {
                                       // The event file is still read to its end after a failed
                                       // write, but the remaining events are neither converted nor
                                       // counted.
                                       if (!failure) {
                                           return;
                                       }
                                       auto made = maker.Of(line.ToRecord());
                                       if (auto* refusal = std::get_if<core::RefusedEntry>(&made)) {
                                           ListRefused({*refusal}, "exported", err);
                                           ++refused;
                                           return;
                                       }
                                       failure = write(std::get<core::CalendarEntry>(made));
                                       ++exported;
                                   }});
    };
    // Names the skipped lines for the second read only; the scan before it does not report them,
    // so each is named once. A failure to read takes precedence over a failure to write.
    auto finished = [&](const Result<core::EventFile>& read) {
        if (read) {
            for (const SkippedLine& skipped : read->skippedLines) {
                err << MessageText(read->path) << ":" << skipped.lineNumber
                    << ": skipped: " << MessageText(skipped.reason) << "\n";
            }
        }
        return read ? Status(failure) : Status(read.GetFailure());
    };

    if (!place.isVdir) {
        // Stays empty for "-", and that emptiness is what later sends the pieces to `out` and
        // skips the commit.
        std::optional<FileReplacement> file;
        if (place.path != "-") {
            auto begun = FileReplacement::Begin(place.path);
            if (!begun) {
                return Fail(err, begun.Error());
            }
            file.emplace(std::move(*begun));
        }
        // The callback cannot return an error to the writer, so it leaves it in `failure`, where
        // forEachEntry sees it. Once a write has failed, later pieces are dropped.
        core::CalendarWriter writer(now, [&](std::string_view piece) {
            if (file) {
                if (failure) {
                    failure = file->Write(piece);
                }
            } else {
                out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            }
        });
        const Status read = finished(forEachEntry([&](const core::CalendarEntry& entry) {
            writer.Add(entry);
            return failure;
        }));
        if (!read) {
            return Fail(err, read.Error());
        }
        // Must run before the commit, since finishing can pass further pieces to the callback;
        // this is also why `failure` is tested again below.
        writer.Finish();
        if (!file) {
            out.flush();
            // The calendar itself went to `out`, so the count goes to `err` to keep it out of the
            // exported text.
            err << "exported " << Events(exported) << "\n";
            return 0;
        }
        if (const Status committed = failure ? file->Commit() : failure; !committed) {
            return Fail(err, committed.Error());
        }
    } else {
        std::error_code error;
        // An existing folder is no error here; parents that are missing are made as well.
        std::filesystem::create_directories(place.path, error);
        if (error) {
            return Fail(
                err, "cannot create the vdir " + MessageText(place.path) + ": " + error.message());
        }
        // Done before the first batch, so that no temporary belonging to this run can be among
        // those removed.
        RemoveStaleTemporaries(
            place.path, [](std::string_view name) { return core::IsItemName(std::string(name)); });
        const std::filesystem::path folder(place.path);
        // In batches, each flushed once: two flushes an item made 50,000 items take minutes.
        constexpr std::size_t kBatch = 1000;
        std::vector<std::pair<std::string, std::string>> batch;
        // The batch is emptied even when the replacement fails. The returned status then reaches
        // `failure` and stops the writing, so a failed batch is not tried again.
        auto flush = [&batch]() {
            const Status written = ReplaceFilesAtomically(batch);
            batch.clear();
            return written;
        };
        const Status read = finished(forEachEntry([&](const core::CalendarEntry& entry) {
            // A UID from another calendar may hold any character: never a path.
            const std::string path = (folder / core::ItemNameOfUid(entry.uid)).string();
            if (!ItemHolds(path, entry)) {  // else it would differ in DTSTAMP only and travel
                batch.emplace_back(path, core::ItemText(entry, now));
            }
            // The batch grows by at most one item per event, so it meets kBatch exactly and the
            // test for equality is enough. With 2,500 items to write, this flushes at 1,000 and
            // 2,000.
            return batch.size() == kBatch ? flush() : Status();
        }));
        if (!read) {
            return Fail(err, read.Error());
        }
        // Writes the rest that never filled a batch, the last 500 of 2,500; without it they would
        // be lost.
        if (const Status written = flush(); !written) {
            return Fail(err, written.Error());
        }
    }
    // `exported` counts the events handed to `write`, so in a vdir it includes items left as they
    // were because they already held the event.
    out << "exported " << Events(exported) << " to " << MessageText(place.path);
    if (refused != 0) {
        out << " (" << refused << " not exported)";
    }
    out << "\n";
    return 0;
}

// Nothing is written until the calendar and the event file have both been read, so a failure in
// either leaves the data directory as it was.
int RunImport(const std::string& dataDirectory, const CalendarPlace& place,
              const ImportOptions& options, std::ostream& out, std::ostream& err) {
    auto prefix = DataPrefix(dataDirectory);
    std::error_code error;
    // A dry run into a directory an import would set up finds no events there.
    const bool notThereYet =
        !prefix && options.dryRun && !std::filesystem::exists(dataDirectory, error) && !error;
    // Past this point `prefix` is valid unless notThereYet is set. That flag implies a dry run, so
    // neither the read of the events nor the save ever uses a missing prefix.
    if (!prefix && !notThereYet) {
        return Fail(err, prefix.Error());
    }
    core::CalendarContents contents;
    if (place.isVdir) {
        auto entries = ReadVdirEntries(place.path, contents);
        if (!entries) {
            return Fail(err, entries.Error());
        }
        contents.entries = std::move(*entries);
    } else {
        auto read = ReadCalendarFile(place.path, options.in);
        if (!read) {
            return Fail(err, read.Error());
        }
        contents = std::move(*read);
    }
    core::EventFile none;
    // With no directory yet, an empty event file stands in, and the rest of the dry run needs no
    // special case.
    auto events = notThereYet ? Result<core::EventFile>(std::move(none)) : ReadEvents(*prefix, err);
    if (!events) {
        return Fail(err, events.Error());
    }
    ListRefused(contents.refused, "imported", err);
    if (contents.notes.cutShort) {
        err << "tallimo: " << (place.path == "-" ? "standard input" : MessageText(place.path))
            << " is cut short: it ends inside its calendar; the events before the cut were read\n";
    }
    // What it holds: the events taken, each once (moved on from the reading to the save), and
    // the event file's records, which tell which are there already; the save then makes the
    // new file's bytes from the file as it reads it then.
    core::NewEvents fresh = core::NewEventsOf(events->records, std::move(contents.entries));
    // Swapping with an empty vector frees the memory, which clear() would keep; the records are
    // not needed after the comparison.
    std::vector<EventRecord>().swap(events->records);
    // Taken now because fresh.added is emptied before the report line is printed.
    const std::size_t added = fresh.added.size();
    // In date order, so that each lands where a save in the calendar would place it.
    std::stable_sort(fresh.added.begin(), fresh.added.end(),
                     [](const EventRecord& a, const EventRecord& b) {
                         return a.startDayNumber < b.startDayNumber;
                     });
    if (!fresh.added.empty() && !options.dryRun) {
        std::vector<core::EventChange> changes;
        changes.reserve(added);
        for (EventRecord& record : fresh.added) {
            // Each change is an addition, so there is no earlier record to give with it.
            changes.push_back(core::EventChange{std::nullopt, std::move(record)});
        }
        std::vector<EventRecord>().swap(fresh.added);
        auto saved = core::SaveEvents(*prefix, events->source, changes);
        if (!saved) {
            return Fail(err, saved.Error());
        }
        // A save can run without an error and still write nothing; that is treated as a failure,
        // so the report below never claims events that were not stored.
        if (*saved != core::SaveOutcome::Written) {
            return Fail(err, "the event file " + MessageText(events->path) +
                                 " changed while importing; nothing was imported, try again");
        }
    }
    out << (options.dryRun ? "would import " : "imported ") << Events(added) << " from "
        << MessageText(place.path == "-" ? "standard input" : place.path) << " ("
        << fresh.alreadyThere << " already there, " << contents.refused.size() << " not imported"
        << NotesText(contents.notes, contents.repeatedUids) << ")\n";
    // Events that were already there or repeated do not affect the status; a refused entry or a
    // calendar cut short does, in a dry run as well.
    return contents.refused.empty() && !contents.notes.cutShort ? 0 : kSomeRefusedStatus;
}

int RunSync(const std::string& dataDirectory, const std::string& vdir, std::time_t now,
            std::ostream& out, std::ostream& err) {
    auto prefix = DataPrefix(dataDirectory);
    if (!prefix) {
        return Fail(err, prefix.Error());
    }
    auto report = core::SyncWithVdir(*prefix, vdir, now);
    if (!report) {
        return Fail(err, report.Error());
    }
    // Refers into `report`, which therefore has to stay alive until the last line is printed.
    const core::SyncPlan& plan = report->plan;
    for (const std::string& message : plan.messages) {
        out << MessageText(message, 400) << "\n";
    }
    out << "synced with " << MessageText(vdir) << ": here " << plan.addedHere << " added, "
        << plan.changedHere << " changed, " << plan.deletedHere << " deleted; in the vdir "
        << plan.addedThere << " added, " << plan.changedThere << " changed, " << plan.deletedThere
        << " deleted\n";
    return 0;
}

}  // namespace tallimo::calendar_commands
