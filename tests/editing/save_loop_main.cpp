// Saves and deletes events in a data directory for ever, the way the calendar's event
// editor does: a test kills it at random moments and checks the event file it leaves.
// Each pass adds a row to 10 May 2026, or deletes it again when it is there.

#include <cstdio>
#include <string>
#include <vector>

#include "calendar/tables/occurrences.h"
#include "editing/event_store.h"

int main(int argc, char** argv) {
    using namespace tallimo;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATADIR/\n", argv[0]);
        return 2;
    }
    const std::string dataDirectory = argv[1];
    core::RecoverInterruptedSave(dataDirectory);
    calendar::OccurrenceTables tables;
    for (;;) {
        calendar::ExpandOccurrences(tables, dataDirectory, 2026);
        const editing::StoredEvent second = editing::StoredEventInSlot(tables, 5, 10, 2026, 2);
        Result<editing::StoreOutcome> outcome = editing::StoreOutcome::Written;
        if (second.entry != 0) {
            outcome = editing::DeleteFromEventFile(dataDirectory, tables.source, second);
        } else {
            std::vector<std::string> values(16);
            values[4] = "Added by the save loop";
            values[5] = "Work";
            values[6] = "3";
            values[7] = "Weekly";
            outcome = editing::SaveEventFile(
                dataDirectory, tables.source,
                editing::BuildPendingEntries(
                    values, editing::StoredEventsOfDay(tables, 5, 10, 2026), 5, 10, 2026));
        }
        if (!outcome) {
            std::fprintf(stderr, "%s\n", outcome.Error().c_str());
            return 1;
        }
    }
}
