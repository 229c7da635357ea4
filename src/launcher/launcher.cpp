/*
 * Runs the calendar and the notice program by turns, one at a time. LauncherMain prepares the data
 * directory in steps, stopping at the first that fails, then hands the paths to RunLauncherLoop.
 * The loop starts the calendar, waits for it and lets the decision read from the batch file choose
 * between ending and starting the notice program. What it has to say travels back in a LoopResult
 * for LauncherMain to print. The two clearing functions rewrite the options file's head so that a
 * leftover value does not steer a later start.
 */
#include "launcher/launcher.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>

#include "common/options_file.h"
#include "launcher/chain_batch.h"
#include "launcher/data_directory.h"
#include "launcher/first_run.h"
#include "platform/message_text.h"

namespace tallimo::launcher {

namespace {

constexpr const char* kCalendarProgram = "TAL_CAL";
constexpr const char* kNoticeProgram = "Tal_Sys";

// The fields are tested in order: a child that never started has no signal or status to tell of,
// and the exit status is reported only when signal is 0. Callers put the program's name in front,
// giving for example "the notice program ended with status 3".
std::string Describe(const ChildResult& outcome) {
    if (!outcome.started) {
        return "could not be started: " + outcome.error;
    }
    if (outcome.signal != 0) {
        return std::string("was ended by signal ") + std::to_string(outcome.signal) + " (" +
               ::strsignal(outcome.signal) + ")";
    }
    return "ended with status " + std::to_string(outcome.exitStatus);
}

}  // namespace

// A read failure goes back unchanged, so that callers can ask ProblemOf whether the file was
// merely missing.
Status ClearCommandWord(const std::string& dataDirectory) {
    auto head = ReadOptionsHead(WithSlash(dataDirectory));
    if (!head) {
        return head.GetFailure();
    }
    // An empty word returns success without saving, so the file is not rewritten for nothing.
    if (head->commandWord.empty()) {
        return {};
    }
    head->commandWord.clear();
    return SaveOptionsHead(*head);
}

// Works as ClearCommandWord does, on the date: the head is read, one field emptied and the head
// saved, so its other fields keep what was read.
Status ClearSelectedDate(const std::string& dataDirectory) {
    auto head = ReadOptionsHead(WithSlash(dataDirectory));
    if (!head) {
        return head.GetFailure();
    }
    if (head->selectedDate.empty()) {
        return {};
    }
    head->selectedDate.clear();
    return SaveOptionsHead(*head);
}

LoopResult RunLauncherLoop(const LauncherSettings& settings) {
    LoopResult result;
    const std::string calendar = WithSlash(settings.programDirectory) + kCalendarProgram;
    const std::string notice = WithSlash(settings.programDirectory) + kNoticeProgram;
    if (::access(calendar.c_str(), X_OK) != 0) {
        result.exitStatus = 1;
        result.messages.push_back("tallimo: the calendar program " + MessageText(calendar) +
                                  " is not installed");
        return result;
    }
    // The calendar leaves its day in item 4 when it hands over to Options or Help, to come
    // back to it; a new start opens on today instead. A damaged file is the calendar's to
    // report.
    if (Status cleared = ClearSelectedDate(settings.dataDirectory);
        !cleared && ProblemOf(cleared.GetFailure()) != OptionsProblem::NotFound) {
        // A missing options file holds no date to clear and lets the start go on; other failures
        // end it here.
        result.exitStatus = 1;
        result.messages.push_back("tallimo: " + cleared.Error());
        return result;
    }
    // The date is cleared once, ahead of the loop, so a date the calendar saves before handing
    // over is not cleared here between rounds.
    for (;;) {
        // Going on after a failed removal could take an old request for the one this calendar run
        // makes.
        if (auto removed = RemoveChainBatch(settings.dataDirectory); !removed) {
            result.exitStatus = 1;
            result.messages.push_back("tallimo: " + removed.Error());
            return result;
        }
        const ChildResult ran = settings.runChild(calendar, {}, settings.dataDirectory);
        // A nonzero exit status is no error at this point: the batch file is read first, and the
        // status counts only when that file is missing.
        if (!ran.started || ran.signal != 0) {
            result.exitStatus = 1;
            result.messages.push_back("tallimo: the calendar program " + Describe(ran));
            return result;
        }
        const BatchDecision decision = ReadChainBatch(settings.dataDirectory);
        switch (decision.request) {
            case BatchRequest::Quit:
                return result;
            case BatchRequest::Missing:
                // A calendar that ends with a failure has said why itself.
                result.exitStatus = ran.exitStatus;
                return result;
            case BatchRequest::Refused:
                result.exitStatus = 1;
                result.messages.push_back("tallimo: not running " + std::string(kChainBatchName) +
                                          ": " + decision.reason);
                // Left pending, the word would open the Options window or the help at the
                // notice program's next start instead of the due events.
                if (Status cleared = ClearCommandWord(settings.dataDirectory);
                    !cleared && ProblemOf(cleared.GetFailure()) != OptionsProblem::NotFound) {
                    result.messages.push_back("tallimo: " + cleared.Error());
                }
                return result;
            case BatchRequest::Chain:
                break;
        }
        // Checked on each chain request and not at the start, so the calendar can be used without
        // the notice program; the launcher's exit status stays 0.
        if (::access(notice.c_str(), X_OK) != 0) {
            result.messages.push_back(
                "tallimo: the notice program (Tal_Sys) is not installed beside tallimo in " +
                MessageText(settings.programDirectory) +
                ", so Options and Help are not available yet");
            // Nobody serves the word now; left in place, a notice program installed later
            // would open the Options window or the help at its next start.
            if (Status cleared = ClearCommandWord(settings.dataDirectory); !cleared) {
                result.messages.push_back("tallimo: " + cleared.Error());
            }
            return result;
        }
        const ChildResult noticeRan =
            settings.runChild(notice, {WithSlash(settings.dataDirectory)}, settings.dataDirectory);
        if (!noticeRan.started || noticeRan.signal != 0) {
            result.exitStatus = 1;
            result.messages.push_back("tallimo: the notice program " + Describe(noticeRan));
            return result;
        }
        // A failing status, unlike a signal or a failed start, only pauses: the loop then starts
        // the calendar again, and the launcher's own exit status is not affected.
        if (noticeRan.exitStatus != 0) {
            settings.pauseForKey("\r\ntallimo: the notice program " + Describe(noticeRan) +
                                 ". Press any key to go back to the calendar. ");
        }
    }
}

int LauncherMain(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment,
                 const std::string& executableDirectory, const std::string& sourceDataDirectory) {
    if (arguments.size() > 1 ||
        (arguments.size() == 1 && (arguments[0] == "-h" || arguments[0] == "--help"))) {
        std::cerr << "usage: tallimo [DATADIR]\n"
                     "Runs the Tallimo calendar on DATADIR (default $XDG_DATA_HOME/tallimo, "
                     "usually ~/.local/share/tallimo).\n";
        return arguments.size() > 1 ? 2 : 0;
    }
    const std::optional<std::string> argument =
        arguments.empty() ? std::nullopt : std::optional<std::string>(arguments[0]);
    auto directory = PrepareDataDirectory(argument, environment);
    if (!directory) {
        std::cerr << "tallimo: " << directory.Error() << "\n";
        return 1;
    }
    auto installed = InstallShippedFiles(
        *directory, ShippedDataDirectories(executableDirectory, sourceDataDirectory));
    if (!installed) {
        std::cerr << "tallimo: " << installed.Error() << "\n";
        return 1;
    }
    if (auto kept = KeepDirectoryLineInStep(*directory); !kept) {
        std::cerr << "tallimo: " << kept.Error() << "\n";
        return 1;
    }
    if (::chdir(directory->c_str()) != 0) {
        std::cerr << "tallimo: cannot change to " << MessageText(*directory) << ": "
                  << std::strerror(errno) << "\n";
        return 1;
    }
    LauncherSettings settings;
    settings.dataDirectory = *directory;
    settings.programDirectory = executableDirectory;
    const LoopResult result = RunLauncherLoop(settings);
    // Printed only now, when no child is running that could draw over the messages.
    for (const std::string& message : result.messages) {
        std::cerr << message << "\n";
    }
    return result.exitStatus;
}

}  // namespace tallimo::launcher
