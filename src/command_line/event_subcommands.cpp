/*
 * Defines the add, search, calendar, edit and delete commands, each as a Subcommand whose define
 * step binds options to a request and returns a runner. The parser fills the request and some side
 * values, the runner finishes the request with what needs checking or sorting, and an agenda::Run
 * function does the work and gives back text and a status for Print. Values the parser writes live
 * in shared pointers, since they must outlast define. Add and edit share ScheduleFlags for the
 * time and the repeat rule. Bad values end in one error line and kUsageStatus, before the agenda
 * function is called.
 */
#include "command_line/event_subcommands.h"

#include <CLI/CLI.hpp>

#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <ostream>

#include "agenda/event_commands.h"
#include "agenda/locale_text.h"
#include "command_line/agenda_command.h"
#include "platform/message_text.h"

namespace tallimo::command_line {
namespace {

// A validator that keeps the date it read in `date`.
CLI::Validator DateInto(std::shared_ptr<std::optional<DayOfYear>> date) {
    // CLI11 takes an empty text from a validator as success and any other text as the reason for
    // refusing the value. The date is stored on the way, so it is there when the runner starts,
    // and a bad one never gets that far.
    return CLI::Validator(
        [date](std::string& text) -> std::string {
            auto parsed = ParseIsoDate(text, "");
            if (!parsed) {
                return parsed.Error();
            }
            *date = *parsed;
            return "";
        },
        "");
}

// The whole text has to be the number: "12" gives 12, while "12x", " 12", "+12" and the empty text
// give nothing. A number too large for int comes back as an error from from_chars and is refused
// as well.
std::optional<int> WholeNumber(const std::string& text, int lowest, int highest) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

// Writes both texts as they stand and flushes each, so on a shared terminal the normal output
// comes before the errors. The status becomes the exit status of the command.
int Print(const agenda::AgendaOutput& output, const CommandContext& context) {
    *context.out << output.out << std::flush;
    *context.err << output.err << std::flush;
    return output.status;
}

// Escapes and limits the finished line, then converts it to the locale's code set. It only prints:
// the caller has to return kUsageStatus itself.
void UsageLine(const CommandContext& context, const std::string& name, const std::string& problem) {
    *context.err << agenda::Utf8ToCodeset(MessageText("tallimo " + name + ": " + problem +
                                                          " (see tallimo " + name + " --help)",
                                                      400),
                                          agenda::LocaleCodeset())
                 << "\n";
}

// Closes the help of all five commands. Its numbers have to agree with kFailureStatus and
// kUsageStatus.
constexpr const char* kStatusFooter =
    "Exit status 0 when it ran, 1 when the data directory or its files cannot be\n"
    "used, 2 for a command line it cannot take. See tallimo(1).";

// --once, --weekly, --monthly and --yearly, each excluding the others, with their help texts.
std::array<CLI::Option*, 4> AddKindFlags(CLI::App& app, std::array<bool, 4>& given,
                                         const std::array<const char*, 4>& help) {
    // The position in this list is the position in given, and KindOfFlags reads it back by the
    // same position. A change of order here has to be made there and in the help texts of both
    // callers.
    const char* const names[] = {"--once", "--weekly", "--monthly", "--yearly"};
    std::array<CLI::Option*, 4> flags{};
    for (std::size_t i = 0; i < flags.size(); ++i) {
        // The parser writes to given[i] later, during the parse, so the array has to outlive this
        // call and define.
        flags[i] = app.add_flag(names[i], given[i], help[i]);
    }
    // A second pass, since every flag must exist before it can be named as excluded by another.
    for (CLI::Option* flag : flags) {
        for (CLI::Option* other : flags) {
            if (flag != other) {
                flag->excludes(other);
            }
        }
    }
    return flags;
}

// The kind of the flag given, if any.
std::optional<NotifyKind> KindOfFlags(const std::array<bool, 4>& given) {
    // Same order as the names in AddKindFlags: with --monthly, given[2] is set and the result is
    // NotifyKind::Monthly.
    const NotifyKind byFlag[] = {NotifyKind::Once, NotifyKind::Weekly, NotifyKind::Monthly,
                                 NotifyKind::Yearly};
    // The flags exclude each other, so after a good parse at most one is set and the first one
    // found is the answer.
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (given[i]) {
            return byFlag[i];
        }
    }
    return std::nullopt;
}

// The options of a time of day and a repeat rule, as add and edit share them; `Read` puts
// what was given into the request, or names the first it cannot take.
struct ScheduleFlags {
    // The parser holds references to these fields from Define on, so the object must not move or
    // be copied in between. Both callers keep it in a shared pointer.
    std::string time;
    bool allDay = false;
    bool daily = false;
    // This and the other numbers are kept as text so that Read can check the range and word the
    // error itself.
    std::string every;
    std::string weekdays;
    // Only the place where the parser puts the raw text. The date that Read uses is in until,
    // filled by the validator.
    std::string untilText;
    std::shared_ptr<std::optional<DayOfYear>> until = std::make_shared<std::optional<DayOfYear>>();
    std::string count;
    std::vector<std::string> skipped;
    std::string lastDayText;
    std::shared_ptr<std::optional<DayOfYear>> lastDay =
        std::make_shared<std::optional<DayOfYear>>();
    std::string daysLong;
    // Set by Define and owned by the app. Read follows timeOption and weekdaysOption without a
    // check, so Define must have run and the app must still exist.
    CLI::Option* timeOption = nullptr;
    CLI::Option* weekdaysOption = nullptr;
    CLI::Option* dailyOption = nullptr;

    // The kinds are the flags AddKindFlags made on the same app, so that call has to come first.
    void Define(CLI::App& app, bool editing, const std::array<CLI::Option*, 4>& kinds) {
        timeOption = app.add_option("--time", time,
                                    editing ? "Its new time of day, at the start of its title"
                                            : "The time of day, written at the start of the "
                                              "title as the calendar shows it")
                         ->type_name("HH:MM[-HH:MM]");
        // Without editing there is no such option, and allDay stays false.
        if (editing) {
            app.add_flag("--all-day", allDay, "Take the time of day off its title")
                ->excludes(timeOption);
        }
        dailyOption = app.add_flag("--daily", daily,
                                   "Every day (by a rule; readers by the old rules see it weekly)");
        // --daily is no member of the kinds array, so its exclusion with each of the four is set
        // up here, in both directions.
        for (CLI::Option* kind : kinds) {
            dailyOption->excludes(kind);
            kind->excludes(dailyOption);
        }
        app.add_option("--every", every, "Every Nth day, week, month or year of its repeat")
            ->type_name("N");
        // The weekdays are not checked here or in Read, which passes the text on as it was typed.
        weekdaysOption =
            app.add_option("--on", weekdays,
                           "On these weekdays (MO,TU,WE,TH,FR,SA,SU; for --monthly or --yearly "
                           "also 2TU, -1FR: the second Tuesday, the last Friday)")
                ->type_name("DAYS");
        CLI::Option* untilOption =
            app.add_option("--until", untilText, "Its last possible day")->type_name("YYYY-MM-DD");
        untilOption->check(DateInto(until));
        CLI::Option* countOption =
            app.add_option("--count", count, "How many times it occurs")->type_name("N");
        untilOption->excludes(countOption);
        countOption->excludes(untilOption);
        // A list option would otherwise go on taking the words after it, so that --skip 2027-03-01
        // data would swallow the data directory. With one word for each --skip and the comma as
        // separator, 2027-03-01,2027-03-08 gives two entries, and a repeated --skip adds more.
        app.add_option("--skip", skipped,
                       editing ? "Leave out this date of it too (repeat, or DATE,DATE)"
                               : "Leave out this date of it (repeat, or DATE,DATE)")
            ->type_name("YYYY-MM-DD")
            ->allow_extra_args(false)
            ->delimiter(',');
        CLI::Option* endOption =
            app.add_option("--end", lastDayText,
                           "Its last day, for an event over several days (each repeat as long)")
                ->type_name("YYYY-MM-DD");
        endOption->check(DateInto(lastDay));
        // Another way to give the same end, so the two exclude each other: an event from the 1st
        // to the 3rd is --days-long 3.
        CLI::Option* lengthOption =
            app.add_option("--days-long", daysLong, "How many days it lasts, in place of --end")
                ->type_name("N");
        endOption->excludes(lengthOption);
        lengthOption->excludes(endOption);
    }

    // Returns the problem, so an empty result means success. It stops at the first bad value with
    // options partly filled, and the caller must then drop the request. Call it once for each
    // request, because the skipped dates are appended.
    std::optional<std::string> Read(agenda::ScheduleOptions& options) const {
        // Goes by the count and not by the text, so an empty time that was given is passed on and
        // not mistaken for a missing one.
        if (timeOption->count() > 0) {
            options.time = time;
        }
        options.allDay = allDay;
        options.daily = daily;
        // Here "2" gives 2, while "0", "1000" and "2w" are refused with the text quoted in the
        // message.
        if (!every.empty()) {
            options.every = WholeNumber(every, 1, 999);
            if (!options.every) {
                return "--every: \"" + MessageText(every) + "\" is not a whole number of 1 to 999";
            }
        }
        if (weekdaysOption->count() > 0) {
            options.weekdays = weekdays;
        }
        // Stays empty when --until was not given. A date that could not be read has already been
        // refused during the parse.
        options.until = *until;
        if (!count.empty()) {
            options.count = WholeNumber(count, 1, 9999);
            if (!options.count) {
                return "--count: \"" + MessageText(count) + "\" is not a whole number of 1 to 9999";
            }
        }
        options.lastDay = *lastDay;
        if (!daysLong.empty()) {
            options.daysLong = WholeNumber(daysLong, 1, 999);
            if (!options.daysLong) {
                return "--days-long: \"" + MessageText(daysLong) +
                       "\" is not a whole number of 1 to 999";
            }
        }
        // DateInto has room for one date only and --skip may bring several, so these are parsed
        // here, and the first bad one ends the reading.
        for (const std::string& text : skipped) {
            auto date = ParseIsoDate(text, "");
            if (!date) {
                return "--skip: " + date.Error();
            }
            options.skipped.push_back(*date);
        }
        return std::nullopt;
    }
};

}  // namespace

// The program field stays empty, as in the other commands here, so RunElsewhere passes over the
// command and it runs in this process.
Subcommand AddSubcommand() {
    Subcommand subcommand;
    subcommand.name = "add";
    subcommand.summary = "Add an event, where the calendar's save puts a new one";
    subcommand.define = [](CLI::App& app) -> CommandRunner {
        auto request = std::make_shared<agenda::AddRequest>();
        auto date = std::make_shared<std::optional<DayOfYear>>();
        // Receives the raw word, while the validator puts the parsed date in date.
        auto dateText = std::make_shared<std::string>();
        auto days = std::make_shared<std::string>();
        // make_shared clears the array, so all four flags start as false.
        auto kinds = std::make_shared<std::array<bool, 4>>();
        app.footer(
            std::string("Takes what the calendar's event panel takes: a title of up to 69 "
                        "characters,\na type of up to 11 (None when not given), notice "
                        "days of up to three digits\n(1 when not given), no double quote "
                        "or comma; refuses a day that has four\nevents already. Prints the "
                        "event as the agenda lists a day.\n"
                        "A repeat beyond the four kinds (--daily, --every, --on, --until,\n"
                        "--count) is kept as an iCalendar rule, the notify word the nearest\n"
                        "kind; what the rule cannot hold is refused with the reason.\n") +
            kStatusFooter);
        // Being required and checked is what lets the runner take the date without asking whether
        // there is one.
        app.add_option("DATE", *dateText, "The day of the event")
            ->required()
            ->type_name("YYYY-MM-DD")
            ->check(DateInto(date));
        app.add_option("TITLE", request->title, "The event's title")->required();
        app.add_option("--type", request->eventType, "The kind of event: Birthday, Work, ...")
            ->type_name("T");
        // The text is passed on unread, and the option is kept so that the runner can tell a
        // missing --days from a given one.
        CLI::Option* daysOption =
            app.add_option("--days", *days, "Notice days: announced on the N days ending with it")
                ->type_name("N");
        const auto kindFlags =
            AddKindFlags(app, *kinds,
                         {"On that day only (the default)", "Every seventh day after it",
                          "On its day every month", "On its day every year"});
        auto schedule = std::make_shared<ScheduleFlags>();
        schedule->Define(app, false, kindFlags);
        app.add_option("DATADIR", request->dataDirectory,
                       "The data directory (default $XDG_DATA_HOME/tallimo)");
        // dateText is captured though the runner does not read it: the parser writes to it after
        // define has returned, and this capture keeps it alive. daysOption belongs to the app,
        // which must outlive the call.
        return [request, date, dateText, days, kinds, daysOption,
                schedule](const CommandContext& context) {
            request->date = date->value();
            if (daysOption->count() > 0) {
                request->noticeDays = *days;
            }
            // Empty when no kind was given, which leaves the choice of the default to RunAdd.
            request->notifyKind = KindOfFlags(*kinds);
            // Done before RunAdd, so a line with a bad value changes no data.
            if (const auto problem = schedule->Read(request->schedule)) {
                UsageLine(context, "add", *problem);
                return kUsageStatus;
            }
            return Print(
                agenda::RunAdd(*request, context.environment, ClockNow(), agenda::LocaleCodeset()),
                context);
        };
    };
    return subcommand;
}

Subcommand SearchSubcommand() {
    Subcommand subcommand;
    subcommand.name = "search";
    subcommand.summary = "List every event whose title or type holds a text, with its next day";
    subcommand.define = [](CLI::App& app) -> CommandRunner {
        auto request = std::make_shared<agenda::SearchRequest>();
        auto date = std::make_shared<std::optional<DayOfYear>>();
        auto dateText = std::make_shared<std::string>();
        app.footer(std::string("Letter case and accents do not count, as in the event list's / "
                               "search. One line\nper event, soonest next occurrence first: "
                               "YYYY-MM-DD Www Title (Type), or\n\"no date to come\" for an "
                               "event whose last day has passed.\n") +
                   kStatusFooter);
        app.add_option("TEXT", request->text, "What the title or type holds")->required();
        app.add_flag("--json", request->json, "Print the events as a JSON array");
        // Optional here, unlike the DATE of add, so date may still be empty when the runner
        // starts.
        app.add_option("--date", *dateText,
                       "Take this date as today (default: TALLIMO_TODAY, else the clock)")
            ->type_name("YYYY-MM-DD")
            ->check(DateInto(date));
        app.add_option("DATADIR", request->dataDirectory,
                       "The data directory (default $XDG_DATA_HOME/tallimo)");
        // As in add, dateText is captured only to stay alive for the parser.
        return [request, date, dateText](const CommandContext& context) {
            // An empty date is passed on as such. RunSearch gets the environment and the clock
            // beside it, to settle what today is.
            request->date = *date;
            return Print(agenda::RunSearch(*request, context.environment, ClockNow(),
                                           agenda::LocaleCodeset()),
                         context);
        };
    };
    return subcommand;
}

Subcommand CalendarSubcommand() {
    Subcommand subcommand;
    subcommand.name = "calendar";
    subcommand.summary = "Print month calendars with the event days marked and listed";
    subcommand.define = [](CLI::App& app) -> CommandRunner {
        auto request = std::make_shared<agenda::CalendarRequest>();
        auto date = std::make_shared<std::optional<DayOfYear>>();
        auto dateText = std::make_shared<std::string>();
        auto monthsText = std::make_shared<std::string>();
        // Two plain words, because the parser fills them by position only: in "calendar data" the
        // directory lands in firstWord. The runner sorts out which is which.
        auto firstWord = std::make_shared<std::string>();
        auto secondWord = std::make_shared<std::string>();
        app.footer(std::string("Each month as cal shows it, then its events, one line each as "
                               "the agenda lists\ndays. On a terminal the event days are bold "
                               "and today is in reverse; otherwise\nan event day is followed by "
                               "*. A data directory named like a month is written\n./2027-03.\n") +
                   kStatusFooter);
        app.add_option("--months", *monthsText, "Show N months from the first (default 1)")
            ->type_name("N");
        app.add_option("--date", *dateText,
                       "Take this date as today (default: TALLIMO_TODAY, else the clock)")
            ->type_name("YYYY-MM-DD")
            ->check(DateInto(date));
        app.add_option("YYYY-MM", *firstWord, "The first month shown (default this month)");
        app.add_option("DATADIR", *secondWord,
                       "The data directory (default $XDG_DATA_HOME/tallimo)");
        return [request, date, dateText, monthsText, firstWord,
                secondWord](const CommandContext& context) {
            request->date = *date;
            request->terminal = context.outIsTerminal;
            // Without --months the request keeps the number it was created with.
            if (!monthsText->empty()) {
                const std::optional<int> months = WholeNumber(*monthsText, 1, 1200);
                if (!months) {
                    UsageLine(context, "calendar",
                              "--months: \"" + MessageText(*monthsText) +
                                  "\" is not a whole number of 1 to 1200");
                    return kUsageStatus;
                }
                request->months = *months;
            }
            // The month has to come before the directory: "2027-03 data" is taken, while "data
            // 2027-03" is refused at the second word. Empty words are those not given.
            for (const std::string* given : {firstWord.get(), secondWord.get()}) {
                const std::string& word = *given;
                if (word.empty()) {
                    continue;
                }
                // Tests the shape only: 2027-03 passes, and so does 2027-13, which is then refused
                // for its month. 2027-3 is too short.
                const bool monthForm = word.size() == 7 && word[4] == '-' &&
                                       word.find_first_not_of("0123456789-") == std::string::npos;
                // Taken as a month only while neither a year nor a directory is set, so a second
                // month falls through to the error below.
                if (monthForm && !request->year && request->dataDirectory.empty()) {
                    request->year = WholeNumber(word.substr(0, 4), 0, 9999);
                    request->month = WholeNumber(word.substr(5, 2), 1, 12);
                    if (!request->month) {
                        UsageLine(context, "calendar",
                                  "\"" + MessageText(word) + "\" is not a month YYYY-MM");
                        return kUsageStatus;
                    }
                } else if (!monthForm && request->dataDirectory.empty() &&
                           !(word.find('/') == std::string::npos && !word.empty() &&
                             word[0] >= '0' && word[0] <= '9')) {
                    // A word that starts with a digit and has no slash does not get here, so a
                    // mistyped month such as 2027-3 is not used as a directory. ./2027-03 has a
                    // slash and is taken.
                    request->dataDirectory = word;
                } else {
                    // Reached by a second month, a second directory, a month after the directory,
                    // and a word like 2027-3.
                    UsageLine(context, "calendar",
                              "\"" + MessageText(word) +
                                  "\" is not a month YYYY-MM (a data directory of that name is "
                                  "written with a slash)");
                    return kUsageStatus;
                }
            }
            return Print(agenda::RunCalendar(*request, context.environment, ClockNow(),
                                             agenda::LocaleCodeset()),
                         context);
        };
    };
    return subcommand;
}

// The request starts with nothing to change, and the runner copies in only the options that were
// on the line, so that RunEdit can leave the rest of the event alone.
Subcommand EditSubcommand() {
    Subcommand subcommand;
    subcommand.name = "edit";
    subcommand.summary = "Change an event, found by the id that search prints";
    subcommand.define = [](CLI::App& app) -> CommandRunner {
        auto request = std::make_shared<agenda::EditRequest>();
        auto date = std::make_shared<std::optional<DayOfYear>>();
        // One array for the four raw texts. The date slot is only for the parser, as the runner
        // takes the parsed date.
        auto texts = std::make_shared<std::array<std::string, 4>>();  // date, title, type, days
        auto kinds = std::make_shared<std::array<bool, 4>>();
        app.footer(std::string("Changes only what is given, and takes what add takes. The\n"
                               "event keeps its id; a new date moves it, a repeating event's\n"
                               "whole series with it, after that day's events. A kind starts\n"
                               "its repeat afresh; --every, --on, --until and --count change\n"
                               "the repeat it has.\n") +
                   kStatusFooter);
        app.add_option("ID", request->id, "The event's id")->required();
        CLI::Option* dateOption = app.add_option("--date", (*texts)[0], "Its new day")
                                      ->type_name("YYYY-MM-DD")
                                      ->check(DateInto(date));
        CLI::Option* titleOption = app.add_option("--title", (*texts)[1], "Its new title");
        CLI::Option* typeOption =
            app.add_option("--type", (*texts)[2], "Its new type")->type_name("T");
        CLI::Option* daysOption =
            app.add_option("--days", (*texts)[3], "Its new notice days")->type_name("N");
        const auto kindFlags = AddKindFlags(
            app, *kinds, {"On its day only", "Every seventh day", "Every month", "Every year"});
        auto schedule = std::make_shared<ScheduleFlags>();
        // True brings in --all-day and the help texts that speak of an existing event.
        schedule->Define(app, true, kindFlags);
        app.add_option("DATADIR", request->dataDirectory,
                       "The data directory (default $XDG_DATA_HOME/tallimo)");
        return [request, date, texts, kinds, dateOption, titleOption, typeOption, daysOption,
                schedule](const CommandContext& context) {
            // Read first, so a bad schedule value ends the command before RunEdit is called.
            if (const auto problem = schedule->Read(request->schedule)) {
                UsageLine(context, "edit", *problem);
                return kUsageStatus;
            }
            if (dateOption->count() > 0) {
                request->date = *date;
            }
            // The count decides, so --title "" reaches RunEdit as a new, empty title and is not
            // taken for a missing option. Type and notice days work the same way.
            if (titleOption->count() > 0) {
                request->title = (*texts)[1];
            }
            if (typeOption->count() > 0) {
                request->eventType = (*texts)[2];
            }
            if (daysOption->count() > 0) {
                request->noticeDays = (*texts)[3];
            }
            // Without a kind flag the field is left untouched, which RunEdit can tell apart from a
            // given --once.
            if (const auto kind = KindOfFlags(*kinds)) {
                request->notifyKind = *kind;
            }
            return Print(
                agenda::RunEdit(*request, context.environment, ClockNow(), agenda::LocaleCodeset()),
                context);
        };
    };
    return subcommand;
}

Subcommand DeleteSubcommand() {
    Subcommand subcommand;
    subcommand.name = "delete";
    subcommand.summary = "Delete an event, found by the id that search prints";
    subcommand.define = [](CLI::App& app) -> CommandRunner {
        auto request = std::make_shared<agenda::DeleteRequest>();
        app.footer(std::string("Deletes the event with all its occurrences, as the calendar's "
                               "F4 does, and says\nwhat went: for a repeating event, how many "
                               "occurrences.\n") +
                   kStatusFooter);
        app.add_option("ID", request->id, "The event's id")->required();
        app.add_option("DATADIR", request->dataDirectory,
                       "The data directory (default $XDG_DATA_HOME/tallimo)");
        // Nothing is left to check here: the parser has made sure of the ID, and any other refusal
        // comes back in the output and status of RunDelete.
        return [request](const CommandContext& context) {
            return Print(agenda::RunDelete(*request, context.environment, ClockNow(),
                                           agenda::LocaleCodeset()),
                         context);
        };
    };
    return subcommand;
}

}  // namespace tallimo::command_line
