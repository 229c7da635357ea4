/*
 * Checks how RunTallimo sorts a command line into a command, a launch of the calendar on a data
 * directory, or an error. The fixture's Run builds a CommandContext over temporary directories,
 * passes it a table of subcommands and returns the status with both output streams. Most tests use
 * a table holding only a probe command, so they depend on the parsing and not on a real command;
 * the agenda and iCalendar tests use the real table. Whether the launcher ran is read from the
 * files it and a small shell script leave behind.
 */
#include "command_line/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo::command_line {
namespace {

namespace fs = std::filesystem;
using tallimo::testing::TempDirectory;
using ::testing::HasSubstr;
using ::testing::Not;

// A command of the kind a later feature adds: one option, one argument, and a run that says
// what it was given.
Subcommand ProbeSubcommand() {
    // RunTallimo works with a Subcommand in two stages: define declares the options on the
    // CLI::App, and the runner it returns is called once the line has been parsed.
    Subcommand probe;
    probe.name = "probe";
    probe.summary = "Say what the probe was given";
    probe.define = [](CLI::App& app) -> CommandRunner {
        // CLI11 writes the parsed values into these variables after define has returned, so they
        // can't be plain locals. The runner captures the shared pointers by value and keeps them
        // alive until it reads them.
        auto level = std::make_shared<int>(0);
        auto target = std::make_shared<std::string>();
        app.add_option("--level", *level, "How loud");
        app.add_option("TARGET", *target, "What to probe");
        return [level, target](const CommandContext& context) {
            *context.out << "probe level " << *level << " target " << *target << "\n";
            // Differs from the 0, 1 and 2 that the other tests expect from tallimo itself, so a 7
            // shows that the runner was reached and its status passed on.
            return 7;
        };
    };
    return probe;
}

// The null check matters because a std::string can't be built from a null pointer.
std::string ShippedData() {
    const char* source = std::getenv("TALLIMO_SOURCE_DIR");
    return source != nullptr ? std::string(source) + "/data" : std::string();
}

// Runs in a fresh working directory with a stand-in calendar program that records where it
// ran and quits, so the launcher's path can be told from a command's.
class CommandLineTest : public ::testing::Test {
  protected:
    // The old working directory has to be saved before the change, for TearDown to return to. The
    // script lives in bin_, apart from work_, so that whatever turns up in work_ comes from the
    // test or the run. It needs its execute bit to be started as a program.
    void SetUp() override {
        previous_ = fs::current_path();
        fs::create_directory(bin_.Path() + "/bin");
        const std::string calendar = bin_.Path() + "/bin/TAL_CAL";
        bin_.Write("bin/TAL_CAL",
                   "#!/bin/sh\npwd > calendar-ran-here\nprintf '\\r\\n' > Tal_Temp.bat\n");
        ::chmod(calendar.c_str(), 0755);
        fs::current_path(work_.Path());
    }
    // Runs before the fixture's members are destroyed, so the process is no longer inside work_
    // when that object goes.
    void TearDown() override { fs::current_path(previous_); }

    struct Outcome {
        int status = 0;
        std::string out;
        std::string err;
    };

    // Runs one command line from start to finish and can be called several times in a test: files
    // in work_ stay between calls, while the streams and the context are new each time.
    Outcome Run(const std::vector<std::string>& arguments,
                std::map<std::string, std::string> environment = {},
                const std::vector<Subcommand>& subcommands = {ProbeSubcommand()}) {
        // The launcher leaves the working directory in the data directory.
        fs::current_path(work_.Path());
        std::ostringstream out;
        std::ostringstream err;
        // emplace leaves a HOME given by the caller alone. The default is a folder that the
        // fixture doesn't create, so its existence afterwards means that a command made it.
        environment.emplace("HOME", work_.Path() + "/home");
        CommandContext context{environment, bin_.Path() + "/bin", ShippedData(), &out, &err, {}};
        Outcome outcome;
        outcome.status = RunTallimo(arguments, subcommands, context);
        outcome.out = out.str();
        outcome.err = err.str();
        return outcome;
    }

    // Looks for the file the script writes into its working directory: for "diary" that is
    // diary/calendar-ran-here under work_.
    bool CalendarRanIn(const std::string& directory) const {
        return fs::exists(fs::path(work_.Path()) / directory / "calendar-ran-here");
    }

    TempDirectory work_;
    TempDirectory bin_;
    // Working directory of the test process before SetUp, restored by TearDown.
    fs::path previous_;
};

// One row of the table below: a command line and what it must answer. The name only labels
// failures.
struct LineCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* outPart;  // in standard output ("" for nothing)
    const char* errPart;  // in the one line on standard error ("" for none)
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure instead of the bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineTable : public CommandLineTest, public ::testing::WithParamInterface<LineCase> {};

// Handles both kinds of row. One with an errPart must leave standard output empty and put a single
// line on standard error; one without must leave standard error empty.
TEST_P(CommandLineTable, AnswersWithTheRightStatusAndText) {
    const LineCase& c = GetParam();
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    if (*c.outPart != '\0') {
        EXPECT_THAT(outcome.out, HasSubstr(c.outPart));
    }
    if (*c.errPart == '\0') {
        EXPECT_EQ(outcome.err, "");
    } else {
        EXPECT_THAT(outcome.err, HasSubstr(c.errPart));
        // One line: the problem and where the usage is.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_THAT(outcome.err, HasSubstr("--help)"));
        EXPECT_EQ(outcome.out, "");
    }
    // Nothing but the launcher sets a directory up.
    EXPECT_FALSE(fs::exists(work_.Path() + "/home")) << c.name;
}

// Each row runs with the probe as the only command. That is why export and agenda are refused
// here: they are reserved even when the table lacks them, and the message offers the ./ spelling
// for a directory. After a bare -- the words are arguments, so "probe -- --level" makes --level
// the target and ends with the probe's 7. Control bytes come back as hex escapes, for example the
// bell as \x07.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTable,
    ::testing::Values(
        LineCase{"Help", {"--help"}, 0, "Usage: tallimo [DATADIR]\n       tallimo COMMAND", ""},
        LineCase{"ShortHelp", {"-h"}, 0, "probe", ""},
        LineCase{"HelpWord", {"help"}, 0, "Usage: tallimo [DATADIR]\n", ""},
        LineCase{"HelpOfACommand", {"help", "probe"}, 0, "Usage: tallimo probe", ""},
        LineCase{"CommandHelp", {"probe", "--help"}, 0, "--level", ""},
        LineCase{"Version", {"--version"}, 0, "tallimo 2.0\n", ""},
        LineCase{"VersionWord", {"version"}, 0, "tallimo 2.0\n", ""},
        LineCase{"UnknownOption", {"--frob"}, 2, "", "tallimo: unknown option --frob"},
        LineCase{"UnknownOptionOfACommand",
                 {"probe", "--frob"},
                 2,
                 "",
                 "tallimo probe: unknown option --frob (see tallimo probe --help)"},
        LineCase{"UnknownCommand", {"frob"}, 2, "", "tallimo: unknown command frob"},
        LineCase{"HelpOfAnUnknownCommand", {"help", "frob"}, 2, "", "no command frob"},
        LineCase{"ReservedForLater", {"export"}, 2, "", "written ./export"},
        LineCase{"AgendaWithoutThatCommand", {"agenda"}, 2, "", "written ./agenda"},
        LineCase{"SecondArgument", {"probe", "a", "b"}, 2, "", "unexpected argument b"},
        LineCase{"TwoDirectories", {"./a", "./b"}, 2, "", "unexpected argument ./b"},
        LineCase{"DirectoryBeforeTheCommand",
                 {"./a", "probe"},
                 2,
                 "",
                 "the data directory goes after the command"},
        LineCase{"BadNumber", {"probe", "--level", "loud"}, 2, "", "tallimo probe: "},
        LineCase{"VersionWithMore", {"version", "now"}, 2, "", "unexpected argument now"},
        LineCase{"OptionsEnd", {"probe", "--", "--level"}, 7, "target --level\n", ""},
        LineCase{"OptionsEndAfterAnOption",
                 {"probe", "--level", "2", "--", "-x"},
                 7,
                 "probe level 2 target -x\n",
                 ""},
        LineCase{"ArgumentAfterTheOptionsEnd",
                 {"probe", "--", "a", "--b"},
                 2,
                 "",
                 "tallimo probe: unexpected argument --b"},
        LineCase{"ControlBytesOfAnOption",
                 {"probe", "--frob\x1b]0;x\a"},
                 2,
                 "",
                 "unknown option --frob\\x1B]0;x\\x07 (see"},
        LineCase{
            "ControlBytesOfACommand", {"fr\x1b[2Job"}, 2, "", "unknown command fr\\x1B[2Job;"}));

// Whatever the user typed, an error line holds no control byte but its end, and a long word
// is cut so that the line still says where the usage is.
TEST_F(CommandLineTest, ErrorLinesQuoteTheLineEscapedAndCut) {
    const std::string hostile = "\x1b]52;c;" + std::string(5000, 'A') + "\a";
    // Puts the word in each place that is parsed differently: as a command, an argument, an option
    // name, an option value, the subject of help, and after a misplaced directory.
    for (const std::vector<std::string>& line : {std::vector<std::string>{hostile},
                                                 {"probe", hostile, "more"},
                                                 {"probe", "--" + hostile},
                                                 {"probe", "--level", hostile},
                                                 {"help", hostile},
                                                 {"./a", "probe", hostile}}) {
        const Outcome outcome = Run(line);
        EXPECT_EQ(outcome.status, 2);
        // The word alone is 5008 bytes, so staying under 400 proves the cut. The next check proves
        // that the cut spares the pointer to the usage.
        EXPECT_LT(outcome.err.size(), 400U) << outcome.err;
        EXPECT_THAT(outcome.err, HasSubstr("--help)\n"));
        // The one control byte allowed is the closing newline. Without the cast, bytes from 128 up
        // would be negative where char is signed and would count as below 32.
        EXPECT_EQ(
            std::count_if(outcome.err.begin(), outcome.err.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }),
            1)
            << outcome.err;
    }
}

TEST_F(CommandLineTest, ACommandGetsItsOptionsAndArgumentAndItsStatusIsTheExitStatus) {
    // The 3 is converted to the int behind --level and disk fills TARGET; both come back in the
    // probe's output.
    const Outcome outcome = Run({"probe", "--level", "3", "disk"});
    EXPECT_EQ(outcome.status, 7);
    EXPECT_EQ(outcome.out, "probe level 3 target disk\n");
    EXPECT_EQ(outcome.err, "");
}

TEST_F(CommandLineTest, TheHelpListsEveryCommandAndTheCommandsHelpItsOptions) {
    const Outcome all = Run({"--help"});
    // Besides the commands, the usage has to mention the data directory, the ./ spelling and the
    // environment variable that sets today.
    for (const char* word :
         {"probe", "help", "version", "DATADIR", "--version", "./agenda", "TALLIMO_TODAY"}) {
        EXPECT_THAT(all.out, HasSubstr(word));
    }
    // The two spellings of a command's help must print the same text.
    EXPECT_EQ(Run({"help", "probe"}).out, Run({"probe", "--help"}).out);
}

TEST_F(CommandLineTest, ADirectoryNamedLikeACommandIsTheLaunchersWithASlash) {
    fs::create_directory(work_.Path() + "/probe");
    // The bare word is the command even though the directory exists.
    EXPECT_EQ(Run({"probe"}).status, 7);
    EXPECT_FALSE(CalendarRanIn("probe"));

    // With the slash the same name goes to the launcher, which sets up the empty directory before
    // the calendar runs in it.
    const Outcome launched = Run({"./probe"});
    EXPECT_EQ(launched.status, 0) << launched.err;
    EXPECT_TRUE(CalendarRanIn("probe"));
    EXPECT_TRUE(fs::exists(work_.Path() + "/probe/Tal_Opt.dat"));
}

// Three outcomes for a word that is no command: an existing directory is opened, a path with a
// slash is created if need be, and a bare unknown word is an error that creates nothing. The last
// keeps a mistyped command from leaving a new data directory behind.
TEST_F(CommandLineTest, ABareWordIsADirectoryOnlyWhenOneOfThatNameExists) {
    fs::create_directory(work_.Path() + "/diary");
    EXPECT_EQ(Run({"diary"}).status, 0);
    EXPECT_TRUE(CalendarRanIn("diary"));

    EXPECT_EQ(Run({"./newdiary"}).status, 0);
    EXPECT_TRUE(CalendarRanIn("newdiary"));

    EXPECT_EQ(Run({"typo"}).status, 2);
    EXPECT_FALSE(fs::exists(work_.Path() + "/typo"));
}

TEST_F(CommandLineTest, TheLauncherRefusesABadTodayBeforeItSetsAnythingUp) {
    // The date has the right form but February has no 30th day. The status is 1 and not 2 because
    // the fault lies in the environment, not in the command line.
    const Outcome outcome = Run({"./fresh"}, {{"TALLIMO_TODAY", "2026-02-30"}});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr("TALLIMO_TODAY=\"2026-02-30\" is not a date"));
    EXPECT_FALSE(fs::exists(work_.Path() + "/fresh"));

    // The same directory with a real date succeeds, which shows that only the date stopped the
    // first run.
    EXPECT_EQ(Run({"./fresh"}, {{"TALLIMO_TODAY", "2026-02-28"}}).status, 0);
    EXPECT_TRUE(CalendarRanIn("fresh"));
}

TEST_F(CommandLineTest, TheAgendaCommandAndADirectoryNamedAgenda) {
    const std::string data = work_.Path() + "/agenda";
    fs::create_directory(data);
    std::ofstream(data + "/Tal_Opt.dat") << "/x/\r\n\r\n\r\n\r\n";
    // Opened to append, because a plain second open would empty the file and lose the four lines
    // just written.
    std::ofstream(data + "/Tal_Opt.dat", std::ios::app)
        << "-1 \r\n 0 \r\n 0 \r\n-1 \r\n 0 \r\n 0 \r\n 0 \r\n-1 \r\n 0 \r\n 0 \r\n"
           "-1 \r\n 0 \r\n-1 \r\n 0 \r\n";
    // A yearly event first dated December 24, 2020, so the runs below, set in 2026, must work out
    // its later occurrence.
    std::ofstream(data + "/Tal_Evnt.dat")
        << test::EventLine({0, 12, 24, 2020, 1, "Eve", "Holiday", "3", "Yearly"});
    const std::vector<Subcommand> real = TallimoSubcommands();

    // From December 22 to December 24 is 2 days, which is the count the sentence must give.
    const Outcome due = Run({"agenda", "--date", "2026-12-22", "./agenda"}, {}, real);
    EXPECT_EQ(due.status, 0) << due.err;
    EXPECT_EQ(due.out,
              "Eve (Holiday): This event will occur in 2 days on Thursday, December 24, 2026\n");

    // Here today comes from TALLIMO_TODAY instead of --date. The second agenda stands after the
    // command, so it is the data directory even without a slash.
    const Outcome json =
        Run({"agenda", "--json", "--days", "3", "agenda"}, {{"TALLIMO_TODAY", "2026-12-22"}}, real);
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_THAT(json.out, HasSubstr("\"date\": \"2026-12-24\""));

    // Equal ends still yield the event, so both --from and --to count as part of the range.
    const Outcome range =
        Run({"agenda", "--from", "2026-12-24", "--to", "2026-12-24", "./agenda"}, {}, real);
    EXPECT_EQ(range.status, 0) << range.err;
    EXPECT_EQ(range.out, "2026-12-24 Thu Eve (Holiday)\n");

    // The bare word is the command, run on the default directory, which is not there.
    const Outcome bare = Run({"agenda"}, {}, real);
    // Run gives no XDG_DATA_HOME, so the default is built from HOME. The agenda directory in the
    // working directory is not used, and a missing data directory is a failure of the work, hence
    // 1.
    EXPECT_EQ(bare.status, 1);
    EXPECT_THAT(bare.err,
                HasSubstr("tallimo agenda: " + work_.Path() + "/home/.local/share/tallimo"));

    // Bad values, clashing or unknown options and a surplus argument all count as usage errors:
    // status 2 and one line that points to the agenda's own help.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"agenda", "--days", "0"},
                                                  {"agenda", "--days", "-3"},
                                                  {"agenda", "--days", "two"},
                                                  {"agenda", "--date", "2026-02-30"},
                                                  {"agenda", "--date"},
                                                  {"agenda", "--from", "2026-02-30"},
                                                  {"agenda", "--to", "soon"},
                                                  {"agenda", "--to", "2026-01-01", "--days", "2"},
                                                  {"agenda", "--frob"},
                                                  {"agenda", "./agenda", "more"}}) {
        const Outcome outcome = Run(wrong, {}, real);
        EXPECT_EQ(outcome.status, 2) << wrong.back();
        EXPECT_THAT(outcome.err, HasSubstr("(see tallimo agenda --help)")) << wrong.back();
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
    // The launcher on the directory named agenda: it starts the calendar there.
    EXPECT_EQ(Run({"./agenda"}, {}, real).status, 0);
    // The marker can only come from the launch just above, as the agenda commands before it don't
    // start the calendar.
    EXPECT_TRUE(CalendarRanIn("agenda"));
}

// The iCalendar commands run in the program beside tallimo: their whole line, the usage too,
// goes there, and tallimo's own usage still lists them.
TEST(ICalendarCommands, GoWholeToTheProgramThatRunsThem) {
    std::vector<std::pair<std::string, std::vector<std::string>>> handed;
    std::ostringstream out;
    std::ostringstream err;
    CommandContext context{{}, "", "", &out, &err, {}};
    // Takes the place of starting a real program: it records the name and the line, and returns 5
    // so that the test can see the status handed back unchanged.
    context.runProgram = [&handed](const std::string& name, const std::vector<std::string>& line) {
        handed.emplace_back(name, line);
        return 5;
    };
    const std::vector<Subcommand> subcommands = TallimoSubcommands();
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"export", "--vdir", "x", "./data"},
          {"import", "--help"},
          {"help", "sync"},
          {"sync", "--", "-odd"}}) {
        // Emptied for each line so that the size check below counts the calls of this line alone.
        handed.clear();
        EXPECT_EQ(RunTallimo(line, subcommands, context), 5);
        // Has to be an ASSERT, since the next lines read the first element.
        ASSERT_EQ(handed.size(), 1U);
        EXPECT_EQ(handed[0].first, "tallimo-ical");
        EXPECT_EQ(handed[0].second, line);
    }
    handed.clear();
    EXPECT_EQ(RunTallimo({"--help"}, subcommands, context), 0);
    EXPECT_TRUE(handed.empty());
    for (const char* name : {"export", "import", "sync", "agenda"}) {
        // The spaces on both sides match an entry in the list of commands and not just a mention
        // inside other text.
        EXPECT_THAT(out.str(), HasSubstr(std::string("  ") + name + " ")) << name;
    }
    // The program that runs them runs them itself.
    EXPECT_EQ(RunTallimo({"export", "--frob"}, ICalendarProgramSubcommands(), context), 2);
    // The context still has its runProgram, so an empty record shows that this table parsed export
    // itself instead of handing it on.
    EXPECT_TRUE(handed.empty());
    EXPECT_THAT(err.str(), HasSubstr("tallimo export: unknown option --frob"));
}

// Looks for these words without fixing the whole list, so more can be reserved. The table test's
// refusal of a bare export relies on such words.
TEST(ReservedWordsTest, HoldTheCommandsAndThoseToCome) {
    for (const char* word : {"agenda", "export", "import", "help", "version"}) {
        EXPECT_THAT(ReservedWords(), ::testing::Contains(std::string(word)));
    }
}

}  // namespace
}  // namespace tallimo::command_line
