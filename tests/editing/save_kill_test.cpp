// Kills a process that saves and deletes events in a loop, at random moments, many times,
// and checks that the event file is always either the old or the new complete file.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "calendar/tables/occurrences.h"
#include "editing/event_store.h"

extern char** environ;

namespace tallimo::editing {
namespace {

namespace fs = std::filesystem;

const std::string kSep = "\xAD";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The file after one pass of the save loop over `before`, made in a directory of its own.
std::string AfterOnePass(const fs::path& scratch, const std::string& before) {
    fs::create_directories(scratch);
    WriteFile(scratch / "Tal_Evnt.dat", before);
    const std::string dataDirectory = scratch.string() + "/";
    calendar::OccurrenceTables tables;
    calendar::ExpandOccurrences(tables, dataDirectory, 2026);
    std::vector<std::string> values(16);
    values[4] = "Added by the save loop";
    values[5] = "Work";
    values[6] = "3";
    values[7] = "Weekly";
    const auto outcome = SaveEventFile(
        dataDirectory, tables.source,
        BuildPendingEntries(values, StoredEventsOfDay(tables, 5, 10, 2026), 5, 10, 2026));
    EXPECT_TRUE(outcome.Ok());
    return ReadFile(scratch / "Tal_Evnt.dat");
}

pid_t StartSaveLoop(const std::string& dataDirectory) {
    const std::string program = TALLIMO_SAVE_LOOP;
    std::vector<char*> arguments{const_cast<char*>(program.c_str()),
                                 const_cast<char*>(dataDirectory.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

TEST(SaveKillTest, EventFileIsAlwaysTheOldOrTheNewCompleteFile) {
    const fs::path directory =
        fs::temp_directory_path() / ("tallimo-kill-" + std::to_string(::getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory / "data");
    const std::string oldFile =
        "2461170,5,9,2026,1,\"Dentist\",\"Personal" + kSep + "1" + kSep + "Once" + kSep + "\"\r\n" +
        "2461171,5,10,2026,2,\"Ann\",\"Birthday" + kSep + "7" + kSep + "Yearly" + kSep + "\"\r\n" +
        "2461172,5,11,2026,3,\"Review\",\"Work" + kSep + "2" + kSep + "Once" + kSep + "\"\r\n";
    const std::string newFile = AfterOnePass(directory / "scratch", oldFile);
    ASSERT_NE(newFile, oldFile);
    WriteFile(directory / "data" / "Tal_Evnt.dat", oldFile);
    const std::string dataDirectory = (directory / "data").string() + "/";

    constexpr int kKills = 400;
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    int foundOld = 0;
    int foundNew = 0;
    int foundOther = 0;
    int leftoverTemporaries = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t pid = StartSaveLoop(dataDirectory);
        ASSERT_GT(pid, 0) << "cannot start " << TALLIMO_SAVE_LOOP;
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop ended by itself, status " << status;

        const fs::path eventFile = directory / "data" / "Tal_Evnt.dat";
        ASSERT_TRUE(fs::exists(eventFile)) << "no event file after kill " << kill;
        const std::string bytes = ReadFile(eventFile);
        if (bytes == oldFile) {
            ++foundOld;
        } else if (bytes == newFile) {
            ++foundNew;
        } else {
            ++foundOther;
            ADD_FAILURE() << "kill " << kill << " left a file that is neither:\n" << bytes;
        }
        if (fs::exists(directory / "data" / core::kEventTemporaryName)) {
            ++leftoverTemporaries;
        }
    }
    std::cout << kKills << " kills: old file " << foundOld << ", new file " << foundNew
              << ", other " << foundOther << ", temporary left behind " << leftoverTemporaries
              << "\n";
    EXPECT_EQ(foundOther, 0);
    // The kills landed while saves and deletes were under way, not only before the first.
    EXPECT_GT(foundNew, kKills / 10);
    EXPECT_GT(foundOld, kKills / 10);
    fs::remove_all(directory);
}

}  // namespace
}  // namespace tallimo::editing
