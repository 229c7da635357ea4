#include "core/event_list.h"

#include <cerrno>

#include "platform/files.h"

namespace tallimo::core {

std::uint64_t EventFileDigest(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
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

Result<EventFileBytes> ReadEventFileBytes(const std::string& dataDirectory) {
    EventFileBytes file;
    file.path = FindDataFile(dataDirectory, kEventFileName);
    auto bytes = ReadWholeFile(file.path);
    if (!bytes) {
        if (bytes.ErrorNumber() != ENOENT) {
            return bytes.GetFailure();
        }
        return file;
    }
    file.exists = true;
    file.bytes = std::move(*bytes);
    return file;
}

Result<EventList> ReadEventList(const std::string& dataDirectory) {
    auto file = ReadEventFileBytes(dataDirectory);
    if (!file) {
        return file.GetFailure();
    }
    if (!file->exists) {
        EventList missing;
        missing.path = std::move(file->path);
        return missing;
    }
    return EventListOf(std::move(file->path), file->bytes);
}

}  // namespace tallimo::core
