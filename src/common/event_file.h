#pragma once
// The event file: one event per line in comma-separated write form (numbers unquoted,
// strings in double quotes), CR LF line ends, CP437. Reading tolerates LF-only line ends, a
// last line without a line end and blanks around the numbers; a malformed line is reported
// and skipped without hiding the lines after it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/event_record.h"
#include "platform/result.h"

namespace tallimo {

inline constexpr const char* kEventFileName = "Tal_Evnt.dat";

// The kind a notify word selects: upper-cased (a to z only) and compared in full, so
// "Weekly " with a trailing blank is once.
NotifyKind NotifyKindOfWord(std::string_view word);

// type, separator, notice days, separator, notify word, separator.
std::string BuildDetailField(std::string_view eventType, std::string_view noticeDaysText,
                             std::string_view notifyWord);

// The one reading of a line without its line end (a CR left at its end is ignored), by the
// list-input rules. Fails, with the reason, when the line does not have exactly seven fields,
// a number is missing, quoted, not a whole number or out of range for its field, or text
// follows a closing quote. The year is kept as read. The detail field is split on its first
// three separators (byte 173); what follows the third is the extras, kept as they stand
// (readers by the old rules ignore them). A piece whose separator is missing runs to the end
// of the field, and the pieces after it are empty: "None" alone is the type None, no notice
// days, notify once.
Result<EventRecord> ParseEventLine(std::string_view line);

struct SkippedLine {
    int lineNumber = 0;  // counted from 1
    std::string reason;
    std::string text;  // the line as it stood, without its line end
};

struct EventFileContents {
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

// The line read as ParseEventLine reads it, without copying its texts: the same event for
// every line, nothing where ParseEventLine fails (it gives the reason). A line as the writer
// writes it is read at once; any other goes through ParseEventLine's reading.
std::optional<EventLineView> ViewEventLine(std::string_view line);

struct EventLinesRead {
    int lines = 0;           // every line gone through, blank ones too
    bool endedFile = false;  // a Ctrl+Z at the start of a line ended the file
};

// Hands every line of an event file's bytes, in file order, to onEvent(const EventLineView&)
// or, when it cannot be read, to onSkipped(SkippedLine), numbered on from `linesBefore`;
// blank lines are passed over and a Ctrl+Z at the start of a line ends the file.
template <typename OnEvent, typename OnSkipped>
EventLinesRead ForEachEventLine(std::string_view bytes, OnEvent&& onEvent, OnSkipped&& onSkipped,
                                int linesBefore = 0);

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
EventLinesRead ForEachEventLine(std::string_view bytes, OnEvent&& onEvent, OnSkipped&& onSkipped,
                                int linesBefore) {
    EventLinesRead read;
    while (!bytes.empty()) {
        if (bytes.front() == '\x1a') {
            read.endedFile = true;
            return read;
        }
        const auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        ++read.lines;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            continue;
        }
        if (const std::optional<EventLineView> view = ViewEventLine(line)) {
            onEvent(*view);
        } else {
            onSkipped(SkippedLine{linesBefore + read.lines, ParseEventLine(line).Error(),
                                  std::string(line)});
        }
    }
    return read;
}

}  // namespace tallimo
