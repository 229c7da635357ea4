#include "notice/due_scan.h"

#include <algorithm>

#include "platform/files.h"

#include "common/dates.h"
#include "common/due_texts.h"
#include "common/event_file.h"
#include "common/number_text.h"
#include "core/due_record.h"
#include "core/due_walk.h"
#include "core/event_reader.h"

namespace tallimo::notice {
namespace {

// Threads for the scan (no more than the machine has cores). On 15 cores, 8 read 200,000
// events in 9.6 ms against 12.1 for 4, and 12 took 17 ms: past 8 they wait on each other's
// page faults.
constexpr int kScanThreads = 8;

}  // namespace

std::optional<std::int32_t> TodaySerial(const LocalDateTime& now) {
    return DateSerial(now.year, now.month, now.day);
}

void AppendDueRecords(const core::DueCheck& check, const EventLineView& event, std::string& out) {
    for (const core::DueOccurrence& due : check.Of(event.notifyKind, event.year, event.month,
                                                   event.day, event.noticeDays, event.extras)) {
        const core::DueRecord record = core::DueRecordOf(due, event);
        // Short texts only: the date and the word fit in a string's own room.
        const std::string dateText = NumberText(record.serial);
        const std::string notifyWord =
            ApplyLetterCase(std::string(record.notifyWord), LetterCase::Upper);
        const HeldEventBytes bytes = EncodeHeldEvent(
            HeldEventView{dateText, record.month, record.day, record.year, record.daysUntil,
                          record.title, record.eventType, record.noticeDays, notifyWord});
        out.append(bytes.data(), bytes.size());
    }
}

Result<ScanResult> ScanDueEvents(const std::string& dataDirectory, std::int32_t today) {
    ScanResult result{HoldFile::Deferred(dataDirectory, kHoldFileName), 0, 0, {}, {}};
    Status held;
    const core::DueCheck check(today);
    // A large file is read in pieces on several threads; each piece's records wait in its
    // slot and go into the hold file in file order, so the records are those of one pass.
    // Only a due event's texts are copied, so memory stays small whatever the file's size.
    const int threads = kScanThreads;
    std::vector<std::string> slots(static_cast<std::size_t>(threads) + 2);
    core::EventFileReading reading;
    reading.beforeThreads = [&slots, &result] {
        for (std::string& slot : slots) {
            slot.reserve(512 * 1024);  // a piece's records, as a rule
        }
        result.holdFile.ReserveDeferredRecords();
    };
    reading.threads = threads;
    reading.slots = slots.size();
    reading.onEvent = [&](std::size_t slot, const EventLineView& view) {
        AppendDueRecords(check, view, slots[slot]);
    };
    reading.onPieceRead = [&](std::size_t slot) {
        if (held) {
            held = result.holdFile.AppendEncoded(slots[slot]);
        }
        slots[slot].clear();
    };
    const Result<core::EventFile> file = core::ReadEventFile(dataDirectory, reading);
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
