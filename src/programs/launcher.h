#pragma once
// The tallimo launcher: makes the data directory ready, then runs the calendar program and,
// whenever the calendar asks for it through Tal_Temp.bat, the notice program, until the
// calendar quits. It runs no command from Tal_Temp.bat: it only recognises the two forms
// the calendar writes.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"
#include "platform/key_pause.h"
#include "platform/result.h"

namespace tallimo::launcher {

// The data directory without an argument: $XDG_DATA_HOME/tallimo when XDG_DATA_HOME is an
// absolute path, else $HOME/.local/share/tallimo. Fails when neither can be formed.
Result<std::string> DefaultDataDirectory(const std::map<std::string, std::string>& environment);

// The data directory's path, touching nothing: the argument made absolute against
// currentDirectory and normalised, or the default; without a final "/" (except for "/").
// Fails, naming it, for a name that line 1 of Tal_Opt.dat cannot hold.
Result<std::string> ResolveDataDirectory(const std::optional<std::string>& argument,
                                         const std::map<std::string, std::string>& environment,
                                         const std::string& currentDirectory);

// The data directory to use: the argument made absolute, or the default; created (with
// its parents) when missing. The result has no final "/" (except for "/" itself).
Result<std::string> PrepareDataDirectory(const std::optional<std::string>& argument,
                                         const std::map<std::string, std::string>& environment);

// Where the shipped data files are looked for, in order: <prefix>/share/tallimo/defaults for
// an executable in <prefix>/bin, then the source tree's data/ for a run from the build tree.
// Not <prefix>/share/tallimo itself: that is the default data directory for ~/.local.
std::vector<std::string> ShippedDataDirectories(const std::string& executableDirectory,
                                                const std::string& sourceDataDirectory);

enum class InstallOutcome { AlreadyInstalled, Installed };

// The first run on a directory without Tal_Opt.dat installs the shipped Tal_Opt.dat, with
// line 1 replaced by the directory and its final "/", and Tal_Help.DOS when it is shipped
// and not there yet. A directory that has Tal_Opt.dat (in any letter case) is left alone.
// Fails, naming the file, when no shipped Tal_Opt.dat is found or a copy cannot be written.
Result<InstallOutcome> InstallShippedFiles(const std::string& dataDirectory,
                                           const std::vector<std::string>& shippedDirectories);

// Line 1 of Tal_Opt.dat is the prefix of every file name the calendar uses, so a data
// directory that was moved or copied would have the calendar work on the old one: sets it to
// dataDirectory + "/" when it names anything else; every other line keeps its bytes. A file
// without four items is left for the calendar.
Status KeepDirectoryLineInStep(const std::string& dataDirectory);

// Empties item 2 of Tal_Opt.dat (the command word) when it is set.
Status ClearCommandWord(const std::string& dataDirectory);

// What Tal_Temp.bat asks for.
enum class BatchRequest {
    Quit,     // the quit form, one empty line
    Chain,    // the chaining form: run the notice program on the data directory
    Missing,  // no Tal_Temp.bat
    Refused,  // anything else; reason says what
};

struct BatchDecision {
    BatchRequest request = BatchRequest::Missing;
    std::string reason;
};

// The chaining form is "echo off", "Tal_Sys.exe " + directory, "Tallimo.bat"; the quit form
// is one empty line. Lines end with CR LF or LF; the command words are matched without
// regard to letter case, as the batch processor did. The directory must be dataDirectory
// itself (with or without its final "/", whatever characters it holds) or another one-word
// path to the same directory, which sameDirectory decides. Everything else is refused.
BatchDecision ParseChainBatch(
    std::string_view bytes, const std::string& dataDirectory,
    const std::function<bool(const std::string&, const std::string&)>& sameDirectory);

// Reads dataDirectory's Tal_Temp.bat (name matched without regard to case) and decides.
// Refuses a file that is not a regular file, belongs to another user or is writable by
// its group or by others.
BatchDecision ReadChainBatch(const std::string& dataDirectory);

// True when both paths name the same existing directory.
bool SameDirectory(const std::string& first, const std::string& second);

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
