#pragma once
// `tallimo notify`: each event due today (the notice program's rule: today or within its
// notice days) told once a day, however often it runs: as a desktop notification over the
// session bus, or by running a command of the user's with the event's text.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/result.h"
#include "platform/today_override.h"

namespace tallimo::desktop {

// Kept in the data directory: the day and the events already told on it.
inline constexpr const char* kNotifiedFileName = "Tal_Ntfy.dat";

// One due event as it is told.
struct Notice {
    // The occurrence as the state file holds it: its day and the event's id, so that an
    // edit of the title keeps it told and look-alike events are told each; an event without
    // an id (a file no save has written yet) by its start, title and type.
    std::string key;
    // For an event with an id, the key the state file held before events were told by id
    // (the form `key` has without one): still taken as told, so an upgrade tells nothing
    // again.
    std::string formerKey;
    std::string summary;  // "Title (Type)", UTF-8
    std::string body;     // the notice program's sentence, UTF-8
};

// Tells one notice; a failure stops the run, with its reason.
using NoticeSender = std::function<Status(const Notice& notice)>;

struct NotifyRequest {
    std::optional<DayOfYear> date;  // --date; else TALLIMO_TODAY; else the clock
    std::string command;            // --command: run this for each instead
    std::string dataDirectory;      // as given; empty for the default one
};

struct NotifyOutput {
    int status = 0;
    std::string out;
    std::string err;
};

// The lock a run holds from reading the state file to writing it, so that two runs at once
// (the timer and a login) tell nothing twice; apart from the data files' lock, which a slow
// notification server or command must not hold up.
inline constexpr const char* kNotifyLockFileName = ".tallimo-notify.lock";

// The state file's lines: the ISO day, then one key per occurrence told that day
// ("YYYY-MM-DD,id=ID" with the id written as in the event line, or
// "YYYY-MM-DD,Y-M-D,Title,Type"); a key is there once for each event told by it.
std::string NotifiedText(const std::string& isoDay, const std::vector<std::string>& keys);
// The keys of `text` when it was written on `isoDay`; none for another day or no file.
std::vector<std::string> NotifiedKeys(const std::string& text, const std::string& isoDay);

// Reads the data directory and tells, through `send`, each due event not yet told today,
// then records them in the state file (atomically), all under the lock above. A run that
// finds the lock held waits up to 10 seconds for the other run, then reads what it told;
// when the other is still at it then, it leaves the day to it: status 0 and a line saying
// so. Status 0 when it ran, 1 when the data directory, the state file, the lock or a send
// failed (what was sent before stays recorded).
NotifyOutput RunNotify(const NotifyRequest& request,
                       const std::map<std::string, std::string>& environment,
                       const LocalDateTime& now, const std::string& codeset,
                       const NoticeSender& send);

// The freedesktop Notifications service on the user's session bus.
class SessionBusNotifier {
  public:
    // Connects to the session bus; fails with one line for the user when there is none.
    static Result<SessionBusNotifier> Open();
    SessionBusNotifier(SessionBusNotifier&& other) noexcept;
    SessionBusNotifier& operator=(SessionBusNotifier&&) = delete;
    ~SessionBusNotifier();
    Status Send(const Notice& notice);

  private:
    explicit SessionBusNotifier(void* bus) : bus_(bus) {}
    void* bus_ = nullptr;  // sd_bus*, kept out of this header
};

// Runs `command` (found on PATH when it holds no slash; never through a shell) with the
// notice's "Summary: body" in `codeset` as its one argument; fails unless it exits 0.
Status RunNoticeCommand(const std::string& command, const Notice& notice,
                        const std::map<std::string, std::string>& environment,
                        const std::string& codeset);

}  // namespace tallimo::desktop
