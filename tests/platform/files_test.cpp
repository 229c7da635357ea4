/*
 * Exercises finding, reading, replacing, removing and locking data files against real files in a
 * fresh TempDirectory. The replacement tests share one pattern: write an old file, replace it,
 * then check the status, the content and the directory listing, where a temporary left behind
 * would show up. Failures come either from the system itself, through permissions or a size limit,
 * or from a hook that makes a chosen file step report an errno. The hook, the size limit, the
 * signal handler and the alarm outlive a single call, so a test that sets one has to put it back
 * before later code runs into it.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/temp_directory.h"

namespace tallimo {
namespace {

using testing::TempDirectory;

TEST(FindDataFile, MatchesNamesWithoutRegardToLetterCase) {
    const struct {
        std::vector<std::string> present;
        // The name expected at the end of the returned path. When nothing matches it is the name
        // asked for, so a caller gets a usable path for a file that does not exist yet.
        std::string found;
    } cases[] = {
        {{}, "Tal_Evnt.dat"},
        {{"Tal_Evnt.dat"}, "Tal_Evnt.dat"},
        {{"TAL_EVNT.DAT"}, "TAL_EVNT.DAT"},
        {{"tal_evnt.dat", "Other.dat"}, "tal_evnt.dat"},
        {{"tal_evnt.dat", "TAL_EVNT.DAT"}, "TAL_EVNT.DAT"},  // several: first in byte order
        {{"TAL_EVNT.DAT", "Tal_Evnt.dat"}, "Tal_Evnt.dat"},  // the exact name wins
        {{"Tal_Evnt.dat.bak", "Tal_Evnt.da"}, "Tal_Evnt.dat"},
    };
    for (const auto& c : cases) {
        TempDirectory directory;
        for (const auto& name : c.present) {
            directory.Write(name, "x");
        }
        EXPECT_EQ(FindDataFile(directory.Prefix(), "Tal_Evnt.dat"), directory.File(c.found))
            << directory.Listing();
    }
}

TEST(FindDataFile, JoinsThePrefixDirectly) {
    TempDirectory directory;
    // Both the directory "tal" and a file whose name begins with "tal" exist, so the result shows
    // which of the two the prefix reached: ".../tal" + "Tal_Opt.dat" matches talTAL_OPT.DAT.
    std::filesystem::create_directory(directory.File("tal"));
    directory.Write("talTAL_OPT.DAT", "x");
    // Without its final slash the prefix names a file beside the directory, as it always has.
    EXPECT_EQ(FindDataFile(directory.File("tal"), "Tal_Opt.dat"), directory.File("talTAL_OPT.DAT"));
    EXPECT_EQ(FindDataFile(directory.File("tal/"), "Tal_Opt.dat"),
              directory.File("tal/Tal_Opt.dat"));
    // A directory that cannot be listed is no error here; the prefix and the name come back joined
    // as they are.
    EXPECT_EQ(FindDataFile(directory.File("missing/"), "Tal_Opt.dat"),
              directory.File("missing/Tal_Opt.dat"));
}

TEST(ReadWholeFile, ReadsEveryByteAndNamesAMissingFile) {
    TempDirectory directory;
    // Seven bytes with the length spelled out, because the NUL in the middle would end the string
    // early. The line ending and 0x1A are there to show that nothing is translated or taken as an
    // end of file.
    const std::string bytes("a\r\n\0\xAD\xFF\x1a", 7);
    directory.Write("f", bytes);
    const auto read = ReadWholeFile(directory.File("f"));
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(*read, bytes);

    const auto missing = ReadWholeFile(directory.File("none"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.ErrorNumber(), ENOENT);
    EXPECT_NE(missing.Error().find(directory.File("none")), std::string::npos) << missing.Error();
}

// The piece buffer is sized to the file when that is smaller: every byte must still arrive,
// in order, whether the file fits one piece, fills it exactly or spans several.
TEST(ReadFileInPieces, HandsOverEveryByteInPiecesNoLargerThanAsked) {
    struct Case {
        std::size_t fileSize;
        std::size_t pieceSize;
    };
    // The sizes lie around the piece size: 7, 8 and 9 bytes against 8 are one short piece, one
    // exact fill and a spill into a second. An empty file must not call back at all, and a piece
    // size of 0 must still make progress.
    for (const Case c : {Case{0, 8}, Case{1, 8}, Case{7, 8}, Case{8, 8}, Case{9, 8}, Case{100, 8},
                         Case{100, 1}, Case{5, 0}}) {
        SCOPED_TRACE(std::to_string(c.fileSize) + " bytes in pieces of " +
                     std::to_string(c.pieceSize));
        TempDirectory directory;
        std::string bytes;
        for (std::size_t i = 0; i < c.fileSize; ++i) {
            // The letters run through a cycle of 26, so neighbouring pieces of 8 differ, and a
            // lost, repeated or swapped piece changes the result.
            bytes += static_cast<char>('a' + i % 26);
        }
        directory.Write("f", bytes);
        std::string got;
        std::size_t largest = 0;
        const Status read =
            ReadFileInPieces(directory.File("f"), c.pieceSize, [&](std::string_view piece) {
                EXPECT_FALSE(piece.empty());
                largest = std::max(largest, piece.size());
                got += piece;
            });
        ASSERT_TRUE(read) << read.Error();
        EXPECT_EQ(got, bytes);
        // A piece size of 0 counts as 1, so the five-byte file of the last case arrives one byte
        // at a time.
        EXPECT_LE(largest, std::max<std::size_t>(c.pieceSize, 1));
    }
    const Status missing = ReadFileInPieces("/nonexistent/f", 8, [](std::string_view) {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.ErrorNumber(), ENOENT);
}
// The calendar and the launcher show these messages to the user: a hostile or huge path
// must neither drive the terminal nor fill the screen.
TEST(ReadWholeFile, AFailureQuotesThePathEscapedAndCut) {
    // The control characters stand near the front so that their escaped form survives the cut,
    // while the 64 KiB tail forces the cut to happen.
    const std::string path = "/nonexistent/\x1b]2;owned\x07\x1b[2J/" + std::string(64 * 1024, 'p');
    // One message from reading and one from each way of naming the temporary, since the last call
    // is given a second path that is just as long.
    for (const std::string& message :
         {ReadWholeFile(path).Error(), ReplaceFileAtomically(path, "x").Error(),
          ReplaceFileAtomically(path, "x", path + ".tmp").Error()}) {
        EXPECT_THAT(message, ::testing::HasSubstr("\\x1B]2;owned\\x07"));
        EXPECT_EQ(message.find_first_of("\x1b\x07"), std::string::npos) << message;
        EXPECT_LT(message.size(), 500u);
    }
}

TEST(ReplaceFileAtomically, CreatesAndReplacesLeavingNothingElse) {
    TempDirectory directory;
    ASSERT_TRUE(ReplaceFileAtomically(directory.File("Tal_Evnt.dat"), "one\r\n"));
    EXPECT_EQ(directory.Read("Tal_Evnt.dat"), "one\r\n");
    // Empty content is a valid replacement: it leaves a file of no bytes and does not remove it.
    ASSERT_TRUE(ReplaceFileAtomically(directory.File("Tal_Evnt.dat"), ""));
    EXPECT_EQ(directory.Read("Tal_Evnt.dat"), "");
    // The listing ends each name with a space and includes names that begin with a dot, so a
    // hidden temporary would be seen as well.
    EXPECT_EQ(directory.Listing(), "Tal_Evnt.dat ");
}

TEST(ReplaceFileAtomically, RenamesOverTheOldFileInsteadOfRewritingIt) {
    TempDirectory directory;
    directory.Write("Tal_Opt.dat", "old");
    // A newly created file would get its mode from the umask; 0640 is set here to show that the
    // replacement takes over the mode of the old file.
    ASSERT_EQ(::chmod(directory.File("Tal_Opt.dat").c_str(), 0640), 0);
    // A reader that has the old file open keeps seeing it whole.
    std::ifstream reader(directory.File("Tal_Opt.dat"), std::ios::binary);
    // The reader has opened the file but read nothing yet. After a rename its descriptor still
    // refers to the old file, whereas a rewrite in place would make it read the new content below.
    ASSERT_TRUE(ReplaceFileAtomically(directory.File("Tal_Opt.dat"), "new content"));
    std::string seen;
    std::getline(reader, seen);
    EXPECT_EQ(seen, "old");
    EXPECT_EQ(directory.Read("Tal_Opt.dat"), "new content");
    struct stat status {};
    ASSERT_EQ(::stat(directory.File("Tal_Opt.dat").c_str(), &status), 0);
    // The mask drops the file type bits of st_mode and keeps the permission bits with setuid,
    // setgid and sticky.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// A leftover under the temporary's name goes, whatever it is: a FIFO planted there blocked
// the writer forever (the alarm ends the test if it comes back).
TEST(ReplaceFileAtomically, NamedTemporaryOverwritesALeftoverAndIsGoneAfterwards) {
    for (const char* leftover : {"file", "fifo", "symlink"}) {
        SCOPED_TRACE(leftover);
        TempDirectory directory;
        directory.Write("Tal_Opt.dat", "old");
        const std::string temporary = directory.File("Tal_Opt.tmp");
        if (std::string_view(leftover) == "file") {
            // Longer than the new content, so opening the leftover without truncating it would
            // leave its tail behind "new".
            directory.Write("Tal_Opt.tmp", "leftover of an interrupted save, longer than the new");
        } else if (std::string_view(leftover) == "fifo") {
            // Opening a FIFO for writing waits until someone opens it for reading, which nobody
            // does here.
            ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0);
        } else {
            // The link points to a name that does not exist. Writing through it would create
            // "elsewhere", and the listing below would show that.
            ASSERT_EQ(::symlink(directory.File("elsewhere").c_str(), temporary.c_str()), 0);
        }
        ::alarm(10);
        // The alarm set just before ends the process if this call blocks, and is cancelled
        // straight afterwards so that it cannot hit a later test.
        const auto status = ReplaceFileAtomically(directory.File("Tal_Opt.dat"), "new", temporary);
        ::alarm(0);
        ASSERT_TRUE(status) << status.Error();
        EXPECT_EQ(directory.Read("Tal_Opt.dat"), "new");
        EXPECT_EQ(directory.Listing(), "Tal_Opt.dat ");
    }
}

// Several files with one flush: all in place, or on a failure before the renames none and
// no temporary left; a failed rename leaves those before it replaced.
TEST(ReplaceFilesAtomically, AllOrTheOnesBeforeAFailedRenameAndNoTemporaryLeft) {
    // One fault per row, with the contents expected afterwards in a and b. In the first row the
    // step has no effect, as no file is named to fail. In the last one a has already been renamed
    // when b fails, so the two files end up different.
    const struct {
        FileStep step;
        const char* failingFile;  // nullptr: no fault
        const char* a;
        const char* b;
    } cases[] = {
        {FileStep::Open, nullptr, "new a", "new b"},   {FileStep::Open, ".b.new", "old a", "old b"},
        {FileStep::Close, ".a.new", "old a", "old b"}, {FileStep::Fsync, "a", "old a", "old b"},
        {FileStep::Rename, "b", "new a", "old b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FileStepName(c.step));
        TempDirectory directory;
        directory.Write("a", "old a");
        directory.Write("b", "old b");
        const std::string failing = c.failingFile == nullptr ? "" : c.failingFile;
        SetFileFaultHook([&](FileStep step, const std::string& path) {
            // The names are compared without their directory. Opening and closing report the
            // temporary, hence ".b.new" and ".a.new" in the table, while fsync and rename report
            // the file being replaced. A prefix is enough, because the temporary's name goes on
            // after ".new".
            const std::string name = path.substr(path.rfind('/') + 1);
            return !failing.empty() && step == c.step && name.starts_with(failing) ? EIO : 0;
        });
        const Status status = ReplaceFilesAtomically(
            {{directory.File("a"), "new a"}, {directory.File("b"), "new b"}});
        // Taken out before the checks, so that no later file operation calls a lambda that refers
        // to this loop's variables.
        SetFileFaultHook(nullptr);
        EXPECT_EQ(status.Ok(), failing.empty()) << (status ? "" : status.Error());
        EXPECT_EQ(directory.Read("a"), c.a);
        EXPECT_EQ(directory.Read("b"), c.b);
        EXPECT_EQ(directory.Listing(), "a b ");
    }
}

// Every step of a replacement failing with each error a disk gives: the old file stays
// (until the rename has happened), no temporary is left, the message names the file and the
// reason, and the same replacement succeeds once the fault is gone.
TEST(FileFaultSeam, EveryStepOfAReplacementFailsCleanly) {
    struct Fault {
        FileStep step;
        int occurrence;  // which call of that step fails: the second write is a later one
    };
    // With four ways and four errors these seven faults make 112 rounds, each in a directory of
    // its own. A second write is reached because 200 KiB do not go out in one.
    const Fault faults[] = {{FileStep::Open, 1},          {FileStep::Write, 1},
                            {FileStep::Write, 2},         {FileStep::Fsync, 1},
                            {FileStep::Close, 1},         {FileStep::Rename, 1},
                            {FileStep::DirectoryFsync, 1}};
    const std::string old = "old events\r\n";
    const std::string replacement(200 * 1024, 'n');  // more than one write
    // Each way of replacing a file: with a temporary of a name of its own, of a fixed name,
    // of its own name giving the new file's stamp, and written in pieces.
    enum class Way { Own, Named, Stamped, Pieces };
    auto replace = [&](Way way, const std::string& path, const TempDirectory& directory) {
        FileStamp stamp;
        switch (way) {
            case Way::Own:
                return ReplaceFileAtomically(path, replacement);
            case Way::Named:
                return ReplaceFileAtomically(path, replacement, directory.File("Tal_Evnt.Tmp"));
            case Way::Stamped:
                return ReplaceFileAtomically(path, replacement, stamp);
            case Way::Pieces:
                break;
        }
        auto file = FileReplacement::Begin(path);
        if (!file) {
            // A failed open already shows up here, before there is anything to write or commit;
            // its errno has to pass into the Status for the checks below.
            return Status(file.GetFailure());
        }
        // 204800 bytes make 204 pieces of 1000 and a last one of 800. The result of Write is
        // dropped on purpose: an earlier failure has to be remembered and returned by Commit, or
        // the Write faults would go unnoticed in this way.
        for (std::size_t at = 0; at < replacement.size(); at += 1000) {
            (void)file->Write(std::string_view(replacement).substr(at, 1000));
        }
        return file->Commit();
    };
    for (const Way way : {Way::Own, Way::Named, Way::Stamped, Way::Pieces}) {
        for (const Fault& fault : faults) {
            for (const int error : {ENOSPC, EIO, EROFS, EACCES}) {
                SCOPED_TRACE(std::string(FileStepName(fault.step)) + " #" +
                             std::to_string(fault.occurrence) + " " + std::strerror(error) +
                             ", way " + std::to_string(static_cast<int>(way)));
                TempDirectory directory;
                directory.Write("Tal_Evnt.dat", old);
                int calls = 0;
                SetFileFaultHook([&](FileStep step, const std::string&) {
                    // The counter moves only on the chosen step, since && stops before it
                    // otherwise. For {Write, 2} the first write passes with 0, the second gets the
                    // error, and later ones pass again.
                    return step == fault.step && ++calls == fault.occurrence ? error : 0;
                });
                const std::string path = directory.File("Tal_Evnt.dat");
                const Status failed = replace(way, path, directory);
                // The hook goes before the first ASSERT, which leaves the test at once and would
                // otherwise leave it pointing at dead locals. The retry below needs it gone too.
                SetFileFaultHook(nullptr);
                ASSERT_FALSE(failed.Ok());
                EXPECT_EQ(failed.ErrorNumber(), error);
                EXPECT_THAT(failed.Error(), ::testing::HasSubstr(path));
                EXPECT_THAT(failed.Error(), ::testing::HasSubstr(std::strerror(error)));
                EXPECT_EQ(directory.Listing(), "Tal_Evnt.dat ");
                // The directory's fsync comes after the rename: the new file is in place.
                EXPECT_EQ(directory.Read("Tal_Evnt.dat"),
                          fault.step == FileStep::DirectoryFsync ? replacement : old);

                // Run in the same directory, so anything the failed attempt left behind would get
                // in the way of this one or show in the listing.
                const Status retried = replace(way, path, directory);
                EXPECT_TRUE(retried.Ok()) << retried.Error();
                EXPECT_EQ(directory.Read("Tal_Evnt.dat"), replacement);
                EXPECT_EQ(directory.Listing(), "Tal_Evnt.dat ");
            }
        }
    }
}

// A replacement written in pieces and given up leaves the old file and nothing else; the
// stamp of a replacement is the new file's, as a later look at it finds it.
TEST(FileReplacement, GivenUpLeavesTheOldFileAndTheStampIsTheNewFiles) {
    TempDirectory directory;
    directory.Write("Tal_Evnt.dat", "old\r\n");
    const std::string path = directory.File("Tal_Evnt.dat");
    {
        // Commit is never called, so leaving the block destroys the replacement, and that has to
        // remove the temporary. Inside the block the temporary is visible beside the old file, so
        // the two checks after it prove a cleanup and not just an absence.
        auto file = FileReplacement::Begin(path);
        ASSERT_TRUE(file) << file.Error();
        ASSERT_TRUE(file->Write(std::string(100000, 'x')));
        EXPECT_THAT(directory.Listing(), ::testing::HasSubstr(".Tal_Evnt.dat.new."));
    }
    EXPECT_EQ(directory.Listing(), "Tal_Evnt.dat ");
    EXPECT_EQ(directory.Read("Tal_Evnt.dat"), "old\r\n");

    FileStamp written;
    ASSERT_TRUE(ReplaceFileAtomically(path, "new\r\n", written));
    // The stamp is taken again from the path. The two agree only if the first one was taken from
    // the new file in its final state, not from the old file or from before the last write.
    const auto now = StampOfFile(path);
    ASSERT_TRUE(now);
    EXPECT_TRUE(written.Known());
    EXPECT_EQ(written, *now);
    EXPECT_EQ(written.size, 5u);
}

TEST(FileFaultSeam, ARemovalThatFailsKeepsTheFile) {
    for (const FileStep step : {FileStep::Unlink, FileStep::DirectoryFsync}) {
        SCOPED_TRACE(FileStepName(step));
        TempDirectory directory;
        directory.Write("Tal_Evnt.dat", "x");
        SetFileFaultHook([&](FileStep at, const std::string&) { return at == step ? EIO : 0; });
        const Status failed = RemoveFile(directory.File("Tal_Evnt.dat"));
        SetFileFaultHook(nullptr);
        EXPECT_FALSE(failed.Ok());
        EXPECT_THAT(failed.Error(), ::testing::HasSubstr("Tal_Evnt.dat"));
        // A failed unlink leaves the file, but the directory's fsync comes after the unlink, so
        // there the file is gone although a failure is reported. A caller cannot take a failure to
        // mean that the file still exists.
        EXPECT_EQ(directory.Exists("Tal_Evnt.dat"), step == FileStep::Unlink);
    }
    TempDirectory directory;
    // Removing a file that is not there counts as success, so callers need not look first.
    EXPECT_TRUE(RemoveFile(directory.File("missing")).Ok());
}

TEST(ReplaceFileAtomically, FailedWriteKeepsTheOldFileAndRemovesTheTemporary) {
    TempDirectory directory;
    directory.Write("Tal_Evnt.dat", "old");
    // A file size limit makes the write fail part way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with EFBIG, the "File too large" expected below.
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. Of the 5000
    // bytes 1000 fit, which leaves a partly written temporary to clean up.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The checks in this loop are EXPECTs, so a failing one still reaches the lines that restore
    // the limit and the handler.
    for (const bool named : {false, true}) {
        const std::string big(5000, 'x');
        const Status status = named ? ReplaceFileAtomically(directory.File("Tal_Evnt.dat"), big,
                                                            directory.File("Tal_Evnt.Tmp"))
                                    : ReplaceFileAtomically(directory.File("Tal_Evnt.dat"), big);
        EXPECT_FALSE(status);
        EXPECT_NE(status.Error().find(directory.File("Tal_Evnt.dat")), std::string::npos)
            << status.Error();
        EXPECT_NE(status.Error().find("File too large"), std::string::npos) << status.Error();
        EXPECT_EQ(directory.Read("Tal_Evnt.dat"), "old");
        EXPECT_EQ(directory.Listing(), "Tal_Evnt.dat ");
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousHandler);
}

TEST(ReplaceFileAtomically, FailedRenameRemovesTheTemporary) {
    TempDirectory directory;
    // A file cannot be renamed over a directory, so the temporary is written in full and the very
    // last step fails.
    std::filesystem::create_directory(directory.File("Tal_Opt.dat"));
    directory.Write("Tal_Opt.dat/inside", "x");
    const Status status = ReplaceFileAtomically(directory.File("Tal_Opt.dat"), "new");
    ASSERT_FALSE(status);
    EXPECT_NE(status.Error().find(directory.File("Tal_Opt.dat")), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(directory.File("Tal_Opt.dat")));
    EXPECT_EQ(directory.Listing(), "Tal_Opt.dat ");
}

TEST(ReplaceFileAtomically, MissingDirectoryIsAnErrorNamingTheFile) {
    TempDirectory directory;
    // The temporary belongs beside its target, so without the directory not even the first step
    // works. The message still has to give the path the caller passed.
    const Status missing = ReplaceFileAtomically(directory.File("no/Tal_Opt.dat"), "new");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.Error().find(directory.File("no/Tal_Opt.dat")), std::string::npos);
}

TEST(ReplaceFileAtomically, ReadOnlyDirectoryKeepsTheOldFile) {
    TempDirectory directory;
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only directories";
    }
    directory.Write("Tal_Opt.dat", "old");
    // Creating the temporary needs write permission on the directory, not on the old file. The
    // mode is put back before the ASSERT below, so a failed check does not leave a read-only
    // directory behind.
    ASSERT_EQ(::chmod(directory.Path().c_str(), 0555), 0);
    const Status readOnly = ReplaceFileAtomically(directory.File("Tal_Opt.dat"), "new");
    ::chmod(directory.Path().c_str(), 0755);
    ASSERT_FALSE(readOnly);
    EXPECT_NE(readOnly.Error().find("Permission denied"), std::string::npos) << readOnly.Error();
    EXPECT_EQ(directory.Read("Tal_Opt.dat"), "old");
    EXPECT_EQ(directory.Listing(), "Tal_Opt.dat ");
}

// The descriptors this process holds on `path`.
std::vector<int> DescriptorsOn(const std::string& path) {
    std::vector<int> descriptors;
    // The links under /proc/self/fd hold resolved paths, so the path has to be resolved as well,
    // or a symbolic link on the way to it would hide the match.
    const auto target = std::filesystem::canonical(path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code a link that cannot be read gives an empty path, which matches
        // nothing, instead of an exception in the middle of the listing.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == target) {
            descriptors.push_back(std::stoi(entry.path().filename().string()));
        }
    }
    return descriptors;
}

TEST(DataDirectoryLock, ExcludesASecondHolderUntilReleased) {
    TempDirectory directory;
    {
        // The lock lives as long as this object, and the end of the block releases it. Path() and
        // Prefix() have to lead to the same lock file for the second attempt to collide with it.
        auto first = DataDirectoryLock::Acquire(directory.Path());
        ASSERT_TRUE(first) << first.Error();
        EXPECT_TRUE(directory.Exists(".tallimo.lock"));
        // Another open of the lock file is another holder, as in another process.
        const auto second =
            DataDirectoryLock::Acquire(directory.Prefix(), std::chrono::milliseconds(60));
        ASSERT_FALSE(second);
        EXPECT_NE(second.Error().find(directory.File(".tallimo.lock")), std::string::npos)
            << second.Error();
    }
    // With a wait of 0 there is no time for the lock to become free later, so it must have been
    // released when the block ended. The lock file itself may remain; its presence does not mean
    // that the lock is held.
    const auto again = DataDirectoryLock::Acquire(directory.Path(), std::chrono::milliseconds(0));
    EXPECT_TRUE(again) << again.Error();
}

TEST(DataDirectoryLock, MovedLockStaysHeldAndMissingDirectoryFails) {
    TempDirectory directory;
    auto first = DataDirectoryLock::Acquire(directory.Path());
    ASSERT_TRUE(first);
    // From here on `moved` owns the lock. The emptied object must not release it when it is
    // destroyed, or the attempt below would succeed while `moved` still counts on holding it.
    DataDirectoryLock moved = std::move(*first);
    first = Failure{"gone"};  // destroys the moved-from lock
    EXPECT_FALSE(DataDirectoryLock::Acquire(directory.Path(), std::chrono::milliseconds(0)));

    const auto missing = DataDirectoryLock::Acquire(directory.File("none"));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.Error().find(directory.File("none")), std::string::npos);
}

TEST(DataDirectoryLock, LockFileIsOpenedCloseOnExec) {
    TempDirectory directory;
    auto lock = DataDirectoryLock::Acquire(directory.Path());
    ASSERT_TRUE(lock);
    const auto descriptors = DescriptorsOn(directory.File(".tallimo.lock"));
    // A single descriptor is expected, so the flag checked next belongs to the one that Acquire
    // opened.
    ASSERT_EQ(descriptors.size(), 1u);
    // Without the flag, a program started by exec would inherit the open lock file.
    EXPECT_TRUE(::fcntl(descriptors[0], F_GETFD) & FD_CLOEXEC);
}

}  // namespace
}  // namespace tallimo
