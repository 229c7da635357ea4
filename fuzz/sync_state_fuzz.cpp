// Any bytes as the sync's state file: reading must neither crash nor hang, and what it
// keeps is written back and read again unchanged.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/vdir_sync.h"
#include "fuzz_support.h"

using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallimo::core;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Every state read, of any form, is one a sync may write back (the pairs of a vdir it
    // did not visit go back as they were read).
    const std::vector<SyncState> states = ParseSyncState(bytes).states;
    const std::string written = FormatSyncState(states);
    const std::vector<SyncState> again = ParseSyncState(written).states;
    Check(again.size() == states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        Check(again[i].vdir == states[i].vdir);
        Check(again[i].pairs == states[i].pairs);
    }
    Check(FormatSyncState(again) == written);
    return 0;
}
