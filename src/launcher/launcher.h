#pragma once
// The tallimo launcher: makes the data directory ready, then runs the calendar program and,
// whenever the calendar asks for it through Tal_Temp.bat, the notice program, until the
// calendar quits. It runs no command from Tal_Temp.bat: it only recognises the two forms
// the calendar writes (launcher/chain_batch.h).

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"
#include "platform/key_pause.h"
#include "platform/result.h"

namespace tallimo::launcher {

// Empties item 2 of Tal_Opt.dat (the command word) when it is set.
Status ClearCommandWord(const std::string& dataDirectory);

// Empties item 4 of Tal_Opt.dat (the day the calendar opens on) when it is set.
Status ClearSelectedDate(const std::string& dataDirectory);

// Runs program (an absolute path) with its arguments in workingDirectory and waits for it:
// RunChildProgram, or a stand-in in tests.
using ChildRunner =
    std::function<ChildResult(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& workingDirectory)>;

struct LauncherSettings {
    std::string dataDirectory;     // absolute, without final "/"
    std::string programDirectory;  // where TAL_CAL and Tal_Sys live
    ChildRunner runChild = RunChildProgram;
    // Shows a line and waits for a key before the calendar takes the screen again after a
    // notice program that failed, so its message can be read.
    std::function<void(std::string_view)> pauseForKey = PauseForKey;
};

struct LoopResult {
    int exitStatus = 0;
    std::vector<std::string> messages;  // for the user, in order, after the loop
};

// The cycle of the user's start-up batch file: run TAL_CAL in the data directory, then act
// on Tal_Temp.bat (run Tal_Sys and go round again, or stop). A Tal_Temp.bat left from an
// earlier run is removed before each calendar run, so only the request of this run counts.
// A refused Tal_Temp.bat ends the loop and clears the command word nobody will serve.
LoopResult RunLauncherLoop(const LauncherSettings& settings);

// The whole program: tallimo [DATADIR].
int LauncherMain(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment,
                 const std::string& executableDirectory, const std::string& sourceDataDirectory);

}  // namespace tallimo::launcher
