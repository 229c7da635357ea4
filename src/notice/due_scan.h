#pragma once
// Which events are due: an occurrence on today or on one of the following days that its
// notice days cover is held, for the today's events window to page through.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/event_file.h"
#include "common/event_record.h"
#include "core/due_walk.h"
#include "notice/hold_file.h"
#include "platform/platform.h"

namespace tallimo::notice {

// The date serial of the clock's date; nothing when it lies outside the serial range.
std::optional<std::int32_t> TodaySerial(const LocalDateTime& now);

// Appends the hold records of one event's due occurrences (none, one or two, in the order
// check gives them), each shaped by core::DueRecordOf and encoded with the notify word
// upper-cased. The scan calls it on its reading threads, so it allocates nothing but what
// `out` grows by.
void AppendDueRecords(const core::DueCheck& check, const EventLineView& event, std::string& out);

// What a scan left: the hold file with every due occurrence in order, the number of
// event lines that could not be read and were skipped, and why the event file could not be
// read at all (empty when it was read or does not exist).
struct ScanResult {
    HoldFile holdFile;
    int heldCount = 0;
    int skippedLines = 0;
    std::string skippedNotice;  // SkippedLinesNotice of them
    std::string eventFileError;
};

// Holds every due occurrence of the event file in the data directory (`dataDirectory` ends
// with its separator), in file order, in the hold file there. The file is created by the
// caller's Flush (or once some 4 MiB of records wait), so the records of a usual file wait
// in memory until the window is on the screen. A missing or unreadable event file holds nothing.
// Fails when the hold file cannot be created or written during the scan; a hold file cut
// short is removed, never left to page through as if complete.
Result<ScanResult> ScanDueEvents(const std::string& dataDirectory, std::int32_t today);

}  // namespace tallimo::notice
