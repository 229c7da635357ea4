// Any bytes as an event file: parsing must neither crash nor hang, every line is either a
// record or a skipped line, the in-place reading agrees with the line parser, and
// a record written back reads as the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/event_file.h"
#include "common/list_input.h"
#include "fuzz_support.h"

namespace {

// Quotes, CRs and LFs are written as other characters by design.
bool CarriesUnwritable(const tallimo::EventRecord& r) {
    const auto has = [](const std::string& s) {
        return s.find_first_of("\"\r\n") != std::string::npos;
    };
    return has(r.title) || has(r.eventType) || has(r.noticeDaysText) || has(r.notifyWord) ||
           has(r.extras);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tallimo::EventFileContents contents = tallimo::ParseEventFile(bytes);
    if (contents.records.size() + contents.skippedLines.size() >
        tallimo::SplitLines(bytes).size()) {
        std::abort();
    }
    for (const std::string_view line : tallimo::SplitLines(bytes)) {
        const auto view = tallimo::ViewEventLine(line);
        const auto parsed = tallimo::ParseEventLine(line);
        if (view.has_value() != static_cast<bool>(parsed) ||
            (view && !(view->ToRecord() == *parsed))) {
            std::abort();
        }
    }
    for (const tallimo::EventRecord& record : contents.records) {
        if (CarriesUnwritable(record)) {
            continue;
        }
        const std::string line = tallimo::FormatEventLine(record);
        const auto again = tallimo::ParseEventLine(line.substr(0, line.size() - 2));
        if (!again || !(*again == record)) {
            std::abort();
        }
    }
    return 0;
}
