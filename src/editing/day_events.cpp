#include "editing/day_events.h"

#include <algorithm>

#include "common/due_texts.h"

namespace tallimo::editing {
namespace {

// A whole day's event before any time of day.
int TimeKey(const std::string& title) {
    const std::optional<TitleTime> time = TimeOfTitle(title);
    return time ? time->start : -1;
}

}  // namespace

std::vector<std::int32_t> PanelOrderOfDay(const calendar::OccurrenceTables& tables, int month,
                                          int day, int year) {
    struct Keyed {
        int key;
        std::int32_t entry;
    };
    std::vector<Keyed> keyed;
    for (int slot = 1; slot <= kPanelSlots; ++slot) {
        const std::int32_t entry = tables.SlotEntry(month, day, year, slot);
        if (entry <= 0 || static_cast<std::size_t>(entry) >= tables.eventTitles.size()) {
            break;
        }
        keyed.push_back({TimeKey(tables.eventTitles[static_cast<std::size_t>(entry)]), entry});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::vector<std::int32_t> entries;
    for (const Keyed& k : keyed) {
        entries.push_back(k.entry);
    }
    return entries;
}

DayEvents EventsOfDay(const calendar::OccurrenceTables& tables, int month, int day, int year) {
    DayEvents events;
    const std::vector<std::int32_t> entries = PanelOrderOfDay(tables, month, day, year);
    for (std::size_t row = 0; row < entries.size(); ++row) {
        const auto entry = static_cast<std::size_t>(entries[row]);
        events.lists.titles[row] = tables.eventTitles[entry];
        events.lists.details[row] = tables.eventDetails[entry];
        events.stored[row] = StoredEventOfEntry(tables, entries[row]);
    }
    return events;
}

}  // namespace tallimo::editing
