#pragma once
// Keeping a data directory and a vdir (a folder of .ics files, one event each, as vdirsyncer
// keeps them) in step both ways. Events are paired with items by identity: an event's id=
// is its item's UID (the UID it came with, or the id it was given here). A state file beside
// the event file remembers each pair as it was after the last sync (a digest of each side),
// so that a side that lost an event is told from a side that never had it:
// - changed on one side: the change goes to the other (an item is changed in place: only the
//   properties the event file holds change);
// - deleted on one side and unchanged on the other: deleted there too; changed there: kept;
// - changed on both sides: both versions are kept on both sides, and the report says so;
// - new on one side: copied to the other (an event already there is paired, not doubled);
// - cancelled or skipping dates in the vdir, which the event file cannot hold: the event
//   leaves the event file (unless changed here since), the item stays, and every sync says so.
// A second sync with nothing changed in between changes nothing, and a sync cut short at any
// step is finished by the next one as if it had run through.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/event_store.h"
#include "core/icalendar.h"
#include "platform/files.h"
#include "platform/result.h"

namespace tallimo::core {

inline constexpr const char* kSyncStateFileName = "Tal_Sync.dat";

// One event seen on both sides at the last sync.
struct SyncPair {
    std::string id;    // the event's id= in the event file
    std::string href;  // the item's file name in the vdir
    std::string uid;   // the item's UID (empty for an item that has none)
    std::uint64_t localDigest = 0;
    std::uint64_t remoteDigest = 0;
    // The item's file as it was when its digest was taken; unknown for an item the next
    // sync must read again. An item whose stamp is unchanged is not read.
    FileStamp itemStamp{};
    // A state file of the first form named the event by date, title, kind and its place
    // among look-alikes; such a pair has no id until the sync finds its line.
    EventKey oldKey{};
    int oldOccurrence = 0;
    friend bool operator==(const SyncPair&, const SyncPair&) = default;
};

// The state file: the pairs of each vdir (by its absolute path). Written in the third form;
// the first two are read too, and a pair without an id (of the first form, for a vdir this
// sync did not visit) is written back as it was read.
struct SyncState {
    std::string vdir;
    std::vector<SyncPair> pairs;
};
std::string FormatSyncState(const std::vector<SyncState>& states);

struct ParsedSyncState {
    std::vector<SyncState> states;
    // Why the file was not taken (a line that does not read, an event or item paired twice):
    // then `states` is empty and the sync pairs by identity alone. Empty when taken.
    std::string refusal;
};
ParsedSyncState ParseSyncState(std::string_view bytes);

struct VdirItem {
    std::string href;
    std::string bytes;
    FileStamp stamp{};  // of the file the bytes were read from, or listed
    bool read = true;   // false: listed only, `bytes` empty
};

// A vdir item's file name: `*.ics`, not hidden.
bool IsItemName(const std::string& name);
// The item name for a UID: the UID and ".ics" when it is made of letters, digits and
// `@._-` only (and does not start with a dot), else a digest of it, so that no UID can name
// a file outside the vdir.
std::string ItemNameOfUid(const std::string& uid);
// A vdir item's bytes, at most kItemByteLimit and one more (a 50 GB sparse file is not
// read whole: its reading is refused as too large), and the stamp of the file read.
Result<std::string> ReadVdirItem(const std::string& path, FileStamp* stamp = nullptr);
// Every item of a vdir by name, with its stamp, none of them read.
Result<std::vector<VdirItem>> ListVdir(const std::string& vdir);
// Every item of a vdir, by name; an item that cannot be read fails the whole read, so it
// never passes for one that was deleted.
Result<std::vector<VdirItem>> ReadVdir(const std::string& vdir);

struct SyncInput {
    std::string eventFileBytes;
    // Items not read are those whose stamp is their pair's: `readItem` reads one of them
    // when the plan needs what it holds (without it, every item must come read).
    std::vector<VdirItem> vdir;
    std::vector<SyncPair> pairs;
    std::time_t stamp = 0;  // DTSTAMP of the items written
    std::function<Result<std::string>(const VdirItem&)> readItem{};
};

struct SyncPlan {
    std::string eventFileBytes;  // the event file after the sync, every line with its id
    bool eventFileChanged = false;
    std::vector<VdirItem> writes;
    std::vector<std::string> deletes;  // hrefs
    std::vector<SyncPair> pairs;
    std::vector<std::string> messages;  // conflicts and what could not be synced, UTF-8
    // An item the plan needed could not be read: the plan must not be carried out.
    std::string readFailure;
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
