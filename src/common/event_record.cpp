/*
 * Names notify kinds, prints records, and reads and edits the keyed items held in a record's
 * extras. Pieces cuts the extras at each separator and ItemOf splits a piece into key and value;
 * lookups, replacement and removal are built on these two. Values are encoded on the way in and
 * decoded on the way out, so a value can never contain a raw separator that would split its item.
 * The edits rebuild the whole string and copy unrelated pieces through unchanged. The event
 * identity functions at the end keep their value as one such item.
 */
#include "common/event_record.h"

#include <sys/random.h>

#include <array>
#include <chrono>
#include <random>

namespace tallimo {

const char* NotifyWordOf(NotifyKind kind) {
    switch (kind) {
        case NotifyKind::Yearly:
            return "Yearly";
        case NotifyKind::Monthly:
            return "Monthly";
        case NotifyKind::Weekly:
            return "Weekly";
        case NotifyKind::Once:
            break;
    }
    // Also the answer for a value outside the enum, where the stream operator below prints the
    // number instead.
    return "Once";
}

std::ostream& operator<<(std::ostream& os, NotifyKind kind) {
    switch (kind) {
        case NotifyKind::Once:
            return os << "Once";
        case NotifyKind::Yearly:
            return os << "Yearly";
        case NotifyKind::Monthly:
            return os << "Monthly";
        case NotifyKind::Weekly:
            return os << "Weekly";
    }
    return os << "NotifyKind(" << static_cast<int>(kind) << ")";
}

std::ostream& operator<<(std::ostream& os, const EventRecord& record) {
    os << "{" << record.startDayNumber << ", " << record.month << "-" << record.day << "-"
       << record.year << ", #" << record.number << ", \"" << record.title << "\", \""
       << record.eventType << "\", notice " << record.noticeDays << " (\"" << record.noticeDaysText
       << "\"), \"" << record.notifyWord << "\" " << record.notifyKind;
    if (!record.extras.empty()) {
        // Encoded so that separators and control bytes show up as readable text; the separator
        // prints as %AD.
        os << ", extras \"" << EncodeDetailValue(record.extras) << "\"";
    }
    return os << "}";
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The percent sign is excluded because it starts an escape; leaving it bare would make decoding
// ambiguous. The separator, byte 173, lies above 0x7E and so is escaped too.
bool WrittenAsItIs(unsigned char c) {
    return (c == ' ' || (c >= 0x21 && c <= 0x7E)) && c != '"' && c != '%';
}

// The item in `extras` that starts at `begin`: its end (the separator or the end of the
// extras) and the position after it.
struct PieceBounds {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

// For "a=1", a separator and "b", the bounds are {0, 3, 4} and {4, 5, 5}: next equal to end marks
// a last piece without its separator. Two separators in a row give an empty piece, which is kept,
// and empty extras give no pieces.
std::vector<PieceBounds> Pieces(std::string_view extras) {
    std::vector<PieceBounds> pieces;
    std::size_t begin = 0;
    while (begin < extras.size()) {
        const std::size_t end = extras.find(kDetailSeparator, begin);
        if (end == std::string_view::npos) {
            pieces.push_back({begin, extras.size(), extras.size()});
            break;
        }
        pieces.push_back({begin, end, end + 1});
        begin = end + 1;
    }
    return pieces;
}

// Splits at the first equals sign, so a value may itself contain one. When the part before it is
// not a valid key, the whole piece becomes the value under an empty key.
DetailItem ItemOf(std::string_view piece) {
    const std::size_t equals = piece.find('=');
    if (equals != std::string_view::npos && IsDetailItemKey(piece.substr(0, equals))) {
        return {piece.substr(0, equals), piece.substr(equals + 1)};
    }
    return {{}, piece};
}

}  // namespace

bool IsDetailItemKey(std::string_view key) {
    if (key.empty() || key.front() < 'a' || key.front() > 'z') {
        return false;
    }
    for (const char c : key) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
            return false;
        }
    }
    return true;
}

// The items point into the bytes of `extras`, so they are valid only while those bytes are neither
// changed nor freed.
std::vector<DetailItem> DetailItems(std::string_view extras) {
    std::vector<DetailItem> items;
    for (const PieceBounds& piece : Pieces(extras)) {
        items.push_back(ItemOf(extras.substr(piece.begin, piece.end - piece.begin)));
    }
    return items;
}

std::string EncodeDetailValue(std::string_view value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string written;
    written.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (WrittenAsItIs(byte)) {
            written += c;
        } else {
            written += '%';
            // The unsigned byte keeps both indexes within 0 to 15. Byte 173 gives 10 and 13,
            // written as %AD.
            written += kDigits[byte >> 4];
            written += kDigits[byte & 15];
        }
    }
    return written;
}

std::string DecodeDetailValue(std::string_view written) {
    std::string value;
    value.reserve(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        // Both digits must lie within the text, so a trailing "%4" stays as it is. "%41" becomes 4
        // * 16 + 1 = 65, the letter A. Decoded bytes are not scanned again: "%2541" gives "%41".
        if (written[i] == '%' && i + 2 < written.size() && HexDigit(written[i + 1]) >= 0 &&
            HexDigit(written[i + 2]) >= 0) {
            value += static_cast<char>(HexDigit(written[i + 1]) * 16 + HexDigit(written[i + 2]));
            i += 2;
        } else {
            value += written[i];
        }
    }
    return value;
}

// An item with an empty value gives an empty string, which differs from no item at all.
std::optional<std::string> DetailItemValue(std::string_view extras, std::string_view key) {
    for (const DetailItem& item : DetailItems(extras)) {
        if (item.key == key) {
            return DecodeDetailValue(item.value);
        }
    }
    return std::nullopt;
}

// The key is written unchecked. A nonempty key that IsDetailItemKey rejects would not be found
// again, so each further call would add another item.
void SetDetailItem(std::string& extras, std::string_view key, std::string_view value) {
    const std::string item = std::string(key) + '=' + EncodeDetailValue(value);
    std::string result;
    bool placed = false;
    for (const PieceBounds& piece : Pieces(extras)) {
        const std::string_view text =
            std::string_view(extras).substr(piece.begin, piece.end - piece.begin);
        if (ItemOf(text).key != key) {
            result += text;
            // A last piece without its separator stays without one.
            if (piece.next != piece.end) {
                result += kDetailSeparator;
            }
        } else if (!placed) {
            placed = true;
            result += item;
            result += kDetailSeparator;
        }
    }
    if (!placed) {
        // Without this separator a last piece "a=1" and a new "b=2" would run together as
        // "a=1b=2".
        if (!result.empty() && result.back() != kDetailSeparator) {
            result += kDetailSeparator;
        }
        result += item;
        result += kDetailSeparator;
    }
    // Replaced only at the end, because the pieces read in the loop point into the old string.
    extras = std::move(result);
}

// The key must not be empty: an empty one matches every piece that is not an item and would take
// them all out.
void RemoveDetailItem(std::string& extras, std::string_view key) {
    std::string result;
    for (const PieceBounds& piece : Pieces(extras)) {
        const std::string_view text =
            std::string_view(extras).substr(piece.begin, piece.end - piece.begin);
        if (ItemOf(text).key == key) {
            continue;
        }
        result += text;
        if (piece.next != piece.end) {
            result += kDetailSeparator;
        }
    }
    extras = std::move(result);
}

// Decoding and encoding again normalises the spelling, so "%e1" comes out as "%E1". Only the first
// item of a repeated key is used.
std::string DetailItemsText(std::string_view extras, std::span<const std::string_view> keys) {
    std::string text;
    for (const std::string_view key : keys) {
        if (const auto value = DetailItemValue(extras, key)) {
            text.append(key);
            text += '=';
            text += EncodeDetailValue(*value);
            text += kDetailSeparator;
        }
    }
    return text;
}

// `from` must not point into `extras`, since each step replaces that string while later keys are
// still to be looked up in `from`.
void CopyDetailItems(std::string& extras, std::string_view from,
                     std::span<const std::string_view> keys) {
    for (const std::string_view key : keys) {
        if (const auto value = DetailItemValue(from, key)) {
            SetDetailItem(extras, key, *value);
        } else {
            RemoveDetailItem(extras, key);
        }
    }
}

std::string EventId(const EventRecord& record) {
    if (record.extras.empty()) {
        return "";
    }
    return DetailItemValue(record.extras, kIdKey).value_or("");
}

std::string NewEventId() {
    std::array<unsigned char, 16> bytes{};
    // A failure or a short read both lead to the fallback, which overwrites all 16 bytes.
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        // Without the kernel's randomness, a generator seeded by the clock and the address
        // space still gives ids that do not repeat in practice.
        std::random_device device;
        std::seed_seq seed{
            static_cast<unsigned>(device()),
            static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()),
            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&bytes))};
        std::mt19937_64 generator(seed);
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(generator());
        }
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char byte : bytes) {
        // High half first, always two digits per byte, so 0x0f gives "0f" and the 16 bytes give 32
        // digits.
        id += kDigits[byte >> 4];
        id += kDigits[byte & 15];
    }
    return id + "@tallimo";
}

// An id item with an empty value counts as missing and is rewritten in place. An existing id is
// never changed, so repeated calls keep the same identity.
bool EnsureEventId(EventRecord& record) {
    if (!EventId(record).empty()) {
        return false;
    }
    SetDetailItem(record.extras, kIdKey, NewEventId());
    return true;
}

}  // namespace tallimo
