#pragma once
// The export, import and sync commands of the tallimo command line.

#include "command_line/command_line.h"

namespace tallimo::command {

// tallimo export FILE.ics [DATADIR] | tallimo export --vdir DIR [DATADIR]
Subcommand ExportSubcommand();
// tallimo import FILE.ics [DATADIR] | tallimo import --vdir DIR [DATADIR]
Subcommand ImportSubcommand();
// tallimo sync --vdir DIR [DATADIR]
Subcommand SyncSubcommand();

}  // namespace tallimo::command
