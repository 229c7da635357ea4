// The commands of the tallimo command line; a new command is one more entry here.

#include "programs/agenda_command.h"
#include "programs/calendar_subcommands.h"
#include "programs/command_line.h"

namespace tallimo::command {

std::vector<Subcommand> TallimoSubcommands() {
    return {agenda::AgendaSubcommand(), ExportSubcommand(), ImportSubcommand(), SyncSubcommand()};
}

}  // namespace tallimo::command
