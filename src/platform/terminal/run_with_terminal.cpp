/*
 * Runs a program on a TerminalPlatform and folds however it ends into one ProgramExit, printed
 * only once the platform's scope has closed.
 */
#include "platform/terminal/run_with_terminal.h"

#include <cstdio>
#include <exception>
#include <string>

#include "platform/terminal/terminal_platform.h"
#include "platform/terminal/terminal_text.h"

namespace tallimo {

void PrintExitMessage(const ProgramExit& exit) {
    if (exit.message.empty()) {
        return;
    }
    std::string text = TerminalText(exit.message, LocaleCodeSet());
    // "error: x" gains a newline; a message that already ends in one gets no second.
    if (text.back() != '\n') {
        text += '\n';
    }
    std::FILE* stream = exit.status == 0 ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

int RunWithTerminal(const std::function<void(Platform&)>& program) {
    ProgramExit outcome;
    try {
        TerminalPlatform platform;
        try {
            // Caught inside the platform's scope, so the outcome is recorded while the platform
            // still exists.
            program(platform);
        } catch (const ProgramExit& exit) {
            outcome = exit;
        } catch (const std::exception& error) {
            outcome = ProgramExit{1, std::string("error: ") + error.what()};
        } catch (...) {
            outcome = ProgramExit{1, "error: unexpected failure"};
        }
        // The destructor calls Release again, which then returns at once.
        platform.Release();
    } catch (const ProgramExit& exit) {
        outcome = exit;
    } catch (const std::exception& error) {
        // Reached when the constructor throws, as when input is not a terminal: status 1.
        outcome = ProgramExit{1, std::string("error: ") + error.what()};
    }
    PrintExitMessage(outcome);
    return outcome.status;
}

}  // namespace tallimo
