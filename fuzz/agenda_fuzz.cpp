// Any bytes as an event file for the agenda: the first two bytes choose today and the
// number of days. Listing must neither crash nor hang, keeps date order, and its JSON is
// valid UTF-8 without raw control bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "agenda/agenda.h"
#include "common/event_file.h"
#include "fuzz_support.h"
#include "platform/cp437.h"

using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallimo;
    if (size < 2) {
        return 0;
    }
    const std::int32_t today = 2460311 + data[0] * 53;  // from 2024-01-01, about 37 years on
    const int days = 1 + data[1] * 3;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    const EventFileContents contents = ParseEventFile(bytes);
    const auto upcoming = agenda::UpcomingEntries(contents.records, today, days);
    for (std::size_t i = 1; i < upcoming.size(); ++i) {
        Check(upcoming[i - 1].daysUntil <= upcoming[i].daysUntil);
    }
    for (const auto& entry : upcoming) {
        Check(entry.daysUntil >= 0 && entry.daysUntil < days);
    }
    const std::string json = agenda::AgendaJson(upcoming);
    for (const char c : json) {
        Check(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
    }
    for (std::size_t i = 0; i < json.size();) {
        Check(DecodeUtf8(json, i).has_value());
    }
    agenda::UpcomingText(upcoming, LetterCase::AsEntered);
    agenda::DueEntries(contents.records, today);
    return 0;
}
