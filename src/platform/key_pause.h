#pragma once
// Waiting for one key on the controlling terminal while it is in its ordinary (shell) mode,
// so that what a child program printed as it failed stays readable until the user has seen
// it, instead of being painted over by the program that takes the screen back.

#include <string_view>

namespace tallimo {

// Writes `prompt` to the terminal, waits for any key (without echo, no Enter needed) and
// throws away the rest of what was typed, so a key's escape sequence does not reach the
// next reader. Does nothing when there is no controlling terminal.
void PauseForKey(std::string_view prompt);

}  // namespace tallimo
