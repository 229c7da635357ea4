#include "calendar_commands/calendar_commands.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <tuple>

#include "common/event_file.h"
#include "core/calendar_exchange.h"
#include "core/event_reader.h"
#include "core/event_store.h"
#include "core/icalendar.h"
#include "core/vdir_sync.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo::command {
namespace {

constexpr int kFailed = 1;

// The data directory as the prefix the data files are joined to.
Result<std::string> DataPrefix(const std::string& dataDirectory) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(dataDirectory, error).lexically_normal();
    if (error || !std::filesystem::is_directory(absolute, error)) {
        return Failure{"the data directory " + MessageText(dataDirectory) + " is not a folder"};
    }
    std::string prefix = absolute.string();
    if (prefix.empty() || prefix.back() != '/') {
        prefix += '/';
    }
    return prefix;
}

// The event file's records; each line that cannot be read is named on err and left out.
Result<core::EventList> ReadEvents(const std::string& prefix, std::ostream& err) {
    auto events = core::ReadEventList(prefix);
    if (!events) {
        return events.GetFailure();
    }
    for (const SkippedLine& skipped : events->skippedLines) {
        err << MessageText(events->path) << ":" << skipped.lineNumber
            << ": skipped: " << MessageText(skipped.reason) << "\n";
    }
    return events;
}

void ListRefused(const std::vector<core::RefusedEntry>& refused, const char* verb,
                 std::ostream& err) {
    for (const core::RefusedEntry& entry : refused) {
        err << "not " << verb << ": \"" << MessageText(entry.summary) << "\""
            << (entry.uid.empty() ? "" : " (" + MessageText(entry.uid) + ")") << ": "
            << MessageText(entry.reason) << "\n";
    }
}

std::string Events(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " event" : " events");
}

int Fail(std::ostream& err, const std::string& message) {
    err << "tallimo: " << message << "\n";
    return kFailed;
}

struct VdirEntry {
    core::CalendarEntry entry;
    std::string href;
};

// Every event of a vdir, in date order (the day order the export wrote, then the names).
Result<std::vector<core::CalendarEntry>> ReadVdirEntries(const std::string& vdir,
                                                         std::vector<core::RefusedEntry>& refused) {
    auto items = core::ReadVdir(vdir);
    if (!items) {
        return items.GetFailure();
    }
    std::vector<VdirEntry> found;
    for (const core::VdirItem& item : *items) {
        auto contents = core::ReadCalendarText(item.bytes);
        if (!contents) {
            refused.push_back(core::RefusedEntry{item.href, "", contents.Error()});
            continue;
        }
        refused.insert(refused.end(), contents->refused.begin(), contents->refused.end());
        for (core::CalendarEntry& entry : contents->entries) {
            found.push_back(VdirEntry{std::move(entry), item.href});
        }
    }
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

// The vdir item at `path` already says what `entry` says.
bool ItemHolds(const std::string& path, const core::CalendarEntry& entry) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        return false;
    }
    auto contents = core::ReadCalendarText(*bytes);
    return contents && contents->refused.empty() && contents->entries.size() == 1 &&
           contents->entries[0] == entry;
}

}  // namespace

int RunExport(const std::string& dataDirectory, const CalendarPlace& place, std::time_t now,
              std::ostream& out, std::ostream& err) {
    auto prefix = DataPrefix(dataDirectory);
    if (!prefix) {
        return Fail(err, prefix.Error());
    }
    auto events = ReadEvents(*prefix, err);
    if (!events) {
        return Fail(err, events.Error());
    }
    const core::EntriesOfRecords entries = core::EntriesOf(events->records);
    ListRefused(entries.refused, "exported", err);
    if (!place.isVdir && place.path == "-") {
        out << core::CalendarText(entries.entries, now);
        err << "exported " << Events(entries.entries.size()) << "\n";
        return 0;
    }
    if (!place.isVdir) {
        const Status written =
            ReplaceFileAtomically(place.path, core::CalendarText(entries.entries, now));
        if (!written) {
            return Fail(err, written.Error());
        }
    } else {
        std::error_code error;
        std::filesystem::create_directories(place.path, error);
        if (error) {
            return Fail(
                err, "cannot create the vdir " + MessageText(place.path) + ": " + error.message());
        }
        const std::filesystem::path folder(place.path);
        for (const core::CalendarEntry& entry : entries.entries) {
            // A UID from another calendar may hold any character: never a path.
            const std::string name = core::ItemNameOfUid(entry.uid);
            if (ItemHolds((folder / name).string(), entry)) {
                continue;  // rewritten, it would differ in DTSTAMP only and travel again
            }
            const Status written =
                ReplaceFileAtomically((folder / name).string(), core::ItemText(entry, now),
                                      (folder / ("." + name + ".tmp")).string());
            if (!written) {
                return Fail(err, written.Error());
            }
        }
    }
    out << "exported " << Events(entries.entries.size()) << " to " << MessageText(place.path);
    if (!entries.refused.empty()) {
        out << " (" << entries.refused.size() << " not exported)";
    }
    out << "\n";
    return 0;
}

int RunImport(const std::string& dataDirectory, const CalendarPlace& place, std::ostream& out,
              std::ostream& err) {
    auto prefix = DataPrefix(dataDirectory);
    if (!prefix) {
        return Fail(err, prefix.Error());
    }
    std::vector<core::RefusedEntry> refused;
    std::vector<core::CalendarEntry> incoming;
    if (place.isVdir) {
        auto entries = ReadVdirEntries(place.path, refused);
        if (!entries) {
            return Fail(err, entries.Error());
        }
        incoming = std::move(*entries);
    } else {
        auto bytes = ReadWholeFile(place.path);
        if (!bytes) {
            return Fail(err, bytes.Error());
        }
        auto contents = core::ReadCalendarText(*bytes);
        if (!contents) {
            return Fail(err, MessageText(place.path) + ": " + contents.Error());
        }
        incoming = std::move(contents->entries);
        refused = std::move(contents->refused);
    }
    auto events = ReadEvents(*prefix, err);
    if (!events) {
        return Fail(err, events.Error());
    }
    ListRefused(refused, "imported", err);
    const core::NewEvents fresh = core::NewEventsOf(events->records, incoming);
    if (!fresh.added.empty()) {
        std::vector<core::EventChange> changes;
        for (const EventRecord& record : fresh.added) {
            changes.push_back(core::EventChange{std::nullopt, record});
        }
        auto saved = core::SaveEvents(*prefix, events->source, changes);
        if (!saved) {
            return Fail(err, saved.Error());
        }
        if (*saved != core::SaveOutcome::Written) {
            return Fail(err, "the event file " + MessageText(events->path) +
                                 " changed while importing; nothing was imported, try again");
        }
    }
    out << "imported " << Events(fresh.added.size()) << " from " << MessageText(place.path) << " ("
        << fresh.alreadyThere << " already there, " << refused.size() << " not imported)\n";
    return 0;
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

}  // namespace tallimo::command
