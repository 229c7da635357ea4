#include "core/calendar_exchange.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>

#include "common/event_file.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo::core {
namespace {

constexpr const char* kEventTemporaryName = "Tal_Evnt.Tmp";

}  // namespace

std::vector<EventFileLine> ReadEventFileLines(std::string_view bytes) {
    std::vector<EventFileLine> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            continue;
        }
        auto record = ParseEventLine(line);
        if (record) {
            lines.emplace_back(std::move(*record));
        } else {
            lines.emplace_back(std::string(line));
        }
    }
    return lines;
}

std::string WriteEventFileLines(const std::vector<EventFileLine>& lines) {
    std::string bytes;
    int number = 0;
    for (const EventFileLine& line : lines) {
        ++number;
        if (const auto* record = std::get_if<EventRecord>(&line)) {
            EventRecord numbered = *record;
            numbered.number = static_cast<std::int16_t>(number);
            bytes += FormatEventLine(numbered);
        } else {
            bytes += std::get<std::string>(line) + "\r\n";
        }
    }
    return bytes;
}

void MergeNewRecords(std::vector<EventFileLine>& lines, const std::vector<EventRecord>& added) {
    std::vector<EventFileLine> merged;
    merged.reserve(lines.size() + added.size());
    std::vector<bool> written(added.size(), false);
    for (EventFileLine& line : lines) {
        if (const auto* record = std::get_if<EventRecord>(&line)) {
            for (std::size_t i = 0; i < added.size(); ++i) {
                if (!written[i] && added[i].startDayNumber < record->startDayNumber) {
                    merged.emplace_back(added[i]);
                    written[i] = true;
                }
            }
        }
        merged.push_back(std::move(line));
    }
    for (std::size_t i = 0; i < added.size(); ++i) {
        if (!written[i]) {
            merged.emplace_back(added[i]);
        }
    }
    lines = std::move(merged);
}

NewEvents NewEventsOf(const std::vector<EventRecord>& existing,
                      const std::vector<CalendarEntry>& incoming) {
    std::map<EventKey, int> present;
    for (const EventRecord& record : existing) {
        ++present[KeyOf(record)];
    }
    NewEvents result;
    for (const CalendarEntry& entry : incoming) {
        int& count = present[KeyOf(entry.record)];
        if (count > 0) {
            --count;
            ++result.alreadyThere;
        } else {
            result.added.push_back(entry.record);
        }
    }
    return result;
}

Result<EventFileRead> ReadEventFileOf(const std::string& dataDirectory) {
    EventFileRead file;
    file.path = FindDataFile(dataDirectory, kEventFileName);
    auto bytes = ReadWholeFile(file.path);
    if (bytes) {
        file.exists = true;
        file.bytes = std::move(*bytes);
    } else if (bytes.ErrorNumber() != ENOENT) {
        return bytes.GetFailure();
    }
    return file;
}

Result<bool> ReplaceEventFileIfUnchanged(const std::string& dataDirectory,
                                         const EventFileRead& expected, const std::string& bytes) {
    auto lock = DataDirectoryLock::Acquire(dataDirectory);
    if (!lock) {
        return lock.GetFailure();
    }
    auto current = ReadEventFileOf(dataDirectory);
    if (!current) {
        return current.GetFailure();
    }
    if (current->exists != expected.exists || current->bytes != expected.bytes) {
        return false;
    }
    if (bytes.empty()) {
        std::error_code error;
        std::filesystem::remove(current->path, error);
        if (error) {
            return Failure{"cannot delete " + MessageText(current->path) + ": " + error.message(),
                           error.value()};
        }
        return true;
    }
    const Status replaced = ReplaceFileAtomically(current->path, bytes,
                                                  FindDataFile(dataDirectory, kEventTemporaryName));
    if (!replaced) {
        return replaced.GetFailure();
    }
    return true;
}

}  // namespace tallimo::core
