/*
 * Tallies the existing records by key; each incoming entry then uses up one match or, with none
 * left, is added.
 */
#include "core/calendar_exchange.h"

#include <map>

namespace tallimo::core {

NewEvents NewEventsOf(const std::vector<EventRecord>& existing,
                      const std::vector<CalendarEntry>& incoming) {
    std::map<EventKey, int> present;
    for (const EventRecord& record : existing) {
        ++present[KeyOf(record)];
    }
    NewEvents result;
    for (const CalendarEntry& entry : incoming) {
        // A key not yet present is inserted with count 0, so its entry takes the adding branch.
        int& count = present[KeyOf(entry.record)];
        if (count > 0) {
            --count;
            ++result.alreadyThere;
        } else {
            result.added.push_back(entry.record);
        }
    }
    return result;
}

}  // namespace tallimo::core
