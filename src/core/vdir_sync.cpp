#include "core/vdir_sync.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "common/event_file.h"
#include "common/number_text.h"
#include "core/event_reader.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo::core {
namespace {

// The forms of the state file: the first paired by date, title and kind; the second by id;
// the third keeps each item's stamp as well, and a pair of the first form as it was read.
constexpr std::string_view kStateHeaders[] = {"tallimo sync state 1", "tallimo sync state 2",
                                              "tallimo sync state 3"};
constexpr int kStateForm = 3;

// Paths, names and titles stand in the state file as hex, so a tab or line break in one cannot
// split a field or a line. The cast to unsigned char keeps bytes from 0x80 up from giving a
// negative index.
std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// Takes back only what Hex writes. An odd length or any character outside 0-9 and a-f, upper case
// included, gives nothing; an empty text gives an empty string.
std::optional<std::string> Unhex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        for (std::size_t k = i; k < i + 2; ++k) {
            const char c = hex[k];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
        out += static_cast<char>(value);
    }
    return out;
}

std::string DigestText(std::uint64_t digest) {
    char text[24];
    // Leading zeros pad the number to 16 digits, because ParseDigest accepts exactly eight bytes
    // of hex.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

std::optional<std::uint64_t> ParseDigest(std::string_view text) {
    const auto bytes = Unhex(text);
    if (!bytes || bytes->size() != 8) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : *bytes) {
        // The most significant byte comes first, as DigestText prints it: after the bytes 01 and
        // 02 the value is 0x0102.
        value = (value << 8) | static_cast<unsigned char>(c);
    }
    return value;
}

// Two tabs in a row give an empty field and a line without a tab gives one field, so the count of
// fields is tabs plus one. The views point into the line's text and must not outlive it.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// What of a line travels to its item: the line without its number, with the items the
// iCalendar mapping carries and without the others (its id among them, which the UID
// carries). A line without such items digests as it did before they existed.
std::string SyncedLine(const EventRecord& record) {
    EventRecord synced = record;
    synced.number = 0;
    synced.extras = CarriedItemsText(record.extras);
    return FormatEventLine(synced);
}

std::uint64_t LocalDigest(const EventRecord& record) {
    return ContentDigest(SyncedLine(record));
}

// The series a line is an occurrence of, moved on its own (of= and rid=).
std::optional<std::string> SeriesOf(const EventRecord& record) {
    auto series = DetailItemValue(record.extras, "of");
    if (!series || !DetailItemValue(record.extras, "rid")) {
        return std::nullopt;
    }
    return series;
}

// A series and its occurrences moved on their own are one item: they digest as one, the
// occurrences in the order of their rid=. A series without them digests as a line alone.
std::uint64_t GroupDigest(const EventRecord& series, std::vector<const EventRecord*> occurrences) {
    if (occurrences.empty()) {
        return LocalDigest(series);
    }
    std::sort(occurrences.begin(), occurrences.end(), [](const auto* a, const auto* b) {
        return DetailItemValue(a->extras, "rid") < DetailItemValue(b->extras, "rid");
    });
    std::string text = SyncedLine(series);
    for (const EventRecord* occurrence : occurrences) {
        text += SyncedLine(*occurrence);
    }
    return ContentDigest(text);
}

// Each line's digest by its id, a series with its occurrences; occurrences have none.
std::map<std::string, std::uint64_t> DigestsById(const std::vector<EventRecord>& records) {
    std::set<std::string> ids;
    for (const EventRecord& record : records) {
        ids.insert(EventId(record));
    }
    std::map<std::string, std::vector<const EventRecord*>> occurrences;
    for (const EventRecord& record : records) {
        if (const auto series = SeriesOf(record); series && ids.count(*series) != 0) {
            occurrences[*series].push_back(&record);
        }
    }
    std::map<std::string, std::uint64_t> digests;
    for (const EventRecord& record : records) {
        const auto series = SeriesOf(record);
        if (series && ids.count(*series) != 0) {
            continue;
        }
        const std::string id = EventId(record);
        const auto found = occurrences.find(id);
        digests.emplace(
            id, GroupDigest(record, found == occurrences.end() ? std::vector<const EventRecord*>{}
                                                               : found->second));
    }
    return digests;
}

std::string Quoted(const EventRecord& record) {
    return "\"" + Cp437ToUtf8(record.title) + "\"";
}

// An event of the event file as the sync sees it.
struct Local {
    std::size_t line = 0;  // index among the file's records
    EventRecord record;
    std::string id;  // empty until it is given one
    bool idGiven = false;
    EventKey key;
    int occurrence = 1;  // among the lines with the same key, from 1
    int dayOrder = 1;
    std::uint64_t digest = 0;
    std::optional<std::string> refusal;
    bool claimed = false;
    std::vector<std::size_t> occurrences;  // lines of its occurrences moved on their own
    bool isOccurrence = false;             // one of those, which goes with its series' line
};

// A file of the vdir as the sync sees it. One not read (unchanged since the last sync, as
// its stamp says) is taken for what its pair says until the plan needs what it holds: its
// UID and digest are the pair's, and it read as an event the file can hold.
struct Remote {
    const VdirItem* item = nullptr;
    bool loaded = false;
    std::string loadedBytes;  // of an item read only when needed
    std::uint64_t digest = 0;
    std::optional<CalendarEntry> entry;
    std::vector<CalendarEntry> occurrences;  // of the series, moved on their own
    std::string uid;                         // also of an item that cannot be taken over
    std::string problem;                     // why entry is empty
    bool leftOut = false;  // leaving out dates by a rule: not an event the file can show
    bool claimed = false;
};

// A line of the event file after the sync, with the vdir item it is paired with.
struct Outcome {
    EventRecord line;
    std::string id;
    bool removed = false;
    bool changed = false;  // `line` differs from the line as read (its id included)
    std::optional<std::string> href;
    std::string uid;
    std::uint64_t remoteDigest = 0;
    FileStamp itemStamp{};  // of the item as read, when it needs no reading next time
    std::optional<std::uint64_t> keptLocalDigest;  // a change here not yet taken over
    int dayOrder = 1;
};

class Planner {
  public:
    // The two vectors filled here do not grow afterwards, which keeps the pointers from FindLocal
    // and FindRemote valid for the whole plan.
    explicit Planner(const SyncInput& input) : input_(input) {
        lines_ = ParseEventFile(input.eventFileBytes).records;
        ReadLocals();
        ReadRemotes();
    }

    SyncPlan Plan() {
        // A pair of the first form is given its line's id first (a copy: the input stays).
        std::vector<SyncPair> oldPairs;
        for (const SyncPair& pair : input_.pairs) {
            if (pair.id.empty()) {
                oldPairs.push_back(pair);
                FindIdOfOldPair(oldPairs.back());
            }
        }
        std::size_t old = 0;
        for (const SyncPair& given : input_.pairs) {
            const SyncPair& pair = given.id.empty() ? oldPairs[old++] : given;
            if (!pair.id.empty()) {
                FollowPair(pair);
            }
        }
        for (Remote& remote : remotes_) {
            if (!remote.claimed) {
                TakeNewRemote(remote);
            }
        }
        for (Local& local : locals_) {
            if (!local.claimed) {
                Upload(local, "");
            }
        }
        Finish();
        return std::move(plan_);
    }

  private:
    void ReadLocals() {
        std::map<EventKey, int> perKey;
        std::map<std::tuple<int, int, int>, int> perDay;
        std::set<std::string> ids;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const EventRecord& record = lines_[i];
            Local local;
            local.line = i;
            local.record = record;
            local.id = EventId(record);
            // Two lines with one id (copied by hand): the second is an event of its own.
            if (!local.id.empty() && !ids.insert(local.id).second) {
                local.id.clear();
            }
            local.key = KeyOf(record);
            local.occurrence = ++perKey[local.key];
            local.dayOrder = ++perDay[{record.year, record.month, record.day}];
            local.digest = LocalDigest(record);
            local.refusal = ExportRefusalOf(record);
            if (local.id.empty()) {
                withoutId_.emplace(local.digest, i);
            } else {
                localById_.emplace(local.id, i);
            }
            Outcome outcome;
            outcome.line = record;
            outcome.id = local.id;
            outcomes_.push_back(std::move(outcome));
            locals_.push_back(std::move(local));
        }
        // An occurrence moved on its own goes with its series' line: it is written, taken
        // over and deleted with it, never as an item of its own.
        std::map<std::string, std::size_t> byId;
        for (const Local& local : locals_) {
            if (!local.id.empty() && !SeriesOf(local.record)) {
                byId.emplace(local.id, local.line);
            }
        }
        for (Local& local : locals_) {
            const auto series = SeriesOf(local.record);
            const auto found = series ? byId.find(*series) : byId.end();
            if (found != byId.end()) {
                local.isOccurrence = local.claimed = true;
                locals_[found->second].occurrences.push_back(local.line);
            }
        }
        for (Local& local : locals_) {
            if (!local.occurrences.empty()) {
                std::vector<const EventRecord*> records;
                for (const std::size_t line : local.occurrences) {
                    records.push_back(&lines_[line]);
                }
                local.digest = GroupDigest(local.record, records);
            }
        }
    }

    static std::uint64_t RemoteContent(const Remote& remote) {
        std::vector<const EventRecord*> records;
        for (const CalendarEntry& occurrence : remote.occurrences) {
            records.push_back(&occurrence.record);
        }
        return GroupDigest(remote.entry->record, records);
    }

    void ReadRemotes() {
        std::unordered_map<std::string_view, const SyncPair*> pairOfHref;
        for (const SyncPair& pair : input_.pairs) {
            pairOfHref.emplace(pair.href, &pair);
        }
        remotes_.reserve(input_.vdir.size());
        for (const VdirItem& item : input_.vdir) {
            usedHrefs_.insert(item.href);
            Remote remote;
            remote.item = &item;
            const auto pair = pairOfHref.find(item.href);
            if (!item.read && pair != pairOfHref.end() && item.stamp.Known() &&
                pair->second->itemStamp == item.stamp) {
                remote.digest = pair->second->remoteDigest;
                remote.uid = pair->second->uid;
            } else {
                Load(remote);
            }
            remoteByHref_.emplace(item.href, remotes_.size());
            remoteUids_.insert(remote.uid);
            remotes_.push_back(std::move(remote));
        }
    }

    // A series first and then only occurrences of it moved on their own: one event.
    static bool SeriesWithOccurrences(CalendarContents& contents) {
        if (contents.entries.size() < 2 || !contents.refused.empty()) {
            return false;
        }
        auto series = std::find_if(contents.entries.begin(), contents.entries.end(),
                                   [](const CalendarEntry& e) { return !SeriesOf(e.record); });
        if (series == contents.entries.end()) {
            return false;
        }
        std::iter_swap(contents.entries.begin(), series);
        const std::string uid = contents.entries.front().uid;
        return std::all_of(contents.entries.begin() + 1, contents.entries.end(),
                           [&](const CalendarEntry& e) { return SeriesOf(e.record) == uid; });
    }

    // What an item holds, read now if it was not.
    Remote& Load(Remote& remote) {
        if (remote.loaded) {
            return remote;
        }
        remote.loaded = true;
        std::string_view bytes = remote.item->bytes;
        if (!remote.item->read) {
            auto read = input_.readItem ? input_.readItem(*remote.item)
                                        : Result<std::string>(Failure{"was not read"});
            if (!read) {
                if (plan_.readFailure.empty()) {
                    plan_.readFailure = read.Error();
                }
                remote.problem = "cannot be read";
                return remote;
            }
            remote.loadedBytes = std::move(*read);
            bytes = remote.loadedBytes;
        }
        remote.digest = ContentDigest(bytes);
        auto contents = ReadCalendarText(bytes);
        if (!contents) {
            remote.problem = contents.Error();
        } else if (!contents->refused.empty() && contents->entries.empty() &&
                   contents->refused.size() == 1) {
            const RefusedEntry& refused = contents->refused.front();
            remote.uid = refused.uid;
            remote.leftOut = refused.leftOut;
            remote.problem = "\"" + refused.summary + "\" " + refused.reason;
        } else if (SeriesWithOccurrences(*contents)) {
            remote.entry = std::move(contents->entries.front());
            remote.uid = remote.entry->uid;
            RemoveDetailItem(remote.entry->record.extras, kIdKey);
            remote.occurrences.assign(std::make_move_iterator(contents->entries.begin() + 1),
                                      std::make_move_iterator(contents->entries.end()));
        } else if (contents->entries.size() != 1 || !contents->refused.empty()) {
            remote.problem = "holds " +
                             std::to_string(contents->entries.size() + contents->refused.size()) +
                             " events, not one";
        } else {
            remote.entry = std::move(contents->entries.front());
            remote.uid = remote.entry->uid;
            // The id is the pair's to keep; the item's UID is in `uid`.
            RemoveDetailItem(remote.entry->record.extras, kIdKey);
        }
        return remote;
    }

    static std::string_view BytesOf(const Remote& remote) {
        return remote.item->read ? std::string_view(remote.item->bytes)
                                 : std::string_view(remote.loadedBytes);
    }

    // The item's stamp, to be kept with its pair: only of an item that reads as an event the
    // file can hold, so that one that does not is read again, and said again, every time.
    static FileStamp TrustedStamp(const Remote& remote) {
        return !remote.loaded || (remote.entry && !remote.leftOut) ? remote.item->stamp
                                                                   : FileStamp{};
    }

    // A pair of the first state file's form: its line by date, title, kind and place among
    // look-alikes, as that form paired them; a line without an id takes the item's UID.
    void FindIdOfOldPair(SyncPair& pair) {
        if (byOldKey_.empty()) {
            for (std::size_t i = 0; i < locals_.size(); ++i) {
                byOldKey_.emplace(std::pair(locals_[i].key, locals_[i].occurrence), i);
            }
        }
        if (const auto found = byOldKey_.find(std::pair(pair.oldKey, pair.oldOccurrence));
            found != byOldKey_.end()) {
            Local& local = locals_[found->second];
            if (local.id.empty() && !UsedId(pair.uid)) {
                GiveId(local, pair.uid);
            }
            pair.id = local.id;
            return;
        }
        // The line is gone: the pair stands for a deletion here, under a name no line has.
        pair.id = "\x01" + pair.href;
    }

    bool UsedId(const std::string& id) const { return localById_.count(id) != 0; }

    void GiveId(Local& local, const std::string& id) {
        if (local.line < lines_.size()) {
            localById_.emplace(id, local.line);
        }
        local.id = id;
        local.idGiven = true;
        outcomes_[local.line].id = id;
        SetDetailItem(outcomes_[local.line].line.extras, kIdKey, id);
        outcomes_[local.line].changed = true;
    }

    Local* FindLocal(const std::string& id) {
        const auto found = id.empty() ? localById_.end() : localById_.find(id);
        if (found == localById_.end()) {
            return nullptr;
        }
        Local& local = locals_[found->second];
        return !local.claimed && local.id == id ? &local : nullptr;
    }

    Remote* FindRemote(const std::string& href) {
        const auto found = remoteByHref_.find(href);
        if (found == remoteByHref_.end()) {
            return nullptr;
        }
        Remote& remote = remotes_[found->second];
        return remote.claimed ? nullptr : &remote;
    }

    void Pair(const Local& local, const std::string& href, const std::string& uid,
              std::uint64_t remoteDigest, FileStamp itemStamp) {
        Outcome& outcome = outcomes_[local.line];
        outcome.href = href;
        outcome.uid = uid;
        outcome.remoteDigest = remoteDigest;
        outcome.itemStamp = itemStamp;
    }

    void Remove(const Local& local) {
        outcomes_[local.line].removed = true;
        for (const std::size_t line : local.occurrences) {
            outcomes_[line].removed = true;
        }
    }

    // The series' occurrences moved on their own become the item's: each changed in place,
    // one the item no longer has taken out, one new added.
    void ReplaceOccurrences(const Local& local, const Remote& remote) {
        std::set<std::string> kept;
        for (const std::size_t line : local.occurrences) {
            Outcome& outcome = outcomes_[line];
            const auto rid = DetailItemValue(outcome.line.extras, "rid");
            const auto theirs = std::find_if(
                remote.occurrences.begin(), remote.occurrences.end(), [&](const CalendarEntry& e) {
                    return DetailItemValue(e.record.extras, "rid") == rid;
                });
            if (theirs == remote.occurrences.end() ||
                theirs->record.startDayNumber != outcome.line.startDayNumber) {
                outcome.removed = true;
                continue;
            }
            kept.insert(*rid);
            if (LocalDigest(theirs->record) != LocalDigest(outcome.line)) {
                EventRecord record = theirs->record;
                record.number = outcome.line.number;
                record.extras = outcome.line.extras;
                SetCarriedItems(record.extras, theirs->record.extras);
                outcome.line = std::move(record);
                outcome.changed = true;
            }
        }
        for (const CalendarEntry& occurrence : remote.occurrences) {
            if (kept.count(DetailItemValue(occurrence.record.extras, "rid").value_or("")) == 0) {
                AddOccurrence(occurrence);
            }
        }
    }

    void AddOccurrence(const CalendarEntry& occurrence) {
        Outcome outcome;
        outcome.line = occurrence.record;
        outcome.id = occurrence.uid;
        outcome.changed = true;
        outcome.dayOrder = occurrence.dayOrder;
        added_.push_back(std::move(outcome));
    }

    // The remote's event replaces the local one: in place on the same start day (the line
    // keeps its id and its other items, and takes the item's schedule items), else taken out
    // and merged in again by date.
    void Replace(const Local& local, const Remote& remote) {
        const EventRecord& record = remote.entry->record;
        if (record.startDayNumber == local.record.startDayNumber) {
            Outcome& outcome = outcomes_[local.line];
            EventRecord line = record;
            line.number = local.record.number;
            line.extras = outcome.line.extras;
            SetCarriedItems(line.extras, record.extras);
            outcome.line = std::move(line);
            outcome.changed = true;
            Pair(local, remote.item->href, remote.uid, remote.digest, TrustedStamp(remote));
            ReplaceOccurrences(local, remote);
        } else {
            Remove(local);
            Add(remote, local.id, outcomes_[local.line].line.extras);
        }
    }

    // The remote's event as a new line, under `id`, with the items of `extras` but for the
    // schedule items, which are the item's.
    void Add(const Remote& remote, const std::string& id, const std::string& extras = {}) {
        Outcome outcome;
        outcome.line = remote.entry->record;
        outcome.line.extras = extras;
        SetCarriedItems(outcome.line.extras, remote.entry->record.extras);
        SetDetailItem(outcome.line.extras, kIdKey, id);
        outcome.id = id;
        outcome.changed = true;
        outcome.href = remote.item->href;
        outcome.uid = remote.uid;
        outcome.remoteDigest = remote.digest;
        outcome.itemStamp = TrustedStamp(remote);
        outcome.dayOrder = remote.entry->dayOrder;
        addedIds_.insert(id);
        added_.push_back(std::move(outcome));
        for (const CalendarEntry& occurrence : remote.occurrences) {
            AddOccurrence(occurrence);
        }
    }

    // The id a new line from the vdir takes: the item's UID, unless a line has it already.
    std::string IdForNewLine(const Remote& remote) {
        if (!remote.uid.empty() && !UsedId(remote.uid) && !AddedId(remote.uid)) {
            return remote.uid;
        }
        return NewEventId();
    }

    bool AddedId(const std::string& id) const { return addedIds_.count(id) != 0; }

    void Write(const Local& local, const std::string& href, const std::string& uid,
               std::string_view previous) {
        CalendarEntry entry{outcomes_[local.line].line, uid, local.dayOrder};
        entry.record.extras = CarriedItemsText(entry.record.extras);
        std::vector<CalendarEntry> occurrences;
        for (const std::size_t line : local.occurrences) {
            const Outcome& outcome = outcomes_[line];
            if (!outcome.removed) {
                occurrences.push_back(CalendarEntry{outcome.line, outcome.id, 1});
                occurrences.back().record.extras = CarriedItemsText(outcome.line.extras);
            }
        }
        VdirItem item{href, ItemText(entry, input_.stamp, previous,
                                     local.isOccurrence ? nullptr : &occurrences)};
        TakeWrittenStarts(local, item.bytes);
        // Its stamp comes when it is written.
        Pair(local, href, uid, ContentDigest(item.bytes), FileStamp{});
        plan_.writes.push_back(std::move(item));
    }

    // A time changed here is written in the event's own zone: its lines take the zone and
    // start the item now has, so that both sides read alike.
    void TakeWrittenStarts(const Local& local, const std::string& text) {
        const auto written = ReadCalendarText(text);
        if (!written) {
            return;
        }
        std::vector<std::size_t> lines{local.line};
        lines.insert(lines.end(), local.occurrences.begin(), local.occurrences.end());
        for (const std::size_t line : lines) {
            Outcome& outcome = outcomes_[line];
            const auto rid = DetailItemValue(outcome.line.extras, "rid");
            for (const CalendarEntry& entry : written->entries) {
                if (DetailItemValue(entry.record.extras, "rid") != rid) {
                    continue;
                }
                for (const std::string_view key : {"tz", "at"}) {
                    const auto value = DetailItemValue(entry.record.extras, key);
                    if (value == DetailItemValue(outcome.line.extras, key)) {
                        continue;
                    }
                    if (value) {
                        SetDetailItem(outcome.line.extras, key, *value);
                    } else {
                        RemoveDetailItem(outcome.line.extras, key);
                    }
                    outcome.changed = true;
                }
            }
        }
    }

    // A local event that no vdir item stands for becomes a new item, named after its id.
    void Upload(Local& local, const char* why) {
        local.claimed = true;
        if (local.id.empty()) {
            GiveId(local, NewEventId());
        }
        if (local.refusal) {
            plan_.messages.push_back("not synced: " + Quoted(local.record) + ": " + *local.refusal);
            return;
        }
        std::string href = ItemNameOfUid(local.id);
        for (int n = 2; usedHrefs_.count(href) != 0; ++n) {
            href = ItemNameOfUid(local.id + "-" + std::to_string(n));
        }
        usedHrefs_.insert(href);
        Write(local, href, local.id, "");
        ++plan_.addedThere;
        if (*why != '\0') {
            plan_.messages.push_back(Quoted(local.record) + " " + why);
        }
    }

    static std::string LeftOutAdvice(const Remote& remote) {
        return remote.item->href + ": " + remote.problem +
               ", which the event file cannot show yet: it is left out here (change it on the "
               "server to have it here again)";
    }

    // A line that lost its id (written by a program that knew no items) but reads as it
    // did at the last sync is still the pair's event.
    Local* FindUnchangedWithoutId(const SyncPair& pair) {
        const auto [first, last] = withoutId_.equal_range(pair.localDigest);
        for (auto it = first; it != last; ++it) {
            Local& local = locals_[it->second];
            if (!local.claimed && local.id.empty()) {
                GiveId(local, pair.id);
                return &local;
            }
        }
        return nullptr;
    }

    void FollowPair(const SyncPair& pair) {
        Local* local = FindLocal(pair.id);
        if (local == nullptr) {
            local = FindUnchangedWithoutId(pair);
        }
        Remote* remote = FindRemote(pair.href);
        if (local != nullptr) {
            local->claimed = true;
        }
        if (remote != nullptr) {
            remote->claimed = true;
        }
        const bool localChanged = local != nullptr && local->digest != pair.localDigest;
        const bool remoteChanged = remote != nullptr && remote->digest != pair.remoteDigest;
        if (local != nullptr && remote != nullptr) {
            FollowBoth(pair, *local, *remote, localChanged, remoteChanged);
        } else if (local != nullptr) {
            if (!localChanged) {
                Remove(*local);
                ++plan_.deletedHere;
            } else {
                local->claimed = false;
                Upload(*local, "was changed here and deleted in the vdir: kept on both sides");
            }
        } else if (remote != nullptr) {
            // (An item not read is unchanged and an event the file can hold.)
            if (remote->leftOut) {
                // Its line left when the vdir cancelled it: the item is the server's to keep.
                plan_.messages.push_back("not taken over: " + LeftOutAdvice(*remote));
            } else if (!remoteChanged) {
                plan_.deletes.push_back(remote->item->href);
                ++plan_.deletedThere;
            } else if (remote->entry) {
                Add(*remote, IdForNewLine(*remote));
                ++plan_.addedHere;
                plan_.messages.push_back("\"" + Cp437ToUtf8(remote->entry->record.title) +
                                         "\" was deleted here and changed in the vdir: kept on "
                                         "both sides");
            } else {
                plan_.messages.push_back("not taken over: " + remote->item->href + ": " +
                                         remote->problem);
            }
        }
    }

    void FollowBoth(const SyncPair& pair, Local& local, Remote& remote, bool localChanged,
                    bool remoteChanged) {
        if (!localChanged && !remoteChanged && !remote.leftOut) {
            Pair(local, pair.href, pair.uid, pair.remoteDigest, TrustedStamp(remote));
            return;
        }
        Load(remote);
        if (remote.leftOut) {
            if (!localChanged) {
                Remove(local);
                ++plan_.deletedHere;
                plan_.messages.push_back("taken out here: " + LeftOutAdvice(remote));
            } else {
                KeepWaiting(local, pair,
                            Quoted(local.record) + " was changed here, but " + remote.item->href +
                                ": " + remote.problem +
                                ": the change is kept here only (delete the event here, or "
                                "change it on the server, to end this)");
            }
            return;
        }
        if (!remote.entry) {
            // An item this side cannot read is never written over: what it holds would go.
            KeepWaiting(local, pair, "not taken over: " + pair.href + ": " + remote.problem);
            return;
        }
        if (localChanged && !remoteChanged) {
            if (local.refusal) {
                KeepWaiting(local, pair,
                            "not synced: " + Quoted(local.record) + ": " + *local.refusal);
                return;
            }
            Write(local, pair.href, pair.uid, BytesOf(remote));
            ++plan_.changedThere;
            return;
        }
        const std::uint64_t remoteContent = RemoteContent(remote);
        if (!localChanged || remoteContent == local.digest) {
            if (remoteContent != local.digest) {
                Replace(local, remote);
                ++plan_.changedHere;
            } else {
                Pair(local, pair.href, pair.uid, remote.digest, TrustedStamp(remote));
            }
            return;
        }
        // Changed on both sides: the line takes the vdir's version, and this side's version
        // becomes an event of its own, with an id and an item of its own.
        Outcome copy;
        copy.line = outcomes_[local.line].line;
        Replace(local, remote);
        ++plan_.changedHere;
        Local mine = local;
        mine.line = outcomes_.size();
        mine.claimed = false;
        copy.id = NewEventId();
        SetDetailItem(copy.line.extras, kIdKey, copy.id);
        copy.changed = true;
        mine.id = copy.id;
        mine.record = copy.line;
        copies_.push_back(outcomes_.size());
        outcomes_.push_back(std::move(copy));
        Upload(mine, "was changed on both sides: both versions are kept, on both sides");
    }

    // A change that cannot be taken over yet: the pair stays as it was, so the next sync
    // sees the change again and says so again.
    void KeepWaiting(const Local& local, const SyncPair& pair, std::string message) {
        Pair(local, pair.href, pair.uid, pair.remoteDigest, FileStamp{});
        outcomes_[local.line].keptLocalDigest = pair.localDigest;
        plan_.messages.push_back(std::move(message));
    }

    void TakeNewRemote(Remote& remote) {
        remote.claimed = true;
        Load(remote);
        // The same identity on both sides: one event, whatever its details.
        if (Local* local = remote.uid.empty() ? nullptr : FindLocal(remote.uid)) {
            local->claimed = true;
            if (!remote.entry) {
                plan_.messages.push_back(Quoted(local->record) + " is kept here, but " +
                                         remote.item->href + ": " + remote.problem);
                return;
            }
            PairNew(*local, remote);
            return;
        }
        if (!remote.entry) {
            plan_.messages.push_back("not taken over: " +
                                     (remote.leftOut ? LeftOutAdvice(remote)
                                                     : remote.item->href + ": " + remote.problem));
            return;
        }
        // An event already there that was never synced: paired by what it shows.
        if (byKey_.empty()) {
            for (std::size_t i = 0; i < locals_.size(); ++i) {
                byKey_.emplace(locals_[i].key, i);
            }
        }
        const auto [first, last] = byKey_.equal_range(KeyOf(remote.entry->record));
        for (auto it = first; it != last; ++it) {
            Local& candidate = locals_[it->second];
            if (candidate.claimed || candidate.refusal || HasItem(candidate.id)) {
                continue;
            }
            candidate.claimed = true;
            if (candidate.id.empty() && !UsedId(remote.uid)) {
                GiveId(candidate, remote.uid);
            } else if (candidate.id.empty()) {
                GiveId(candidate, NewEventId());
            }
            PairNew(candidate, remote);
            return;
        }
        Add(remote, IdForNewLine(remote));
        ++plan_.addedHere;
    }

    // Whether a vdir item has the UID: such a line waits for its own item.
    bool HasItem(const std::string& id) const { return !id.empty() && remoteUids_.count(id) != 0; }

    void PairNew(Local& local, const Remote& remote) {
        if (local.digest == RemoteContent(remote)) {
            Pair(local, remote.item->href, remote.uid, remote.digest, TrustedStamp(remote));
            return;
        }
        if (local.refusal) {
            plan_.messages.push_back("not synced: " + Quoted(local.record) + ": " + *local.refusal);
            return;
        }
        Write(local, remote.item->href, remote.uid, BytesOf(remote));
        ++plan_.changedThere;
        plan_.messages.push_back(Quoted(local.record) +
                                 " was on both sides with different details: this side's "
                                 "version was written to the vdir");
    }

    static EventIdentity IdentityOf(const EventRecord& record, const std::string& id) {
        return EventIdentity{record.number, CivilDate{record.year, record.month, record.day},
                             record.title, NotifyKindOfWord(record.notifyWord), id};
    }

    void Finish() {
        std::vector<EventIdentity> removals;
        std::vector<EventChange> changes;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Outcome& outcome = outcomes_[i];
            // A line found by its id when it had one as read, else by what it shows.
            const std::string readId = locals_[i].idGiven ? "" : locals_[i].id;
            if (outcome.removed) {
                removals.push_back(IdentityOf(lines_[i], readId));
            } else if (outcome.changed) {
                // The items the line had and no longer has (schedule items the vdir took out).
                std::vector<std::string> dropped;
                for (const DetailItem& item : DetailItems(lines_[i].extras)) {
                    if (!item.key.empty() && !DetailItemValue(outcome.line.extras, item.key)) {
                        dropped.emplace_back(item.key);
                    }
                }
                changes.push_back(
                    EventChange{IdentityOf(lines_[i], readId), outcome.line, std::move(dropped)});
            }
        }
        std::vector<const Outcome*> added;
        for (const Outcome& outcome : added_) {
            added.push_back(&outcome);
        }
        for (const std::size_t index : copies_) {
            added.push_back(&outcomes_[index]);
        }
        std::stable_sort(added.begin(), added.end(), [](const Outcome* a, const Outcome* b) {
            return std::tie(a->line.startDayNumber, a->dayOrder, a->id) <
                   std::tie(b->line.startDayNumber, b->dayOrder, b->id);
        });
        for (const Outcome* outcome : added) {
            changes.push_back(EventChange{std::nullopt, outcome->line, {}});
        }
        plan_.eventFileBytes = input_.eventFileBytes;
        if (!removals.empty() || !changes.empty()) {
            auto applied = ApplyEvents(input_.eventFileBytes, removals, changes);
            if (applied) {
                plan_.eventFileBytes = std::move(*applied);
            }
        }
        plan_.eventFileBytes = WithEventIds(plan_.eventFileBytes);
        plan_.eventFileChanged = plan_.eventFileBytes != input_.eventFileBytes;

        // Each pair with the line as it now reads, found by its id.
        const std::map<std::string, std::uint64_t> digests =
            DigestsById(ParseEventFile(plan_.eventFileBytes).records);
        auto pairOf = [&](const Outcome& outcome) {
            if (outcome.removed || !outcome.href) {
                return;
            }
            const auto found = digests.find(outcome.id);
            if (found == digests.end()) {
                return;
            }
            plan_.pairs.push_back(SyncPair{outcome.id,
                                           *outcome.href,
                                           outcome.uid,
                                           outcome.keptLocalDigest.value_or(found->second),
                                           outcome.remoteDigest,
                                           outcome.itemStamp,
                                           {},
                                           0});
        };
        for (const Outcome& outcome : outcomes_) {
            pairOf(outcome);
        }
        for (const Outcome& outcome : added_) {
            pairOf(outcome);
        }
        // In one order whatever the sides' orders were, so that a sync with nothing to do
        // leaves the state file as it was.
        std::sort(plan_.pairs.begin(), plan_.pairs.end(),
                  [](const SyncPair& a, const SyncPair& b) { return a.href < b.href; });
    }

    const SyncInput& input_;
    std::vector<EventRecord> lines_;
    std::vector<Local> locals_;
    std::vector<Remote> remotes_;
    std::vector<Outcome> outcomes_;  // one per record of lines_, then the kept copies
    std::vector<std::size_t> copies_;
    std::vector<Outcome> added_;
    std::set<std::string> usedHrefs_;
    // Indexes of the above, so that a sync of many events costs no more than its reading.
    std::unordered_map<std::string, std::size_t> localById_;          // into locals_
    std::unordered_multimap<std::uint64_t, std::size_t> withoutId_;   // by digest
    std::multimap<EventKey, std::size_t> byKey_;                      // built when first needed
    std::map<std::pair<EventKey, int>, std::size_t> byOldKey_;        // likewise
    std::unordered_map<std::string_view, std::size_t> remoteByHref_;  // into remotes_
    std::unordered_set<std::string> remoteUids_;
    std::unordered_set<std::string> addedIds_;
    SyncPlan plan_;
};

std::optional<std::uint64_t> ParseCount(std::string_view text) {
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// A pair of the first form: it names its line by date, title, kind and place among
// look-alikes, and has no id.
Result<SyncPair> ParseOldPair(const std::vector<std::string_view>& fields) {
    if (fields.size() != 11) {
        return Failure{"a pair has " + std::to_string(fields.size()) + " fields, not 11"};
    }
    SyncPair pair;
    const auto href = Unhex(fields[1]);
    const auto uid = Unhex(fields[2]);
    const auto title = Unhex(fields[7]);
    const auto year = ParseWholeNumber(fields[3]);
    const auto month = ParseWholeNumber(fields[4]);
    const auto day = ParseWholeNumber(fields[5]);
    const auto kind = ParseWholeNumber(fields[6]);
    const auto occurrence = ParseWholeNumber(fields[8]);
    const auto local = ParseDigest(fields[9]);
    const auto remote = ParseDigest(fields[10]);
    if (!href || !uid || !title || !local || !remote) {
        return Failure{"a pair has a field that does not read"};
    }
    if (!year || !month || !day || !kind || !occurrence || *month < 1 || *month > 12 || *day < 1 ||
        *day > 31 || *kind < 0 || *kind > 3 || *occurrence < 1 || *occurrence > 1000000 ||
        *year < 0 || *year > 9999) {
        return Failure{"a pair has a date, kind or count out of range"};
    }
    pair.href = *href;
    pair.uid = *uid;
    pair.oldKey = EventKey{static_cast<int>(*year), static_cast<int>(*month),
                           static_cast<int>(*day), *title, static_cast<NotifyKind>(*kind)};
    pair.oldOccurrence = static_cast<int>(*occurrence);
    pair.localDigest = *local;
    pair.remoteDigest = *remote;
    return pair;
}

// A pair of the second form, or of the third with the item's stamp after the digests.
Result<SyncPair> ParsePair(const std::vector<std::string_view>& fields, int form) {
    const std::size_t count = form == 2 ? 6 : 9;
    if (fields.size() != count) {
        return Failure{"a pair has " + std::to_string(fields.size()) + " fields, not " +
                       std::to_string(count)};
    }
    SyncPair pair;
    const auto id = Unhex(fields[1]);
    const auto href = Unhex(fields[2]);
    const auto uid = Unhex(fields[3]);
    const auto local = ParseDigest(fields[4]);
    const auto remote = ParseDigest(fields[5]);
    if (!id || !href || !uid || !local || !remote) {
        return Failure{"a pair has a field that does not read"};
    }
    if (id->empty()) {
        return Failure{"a pair has no id"};
    }
    if (form > 2) {
        // The modification time may lie before 1970.
        const bool before = fields[7].starts_with('-') && fields[7] != "-0";
        const auto size = ParseCount(fields[6]);
        const auto modified = ParseCount(fields[7].substr(before ? 1 : 0));
        const auto inode = ParseCount(fields[8]);
        if (!size || !modified || !inode || *modified > static_cast<std::uint64_t>(INT64_MAX)) {
            return Failure{"a pair has a stamp that does not read"};
        }
        const auto magnitude = static_cast<std::int64_t>(*modified);
        pair.itemStamp = FileStamp{*size, before ? -magnitude : magnitude, *inode};
    }
    pair.id = *id;
    pair.href = *href;
    pair.uid = *uid;
    pair.localDigest = *local;
    pair.remoteDigest = *remote;
    return pair;
}

Result<SyncPair> ParsePairLine(const std::vector<std::string_view>& fields, int form) {
    const bool old = form == 1 || fields[0] == "oldpair";
    auto pair = old ? ParseOldPair(fields) : ParsePair(fields, form);
    if (!pair) {
        return pair;
    }
    // Any name the listing gave, but never one that leads out of the vdir.
    if (!IsItemName(pair->href) ||
        pair->href.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        return Failure{"a pair names no item"};
    }
    return pair;
}

}  // namespace

bool IsItemName(const std::string& name) {
    // The length test asks for something before the extension: "a.ics" passes. Names with a
    // leading dot are left out as hidden.
    return name.size() > 4 && name.front() != '.' && name.ends_with(".ics");
}

std::string ItemNameOfUid(const std::string& uid) {
    const bool plain = !uid.empty() && uid.size() <= 200 && uid.front() != '.' &&
                       std::all_of(uid.begin(), uid.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '@' || c == '.' || c == '_' ||
                                  c == '-';
                       });
    if (plain) {
        return uid + ".ics";
    }
    return "uid-" + DigestText(ContentDigest(uid)) + ".ics";
}

Result<std::string> ReadVdirItem(const std::string& path, FileStamp* stamp) {
    auto file = ReadableFile::Open(path);
    if (!file) {
        return file.GetFailure();
    }
    if (stamp != nullptr) {
        *stamp = file->Stamp();
    }
    // One byte past the bound is enough for the reading to refuse the item as too large.
    std::string bytes(std::min<std::uint64_t>(file->Size(), kItemByteLimit) + 1, '\0');
    std::size_t length = 0;
    for (;;) {
        if (length == bytes.size()) {
            if (length > kItemByteLimit) {
                break;
            }
            bytes.resize(std::min(bytes.size() * 2, kItemByteLimit + 1));
        }
        auto read = file->ReadAt(length, bytes.data() + length, bytes.size() - length);
        if (!read) {
            return read.GetFailure();
        }
        if (*read == 0) {
            break;
        }
        length += *read;
    }
    bytes.resize(length);
    return bytes;
}

Result<std::vector<VdirItem>> ListVdir(const std::string& vdir) {
    std::error_code error;
    if (!std::filesystem::is_directory(vdir, error)) {
        return Failure{"the vdir " + MessageText(vdir) + " is not a folder"};
    }
    std::vector<VdirItem> items;
    for (std::filesystem::directory_iterator it(vdir, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!IsItemName(name) || !it->is_regular_file(error)) {
            continue;
        }
        auto stamp = StampOfFile(it->path().string());
        if (!stamp) {
            // An item that cannot be read must not pass for one that was deleted.
            return stamp.GetFailure();
        }
        items.push_back(VdirItem{std::move(name), {}, *stamp, false});
    }
    if (error) {
        return Failure{"cannot list " + MessageText(vdir) + ": " + error.message(), error.value()};
    }
    std::sort(items.begin(), items.end(),
              [](const VdirItem& a, const VdirItem& b) { return a.href < b.href; });
    return items;
}

Result<std::vector<VdirItem>> ReadVdir(const std::string& vdir) {
    auto items = ListVdir(vdir);
    if (!items) {
        return items;
    }
    const std::filesystem::path folder(vdir);
    for (VdirItem& item : *items) {
        auto bytes = ReadVdirItem((folder / item.href).string(), &item.stamp);
        if (!bytes) {
            return bytes.GetFailure();
        }
        item.bytes = std::move(*bytes);
        item.read = true;
    }
    return items;
}

std::string FormatSyncState(const std::vector<SyncState>& states) {
    std::string text = std::string(kStateHeaders[kStateForm - 1]) + "\n";
    for (const SyncState& state : states) {
        text += "vdir\t" + Hex(state.vdir) + "\n";
        for (const SyncPair& pair : state.pairs) {
            if (pair.id.empty()) {
                const EventKey& key = pair.oldKey;
                text += "oldpair\t" + Hex(pair.href) + "\t" + Hex(pair.uid) + "\t" +
                        std::to_string(key.year) + "\t" + std::to_string(key.month) + "\t" +
                        std::to_string(key.day) + "\t" +
                        std::to_string(static_cast<int>(key.kind)) + "\t" + Hex(key.title) + "\t" +
                        std::to_string(pair.oldOccurrence) + "\t" + DigestText(pair.localDigest) +
                        "\t" + DigestText(pair.remoteDigest) + "\n";
                continue;
            }
            text += "pair\t" + Hex(pair.id) + "\t" + Hex(pair.href) + "\t" + Hex(pair.uid) + "\t" +
                    DigestText(pair.localDigest) + "\t" + DigestText(pair.remoteDigest) + "\t" +
                    std::to_string(pair.itemStamp.size) + "\t" +
                    std::to_string(pair.itemStamp.modifiedNs) + "\t" +
                    std::to_string(pair.itemStamp.inode) + "\n";
        }
    }
    return text;
}

ParsedSyncState ParseSyncState(std::string_view bytes) {
    ParsedSyncState parsed;
    auto refuse = [&parsed](int lineNumber, const std::string& reason) {
        parsed.states.clear();
        parsed.refusal = "line " + std::to_string(lineNumber) + ": " + reason;
        return parsed;
    };
    std::size_t start = 0;
    int lineNumber = 0;
    int form = 0;
    std::set<std::string> ids, hrefs;
    std::set<std::pair<EventKey, int>> oldKeys;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        const std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (lineNumber == 1) {
            for (int i = 0; i < kStateForm; ++i) {
                if (line == kStateHeaders[i]) {
                    form = i + 1;
                }
            }
            if (form == 0) {
                return refuse(1, "not a sync state file");
            }
            continue;
        }
        if (line.empty()) {
            continue;
        }
        const auto fields = Fields(line);
        if (fields[0] == "vdir") {
            const auto path = fields.size() == 2 ? Unhex(fields[1]) : std::nullopt;
            if (!path || path->empty() || path->front() != '/') {
                return refuse(lineNumber, "a vdir line names no folder");
            }
            parsed.states.push_back(SyncState{*path, {}});
            ids.clear();
            hrefs.clear();
            oldKeys.clear();
            continue;
        }
        if ((fields[0] != "pair" && (fields[0] != "oldpair" || form < 3)) ||
            parsed.states.empty()) {
            return refuse(lineNumber, "not a vdir or pair line");
        }
        auto pair = ParsePairLine(fields, form);
        if (!pair) {
            return refuse(lineNumber, pair.Error());
        }
        // One event or one item paired twice would look like a deletion.
        if (!hrefs.insert(pair->href).second ||
            (pair->id.empty() ? !oldKeys.insert({pair->oldKey, pair->oldOccurrence}).second
                              : !ids.insert(pair->id).second)) {
            return refuse(lineNumber, "an event or item is paired twice");
        }
        parsed.states.back().pairs.push_back(std::move(*pair));
    }
    if (lineNumber == 0) {
        return refuse(1, "the file is empty");
    }
    return parsed;
}

SyncPlan PlanSync(const SyncInput& input) {
    return Planner(input).Plan();
}

Result<SyncReport> SyncWithVdir(const std::string& dataDirectory, const std::string& vdir,
                                std::time_t stamp) {
    std::error_code error;
    auto items = ListVdir(vdir);
    if (!items) {
        return items.GetFailure();
    }
    // One folder has one name in the state file, however it was written this time.
    const std::string vdirPath = std::filesystem::canonical(vdir, error).string();
    if (error) {
        return Failure{"cannot resolve " + MessageText(vdir) + ": " + error.message(),
                       error.value()};
    }
    // A save cut short before its rename leaves its file as the temporary: put it in place
    // first, as the programs do when they start.
    const LeftoverReport leftover = RecoverInterruptedSave(dataDirectory);
    if (leftover.outcome == LeftoverOutcome::Failed) {
        return Failure{leftover.error};
    }
    // The bytes stay: the plan rewrites the file from them.
    std::size_t eventsRead = 0;
    EventFileReading reading;
    reading.snapshot = true;
    reading.keepBytes = [](std::uint64_t) { return true; };
    reading.onEvent = [&eventsRead](std::size_t, const EventLineView&) { ++eventsRead; };
    auto eventFile = ReadEventFile(dataDirectory, reading);
    if (!eventFile) {
        return eventFile.GetFailure();
    }
    const std::string& eventPath = eventFile->path;
    const EventFileSnapshot snapshot = eventFile->source;
    const std::string statePath = FindDataFile(dataDirectory, kSyncStateFileName);
    std::vector<SyncState> states;
    std::string stateText;
    std::string stateRefusal;
    if (auto stateBytes = ReadWholeFile(statePath)) {
        stateText = std::move(*stateBytes);
        ParsedSyncState parsed = ParseSyncState(stateText);
        states = std::move(parsed.states);
        stateRefusal = std::move(parsed.refusal);
    } else if (stateBytes.ErrorNumber() != ENOENT) {
        return stateBytes.GetFailure();
    }
    auto state = std::find_if(states.begin(), states.end(),
                              [&](const SyncState& s) { return s.vdir == vdirPath; });
    if (state == states.end()) {
        states.push_back(SyncState{vdirPath, {}});
        state = states.end() - 1;
    }
    // What a sync cut short left of its temporaries (only its own: a name it writes, and a
    // writer no longer running).
    const std::string stateName = std::filesystem::path(statePath).filename().string();
    RemoveStaleTemporaries(DirectoryOfPath(statePath), [&stateName](std::string_view name) {
        return name == stateName || name == kSyncStateFileName;
    });
    RemoveStaleTemporaries(vdirPath,
                           [](std::string_view name) { return IsItemName(std::string(name)); });

    // An item is read only when its file is not the one its pair was made with.
    const std::filesystem::path folder(vdirPath);
    {
        std::unordered_map<std::string_view, FileStamp> stamps;
        for (const SyncPair& pair : state->pairs) {
            stamps.emplace(pair.href, pair.itemStamp);
        }
        for (VdirItem& item : *items) {
            const auto known = stamps.find(item.href);
            if (known != stamps.end() && known->second.Known() && known->second == item.stamp) {
                continue;
            }
            auto read = ReadVdirItem((folder / item.href).string(), &item.stamp);
            if (!read) {
                return read.GetFailure();
            }
            item.bytes = std::move(*read);
            item.read = true;
        }
    }
    // A side that is empty now but had events at the last sync is far more often a wrong
    // or unmounted folder than a deletion of everything.
    if (!state->pairs.empty() && items->empty()) {
        return Failure{"the vdir " + MessageText(vdirPath) + " is empty but held " +
                       std::to_string(state->pairs.size()) +
                       " events at the last sync; nothing was changed (to start afresh, "
                       "delete " +
                       MessageText(statePath) + ")"};
    }
    // The calendar takes the event file away with its last event. A file that is there but
    // holds nothing readable was not left so by a save: it is damaged, not emptied.
    if (!state->pairs.empty() && eventsRead == 0 && !eventFile->skippedLines.empty()) {
        return Failure{"the event file " + MessageText(eventPath) +
                       " has no event it can read but had " + std::to_string(state->pairs.size()) +
                       " at the last sync; nothing was changed (" +
                       SkippedLinesNotice(eventPath, eventFile->skippedLines) + ")"};
    }
    // The state's pairs of this vdir go to the plan, and come back from it.
    SyncInput input{
        std::move(eventFile->bytes), std::move(*items), std::move(state->pairs), stamp,
        [&folder](const VdirItem& item) { return ReadVdirItem((folder / item.href).string()); }};

    SyncReport report;
    report.plan = PlanSync(input);
    SyncPlan& plan = report.plan;
    if (!plan.readFailure.empty()) {
        return Failure{plan.readFailure};
    }
    if (!stateRefusal.empty()) {
        plan.messages.insert(plan.messages.begin(),
                             MessageText(statePath) + " does not hold together (" + stateRefusal +
                                 "): it is replaced, and this sync paired events by identity "
                                 "alone");
    }
    // The three stores change in this order, and each step is one a rerun would make again
    // from what the steps before it left: the event file first (it holds every id an item
    // is named after), then the items, then the state.
    if (plan.eventFileChanged) {
        auto saved = ReplaceEventFile(dataDirectory, snapshot, plan.eventFileBytes);
        if (!saved) {
            return saved.GetFailure();
        }
        if (*saved != SaveOutcome::Written) {
            return Failure{"the event file " + MessageText(eventPath) +
                           " changed during the sync; nothing was changed, sync again"};
        }
        report.eventFileWritten = true;
    }
    // In batches, each flushed once (two flushes an item made a first sync of 50,000 events
    // take 40 s); each item is still replaced on its own, so a rerun finishes a batch cut short.
    std::unordered_map<std::string_view, FileStamp> written;
    constexpr std::size_t kBatch = 1000;
    for (std::size_t first = 0; first < plan.writes.size(); first += kBatch) {
        std::vector<std::pair<std::string, std::string>> batch;
        const std::size_t last = std::min(plan.writes.size(), first + kBatch);
        for (std::size_t i = first; i < last; ++i) {
            batch.emplace_back((folder / plan.writes[i].href).string(), plan.writes[i].bytes);
        }
        std::vector<FileStamp> stamps;
        if (const Status wrote = ReplaceFilesAtomically(batch, &stamps); !wrote) {
            return wrote.GetFailure();
        }
        for (std::size_t i = first; i < last; ++i) {
            written[plan.writes[i].href] = stamps[i - first];
        }
    }
    for (const std::string& href : plan.deletes) {
        if (const Status removed = RemoveFile((folder / href).string()); !removed) {
            return removed.GetFailure();
        }
    }
    state->pairs = plan.pairs;
    for (SyncPair& pair : state->pairs) {
        if (const auto found = written.find(pair.href); found != written.end()) {
            pair.itemStamp = found->second;
        }
    }
    const std::string newState = FormatSyncState(states);
    if (newState != stateText) {
        const Status saved = ReplaceFileAtomically(statePath, newState);
        if (!saved) {
            return saved.GetFailure();
        }
    }
    return report;
}

}  // namespace tallimo::core
