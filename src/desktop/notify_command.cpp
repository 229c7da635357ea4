/*
 * Turns the notify command line into a run of the notice teller: the options are parsed into one
 * shared request, and the runner handed back to the parser later passes that request to RunNotify
 * together with a sender. The sender either runs the user's command or talks to the session bus,
 * depending on whether a command was given; the day, clock and output are handled alike for both.
 * The program's command list is the general one with its notify entry replaced by this definition.
 */
#include "desktop/notify_command.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>

#include "agenda/agenda.h"
#include "agenda/locale_text.h"
#include "command_line/agenda_command.h"
#include "desktop/notify.h"

namespace tallimo::desktop {

command_line::Subcommand NotifySubcommand() {
    command_line::Subcommand subcommand;
    subcommand.name = "notify";
    subcommand.summary = command_line::kNotifySummary;
    subcommand.define = [](CLI::App& app) -> command_line::CommandRunner {
        // Shared, because CLI11 keeps references to the variables bound below and writes them
        // while parsing, after this lambda has returned; locals would be gone by then.
        auto request = std::make_shared<NotifyRequest>();
        auto dateText = std::make_shared<std::string>();
        app.footer(
            "Tells each event due today (as the notice program would show it: today or\n"
            "within its notice days) as a desktop notification, once a day however often\n"
            "it runs; the events told are kept in Tal_Ntfy.dat in the data directory, by\n"
            "their ids. A second run at the same time waits up to 10 seconds for the first,\n"
            "then tells what is left, or leaves the day to it. Meant for the systemd user\n"
            "timer shipped with tallimo. Exit status 0 when it ran (also when nothing is due\n"
            "or the day was left to another run), 1 when the data directory cannot be used,\n"
            "there is no session bus or a notification or the command failed, 2 for a\n"
            "command line it cannot take. See tallimo(1).");
        app.add_option("--date", *dateText,
                       "Take this date as today (default: TALLIMO_TODAY, else the clock)")
            ->type_name("YYYY-MM-DD")
            ->check(CLI::Validator(
                [request](std::string& text) -> std::string {
                    // The date is parsed within the validator, so that a bad one is refused as a
                    // command-line error before any notice is told. An empty string means accepted
                    // to CLI11.
                    auto date = ParseIsoDate(text, "");
                    if (!date) {
                        return date.Error();
                    }
                    request->date = *date;
                    return "";
                },
                ""));
        app.add_option("--command", request->command,
                       "Run CMD for each event instead, with the event's text as its one "
                       "argument (found on PATH, never run through a shell)")
            ->type_name("CMD");
        app.add_option("DATADIR", request->dataDirectory,
                       "The data directory (default $XDG_DATA_HOME/tallimo)");
        // The runner does not read dateText; capturing it keeps alive the string that --date is
        // bound to.
        return [request, dateText](const command_line::CommandContext& context) {
            const std::string codeset = agenda::LocaleCodeset();
            NotifyOutput output;
            // With a command the bus is never opened, so this way works where there is no session
            // bus.
            if (!request->command.empty()) {
                output = RunNotify(*request, context.environment, command_line::ClockNow(), codeset,
                                   [&](const Notice& notice) {
                                       return RunNoticeCommand(request->command, notice,
                                                               context.environment, codeset);
                                   });
            } else {
                auto notifier = SessionBusNotifier::Open();
                // Returns before RunNotify, so without a bus no event is recorded as told and a
                // later run can still tell it.
                if (!notifier) {
                    *context.err << agenda::ErrorLine("tallimo notify", notifier.Error(), codeset)
                                 << std::flush;
                    return command_line::kFailureStatus;
                }
                output = RunNotify(*request, context.environment, command_line::ClockNow(), codeset,
                                   [&](const Notice& notice) { return notifier->Send(notice); });
            }
            *context.out << output.out << std::flush;
            *context.err << output.err << std::flush;
            return output.status;
        };
    };
    return subcommand;
}

std::vector<command_line::Subcommand> NotifyProgramSubcommands() {
    std::vector<command_line::Subcommand> subcommands = command_line::TallimoSubcommands();
    for (command_line::Subcommand& subcommand : subcommands) {
        // Replaced in place, which keeps the order of the list; a list without this name comes
        // back unchanged.
        if (subcommand.name == "notify") {
            subcommand = NotifySubcommand();
        }
    }
    return subcommands;
}

}  // namespace tallimo::desktop
