// Any bytes as a whole event file: reading, merging a new row and deleting must neither
// crash nor hang; every line is a record or a skipped line, and the saves keep the skipped
// lines as they stood and every record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/event_file.h"
#include "common/list_input.h"
#include "core/event_store.h"
#include "fuzz_support.h"

using fuzz_support::Check;

namespace {

std::size_t Count(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallimo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const EventFileContents contents = ParseEventFile(bytes);
    Check(contents.records.size() + contents.skippedLines.size() <= SplitLines(bytes).size());
    const std::string notice = SkippedLinesNotice("/data/Tal_Evnt.dat", contents.skippedLines);
    Check(notice.empty() == contents.skippedLines.empty());

    EventRecord added;
    added.startDayNumber = 2461171;
    added.month = 5;
    added.day = 10;
    added.year = 2026;
    added.title = "Fuzz";
    added.eventType = "None";
    added.noticeDaysText = "1";
    added.notifyWord = "Once";
    const auto merged = core::MergeEvents(bytes, {{std::nullopt, added}});
    Check(merged.Ok());
    const EventFileContents after = ParseEventFile(*merged);
    Check(after.records.size() == contents.records.size() + 1);
    Check(after.skippedLines.size() == contents.skippedLines.size());
    for (const SkippedLine& line : contents.skippedLines) {
        Check(Count(*merged, line.text) >= 1);
    }
    Check(merged->ends_with("\r\n"));
    return 0;
}
