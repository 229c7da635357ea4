#include "core/calendar_exchange.h"

#include <map>
#include <string>

namespace tallimo::core {

NewEvents NewEventsOf(const std::vector<EventRecord>& existing,
                      const std::vector<CalendarEntry>& incoming) {
    std::map<EventKey, int> present;
    std::map<std::string, EventKey> byId;
    for (const EventRecord& record : existing) {
        ++present[KeyOf(record)];
        if (const std::string id = EventId(record); !id.empty()) {
            byId.emplace(id, KeyOf(record));
        }
    }
    NewEvents result;
    for (const CalendarEntry& entry : incoming) {
        // An event that has been here is there, however it was changed since.
        const std::string id = EventId(entry.record);
        if (const auto found = id.empty() ? byId.end() : byId.find(id); found != byId.end()) {
            int& count = present[found->second];
            count = count > 0 ? count - 1 : 0;
            byId.erase(found);
            ++result.alreadyThere;
            continue;
        }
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
