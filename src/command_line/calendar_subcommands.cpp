/*
 * Builds the export, import and sync commands as Subcommand values that differ in a few flags and
 * in the function that does the work. Exchange gives them their options and returns a runner.
 * After the parse, that runner lets Places sort the words of the line into a calendar place and a
 * data directory, and then calls Export, Import or Sync. These hand over to calendar_commands, and
 * Import also prepares the data directory around that call. One Arguments object, shared by the
 * parser and the runner, carries the values between the steps.
 */
#include "command_line/calendar_subcommands.h"

#include <CLI/CLI.hpp>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "calendar_commands/calendar_commands.h"
#include "launcher/data_directory.h"
#include "launcher/first_run.h"
#include "platform/message_text.h"

namespace tallimo::command_line {
namespace {

struct Arguments {
    std::string vdir;
    std::string first;   // FILE.ics, or DATADIR with --vdir
    std::string second;  // DATADIR
    bool dryRun = false;
    // Mutable because Places gets the arguments as const, yet has to tell Import, which sees the
    // same object later, that the directory was not named.
    mutable bool dataDirectoryDefaulted = false;  // no DATADIR on the line
};

// The calendar file or vdir, and the data directory (the default one when not given); a
// line that does not fit prints one line and gives nothing.
std::optional<std::pair<calendar_commands::CalendarPlace, std::string>> Places(
    const Arguments& arguments, const std::string& name, const CommandContext& context,
    bool fileAllowed) {
    calendar_commands::CalendarPlace place;
    std::string dataDirectory;
    // With --vdir there is no FILE, so the words move up by one: in "--vdir cal data" the word
    // data lands in first, and anything in second is one word too many.
    if (!arguments.vdir.empty()) {
        if (!arguments.second.empty()) {
            *context.err << "tallimo " << name << ": unexpected argument "
                         << MessageText(arguments.second) << " (see tallimo " << name
                         << " --help)\n";
            return std::nullopt;
        }
        place = calendar_commands::CalendarPlace{arguments.vdir, true};
        dataDirectory = arguments.first;
    } else if (!fileAllowed || arguments.first.empty()) {
        *context.err << "tallimo " << name << ": "
                     << (fileAllowed ? "name a calendar file or --vdir DIR"
                                     : "--vdir DIR is needed")
                     << " (see tallimo " << name << " --help)\n";
        return std::nullopt;
    } else {
        place = calendar_commands::CalendarPlace{arguments.first, false};
        dataDirectory = arguments.second;
    }
    // Both forms meet here, and an empty text means that no data directory was named.
    if (dataDirectory.empty()) {
        arguments.dataDirectoryDefaulted = true;
        auto fallback = launcher::DefaultDataDirectory(context.environment);
        if (!fallback) {
            *context.err << "tallimo " << name << ": " << fallback.Error() << "\n";
            return std::nullopt;
        }
        dataDirectory = *fallback;
    }
    return std::make_pair(place, dataDirectory);
}

// What runs a command once its places are known.
using ExchangeRunner = std::function<int(
    const std::string& dataDirectory, const calendar_commands::CalendarPlace& place,
    const Arguments& arguments, const CommandContext& context)>;

// The returned define only sets up options. The runner it gives back does the work once the line
// has been parsed, so nothing is read or written before then.
Subcommand Exchange(const char* name, const char* summary, bool fileAllowed, bool isImport,
                    ExchangeRunner run) {
    Subcommand command;
    command.name = name;
    command.summary = summary;
    command.define = [name = std::string(name), fileAllowed, isImport,
                      run](CLI::App& app) -> CommandRunner {
        // Shared, because the parser writes into these fields after define has returned and the
        // runner reads them later still.
        auto arguments = std::make_shared<Arguments>();
        CLI::Option* vdir =
            app.add_option("--vdir", arguments->vdir,
                           "A vdir: a folder with one .ics file per event, as vdirsyncer keeps it")
                ->type_name("DIR");
        if (fileAllowed) {
            app.add_option("FILE", arguments->first,
                           isImport ? "The calendar file (.ics), - for standard input; with "
                                      "--vdir, the data directory"
                                    : "The calendar file (.ics), - for standard output; with "
                                      "--vdir, the data directory");
        } else {
            app.add_option("DATADIR", arguments->first, "The data directory");
        }
        // Positional words are filled in the order they were added, so FILE has to come before
        // DATADIR. Sync has no second word, and its second stays empty.
        if (fileAllowed) {
            app.add_option("DATADIR", arguments->second, "The data directory");
        }
        if (isImport) {
            app.add_flag("--dry-run", arguments->dryRun,
                         "Say what would be imported and write nothing");
            app.footer(
                "Exit status: 0 when every event was imported or already there, 3 when\n"
                "some were not imported (each is named with the reason), 1 when nothing\n"
                "could be done.");
        }
        // The vdir pointer belongs to the CLI::App, so the runner may be called only while that
        // app is alive, as RunTallimo does.
        return [name, fileAllowed, run, arguments, vdir](const CommandContext& context) {
            // Places only sees whether the text is empty. Without this check, export --vdir ""
            // data would be read as an export to a file named data.
            if (vdir->count() > 0 && arguments->vdir.empty()) {
                *context.err << "tallimo " << name << ": --vdir needs a folder (see tallimo "
                             << name << " --help)\n";
                return kUsageStatus;
            }
            const auto places = Places(*arguments, name, context, fileAllowed);
            // Places has already printed its line, so only the status is left to give.
            if (!places) {
                return kUsageStatus;
            }
            return run(places->second, places->first, *arguments, context);
        };
    };
    return command;
}

int Export(const std::string& dataDirectory, const calendar_commands::CalendarPlace& place,
           const Arguments&, const CommandContext& context) {
    return calendar_commands::RunExport(dataDirectory, place, std::time(nullptr), *context.out,
                                        *context.err);
}

// An import into a directory that has no options file yet sets it up as the launcher's
// first run does, so that the calendar and the notice program can use it at once.
int Import(const std::string& dataDirectory, const calendar_commands::CalendarPlace& place,
           const Arguments& arguments, const CommandContext& context) {
    calendar_commands::ImportOptions options;
    options.dryRun = arguments.dryRun;
    options.in = context.in;
    std::string directory = dataDirectory;
    // Only the default directory is prepared, and not on a dry run, which is to write nothing. A
    // directory named on the line is used as it was given.
    if (arguments.dataDirectoryDefaulted && !options.dryRun) {
        auto prepared = launcher::PrepareDataDirectory(std::nullopt, context.environment);
        if (!prepared) {
            *context.err << "tallimo import: " << prepared.Error() << "\n";
            return kFailureStatus;
        }
        directory = *prepared;
    }
    const int status =
        calendar_commands::RunImport(directory, place, options, *context.out, *context.err);
    // Any other status goes on, so an import that ends with 3 because some events were left out
    // still gets the shipped files installed.
    if (status == kFailureStatus || options.dryRun) {
        return status;
    }
    auto installed = launcher::InstallShippedFiles(
        directory,
        launcher::ShippedDataDirectories(context.executableDirectory, context.sourceDataDirectory));
    // A failure here is only reported: the import has run by now, and its own status is the one
    // returned.
    if (!installed) {
        *context.err << "tallimo import: " << MessageText(directory)
                     << " is not set up for the calendar yet: " << installed.Error() << "\n";
    }
    return status;
}

// Only the path is passed on, because Exchange was told to allow no file and so the place is a
// vdir.
int Sync(const std::string& dataDirectory, const calendar_commands::CalendarPlace& place,
         const Arguments&, const CommandContext& context) {
    return calendar_commands::RunSync(dataDirectory, place.path, std::time(nullptr), *context.out,
                                      *context.err);
}

}  // namespace

Subcommand ExportSubcommand() {
    return Exchange("export", kExportSummary, true, false, Export);
}

Subcommand ImportSubcommand() {
    return Exchange("import", kImportSummary, true, true, Import);
}

Subcommand SyncSubcommand() {
    return Exchange("sync", kSyncSummary, false, false, Sync);
}

// Replaces entries where they stand, so the order of the usage is kept. Exchange leaves program
// empty, and RunElsewhere passes over such an entry, which makes the command run in this process.
std::vector<Subcommand> ICalendarProgramSubcommands() {
    std::vector<Subcommand> subcommands = TallimoSubcommands();
    for (Subcommand& subcommand : subcommands) {
        if (subcommand.name == "export") {
            subcommand = ExportSubcommand();
        } else if (subcommand.name == "import") {
            subcommand = ImportSubcommand();
        } else if (subcommand.name == "sync") {
            subcommand = SyncSubcommand();
        }
    }
    return subcommands;
}

}  // namespace tallimo::command_line
