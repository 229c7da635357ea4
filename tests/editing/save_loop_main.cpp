// Saves in a data directory for ever (or once), the way the programs do: a test kills it at
// random moments, or at every step under strace, and checks the file it leaves.
//   events          adds a row to 10 May 2026, or deletes it again when it is there
//   only-event      saves the only event, then deletes it (the event file comes and goes)
//   notice-options  the notice program's options save, the last shown date toggled
//   calendar-options the calendar's options save, the command word toggled
//   add-events      adds a new event each pass, titled TAG and the pass's number, on a day
//                   of its own; a save that finds the file changed reads it again and retries
//   notice-settings the notice program's options save, sound on and off in turn, ending on
//   hold-lock       takes the data directory's lock and keeps it until killed
// With "once" after the directory: one pass, then the program ends; with a number, that many
// passes (add-events takes a tag after the number).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calendar/tables/occurrences.h"
#include "common/options_file.h"
#include "core/event_store.h"
#include "editing/panel_changes.h"
#include "platform/files.h"

namespace {

using namespace tallimo;

Status AddOrDeleteRow(const std::string& dataDirectory, int slot) {
    calendar::OccurrenceTables tables;
    calendar::ExpandOccurrences(tables, dataDirectory, 2026);
    const editing::StoredEvent stored = editing::StoredEventInSlot(tables, 5, 10, 2026, slot);
    Result<editing::StoreOutcome> outcome = editing::StoreOutcome::Written;
    if (stored.entry != 0) {
        outcome = editing::DeleteFromEventFile(dataDirectory, tables.source, stored);
    } else {
        std::vector<std::string> values(16);
        const auto first = static_cast<std::size_t>(4 * (slot - 1));
        values[first] = "Added by the save loop";
        values[first + 1] = "Work";
        values[first + 2] = "3";
        values[first + 3] = "Weekly";
        outcome = editing::SaveEventFile(
            dataDirectory, tables.source,
            editing::BuildPendingEntries(values, editing::StoredEventsOfDay(tables, 5, 10, 2026), 5,
                                         10, 2026));
    }
    return outcome ? Status() : outcome.GetFailure();
}

Status AddEvent(const std::string& dataDirectory, int pass, const std::string& tag) {
    const int month = 1 + pass / 28 % 12;
    const int day = 1 + pass % 28;
    const int year = 2026 + pass / (28 * 12);
    for (;;) {
        calendar::OccurrenceTables tables;
        calendar::ExpandOccurrences(tables, dataDirectory, 2026);
        const auto stored = editing::StoredEventsOfDay(tables, month, day, year);
        std::size_t slot = 0;
        while (slot < stored.size() && stored[slot].Exists()) {
            ++slot;
        }
        std::vector<std::string> values(16);
        values[4 * slot] = tag + " " + std::to_string(pass);
        const auto outcome =
            editing::SaveEventFile(dataDirectory, tables.source,
                                   editing::BuildPendingEntries(values, stored, month, day, year));
        if (!outcome) {
            return outcome.GetFailure();
        }
        if (*outcome == editing::StoreOutcome::Written) {
            return Status();
        }
    }
}

// Sound on for the last pass of `passes`, off for the one before, and so on.
Status SetNoticeSound(const std::string& dataDirectory, int pass, int passes) {
    Result<OptionsFile> options = LoadOptions(dataDirectory);
    if (!options) {
        return options.GetFailure();
    }
    const bool on = (passes - 1 - pass) % 2 == 0;
    SetSetting(options->settings, on ? 8 : 7, -1);  // OptSoundOn, OptSoundOff
    return SaveOptions(*options);
}

Status ToggleNoticeOptions(const std::string& dataDirectory) {
    Result<OptionsFile> options = LoadOptions(dataDirectory);
    if (!options) {
        return options.GetFailure();
    }
    options->lastShownDate = options->lastShownDate == "12-21-2026" ? "12-22-2026" : "12-21-2026";
    return SaveOptions(*options);
}

Status ToggleCalendarOptions(const std::string& dataDirectory) {
    Result<OptionsHead> head = ReadOptionsHead(dataDirectory);
    if (!head) {
        return head.GetFailure();
    }
    head->dataDirectory = dataDirectory;
    head->commandWord = head->commandWord.empty() ? "OPTIONS" : "";
    return SaveOptionsHead(*head);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MODE DATADIR/ [once]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::string dataDirectory = argv[2];
    const bool once = argc > 3 && std::strcmp(argv[3], "once") == 0;
    const int passes = once ? 1 : argc > 3 ? std::atoi(argv[3]) : -1;
    const std::string tag = argc > 4 ? argv[4] : "";
    if (mode == "hold-lock") {
        auto lock = DataDirectoryLock::Acquire(dataDirectory);
        if (!lock) {
            return 1;
        }
        for (;;) {
            ::pause();
        }
    }
    if (mode == "events" || mode == "only-event") {
        core::RecoverInterruptedSave(dataDirectory);
    }
    for (int pass = 0; passes < 0 || pass < passes; ++pass) {
        Status done;
        if (mode == "events") {
            done = AddOrDeleteRow(dataDirectory, 2);
        } else if (mode == "only-event") {
            done = AddOrDeleteRow(dataDirectory, 1);
        } else if (mode == "notice-options") {
            done = ToggleNoticeOptions(dataDirectory);
        } else if (mode == "calendar-options") {
            done = ToggleCalendarOptions(dataDirectory);
        } else if (mode == "add-events") {
            done = AddEvent(dataDirectory, pass, tag);
        } else if (mode == "notice-settings") {
            done = SetNoticeSound(dataDirectory, pass, passes);
        } else {
            std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
            return 2;
        }
        if (!done) {
            std::fprintf(stderr, "%s\n", done.Error().c_str());
            return 1;
        }
    }
    return 0;
}
