#pragma once
// The one way a program's main() runs on the terminal:
//
//     int main(int argc, char** argv) {
//         return tallimo::RunWithTerminal([&](tallimo::Platform& platform) {
//             ... run the program; end it from anywhere by throwing tallimo::ProgramExit ...
//         });
//     }
//
// It takes over the terminal, runs `program`, and however that ends gives the terminal back
// before it prints anything, so the text stays readable in the user's shell.

#include <functional>

#include "platform/platform.h"
#include "platform/program_exit.h"

namespace tallimo {

// Returns the exit status for main(): 0 when `program` returns; a ProgramExit's status, with
// its message printed (CP437 shown as UTF-8, to standard output for status 0, otherwise to
// standard error); 1 with the reason printed for any other exception, or when there is no
// terminal to run on.
int RunWithTerminal(const std::function<void(Platform&)>& program);

// Prints a ProgramExit's message as RunWithTerminal does, for a main() that ends before it
// takes the terminal (a version line, say). Nothing for an empty message.
void PrintExitMessage(const ProgramExit& exit);

}  // namespace tallimo
