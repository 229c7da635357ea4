// The commands of the tallimo command line; a new command is one more entry here.

#include <CLI/CLI.hpp>

#include "command_line/agenda_command.h"
#include "command_line/calendar_subcommands.h"
#include "command_line/command_line.h"
#include "command_line/event_subcommands.h"

namespace tallimo::command_line {
namespace {

// A command run by another program: here it is only named, with its line left whole.
Subcommand RunsInProgram(const char* name, const char* summary,
                         const char* program = kICalendarProgram) {
    Subcommand subcommand;
    subcommand.name = name;
    subcommand.summary = summary;
    subcommand.program = program;
    subcommand.define = [](CLI::App& app) -> CommandRunner {
        app.prefix_command();
        return [](const CommandContext&) { return kFailureStatus; };
    };
    return subcommand;
}

}  // namespace

std::vector<Subcommand> TallimoSubcommands() {
    return {AgendaSubcommand(),
            SearchSubcommand(),
            CalendarSubcommand(),
            AddSubcommand(),
            EditSubcommand(),
            DeleteSubcommand(),
            RunsInProgram("export", kExportSummary),
            RunsInProgram("import", kImportSummary),
            RunsInProgram("sync", kSyncSummary),
            RunsInProgram("notify", kNotifySummary, kNotifyProgram)};
}

}  // namespace tallimo::command_line
