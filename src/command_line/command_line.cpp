#include "command_line/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "agenda/locale_text.h"
#include "launcher/launcher.h"
#include "platform/message_text.h"
#include "platform/today_override.h"

namespace tallimo::command_line {
namespace {

constexpr const char* kProgramName = "tallimo";

const char* const kDescription =
    "Tallimo, a calendar and event reminder for the text terminal.\n"
    "Without a command, runs the calendar on DATADIR (default $XDG_DATA_HOME/tallimo,\n"
    "usually ~/.local/share/tallimo), setting the directory up on its first run.";

const char* const kFooter =
    "A data directory named like a command, or one that does not exist yet, is\n"
    "written with a slash: tallimo ./agenda. TALLIMO_TODAY=YYYY-MM-DD makes every\n"
    "program take that date as today. See tallimo(1).";

// Kept for commands to come, so that no data directory of that name gets used bare now
// and taken from its user later.
const std::vector<std::string> kFutureCommands = {"agenda", "export", "import", "sync"};

std::string UsageHint(const std::string& commandName) {
    return "(see " + commandName + " --help)";
}

// A word of the command line as an error line quotes it: escaped, and cut when long.
constexpr std::size_t kQuotedWordLimit = 60;
std::string Quoted(const std::string& word) {
    return MessageText(word, kQuotedWordLimit);
}

// One error line, in the locale's code set; whatever it quotes was escaped where it was put
// in, and this pass keeps any control byte left off the terminal even so.
void WriteErrorLine(std::ostream& err, const std::string& line) {
    err << agenda::Utf8ToCodeset(MessageText(line, 400), agenda::LocaleCodeset()) << "\n";
}

bool IsReserved(const std::string& word) {
    const auto& words = ReservedWords();
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool IsExistingDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// The one line for a line CLI11 could not take.
std::string ParseErrorLine(const CLI::ParseError& error, const std::string& commandName) {
    return commandName + ": " + MessageText(error.what(), 200) + " " + UsageHint(commandName);
}

// The first word nobody took, named as an option or an argument. The parser keeps the "--"
// that ends the options among them; the words after it are arguments, whatever they look like.
std::optional<std::string> LeftoverLine(const CLI::App& app, const std::string& commandName) {
    std::vector<std::string> left = app.remaining();
    bool optionsEnded = false;
    if (const auto mark = std::find(left.begin(), left.end(), "--"); mark != left.end()) {
        optionsEnded = mark == left.begin();
        left.erase(mark);
    }
    if (left.empty()) {
        return std::nullopt;
    }
    const std::string& word = left.front();
    const bool option = !optionsEnded && word.size() > 1 && word.front() == '-';
    return commandName + ": " + (option ? "unknown option " : "unexpected argument ") +
           Quoted(word) + " " + UsageHint(commandName);
}

// Every usage fits an 80-column terminal: the descriptions are wrapped to the right column,
// and the first usage line says how the words go, the data directory last.
constexpr std::size_t kHelpWidth = 80;
constexpr std::size_t kNameColumn = 24;

std::string Wrapped(const std::string& text, std::size_t width) {
    std::string wrapped;
    std::size_t lineLength = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        if (text[start] == '\n') {
            wrapped += '\n';
            lineLength = 0;
            ++start;
            continue;
        }
        if (text[start] == ' ') {
            ++start;
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
        const std::size_t length = end - start;
        if (lineLength > 0 && lineLength + 1 + length > width) {
            wrapped += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            wrapped += ' ';
            ++lineLength;
        }
        wrapped.append(text, start, length);
        lineLength += length;
        start = end;
    }
    return wrapped;
}

class UsageFormatter : public CLI::Formatter {
  public:
    UsageFormatter() { column_width(kNameColumn); }

    std::string make_usage(const CLI::App* app, std::string name) const override {
        if (app->get_parent() != nullptr) {
            return CLI::Formatter::make_usage(app, std::move(name));
        }
        return "Usage: tallimo [DATADIR]\n"
               "       tallimo COMMAND [OPTIONS] [ARGUMENTS] [DATADIR]\n"
               "       tallimo --help | --version\n";
    }
    std::string make_option_desc(const CLI::Option* option) const override {
        return Wrapped(CLI::Formatter::make_option_desc(option), kHelpWidth - kNameColumn);
    }
    std::string make_subcommand(const CLI::App* command) const override {
        std::stringstream out;
        CLI::detail::format_help(out, command->get_display_name(true),
                                 Wrapped(command->get_description(), kHelpWidth - kNameColumn),
                                 kNameColumn);
        return out.str();
    }
};

struct ParsedCommand {
    CLI::App* app = nullptr;
    std::string displayName;  // "tallimo agenda"
    CommandRunner run;
};

int PrintHelp(const CLI::App& app, const std::vector<ParsedCommand>& commands,
              const std::vector<std::string>& topics, std::ostream& out, std::ostream& err) {
    if (topics.empty()) {
        out << app.help();
        return 0;
    }
    if (topics.size() > 1) {
        WriteErrorLine(err, std::string(kProgramName) + " help: unexpected argument " +
                                Quoted(topics[1]) + " " + UsageHint(kProgramName));
        return kUsageStatus;
    }
    for (const ParsedCommand& command : commands) {
        if (command.app->get_name() == topics.front()) {
            out << command.app->help(kProgramName);
            return 0;
        }
    }
    for (const char* own : {"help", "version", "-h", "--help"}) {
        if (topics.front() == own) {
            const std::string name = own[0] == '-' ? "help" : own;
            out << app.get_subcommand(name)->help(kProgramName);
            return 0;
        }
    }
    WriteErrorLine(err, std::string(kProgramName) + " help: no command " + Quoted(topics.front()) +
                            " " + UsageHint(kProgramName));
    return kUsageStatus;
}

// The command named by the line that another program runs, if any: the first word, or the
// word after "help".
const Subcommand* RunElsewhere(const std::vector<std::string>& arguments,
                               const std::vector<Subcommand>& subcommands) {
    if (arguments.empty()) {
        return nullptr;
    }
    const std::string& word =
        arguments.front() == "help" && arguments.size() > 1 ? arguments[1] : arguments.front();
    for (const Subcommand& subcommand : subcommands) {
        if (subcommand.name == word && !subcommand.program.empty()) {
            return &subcommand;
        }
    }
    return nullptr;
}

}  // namespace

const std::vector<std::string>& ReservedWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> all = {"help", "version"};
        for (const Subcommand& subcommand : TallimoSubcommands()) {
            all.push_back(subcommand.name);
        }
        for (const std::string& future : kFutureCommands) {
            if (std::find(all.begin(), all.end(), future) == all.end()) {
                all.push_back(future);
            }
        }
        return all;
    }();
    return words;
}

std::string VersionLine() {
    return std::string(kProgramName) + " " + TALLIMO_VERSION;
}

int RunTallimo(const std::vector<std::string>& arguments,
               const std::vector<Subcommand>& subcommands, const CommandContext& context) {
    std::ostream& out = *context.out;
    std::ostream& err = *context.err;

    if (const Subcommand* elsewhere = RunElsewhere(arguments, subcommands)) {
        if (!context.runProgram) {
            WriteErrorLine(err, std::string(kProgramName) + " " + elsewhere->name +
                                    ": this build cannot run " + elsewhere->program);
            return kFailureStatus;
        }
        return context.runProgram(elsewhere->program, arguments);
    }

    CLI::App app(kDescription, kProgramName);
    // Before the commands are added: each takes its parent's formatter.
    app.formatter(std::make_shared<UsageFormatter>());
    app.footer(kFooter);
    app.allow_extras();
    app.set_version_flag("--version", VersionLine(), "Print the version and exit");
    std::string dataDirectory;
    app.add_option("DATADIR", dataDirectory, "The data directory the calendar works on");

    std::vector<ParsedCommand> commands;
    // Only the command the line names gets its options: the others are listed by name in the
    // usage, and setting up all of them cost every start of the agenda its share.
    const std::string named = arguments.empty() ? std::string()
                              : arguments.front() == "help" && arguments.size() > 1
                                  ? arguments[1]
                                  : arguments.front();
    for (const Subcommand& subcommand : subcommands) {
        CLI::App* command = app.add_subcommand(subcommand.name, subcommand.summary);
        command->allow_extras();
        commands.push_back(
            {command, std::string(kProgramName) + " " + subcommand.name,
             subcommand.name == named ? subcommand.define(*command) : CommandRunner()});
    }
    // Listed in the usage; RunTallimo answers it before parsing.
    CLI::App* help =
        app.add_subcommand("help", "Print the usage of tallimo, or of the command named after it");
    std::string unusedTopic;
    help->add_option("COMMAND", unusedTopic, "The command whose usage to print");
    CLI::App* version = app.add_subcommand("version", "Print the version");
    version->allow_extras();

    // `help COMMAND` names a command without running it, which the parser would not allow.
    if (!arguments.empty() && arguments.front() == "help") {
        return PrintHelp(app, commands, {arguments.begin() + 1, arguments.end()}, out, err);
    }
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        out << VersionLine() << "\n";
        return 0;
    } catch (const CLI::ParseError& error) {
        std::string name = kProgramName;
        for (const ParsedCommand& command : commands) {
            if (command.app->parsed()) {
                name = command.displayName;
            }
        }
        WriteErrorLine(err, ParseErrorLine(error, name));
        return kUsageStatus;
    }

    if (auto line = LeftoverLine(app, kProgramName)) {
        WriteErrorLine(err, *line);
        return kUsageStatus;
    }
    for (const ParsedCommand& command : commands) {
        if (!command.app->parsed()) {
            continue;
        }
        if (auto line = LeftoverLine(*command.app, command.displayName)) {
            WriteErrorLine(err, *line);
            return kUsageStatus;
        }
        // A command that is not the first word comes after a data directory.
        if (!dataDirectory.empty() || !command.run) {
            WriteErrorLine(
                err, std::string(kProgramName) +
                         ": the data directory goes after the command: " + command.displayName +
                         " " + Quoted(dataDirectory) + " " + UsageHint(command.displayName));
            return kUsageStatus;
        }
        return command.run(context);
    }
    if (version->parsed()) {
        if (auto line = LeftoverLine(*version, std::string(kProgramName) + " version")) {
            WriteErrorLine(err, *line);
            return kUsageStatus;
        }
        out << VersionLine() << "\n";
        return 0;
    }

    // What is left is the launcher, on DATADIR or on the default directory.
    if (IsReserved(dataDirectory)) {
        WriteErrorLine(err,
                       std::string(kProgramName) + ": the command " + dataDirectory +
                           " is not available in this version; a data directory of that name is "
                           "written ./" +
                           dataDirectory + " " + UsageHint(kProgramName));
        return kUsageStatus;
    }
    if (!dataDirectory.empty() && dataDirectory.find('/') == std::string::npos &&
        !IsExistingDirectory(dataDirectory)) {
        // A mistyped command must not set up a new data directory of that name.
        WriteErrorLine(err, std::string(kProgramName) + ": unknown command " +
                                Quoted(dataDirectory) +
                                "; a new data directory is written with a slash: ./" +
                                Quoted(dataDirectory) + " " + UsageHint(kProgramName));
        return kUsageStatus;
    }
    // Checked here, before a child program would find it and take the terminal to say so.
    const auto today = context.environment.find(kTodayVariable);
    if (auto checked = ParseTodayOverride(
            today == context.environment.end() ? nullptr : today->second.c_str());
        !checked) {
        WriteErrorLine(err, std::string(kProgramName) + ": " + checked.Error());
        return kFailureStatus;
    }
    std::vector<std::string> launcherArguments;
    if (!dataDirectory.empty()) {
        launcherArguments.push_back(dataDirectory);
    }
    return launcher::LauncherMain(launcherArguments, context.environment,
                                  context.executableDirectory, context.sourceDataDirectory);
}

}  // namespace tallimo::command_line
