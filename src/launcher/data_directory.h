#pragma once
// The data directory the launcher and the tallimo commands work on: where it is without an
// argument, the path an argument names, and the directory made ready for the calendar.

#include <map>
#include <optional>
#include <string>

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

// The directory with its final "/": the prefix the data files' names are built on.
std::string WithSlash(const std::string& directory);

}  // namespace tallimo::launcher
