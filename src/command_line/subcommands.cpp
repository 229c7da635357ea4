// The commands of the tallimo command line; a new command is one more entry here.

#include "command_line/agenda_command.h"
#include "command_line/calendar_subcommands.h"
#include "command_line/command_line.h"

namespace tallimo::command {

std::vector<Subcommand> TallimoSubcommands() {
    return {agenda::AgendaSubcommand(), ExportSubcommand(), ImportSubcommand(), SyncSubcommand()};
}

}  // namespace tallimo::command
