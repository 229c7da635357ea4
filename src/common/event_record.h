#pragma once
// One line of the event file, with its detail field already split.

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    // The detail field after its third separator, byte for byte as read: the line's items
    // (see DetailItems), which readers by the old rules ignore.
    std::string extras{};

    friend bool operator==(const EventRecord&, const EventRecord&) = default;
};

// The word the calendar writes for a kind: "Once", "Yearly", "Monthly" or "Weekly".
const char* NotifyWordOf(NotifyKind kind);

std::ostream& operator<<(std::ostream& os, NotifyKind kind);
std::ostream& operator<<(std::ostream& os, const EventRecord& record);

// --- The items of the extras: `key=value`, each ended by the separator. A key is
// [a-z][a-z0-9-]*; a value is written in bytes 0x21..0x7E and blank, any other byte (and
// `"`, `%`, the separator) as %XX with upper-case hex digits.

// The key every event is known by: its iCalendar UID, or one made up at its first save.
inline constexpr std::string_view kIdKey = "id";

struct DetailItem {
    std::string_view key;    // empty for a piece that is not an item; kept as it stands
    std::string_view value;  // as written, still encoded; the whole piece when key is empty
};

// The pieces of the extras in order. A piece without a separator at the end of the extras
// still counts.
std::vector<DetailItem> DetailItems(std::string_view extras);

bool IsDetailItemKey(std::string_view key);
std::string EncodeDetailValue(std::string_view value);
// %XX in either case is the byte; a % not followed by two hex digits is itself.
std::string DecodeDetailValue(std::string_view written);

// The decoded value of the first item with `key`, if any.
std::optional<std::string> DetailItemValue(std::string_view extras, std::string_view key);
// Gives `key` the value: the first item with the key is rewritten in place (any later one
// with the key goes), else the item is added at the end. Every other piece stays as it was.
void SetDetailItem(std::string& extras, std::string_view key, std::string_view value);
// Takes every item with `key` out; the other pieces stay as they were.
void RemoveDetailItem(std::string& extras, std::string_view key);
// The items with these keys that the extras hold, in the keys' order, each written out
// with its separator.
std::string DetailItemsText(std::string_view extras, std::span<const std::string_view> keys);
// Gives the extras the items with these keys that `from` holds, and takes out the others.
void CopyDetailItems(std::string& extras, std::string_view from,
                     std::span<const std::string_view> keys);

// The record's id= value; empty when it has none.
std::string EventId(const EventRecord& record);
// A new identity: 32 random lower-case hex digits and "@tallimo".
std::string NewEventId();
// Gives the record a new id= when it has none; true when it did.
bool EnsureEventId(EventRecord& record);

}  // namespace tallimo
