#pragma once
// The event file: one event per line in comma-separated write form (numbers unquoted,
// strings in double quotes), CR LF line ends, CP437. Reading tolerates LF-only line ends, a
// last line without a line end and blanks around the numbers; a malformed line is reported
// and skipped without hiding the lines after it.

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
    friend bool operator==(const DetailField&, const DetailField&) = default;
};

// The kind a notify word selects: upper-cased (a to z only) and compared in full, so
// "Weekly " with a trailing blank is once.
NotifyKind NotifyKindOfWord(std::string_view word);

// Splits a detail field on its first three separators (byte 173); anything after the third
// is ignored. A piece whose separator is missing runs to the end of the field, and the
// pieces after it are empty: "None" alone is the type None, no notice days, notify once.
DetailField SplitDetailField(std::string_view detail);

// type, separator, notice days, separator, notify word, separator.
std::string BuildDetailField(std::string_view eventType, std::string_view noticeDaysText,
                             std::string_view notifyWord);

// One line without its line end (a CR left at its end is ignored). Fails, with the reason,
// when the line does not have exactly seven fields, a number is missing, quoted, not a whole
// number or out of range for its field, or text follows a closing quote. The year is kept
// as read.
Result<EventRecord> ParseEventLine(std::string_view line);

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

// Reads and parses the event file at `path`. A missing file gives no events and
// exists = false; any other failure to read is an error naming the file.
Result<EventFileContents> ReadEventFile(const std::string& path);

// The one line that tells the user about skipped lines: how many, the file's name (the
// last part of `path`) and the first one's line number and reason. Empty when none.
std::string SkippedLinesNotice(const std::string& path, const std::vector<SkippedLine>& skipped);

// The line of a record with its CR LF: the five numbers as plain decimal integers, the
// title and the detail field (BuildDetailField of the record's pieces, the notice days as
// their text) in double quotes, commas between. A double quote inside the title or the
// detail field is written as an apostrophe and a CR or LF as a blank, because the line
// format has no way to carry them and they would spoil the line on reading.
std::string FormatEventLine(const EventRecord& record);

// The lines of all records, in the order given.
std::string FormatEventFile(const std::vector<EventRecord>& records);

}  // namespace tallimo
