#pragma once
// The tallimo command line. `tallimo [DATADIR]` runs the calendar through the launcher; a
// first word that is a command name runs that command instead, so a data directory named
// like a command is written with a slash (`tallimo ./agenda`).
//
// Adding a command: write a function that returns its Subcommand (its options bound in
// `define`, which returns what runs it once the line has parsed) and list it in
// TallimoSubcommands(). The parser gives every command --help, the one-line errors and the
// exit status 2 for a line it cannot take.

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tallimo::command_line {

inline constexpr int kFailureStatus = 1;  // the command ran and failed
inline constexpr int kUsageStatus = 2;    // the command line could not be taken

// What a command gets when it runs.
struct CommandContext {
    std::map<std::string, std::string> environment;
    std::string executableDirectory;  // where the programs are installed
    std::string sourceDataDirectory;  // the source tree's data/, for a run from the build tree
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    // Runs the program `name` installed beside this one on `arguments`, in place of this
    // process; returns only when it cannot, with the status to end with.
    std::function<int(const std::string& name, const std::vector<std::string>& arguments)>
        runProgram;
    bool outIsTerminal = false;  // `out` goes to a terminal, which may show bold text
    std::istream* in = nullptr;  // standard input, for a command that reads "-"
};

// Runs a command after a successful parse; returns the exit status.
using CommandRunner = std::function<int(const CommandContext&)>;

struct Subcommand {
    std::string name;
    std::string summary;  // one line, for `tallimo --help`
    // Adds the command's options and arguments to `command` (already named and described)
    // and returns what runs it.
    std::function<CommandRunner(CLI::App& command)> define;
    // Not empty: the program beside this one that runs the command (its --help too), given
    // the whole command line; `define` then only names the command for the usage.
    std::string program;
};

// The commands of the tallimo program, in the order --help lists them. Those that read or
// write iCalendar run in kICalendarProgram, so that only they load libical and what it
// loads (ICU, the shared C++ library): a start of the agenda is not kept waiting for them.
std::vector<Subcommand> TallimoSubcommands();
inline constexpr const char* kICalendarProgram = "tallimo-ical";
// The notify command runs in a program of its own too, the one that loads the bus library.
inline constexpr const char* kNotifyProgram = "tallimo-notify";
inline constexpr const char* kNotifySummary =
    "Tell the events due today as desktop notifications, once a day";
// The same commands with the iCalendar ones run in this process: kICalendarProgram's list.
std::vector<Subcommand> ICalendarProgramSubcommands();

// Words a bare DATADIR can never be: the commands, and those kept for commands to come.
const std::vector<std::string>& ReservedWords();

// The version line printed by `tallimo --version`.
std::string VersionLine();

// Parses `arguments` (without the program name) and runs what they ask for: a command, the
// help or version text (status 0), or the launcher on DATADIR. A line it cannot take gets
// one line on err naming the problem and where the usage is shown, and status 2.
int RunTallimo(const std::vector<std::string>& arguments,
               const std::vector<Subcommand>& subcommands, const CommandContext& context);

}  // namespace tallimo::command_line
