// Any bytes as the three things a sync plans from: the event file, the state file and the
// vdir's items, separated by lines "~~~~". Planning must neither crash nor hang, its
// messages carry no control bytes, its event file is one the reader takes, and every item
// it writes is one calendar with one event.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/event_file.h"
#include "core/icalendar.h"
#include "core/vdir_sync.h"
#include "fuzz_support.h"

using fuzz_support::Check;
using fuzz_support::HasControlByte;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallimo;
    using namespace tallimo::core;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = bytes.find("\n~~~~\n", start);
        parts.push_back(bytes.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 6;
    }
    SyncInput input;
    input.eventFileBytes = std::string(parts[0]);
    if (parts.size() > 1) {
        const auto states = ParseSyncState(parts[1]).states;
        if (!states.empty()) {
            input.pairs = states.front().pairs;
        }
    }
    for (std::size_t i = 2; i < parts.size(); ++i) {
        input.vdir.push_back(VdirItem{"item" + std::to_string(i) + ".ics", std::string(parts[i])});
    }
    input.stamp = 1704110400;
    const SyncPlan plan = PlanSync(input);
    for (const std::string& message : plan.messages) {
        Check(!HasControlByte(message));
    }
    Check(plan.addedHere >= 0 && plan.changedHere >= 0 && plan.deletedHere >= 0);
    Check(plan.addedThere >= 0 && plan.changedThere >= 0 && plan.deletedThere >= 0);
    const EventFileContents after = ParseEventFile(plan.eventFileBytes);
    Check(after.skippedLines.size() <= ParseEventFile(input.eventFileBytes).skippedLines.size());
    for (const VdirItem& item : plan.writes) {
        const auto read = ReadCalendarText(item.bytes);
        Check(read.Ok());
        Check(read->entries.size() + read->refused.size() == 1);
    }
    return 0;
}
