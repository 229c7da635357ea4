// Real faults, where the machine allows them: a tiny tmpfs that runs out of space and of
// inodes and is remounted read-only under a save, and a save by another user who may not
// write. Each time the save fails with a clear message, the old file stays, no temporary is
// left, and the save succeeds once the fault is gone.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "calendar/tables/occurrences.h"
#include "core/event_store.h"
#include "editing/panel_changes.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo::editing {
namespace {

namespace fs = std::filesystem;

using tallimo::testing::ReadFile;

std::string EventLine(int number, const std::string& title) {
    return test::EventLine({2461170, 5, 9, 2026, number, title, "Work", "1", "Once"});
}

// One new event on 10 May 2026 saved the way the editor saves it.
Result<StoreOutcome> SaveOneEvent(const std::string& dataDirectory) {
    calendar::OccurrenceTables tables;
    calendar::ExpandOccurrences(tables, dataDirectory, 2026);
    const auto stored = StoredEventsOfDay(tables, 5, 10, 2026);
    std::size_t slot = 0;
    while (slot < stored.size() && stored[slot].Exists()) {
        ++slot;
    }
    std::vector<std::string> values(16);
    values[4 * slot] = "Added";
    return SaveEventFile(dataDirectory, tables.source,
                         BuildPendingEntries(values, stored, 5, 10, 2026));
}

class TinyFileSystemTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (mounted) {
            ::umount2(mountPoint.c_str(), MNT_DETACH);
        }
    }
    // Mounts a tmpfs with these options, or skips the test where mounting is not allowed.
    bool Mount(const std::string& options) {
        if (::mount("tallimo-test", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            return false;
        }
        mounted = true;
        return true;
    }
    void Remount(const std::string& options, unsigned long flags = 0) {
        ASSERT_EQ(::mount("tallimo-test", mountPoint.c_str(), "tmpfs", MS_REMOUNT | flags,
                          options.c_str()),
                  0)
            << std::strerror(errno);
    }
    std::string Prefix() const { return mountPoint.string() + "/"; }
    std::string Listing() const {
        std::string names;
        for (const auto& entry : fs::directory_iterator(mountPoint)) {
            names += entry.path().filename().string() + " ";
        }
        return names;
    }
    void ExpectFailedCleanly(const Result<StoreOutcome>& saved, const std::string& before,
                             const char* reason) {
        ASSERT_FALSE(saved.Ok());
        EXPECT_NE(saved.Error().find(reason), std::string::npos) << saved.Error();
        EXPECT_EQ(ReadFile(mountPoint / "Tal_Evnt.dat"), before);
        EXPECT_FALSE(fs::exists(mountPoint / "Tal_Evnt.Tmp")) << Listing();
    }

    tallimo::testing::TempDirectory directory;
    fs::path mountPoint{directory.Path()};
    bool mounted = false;
};

#define MOUNT_OR_SKIP(options)                                                              \
    if (!Mount(options)) {                                                                  \
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)               \
                     << "): the tests on a real full or read-only file system are skipped"; \
    }

TEST_F(TinyFileSystemTest, AFullDiskFailsTheSaveCleanlyAndTheRetrySucceeds) {
    MOUNT_OR_SKIP("size=64k,mode=0700");
    std::string before;
    for (int i = 1; before.size() < 40 * 1024; ++i) {
        before += EventLine(i, "Filler " + std::to_string(i));
    }
    std::ofstream(mountPoint / "Tal_Evnt.dat", std::ios::binary) << before;
    ExpectFailedCleanly(SaveOneEvent(Prefix()), before, std::strerror(ENOSPC));
    Remount("size=1m");
    const auto retried = SaveOneEvent(Prefix());
    ASSERT_TRUE(retried.Ok()) << retried.Error();
    EXPECT_NE(ReadFile(mountPoint / "Tal_Evnt.dat").find("Added"), std::string::npos);
}

TEST_F(TinyFileSystemTest, NoInodeLeftFailsTheSaveCleanlyAndTheRetrySucceeds) {
    // The directory, the event file and the lock file take every inode there is.
    MOUNT_OR_SKIP("size=1m,nr_inodes=3,mode=0700");
    const std::string before = EventLine(1, "Dentist");
    std::ofstream(mountPoint / "Tal_Evnt.dat", std::ios::binary) << before;
    std::ofstream(mountPoint / ".tallimo.lock") << "";
    ExpectFailedCleanly(SaveOneEvent(Prefix()), before, std::strerror(ENOSPC));
    Remount("nr_inodes=16");
    const auto retried = SaveOneEvent(Prefix());
    ASSERT_TRUE(retried.Ok()) << retried.Error();
}

TEST_F(TinyFileSystemTest, AReadOnlyRemountFailsTheSaveCleanlyAndTheRetrySucceeds) {
    MOUNT_OR_SKIP("size=1m,mode=0700");
    const std::string before = EventLine(1, "Dentist");
    std::ofstream(mountPoint / "Tal_Evnt.dat", std::ios::binary) << before;
    Remount("", MS_RDONLY);
    ExpectFailedCleanly(SaveOneEvent(Prefix()), before, std::strerror(EROFS));
    Remount("");
    const auto retried = SaveOneEvent(Prefix());
    ASSERT_TRUE(retried.Ok()) << retried.Error();
}

// CI runs as root, whom permissions do not stop: the save runs as another user.
TEST(OtherUserTest, ASaveWithoutWritePermissionFailsCleanly) {
    if (::geteuid() != 0 || std::system("setpriv --version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs root and setpriv to run a save as another user";
    }
    const tallimo::testing::TempDirectory directory;
    const fs::path data = directory.Path();
    fs::permissions(data, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const std::string before = EventLine(1, "Dentist");
    std::ofstream(data / "Tal_Evnt.dat", std::ios::binary) << before;
    std::ofstream(data / ".tallimo.lock") << "";
    fs::permissions(data / ".tallimo.lock", fs::perms::all);  // the lock is not what stops it
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups " +
                                std::string(TALLIMO_SAVE_LOOP) + " events " + data.string() +
                                "/ once 2>" + (data / "stderr").string();
    // The loop program writes its failure to stderr, kept here beside the data.
    fs::permissions(data, fs::perms::others_write, fs::perm_options::remove);
    std::ofstream(data / "stderr") << "";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadFile(data / "stderr").find(std::strerror(EACCES)), std::string::npos)
        << ReadFile(data / "stderr");
    EXPECT_EQ(ReadFile(data / "Tal_Evnt.dat"), before);
    EXPECT_FALSE(fs::exists(data / "Tal_Evnt.Tmp"));
}

}  // namespace
}  // namespace tallimo::editing
