#include "common/event_file.h"

#include <cerrno>
#include <limits>

#include "common/list_input.h"
#include "common/number_text.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo {
namespace {

constexpr int kFieldCount = 7;

const char* const kFieldNames[kFieldCount] = {"start day number", "month", "day",         "year",
                                              "number",           "title", "detail field"};

template <typename Integer>
Result<Integer> ReadNumberField(const ListItem& item, int index) {
    const std::string name = kFieldNames[index];
    if (item.quoted) {
        return Failure{"the " + name + " is in quotes"};
    }
    const auto value = ParseWholeNumber(item.text);
    if (!value) {
        return Failure{"the " + name + " \"" + MessageText(item.text, 40) +
                       "\" is not a whole number"};
    }
    if (*value < std::numeric_limits<Integer>::min() ||
        *value > std::numeric_limits<Integer>::max()) {
        return Failure{"the " + name + " " + MessageText(item.text, 40) + " is out of range"};
    }
    return static_cast<Integer>(*value);
}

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

bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

NotifyKind NotifyKindOfWord(std::string_view word) {
    std::string upper(word);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (upper == "WEEKLY") {
        return NotifyKind::Weekly;
    }
    if (upper == "MONTHLY") {
        return NotifyKind::Monthly;
    }
    if (upper == "YEARLY") {
        return NotifyKind::Yearly;
    }
    return NotifyKind::Once;
}

DetailField SplitDetailField(std::string_view detail) {
    // Each piece ends at its separator, or at the end of the field when the separator is
    // missing; a piece after the end is empty.
    auto nextPiece = [&detail]() {
        const auto end = detail.find(kDetailSeparator);
        const std::string piece(detail.substr(0, end));
        detail.remove_prefix(end == std::string_view::npos ? detail.size() : end + 1);
        return piece;
    };
    DetailField field;
    field.eventType = nextPiece();
    field.noticeDaysText = nextPiece();
    field.noticeDays = NumericValue(field.noticeDaysText);
    field.notifyWord = nextPiece();
    field.notifyKind = NotifyKindOfWord(field.notifyWord);
    return field;
}

std::string BuildDetailField(std::string_view eventType, std::string_view noticeDaysText,
                             std::string_view notifyWord) {
    std::string detail;
    detail.reserve(eventType.size() + noticeDaysText.size() + notifyWord.size() + 3);
    detail.append(eventType).push_back(kDetailSeparator);
    detail.append(noticeDaysText).push_back(kDetailSeparator);
    detail.append(notifyWord).push_back(kDetailSeparator);
    return detail;
}

Result<EventRecord> ParseEventLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::vector<ListItem> items = SplitListLine(line, 1);
    if (items.size() < kFieldCount) {
        return Failure{"fewer than seven fields"};
    }
    if (items.size() > kFieldCount) {
        return Failure{"more than seven fields"};
    }
    for (int i = 0; i < kFieldCount; ++i) {
        if (items[i].textAfterQuote) {
            return Failure{std::string("text follows the closing quote of the ") + kFieldNames[i]};
        }
    }
    const auto startDayNumber = ReadNumberField<std::int32_t>(items[0], 0);
    if (!startDayNumber) {
        return startDayNumber.GetFailure();
    }
    EventRecord record;
    record.startDayNumber = *startDayNumber;
    std::int16_t* const smallFields[] = {&record.month, &record.day, &record.year, &record.number};
    for (int i = 1; i <= 4; ++i) {
        const auto value = ReadNumberField<std::int16_t>(items[i], i);
        if (!value) {
            return value.GetFailure();
        }
        *smallFields[i - 1] = *value;
    }
    record.title = items[5].text;
    DetailField detail = SplitDetailField(items[6].text);
    record.eventType = std::move(detail.eventType);
    record.noticeDaysText = std::move(detail.noticeDaysText);
    record.noticeDays = detail.noticeDays;
    record.notifyWord = std::move(detail.notifyWord);
    record.notifyKind = detail.notifyKind;
    return record;
}

EventFileContents ParseEventFile(std::string_view bytes) {
    EventFileContents contents;
    int lineNumber = 0;
    for (const std::string_view line : SplitLines(bytes)) {
        ++lineNumber;
        if (IsBlankLine(line)) {
            continue;
        }
        auto record = ParseEventLine(line);
        if (record) {
            contents.records.push_back(std::move(*record));
        } else {
            contents.skippedLines.push_back(
                SkippedLine{lineNumber, record.Error(), std::string(line)});
        }
    }
    return contents;
}

Result<EventFileContents> ReadEventFile(const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        if (bytes.ErrorNumber() == ENOENT) {
            EventFileContents none;
            none.exists = false;
            return none;
        }
        return bytes.GetFailure();
    }
    return ParseEventFile(*bytes);
}

std::string SkippedLinesNotice(const std::string& path, const std::vector<SkippedLine>& skipped) {
    if (skipped.empty()) {
        return "";
    }
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::size_t count = skipped.size();
    return "Skipped " + std::to_string(count) +
           (count == 1 ? " unreadable line" : " unreadable lines") + ", first " +
           MessageText(name, 40) + " line " + std::to_string(skipped.front().lineNumber) + ": " +
           skipped.front().reason;
}

std::string FormatEventLine(const EventRecord& record) {
    std::string line = std::to_string(record.startDayNumber) + ',' + std::to_string(record.month) +
                       ',' + std::to_string(record.day) + ',' + std::to_string(record.year) + ',' +
                       std::to_string(record.number);
    line += ",\"" + Writable(record.title) + "\",\"";
    line += Writable(BuildDetailField(record.eventType, record.noticeDaysText, record.notifyWord));
    line += "\"\r\n";
    return line;
}

std::string FormatEventFile(const std::vector<EventRecord>& records) {
    std::string bytes;
    for (const EventRecord& record : records) {
        bytes += FormatEventLine(record);
    }
    return bytes;
}

}  // namespace tallimo
