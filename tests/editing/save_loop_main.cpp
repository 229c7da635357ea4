// Saves in a data directory for ever (or once), the way the programs do: a test kills it at
// random moments, or at every step under strace, and checks the file it leaves.
//   events          adds a row to 10 May 2026, or deletes it again when it is there
//   only-event      saves the only event, then deletes it (the event file comes and goes)
//   notice-options  the notice program's options save, the last shown date toggled
//   calendar-options the calendar's options save, the command word toggled
// With "once" after the directory: one pass, then the program ends.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calendar/tables/occurrences.h"
#include "common/options_file.h"
#include "core/event_store.h"
#include "editing/event_store.h"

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
    if (mode == "events" || mode == "only-event") {
        core::RecoverInterruptedSave(dataDirectory);
    }
    for (;;) {
        Status done;
        if (mode == "events") {
            done = AddOrDeleteRow(dataDirectory, 2);
        } else if (mode == "only-event") {
            done = AddOrDeleteRow(dataDirectory, 1);
        } else if (mode == "notice-options") {
            done = ToggleNoticeOptions(dataDirectory);
        } else if (mode == "calendar-options") {
            done = ToggleCalendarOptions(dataDirectory);
        } else {
            std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
            return 2;
        }
        if (!done) {
            std::fprintf(stderr, "%s\n", done.Error().c_str());
            return 1;
        }
        if (once) {
            return 0;
        }
    }
}
