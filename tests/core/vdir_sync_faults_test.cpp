// A sync cut short at any step, by a failing write or by a kill, loses nothing and doubles
// nothing: the next sync leaves the event file, the vdir and the state file exactly as one
// uninterrupted sync does, and a sync after that has nothing to do.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/dates.h"
#include "common/event_file.h"
#include "core/vdir_sync.h"
#include "platform/files.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

extern char** environ;

namespace tallimo::core {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectory;

constexpr std::time_t kStamp = 1704110400;

EventRecord Event(int month, int day, std::string title, std::string word = "Once") {
    return test::EventOf({JulianDayNumber(2024, month, day), month, day, 2024, 0, std::move(title),
                          "None", "3", std::move(word)});
}

std::string FileOf(std::vector<EventRecord> records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].number = static_cast<std::int16_t>(i + 1);
    }
    return FormatEventFile(records);
}

std::string Item(const std::string& uid, const std::string& date, const std::string& title) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:" + date + "\r\nSUMMARY:" + title +
           "\r\nLOCATION:Hall\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A data directory and a vdir in step, then changed on both sides, so that the next sync
// has every kind of step to take: here an edit, a deletion, a new event and a line of the
// old form without an id; there a change, a deletion and a new item.
void Prepare(const fs::path& data, const fs::path& vdir) {
    fs::create_directories(data);
    fs::create_directories(vdir);
    const std::string prefix = data.string() + "/";
    std::ofstream(data / "Tal_Evnt.dat", std::ios::binary)
        << FileOf({Event(1, 5, "Edited here"), Event(1, 6, "Deleted here"),
                   Event(1, 9, "Same", "Weekly"), Event(1, 9, "Same", "Weekly")});
    for (const auto& [uid, date, title] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"changed-there", "20240107", "Changed there"},
             {"deleted-there", "20240108", "Deleted there"}}) {
        std::ofstream(vdir / (uid + ".ics"), std::ios::binary) << Item(uid, date, title);
    }
    ASSERT_TRUE(SyncWithVdir(prefix, vdir.string(), kStamp).Ok());

    std::vector<EventRecord> records =
        ParseEventFile(testing::ReadFile(data / "Tal_Evnt.dat")).records;
    ASSERT_EQ(records.size(), 6u);
    for (EventRecord& record : records) {
        if (record.title == "Edited here") {
            record.title = "Edited here, later";
        }
    }
    std::erase_if(records, [](const EventRecord& r) { return r.title == "Deleted here"; });
    records.push_back(Event(2, 1, "New here"));
    std::string file = FileOf(records) + test::EventLine({JulianDayNumber(2024, 2, 2), 2, 2, 2024,
                                                          9, "Old line", "None", "1", "Once"});
    std::ofstream(data / "Tal_Evnt.dat", std::ios::binary | std::ios::trunc) << file;
    std::ofstream(vdir / "changed-there.ics", std::ios::binary | std::ios::trunc)
        << Item("changed-there", "20240107", "Changed there, later");
    fs::remove(vdir / "deleted-there.ics");
    std::ofstream(vdir / "new-there.ics", std::ios::binary)
        << Item("new-there", "20240110", "New there");
}

// What a sync left, with the ids it made up named by their order in the event file, and
// the state file by its pairs (its digests are proved by the sync after).
std::string Picture(const fs::path& data, const fs::path& vdir) {
    std::string events = testing::ReadFile(data / "Tal_Evnt.dat");
    std::map<std::string, std::string> names;
    // The ids a sync made up: 32 hex digits before "@tallimo".
    for (std::size_t at = events.find("@tallimo"); at != std::string::npos;
         at = events.find("@tallimo", at + 1)) {
        if (at >= 32) {
            const std::string id = events.substr(at - 32, 40);
            names.emplace(id, "ID" + std::to_string(names.size() + 1));
        }
    }
    auto renamed = [&names](std::string text) {
        for (const auto& [id, name] : names) {
            for (std::size_t at; (at = text.find(id)) != std::string::npos;) {
                text.replace(at, id.size(), name);
            }
        }
        return text;
    };
    std::string picture = "events:\n" + renamed(events);
    std::set<std::string> items;
    for (const auto& entry : fs::directory_iterator(vdir)) {
        items.insert(renamed(entry.path().filename().string()) + ":\n" +
                     renamed(testing::ReadFile(entry.path())));
    }
    for (const std::string& item : items) {
        picture += item;
    }
    const ParsedSyncState state = ParseSyncState(testing::ReadFile(data / "Tal_Sync.dat"));
    picture += "state: " + state.refusal + "\n";
    std::set<std::string> pairs;  // in the file by the items' names, which were made up
    for (const SyncState& one : state.states) {
        for (const SyncPair& pair : one.pairs) {
            pairs.insert(renamed(pair.id) + " " + renamed(pair.href) + " " + renamed(pair.uid));
        }
    }
    for (const std::string& pair : pairs) {
        picture += pair + "\n";
    }
    return picture;
}

// A sync right after finds nothing to do and changes nothing.
void ExpectSettled(const fs::path& data, const fs::path& vdir, const std::string& when) {
    const std::string before = Picture(data, vdir);
    const std::string state = testing::ReadFile(data / "Tal_Sync.dat");
    auto again = SyncWithVdir(data.string() + "/", vdir.string(), kStamp);
    ASSERT_TRUE(again) << when << ": " << again.Error();
    EXPECT_FALSE(again->eventFileWritten) << when;
    EXPECT_THAT(again->plan.writes, ::testing::IsEmpty()) << when;
    EXPECT_THAT(again->plan.deletes, ::testing::IsEmpty()) << when;
    EXPECT_EQ(testing::ReadFile(data / "Tal_Sync.dat"), state) << when;
    EXPECT_EQ(Picture(data, vdir), before) << when;
}

class SyncFaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Prepare(Data(reference_), Vdir(reference_));
        ASSERT_TRUE(
            SyncWithVdir(Data(reference_).string() + "/", Vdir(reference_).string(), kStamp).Ok());
        expected_ = Picture(Data(reference_), Vdir(reference_));
        // The run has every kind of step to take.
        for (const char* text : {"Edited here, later", "New here", "Old line", "New there",
                                 "Changed there, later", "ID1"}) {
            ASSERT_THAT(expected_, ::testing::HasSubstr(text));
        }
        ASSERT_THAT(expected_, ::testing::Not(::testing::HasSubstr("Deleted")));
        ExpectSettled(Data(reference_), Vdir(reference_), "the uninterrupted sync");
    }

    static fs::path Data(const TempDirectory& root) { return fs::path(root.Path()) / "data"; }
    static fs::path Vdir(const TempDirectory& root) { return fs::path(root.Path()) / "vdir"; }

    TempDirectory reference_;
    std::string expected_;
};

std::string StepName(FileStep step) {
    switch (step) {
        case FileStep::Open:
            return "open";
        case FileStep::Write:
            return "write";
        case FileStep::Fsync:
            return "fsync";
        case FileStep::Close:
            return "close";
        case FileStep::Rename:
            return "rename";
        case FileStep::Unlink:
            return "unlink";
        case FileStep::DirectoryFsync:
            return "directory fsync";
    }
    return "?";
}

// Every step the file layer takes in one sync (the event file's replacement, each item's,
// the deletion of an item, the state file's) failing in turn, with each error a disk gives.
TEST_F(SyncFaultTest, EachFailingStepIsFinishedByTheNextSync) {
    std::vector<std::pair<FileStep, std::string>> steps;
    {
        TempDirectory run;
        Prepare(Data(run), Vdir(run));
        SetFileFaultHook([&](FileStep step, const std::string& path) {
            steps.emplace_back(step, fs::path(path).filename().string());
            return 0;
        });
        const bool ran = SyncWithVdir(Data(run).string() + "/", Vdir(run).string(), kStamp).Ok();
        SetFileFaultHook(nullptr);
        ASSERT_TRUE(ran);
    }
    std::set<std::string> items;
    bool removal = false;
    for (const auto& [step, name] : steps) {
        if (name.ends_with(".ics")) {
            items.insert(name);
        }
        removal = removal || step == FileStep::Unlink;
    }
    // The event file and the state file are replaced, three items written (an edit in
    // place and two new ones) and one removed.
    ASSERT_EQ(items.size(), 4u) << ::testing::PrintToString(items);
    ASSERT_TRUE(removal);
    for (std::size_t failing = 0; failing < steps.size(); ++failing) {
        for (const int error : {EIO, ENOSPC}) {
            const std::string when =
                StepName(steps[failing].first) + " of " + steps[failing].second + " (step " +
                std::to_string(failing + 1) + ") failing with " + std::to_string(error);
            SCOPED_TRACE(when);
            TempDirectory run;
            Prepare(Data(run), Vdir(run));
            std::size_t count = 0;
            SetFileFaultHook(
                [&](FileStep, const std::string&) { return count++ == failing ? error : 0; });
            const auto cut = SyncWithVdir(Data(run).string() + "/", Vdir(run).string(), kStamp);
            SetFileFaultHook(nullptr);
            EXPECT_FALSE(cut.Ok());
            auto rerun = SyncWithVdir(Data(run).string() + "/", Vdir(run).string(), kStamp);
            ASSERT_TRUE(rerun) << rerun.Error();
            EXPECT_EQ(Picture(Data(run), Vdir(run)), expected_);
            ExpectSettled(Data(run), Vdir(run), when);
        }
    }
    std::cout << steps.size() << " steps failed in turn\n";
}

// strace with the given options; a leak checker in the build cannot run under a tracer.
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

// Runs the sync program (under `prefix`, strace); its exit status, 128 + the signal when
// killed.
int RunSync(const std::vector<std::string>& prefix, const fs::path& data, const fs::path& vdir) {
    std::vector<std::string> words = prefix;
    words.insert(words.end(),
                 {TALLIMO_SYNC_ONCE, data.string() + "/", vdir.string(), std::to_string(kStamp)});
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
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// A kill at every system call of one sync that touches a file: for each call, the first,
// second, ... time it is made, until the sync runs through without it.
TEST_F(SyncFaultTest, AKillAtEverySystemCallIsFinishedByTheNextSync) {
    {
        TempDirectory probe;
        Prepare(Data(probe), Vdir(probe));
        if (RunSync(Strace({"-e", "inject=getpid:error=EPERM"}), Data(probe), Vdir(probe)) != 0) {
            GTEST_SKIP() << "strace cannot trace here (not installed, or ptrace not permitted)";
        }
    }
    int kills = 0;
    for (const char* call : {"openat", "write", "fsync", "fdatasync", "rename", "renameat2",
                             "unlink", "unlinkat", "close", "flock", "ftruncate"}) {
        for (int step = 1;; ++step) {
            const std::string when = std::string(call) + " #" + std::to_string(step);
            SCOPED_TRACE(when);
            TempDirectory run;
            Prepare(Data(run), Vdir(run));
            const int status =
                RunSync(Strace({"-e", std::string("inject=") + call +
                                          ":signal=KILL:when=" + std::to_string(step)}),
                        Data(run), Vdir(run));
            ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << status;
            if (status != 128 + SIGKILL) {
                break;  // the sync makes fewer such calls
            }
            ++kills;
            ASSERT_EQ(RunSync({}, Data(run), Vdir(run)), 0);
            EXPECT_EQ(Picture(Data(run), Vdir(run)), expected_);
            ExpectSettled(Data(run), Vdir(run), when);
        }
    }
    std::cout << kills << " kills at fixed steps\n";
    EXPECT_GT(kills, 20);
}

}  // namespace
}  // namespace tallimo::core
