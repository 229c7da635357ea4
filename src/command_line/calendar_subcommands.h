#pragma once
// The export, import and sync commands of the tallimo command line.

#include "command_line/command_line.h"

namespace tallimo::command_line {

inline constexpr const char* kExportSummary = "Write the events as iCalendar: one file, or a vdir";
inline constexpr const char* kImportSummary =
    "Add the events of an iCalendar file or a vdir that are not there yet";
inline constexpr const char* kSyncSummary = "Keep the events and a vdir in step, both ways";

// tallimo export FILE.ics [DATADIR] | tallimo export --vdir DIR [DATADIR]
Subcommand ExportSubcommand();
// tallimo import FILE.ics [DATADIR] | tallimo import --vdir DIR [DATADIR]
Subcommand ImportSubcommand();
// tallimo sync --vdir DIR [DATADIR]
Subcommand SyncSubcommand();

}  // namespace tallimo::command_line
