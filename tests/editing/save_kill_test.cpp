// Kills a process that saves in a loop at random moments, a thousand times for each kind of
// save, and at every step of one save under strace; after each kill the file must be the old
// or the new complete version, and the next start must load it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "calendar/tables/occurrences.h"
#include "common/event_file.h"
#include "common/options_file.h"
#include "core/event_store.h"
#include "editing/panel_changes.h"
#include "platform/files.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

extern char** environ;

namespace tallimo::editing {
namespace {

namespace fs = std::filesystem;

// A file's content, or nothing when it is not there.
using FileState = std::optional<std::string>;

FileState ReadState(const fs::path& path) {
    if (!fs::exists(path)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

void WriteState(const fs::path& path, const FileState& state) {
    fs::remove(path);
    if (state) {
        std::ofstream(path, std::ios::binary) << *state;
    }
}

// Runs the save loop; `prefix` goes before it on the command line (strace).
int RunLoop(const std::vector<std::string>& prefix, const std::string& mode,
            const std::string& dataDirectory, bool once, pid_t* started = nullptr) {
    std::vector<std::string> words = prefix;
    words.insert(words.end(), {TALLIMO_SAVE_LOOP, mode, dataDirectory});
    if (once) {
        words.emplace_back("once");
    }
    std::vector<char*> arguments;
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    if (started != nullptr) {
        *started = pid;
        return 0;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

struct SoakCase {
    const char* name;
    const char* mode;
    const char* fileName;  // the file the loop replaces
    FileState initial;
};

void PrintTo(const SoakCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kThreeEvents =
    test::EventLines({{2461170, 5, 9, 2026, 1, "Dentist", "Personal", "1", "Once"},
                      {2461171, 5, 10, 2026, 2, "Ann", "Birthday", "7", "Yearly"},
                      {2461172, 5, 11, 2026, 3, "Review", "Work", "2", "Once"}});

class SaveKillTest : public ::testing::TestWithParam<SoakCase> {
  protected:
    void SetUp() override {
        data = fs::path(root.Path()) / "data";
        fs::create_directories(data);
        file = data / GetParam().fileName;
        // The states one save after another gives (line 1 of the options file names the
        // directory, so they are worked out in the directory itself, then it starts afresh).
        FileState state = Initial(data);
        allowed.insert(state);
        for (int pass = 0; pass < 3; ++pass) {
            ASSERT_EQ(RunLoop({}, GetParam().mode, data.string() + "/", true), 0);
            state = Comparable(ReadState(file));
            allowed.insert(state);
        }
        ASSERT_GE(allowed.size(), 2u);
        Initial(data);
    }

    // The state without the ids a save gives event lines: each run of the loop makes up
    // others, and a torn file shows in the rest of its bytes.
    FileState Comparable(FileState state) const {
        if (state && std::string(GetParam().fileName) == kEventFileName) {
            state = test::WithoutEventIds(*state);
        }
        return state;
    }

    // Writes the starting files into `directory`; returns the replaced file's state.
    FileState Initial(const fs::path& directory) {
        OptionsFile options;
        options.dataDirectory = directory.string() + "/";
        options.lastShownDate = "12-21-2026";
        WriteState(directory / "Tal_Opt.dat", FormatOptions(options));
        if (std::string(GetParam().fileName) == "Tal_Evnt.dat") {
            WriteState(directory / "Tal_Evnt.dat", GetParam().initial);
        }
        fs::remove(directory / "Tal_Evnt.Tmp");
        return ReadState(directory / GetParam().fileName);
    }

    // The checks after a kill: an allowed file, and a start that loads it.
    void CheckAfterKill(const std::string& when) {
        const std::string prefix = data.string() + "/";
        if (std::string(GetParam().fileName) == "Tal_Evnt.dat") {
            const core::LeftoverReport leftover = core::RecoverInterruptedSave(prefix);
            ASSERT_NE(leftover.outcome, core::LeftoverOutcome::Failed) << leftover.error;
            if (leftover.outcome == core::LeftoverOutcome::SetAside) {
                ++setAside;
                fs::remove(data / "Tal_Evnt.Tmp.incomplete");
            }
            calendar::OccurrenceTables tables;
            const calendar::ExpansionReport report =
                calendar::ExpandOccurrences(tables, prefix, 2026);
            ASSERT_EQ(report.error, "") << when;
            ASSERT_EQ(report.linesSkipped, 0u) << when;
        } else {
            const Result<OptionsFile> loaded = LoadOptions(prefix);
            ASSERT_TRUE(loaded.Ok()) << when << ": " << loaded.Error();
        }
        const FileState state = Comparable(ReadState(file));
        ASSERT_TRUE(allowed.count(state) == 1)
            << when << " left a file that is no version a save writes:\n"
            << state.value_or("(none)");
        ++seen[state];
    }

    tallimo::testing::TempDirectory root;
    fs::path data;
    fs::path file;
    std::set<FileState> allowed;
    std::map<FileState, int> seen;
    int setAside = 0;
};

TEST_P(SaveKillTest, AThousandRandomKillsLeaveTheOldOrTheNewFile) {
    constexpr int kKills = 1000;
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delayMicroseconds(1000, 20000);
    for (int kill = 0; kill < kKills; ++kill) {
        pid_t pid = 0;
        ASSERT_EQ(RunLoop({}, GetParam().mode, data.string() + "/", false, &pid), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop ended by itself, status " << status;
        CheckAfterKill("kill " + std::to_string(kill));
    }
    std::cout << GetParam().name << ": " << kKills << " kills, versions found:";
    for (const auto& [state, count] : seen) {
        std::cout << " " << count;
    }
    std::cout << ", torn temporaries set aside " << setAside << "\n";
    // The kills landed while saves were under way, not only before the first: two versions
    // at least were each found often (the calendar's first save changes the file's form,
    // so its starting version is found only by the earliest kills).
    int oftenFound = 0;
    for (const auto& [state, count] : seen) {
        oftenFound += count > kKills / 20 ? 1 : 0;
    }
    EXPECT_GE(oftenFound, 2);
}

// strace with the given options; a leak checker in the build cannot run under a tracer,
// so the traced program goes without it.
std::vector<std::string> Strace(std::vector<std::string> options) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> words = {
        "strace",
        "-qq",
        "-o",
        "/dev/null",
        "-E",
        "ASAN_OPTIONS=" + std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0"};
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

bool StraceCanInject() {
    return RunLoop(Strace({"-e", "inject=getpid:error=EPERM"}), "--help", "/", true) == 2;
}

// A kill at every step of one save that touches the data directory: for each system call,
// the first, second, ... call on one of its files, until the save runs through.
TEST_P(SaveKillTest, AKillAtEveryStepOfOneSaveLeavesTheOldOrTheNewFile) {
    if (!StraceCanInject()) {
        GTEST_SKIP() << "strace cannot trace here (not installed, or ptrace not permitted)";
    }
    const std::string prefix = data.string() + "/";
    std::vector<std::string> paths = {data.string()};
    for (const char* name :
         {"Tal_Evnt.dat", "Tal_Evnt.Tmp", "Tal_Opt.dat", "Tal_Opt.tmp", ".tallimo.lock"}) {
        paths.push_back((data / name).string());
    }
    int killPoints = 0;
    for (const char* call :
         {"openat", "read", "write", "fsync", "fchmod", "close", "rename", "unlink", "flock"}) {
        for (int step = 1;; ++step) {
            std::vector<std::string> options;
            for (const std::string& path : paths) {
                options.insert(options.end(), {"-P", path});
            }
            options.insert(options.end(), {"-e", std::string("inject=") + call +
                                                     ":signal=KILL:when=" + std::to_string(step)});
            const std::vector<std::string> strace = Strace(options);
            // Each step from every state the file can be in, so each kind of pass is hit.
            bool killed = false;
            for (const FileState& start : allowed) {
                WriteState(file, start);
                const int status = RunLoop(strace, GetParam().mode, prefix, true);
                ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << call << " " << step;
                if (status != 0) {
                    killed = true;
                    ++killPoints;
                }
                CheckAfterKill(std::string(call) + " #" + std::to_string(step));
            }
            if (!killed) {
                break;  // the save makes fewer such calls
            }
        }
    }
    std::cout << GetParam().name << ": " << killPoints << " kills at fixed steps\n";
    EXPECT_GT(killPoints, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SaveKillTest,
    ::testing::Values(SoakCase{"Events", "events", "Tal_Evnt.dat", kThreeEvents},
                      SoakCase{"OnlyEvent", "only-event", "Tal_Evnt.dat", std::nullopt},
                      SoakCase{"NoticeOptions", "notice-options", "Tal_Opt.dat", std::nullopt},
                      SoakCase{"CalendarOptions", "calendar-options", "Tal_Opt.dat", std::nullopt}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace tallimo::editing
