#pragma once
// Random events with the awkward cases over-represented, for the tests that check two ways
// of working out occurrences against each other.

#include <vector>

#include "common/event_record.h"

namespace tallimo::test {

struct RandomEventOptions {
    unsigned seed = 1;
    // That share (percent) of the events falls on the last days of January and February, so
    // those days fill all their slots.
    int crowdPercent = 0;
    // Numbers drawn from -5 to 700 (repeats and negatives among them), not 1, 2, 3, ...
    bool scatterNumbers = false;
};

// Starts centuries back and in two digits, years past the last serial year, month ends,
// 29 February, days no month has and a few that are no calendar day at all, notice days with
// fractions and beyond a year, every notify word. Event i is titled with i. As the programs
// see them: written to a file and read back.
std::vector<EventRecord> AwkwardRandomEvents(int count, const RandomEventOptions& options);

}  // namespace tallimo::test
