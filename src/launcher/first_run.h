#pragma once
// The launcher's first run on a data directory installs the shipped files there; every run
// keeps line 1 of Tal_Opt.dat naming the directory.

#include <string>
#include <vector>

#include "platform/result.h"

namespace tallimo::launcher {

// Where the shipped data files are looked for, in order: <prefix>/share/tallimo-defaults for
// an executable in <prefix>/bin, then the source tree's data/ for a run from the build tree.
// Not inside <prefix>/share/tallimo: that is the default data directory for ~/.local.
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

}  // namespace tallimo::launcher
