#pragma once
// The event file as read: its records in file order, the lines that could not be read (each
// with its number and the reason), and a snapshot that tells a later save whether the file
// on disk is still the one read. Lines are parsed by common/event_file.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// A 64-bit digest of a file's bytes (XXH3), fed piece by piece: every cut of the same bytes
// gives the same value, and it keeps up with reading, where a byte-at-a-time hash did not.
class EventFileDigester {
  public:
    EventFileDigester();
    ~EventFileDigester();
    EventFileDigester(const EventFileDigester&) = delete;
    EventFileDigester& operator=(const EventFileDigester&) = delete;
    void Add(std::string_view bytes);
    std::uint64_t Value() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
std::uint64_t EventFileDigest(std::string_view bytes);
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

// The same file, found, read and failing as ReadEventLines does, in pieces of whole lines
// that up to `threads` threads (no more than the machine runs at once) read at once (a
// small file is one piece, read on the calling thread). `slots` buffers of the caller carry what
// the pieces give:
// - onEvent(slot, view) is called for every event line of a piece, in file order within
//   it, on the thread reading that piece;
// - onPieceRead(slot) is called on the calling thread for each piece in file order, once
//   all its lines have been handed over, so the caller can take the slot's content on.
// No two pieces in flight share a slot, and a slot is given to the next piece only after
// its onPieceRead. Skipped lines come back in file order, numbered in the whole file. The
// pieces after a Ctrl+Z that ends the file are never handed over (what they left in their
// slots is for the caller to drop), nor are any pieces after a failure to read.
// Pieces are about a quarter of the file's share of each thread, within the bounds given.
struct PieceReading {
    int threads = 1;
    std::size_t slots = 1;  // at least 1; threads + 1 or more keeps every thread busy
    std::size_t smallestPiece = 64 * 1024;
    std::size_t largestPiece = 1024 * 1024;
    // One thread more for each this many bytes: on less, starting it costs what it saves.
    std::size_t bytesPerThread = 512 * 1024;
    std::function<void(std::size_t slot, const EventLineView&)> onEvent;
    std::function<void(std::size_t slot)> onPieceRead;
    // Called on the calling thread before reading threads start, if any do: the place to
    // allocate what they will fill (memory a thread allocates for itself costs every thread
    // of the process a pause when it is mapped and unmapped).
    std::function<void()> beforeThreads;
};
Result<EventFileRead> ReadEventLinesInPieces(const std::string& dataDirectory,
                                             const PieceReading& reading);

}  // namespace tallimo::core
