/*
 * Checks the loop that goes back and forth between the calendar and the notice program, steered by
 * the Tal_Temp.bat that each calendar run leaves behind. A chain request leads to the notice
 * program and back to the calendar, a quit request or no batch file ends the loop, and a refused
 * file ends it with status 1 and a message. Tests fill the queues of the fixture first, call
 * RunLoop, and then compare the recorded runs, the result and the files left in the data
 * directory.
 */
#include "launcher/launcher.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace tallimo::launcher {
namespace {

using tallimo::testing::TempDirectory;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The programs beside the launcher are fakes: each run of "TAL_CAL" writes the next
// scripted Tal_Temp.bat (or none), and every run is recorded.
class LoopTest : public ::testing::Test {
  protected:
    struct Run {
        std::string program;
        std::vector<std::string> arguments;
        std::string workingDirectory;
        // Compares program, arguments and working directory together, so a matched list of runs
        // also proves what each program was given and where it ran.
        friend bool operator==(const Run&, const Run&) = default;
        friend std::ostream& operator<<(std::ostream& os, const Run& run) {
            os << run.program;
            for (const auto& a : run.arguments) {
                os << " " << a;
            }
            return os << " in " << run.workingDirectory;
        }
    };

    // The calendar is present in each test; the notice program is not, and tests that expect it to
    // run must install it themselves.
    void SetUp() override { Install("TAL_CAL"); }

    // An empty file with execute permission is enough, because the program is never started:
    // runChild answers in its place.
    void Install(const std::string& name) {
        programs.Write(name, "");
        ::chmod(programs.File(name).c_str(), 0755);
    }

    LoopResult RunLoop() {
        LauncherSettings settings;
        settings.dataDirectory = data.Path();
        settings.programDirectory = programs.Path();
        settings.pauseForKey = [this](std::string_view prompt) { pauses.emplace_back(prompt); };
        settings.runChild = [this](const std::string& program,
                                   const std::vector<std::string>& arguments,
                                   const std::string& workingDirectory) {
            runs.push_back({program, arguments, workingDirectory});
            // Ends a loop that would otherwise never return. The longest script here needs five
            // runs, so the limit leaves ample room.
            if (runs.size() > 20) {
                throw std::runtime_error("the launcher keeps going round");
            }
            ChildResult outcome{true, 0, ""};
            // Without a scripted outcome the notice program succeeds.
            if (program.ends_with("/Tal_Sys") && !noticeOutcomes.empty()) {
                outcome = noticeOutcomes.front();
                noticeOutcomes.pop_front();
            }
            // Everything scripted for the calendar hangs on this queue. Once it is empty, a
            // calendar run writes no batch file, skips duringCalendar and leaves calendarOutcomes
            // unread, so a test that scripts an outcome must also queue a batch entry, if only
            // std::nullopt.
            if (program.ends_with("/TAL_CAL") && !batches.empty()) {
                // Runs before the batch file is written, so the hook sees the data directory as
                // the launcher prepared it for this run.
                if (duringCalendar) {
                    duringCalendar();
                }
                // An entry of std::nullopt is a run that ends without a batch file. When one is
                // written, its mode is set to 0644, since a umask that lets the group write would
                // get the file refused.
                if (batches.front()) {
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

    std::string ChainForm() const {
        return "echo off\r\nTal_Sys.exe " + data.Prefix() + "\r\nTallimo.bat\r\n";
    }
    Run Calendar() const { return {programs.File("TAL_CAL"), {}, data.Path()}; }
    // The notice program gets the data directory as its one argument, with the final slash, but
    // runs in the same directory as the calendar.
    Run Notice() const { return {programs.File("Tal_Sys"), {data.Prefix()}, data.Path()}; }

    TempDirectory data;
    TempDirectory programs;
    // One entry for each calendar run, in order; std::nullopt writes no file.
    std::deque<std::optional<std::string>> batches;
    std::deque<ChildResult> calendarOutcomes;
    std::deque<ChildResult> noticeOutcomes;
    std::vector<std::string> pauses;
    std::vector<Run> runs;
    std::function<void()> duringCalendar;
};

TEST_F(LoopTest, OptionsThenQuitRunsTheNoticeProgramBetweenTwoCalendarRuns) {
    Install("Tal_Sys");
    batches = {ChainForm(), "\r\n"};
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(result.messages, IsEmpty());
    EXPECT_THAT(runs, ElementsAre(Calendar(), Notice(), Calendar()));
    // The request of the last calendar run stays on disk; it is cleared before the next calendar
    // run, not after this one.
    EXPECT_EQ(data.Read("Tal_Temp.bat"), "\r\n");
}

TEST_F(LoopTest, TheCalendarComesBackToItsDayAfterAHandOverButANewStartOpensOnToday) {
    Install("Tal_Sys");
    // Left by an Options or Help hand-over of an earlier run.
    data.Write("Tal_Opt.dat", data.Prefix() + "\r\n\r\n12-21-2026\r\n7-8-2027\r\n-1 \r\n");
    std::vector<std::string> openedOn;
    duringCalendar = [&] {
        const std::string options = data.Read("Tal_Opt.dat");
        std::size_t start = 0;
        for (int line = 1; line < 4; ++line) {
            start = options.find("\r\n", start) + 2;
        }
        openedOn.push_back(options.substr(start, options.find("\r\n", start) - start));
        // As the calendar does when it hands over to Help.
        data.Write("Tal_Opt.dat", data.Prefix() + "\r\nHELP\r\n12-21-2026\r\n5-9-2027\r\n-1 \r\n");
    };
    batches = {ChainForm(), "\r\n"};
    EXPECT_EQ(RunLoop().exitStatus, 0);
    EXPECT_THAT(runs, ElementsAre(Calendar(), Notice(), Calendar()));
    EXPECT_THAT(openedOn, ElementsAre("", "5-9-2027"));
}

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

TEST_F(LoopTest, AnOldRequestDoesNotOutliveTheCalendarRunThatMadeIt) {
    Install("Tal_Sys");
    // A valid request from earlier: if it were still there after the calendar ends, the notice
    // program would run.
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
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(runs, ElementsAre(Calendar(), Notice(), Calendar()));
    // Both the upper-case file from before the start and the request written by the first calendar
    // run must be gone.
    EXPECT_EQ(data.Listing(), "");
}

TEST_F(LoopTest, AnythingElseInTheBatchFileIsRefusedAndNothingIsRun) {
    Install("Tal_Sys");
    // The first three lines are a correct chain form; the fourth alone must stop all of it, so not
    // even the notice program runs.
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
    // Only the first of the two notice runs fails, so exactly one pause is expected although the
    // calendar comes back twice.
    noticeOutcomes = {ChildResult{true, 1, ""}, ChildResult{true, 0, ""}};
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(runs, ElementsAre(Calendar(), Notice(), Calendar(), Notice(), Calendar()));
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_THAT(pauses[0], HasSubstr("ended with status 1"));
    EXPECT_THAT(pauses[0], HasSubstr("Press any key"));
}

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
    const std::string planted =
        "\x1b]52;c;aGVsbG8=\x07\x1b]2;owned\x07\x1b[2J" + std::string(64 * 1024, 'A');
    batches = {"echo off\r\nTal_Sys.exe " + planted + "\r\nTallimo.bat\r\n"};
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(runs, ElementsAre(Calendar()));
    ASSERT_EQ(result.messages.size(), 1u);
    const std::string& message = result.messages[0];
    // The escape byte must arrive as the four characters \x1B, so it can be read but has no effect
    // on the terminal.
    EXPECT_THAT(message, HasSubstr("\\x1B]52;c;aGVsbG8=\\x07"));
    EXPECT_EQ(message.find_first_of(std::string("\x1b\x07\r\n", 4)), std::string::npos) << message;
    // The quoted text is longer than 64 KiB, so this bound holds only if the quote is cut.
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
    crashed.started = true;
    crashed.signal = 11;
    // 128 plus the signal number, the way shells report it, gives 139. The launcher still ends
    // with 1 and names the signal in its message.
    crashed.exitStatus = 128 + 11;
    ChildResult notStarted;
    notStarted.error = "no such file";
    // The crashed calendar leaves a valid chain request, which must not be followed once the
    // calendar has failed.
    const std::vector<Case> cases = {
        {crashed, ChainForm(), 1, "signal 11"},
        {notStarted, std::nullopt, 1, "no such file"},
    };
    for (const Case& c : cases) {
        // The fixture lives through both cases, so the runs recorded by the first would otherwise
        // count in the second.
        runs.clear();
        batches = {c.batch};
        calendarOutcomes = {c.outcome};
        // With the notice program in place, its missing run can only be due to the failed
        // calendar.
        Install("Tal_Sys");
        const LoopResult result = RunLoop();
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_THAT(runs, ElementsAre(Calendar()));
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_THAT(result.messages[0], HasSubstr(c.messagePart));
    }
}

TEST_F(LoopTest, ACalendarEndingWithAFailureKeepsItsStatus) {
    batches = {std::nullopt};
    // The null batch entry queued above is what makes the fake calendar take this outcome.
    calendarOutcomes = {{true, 1, ""}};
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.messages, IsEmpty());  // the calendar has printed its own message
}

TEST_F(LoopTest, AMissingCalendarProgramIsReported) {
    // Takes away the file that SetUp put there.
    std::filesystem::remove(programs.File("TAL_CAL"));
    const LoopResult result = RunLoop();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(runs, IsEmpty());
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_THAT(result.messages[0], HasSubstr("TAL_CAL"));
}

}  // namespace
}  // namespace tallimo::launcher
