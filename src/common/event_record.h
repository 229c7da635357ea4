#pragma once
// One line of the event file, with its detail field already split.

#include <cstdint>
#include <ostream>
#include <string>

namespace tallimo {

enum class NotifyKind : std::uint8_t { Once, Yearly, Monthly, Weekly };

// The byte that ends each piece of the detail field (shows as "¡" in CP437).
inline constexpr char kDetailSeparator = static_cast<char>(173);

struct EventRecord {
    std::int32_t startDayNumber = 0;  // Julian Day Number of the start date
    std::int16_t month = 0;
    std::int16_t day = 0;
    std::int16_t year = 0;  // as read: each program applies its own rule to years below 100
    std::int16_t number = 0;
    std::string title;           // CP437
    std::string eventType;       // as read, not trimmed
    double noticeDays = 0;       // numeric value of the second piece; rounded only when held
    std::string noticeDaysText;  // the second piece as read; written back unchanged
    NotifyKind notifyKind = NotifyKind::Once;
    std::string notifyWord;  // the third piece as read

    friend bool operator==(const EventRecord&, const EventRecord&) = default;
};

std::ostream& operator<<(std::ostream& os, NotifyKind kind);
std::ostream& operator<<(std::ostream& os, const EventRecord& record);

}  // namespace tallimo
