// TAL_CAL: the calendar program. It runs with the data directory current.

#include <cstdio>
#include <string>
#include <string_view>

#include "calendar/calendar_program.h"
#include "platform/terminal/run_with_terminal.h"

namespace {

constexpr const char* kUsage =
    "Usage: TAL_CAL [WHAT]\n"
    "       TAL_CAL --help | --version\n"
    "\n"
    "The calendar program of Tallimo. It runs with the data directory as the current\n"
    "directory and hands over to Tal_Sys for Options and Help, so start it as\n"
    "tallimo [DATADIR], which does both. WHAT prints the program's build word.\n"
    "See tallimo(1).\n";

// Output to stdout may be buffered, so a write error can first appear at the flush; its result
// therefore decides the exit status.
int Answer(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Options count only as the sole argument; "--help x" goes on as an ordinary command line.
    if (argc == 2) {
        const std::string_view argument = argv[1];
        if (argument == "--help" || argument == "-h") {
            return Answer(kUsage);
        }
        if (argument == "--version") {
            return Answer(std::string("TAL_CAL ") + TALLIMO_VERSION + "\n");
        }
    }
    // Joins the arguments with single blanks, so a and b become "a b" and no arguments give an
    // empty string. Both IsWhatRequest and RunCalendar take this one string.
    std::string commandLine;
    for (int index = 1; index < argc; ++index) {
        if (index > 1) {
            commandLine += ' ';
        }
        commandLine += argv[index];
    }
    // The version line needs no terminal: answer it before taking the screen over.
    if (tallimo::calendar::IsWhatRequest(commandLine)) {
        tallimo::PrintExitMessage({0, std::string(tallimo::calendar::kWhatText)});
        return 0;
    }
    // The lambda borrows commandLine, which lives until main returns, and the result of
    // RunWithTerminal becomes the exit status.
    return tallimo::RunWithTerminal([&](tallimo::Platform& platform) {
        tallimo::calendar::RunCalendar(platform, commandLine);
    });
}
