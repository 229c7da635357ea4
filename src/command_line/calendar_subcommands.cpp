#include "command_line/calendar_subcommands.h"

#include <CLI/CLI.hpp>

#include <ctime>
#include <memory>
#include <optional>
#include <ostream>

#include "calendar_commands/calendar_commands.h"
#include "launcher/data_directory.h"
#include "platform/message_text.h"

namespace tallimo::command {
namespace {

struct Arguments {
    std::string vdir;
    std::string first;   // FILE.ics, or DATADIR with --vdir
    std::string second;  // DATADIR
};

// The calendar file or vdir, and the data directory (the default one when not given); a
// line that does not fit prints one line and gives nothing.
std::optional<std::pair<CalendarPlace, std::string>> Places(const Arguments& arguments,
                                                            const std::string& name,
                                                            const CommandContext& context,
                                                            bool fileAllowed) {
    CalendarPlace place;
    std::string dataDirectory;
    if (!arguments.vdir.empty()) {
        if (!arguments.second.empty()) {
            *context.err << "tallimo " << name << ": unexpected argument "
                         << MessageText(arguments.second) << " (see tallimo " << name
                         << " --help)\n";
            return std::nullopt;
        }
        place = CalendarPlace{arguments.vdir, true};
        dataDirectory = arguments.first;
    } else if (!fileAllowed || arguments.first.empty()) {
        *context.err << "tallimo " << name << ": "
                     << (fileAllowed ? "name a calendar file or --vdir DIR"
                                     : "--vdir DIR is needed")
                     << " (see tallimo " << name << " --help)\n";
        return std::nullopt;
    } else {
        place = CalendarPlace{arguments.first, false};
        dataDirectory = arguments.second;
    }
    if (dataDirectory.empty()) {
        auto fallback = launcher::DefaultDataDirectory(context.environment);
        if (!fallback) {
            *context.err << "tallimo " << name << ": " << fallback.Error() << "\n";
            return std::nullopt;
        }
        dataDirectory = *fallback;
    }
    return std::make_pair(place, dataDirectory);
}

Subcommand Exchange(const char* name, const char* summary, bool fileAllowed,
                    int (*run)(const std::string&, const CalendarPlace&, std::ostream&,
                               std::ostream&)) {
    Subcommand command;
    command.name = name;
    command.summary = summary;
    command.define = [name = std::string(name), fileAllowed, run](CLI::App& app) -> CommandRunner {
        auto arguments = std::make_shared<Arguments>();
        app.add_option("--vdir", arguments->vdir,
                       "A vdir: a folder with one .ics file per event, as vdirsyncer keeps it")
            ->type_name("DIR");
        if (fileAllowed) {
            app.add_option("FILE", arguments->first,
                           "The calendar file (.ics); with --vdir, the data directory");
        } else {
            app.add_option("DATADIR", arguments->first, "The data directory");
        }
        if (fileAllowed) {
            app.add_option("DATADIR", arguments->second, "The data directory");
        }
        return [name, fileAllowed, run, arguments](const CommandContext& context) {
            const auto places = Places(*arguments, name, context, fileAllowed);
            if (!places) {
                return kUsageStatus;
            }
            return run(places->second, places->first, *context.out, *context.err);
        };
    };
    return command;
}

int Export(const std::string& dataDirectory, const CalendarPlace& place, std::ostream& out,
           std::ostream& err) {
    return RunExport(dataDirectory, place, std::time(nullptr), out, err);
}

int Sync(const std::string& dataDirectory, const CalendarPlace& place, std::ostream& out,
         std::ostream& err) {
    return RunSync(dataDirectory, place.path, std::time(nullptr), out, err);
}

}  // namespace

Subcommand ExportSubcommand() {
    return Exchange("export", kExportSummary, true, Export);
}

Subcommand ImportSubcommand() {
    return Exchange("import", kImportSummary, true, RunImport);
}

Subcommand SyncSubcommand() {
    return Exchange("sync", kSyncSummary, false, Sync);
}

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

}  // namespace tallimo::command
