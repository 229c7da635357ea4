/*
 * Checks how the launcher reads the calendar's batch file, how it finds, creates and fills the
 * data directory, and how it alternates between its two programs. The parser tests hand over bytes
 * and a comparison function, while the tests for files and directories work in temporary
 * directories on disk. The loop tests replace the starting of programs with a callback that
 * records each run and writes the next scripted batch file, so no process is started. Several
 * expected texts rely on Prefix() being Path() with a final slash, the form in which the directory
 * appears in the batch file and the options file.
 */
#include "programs/launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <stdexcept>

#include "common/options_file.h"
#include "platform/files.h"
#include "support/temp_directory.h"

namespace tallimo::launcher {
namespace {

using tallimo::testing::TempDirectory;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Plain text as far as the parser tests go: they never look it up on disk. It has no final slash,
// so a case that wants one adds it.
const std::string kDirectory = "/home/ann/.local/share/tallimo";

// The directory comparison handed to ParseChainBatch. It compares texts without their final
// slashes, so "/a/", "/a//" and "/a" are equal and the parser can be tested without any directory
// existing.
bool SameText(const std::string& a, const std::string& b) {
    auto trim = [](std::string s) {
        // Stopping at one character keeps the root: "//" becomes "/" and not an empty text. It
        // also keeps pop_back() away from an empty string.
        while (s.size() > 1 && s.ends_with('/')) {
            s.pop_back();
        }
        return s;
    };
    return trim(a) == trim(b);
}

// One batch file content with the decision expected for it. The refused cases in the table below
// also give a piece of the reason, so that a case cannot pass by being refused for something else.
struct BatchCase {
    const char* name;
    std::string bytes;
    BatchRequest request;
    const char* reasonPart = "";
};

// GoogleTest finds this through the namespace of BatchCase when it prints a parameter. Without it,
// a failure would show the bytes of the struct.
void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseChainBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ParseChainBatchTest, Decides) {
    const BatchCase& c = GetParam();
    const BatchDecision decision = ParseChainBatch(c.bytes, kDirectory, SameText);
    EXPECT_EQ(decision.request, c.request) << decision.reason;
    EXPECT_THAT(decision.reason, HasSubstr(c.reasonPart));
}

// The accepted three-line form with CR LF ends. It has to stay below kDirectory, because constants
// in one file are initialised in the order of their definitions and this one is built from the
// other.
const std::string kChain = "echo off\r\nTal_Sys.exe " + kDirectory + "/\r\nTallimo.bat\r\n";

// The count in a refusal is the count of line ends: no bytes give "0 lines", and "\r\n\r\n" gives
// "2 lines". The blank in " \r\n" makes it a line with content, so it is not the quit form,
// although it counts as one line. Capitals in the command words are accepted. The last argument
// names each test after its case, so the names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseChainBatchTest,
    ::testing::Values(
        BatchCase{"QuitForm", "\r\n", BatchRequest::Quit},
        BatchCase{"QuitFormLf", "\n", BatchRequest::Quit},
        BatchCase{"ChainForm", kChain, BatchRequest::Chain},
        BatchCase{"ChainFormLf", "echo off\nTal_Sys.exe " + kDirectory + "/\nTallimo.bat\n",
                  BatchRequest::Chain},
        BatchCase{"ChainWithoutFinalSlash",
                  "echo off\r\nTal_Sys.exe " + kDirectory + "\r\nTallimo.bat\r\n",
                  BatchRequest::Chain},
        BatchCase{"ChainInUpperCase",
                  "ECHO OFF\r\nTAL_SYS.EXE " + kDirectory + "/\r\nTALLIMO.BAT\r\n",
                  BatchRequest::Chain},
        BatchCase{"WrongDirectory", "echo off\r\nTal_Sys.exe /tmp/elsewhere/\r\nTallimo.bat\r\n",
                  BatchRequest::Refused, "/tmp/elsewhere/"},
        BatchCase{"NoDirectory", "echo off\r\nTal_Sys.exe \r\nTallimo.bat\r\n",
                  BatchRequest::Refused, "line 2"},
        BatchCase{"CommandAfterTheDirectory",
                  "echo off\r\nTal_Sys.exe " + kDirectory + "/ & rm -rf ~\r\nTallimo.bat\r\n",
                  BatchRequest::Refused, "line 2"},
        BatchCase{"OtherProgram", "echo off\r\nrm -rf " + kDirectory + "/\r\nTallimo.bat\r\n",
                  BatchRequest::Refused, "line 2"},
        BatchCase{"ExtraCommand", kChain + "del Tal_Evnt.dat\r\n", BatchRequest::Refused,
                  "4 lines"},
        BatchCase{"EchoOnInstead", "echo on\r\nTal_Sys.exe " + kDirectory + "/\r\nTallimo.bat\r\n",
                  BatchRequest::Refused, "line 1"},
        BatchCase{"OtherBatchAtTheEnd",
                  "echo off\r\nTal_Sys.exe " + kDirectory + "/\r\nOther.bat\r\n",
                  BatchRequest::Refused, "line 3"},
        BatchCase{"LastLineWithoutEnd",
                  "echo off\r\nTal_Sys.exe " + kDirectory + "/\r\nTallimo.bat",
                  BatchRequest::Refused, "line end"},
        BatchCase{"EmptyFile", "", BatchRequest::Refused, "0 lines"},
        BatchCase{"TwoEmptyLines", "\r\n\r\n", BatchRequest::Refused, "2 lines"},
        BatchCase{"BlankLine", " \r\n", BatchRequest::Refused, "1 lines"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ParseChainBatchTest, TheHandedOverDirectoryMayHoldBlanks) {
    const std::string directory = "/home/ann/my calendar";
    auto Line2 = [](const std::string& rest) {
        return "echo off\r\nTal_Sys.exe " + rest + "\r\nTallimo.bat\r\n";
    };
    const struct {
        std::string bytes;
        BatchRequest request;
    } cases[] = {
        {Line2(directory + "/"), BatchRequest::Chain},
        {Line2(directory), BatchRequest::Chain},
        {Line2("/home/ann/my  calendar/"), BatchRequest::Refused},
        {Line2(directory + "/ & rm -rf ~"), BatchRequest::Refused},
        {Line2("/home/ann/my"), BatchRequest::Refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseChainBatch(c.bytes, directory, SameText).request, c.request) << c.bytes;
    }
}

// The content is a correct chain request in each case, so a refusal can come only from the mode or
// the owner of the file.
TEST(ReadChainBatchTest, ChecksTheFileBeforeItsContent) {
    TempDirectory data;
    const std::string chain = "echo off\r\nTal_Sys.exe " + data.Prefix() + "\r\nTallimo.bat\r\n";
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        BatchRequest request;
        const char* reasonPart;
    };
    // New files belong to the effective user, so this is the owner the unprivileged cases expect.
    const uid_t me = ::geteuid();
    // The write bits for group (020) and others (002) decide: 0664 holds the first, 0646 the
    // second, and 0644 neither.
    std::vector<Case> cases = {
        {"private", 0600, me, BatchRequest::Chain, ""},
        {"readable by all", 0644, me, BatchRequest::Chain, ""},
        {"writable by the group", 0664, me, BatchRequest::Refused, "writable"},
        {"writable by all", 0646, me, BatchRequest::Refused, "writable"},
    };
    // Giving a file to another user normally takes root's rights. For other users the chown below
    // would fail, so the case is added only for root.
    if (me == 0) {
        cases.push_back({"another user's", 0644, 65534, BatchRequest::Refused, "another user"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.Write("Tal_Temp.bat", chain);
        // Set explicitly because the umask shapes the mode of a newly created file, whereas chmod
        // applies the bits as given.
        ASSERT_EQ(::chmod(data.File("Tal_Temp.bat").c_str(), c.mode), 0);
        // A group of -1 leaves the group as it is. In the cases with owner `me` the file already
        // has this owner, so the call changes nothing and succeeds without special rights.
        ASSERT_EQ(::chown(data.File("Tal_Temp.bat").c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        const BatchDecision decision = ReadChainBatch(data.Path());
        EXPECT_EQ(decision.request, c.request) << decision.reason;
        EXPECT_THAT(decision.reason, HasSubstr(c.reasonPart));
    }
}

// Goes through three states of one directory: no batch file, a symbolic link under its name, and a
// regular file whose name is in capitals.
TEST(ReadChainBatchTest, MissingSymlinkAndOtherLetterCase) {
    TempDirectory data;
    EXPECT_EQ(ReadChainBatch(data.Path()).request, BatchRequest::Missing);

    // The link's target holds a valid quit form. If the link were followed, the answer would be
    // Quit and not Refused.
    data.Write("quit.txt", "\r\n");
    ASSERT_EQ(::symlink(data.File("quit.txt").c_str(), data.File("Tal_Temp.bat").c_str()), 0);
    const BatchDecision linked = ReadChainBatch(data.Path());
    EXPECT_EQ(linked.request, BatchRequest::Refused);
    EXPECT_THAT(linked.reason, HasSubstr("not a regular file"));
    // Removes the link and not its target, so that the file in capitals written next is the only
    // candidate.
    std::filesystem::remove(data.File("Tal_Temp.bat"));

    // The "/./" at the end names the same directory with a different text. Chain is therefore
    // possible only if directories are compared and not strings.
    data.Write("TAL_TEMP.BAT", "echo off\r\nTal_Sys.exe " + data.Path() + "/./\r\nTallimo.bat\r\n");
    ::chmod(data.File("TAL_TEMP.BAT").c_str(), 0644);
    EXPECT_EQ(ReadChainBatch(data.Path()).request, BatchRequest::Chain);
}

// Final slashes, a symbolic link and a detour through ".." all lead to the same directory and must
// compare equal.
TEST(SameDirectoryTest, ComparesTheDirectoriesNotTheTexts) {
    TempDirectory data;
    std::filesystem::create_directory(data.File("sub"));
    ASSERT_EQ(::symlink(data.File("sub").c_str(), data.File("link").c_str()), 0);
    EXPECT_TRUE(SameDirectory(data.File("sub"), data.File("sub") + "/"));
    EXPECT_TRUE(SameDirectory(data.File("link/"), data.File("sub")));
    EXPECT_TRUE(SameDirectory(data.Prefix() + "sub/../sub", data.File("sub")));
    EXPECT_FALSE(SameDirectory(data.Path(), data.File("sub")));
    // Equal texts are not enough: a directory that does not exist matches nothing, not even
    // itself.
    EXPECT_FALSE(SameDirectory(data.File("missing"), data.File("missing")));
}

// The environment comes in as a map, so the cases do not depend on the variables of the test
// process. A usable XDG_DATA_HOME wins over HOME, a relative one is passed over in favour of HOME,
// and with neither variable there is no default to return.
TEST(DefaultDataDirectoryTest, FollowsTheBaseDirectoryRules) {
    struct Case {
        std::map<std::string, std::string> environment;
        const char* expected;  // nullptr: a failure
    };
    // A final slash in the variable must not be doubled: "/x/data/" gives "/x/data/tallimo", and
    // HOME "/home/ann/" works the same way.
    for (const Case& c : {
             Case{{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/ann"}}, "/x/data/tallimo"},
             Case{{{"XDG_DATA_HOME", "/x/data/"}}, "/x/data/tallimo"},
             Case{{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/ann"}},
                  "/home/ann/.local/share/tallimo"},
             Case{{{"XDG_DATA_HOME", ""}, {"HOME", "/home/ann/"}},
                  "/home/ann/.local/share/tallimo"},
             Case{{{"HOME", "/home/ann"}}, "/home/ann/.local/share/tallimo"},
             Case{{}, nullptr},
         }) {
        const auto result = DefaultDataDirectory(c.environment);
        if (c.expected == nullptr) {
            EXPECT_FALSE(result.Ok());
        } else {
            ASSERT_TRUE(result.Ok()) << result.Error();
            EXPECT_EQ(*result, c.expected);
        }
    }
}

// Covers both sources of the name: without a given directory the environment decides, and a given
// one is used even with an empty environment.
TEST(PrepareDataDirectoryTest, CreatesAMissingDirectoryAndItsParents) {
    TempDirectory home;
    // Only HOME is set and its directory is new, so the levels .local, share and tallimo all have
    // to be created.
    const auto made = PrepareDataDirectory(std::nullopt, {{"HOME", home.Path()}});
    ASSERT_TRUE(made.Ok()) << made.Error();
    EXPECT_EQ(*made, home.Path() + "/.local/share/tallimo");
    EXPECT_TRUE(std::filesystem::is_directory(*made));

    // The returned name has lost its final slashes: "cal//" comes back as "cal" below the home
    // directory.
    const auto given = PrepareDataDirectory(home.Prefix() + "cal//", {});
    ASSERT_TRUE(given.Ok()) << given.Error();
    EXPECT_EQ(*given, home.Path() + "/cal");
    EXPECT_TRUE(std::filesystem::is_directory(*given));

    // A regular file under the wanted name must make the call fail, as it cannot serve as the
    // directory.
    home.Write("file", "x");
    EXPECT_FALSE(PrepareDataDirectory(home.File("file"), {}).Ok());
}

// Line 1 of the options file names the data directory: a name it cannot hold would split
// the file and have the calendar write beside the directory.
TEST(PrepareDataDirectoryTest, RefusesANameTheOptionsFileCannotHoldAndWritesNothing) {
    TempDirectory home;
    // Puts a break in the middle, at the end and at the start, with LF as well as CR, so that a
    // check for one character or one position is not enough.
    for (const char* name : {"cal\nline2", "cal\r", "\ncal"}) {
        const std::string given = home.Prefix() + name;
        const auto made = PrepareDataDirectory(given, {});
        ASSERT_FALSE(made.Ok()) << given;
        EXPECT_THAT(made.Error(), HasSubstr("line break"));
        // The message may describe the name but must not carry the raw break, or the error itself
        // would run over several lines.
        EXPECT_EQ(made.Error().find_first_of("\r\n"), std::string::npos) << made.Error();
        // Checked in each round, since all three names share one parent directory and a leftover
        // would blur the next result.
        EXPECT_EQ(home.Listing(), "");
    }
    // The same rule holds for a name derived from the environment, not just for one given by the
    // user.
    const auto fromEnvironment =
        PrepareDataDirectory(std::nullopt, {{"XDG_DATA_HOME", home.Prefix() + "a\nb"}});
    EXPECT_FALSE(fromEnvironment.Ok());
    EXPECT_EQ(home.Listing(), "");
}

// `data` is the directory to be filled, the other two are places to install from. GoogleTest
// builds a new fixture for each test, so nothing installed by one test is seen by the next.
class InstallTest : public ::testing::Test {
  protected:
    TempDirectory data;
    TempDirectory shipped;
    TempDirectory otherShipped;
    // The first line is empty because it is the place of the data directory. Installing fills it,
    // which is why the tests expect exactly Prefix() followed by this text.
    const std::string options =
        "\r\n\r\n\r\n\r\n-1 \r\n 0 \r\n 0 \r\n-1 \r\n 0 \r\n 0 \r\n 0 \r\n"
        "-1 \r\n 0 \r\n 0 \r\n-1 \r\n 0 \r\n-1 \r\n 0 \r\n";
    // Holds a control byte and 0xAD, which is not valid UTF-8 on its own. Any conversion of the
    // text or its line ends on the way would show up in the comparison.
    const std::string help = "Contents\r\n\x01 topic text \xAD\r\n";
};

TEST_F(InstallTest, FirstRunInstallsTheOptionsWithTheDirectoryAndTheHelpFile) {
    shipped.Write("Tal_Opt.dat", options);
    shipped.Write("Tal_Help.DOS", help);
    // The first directory in the list is empty, so success shows that the search goes on to the
    // next one.
    const auto result = InstallShippedFiles(data.Path(), {otherShipped.Path(), shipped.Path()});
    ASSERT_TRUE(result.Ok()) << result.Error();
    EXPECT_EQ(*result, InstallOutcome::Installed);
    EXPECT_EQ(data.Read("Tal_Opt.dat"), data.Prefix() + options);
    EXPECT_EQ(data.Read("Tal_Help.DOS"), help);
}

// An options file marks the directory as installed, whatever the letter case of its name. Then
// nothing is added, not even the help file that is still absent.
TEST_F(InstallTest, AnInstalledDirectoryIsLeftAlone) {
    shipped.Write("Tal_Opt.dat", options);
    shipped.Write("Tal_Help.DOS", help);
    // Differs from the shipped name in its letters and from the shipped content in its text, so
    // both a second file and an overwritten one would be noticed.
    data.Write("TAL_OPT.DAT", "/old/\r\nHELP\r\n");
    const auto result = InstallShippedFiles(data.Path(), {shipped.Path()});
    ASSERT_TRUE(result.Ok()) << result.Error();
    EXPECT_EQ(*result, InstallOutcome::AlreadyInstalled);
    EXPECT_EQ(data.Read("TAL_OPT.DAT"), "/old/\r\nHELP\r\n");
    EXPECT_FALSE(data.Exists("Tal_Opt.dat"));
    EXPECT_FALSE(data.Exists("Tal_Help.DOS"));
}

// The missing shipped help file does not stop the installation. The user's own file, found under a
// name in small letters, keeps its content and gets no second file beside it.
TEST_F(InstallTest, KeepsAHelpFileTheUserHasAndInstallsWithoutOneShipped) {
    shipped.Write("Tal_Opt.dat", options);
    data.Write("tal_help.dos", "mine");
    const auto result = InstallShippedFiles(data.Path(), {shipped.Path()});
    ASSERT_TRUE(result.Ok()) << result.Error();
    EXPECT_EQ(data.Read("Tal_Opt.dat"), data.Prefix() + options);
    EXPECT_EQ(data.Read("tal_help.dos"), "mine");
    EXPECT_FALSE(data.Exists("Tal_Help.DOS"));
}

// The error has to name the file and both directories searched, and the failed attempt must leave
// no options file behind.
TEST_F(InstallTest, NothingShippedIsAnErrorThatSaysWhereItLooked) {
    const auto result = InstallShippedFiles(data.Path(), {shipped.Path(), otherShipped.Path()});
    ASSERT_FALSE(result.Ok());
    EXPECT_THAT(result.Error(), HasSubstr("Tal_Opt.dat"));
    EXPECT_THAT(result.Error(), HasSubstr(shipped.Path()));
    EXPECT_THAT(result.Error(), HasSubstr(otherShipped.Path()));
    EXPECT_FALSE(data.Exists("Tal_Opt.dat"));
}

TEST_F(InstallTest, TheShippedHelpFileOfTheSourceTreeIsCopiedUnchanged) {
    const char* source = std::getenv("TALLIMO_SOURCE_DIR");
    // Ends the test before the pointer is used: building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(source, nullptr);
    const auto result = InstallShippedFiles(data.Path(), {std::string(source) + "/data"});
    ASSERT_TRUE(result.Ok()) << result.Error();
    // The expected bytes are read from the source tree at run time, so editing the help file needs
    // no change here.
    const auto shippedHelp = tallimo::ReadWholeFile(std::string(source) + "/data/Tal_Help.DOS");
    ASSERT_TRUE(shippedHelp.Ok()) << shippedHelp.Error();
    EXPECT_EQ(data.Read("Tal_Help.DOS"), *shippedHelp);
}

TEST_F(InstallTest, TheShippedOptionsFileOfTheSourceTreeInstallsWithItsDirectory) {
    const char* source = std::getenv("TALLIMO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const auto result = InstallShippedFiles(data.Path(), {std::string(source) + "/data"});
    ASSERT_TRUE(result.Ok()) << result.Error();
    const auto head = ReadOptionsHead(data.Prefix());
    ASSERT_TRUE(head.Ok()) << head.Error();
    EXPECT_EQ(head->dataDirectory, data.Prefix());
    EXPECT_EQ(head->commandWord, "");
    const auto loaded = LoadOptions(data.Prefix());
    ASSERT_TRUE(loaded.Ok()) << loaded.Error();
    EXPECT_EQ(loaded->settings, OptionSettings{});  // the Options window's initial values
}

TEST(KeepDirectoryLineInStepTest, RewritesOnlyALineThatNamesAnotherDirectory) {
    TempDirectory data;
    const std::string rest = "OPTIONS\r\n12-21-2026\r\n\r\n-1 \r\n 0 \r\n";
    struct Case {
        std::string file;
        std::string after;
    };
    // Success is expected in all three cases, even for the file that is too short: it keeps its
    // old directory, and that is not reported as an error.
    for (const Case& c : {
             Case{data.Prefix() + "\r\n" + rest, data.Prefix() + "\r\n" + rest},  // untouched
             Case{"/old/place/\r\n" + rest, data.Prefix() + "\r\n" + rest},
             Case{"/old/place/\r\nHELP\r\n", "/old/place/\r\nHELP\r\n"},  // too short
         }) {
        data.Write("Tal_Opt.dat", c.file);
        EXPECT_TRUE(KeepDirectoryLineInStep(data.Path()).Ok());
        EXPECT_EQ(data.Read("Tal_Opt.dat"), c.after);
    }
    std::filesystem::remove(data.File("Tal_Opt.dat"));
    // A missing options file is no error either, and the call must not create one.
    EXPECT_TRUE(KeepDirectoryLineInStep(data.Path()).Ok());
    EXPECT_FALSE(data.Exists("Tal_Opt.dat"));
}

// The first entry is found from the program directory by going up one level: "/usr/local/bin"
// leads to "/usr/local/share/tallimo/defaults". ElementsAre compares position by position, so the
// order is checked too.
TEST(ShippedDataDirectoriesTest, PrefixShareFirstThenTheSourceTree) {
    EXPECT_THAT(ShippedDataDirectories("/usr/local/bin", "/src/tallimo/data"),
                ElementsAre("/usr/local/share/tallimo/defaults", "/src/tallimo/data"));
    EXPECT_THAT(ShippedDataDirectories("/opt/t/bin", ""),
                ElementsAre("/opt/t/share/tallimo/defaults"));
}

// The programs beside the launcher are fakes: each run of "TAL_CAL" writes the next
// scripted Tal_Temp.bat (or none), and every run is recorded.
class LoopTest : public ::testing::Test {
  protected:
    // What the launcher asked to have started. Equality covers all three fields, so comparing a
    // list of runs checks programs, arguments, working directories and their order at once; the
    // output operator makes a mismatch readable.
    struct Run {
        std::string program;
        std::vector<std::string> arguments;
        std::string workingDirectory;
        friend bool operator==(const Run&, const Run&) = default;
        friend std::ostream& operator<<(std::ostream& os, const Run& run) {
            os << run.program;
            for (const auto& a : run.arguments) {
                os << " " << a;
            }
            return os << " in " << run.workingDirectory;
        }
    };

    // Every loop test starts with a calendar program. The notice program is left to the tests that
    // want it, because its absence changes what the loop does.
    void SetUp() override { Install("TAL_CAL"); }

    // The file can be empty because nothing executes it: RunLoop replaces the starting of
    // programs. It only has to be there for the launcher to find.
    void Install(const std::string& name) {
        programs.Write(name, "");
        ::chmod(programs.File(name).c_str(), 0755);
    }

    // Runs the loop once with the scripted deques and returns its result. The callbacks use up the
    // scripts and append to `runs` and `pauses`, so a test that calls this twice has to reset them
    // in between.
    LoopResult RunLoop() {
        LauncherSettings settings;
        settings.dataDirectory = data.Path();
        settings.programDirectory = programs.Path();
        // Keeps the prompt and returns at once, so no test waits for a real key.
        settings.pauseForKey = [this](std::string_view prompt) { pauses.emplace_back(prompt); };
        settings.runChild = [this](const std::string& program,
                                   const std::vector<std::string>& arguments,
                                   const std::string& workingDirectory) {
            runs.push_back({program, arguments, workingDirectory});
            // The longest script here makes five runs, so a 21st means that the loop does not end.
            // Throwing turns an endless test into a failed one.
            if (runs.size() > 20) {
                throw std::runtime_error("the launcher keeps going round");
            }
            ChildResult outcome{true, 0, ""};
            // Takes one outcome for each notice run. Once the list is used up, the run counts as
            // started and ended with status 0.
            if (program.ends_with("/Tal_Sys") && !noticeOutcomes.empty()) {
                outcome = noticeOutcomes.front();
                noticeOutcomes.pop_front();
            }
            // Each calendar run uses up one entry, and an empty optional stands for a run that
            // writes no batch file. Outcomes are looked at only inside this branch, so a scripted
            // calendar outcome takes effect only together with an entry in `batches`.
            if (program.ends_with("/TAL_CAL") && !batches.empty()) {
                if (batches.front()) {
                    // The mode is set right after writing, because a umask of 002 would leave the
                    // file writable by the group and ReadChainBatch would refuse it.
                    data.Write("Tal_Temp.bat", *batches.front());
                    ::chmod(data.File("Tal_Temp.bat").c_str(), 0644);
                }
                batches.pop_front();
                if (!calendarOutcomes.empty()) {
                    outcome = calendarOutcomes.front();
                    calendarOutcomes.pop_front();
                }
            }
            return outcome;
        };
        return RunLauncherLoop(settings);
    }

    // Has to be built when needed, as the directory it names is made anew for each test.
    std::string ChainForm() const {
        return "echo off\r\nTal_Sys.exe " + data.Prefix() + "\r\nTallimo.bat\r\n";
    }
    Run Calendar() const { return {programs.File("TAL_CAL"), {}, data.Path()}; }
    // The notice program gets the directory with its final slash as its single argument, while the
    // working directory is given without it.
    Run Notice() const { return {programs.File("Tal_Sys"), {data.Prefix()}, data.Path()}; }

    TempDirectory data;
    TempDirectory programs;
    std::deque<std::optional<std::string>> batches;
    std::deque<ChildResult> calendarOutcomes;
    std::deque<ChildResult> noticeOutcomes;
    std::vector<std::string> pauses;
    std::vector<Run> runs;
};

// The first calendar run leaves a chain request, so the notice program runs and the calendar comes
// back; the second leaves the quit form, which ends the loop.
TEST_F(LoopTest, OptionsThenQuitRunsTheNoticeProgramBetweenTwoCalendarRuns) {
    Install("Tal_Sys");
    batches = {ChainForm(), "\r\n"};
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(result.messages, IsEmpty());
    EXPECT_THAT(runs, ElementsAre(Calendar(), Notice(), Calendar()));
    // Quitting leaves the batch file in place. It is removed before a calendar run, not after the
    // last one.
    EXPECT_EQ(data.Read("Tal_Temp.bat"), "\r\n");
}

// The missing notice program is reported but does not count as a failure: the status stays 0 and
// the calendar is not started again.
TEST_F(LoopTest, WithoutTheNoticeProgramAChainRequestEndsCleanlyAndDropsTheWord) {
    data.Write("Tal_Opt.dat", data.Prefix() + "\r\nOPTIONS\r\n12-21-2026\r\n\r\n-1 \r\n");
    batches = {ChainForm()};
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(runs, ElementsAre(Calendar()));
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_THAT(result.messages[0], HasSubstr("notice program (Tal_Sys) is not installed"));
    EXPECT_EQ(data.Read("Tal_Opt.dat"), data.Prefix() + "\r\n\r\n12-21-2026\r\n\r\n-1\r\n");
}

// If the old file survived, the loop would read it after the calendar's end, take it for a new
// request and start the notice program.
TEST_F(LoopTest, AnOldRequestDoesNotOutliveTheCalendarRunThatMadeIt) {
    Install("Tal_Sys");
    data.Write("Tal_Temp.bat", ChainForm());
    ::chmod(data.File("Tal_Temp.bat").c_str(), 0644);
    batches = {std::nullopt};  // the calendar ends without writing one
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(runs, ElementsAre(Calendar()));
    EXPECT_FALSE(data.Exists("Tal_Temp.bat"));
}

TEST_F(LoopTest, OldRequestsInAnyLetterCaseAreRemovedBeforeEveryCalendarRun) {
    Install("Tal_Sys");
    data.Write("TAL_TEMP.BAT", ChainForm());
    ::chmod(data.File("TAL_TEMP.BAT").c_str(), 0644);
    // The first run asks for the notice program; the second ends without a batch file.
    batches = {ChainForm(), std::nullopt};
    // The file in capitals goes before the first run, and the request written by that run goes
    // before the second. The second run writes nothing, so the directory ends up empty.
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(runs, ElementsAre(Calendar(), Notice(), Calendar()));
    EXPECT_EQ(data.Listing(), "");
}

// The first three lines form a correct request and the fourth alone spoils it. The file is refused
// as a whole, so not even the valid part is carried out.
TEST_F(LoopTest, AnythingElseInTheBatchFileIsRefusedAndNothingIsRun) {
    Install("Tal_Sys");
    batches = {"echo off\r\nTal_Sys.exe " + data.Prefix() + "\r\nTallimo.bat\r\nrm -rf /\r\n"};
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(runs, ElementsAre(Calendar()));
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_THAT(result.messages[0], HasSubstr("Tal_Temp.bat"));
    EXPECT_THAT(result.messages[0], HasSubstr("4 lines"));
}

// The calendar would paint over what a failing notice program said: the launcher waits for a
// key first, and only then.
TEST_F(LoopTest, AFailedNoticeProgramIsReadableBeforeTheCalendarComesBack) {
    Install("Tal_Sys");
    batches = {ChainForm(), ChainForm(), "\r\n"};
    // Only the first of the two notice runs fails. Exactly one pause is therefore expected, and
    // the failure neither ends the loop nor changes its exit status.
    noticeOutcomes = {ChildResult{true, 1, ""}, ChildResult{true, 0, ""}};
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(runs, ElementsAre(Calendar(), Notice(), Calendar(), Notice(), Calendar()));
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_THAT(pauses[0], HasSubstr("ended with status 1"));
    EXPECT_THAT(pauses[0], HasSubstr("Press any key"));
}

// Without this, the word OPTIONS would still stand in the options file at the next start, although
// the request belonging to it was refused.
TEST_F(LoopTest, ARefusedBatchFileClearsThePendingCommandWord) {
    Install("Tal_Sys");
    data.Write("Tal_Opt.dat", data.Prefix() + "\r\nOPTIONS\r\n12-21-2026\r\n\r\n-1 \r\n");
    batches = {"echo off\r\nTal_Sys.exe /elsewhere/\r\nTallimo.bat\r\n"};
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(runs, ElementsAre(Calendar()));
    EXPECT_EQ(data.Read("Tal_Opt.dat"), data.Prefix() + "\r\n\r\n12-21-2026\r\n\r\n-1\r\n");
}

// A planted batch file must not reach the terminal: the refusal quotes it escaped and cut.
TEST_F(LoopTest, ARefusedBatchFileIsQuotedWithoutControlBytesAndCut) {
    Install("Tal_Sys");
    // Begins with terminal control sequences and goes on with 65,536 letters, so the message needs
    // both the escaping and the cut.
    const std::string planted =
        "\x1b]52;c;aGVsbG8=\x07\x1b]2;owned\x07\x1b[2J" + std::string(64 * 1024, 'A');
    batches = {"echo off\r\nTal_Sys.exe " + planted + "\r\nTallimo.bat\r\n"};
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(runs, ElementsAre(Calendar()));
    ASSERT_EQ(result.messages.size(), 1u);
    const std::string& message = result.messages[0];
    // The byte 0x1B has to appear as the four visible characters \x1B. The doubled backslash in
    // the literal stands for a single one in the message.
    EXPECT_THAT(message, HasSubstr("\\x1B]52;c;aGVsbG8=\\x07"));
    // None of the four bytes may occur, line ends included, so the whole refusal stays on one line
    // of the terminal.
    EXPECT_EQ(message.find_first_of(std::string("\x1b\x07\r\n", 4)), std::string::npos) << message;
    EXPECT_LT(message.size(), 600u);
}

TEST_F(LoopTest, ACalendarThatCrashesOrFailsEndsTheLoopWithAMessage) {
    struct Case {
        ChildResult outcome;
        std::optional<std::string> batch;
        int exitStatus;
        const char* messagePart;
    };
    ChildResult crashed;
    // Follows the shell's convention of 128 plus the signal number, here 139. The loop does not
    // pass this on but ends with status 1.
    crashed.started = true;
    crashed.signal = 11;
    crashed.exitStatus = 128 + 11;
    ChildResult notStarted;
    notStarted.error = "no such file";
    const std::vector<Case> cases = {
        {crashed, ChainForm(), 1, "signal 11"},
        {notStarted, std::nullopt, 1, "no such file"},
    };
    // Both cases share one fixture, so the record of runs is cleared and the scripts are set again
    // in each round.
    for (const Case& c : cases) {
        runs.clear();
        batches = {c.batch};
        calendarOutcomes = {c.outcome};
        Install("Tal_Sys");
        const LoopResult result = RunLoop();
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        // The crashed calendar had left a valid chain request. It must not be followed, so the
        // notice program is missing from the runs although it is installed.
        EXPECT_THAT(runs, ElementsAre(Calendar()));
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_THAT(result.messages[0], HasSubstr(c.messagePart));
    }
}

TEST_F(LoopTest, ACalendarEndingWithAFailureKeepsItsStatus) {
    // The empty entry is needed: without it the callback would not reach the scripted outcome and
    // the calendar would seem to succeed.
    batches = {std::nullopt};
    calendarOutcomes = {{true, 1, ""}};
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.messages, IsEmpty());  // the calendar has printed its own message
}

TEST_F(LoopTest, AMissingCalendarProgramIsReported) {
    // Takes away what SetUp installed. The launcher has to notice this before it starts anything,
    // hence the empty list of runs.
    std::filesystem::remove(programs.File("TAL_CAL"));
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(runs, IsEmpty());
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_THAT(result.messages[0], HasSubstr("TAL_CAL"));
}

}  // namespace
}  // namespace tallimo::launcher
