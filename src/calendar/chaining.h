#pragma once
// The calendar's way to the notice program: it leaves a command word in the options file,
// writes Tal_Temp.bat for the launcher (the user's start-up batch file on DOS) and ends.
// The launcher then runs the notice program and, when that ends, the calendar again.

#include <string>
#include <string_view>

#include "calendar/screen/screen_context.h"
#include "common/options_file.h"
#include "platform/result.h"

namespace tallimo::calendar {

inline constexpr const char* kChainBatchName = "Tal_Temp.bat";
inline constexpr std::string_view kOptionsCommandWord = "OPTIONS";
inline constexpr std::string_view kHelpCommandWord = "HELP";
inline constexpr std::string_view kRunFromDataDirectoryMessage =
    "Please run Tallimo 2.0 from the TALLIMO sub directory...";

enum class ChainForm {
    Chain,  // echo off / Tal_Sys.exe + data directory / Tallimo.bat
    Quit,   // one empty line
};

// The exact bytes of Tal_Temp.bat in that form, CR LF line ends.
std::string ChainBatchText(ChainForm form, const std::string& dataDirectory);

// Writes dataDirectory + Tal_Temp.bat (an existing one in any letter case is replaced),
// readable by all and writable only by its owner, so the launcher accepts it.
Status WriteChainBatch(ChainForm form, const std::string& dataDirectory);

// Items 1 to 4 from memory, items 5 on copied from the old Tal_Opt.dat (losing the blanks
// around each value), through Tal_Opt.tmp renamed over the old file, under the data
// directory's lock. A missing options file fails with ProblemOf(...) == NotFound and
// nothing is written.
Status SaveOptions(const OptionsHead& options);

// The ending when the options file cannot be found: screen cleared, the message at row 23,
// column 12 after the error tone, then ProgramExit (carrying the message, so it stays
// readable after the terminal is restored).
[[noreturn]] void EndNotInDataDirectory(ScreenContext& ctx);

// The Options and Help commands: commandWord set to "OPTIONS" or "HELP" and selectedDate to
// the selected day (m-d-yyyy), SaveOptions,
// Tal_Temp.bat in the chaining form, the desktop pattern alone on the screen, then
// ProgramExit. A missing options file ends as EndNotInDataDirectory and writes no batch
// file; any other failure ends with ProgramExit carrying the reason, without chaining.
[[noreturn]] void ChainToNoticeProgram(ScreenContext& ctx, OptionsHead& options,
                                       std::string_view commandWord);

// The Quit command: Tal_Temp.bat in the quit form, light grey on black, cursor at row 25,
// column 1, pointer hidden, screen cleared, then ProgramExit. The options file is not
// written. A batch file that cannot be written is reported in the ProgramExit message.
[[noreturn]] void QuitCalendar(ScreenContext& ctx, const OptionsHead& options);

}  // namespace tallimo::calendar
