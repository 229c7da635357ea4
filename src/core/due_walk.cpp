#include "core/due_walk.h"

namespace tallimo::core {

std::vector<DueOccurrence> DueOccurrencesOf(const EventRecord& event, std::int32_t today) {
    std::vector<DueOccurrence> due;
    OccurrenceWalk walk(event);
    // Notice days compare unrounded: 2.6 days announce on two days, as 2 do.
    const auto isDue = [&](std::int32_t difference) {
        return difference >= 0 && difference <= event.noticeDays - 1;
    };
    if (walk.AtEnd()) {
        return due;
    }
    if (isDue(walk.Serial() - today)) {
        due.push_back({walk.Date(), walk.Serial(), walk.Serial() - today});
    }
    walk.SkipBefore(today);
    for (walk.Next(); !walk.AtEnd(); walk.Next()) {
        const std::int32_t difference = walk.Serial() - today;
        if (isDue(difference)) {
            due.push_back({walk.Date(), walk.Serial(), difference});
            break;
        }
        if (difference > 1) {
            break;
        }
    }
    return due;
}

std::vector<DueEvent> DueEvents(const std::vector<EventRecord>& records, std::int32_t today) {
    std::vector<DueEvent> due;
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (const DueOccurrence& occurrence : DueOccurrencesOf(records[i], today)) {
            due.push_back({i, occurrence});
        }
    }
    return due;
}

}  // namespace tallimo::core
