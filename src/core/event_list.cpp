/*
 * Reads the event file either whole into records or in pieces handed on line by line. Both ways
 * look the file up by the same name, treat only ENOENT as an empty result and pass other failures
 * on. The digest can be carried from piece to piece, so both ways give equal snapshots for equal
 * bytes.
 */
#include "core/event_list.h"

#include <cerrno>

#include "platform/files.h"

namespace tallimo::core {

std::uint64_t EventFileDigest(std::string_view bytes, std::uint64_t hash) {
    for (const char byte : bytes) {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would flip the upper bits of the hash.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

EventFileSnapshot SnapshotOf(bool exists, std::string_view bytes) {
    if (!exists) {
        return {};
    }
    return {true, bytes.size(), EventFileDigest(bytes)};
}

EventList EventListOf(std::string path, std::string_view bytes) {
    EventFileContents contents = ParseEventFile(bytes);
    EventList list;
    list.path = std::move(path);
    list.exists = true;
    list.records = std::move(contents.records);
    list.skippedLines = std::move(contents.skippedLines);
    list.source = SnapshotOf(true, bytes);
    return list;
}

Result<EventFileRead> ReadEventLines(const std::string& dataDirectory,
                                     const std::function<void(const EventLineView&)>& onEvent,
                                     bool snapshot) {
    constexpr std::size_t kPieceSize = 256 * 1024;
    EventFileRead read;
    read.path = FindDataFile(dataDirectory, kEventFileName);
    EventLineStream lines(
        onEvent, [&read](SkippedLine line) { read.skippedLines.push_back(std::move(line)); });
    std::size_t size = 0;
    std::uint64_t digest = kEmptyEventFileDigest;
    const Status status = ReadFileInPieces(read.path, kPieceSize, [&](std::string_view piece) {
        size += piece.size();
        if (snapshot) {
            digest = EventFileDigest(piece, digest);
        }
        lines.Feed(piece);
    });
    if (!status) {
        // On any other failure part of the file may have been read, so onEvent may already have
        // been called for some events; the caller must drop what it gathered from them.
        if (status.ErrorNumber() != ENOENT) {
            return status.GetFailure();
        }
        return read;
    }
    lines.Finish();
    read.exists = true;
    // Without a snapshot, source stays equal to that of a missing file, so only exists tells the
    // two apart.
    if (snapshot) {
        read.source = EventFileSnapshot{true, size, digest};
    }
    return read;
}

Result<EventList> ReadEventList(const std::string& dataDirectory) {
    std::string path = FindDataFile(dataDirectory, kEventFileName);
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        if (bytes.ErrorNumber() != ENOENT) {
            return bytes.GetFailure();
        }
        EventList missing;
        missing.path = std::move(path);
        return missing;
    }
    return EventListOf(std::move(path), *bytes);
}

}  // namespace tallimo::core
