// Any bytes as an iCalendar file: reading must neither crash nor hang, and every event it
// takes over must be one the event file can hold and that maps back to the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/event_file.h"
#include "core/icalendar.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto contents = tallimo::core::ReadCalendarText(bytes);
    if (!contents) {
        return 0;
    }
    for (const tallimo::core::CalendarEntry& entry : contents->entries) {
        const std::string line = tallimo::FormatEventLine(entry.record);
        const auto again = tallimo::ParseEventLine(line.substr(0, line.size() - 2));
        if (!again || !(*again == entry.record)) {
            std::abort();
        }
        const auto back = tallimo::core::ReadCalendarText(tallimo::core::CalendarText({entry}, 0));
        if (!back || back->entries.size() != 1) {
            std::abort();
        }
        // An event read without a UID is written with one, which comes back as its id.
        tallimo::EventRecord expected = entry.record;
        if (entry.uid.empty()) {
            tallimo::SetDetailItem(expected.extras, tallimo::kIdKey, back->entries[0].uid);
        }
        if (!(back->entries[0].record == expected)) {
            std::abort();
        }
    }
    return 0;
}
