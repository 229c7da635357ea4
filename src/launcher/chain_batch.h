#pragma once
// Tal_Temp.bat, through which the calendar asks the launcher for the notice program: checked
// and recognised, never run. The launcher knows only the two forms the calendar writes.

#include <functional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tallimo::launcher {

inline constexpr const char* kChainBatchName = "Tal_Temp.bat";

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

// Removes every Tal_Temp.bat of the directory, whatever its letter case.
Status RemoveChainBatch(const std::string& dataDirectory);

}  // namespace tallimo::launcher
