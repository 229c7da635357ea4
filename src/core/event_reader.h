#pragma once
// The one reader of the event file: its lines in file order, the lines that could not be read
// (each with its number and the reason), and on request the records, the bytes and a
// snapshot that tells a later save whether the file on disk is still the one read; a large
// file in pieces of whole lines on several threads. Lines are parsed by common/event_file.h.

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

// How to read the event file. By default: on the calling thread, every event line handed to
// onEvent(0, view), nothing kept and no snapshot worked out. A handler left empty is not
// called.
struct EventFileReading {
    // Work out the snapshot of the bytes read, which a later save compares with the file on
    // disk; a reader that never saves need not pay for the digest.
    bool snapshot = false;
    // Keep every record in EventFile::records, in file order.
    bool records = false;
    // Asked once the file is open, with its size (0 for one that is not a regular file): true
    // keeps the bytes read in EventFile::bytes, for a caller that goes over them again
    // without reading twice.
    std::function<bool(std::uint64_t size)> keepBytes{};

    // Up to `threads` threads (no more than the machine runs at once) read a large file at
    // once, in pieces of whole lines (a small file is one piece, read on the calling thread;
    // a snapshot or kept bytes read the file in one pass on it). `slots` buffers of the caller
    // carry what the pieces give:
    // - onEvent(slot, view) is called for every event line of a piece, in file order within
    //   it, on the thread reading that piece;
    // - onPieceRead(slot) is called on the calling thread for each piece in file order, once
    //   all its lines have been handed over, so the caller can take the slot's content on.
    // No two pieces in flight share a slot, and a slot is given to the next piece only after
    // its onPieceRead. The pieces after a Ctrl+Z that ends the file are never handed over
    // (what they left in their slots is for the caller to drop), nor are any pieces after a
    // failure to read. Pieces are about a quarter of the file's share of each thread, within
    // the bounds given.
    int threads = 1;
    std::size_t slots = 1;  // at least 1; threads + 1 or more keeps every thread busy
    std::size_t smallestPiece = 64 * 1024;
    std::size_t largestPiece = 1024 * 1024;
    // One thread more for each this many bytes: on less, starting it costs what it saves.
    std::size_t bytesPerThread = 512 * 1024;
    std::function<void(std::size_t slot, const EventLineView&)> onEvent{};
    std::function<void(std::size_t slot)> onPieceRead{};
    // Called on the calling thread before reading threads start, if any do: the place to
    // allocate what they will fill (memory a thread allocates for itself costs every thread
    // of the process a pause when it is mapped and unmapped).
    std::function<void()> beforeThreads{};
};

// The event file as read. Skipped lines come in file order, numbered in the whole file.
struct EventFile {
    std::string path;                  // the file read (or looked for)
    bool exists = false;               // false: there is no event file, so there are no events
    std::vector<EventRecord> records;  // with `records`
    std::vector<SkippedLine> skippedLines;
    EventFileSnapshot source;  // with `snapshot`; a missing file's is the empty one
    std::string bytes;         // when `keepBytes` said so
};

// Reads the event file of the data directory (`dataDirectory` ends with its separator or is
// empty; the name is matched without regard to letter case) as `reading` asks. A missing
// file is no events with exists = false; any other failure to read is an error naming the
// file.
Result<EventFile> ReadEventFile(const std::string& dataDirectory,
                                const EventFileReading& reading = {});

}  // namespace tallimo::core
