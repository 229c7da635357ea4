// A move's inputs from outside: an event line read from the file, moved by any number of
// days, and the text typed as the date. A move keeps every item, in its order, and changes
// only the dates of skip=, end= and rule=; a typed date that is read is a real date, and
// the format's own text of it reads back as the same date.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/dates.h"
#include "common/event_file.h"
#include "core/event_move.h"
#include "editing/date_field.h"
#include "fuzz_support.h"

using fuzz_support::Check;

namespace {

void CheckMove(const tallimo::EventRecord& event, std::int32_t days) {
    const tallimo::Result<tallimo::EventRecord> moved = tallimo::core::MovedEvent(event, days);
    if (!moved) {
        Check(!moved.Error().empty());
        return;
    }
    Check(moved->year >= tallimo::kFirstSerialYear && moved->year <= tallimo::kLastSerialYear);
    Check(*tallimo::DateSerial(moved->year, moved->month, moved->day) ==
          *tallimo::DateSerial(event.year, event.month, event.day) + days);
    Check(moved->title == event.title && moved->notifyKind == event.notifyKind &&
          moved->noticeDaysText == event.noticeDaysText && moved->number == event.number);
    const std::vector<tallimo::DetailItem> before = tallimo::DetailItems(event.extras);
    const std::vector<tallimo::DetailItem> after = tallimo::DetailItems(moved->extras);
    Check(before.size() == after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        Check(before[i].key == after[i].key);
        const bool dated =
            before[i].key == "skip" || before[i].key == "end" || before[i].key == "rule";
        Check(dated || before[i].value == after[i].value);
    }
}

void CheckTypedDate(std::string_view text, tallimo::editing::DateFormat format) {
    const tallimo::Result<tallimo::CivilDate> date = tallimo::editing::ParseTypedDate(text, format);
    if (!date) {
        Check(!date.Error().empty() && !fuzz_support::HasControlByte(date.Error()));
        return;
    }
    Check(date->year >= 1 && date->year <= 9999 && date->month >= 1 && date->month <= 12 &&
          date->day >= 1 &&
          date->day <= tallimo::DaysInMonth(date->year, tallimo::Month{date->month}));
    const tallimo::Result<tallimo::CivilDate> again =
        tallimo::editing::ParseTypedDate(tallimo::editing::DateText(*date, format), format);
    Check(again && *again == *date);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes are the days, up to about ninety years either way.
    const auto days = static_cast<std::int32_t>(static_cast<std::int16_t>(data[0] << 8 | data[1]));
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    if (const tallimo::Result<tallimo::EventRecord> event = tallimo::ParseEventLine(rest)) {
        CheckMove(*event, days);
    }
    CheckTypedDate(rest, tallimo::editing::DateFormat::Long);
    CheckTypedDate(rest, tallimo::editing::DateFormat::Short);
    return 0;
}
