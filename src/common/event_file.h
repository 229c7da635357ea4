#pragma once
// The event file: one event per line in comma-separated write form (numbers unquoted,
// strings in double quotes), CR LF line ends, CP437. Reading tolerates LF-only line ends, a
// last line without a line end and blanks around the numbers; a malformed line is reported
// and skipped without hiding the lines after it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/event_record.h"
#include "platform/result.h"

namespace tallimo {

inline constexpr const char* kEventFileName = "Tal_Evnt.dat";

// The three pieces of a detail field.
struct DetailField {
    std::string eventType;       // as read, not trimmed
    std::string noticeDaysText;  // as read
    double noticeDays = 0;       // NumericValue of noticeDaysText
    std::string notifyWord;      // as read
    NotifyKind notifyKind = NotifyKind::Once;
    std::string extras{};  // after the third separator, as read
    friend bool operator==(const DetailField&, const DetailField&) = default;
};

// The kind a notify word selects: upper-cased (a to z only) and compared in full, so
// "Weekly " with a trailing blank is once.
NotifyKind NotifyKindOfWord(std::string_view word);

// Splits a detail field on its first three separators (byte 173); what follows the third is
// the extras, kept as they stand (readers by the old rules ignore them). A piece whose separator is
// missing runs to the end of the field, and the pieces after it are empty: "None" alone is the type
// None, no notice days, notify once.
DetailField SplitDetailField(std::string_view detail);

// type, separator, notice days, separator, notify word, separator.
std::string BuildDetailField(std::string_view eventType, std::string_view noticeDaysText,
                             std::string_view notifyWord);

// One line without its line end (a CR left at its end is ignored). Fails, with the reason,
// when the line does not have exactly seven fields, a number is missing, quoted, not a whole
// number or out of range for its field, or text follows a closing quote. The year is kept
// as read.
Result<EventRecord> ParseEventLine(std::string_view line);
// ParseEventLine by splitting the line into list items first: the plain reading, the
// reference the in-place reading (ViewEventLine) is checked against, and where the reason
// for a line that cannot be read comes from.
Result<EventRecord> ParseEventLineByItems(std::string_view line);

struct SkippedLine {
    int lineNumber = 0;  // counted from 1
    std::string reason;
    std::string text;  // the line as it stood, without its line end
};

struct EventFileContents {
    bool exists = true;  // false when there was no event file: no events
    std::vector<EventRecord> records;
    std::vector<SkippedLine> skippedLines;
};

// Every line of an event file's bytes, in file order. Blank lines are passed over silently.
EventFileContents ParseEventFile(std::string_view bytes);

// One event line as read, its texts pointing into the line's bytes, so reading a file
// allocates nothing per line. Valid while the bytes are.
struct EventLineView {
    std::int32_t startDayNumber = 0;
    std::int16_t month = 0;
    std::int16_t day = 0;
    std::int16_t year = 0;
    std::int16_t number = 0;
    std::string_view title;
    std::string_view eventType;
    std::string_view noticeDaysText;
    std::string_view notifyWord;
    double noticeDays = 0;
    NotifyKind notifyKind = NotifyKind::Once;
    std::string_view extras{};

    EventRecord ToRecord() const;
    // The record with its numbers, kind and extras only (empty texts): what the occurrence
    // rule and the due walk need.
    EventRecord Dates() const;
};

// The line read as ParseEventLine reads it, without copying its texts; nothing when
// ParseEventLine fails (it gives the reason).
std::optional<EventLineView> ViewEventLine(std::string_view line);

// Hands every line of an event file's bytes, in file order, to onEvent(const EventLineView&)
// or, when it cannot be read, to onSkipped(SkippedLine); blank lines are passed over and a
// Ctrl+Z at the start of a line ends the file, as ParseEventFile reads it.
template <typename OnEvent, typename OnSkipped>
void ForEachEventLine(std::string_view bytes, OnEvent&& onEvent, OnSkipped&& onSkipped);

// The same reading over pieces of a file as they arrive, a line possibly split between two:
// Feed every piece in order, then Finish. The views handed over are valid only during the
// call.
class EventLineStream {
  public:
    using OnEvent = std::function<void(const EventLineView&)>;
    using OnSkipped = std::function<void(SkippedLine)>;
    EventLineStream(OnEvent onEvent, OnSkipped onSkipped);

    void Feed(std::string_view piece);
    void Finish();

  private:
    void Read(std::string_view completeLines);

    OnEvent onEvent_;
    OnSkipped onSkipped_;
    std::string carried_;  // the start of a line whose end has not come yet
    int lineNumber_ = 0;
    bool ended_ = false;  // a Ctrl+Z ended the file
};

namespace detail {
// ForEachEventLine counting on from `lineNumber`; false when a Ctrl+Z ended the file.
template <typename OnEvent, typename OnSkipped>
bool ReadEventLines(std::string_view bytes, int& lineNumber, OnEvent&& onEvent,
                    OnSkipped&& onSkipped);
}  // namespace detail

// Reads and parses the event file at `path`. A missing file gives no events and
// exists = false; any other failure to read is an error naming the file.
Result<EventFileContents> ReadEventFile(const std::string& path);

// The one line that tells the user about skipped lines: how many, the file's name (the
// last part of `path`) and the first one's line number and reason. Empty when none.
std::string SkippedLinesNotice(const std::string& path, const std::vector<SkippedLine>& skipped);

// The number field only tells equal lines apart, and every save numbers the lines afresh;
// readers of the format take it as a 16-bit integer. Position p is written as the number
// ((p - 1) mod 32767) + 1, counting from 1 again after 32767.
inline constexpr int kLineNumberCount = 32767;
std::int16_t LineNumberOfPosition(long position);

// The number field's value: any whole number, with optional sign and blanks around it. One
// within 16 bits is itself; any other is folded as LineNumberOfPosition does (its sign
// dropped). Nothing for a text that is no whole number.
std::optional<std::int16_t> LineNumberValue(std::string_view text);

// The line of a record with its CR LF: the five numbers as plain decimal integers, the
// title and the detail field (BuildDetailField of the record's pieces, the notice days as
// their text, then the extras as they stand) in double quotes, commas between. A double quote
// inside the title or the detail field is written as an apostrophe and a CR or LF as a blank,
// because the line format has no way to carry them and they would spoil the line on reading.
std::string FormatEventLine(const EventRecord& record);

// The lines of all records, in the order given.
std::string FormatEventFile(const std::vector<EventRecord>& records);

// --- Implementation of the template above.

template <typename OnEvent, typename OnSkipped>
bool detail::ReadEventLines(std::string_view bytes, int& lineNumber, OnEvent&& onEvent,
                            OnSkipped&& onSkipped) {
    while (!bytes.empty()) {
        if (bytes.front() == '\x1a') {
            return false;
        }
        const auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            continue;
        }
        if (const std::optional<EventLineView> view = ViewEventLine(line)) {
            onEvent(*view);
        } else {
            const Result<EventRecord> parsed = ParseEventLine(line);
            if (parsed) {
                // Never the case while both readings agree; the record read then stands.
                onEvent(EventLineView{parsed->startDayNumber, parsed->month, parsed->day,
                                      parsed->year, parsed->number, parsed->title,
                                      parsed->eventType, parsed->noticeDaysText, parsed->notifyWord,
                                      parsed->noticeDays, parsed->notifyKind, parsed->extras});
            } else {
                onSkipped(SkippedLine{lineNumber, parsed.Error(), std::string(line)});
            }
        }
    }
    return true;
}

template <typename OnEvent, typename OnSkipped>
void ForEachEventLine(std::string_view bytes, OnEvent&& onEvent, OnSkipped&& onSkipped) {
    int lineNumber = 0;
    detail::ReadEventLines(bytes, lineNumber, onEvent, onSkipped);
}

}  // namespace tallimo
