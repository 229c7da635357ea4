#pragma once
// Running another program as a child and waiting for it: the one way every program and
// backend starts a child.

#include <string>
#include <vector>

namespace tallimo {

// How a child program ended.
struct ChildResult {
    bool started = false;  // false: the program could not be run; error says why
    int exitStatus = 0;    // its exit status; 128 + the signal's number when a signal ended it
    std::string error;
    int signal = 0;  // the signal that ended it; 0 when it exited
};

// Runs `program` (a path) directly, without a shell, with argv {program, arguments...}, in
// `workingDirectory` (the current one when empty), and waits for it. The child starts with
// the default handling of the interrupt, quit and fatal signals, none of them blocked, and
// no descriptor above 2; meanwhile the caller ignores the keyboard's interrupt and quit, as
// a shell running a command does. A program that cannot be started or a directory that
// cannot be entered is reported in `error`, naming it.
ChildResult RunChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& workingDirectory);

}  // namespace tallimo
