#include "notice/due_scan.h"

#include <limits>

#include "platform/files.h"

#include "common/dates.h"
#include "common/event_file.h"
#include "common/number_text.h"
#include "core/due_walk.h"
#include "core/event_list.h"

namespace tallimo::notice {
namespace {

std::string UpperCaseAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::int16_t ClampToInt16(long long value) {
    if (value < std::numeric_limits<std::int16_t>::min()) {
        return std::numeric_limits<std::int16_t>::min();
    }
    if (value > std::numeric_limits<std::int16_t>::max()) {
        return std::numeric_limits<std::int16_t>::max();
    }
    return static_cast<std::int16_t>(value);
}

HeldEvent HeldFrom(const EventRecord& event, const core::DueOccurrence& due) {
    HeldEvent held;
    held.dateText = NumberText(due.serial);
    held.month = ClampToInt16(due.date.month);
    held.day = ClampToInt16(due.date.day);
    held.year = ClampToInt16(due.date.year);
    held.daysUntil = ClampToInt16(due.daysUntil);
    held.title = event.title.substr(0, 100);
    held.eventType = event.eventType.substr(0, 11);
    held.noticeDays = RoundNoticeDays(event.noticeDays);
    held.notifyWord = UpperCaseAscii(event.notifyWord).substr(0, 8);
    return held;
}

}  // namespace

std::optional<std::int32_t> TodaySerial(const LocalDateTime& now) {
    return DateSerial(now.year, now.month, now.day);
}

std::int16_t RoundNoticeDays(double value) {
    return RoundHalfToEven16(value);
}

void AppendDueOccurrences(const EventRecord& event, std::int32_t today,
                          std::vector<HeldEvent>& out) {
    for (const core::DueOccurrence& due : core::DueOccurrencesOf(event, today)) {
        out.push_back(HeldFrom(event, due));
    }
}

Result<ScanResult> ScanDueEvents(const std::string& dataDirectory, std::int32_t today) {
    Result<HoldFile> created = HoldFile::Create(FindDataFile(dataDirectory, kHoldFileName));
    if (!created) {
        return created.GetFailure();
    }
    ScanResult result{std::move(*created), 0, 0, {}, {}};
    Status held;
    // Line by line: only a due event's texts are copied, so memory stays small whatever
    // the file's size.
    const Result<core::EventFileRead> file = core::ReadEventLines(
        dataDirectory,
        [&](const EventLineView& view) {
            for (const core::DueOccurrence& due : core::DueOccurrencesOf(view.Dates(), today)) {
                if (held) {
                    held = result.holdFile.Append(HeldFrom(view.ToRecord(), due));
                }
            }
        },
        false);
    if (held && file) {
        held = result.holdFile.Flush();
    }
    if (!held) {
        const std::string path = result.holdFile.Path();
        result.holdFile.Close();
        RemoveHoldFile(path);
        return held.GetFailure();
    }
    if (!file) {
        result.eventFileError = file.Error();
        return result;
    }
    result.skippedLines = static_cast<int>(file->skippedLines.size());
    result.skippedNotice = SkippedLinesNotice(file->path, file->skippedLines);
    result.heldCount = result.holdFile.Count();
    return result;
}

}  // namespace tallimo::notice
