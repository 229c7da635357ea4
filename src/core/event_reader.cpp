#include "core/event_reader.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

// Inlined, so the programs need no library of it at run time.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "platform/files.h"

namespace tallimo::core {

struct EventFileDigester::State {
    XXH3_state_t hash;
};

EventFileDigester::EventFileDigester() : state_(std::make_unique<State>()) {
    XXH3_64bits_reset(&state_->hash);
}

EventFileDigester::~EventFileDigester() = default;

void EventFileDigester::Add(std::string_view bytes) {
    XXH3_64bits_update(&state_->hash, bytes.data(), bytes.size());
}

std::uint64_t EventFileDigester::Value() const {
    return XXH3_64bits_digest(&state_->hash);
}

std::uint64_t EventFileDigest(std::string_view bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

EventFileSnapshot SnapshotOf(bool exists, std::string_view bytes) {
    if (!exists) {
        return {};
    }
    return {true, bytes.size(), EventFileDigest(bytes)};
}

namespace {

constexpr std::size_t kReadSize = 256 * 1024;

// What reading one piece left: its lines counted (blank ones too), its skipped lines
// numbered within the piece.
struct PieceOutcome {
    int lines = 0;
    bool endedFile = false;  // a Ctrl+Z at the start of a line
    std::uint64_t bytesRead = 0;
    std::vector<SkippedLine> skipped;
    Status status;
};

// A growing buffer that is not zero-filled: every byte of it is read into before use. One
// serves every piece a thread reads: a buffer this large comes from mmap, and giving it back
// after each piece would stop every thread of the process for the unmapping.
class PieceBuffer {
  public:
    char* Data() { return data_.get(); }
    std::size_t Size() const { return size_; }
    std::size_t Room() const { return capacity_ - size_; }
    char* End() { return data_.get() + size_; }
    void Grow(std::size_t by) { size_ += by; }
    void Drop(std::size_t count) {
        std::memmove(data_.get(), data_.get() + count, size_ - count);
        size_ -= count;
    }
    // Empty, with room for at least `capacity` bytes.
    void Reset(std::size_t capacity) {
        size_ = 0;
        if (capacity_ < capacity) {
            data_.reset(new char[capacity]);
            capacity_ = capacity;
        }
    }
    void Widen() {
        std::unique_ptr<char[]> wider(new char[capacity_ * 2]);
        std::memcpy(wider.get(), data_.get(), size_);
        data_ = std::move(wider);
        capacity_ *= 2;
    }

  private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// Reads the lines that begin in [begin, end) of the file, a line beginning at 0 or after a
// LF; the last of them may run on past `end`.
// With `digest`, every byte read goes into it: only for a piece that is the whole file.
template <typename OnEvent>
PieceOutcome ReadPiece(const ReadableFile& file, std::uint64_t begin, std::uint64_t end,
                       PieceBuffer& buffer, OnEvent&& onEvent,
                       EventFileDigester* digest = nullptr) {
    PieceOutcome outcome;
    const auto onSkipped = [&outcome](SkippedLine line) {
        outcome.skipped.push_back(std::move(line));
    };
    // From the byte before the piece, to tell whether a line begins right at it.
    std::uint64_t readAt = begin == 0 ? 0 : begin - 1;
    std::uint64_t bufferAt = readAt;  // the offset of the buffer's first byte
    bool seekingLineStart = begin > 0;
    // A buffer no larger than the piece needs (one byte more sees the file's end at once).
    std::uint64_t expected = kReadSize;
    if (file.Regular()) {
        expected = file.Size() > readAt ? std::min<std::uint64_t>(end, file.Size()) - readAt : 0;
    }
    buffer.Reset(static_cast<std::size_t>(std::min<std::uint64_t>(expected + 1, kReadSize)));
    // Hands the buffer's first `count` bytes (whole lines) to the line reader.
    const auto hand = [&](std::size_t count) {
        if (outcome.endedFile) {
            // Past a Ctrl+Z, bytes are read only for the digest.
            buffer.Drop(count);
            bufferAt += count;
            return;
        }
        const EventLinesRead lines = ForEachEventLine(std::string_view(buffer.Data(), count),
                                                      onEvent, onSkipped, outcome.lines);
        outcome.lines += lines.lines;
        outcome.endedFile = outcome.endedFile || lines.endedFile;
        buffer.Drop(count);
        bufferAt += count;
    };
    for (;;) {
        if (buffer.Room() == 0) {
            buffer.Widen();  // a line longer than the buffer
        }
        const Result<std::size_t> got = file.ReadAt(readAt, buffer.End(), buffer.Room());
        if (!got) {
            outcome.status = got.GetFailure();
            return outcome;
        }
        const bool atEnd = *got == 0;
        if (digest != nullptr) {
            digest->Add(std::string_view(buffer.End(), *got));
        }
        outcome.bytesRead += *got;
        readAt += *got;
        buffer.Grow(*got);
        if (seekingLineStart) {
            // A line begins in the piece after a LF at or after the byte before it, and
            // before its last byte; only those bytes are searched, so pieces inside one long
            // line do not each read on to its end.
            const std::uint64_t searched =
                std::min<std::uint64_t>(buffer.Size(), end - 1 - bufferAt);
            const auto* lineEnd = static_cast<const char*>(
                std::memchr(buffer.Data(), '\n', static_cast<std::size_t>(searched)));
            if (lineEnd == nullptr) {
                if (atEnd || bufferAt + buffer.Size() >= end - 1) {
                    return outcome;  // no line begins in the piece
                }
                bufferAt += buffer.Size();
                buffer.Drop(buffer.Size());
                continue;
            }
            const auto skipped = static_cast<std::size_t>(lineEnd - buffer.Data()) + 1;
            buffer.Drop(skipped);
            bufferAt += skipped;
            seekingLineStart = false;
        }
        const std::string_view bytes(buffer.Data(), buffer.Size());
        if (end != std::numeric_limits<std::uint64_t>::max() && bufferAt + bytes.size() >= end) {
            // The line holding the piece's last byte is the piece's last line.
            const auto lastEnd = bytes.find('\n', static_cast<std::size_t>(end - 1 - bufferAt));
            if (lastEnd != std::string_view::npos) {
                hand(lastEnd + 1);
                return outcome;
            }
        }
        if (atEnd) {
            hand(bytes.size());
            return outcome;
        }
        const auto lastEnd = bytes.rfind('\n');
        if (lastEnd != std::string_view::npos) {
            hand(lastEnd + 1);
            if (outcome.endedFile && digest == nullptr) {
                return outcome;
            }
        }
    }
}

// The pieces of a file and the order they are handed over in.
class PieceMerger {
  public:
    PieceMerger(const EventFileReading& reading, EventFile& read)
        : reading_(reading), read_(read) {}

    // Takes one piece's outcome on; false when no later piece counts.
    bool Take(PieceOutcome outcome, std::size_t slot) {
        if (!outcome.status) {
            outcome_ = outcome.status;
            return false;
        }
        for (SkippedLine& line : outcome.skipped) {
            line.lineNumber += linesBefore_;
            read_.skippedLines.push_back(std::move(line));
        }
        linesBefore_ += outcome.lines;
        bytesRead_ += outcome.bytesRead;
        if (reading_.onPieceRead) {
            reading_.onPieceRead(slot);
        }
        return !outcome.endedFile;
    }
    // Ok, or the failure of the piece that ended the reading.
    const Status& Outcome() const { return outcome_; }
    // Every byte read of the pieces taken on (only the file's size when they are one piece).
    std::uint64_t BytesRead() const { return bytesRead_; }

  private:
    const EventFileReading& reading_;
    EventFile& read_;
    int linesBefore_ = 0;
    std::uint64_t bytesRead_ = 0;
    Status outcome_;
};

// Workers take pieces in file order while a slot is free; the calling thread hands the
// finished pieces over in that order and so frees their slots.
class PieceWorkers {
  public:
    PieceWorkers(const ReadableFile& file, const EventFileReading& reading,
                 std::vector<std::uint64_t> starts)
        : file_(file), reading_(reading), starts_(std::move(starts)), done_(reading.slots) {}

    ~PieceWorkers() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }

    // Starts up to `count` threads; how many started. Their buffers are allocated here, before
    // any of them runs: memory a thread allocates for itself stops every thread while it is
    // mapped and unmapped.
    std::size_t Start(std::size_t count) {
        buffers_.resize(count);
        for (PieceBuffer& buffer : buffers_) {
            buffer.Reset(kReadSize);
        }
        for (std::size_t i = 0; i < count; ++i) {
            try {
                workers_.emplace_back([this, i] { Work(buffers_[i]); });
            } catch (const std::system_error&) {
                break;  // the threads that started do the work
            }
        }
        return workers_.size();
    }

    // Piece `index`'s outcome once read; frees its slot for a later piece.
    PieceOutcome Wait(std::size_t index) {
        std::unique_lock lock(mutex_);
        std::optional<PieceOutcome>& done = done_[index % done_.size()];
        changed_.wait(lock, [&done] { return done.has_value(); });
        PieceOutcome outcome = std::move(*done);
        done.reset();
        return outcome;
    }
    void Release(std::size_t handedOver) {
        {
            const std::lock_guard lock(mutex_);
            handedOver_ = handedOver;
        }
        changed_.notify_all();
    }

  private:
    void Work(PieceBuffer& buffer) {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] {
                return stop_ || next_ >= starts_.size() - 1 || next_ < handedOver_ + done_.size();
            });
            if (stop_ || next_ >= starts_.size() - 1) {
                return;
            }
            const std::size_t index = next_++;
            const std::size_t slot = index % done_.size();
            lock.unlock();
            PieceOutcome outcome = ReadPiece(
                file_, starts_[index], starts_[index + 1], buffer,
                [this, slot](const EventLineView& view) { reading_.onEvent(slot, view); });
            lock.lock();
            done_[slot] = std::move(outcome);
            changed_.notify_all();
        }
    }

    const ReadableFile& file_;
    const EventFileReading& reading_;
    const std::vector<std::uint64_t> starts_;  // piece i is [starts_[i], starts_[i + 1])
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<PieceOutcome>> done_;  // by slot
    std::vector<PieceBuffer> buffers_;               // one for each thread
    std::vector<std::thread> workers_;
    std::size_t next_ = 0;
    std::size_t handedOver_ = 0;
    bool stop_ = false;
};

// The whole file kept in `read.bytes`, then its lines handed over from there.
Status ReadKeptBytes(const ReadableFile& file, const EventFileReading& reading, EventFile& read) {
    read.bytes.resize(static_cast<std::size_t>(file.Size()) + 1);  // one more sees the end
    std::size_t size = 0;
    for (;;) {
        if (size == read.bytes.size()) {
            read.bytes.resize(read.bytes.size() * 2);  // the file grew meanwhile
        }
        const Result<std::size_t> got =
            file.ReadAt(size, read.bytes.data() + size, read.bytes.size() - size);
        if (!got) {
            return got.GetFailure();
        }
        if (*got == 0) {
            break;
        }
        size += *got;
    }
    read.bytes.resize(size);
    if (reading.snapshot) {
        read.source = SnapshotOf(true, read.bytes);
    }
    ForEachEventLine(
        read.bytes, [&reading](const EventLineView& view) { reading.onEvent(0, view); },
        [&read](SkippedLine line) { read.skippedLines.push_back(std::move(line)); });
    if (reading.onPieceRead) {
        reading.onPieceRead(0);
    }
    return {};
}

// Pieces in file order, on threads where the file is large enough and the reading allows.
Status ReadPieces(const ReadableFile& file, const EventFileReading& reading, EventFile& read) {
    const bool onePass = reading.snapshot;
    std::size_t threads = static_cast<std::size_t>(std::clamp<std::uint64_t>(
        1 + file.Size() / std::max<std::size_t>(reading.bytesPerThread, 1), 1,
        static_cast<std::uint64_t>(std::max(onePass ? 1 : reading.threads, 1))));
    if (threads > 1) {
        // Asked only here: the answer costs a file read, which a small file's start is spared.
        threads = std::min<std::size_t>(threads, std::max(1u, std::thread::hardware_concurrency()));
    }
    const std::uint64_t share = file.Size() / (4 * threads) + 1;
    const std::uint64_t pieceSize =
        std::clamp<std::uint64_t>(share, std::max<std::size_t>(reading.smallestPiece, 1),
                                  std::max(reading.largestPiece, reading.smallestPiece));
    // The last piece runs to wherever the file ends; a snapshot's one piece is the file.
    std::vector<std::uint64_t> starts{0};
    for (std::uint64_t at = pieceSize; !onePass && file.Regular() && at < file.Size();
         at += pieceSize) {
        starts.push_back(at);
    }
    starts.push_back(std::numeric_limits<std::uint64_t>::max());
    const std::size_t pieces = starts.size() - 1;
    PieceMerger merger(reading, read);
    std::optional<PieceWorkers> workers;
    if (threads > 1 && pieces > 1 && reading.slots > 0) {
        if (reading.beforeThreads) {
            reading.beforeThreads();
        }
        workers.emplace(file, reading, starts);
        if (workers->Start(std::min(threads, pieces)) == 0) {
            workers.reset();
        }
    }
    std::optional<EventFileDigester> digest;  // only for a snapshot: it costs an allocation
    if (onePass) {
        digest.emplace();
    }
    PieceBuffer buffer;  // for the pieces read on this thread
    for (std::size_t i = 0; i < pieces; ++i) {
        const bool goOn =
            workers ? merger.Take(workers->Wait(i), i % reading.slots)
                    : merger.Take(
                          ReadPiece(
                              file, starts[i], starts[i + 1], buffer,
                              [&reading](const EventLineView& view) { reading.onEvent(0, view); },
                              digest ? &*digest : nullptr),
                          0);
        if (!goOn) {
            break;
        }
        if (workers) {
            workers->Release(i + 1);
        }
    }
    workers.reset();  // every thread has ended before the caller's slots are gone
    if (!merger.Outcome()) {
        return merger.Outcome();
    }
    if (onePass) {
        read.source = EventFileSnapshot{true, merger.BytesRead(), digest->Value()};
    }
    return {};
}

}  // namespace

Result<EventFile> ReadEventFile(const std::string& dataDirectory, const EventFileReading& reading) {
    EventFile read;
    read.path = FindDataFile(dataDirectory, kEventFileName);
    const Result<ReadableFile> opened = ReadableFile::Open(read.path);
    if (!opened) {
        if (opened.ErrorNumber() != ENOENT) {
            return opened.GetFailure();
        }
        return read;
    }
    read.exists = true;
    // The records, if kept, wait in slots of their own beside the caller's; without them the
    // caller's handlers are called as they are.
    const bool direct = !reading.records && reading.onEvent;
    EventFileReading wrapped;
    std::vector<std::vector<EventRecord>> recordSlots;
    if (!direct) {
        wrapped = reading;
        wrapped.slots = std::max<std::size_t>(reading.slots, 1);
        recordSlots.resize(reading.records ? wrapped.slots : 0);
        wrapped.onEvent = [&reading, &recordSlots](std::size_t slot, const EventLineView& view) {
            if (reading.records) {
                recordSlots[slot].push_back(view.ToRecord());
            }
            if (reading.onEvent) {
                reading.onEvent(slot, view);
            }
        };
        wrapped.onPieceRead = [&reading, &recordSlots, &read](std::size_t slot) {
            if (reading.records) {
                std::vector<EventRecord>& piece = recordSlots[slot];
                if (read.records.empty()) {
                    read.records.swap(piece);
                } else {
                    read.records.insert(read.records.end(), std::make_move_iterator(piece.begin()),
                                        std::make_move_iterator(piece.end()));
                }
                piece.clear();
            }
            if (reading.onPieceRead) {
                reading.onPieceRead(slot);
            }
        };
    }
    const EventFileReading& lines = direct ? reading : wrapped;
    const ReadableFile& file = *opened;
    const bool keep = reading.keepBytes && reading.keepBytes(file.Size());
    const Status status = keep ? ReadKeptBytes(file, lines, read) : ReadPieces(file, lines, read);
    if (!status) {
        return status.GetFailure();
    }
    return read;
}

}  // namespace tallimo::core
