#include "core/vdir_sync.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "common/event_file.h"
#include "common/number_text.h"
#include "core/event_reader.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo::core {
namespace {

constexpr const char* kStateHeader = "tallimo sync state 1";

std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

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
        value = (value << 8) | static_cast<unsigned char>(c);
    }
    return value;
}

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

std::uint64_t LocalDigest(const EventRecord& record) {
    EventRecord unnumbered = record;
    unnumbered.number = 0;
    // The id is given at a save, so it is no change of the event's.
    RemoveDetailItem(unnumbered.extras, kIdKey);
    return ContentDigest(FormatEventLine(unnumbered));
}

std::string Quoted(const EventRecord& record) {
    return "\"" + Cp437ToUtf8(record.title) + "\"";
}

// An event of the event file as the sync sees it.
struct Local {
    std::size_t line = 0;
    EventRecord record;
    EventKey key;
    int occurrence = 1;
    int dayOrder = 1;
    std::uint64_t digest = 0;
    std::string uid;  // derived
    std::optional<std::string> refusal;
    bool claimed = false;
};

// A file of the vdir as the sync sees it.
struct Remote {
    const VdirItem* item = nullptr;
    std::uint64_t digest = 0;
    std::optional<CalendarEntry> entry;
    std::string problem;  // why entry is empty
    bool claimed = false;
};

// An event of the event file after the sync, with the vdir item it is paired with.
struct Outcome {
    explicit Outcome(EventRecord event) : line(std::move(event)) {}
    EventRecord line;
    bool removed = false;
    std::optional<std::string> href;
    std::string uid;
    std::uint64_t remoteDigest = 0;
    std::optional<std::uint64_t> keptLocalDigest;  // a change here not yet taken over
    int dayOrder = 1;
};

class Planner {
  public:
    explicit Planner(const SyncInput& input) : input_(input) {
        lines_ = ParseEventFile(input.eventFileBytes).records;
        ReadLocals();
        ReadRemotes();
    }

    SyncPlan Plan() {
        for (const SyncPair& pair : input_.pairs) {
            FollowPair(pair);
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
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            outcomes_.push_back(Outcome{lines_[i]});
            const EventRecord* record = &lines_[i];
            Local local;
            local.line = i;
            local.record = *record;
            local.key = KeyOf(*record);
            local.occurrence = ++perKey[local.key];
            local.dayOrder = ++perDay[{record->year, record->month, record->day}];
            local.digest = LocalDigest(*record);
            local.uid = DerivedUid(*record, local.occurrence);
            local.refusal = ExportRefusalOf(*record);
            locals_.push_back(std::move(local));
        }
    }

    void ReadRemotes() {
        for (const VdirItem& item : input_.vdir) {
            usedHrefs_.insert(item.href);
            Remote remote;
            remote.item = &item;
            remote.digest = ContentDigest(item.bytes);
            auto contents = ReadCalendarText(item.bytes);
            if (!contents) {
                remote.problem = contents.Error();
            } else if (!contents->refused.empty()) {
                const RefusedEntry& refused = contents->refused.front();
                remote.problem = "\"" + refused.summary + "\" " + refused.reason;
            } else if (contents->entries.size() != 1) {
                remote.problem =
                    "holds " + std::to_string(contents->entries.size()) + " events, not one";
            } else {
                remote.entry = std::move(contents->entries.front());
            }
            remotes_.push_back(std::move(remote));
        }
    }

    Local* FindLocal(const EventKey& key, int occurrence) {
        for (Local& local : locals_) {
            if (!local.claimed && local.key == key && local.occurrence == occurrence) {
                return &local;
            }
        }
        return nullptr;
    }

    Remote* FindRemote(const std::string& href) {
        for (Remote& remote : remotes_) {
            if (!remote.claimed && remote.item->href == href) {
                return &remote;
            }
        }
        return nullptr;
    }

    void Pair(const Local& local, const std::string& href, const std::string& uid,
              std::uint64_t remoteDigest) {
        Outcome& outcome = outcomes_[local.line];
        outcome.href = href;
        outcome.uid = uid;
        outcome.remoteDigest = remoteDigest;
    }

    void Remove(const Local& local) { outcomes_[local.line].removed = true; }

    // The remote's event replaces the local one: in place on the same start day, else
    // taken out and merged in again by date.
    void Replace(const Local& local, const Remote& remote) {
        const EventRecord& record = remote.entry->record;
        if (record.startDayNumber == local.record.startDayNumber) {
            outcomes_[local.line].line = record;
            Pair(local, remote.item->href, remote.entry->uid, remote.digest);
        } else {
            Remove(local);
            Add(remote);
        }
    }

    void Add(const Remote& remote) {
        Outcome outcome{remote.entry->record};
        outcome.href = remote.item->href;
        outcome.uid = remote.entry->uid;
        outcome.remoteDigest = remote.digest;
        outcome.dayOrder = remote.entry->dayOrder;
        added_.push_back(std::move(outcome));
    }

    CalendarEntry EntryOf(const Local& local, const std::string& uid) const {
        return CalendarEntry{local.record, uid, local.dayOrder};
    }

    void Write(const Local& local, const std::string& href, const std::string& uid,
               std::string_view previous) {
        VdirItem item{href, ItemText(EntryOf(local, uid), input_.stamp, previous)};
        Pair(local, href, uid, ContentDigest(item.bytes));
        plan_.writes.push_back(std::move(item));
    }

    // A local event that no vdir item stands for becomes a new item.
    void Upload(Local& local, const char* why) {
        local.claimed = true;
        if (local.refusal) {
            plan_.messages.push_back("not synced: " + Quoted(local.record) + ": " + *local.refusal);
            return;
        }
        std::string uid = local.uid;
        for (int n = 2; usedHrefs_.count(uid + ".ics") != 0; ++n) {
            uid = local.uid + "-" + std::to_string(n);
        }
        usedHrefs_.insert(uid + ".ics");
        Write(local, uid + ".ics", uid, "");
        ++plan_.addedThere;
        if (*why != '\0') {
            plan_.messages.push_back(Quoted(local.record) + " " + why);
        }
    }

    void FollowPair(const SyncPair& pair) {
        Local* local = FindLocal(pair.key, pair.occurrence);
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
            if (!remoteChanged) {
                plan_.deletes.push_back(remote->item->href);
                ++plan_.deletedThere;
            } else if (remote->entry) {
                Add(*remote);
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
        if (!localChanged && !remoteChanged) {
            Pair(local, pair.href, pair.uid, pair.remoteDigest);
            return;
        }
        if (localChanged && !remoteChanged) {
            if (local.refusal) {
                KeepWaiting(local, pair,
                            "not synced: " + Quoted(local.record) + ": " + *local.refusal);
                return;
            }
            Write(local, pair.href, pair.uid, remote.item->bytes);
            ++plan_.changedThere;
            return;
        }
        if (!remote.entry) {
            KeepWaiting(local, pair, "not taken over: " + pair.href + ": " + remote.problem);
            return;
        }
        if (!localChanged || LocalDigest(remote.entry->record) == local.digest) {
            if (LocalDigest(remote.entry->record) != local.digest) {
                Replace(local, remote);
                ++plan_.changedHere;
            } else {
                Pair(local, pair.href, pair.uid, remote.digest);
            }
            return;
        }
        // Changed on both sides: the vdir's version comes here as an event of its own, and
        // this side's version goes to the vdir as a new item.
        Add(remote);
        ++plan_.addedHere;
        local.claimed = false;
        Upload(local, "was changed on both sides: both versions are kept, on both sides");
    }

    // A change that cannot be taken over yet: the pair stays as it was, so the next sync
    // sees the change again and says so again.
    void KeepWaiting(const Local& local, const SyncPair& pair, std::string message) {
        Pair(local, pair.href, pair.uid, pair.remoteDigest);
        outcomes_[local.line].keptLocalDigest = pair.localDigest;
        plan_.messages.push_back(std::move(message));
    }

    void TakeNewRemote(Remote& remote) {
        remote.claimed = true;
        if (!remote.entry) {
            plan_.messages.push_back("not taken over: " + remote.item->href + ": " +
                                     remote.problem);
            return;
        }
        const EventKey key = KeyOf(remote.entry->record);
        for (Local& candidate : locals_) {
            if (candidate.claimed || candidate.refusal || !(candidate.key == key)) {
                continue;
            }
            Local* local = &candidate;
            local->claimed = true;
            if (local->digest == LocalDigest(remote.entry->record)) {
                Pair(*local, remote.item->href, remote.entry->uid, remote.digest);
            } else {
                Write(*local, remote.item->href, remote.entry->uid, remote.item->bytes);
                ++plan_.changedThere;
                plan_.messages.push_back(
                    Quoted(local->record) +
                    " was on both sides with different details: this side's version was "
                    "written to the vdir");
            }
            return;
        }
        Add(remote);
        ++plan_.addedHere;
    }

    void Finish() {
        for (std::size_t i = 0; i < outcomes_.size(); ++i) {
            if (outcomes_[i].removed) {
                plan_.removals.push_back(IdentityOf(lines_[i]));
            } else if (!(outcomes_[i].line == lines_[i])) {
                plan_.changes.push_back(EventChange{IdentityOf(lines_[i]), outcomes_[i].line, {}});
            }
        }
        std::stable_sort(added_.begin(), added_.end(), [](const Outcome& a, const Outcome& b) {
            return std::tie(a.line.startDayNumber, a.dayOrder, *a.href) <
                   std::tie(b.line.startDayNumber, b.dayOrder, *b.href);
        });
        for (const Outcome& outcome : added_) {
            plan_.changes.push_back(EventChange{std::nullopt, outcome.line, {}});
        }
        plan_.eventFileBytes = input_.eventFileBytes;
        if (!plan_.removals.empty() || !plan_.changes.empty()) {
            auto applied = ApplyEvents(input_.eventFileBytes, plan_.removals, plan_.changes);
            if (applied) {
                plan_.eventFileBytes = std::move(*applied);
            }
        }

        // Pair each event of the new file with its item: events that read alike are paired
        // in file order.
        std::map<std::pair<EventKey, std::uint64_t>, std::vector<const Outcome*>> paired;
        for (const std::vector<Outcome>* list : {&outcomes_, &added_}) {
            for (const Outcome& outcome : *list) {
                if (!outcome.removed && outcome.href) {
                    paired[{KeyOf(outcome.line), LocalDigest(outcome.line)}].push_back(&outcome);
                }
            }
        }
        std::map<EventKey, int> perKey;
        for (const EventRecord& record : ParseEventFile(plan_.eventFileBytes).records) {
            const EventKey key = KeyOf(record);
            const int occurrence = ++perKey[key];
            auto found = paired.find({key, LocalDigest(record)});
            if (found == paired.end() || found->second.empty()) {
                continue;
            }
            const Outcome& outcome = *found->second.front();
            found->second.erase(found->second.begin());
            plan_.pairs.push_back(SyncPair{*outcome.href, outcome.uid, key, occurrence,
                                           outcome.keptLocalDigest.value_or(LocalDigest(record)),
                                           outcome.remoteDigest});
        }
    }

    static EventIdentity IdentityOf(const EventRecord& record) {
        return EventIdentity{record.number,
                             CivilDate{record.year, record.month, record.day},
                             record.title,
                             NotifyKindOfWord(record.notifyWord),
                             {}};
    }

    const SyncInput& input_;
    std::vector<EventRecord> lines_;
    std::vector<Local> locals_;
    std::vector<Remote> remotes_;
    std::vector<Outcome> outcomes_;  // one per record of lines_
    std::vector<Outcome> added_;
    std::set<std::string> usedHrefs_;
    SyncPlan plan_;
};

}  // namespace

bool IsItemName(const std::string& name) {
    return name.size() > 4 && name.front() != '.' && name.ends_with(".ics");
}

Result<std::vector<VdirItem>> ReadVdir(const std::string& vdir) {
    std::error_code error;
    if (!std::filesystem::is_directory(vdir, error)) {
        return Failure{"the vdir " + MessageText(vdir) + " is not a folder"};
    }
    std::vector<VdirItem> items;
    for (std::filesystem::directory_iterator it(vdir, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!IsItemName(name) || !it->is_regular_file(error)) {
            continue;
        }
        auto bytes = ReadWholeFile(it->path().string());
        if (!bytes) {
            // An item that cannot be read must not pass for one that was deleted.
            return bytes.GetFailure();
        }
        items.push_back(VdirItem{name, std::move(*bytes)});
    }
    if (error) {
        return Failure{"cannot list " + MessageText(vdir) + ": " + error.message(), error.value()};
    }
    std::sort(items.begin(), items.end(),
              [](const VdirItem& a, const VdirItem& b) { return a.href < b.href; });
    return items;
}

std::string FormatSyncState(const std::vector<SyncState>& states) {
    std::string text = std::string(kStateHeader) + "\n";
    for (const SyncState& state : states) {
        text += "vdir\t" + Hex(state.vdir) + "\n";
        for (const SyncPair& pair : state.pairs) {
            text += "pair\t" + Hex(pair.href) + "\t" + Hex(pair.uid) + "\t" +
                    std::to_string(pair.key.year) + "\t" + std::to_string(pair.key.month) + "\t" +
                    std::to_string(pair.key.day) + "\t" +
                    std::to_string(static_cast<int>(pair.key.kind)) + "\t" + Hex(pair.key.title) +
                    "\t" + std::to_string(pair.occurrence) + "\t" + DigestText(pair.localDigest) +
                    "\t" + DigestText(pair.remoteDigest) + "\n";
        }
    }
    return text;
}

std::vector<SyncState> ParseSyncState(std::string_view bytes) {
    std::vector<SyncState> states;
    std::size_t start = 0;
    bool first = true;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        const std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        if (first) {
            first = false;
            if (line != kStateHeader) {
                return {};
            }
            continue;
        }
        const auto fields = Fields(line);
        if (fields.size() == 2 && fields[0] == "vdir") {
            if (auto path = Unhex(fields[1])) {
                states.push_back(SyncState{*path, {}});
            }
            continue;
        }
        if (fields.size() != 11 || fields[0] != "pair" || states.empty()) {
            continue;
        }
        const auto href = Unhex(fields[1]);
        const auto uid = Unhex(fields[2]);
        const auto title = Unhex(fields[7]);
        const auto number = [](std::string_view text) { return ParseWholeNumber(text); };
        const auto year = number(fields[3]);
        const auto month = number(fields[4]);
        const auto day = number(fields[5]);
        const auto kind = number(fields[6]);
        const auto occurrence = number(fields[8]);
        const auto local = ParseDigest(fields[9]);
        const auto remote = ParseDigest(fields[10]);
        if (!href || !uid || !title || !year || !month || !day || !kind || *kind < 0 || *kind > 3 ||
            !occurrence || !local || !remote || !IsItemName(*href) ||
            href->find('/') != std::string::npos) {
            continue;
        }
        SyncPair pair;
        pair.href = *href;
        pair.uid = *uid;
        pair.key = EventKey{static_cast<int>(*year), static_cast<int>(*month),
                            static_cast<int>(*day), *title, static_cast<NotifyKind>(*kind)};
        pair.occurrence = static_cast<int>(*occurrence);
        pair.localDigest = *local;
        pair.remoteDigest = *remote;
        states.back().pairs.push_back(std::move(pair));
    }
    return states;
}

SyncPlan PlanSync(const SyncInput& input) {
    return Planner(input).Plan();
}

Result<SyncReport> SyncWithVdir(const std::string& dataDirectory, const std::string& vdir,
                                std::time_t stamp) {
    std::error_code error;
    auto items = ReadVdir(vdir);
    if (!items) {
        return items.GetFailure();
    }
    // One folder has one name in the state file, however it was written this time.
    const std::string vdirPath = std::filesystem::canonical(vdir, error).string();
    if (error) {
        return Failure{"cannot resolve " + MessageText(vdir) + ": " + error.message(),
                       error.value()};
    }
    const std::string eventPath = FindDataFile(dataDirectory, kEventFileName);
    auto eventBytes = ReadWholeFile(eventPath);
    if (!eventBytes && eventBytes.ErrorNumber() != ENOENT) {
        return eventBytes.GetFailure();
    }
    const std::string bytes = eventBytes ? *eventBytes : std::string();
    const EventFileSnapshot snapshot = SnapshotOf(eventBytes.Ok(), bytes);
    const std::string statePath = FindDataFile(dataDirectory, kSyncStateFileName);
    std::vector<SyncState> states;
    std::string stateText;
    if (auto stateBytes = ReadWholeFile(statePath)) {
        stateText = *stateBytes;
        states = ParseSyncState(stateText);
    } else if (stateBytes.ErrorNumber() != ENOENT) {
        return stateBytes.GetFailure();
    }
    auto state = std::find_if(states.begin(), states.end(),
                              [&](const SyncState& s) { return s.vdir == vdirPath; });
    if (state == states.end()) {
        states.push_back(SyncState{vdirPath, {}});
        state = states.end() - 1;
    }

    // A damaged state file must not pair one event or one item twice: the second pair
    // would look like a deletion.
    std::set<std::pair<EventKey, int>> seenEvents;
    std::set<std::string> seenItems;
    std::vector<SyncPair> pairs;
    for (const SyncPair& pair : state->pairs) {
        if (seenEvents.insert({pair.key, pair.occurrence}).second &&
            seenItems.insert(pair.href).second) {
            pairs.push_back(pair);
        }
    }
    state->pairs = pairs;
    SyncInput input{bytes, std::move(*items), pairs, stamp};
    // A side that is empty now but had events at the last sync is far more often a wrong
    // or unmounted folder than a deletion of everything.
    if (!state->pairs.empty() && input.vdir.empty()) {
        return Failure{"the vdir " + MessageText(vdirPath) + " is empty but held " +
                       std::to_string(state->pairs.size()) +
                       " events at the last sync; nothing was changed (to start afresh, "
                       "delete " +
                       MessageText(statePath) + ")"};
    }
    if (!state->pairs.empty() && ParseEventFile(bytes).records.empty()) {
        return Failure{"the event file " + MessageText(eventPath) + " has no events but had " +
                       std::to_string(state->pairs.size()) +
                       " at the last sync; nothing was changed (to start afresh, delete " +
                       MessageText(statePath) + ")"};
    }

    SyncReport report;
    report.plan = PlanSync(input);
    const SyncPlan& plan = report.plan;
    const std::vector<EventRecord> records = ParseEventFile(bytes).records;
    const bool withoutId = std::any_of(records.begin(), records.end(),
                                       [](const EventRecord& r) { return EventId(r).empty(); });
    if (!plan.removals.empty() || !plan.changes.empty() || withoutId) {
        auto saved = SaveEvents(dataDirectory, snapshot, plan.removals, plan.changes);
        if (!saved) {
            return saved.GetFailure();
        }
        if (*saved != SaveOutcome::Written) {
            return Failure{"the event file " + MessageText(eventPath) +
                           " changed during the sync; nothing was changed, sync again"};
        }
        report.eventFileWritten = true;
    }
    const std::filesystem::path folder(vdirPath);
    for (const VdirItem& item : plan.writes) {
        const Status written =
            ReplaceFileAtomically((folder / item.href).string(), item.bytes,
                                  (folder / ("." + item.href + ".tmp")).string());
        if (!written) {
            return written.GetFailure();
        }
    }
    for (const std::string& href : plan.deletes) {
        std::filesystem::remove(folder / href, error);
        if (error) {
            return Failure{
                "cannot delete " + MessageText((folder / href).string()) + ": " + error.message(),
                error.value()};
        }
    }
    state->pairs = plan.pairs;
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
