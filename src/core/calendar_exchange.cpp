/*
 * Sorts incoming calendar entries into new events and ones already on file. Both overloads share
 * one pass: existing records are indexed by id and counted by key, then each entry tries its id
 * first and its key second. A match uses up what it matched, so the order of entries matters.
 */
#include "core/calendar_exchange.h"

#include <map>
#include <string>
#include <type_traits>
#include <utility>

namespace tallimo::core {

namespace {

template <typename Incoming>
NewEvents NewEventsOfEntries(const std::vector<EventRecord>& existing, Incoming&& incoming) {
    std::map<EventKey, int> present;
    std::map<std::string, EventKey> byId;
    for (const EventRecord& record : existing) {
        ++present[KeyOf(record)];
        if (const std::string id = EventId(record); !id.empty()) {
            byId.emplace(id, KeyOf(record));
        }
    }
    NewEvents result;
    for (auto& entry : incoming) {
        // An event that has been here is there, however it was changed since.
        const std::string id = EventId(entry.record);
        if (const auto found = id.empty() ? byId.end() : byId.find(id); found != byId.end()) {
            // The id match also uses up one copy under the stored record's key, so that a later
            // entry without an id cannot claim the same line again. The count may already be 0 if
            // such an entry came first.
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
        } else if constexpr (std::is_const_v<std::remove_reference_t<decltype(entry)>>) {
            result.added.push_back(entry.record);
        } else {
            result.added.push_back(std::move(entry.record));
        }
    }
    return result;
}

}  // namespace

NewEvents NewEventsOf(const std::vector<EventRecord>& existing,
                      const std::vector<CalendarEntry>& incoming) {
    return NewEventsOfEntries(existing, incoming);
}

NewEvents NewEventsOf(const std::vector<EventRecord>& existing,
                      std::vector<CalendarEntry>&& incoming) {
    NewEvents result = NewEventsOfEntries(existing, incoming);
    // Swapping with a temporary also frees the storage, which clear() would keep.
    std::vector<CalendarEntry>().swap(incoming);
    return result;
}

}  // namespace tallimo::core
