// TAL_CAL: the calendar program. It runs with the data directory current.

#include <string>

#include "calendar/calendar_program.h"
#include "platform/terminal/run_with_terminal.h"

int main(int argc, char** argv) {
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
    return tallimo::RunWithTerminal([&](tallimo::Platform& platform) {
        tallimo::calendar::RunCalendar(platform, commandLine);
    });
}
