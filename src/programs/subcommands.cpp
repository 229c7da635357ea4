// The commands of the tallimo command line; a new command is one more entry here.

#include "programs/command_line.h"

namespace tallimo::command {

std::vector<Subcommand> TallimoSubcommands() {
    return {};
}

}  // namespace tallimo::command
