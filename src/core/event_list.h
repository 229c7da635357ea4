#pragma once
// The event file as read: its records in file order, the lines that could not be read (each
// with its number and the reason), and a snapshot that tells a later save whether the file
// on disk is still the one read. Lines are parsed by common/event_file.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/event_file.h"
#include "common/event_record.h"
#include "platform/result.h"

namespace tallimo::core {

// Which bytes a reader saw: a file that is missing, or one of this size and digest.
struct EventFileSnapshot {
    bool exists = false;
    std::size_t size = 0;
    std::uint64_t digest = 0;  // EventFileDigest of the bytes read
    friend bool operator==(const EventFileSnapshot&, const EventFileSnapshot&) = default;
};

// 64-bit FNV-1a of the bytes; `hash` carries a digest on over a further piece.
inline constexpr std::uint64_t kEmptyEventFileDigest = 14695981039346656037ULL;
std::uint64_t EventFileDigest(std::string_view bytes, std::uint64_t hash = kEmptyEventFileDigest);
// The snapshot of a file's bytes; `bytes` is ignored when the file does not exist.
EventFileSnapshot SnapshotOf(bool exists, std::string_view bytes);

struct EventList {
    std::string path;     // the file read (or looked for)
    bool exists = false;  // false: there is no event file, so there are no events
    std::vector<EventRecord> records;
    std::vector<SkippedLine> skippedLines;
    EventFileSnapshot source;
};

// The event list of an event file's bytes.
EventList EventListOf(std::string path, std::string_view bytes);

// Reads the event file of the data directory (`dataDirectory` ends with its separator or is
// empty; the name is matched without regard to letter case). A missing file is an empty list
// with exists = false; any other failure to read is an error naming the file.
Result<EventList> ReadEventList(const std::string& dataDirectory);

// The same file, found and failing as ReadEventList does, read in pieces and handed to
// `onEvent` line by line, for a reader that keeps no records (memory stays a piece's, not
// the file's). The result tells the rest.
struct EventFileRead {
    std::string path;
    bool exists = false;
    std::vector<SkippedLine> skippedLines;
    EventFileSnapshot source;
};
// Without `snapshot` the digest is not worked out (source stays empty): a reader that never
// saves need not pay for it.
Result<EventFileRead> ReadEventLines(const std::string& dataDirectory,
                                     const std::function<void(const EventLineView&)>& onEvent,
                                     bool snapshot = true);

}  // namespace tallimo::core
