/*
 * Defines the agenda subcommand: its options, their checks and the function that runs it. CLI11
 * parses into shared objects; the date validators also store their parsed result straight into the
 * AgendaRequest. The runner then adds the day count, passes the request to RunAgenda with the
 * clock's time, and prints what comes back.
 */
#include "command_line/agenda_command.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <ctime>
#include <memory>
#include <ostream>

#include "agenda/agenda.h"
#include "agenda/locale_text.h"
#include "platform/message_text.h"

namespace tallimo::command_line {

// The C library counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes
// January 2024.
LocalDateTime ClockNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
}

namespace {

// CLI11 runs a validator on the text; the parsed date is kept for the run, in `field`.
CLI::Validator IsoDateValidator(std::shared_ptr<agenda::AgendaRequest> request,
                                std::optional<DayOfYear> agenda::AgendaRequest::*field) {
    // An empty string tells CLI11 that the text is accepted; anything else is shown as the error.
    // The member pointer picks the date to fill, so one validator serves --date, --from and --to.
    return CLI::Validator(
        [request, field](std::string& text) -> std::string {
            auto date = ParseIsoDate(text, "");
            if (!date) {
                return date.Error();
            }
            (*request).*field = *date;
            return "";
        },
        "");
}

CLI::Validator DaysValidator() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            int value = 0;
            const char* end = text.data() + text.size();
            // Parsing stops at the first character that is not part of the number, so `stop` must
            // reach the end: "7x" is refused, and so are "+7", "0", and numbers too large for an
            // int.
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (text.empty() || error != std::errc() || stop != end || value < 1) {
                return "\"" + MessageText(text) + "\" is not a whole number of 1 or more";
            }
            return "";
        },
        "");
}

}  // namespace

Subcommand AgendaSubcommand() {
    Subcommand subcommand;
    subcommand.name = "agenda";
    subcommand.summary = "Print the events due today, or every occurrence of the next N days";
    // Runs in two stages: this function registers the options before parsing, and the runner it
    // returns is called once the values are in place.
    subcommand.define = [](CLI::App& app) -> CommandRunner {
        auto request = std::make_shared<agenda::AgendaRequest>();
        auto dateText = std::make_shared<std::string>();
        auto days = std::make_shared<int>(0);
        app.footer(
            "Without --days, --from or --to, prints what the notice program would show\n"
            "today: each due event with its sentence, in the letter case and date format of\n"
            "the Options window. With them, one line per occurrence of the days asked for.\n"
            "Reads the data directory and writes nothing to it. Exit status 0 when it ran\n"
            "(also when nothing is due), 1 when the data directory or its files cannot be\n"
            "used, 2 for a command line it cannot take. See tallimo(1).");
        app.add_option("--date", *dateText,
                       "Take this date as today (default: TALLIMO_TODAY, "
                       "else the clock)")
            ->type_name("YYYY-MM-DD")
            ->check(IsoDateValidator(request, &agenda::AgendaRequest::date));
        CLI::Option* daysOption =
            app.add_option("--days", *days,
                           "List every occurrence of today and the N-1 days after it, one a "
                           "line, date first")
                ->type_name("N")
                ->check(DaysValidator());
        // These strings only give CLI11 somewhere to put the text; the dates that count are those
        // the validators wrote into `request`.
        auto fromText = std::make_shared<std::string>();
        auto toText = std::make_shared<std::string>();
        app.add_option("--from", *fromText,
                       "List every occurrence from this day on (default today), to --to or "
                       "for --days")
            ->type_name("YYYY-MM-DD")
            ->check(IsoDateValidator(request, &agenda::AgendaRequest::from));
        app.add_option("--to", *toText, "List every occurrence up to this day, inclusive")
            ->type_name("YYYY-MM-DD")
            ->check(IsoDateValidator(request, &agenda::AgendaRequest::to));
        app.add_flag("--json", request->json, "Print the occurrences as a JSON array");
        app.add_option("DATADIR", request->dataDirectory,
                       "The data directory (default $XDG_DATA_HOME/tallimo)");
        // CLI11 writes into dateText and days while it parses, after this returns: the runner
        // owns them.
        return
            [request, dateText, days, daysOption, fromText, toText](const CommandContext& context) {
                // Copied only if the option was given, so that request->days otherwise keeps its
                // initial value. The option belongs to the CLI::App, which must still exist when
                // the runner is called.
                if (daysOption->count() > 0) {
                    request->days = *days;
                }
                // The clock is read here, at the run, and not when the options are defined.
                // RunAgenda returns its text for both streams, and `out` is flushed before `err`
                // is written.
                const agenda::AgendaOutput output =
                    RunAgenda(*request, context.environment, ClockNow(), agenda::LocaleCodeset());
                *context.out << output.out << std::flush;
                *context.err << output.err << std::flush;
                return output.status;
            };
    };
    return subcommand;
}

}  // namespace tallimo::command_line
