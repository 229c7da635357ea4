#pragma once
// The notify command as the command line defines it, and the command list of the program
// that runs it (tallimo-notify).

#include <vector>

#include "command_line/command_line.h"

namespace tallimo::desktop {

command_line::Subcommand NotifySubcommand();
std::vector<command_line::Subcommand> NotifyProgramSubcommands();

}  // namespace tallimo::desktop
