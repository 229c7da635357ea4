/*
 * Tells of events that are due, each occurrence once a day: it works out the due notices, drops
 * those a state file lists as told, and hands the rest to a sender the caller supplies. RunNotify
 * takes a lock before it reads the events and holds it until it returns, so that reading the
 * state, sending and rewriting the state are one step to other runs. SessionBusNotifier sends over
 * D-Bus and RunNoticeCommand starts a program; both answer with a Status, and a notice is listed
 * as told only after its sender succeeded.
 */
#include "desktop/notify.h"

#include <systemd/sd-bus.h>

#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>

#include "agenda/agenda.h"
#include "agenda/locale_text.h"
#include "common/due_texts.h"
#include "core/due_walk.h"
#include "platform/child_process.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo::desktop {
namespace {

constexpr const char* kCommandName = "tallimo notify";
// Long enough for another run's few notifications; a slow command keeps the day to itself.
constexpr std::chrono::milliseconds kLockPatience(10000);

// The event as its line says it, and the day told of: titles and types hold no comma.
std::string KeyByLine(const EventLineView& event, std::int32_t serial) {
    // The first date is the occurrence told of, the second the event's own as its line holds it,
    // without leading zeros. Two occurrences of one event on different days thus get different
    // keys.
    return agenda::IsoDate(serial) + "," + std::to_string(event.year) + "-" +
           std::to_string(event.month) + "-" + std::to_string(event.day) + "," +
           std::string(event.title) + "," + std::string(event.eventType);
}

// An event with an id is known by that id, so a changed title does not make it new; one without is
// known by its line, and formerKey is left unset.
void SetKeys(Notice& notice, const EventLineView& event, std::int32_t serial) {
    const std::string id = agenda::IdOfExtras(event.extras);
    if (id.empty()) {
        notice.key = KeyByLine(event, serial);
        return;
    }
    // Written as the line writes it: no line end or control byte gets into the state file.
    notice.key = agenda::IsoDate(serial) + ",id=" + EncodeDetailValue(id);
    // Lets RunNotify recognise an event that was told by its line earlier in the day and has been
    // given an id since.
    notice.formerKey = KeyByLine(event, serial);
}

}  // namespace

std::string NotifiedText(const std::string& isoDay, const std::vector<std::string>& keys) {
    std::string text = isoDay + "\n";
    for (const std::string& key : keys) {
        text += key + "\n";
    }
    return text;
}

std::vector<std::string> NotifiedKeys(const std::string& text, const std::string& isoDay) {
    std::vector<std::string> keys;
    std::istringstream lines(text);
    std::string line;
    // A list begun on another day counts as nothing told, so the keys start afresh each day.
    if (!std::getline(lines, line) || line != isoDay) {
        return keys;
    }
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            keys.push_back(line);
        }
    }
    return keys;
}

NotifyOutput RunNotify(const NotifyRequest& request,
                       const std::map<std::string, std::string>& environment,
                       const LocalDateTime& now, const std::string& codeset,
                       const NoticeSender& send) {
    NotifyOutput output;
    auto Fail = [&](const std::string& message) {
        output.status = 1;
        output.err += agenda::ErrorLine(kCommandName, message, codeset);
        return output;
    };
    auto opened = agenda::OpenDataDirectory(request.dataDirectory, request.date, environment, now);
    if (!opened) {
        return Fail(opened.Error());
    }
    const agenda::CommandSetting& setting = *opened;
    const std::int32_t today = setting.todaySerial;
    const LetterCase letterCase = agenda::LetterCaseOf(setting.settings);

    auto lock = DataDirectoryLock::Acquire(setting.prefix, kLockPatience, kNotifyLockFileName);
    if (!lock) {
        // EWOULDBLOCK means the other run still held the lock when the wait ran out. That run does
        // the telling, so this one ends with a message but does not set the failure status.
        if (lock.ErrorNumber() == EWOULDBLOCK) {
            output.err += agenda::ErrorLine(
                kCommandName, "another tallimo notify is still telling today's events; left to it",
                codeset);
            return output;
        }
        return Fail(lock.Error());
    }

    std::vector<Notice> due;
    const core::DueCheck check(today);
    auto read = agenda::CollectEntries(
        setting.prefix,
        [&](const EventLineView& event, std::vector<Notice>& out) {
            for (const core::DueOccurrence& occurrence :
                 check.Of(event.notifyKind, event.year, event.month, event.day, event.noticeDays,
                          event.extras)) {
                Notice notice;
                // The key is made from the event's own bytes, before the letter case and UTF-8
                // conversion below, so a changed letter case setting does not have the event told
                // again.
                SetKeys(notice, event, occurrence.serial);
                notice.summary =
                    Cp437ToUtf8(agenda::TitleAndTypeText(event.title, event.eventType, letterCase));
                notice.body = Cp437ToUtf8(
                    DueSentence(occurrence.daysUntil, occurrence.serial, TimeOfTitle(event.title)));
                out.push_back(std::move(notice));
            }
        },
        due);
    if (!read) {
        return Fail(read.Error());
    }
    output.err += agenda::SkippedLinesText(kCommandName, *read, codeset);

    const std::string statePath = setting.prefix + kNotifiedFileName;
    const std::string isoDay = agenda::IsoDate(today);
    std::vector<std::string> told;
    if (auto state = ReadWholeFile(statePath)) {
        told = NotifiedKeys(*state, isoDay);
    } else if (state.ErrorNumber() != ENOENT) {
        // A missing file means nothing was told yet; any other failure stops before sending, since
        // without the list everything would be told again.
        return Fail(state.Error());
    }
    // Each line of the file stands for one event told: two look-alike events without an id
    // share a key, and each takes one line of it.
    std::multimap<std::string, std::size_t> unclaimed;
    // With a key listed twice and three due notices bearing it, two claims succeed and the third
    // notice is sent. The index kept with each key lets its line be rewritten in place.
    for (std::size_t line = 0; line < told.size(); ++line) {
        unclaimed.emplace(told[line], line);
    }
    auto Claim = [&](const std::string& key) -> std::optional<std::size_t> {
        const auto found = unclaimed.find(key);
        if (found == unclaimed.end()) {
            return std::nullopt;
        }
        const std::size_t line = found->second;
        unclaimed.erase(found);
        return line;
    };
    bool changed = told.empty();  // also a day with nothing new replaces another day's file
    Status sent;
    for (const Notice& notice : due) {
        if (Claim(notice.key)) {
            continue;
        }
        if (!notice.formerKey.empty()) {
            if (const auto line = Claim(notice.formerKey)) {
                told[*line] = notice.key;  // from now on by its id
                changed = true;
                continue;
            }
        }
        sent = send(notice);
        // The notices from the failed one on stay off the list, so the next run that day tries
        // them again.
        if (!sent) {
            break;
        }
        told.push_back(notice.key);
        changed = true;
    }
    // Written even when a send failed, and before that failure is returned, so the notices already
    // sent are not told again.
    if (changed) {
        if (Status written = ReplaceFileAtomically(statePath, NotifiedText(isoDay, told));
            !written) {
            return Fail(written.Error());
        }
    }
    if (!sent) {
        return Fail(sent.Error());
    }
    return output;
}

Result<SessionBusNotifier> SessionBusNotifier::Open() {
    sd_bus* bus = nullptr;
    const int opened = sd_bus_open_user(&bus);
    if (opened < 0) {
        return Failure{"no session bus to send notifications on (" +
                       std::string(std::strerror(-opened)) + ")"};
    }
    return SessionBusNotifier(bus);
}

SessionBusNotifier::SessionBusNotifier(SessionBusNotifier&& other) noexcept : bus_(other.bus_) {
    // Only one object may release the connection, so the source gives it up and its destructor
    // then does nothing.
    other.bus_ = nullptr;
}

SessionBusNotifier::~SessionBusNotifier() {
    if (bus_ != nullptr) {
        sd_bus_flush_close_unref(static_cast<sd_bus*>(bus_));
    }
}

Status SessionBusNotifier::Send(const Notice& notice) {
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
    // The call below waits for the server's reply. Among its arguments 0U asks for a new
    // notification instead of replacing one, the two zeros are the lengths of the empty actions
    // and hints, and -1 leaves the expiry to the server.
    sd_bus_message* reply = nullptr;
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    const int called = sd_bus_call_method(
        static_cast<sd_bus*>(bus_), "org.freedesktop.Notifications",
        "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify", &error, &reply,
        "susssasa{sv}i", "Tallimo", 0U, "", notice.summary.c_str(), notice.body.c_str(), 0, 0, -1);
    Status status;
    if (called < 0) {
        const std::string reason =
            error.message != nullptr ? error.message : std::strerror(-called);
        status = Failure{"cannot send the notification \"" + MessageText(notice.summary) +
                         "\": " + MessageText(reason)};
    }
    // The status already holds its own copy of the error text, so the error can be freed here.
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return status;
}

Status RunNoticeCommand(const std::string& command, const Notice& notice,
                        const std::map<std::string, std::string>& environment,
                        const std::string& codeset) {
    std::string program = command;
    // A command with a slash is used as a path as it stands; another is looked up in the PATH of
    // the environment passed in, not the process's own.
    if (command.find('/') == std::string::npos) {
        program.clear();
        const auto path = environment.find("PATH");
        std::istringstream folders(path != environment.end() ? path->second : "/usr/bin:/bin");
        std::string folder;
        while (std::getline(folders, folder, ':')) {
            // An empty entry between colons stands for the current directory: "/usr/bin::/opt"
            // tries /usr/bin, then ".", then /opt, and the first match wins.
            const std::string candidate = (folder.empty() ? "." : folder) + "/" + command;
            if (::access(candidate.c_str(), X_OK) == 0) {
                program = candidate;
                break;
            }
        }
        if (program.empty()) {
            return Failure{"cannot run \"" + MessageText(command) + "\": not found on PATH"};
        }
    }
    const std::string text = agenda::Utf8ToCodeset(notice.summary + ": " + notice.body, codeset);
    const ChildResult result = RunChildProgram(program, {text}, "");
    if (!result.started) {
        return Failure{MessageText(result.error)};
    }
    // A program that ran but ended badly counts as a failed send, so with this as its sender
    // RunNotify does not list the notice.
    if (result.exitStatus != 0) {
        return Failure{"\"" + MessageText(command) + "\" ended with status " +
                       std::to_string(result.exitStatus)};
    }
    return Status();
}

}  // namespace tallimo::desktop
