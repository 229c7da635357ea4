/*
 * Generates events from a seeded random sequence, then passes them through the event-file writer
 * and parser. One draw per event, the shape, decides which date fields come from an unusual range.
 */
#include "support/random_events.h"

#include <cstdint>
#include <random>
#include <string>

#include "common/event_file.h"

namespace tallimo::test {

std::vector<EventRecord> AwkwardRandomEvents(int count, const RandomEventOptions& options) {
    std::mt19937 random(options.seed);
    // Both ends are included. Every draw advances the one generator, so adding, removing or
    // reordering a pick changes all later events for the same seed.
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const char* const words[] = {"Once", "Yearly", "Monthly", "Weekly", "weekly", "Daily"};
    const char* const noticeTexts[] = {"0", "1", "2", "2.5", "7", "10", "14", "31", "400"};
    std::vector<EventRecord> events;
    for (int i = 0; i < count; ++i) {
        EventRecord event;
        // Of 24 shapes, 0 to 7 bend the year, 8 the month and 9 the day; 10 forces 29 February,
        // and the other shapes below 14 keep to month ends.
        const int shape = pick(0, 23);
        event.year = static_cast<std::int16_t>(shape < 4    ? pick(1753, 1950)
                                               : shape < 6  ? pick(0, 99)
                                               : shape == 6 ? pick(1600, 1752)
                                               : shape == 7 ? pick(2070, 2080)
                                                            : pick(1985, 2078));
        event.month = static_cast<std::int16_t>(shape == 8 ? pick(0, 13) : pick(1, 12));
        event.day = static_cast<std::int16_t>(shape == 9   ? pick(0, 32)
                                              : shape < 14 ? pick(28, 31)
                                                           : pick(1, 31));
        // The year stays as drawn, from 1985 to 2078, so the date often does not exist, as in
        // 1985.
        if (shape == 10) {
            event.month = 2;
            event.day = 29;
        }
        // Comes after the shapes and overrides their month and day. The draw starts at 1, so 0
        // percent never matches and 100 always does.
        if (pick(1, 100) <= options.crowdPercent) {
            event.month = static_cast<std::int16_t>(pick(1, 2));
            event.day = static_cast<std::int16_t>(pick(28, 29));
        }
        event.number = static_cast<std::int16_t>(options.scatterNumbers ? pick(-5, 700) : i + 1);
        event.title = std::to_string(i);
        event.eventType = "Misc.";
        event.noticeDaysText = noticeTexts[pick(0, 8)];
        event.notifyWord = words[pick(0, 5)];
        event.startDayNumber = 0;
        events.push_back(event);
    }
    // The numeric notice days and the notify kind are not set above; the returned records are the
    // ones the parser makes from the texts.
    return ParseEventFile(FormatEventFile(events)).records;
}

}  // namespace tallimo::test
