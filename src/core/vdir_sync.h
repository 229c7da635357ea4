#pragma once
// Keeping a data directory and a vdir (a folder of .ics files, one event each, as vdirsyncer
// keeps them) in step both ways. A state file beside the event file remembers each pair as
// it was after the last sync (the event's identity and a digest of each side), so that a
// side that lost an event is told from a side that never had it:
// - changed on one side: the change goes to the other;
// - deleted on one side and unchanged on the other: deleted there too; changed there: kept;
// - changed on both sides: both versions are kept on both sides, and the report says so;
// - new on one side: copied to the other (an event already there is paired, not doubled).
// A second sync with nothing changed in between changes nothing.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/event_store.h"
#include "core/icalendar.h"
#include "platform/result.h"

namespace tallimo::core {

inline constexpr const char* kSyncStateFileName = "Tal_Sync.dat";

// One event seen on both sides at the last sync.
struct SyncPair {
    std::string href;  // the file's name in the vdir
    std::string uid;
    EventKey key;
    int occurrence = 1;  // among the event file's events with the same key, from 1
    std::uint64_t localDigest = 0;
    std::uint64_t remoteDigest = 0;
    friend bool operator==(const SyncPair&, const SyncPair&) = default;
};

// The state file: the pairs of each vdir (by its absolute path).
struct SyncState {
    std::string vdir;
    std::vector<SyncPair> pairs;
};
std::string FormatSyncState(const std::vector<SyncState>& states);
// Lines it cannot read are dropped: at worst those events are paired again by date, title
// and kind, which the sync does anyway for events it finds on both sides.
std::vector<SyncState> ParseSyncState(std::string_view bytes);

struct VdirItem {
    std::string href;
    std::string bytes;
};

// A vdir item's file name: `*.ics`, not hidden.
bool IsItemName(const std::string& name);
// Every item of a vdir, by name; an item that cannot be read fails the whole read, so it
// never passes for one that was deleted.
Result<std::vector<VdirItem>> ReadVdir(const std::string& vdir);

struct SyncInput {
    std::string eventFileBytes;
    std::vector<VdirItem> vdir;
    std::vector<SyncPair> pairs;
    std::time_t stamp = 0;  // DTSTAMP of the items written
};

struct SyncPlan {
    std::vector<EventIdentity> removals;  // the event file's changes, for the core's save
    std::vector<EventChange> changes;
    std::string eventFileBytes;  // the event file after them
    std::vector<VdirItem> writes;
    std::vector<std::string> deletes;  // hrefs
    std::vector<SyncPair> pairs;
    std::vector<std::string> messages;  // conflicts and what could not be synced, UTF-8
    int addedHere = 0, changedHere = 0, deletedHere = 0;
    int addedThere = 0, changedThere = 0, deletedThere = 0;
};

// What a sync does, without touching any file.
SyncPlan PlanSync(const SyncInput& input);

struct SyncReport {
    SyncPlan plan;
    bool eventFileWritten = false;
};
// Reads both sides and the state, carries out the plan (the event file first, under the
// lock and only if unchanged since it was read; then the vdir's files, each replaced
// atomically; then the state file) and reports it. `dataDirectory` ends with a slash.
Result<SyncReport> SyncWithVdir(const std::string& dataDirectory, const std::string& vdir,
                                std::time_t stamp);

}  // namespace tallimo::core
