/*
 * Turns the lines of an event file into records and back. A line is tried first by
 * ViewWrittenLine, a fast pass for the exact form FormatEventLine writes, and otherwise by
 * ReadLineByItems, which accepts looser lines and can say why one fails. Both fill an
 * EventLineView, whose texts point into the line, and share SplitDetailPieces for the last field;
 * ToRecord then copies the texts into an EventRecord that owns them. The two readings must give
 * the same values for a line both accept, so a change to one usually needs the same change in the
 * other.
 */
#include "common/event_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

#include "common/list_input.h"
#include "common/number_text.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo {
namespace {

constexpr int kFieldCount = 7;

// In the order of the fields on the line, as the failure reasons pick a name by field index.
const char* const kFieldNames[kFieldCount] = {"start day number", "month", "day",         "year",
                                              "number",           "title", "detail field"};

}  // namespace

std::optional<std::int16_t> LineNumberValue(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // Two values are built side by side: `exact` serves numbers that fit 16 bits, `folded` the
    // longer ones. The cap at 100000 keeps `exact` from overflowing on a long run of digits while
    // still marking it as too large.
    long exact = 0;                      // until it is past 16 bits
    long folded = kLineNumberCount - 1;  // the value minus 1, modulo the count, digit by digit
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        exact = std::min<long>(exact * 10 + digit, 100000);
        // `folded` + 1 is the value so far, so the next one minus 1 is (folded + 1) * 10 + digit -
        // 1. For "12" the start stands for 0, the digit 1 makes `folded` 0 and the digit 2 makes
        // it 11, which is 12 again after adding 1.
        folded = ((folded + 1) * 10 + digit - 1) % kLineNumberCount;
        folded = folded < 0 ? folded + kLineNumberCount : folded;
    }
    // The negative side reaches one further, as 16 bits hold -32768 but not 32768.
    if (exact <= (negative ? 32768 : 32767)) {
        return static_cast<std::int16_t>(negative ? -exact : exact);
    }
    return static_cast<std::int16_t>(folded + 1);
}

std::int16_t LineNumberOfPosition(long position) {
    // Wraps within 1..kLineNumberCount, never to 0: position kLineNumberCount stays itself and the
    // next one becomes 1. Positions are expected to start at 1.
    return static_cast<std::int16_t>((position - 1) % kLineNumberCount + 1);
}

namespace {

// Fills `out` from a number field, or says why it cannot (in `reason`, when asked for).
template <typename Integer>
bool ReadNumberField(const ListItemView& item, int index, Integer& out, std::string* reason) {
    // A quoted field counts as no number even when it holds digits.
    const std::optional<long long> value = item.quoted ? std::nullopt : ParseWholeNumber(item.text);
    // The range of the target type is checked before the cast, so 40000 is refused for a 16-bit
    // month but accepted for the 32-bit start day. On failure `out` keeps its old value.
    if (value && *value >= std::numeric_limits<Integer>::min() &&
        *value <= std::numeric_limits<Integer>::max()) {
        out = static_cast<Integer>(*value);
        return true;
    }
    if (reason != nullptr) {
        const std::string name = kFieldNames[index];
        *reason = item.quoted ? "the " + name + " is in quotes"
                  : value ? "the " + name + " " + MessageText(item.text, 40) + " is out of range"
                          : "the " + name + " \"" + MessageText(item.text, 40) +
                                "\" is not a whole number";
    }
    return false;
}

// Makes a text fit between quotes on one line: a double quote would end the field early and a line
// break would split the record. Each is replaced by one character, so the length stays the same,
// but the original character cannot be restored on reading.
std::string Writable(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c == '"') {
            c = '\'';
        } else if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return result;
}

}  // namespace

NotifyKind NotifyKindOfWord(std::string_view word) {
    // Compared in place, letter by letter upper-cased; only 6 or 7 letters can select a kind.
    if (word.size() != 6 && word.size() != 7) {
        return NotifyKind::Once;
    }
    // Holds the longest word the length check lets through; a longer kind name needs both changed.
    // Blanks are not trimmed, so "weekly" with a blank after it is 7 characters and gives Once.
    char upper[7];
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const std::string_view folded(upper, word.size());
    if (folded == "WEEKLY") {
        return NotifyKind::Weekly;
    }
    if (folded == "MONTHLY") {
        return NotifyKind::Monthly;
    }
    if (folded == "YEARLY") {
        return NotifyKind::Yearly;
    }
    return NotifyKind::Once;
}

std::string BuildDetailField(std::string_view eventType, std::string_view noticeDaysText,
                             std::string_view notifyWord) {
    std::string detail;
    // The 3 is for the separators. The last piece gets one too, so that extras can be appended
    // directly and SplitDetailPieces finds where they begin.
    detail.reserve(eventType.size() + noticeDaysText.size() + notifyWord.size() + 3);
    detail.append(eventType).push_back(kDetailSeparator);
    detail.append(noticeDaysText).push_back(kDetailSeparator);
    detail.append(notifyWord).push_back(kDetailSeparator);
    return detail;
}

namespace {

// The items of a line by the list-input rules; counts at most kFieldCount + 1, which is
// enough to tell a line with too many fields.
int SplitItems(std::string_view line, std::array<ListItemView, kFieldCount + 1>& items) {
    int count = 0;
    std::size_t i = 0;
    for (;;) {
        // Reading comes before the end test, so an empty line counts as one item and a comma at
        // the very end of the line adds one more. ReadListItem moves `i` on to the comma or the
        // end of the line.
        const ListItemView item = ReadListItem(line, i);
        items[static_cast<std::size_t>(count++)] = item;
        if (i >= line.size() || count > kFieldCount) {
            return count;
        }
        ++i;  // the comma
    }
}

// NumericValue, read at once when the text is only a few digits (as written).
double NoticeDaysValue(std::string_view text) {
    // Nine digits reach at most 999999999, which an int holds; longer texts, signs, blanks and
    // fractions are left to NumericValue.
    if (!text.empty() && text.size() <= 9) {
        int value = 0;
        bool digits = true;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (digits) {
            return value;
        }
    }
    return NumericValue(text);
}

}  // namespace

// Copies everything but the title, event type, notice days text and notify word, which stay empty
// in the result; ToRecord starts from this and adds those four.
EventRecord EventLineView::Dates() const {
    EventRecord record;
    record.startDayNumber = startDayNumber;
    record.month = month;
    record.day = day;
    record.year = year;
    record.number = number;
    record.noticeDays = noticeDays;
    record.notifyKind = notifyKind;
    record.extras = std::string(extras);
    return record;
}

EventRecord EventLineView::ToRecord() const {
    EventRecord record = Dates();
    record.title = std::string(title);
    record.eventType = std::string(eventType);
    record.noticeDaysText = std::string(noticeDaysText);
    record.notifyWord = std::string(notifyWord);
    return record;
}

namespace {

// Digits up to `separator`, moving `at` past it; false (at anywhere) for anything else, a
// value above `limit` included.
bool ReadPlainNumber(const char*& at, const char* end, char separator, std::int64_t limit,
                     std::int64_t& value) {
    const char* const first = at;
    value = 0;
    while (at < end && *at >= '0' && *at <= '9') {
        value = value * 10 + (*at - '0');
        // Checking after each digit keeps the next multiplication by 10 within 64 bits for the
        // limits passed here, however long the run of digits is.
        if (value > limit) {
            return false;
        }
        ++at;
    }
    if (at == first || at == end || *at != separator) {
        return false;
    }
    ++at;
    return true;
}

// The detail field's pieces, each ending at its separator or at the end of the field; a
// piece after the end is empty. One pass, as the field is short.
void SplitDetailPieces(std::string_view detail, EventLineView& view,
                       double (*noticeDaysValue)(std::string_view)) {
    std::string_view* const pieces[] = {&view.eventType, &view.noticeDaysText, &view.notifyWord};
    for (std::string_view* piece : pieces) {
        *piece = {};
    }
    view.extras = {};
    std::size_t begin = 0;
    std::size_t piece = 0;
    // Stops after the third separator, so separators further on stay inside the extras. With | as
    // the separator, "Visit|3|WEEKLY|a|b" gives the pieces "Visit", "3" and "WEEKLY" and the
    // extras "a|b".
    for (std::size_t i = 0; i < detail.size() && piece < 3; ++i) {
        if (detail[i] == kDetailSeparator) {
            *pieces[piece++] = detail.substr(begin, i - begin);
            begin = i + 1;
        }
    }
    // Fewer than three separators: the rest belongs to the piece being read. "Visit|3" gives the
    // type and the days, with the word and the extras empty.
    if (piece < 3) {
        *pieces[piece] = detail.substr(begin);
    } else {
        view.extras = detail.substr(begin);
    }
    view.noticeDays = noticeDaysValue(view.noticeDaysText);
    view.notifyKind = NotifyKindOfWord(view.notifyWord);
}

// The line in the form the writer gives it: five unsigned numbers without blanks, then the
// two quoted texts and nothing after them. False for anything else, which the reading by
// items then decides; on such lines both readings agree.
bool ViewWrittenLine(std::string_view line, EventLineView& view) {
    const char* at = line.data();
    const char* const end = at + line.size();
    std::int64_t numbers[5];
    if (!ReadPlainNumber(at, end, ',', std::numeric_limits<std::int32_t>::max(), numbers[0])) {
        return false;
    }
    for (int i = 1; i < 5; ++i) {
        // Any number of positions in the number field (longer ones go to the items reader).
        const std::int64_t limit = i == 4 ? std::int64_t{1} << 40 : 32767;
        if (!ReadPlainNumber(at, end, ',', limit, numbers[i])) {
            return false;
        }
    }
    const auto quoted = [&at, end](std::string_view& text) {
        if (at == end || *at != '"') {
            return false;
        }
        ++at;
        // The first quote ends the text. If something other than the expected comma or line end
        // follows it, the checks below fail and the items reader decides.
        const auto* close =
            static_cast<const char*>(std::memchr(at, '"', static_cast<std::size_t>(end - at)));
        if (close == nullptr) {
            return false;
        }
        text = std::string_view(at, static_cast<std::size_t>(close - at));
        at = close + 1;
        return true;
    };
    std::string_view detail;
    // The order of this chain is the parsing itself: each part moves `at`, and the end is tested
    // before a character is read. The title may already be set when this fails; ReadLineByItems
    // overwrites it if it succeeds.
    if (!quoted(view.title) || at == end || *at++ != ',' || !quoted(detail) || at != end) {
        return false;
    }
    view.startDayNumber = static_cast<std::int32_t>(numbers[0]);
    view.month = static_cast<std::int16_t>(numbers[1]);
    view.day = static_cast<std::int16_t>(numbers[2]);
    view.year = static_cast<std::int16_t>(numbers[3]);
    // Must match LineNumberValue, which also keeps values up to 32767 as they are and wraps only
    // larger ones.
    view.number = numbers[4] <= 32767 ? static_cast<std::int16_t>(numbers[4])
                                      : LineNumberOfPosition(static_cast<long>(numbers[4]));
    SplitDetailPieces(detail, view, NoticeDaysValue);
    return true;
}

// The reading by list items: fills `view`, or says why the line cannot be read (in
// `reason`, when asked for).
bool ReadLineByItems(std::string_view line, EventLineView& view, std::string* reason) {
    const auto fail = [reason](std::string_view why) {
        if (reason != nullptr) {
            *reason = why;
        }
        return false;
    };
    std::array<ListItemView, kFieldCount + 1> items;
    // The count is settled first, so the seven items used below are known to be filled.
    const int count = SplitItems(line, items);
    if (count < kFieldCount) {
        return fail("fewer than seven fields");
    }
    if (count > kFieldCount) {
        return fail("more than seven fields");
    }
    for (int i = 0; i < kFieldCount; ++i) {
        if (items[static_cast<std::size_t>(i)].textAfterQuote) {
            if (reason != nullptr) {
                *reason = std::string("text follows the closing quote of the ") + kFieldNames[i];
            }
            return false;
        }
    }
    // The chain stops at the first bad field, so the reason names the leftmost one.
    if (!ReadNumberField(items[0], 0, view.startDayNumber, reason) ||
        !ReadNumberField(items[1], 1, view.month, reason) ||
        !ReadNumberField(items[2], 2, view.day, reason) ||
        !ReadNumberField(items[3], 3, view.year, reason)) {
        return false;
    }
    if (items[4].quoted) {
        return fail("the number is in quotes");
    }
    // Read apart from the other numbers because a value past 16 bits is wrapped here, not reported
    // as out of range.
    const std::optional<std::int16_t> number = LineNumberValue(items[4].text);
    if (!number) {
        if (reason != nullptr) {
            *reason = "the number \"" + MessageText(items[4].text, 40) + "\" is not a whole number";
        }
        return false;
    }
    view.number = *number;
    view.title = items[5].text;
    // Uses NumericValue directly; NoticeDaysValue is only a shortcut to the same result.
    SplitDetailPieces(items[6].text, view, NumericValue);
    return true;
}

// Lines are written with "\r\n", so one cut at the '\n' still ends in '\r'. Left in place, it
// would count as text after the closing quote of the detail field. Only one is removed.
std::string_view WithoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

std::optional<EventLineView> ViewEventLine(std::string_view line) {
    line = WithoutCarriageReturn(line);
    // The returned view points into the caller's bytes, which must outlive it.
    EventLineView view;
    if (ViewWrittenLine(line, view) || ReadLineByItems(line, view, nullptr)) {
        return view;
    }
    return std::nullopt;
}

Result<EventRecord> ParseEventLine(std::string_view line) {
    EventLineView view;
    std::string reason;
    // Goes straight to the items reader, since the fast pass cannot give a reason for failing.
    if (!ReadLineByItems(WithoutCarriageReturn(line), view, &reason)) {
        return Failure{std::move(reason)};
    }
    // The texts are copied here, so the record does not depend on `line` afterwards.
    return view.ToRecord();
}

EventFileContents ParseEventFile(std::string_view bytes) {
    EventFileContents contents;
    // One more than the line breaks, for a last line without one. Skipped lines make this an upper
    // estimate, which costs only spare room.
    contents.records.reserve(
        static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    ForEachEventLine(
        bytes,
        [&contents](const EventLineView& view) { contents.records.push_back(view.ToRecord()); },
        [&contents](SkippedLine skipped) { contents.skippedLines.push_back(std::move(skipped)); });
    return contents;
}

std::string SkippedLinesNotice(const std::string& path, const std::vector<SkippedLine>& skipped) {
    if (skipped.empty()) {
        return "";
    }
    // Without a '/' rfind gives npos, and adding 1 wraps it to 0, so the whole path is taken as
    // the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::size_t count = skipped.size();
    return "Skipped " + std::to_string(count) +
           (count == 1 ? " unreadable line" : " unreadable lines") + ", first " +
           MessageText(name, 40) + " line " + std::to_string(skipped.front().lineNumber) + ": " +
           skipped.front().reason;
}

// Writes the notice days and the notify word from their texts, not from noticeDays and notifyKind,
// so an unknown word survives a rewrite. Code that changes either value must change its text too,
// or the change is lost in the file.
std::string FormatEventLine(const EventRecord& record) {
    std::string line = std::to_string(record.startDayNumber) + ',' + std::to_string(record.month) +
                       ',' + std::to_string(record.day) + ',' + std::to_string(record.year) + ',' +
                       std::to_string(record.number);
    line += ",\"" + Writable(record.title) + "\",\"";
    // Cleaned after joining, so the extras are covered as well as the three pieces.
    line += Writable(BuildDetailField(record.eventType, record.noticeDaysText, record.notifyWord) +
                     record.extras);
    line += "\"\r\n";
    return line;
}

// Keeps the order of the records; an empty list gives an empty file.
std::string FormatEventFile(const std::vector<EventRecord>& records) {
    std::string bytes;
    for (const EventRecord& record : records) {
        bytes += FormatEventLine(record);
    }
    return bytes;
}

}  // namespace tallimo
