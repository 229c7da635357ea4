// Two programs on one data directory at once: two calendars saving five hundred times each
// while a reader polls the file, a calendar and a notice program saving options at the same
// moments, and a lock holder killed while it holds the lock.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/event_file.h"
#include "common/options_file.h"
#include "platform/files.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

// Runs the save loop program as separate processes on one temporary data directory, so that saves
// contend across processes and not merely across threads. The fixture writes a starting options
// file, StartLoop launches a process and returns at once, and Wait collects its exit status. A
// test of contending saves starts both processes before it waits for either, which is what lets
// them overlap. The verdict comes from the exit statuses and from reading the files again once the
// processes have ended.
extern char** environ;

namespace tallimo::editing {
namespace {

namespace fs = std::filesystem;

using tallimo::testing::ReadFile;

// Returns the new process's id, or -1 when it could not be started. The argument array points into
// the strings of `all`, so these must live until posix_spawn returns, and the array has to end in
// a null pointer. posix_spawn does not search PATH, so TALLIMO_SAVE_LOOP must give the program's
// path.
pid_t StartLoop(const std::vector<std::string>& words) {
    std::vector<std::string> all = {TALLIMO_SAVE_LOOP};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> arguments;
    for (std::string& word : all) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, arguments[0], nullptr, nullptr, arguments.data(), environ) == 0 ? pid
                                                                                             : -1;
}

// Blocks until the process ends. A death by signal comes back as 128 plus the signal number (137
// for SIGKILL), so it cannot pass for exit status 0.
int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class TwoInstancesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prefix = data.string() + "/";
        OptionsFile options;
        options.dataDirectory = prefix;
        options.lastShownDate = "12-21-2026";
        std::ofstream(data / "Tal_Opt.dat", std::ios::binary) << FormatOptions(options);
    }
    tallimo::testing::TempDirectory directory;
    // Initialized from `directory`, so it must stay declared after it.
    fs::path data{directory.Path()};
    std::string prefix;
};

// Both loops put the same pass on the same day (pass 30 falls on 3 February 2026), so they compete
// for that day's slots as well as for the file.
TEST_F(TwoInstancesTest, TwoCalendarsSavingFiveHundredTimesEachKeepEveryEvent) {
    constexpr int kSaves = 500;
    std::atomic<bool> done{false};
    int reads = 0;
    int torn = 0;
    // Reads without taking the lock, as fast as it can. A failed read is not counted, since the
    // file does not exist before the first save. The plain counters are written by this thread
    // alone and read after join().
    std::thread reader([&] {
        while (!done) {
            const auto bytes = ReadWholeFile((data / "Tal_Evnt.dat").string());
            if (bytes) {
                ++reads;
                const EventFileContents contents = ParseEventFile(*bytes);
                if (!contents.skippedLines.empty() ||
                    (!bytes->empty() && !bytes->ends_with("\r\n"))) {
                    ++torn;
                }
            }
        }
    });
    const pid_t first = StartLoop({"add-events", prefix, std::to_string(kSaves), "First"});
    const pid_t second = StartLoop({"add-events", prefix, std::to_string(kSaves), "Second"});
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(Wait(first), 0);
    EXPECT_EQ(Wait(second), 0);
    done = true;
    reader.join();

    const EventFileContents contents = ParseEventFile(ReadFile(data / "Tal_Evnt.dat"));
    std::set<std::string> titles;
    for (const EventRecord& record : contents.records) {
        titles.insert(record.title);
    }
    for (const char* tag : {"First", "Second"}) {
        for (int i = 0; i < kSaves; ++i) {
            EXPECT_EQ(titles.count(std::string(tag) + " " + std::to_string(i)), 1u)
                << tag << " " << i;
        }
    }
    // The titles above show that no event was lost; the total of 1000 shows that none was stored
    // twice, which the set would hide.
    EXPECT_EQ(contents.records.size(), 2u * kSaves);
    EXPECT_EQ(torn, 0);
    std::cout << 2 * kSaves << " saves by two calendars, " << contents.records.size()
              << " events kept, " << reads << " reads, " << torn << " torn\n";
}

TEST_F(TwoInstancesTest, ACalendarAndANoticeProgramSavingOptionsAtOnceKeepBoth) {
    constexpr int kSaves = 200;
    const std::string events =
        test::EventLine({2461171, 5, 10, 2026, 1, "Ann", "Birthday", "7", "Yearly"});
    std::ofstream(data / "Tal_Evnt.dat", std::ios::binary) << events;
    // Both loops rewrite the options file. Of the 200 passes here, pass 0 turns sound off, as (200
    // - 1 - 0) % 2 is 1, and pass 199 turns it on.
    const pid_t notice = StartLoop({"notice-settings", prefix, std::to_string(kSaves)});
    const pid_t calendar = StartLoop({"calendar-options", prefix, std::to_string(kSaves)});
    ASSERT_GT(notice, 0);
    ASSERT_GT(calendar, 0);
    EXPECT_EQ(Wait(notice), 0);
    EXPECT_EQ(Wait(calendar), 0);
    const Result<OptionsFile> options = LoadOptions(prefix);
    ASSERT_TRUE(options.Ok()) << options.Error();
    // The notice program's last save set sound on: its settings survive every calendar
    // save, which copies lines 5 to 18 from the file as it is under the lock.
    EXPECT_EQ(options->settings.OptSoundOn, -1);
    EXPECT_EQ(options->settings.OptSoundOff, 0);
    EXPECT_EQ(ReadFile(data / "Tal_Evnt.dat"), events);
}

TEST_F(TwoInstancesTest, AKilledLockHolderNeverBlocksTheNextStart) {
    const pid_t holder = StartLoop({"hold-lock", prefix});
    ASSERT_GT(holder, 0);
    // Until the holder has the lock, a try with little patience fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A successful try yields a temporary that is destroyed before the body runs, so the test does
    // not keep the lock while it sleeps and the holder can get it.
    while (DataDirectoryLock::Acquire(prefix, std::chrono::milliseconds(0)).Ok()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the holder never took the lock";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(holder, SIGKILL);
    // Reaping the holder first means it has fully ended before the clock starts.
    Wait(holder);
    const auto started = std::chrono::steady_clock::now();
    // The try may wait two seconds but has to succeed within one, so a lock that frees itself only
    // after a long delay fails the test too.
    const auto lock = DataDirectoryLock::Acquire(prefix, std::chrono::milliseconds(2000));
    EXPECT_TRUE(lock.Ok()) << lock.Error();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
}

}  // namespace
}  // namespace tallimo::editing
