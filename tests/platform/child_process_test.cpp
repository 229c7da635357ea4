/*
 * Runs real shell commands through RunChildProgram and checks what the caller learns: exit status,
 * ending signal, or why nothing started. The first child records its directory, arguments and
 * descriptors in files of the temporary directory, which the test reads once the call has
 * returned.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_directory.h"

namespace tallimo {
namespace {

using tallimo::testing::TempDirectory;
using ::testing::HasSubstr;

TEST(RunChildProgram, RunsDirectlyInTheDirectoryAndReportsHowTheChildEnded) {
    TempDirectory work;
    // A descriptor the parent holds must not reach the child.
    const int opened = ::open(work.Path().c_str(), O_RDONLY | O_DIRECTORY);
    // F_DUPFD takes the lowest free number from 50 up and leaves close-on-exec off, so an exec
    // alone would pass this descriptor on. The high number keeps it apart from those the shell and
    // ls open themselves.
    const int leaked = ::fcntl(opened, F_DUPFD, 50);
    ::close(opened);
    ASSERT_GE(leaked, 50);
    // After -c and the script, sh takes the next argument as $0 and the one after as $1. "a b"
    // must arrive as one argument, unsplit.
    const auto ran = RunChildProgram(
        "/bin/sh",
        {"-c", "pwd > where; ls /proc/self/fd > fds; printf '%s|' \"$0\" \"$1\" > args; exit 3",
         "zero", "a b"},
        work.Path());
    ::close(leaked);
    ASSERT_TRUE(ran.started) << ran.error;
    EXPECT_EQ(ran.signal, 0);
    EXPECT_EQ(ran.exitStatus, 3);
    EXPECT_EQ(work.Read("where"), std::filesystem::canonical(work.Path()).string() + "\n");
    EXPECT_EQ(work.Read("args"), "zero|a b|");
    EXPECT_THAT(work.Read("fds"), ::testing::Not(HasSubstr(std::to_string(leaked) + "\n")));

    const auto killed = RunChildProgram("/bin/sh", {"-c", "kill -TERM $$"}, work.Path());
    EXPECT_EQ(killed.signal, SIGTERM);
    // A child ended by a signal also gets the shell's customary status, here 128 + 15 = 143.
    EXPECT_EQ(killed.exitStatus, 128 + SIGTERM);

    const auto missing = RunChildProgram(work.File("no-such-program"), {}, work.Path());
    // A failed exec shows in started and error, not as an exit status of the child.
    EXPECT_FALSE(missing.started);
    EXPECT_THAT(missing.error, HasSubstr("cannot start"));
    EXPECT_THAT(missing.error, HasSubstr("no-such-program"));

    const auto noDirectory = RunChildProgram("/bin/true", {}, work.File("no-such-directory"));
    EXPECT_FALSE(noDirectory.started);
    EXPECT_THAT(noDirectory.error, HasSubstr("cannot change to directory"));
    EXPECT_THAT(noDirectory.error, HasSubstr("no-such-directory"));
}

}  // namespace
}  // namespace tallimo
