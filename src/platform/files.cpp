/*
 * Reads, replaces, deletes and locks files, and reports a failed system call as a Failure with the
 * path, the system's reason and the error number. A replacement goes the same way whether it comes
 * as one text, in pieces through FileReplacement or as a group: the bytes go into a temporary
 * beside the target, are flushed and closed, and only then renamed over it, after which the
 * directory is flushed. Until the rename the old file stays as it was. Many steps first ask
 * InjectedFault, so a hook can make them fail as the system would. Temporaries left by a process
 * that has ended are recognised by the process id in their name and cleared by
 * RemoveStaleTemporaries.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_text.h"

namespace tallimo {
namespace {

// The one piece of process state in the file layer: the test seam's hook.
struct FileFaultSeam {
    FileFaultHook hook;
};

// The hook is made on first use, so there is no order of static initialisation to mind.
// SetFileFaultHook writes it and InjectedFault reads it.
FileFaultSeam& Seam() {
    static FileFaultSeam seam;
    return seam;
}

// The fault the seam injects for this step, or 0.
int InjectedFault(FileStep step, const std::string& path) {
    const FileFaultHook& hook = Seam().hook;
    // A result other than 0 is treated as an errno value by the callers, and the real system call
    // is then not made.
    return hook ? hook(step, path) : 0;
}

Failure SystemFailure(const std::string& what, const std::string& path, int errorNumber) {
    return Failure{what + " " + MessageText(path) + ": " + std::strerror(errorNumber), errorNumber};
}

// Only a to z are raised, whatever the locale; bytes above 127 compare as they are.
char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal, given only the start of the second text,
    // reads as many characters there as the first one has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return UpperAscii(x) == UpperAscii(y);
           });
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes in pieces of at most 64 KiB, each a step the fault seam can fail.
int WriteAll(int fd, std::string_view bytes, const std::string& path) {
    // Returns 0 or an errno value. A write may take fewer bytes than offered, so the text is
    // shortened by what was really written and the rest goes round again. With full writes, 150000
    // bytes go out as 65536, 65536 and 18928.
    constexpr std::size_t kPiece = 65536;
    while (!bytes.empty()) {
        if (const int fault = InjectedFault(FileStep::Write, path); fault != 0) {
            return fault;
        }
        const ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), kPiece));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // No progress on a request that was not empty: going on could loop forever, so it counts
        // as an input/output error.
        if (written == 0) {
            return EIO;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// The modification time is folded into one count of nanoseconds. The inode is part of the stamp
// because a file renamed into place brings its own, which can tell it from the old one even at
// equal size and time.
FileStamp StampOf(const struct stat& facts) {
    return FileStamp{
        static_cast<std::uint64_t>(facts.st_size),
        static_cast<std::int64_t>(facts.st_mtim.tv_sec) * 1000000000 + facts.st_mtim.tv_nsec,
        static_cast<std::uint64_t>(facts.st_ino)};
}

// Used both to make the names and to recognise them later: after a change here, leftovers bearing
// the earlier mark would no longer be found.
constexpr std::string_view kTemporaryMark = ".new.";

// Opens a new temporary beside `path` with a name no other file has (RemoveStaleTemporaries
// reads the process id back from it).
int CreateUniqueTemporary(const std::string& path, std::string& temporaryPath) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary must lie in the target's own directory, as rename cannot cross file
        // systems. Process 812 replacing /data/A.DAT gets /data/.A.DAT.new.812.STAMP.0, with the
        // clock's count for STAMP.
        temporaryPath = DirectoryOfPath(path) + "/." + BaseName(path) +
                        std::string(kTemporaryMark) + std::to_string(::getpid()) + "." +
                        std::to_string(stamp) + "." + std::to_string(attempt);
        if (const int fault = InjectedFault(FileStep::Open, temporaryPath); fault != 0) {
            // Callers read errno after a result of -1, so an injected fault has to be put where a
            // real one would be.
            errno = fault;
            return -1;
        }
        const int fd = ::open(temporaryPath.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // O_EXCL makes open refuse a name that exists, even a link. Only that refusal is worth
        // another attempt; other errors would come back under the next name as well.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// After a rename or an unlink: the directory entry is on disk only once the directory is.
Status SyncDirectoryOf(const std::string& path, const std::string& what) {
    // By now the rename or unlink has happened. A failure here therefore doesn't mean the old
    // state is still there, which is why the callers' texts begin with "replaced, but" or
    // "deleted, but".
    if (const int fault = InjectedFault(FileStep::DirectoryFsync, path); fault != 0) {
        return SystemFailure(what, path, fault);
    }
    const std::string directory = DirectoryOfPath(path);
    const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        UniqueDescriptor guard(directoryFd);
        // Some file systems cannot sync a directory; the change is made either way.
        if (::fsync(directoryFd) != 0 && errno != EINVAL && errno != EROFS) {
            return SystemFailure(what, path, errno);
        }
    }
    return Status();
}

Status WriteAndRename(const std::string& path, std::string_view bytes, int fd,
                      const std::string& temporaryPath, FileStamp* written = nullptr) {
    // Takes over the descriptor, so the caller must not close it. The temporary is gone at the end
    // either way: renamed on success, unlinked by `fail` otherwise.
    UniqueDescriptor file(fd);
    // The error number is passed by value before unlink runs, so unlink cannot change the reason
    // that is reported.
    auto fail = [&](const std::string& what, int errorNumber) -> Status {
        ::unlink(temporaryPath.c_str());
        return SystemFailure(what, path, errorNumber);
    };
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The mode given to open is cut by the umask, so the old file's permissions have to be set
        // explicitly. With no regular file to replace, the new one keeps what open gave it.
        if (::fchmod(file.Get(), old.st_mode & 07777) != 0) {
            return fail("cannot set the permissions of the new", errno);
        }
    }
    if (const int error = WriteAll(file.Get(), bytes, temporaryPath); error != 0) {
        return fail("cannot write the new", error);
    }
    if (const int fault = InjectedFault(FileStep::Fsync, temporaryPath); fault != 0) {
        return fail("cannot flush the new", fault);
    }
    // The contents must reach the disk before the rename does; otherwise a crash could leave the
    // target's name on a file whose bytes were never stored.
    if (::fsync(file.Get()) != 0) {
        return fail("cannot flush the new", errno);
    }
    // Taken after the last write, and from the descriptor rather than the path, so it describes
    // exactly this file even if another program replaces the path right afterwards. The rename
    // changes neither size, modification time nor inode.
    if (written != nullptr) {
        struct stat facts {};
        if (::fstat(file.Get(), &facts) != 0) {
            return fail("cannot read the new", errno);
        }
        *written = StampOf(facts);
    }
    if (const int fault = InjectedFault(FileStep::Close, temporaryPath); fault != 0) {
        return fail("cannot close the new", fault);
    }
    // Closed by hand because some file systems report a failed write only at close, and the rename
    // must not follow one.
    if (const int error = file.Close(); error != 0) {
        return fail("cannot close the new", error);
    }
    if (const int fault = InjectedFault(FileStep::Rename, path); fault != 0) {
        return fail("cannot put in place", fault);
    }
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        return fail("cannot put in place", errno);
    }
    // Not sent through `fail`: the temporary's name no longer exists after the rename.
    return SyncDirectoryOf(path, "replaced, but cannot flush the directory of");
}

}  // namespace

std::string AbsoluteDirectory(std::string_view directory) {
    if (directory.starts_with('/')) {
        return std::string(directory);
    }
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    // Without a known current directory the text is returned as given, still relative.
    if (error || current.empty()) {
        return std::string(directory);
    }
    // From /home/x, "./data/" becomes /home/x/data/, and both "." and the empty text become
    // /home/x/. The inner loop handles ".//data", which would otherwise keep a slash in front. A
    // ".." is left in, and no final slash is added to a name that came without one.
    while (directory.starts_with("./")) {
        directory.remove_prefix(2);
        while (directory.starts_with('/')) {
            directory.remove_prefix(1);
        }
    }
    if (directory == ".") {
        directory = "";
    }
    const std::string base = current.ends_with('/') ? current : current + "/";
    return base + std::string(directory);
}

// "A.DAT" gives ".", "/A.DAT" gives "/" and "/data/A.DAT" gives "/data"; the result has no final
// slash except for the root.
std::string DirectoryOfPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FindDataFile(const std::string& prefix, const std::string& fixedName) {
    const std::string wanted = prefix + fixedName;
    // The name as spelt wins anyway; only a name missing so is looked for in the listing.
    struct stat facts {};
    // lstat looks at the entry itself, so a link counts as found even when its target is missing.
    if (::lstat(wanted.c_str(), &facts) == 0) {
        return wanted;
    }
    const std::string name = BaseName(wanted);
    const auto slash = wanted.rfind('/');
    const std::string listed = slash == std::string::npos ? "." : wanted.substr(0, slash + 1);
    DIR* directory = ::opendir(listed.c_str());
    if (directory == nullptr) {
        // Whenever the search finds nothing, the name as spelt is returned, so the caller's own
        // open reports the error or creates the file under that name.
        return wanted;
    }
    std::vector<std::string> matches;
    bool exact = false;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view entryName = entry->d_name;
        if (entryName == name) {
            // The exact name can still turn up here if it was created after the lstat above; it
            // then wins over the other spellings.
            exact = true;
        } else if (EqualIgnoringCase(entryName, name)) {
            matches.emplace_back(entryName);
        }
    }
    ::closedir(directory);
    if (exact || matches.empty()) {
        return wanted;
    }
    // The order of a directory listing is arbitrary; sorting makes the choice the same each time.
    // Of EVENT.DAT and Event.dat the first is taken, as capitals sort before small letters.
    std::sort(matches.begin(), matches.end());
    return wanted.substr(0, wanted.size() - name.size()) + matches.front();
}

// The view handed to onPiece is valid only during the call, since the next read fills the same
// buffer. Pieces can be shorter than pieceSize, and an empty file yields none. A pieceSize of 0 is
// raised to 1, because a read of no bytes would look like the end of the file.
Status ReadFileInPieces(const std::string& path, std::size_t pieceSize,
                        const std::function<void(std::string_view)>& onPiece) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return SystemFailure("cannot open", path, errno);
    }
    UniqueDescriptor file(fd);
    // No bigger than the file needs (one more byte sees its end in the same read), and not
    // zero-filled: touching every page of a piece that a small file never reaches costs more
    // at start-up than reading the file.
    std::size_t size = std::max<std::size_t>(pieceSize, 1);
    struct stat facts {};
    // A file of 300 bytes with a pieceSize of 65536 gets a buffer of 301. The size is only a hint:
    // the loop reads until the end, so a file that has grown is still read whole, in more pieces.
    if (::fstat(file.Get(), &facts) == 0 && S_ISREG(facts.st_mode) &&
        static_cast<std::uint64_t>(facts.st_size) < size) {
        size = static_cast<std::size_t>(facts.st_size) + 1;
    }
    const std::unique_ptr<char[]> buffer(new char[size]);
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer.get(), size);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SystemFailure("cannot read", path, errno);
        }
        if (got == 0) {
            return {};
        }
        onPiece(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
    }
}

Result<ReadableFile> ReadableFile::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return SystemFailure("cannot open", path, errno);
    }
    UniqueDescriptor file(fd);
    struct stat facts {};
    if (::fstat(file.Get(), &facts) != 0) {
        return SystemFailure("cannot read", path, errno);
    }
    const bool regular = S_ISREG(facts.st_mode);
    // Something that is not a regular file, such as a pipe, has no useful size: it is given 0 and
    // an empty stamp, and ReadAt then reads it in sequence.
    const std::uint64_t size = regular ? static_cast<std::uint64_t>(facts.st_size) : 0;
    return ReadableFile(std::move(file), path, size, regular,
                        regular ? StampOf(facts) : FileStamp{});
}

Result<FileStamp> StampOfFile(const std::string& path) {
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0) {
        return SystemFailure("cannot read", path, errno);
    }
    return StampOf(facts);
}

Result<std::size_t> ReadableFile::ReadAt(std::uint64_t offset, char* buffer,
                                         std::size_t size) const {
    for (;;) {
        // pread leaves the file position alone, so reads of a regular file may come in any order.
        // For other files the offset is ignored and the next bytes are returned. The result can be
        // less than asked for; 0 means the end.
        const ssize_t got =
            regular_ ? ::pread(descriptor_.Get(), buffer, size, static_cast<off_t>(offset))
                     : ::read(descriptor_.Get(), buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return SystemFailure("cannot read", path_, errno);
        }
    }
}

Result<std::string> ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return SystemFailure("cannot open", path, errno);
    }
    UniqueDescriptor file(fd);
    // Read straight into a buffer of the file's size (one read for a regular file), with
    // room to notice a file that grew meanwhile.
    struct stat facts {};
    std::size_t expected = 0;
    if (::fstat(file.Get(), &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size > 0) {
        expected = static_cast<std::size_t>(facts.st_size);
    }
    // For a file of 1000 bytes the buffer is 1001: the first read can take all 1000, and the next,
    // with one byte of room, returns 0 and ends the loop.
    std::string content(expected + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        // Room must be made before the next read: with none left, read would return 0 and the file
        // would seem to have ended. The 1001 bytes above would grow to 67538.
        if (filled == content.size()) {
            content.resize(content.size() * 2 + 65536);
        }
        const ssize_t got = ::read(file.Get(), content.data() + filled, content.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SystemFailure("cannot read", path, errno);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // Cuts off the zero bytes that were never filled, including the spare one.
    content.resize(filled);
    return content;
}

Status ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    std::string temporaryPath;
    const int fd = CreateUniqueTemporary(path, temporaryPath);
    if (fd < 0) {
        return SystemFailure("cannot create a temporary file to replace", path, errno);
    }
    return WriteAndRename(path, bytes, fd, temporaryPath);
}

Status ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                             const std::string& temporaryPath) {
    // Here the caller chooses the temporary's name, so two writers must not use the same one at
    // once: the second would remove the first one's file as a leftover.
    if (const int fault = InjectedFault(FileStep::Open, temporaryPath); fault != 0) {
        return SystemFailure("cannot create " + MessageText(temporaryPath) + " to replace", path,
                             fault);
    }
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::open(temporaryPath.c_str(), kFlags, 0666);
    if (fd < 0 && errno == EEXIST) {
        // A leftover goes first, whatever it is: opening a FIFO planted under the name
        // would wait for a reader forever.
        struct stat status {};
        // lstat keeps a link from being followed, so the link itself is removed and not what it
        // points to. A directory is left alone and makes the call fail.
        if (::lstat(temporaryPath.c_str(), &status) == 0 && !S_ISDIR(status.st_mode) &&
            ::unlink(temporaryPath.c_str()) == 0) {
            // O_EXCL still applies, so a file that appears under the name in between is refused,
            // not opened.
            fd = ::open(temporaryPath.c_str(), kFlags, 0666);
        } else {
            // lstat or unlink may have changed errno; the failure below should give the original
            // reason.
            errno = EEXIST;
        }
    }
    if (fd < 0) {
        return SystemFailure("cannot create " + MessageText(temporaryPath) + " to replace", path,
                             errno);
    }
    return WriteAndRename(path, bytes, fd, temporaryPath);
}

Status ReplaceFileAtomically(const std::string& path, std::string_view bytes, FileStamp& written) {
    std::string temporaryPath;
    const int fd = CreateUniqueTemporary(path, temporaryPath);
    if (fd < 0) {
        return SystemFailure("cannot create a temporary file to replace", path, errno);
    }
    // The stamp is filled in before the close and the rename, so it means something only when the
    // returned Status is a success.
    return WriteAndRename(path, bytes, fd, temporaryPath, &written);
}

FileReplacement::FileReplacement(std::string path, std::string temporaryPath, UniqueDescriptor file)
    : path_(std::move(path)), temporaryPath_(std::move(temporaryPath)), file_(std::move(file)) {}

// The temporary's path is exchanged for an empty one, not just moved, because the destructor of
// `other` deletes whatever path it still holds and would otherwise take the file from the new
// owner.
FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : path_(std::move(other.path_)),
      temporaryPath_(std::exchange(other.temporaryPath_, std::string())),
      file_(std::move(other.file_)),
      buffer_(std::move(other.buffer_)),
      failure_(std::move(other.failure_)),
      committed_(other.committed_) {}

FileReplacement::~FileReplacement() {
    // Abandoning a replacement, or a Commit that failed before the rename, ends here: the
    // temporary goes and the target keeps its old contents.
    if (!committed_ && !temporaryPath_.empty()) {
        file_.Reset();
        ::unlink(temporaryPath_.c_str());
    }
}

Result<FileReplacement> FileReplacement::Begin(const std::string& path) {
    std::string temporaryPath;
    const int fd = CreateUniqueTemporary(path, temporaryPath);
    if (fd < 0) {
        return SystemFailure("cannot create a temporary file to replace", path, errno);
    }
    // From here on the object owns the descriptor and the temporary, so an early return cleans up
    // both.
    FileReplacement replacement(path, temporaryPath, UniqueDescriptor(fd));
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(replacement.file_.Get(), old.st_mode & 07777) != 0) {
        return replacement.Fail("cannot set the permissions of the new", errno).GetFailure();
    }
    return replacement;
}

Status FileReplacement::Fail(const std::string& what, int errorNumber) {
    // Only the first failure is kept. After a full disk, say, later calls to Write and Commit
    // return that same reason and do nothing more.
    if (failure_) {
        failure_ = SystemFailure(what, path_, errorNumber);
    }
    return failure_;
}

Status FileReplacement::Flush() {
    // Hands the buffer to the system without forcing it to disk; that is left to Commit. After a
    // failed write the buffer is not cleared, but nothing is written again because failure_ stays
    // set.
    if (!failure_ || buffer_.empty()) {
        return failure_;
    }
    if (const int error = WriteAll(file_.Get(), buffer_, temporaryPath_); error != 0) {
        return Fail("cannot write the new", error);
    }
    buffer_.clear();
    return failure_;
}

Status FileReplacement::Write(std::string_view bytes) {
    // Pieces of a few hundred bytes, written a system call each, would cost more than
    // making them.
    constexpr std::size_t kBuffer = 1 << 16;
    if (!failure_) {
        return failure_;
    }
    buffer_.append(bytes);
    // The buffer can pass 64 KiB before it is emptied: 60000 bytes waiting and 10000 more make
    // 70000, which WriteAll then offers as 65536 and 4464. A success here may mean only that the
    // bytes are in memory, so write errors can surface as late as Commit.
    return buffer_.size() >= kBuffer ? Flush() : failure_;
}

// The last call on a replacement, as it closes the file. The order matters: all bytes written,
// then flushed to disk, then closed, and only then given the target's name.
Status FileReplacement::Commit() {
    if (!Flush()) {
        return failure_;
    }
    if (const int fault = InjectedFault(FileStep::Fsync, temporaryPath_); fault != 0) {
        return Fail("cannot flush the new", fault);
    }
    if (::fsync(file_.Get()) != 0) {
        return Fail("cannot flush the new", errno);
    }
    if (const int fault = InjectedFault(FileStep::Close, temporaryPath_); fault != 0) {
        return Fail("cannot close the new", fault);
    }
    if (const int error = file_.Close(); error != 0) {
        return Fail("cannot close the new", error);
    }
    if (const int fault = InjectedFault(FileStep::Rename, path_); fault != 0) {
        return Fail("cannot put in place", fault);
    }
    if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        return Fail("cannot put in place", errno);
    }
    // Set before the directory is flushed, since the temporary's name is already gone; a failure
    // of that flush is returned but not kept in failure_.
    committed_ = true;
    return SyncDirectoryOf(path_, "replaced, but cannot flush the directory of");
}

int RemoveStaleTemporaries(const std::string& directory,
                           const std::function<bool(std::string_view name)>& owned) {
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) {
        return 0;
    }
    // Names are collected first and deleted after the listing is closed, so the directory does not
    // change while it is being read.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        // .NAME.new.PID.STAMP.ATTEMPT, as CreateUniqueTemporary names them.
        std::string_view name = entry->d_name;
        // The last mark counts, so a target whose own name contains ".new." is still split in the
        // right place.
        const std::size_t mark = name.rfind(kTemporaryMark);
        // At least one character must stand between the leading dot and the mark. `owned` is given
        // the target's bare name, A.DAT for .A.DAT.new.812.5001.0, and decides whether that file
        // is the caller's to clear.
        if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 2 ||
            !owned(name.substr(1, mark - 1))) {
            continue;
        }
        std::string_view numbers = name.substr(mark + kTemporaryMark.size());
        int parts = 0;
        long long pid = 0;
        bool digits = !numbers.empty();
        // Accepts three runs of digits parted by single dots and collects the first as the process
        // id: 812.5001.0 gives 812 and two dots. A dot at the start or after another dot ends the
        // check.
        for (std::size_t i = 0; i < numbers.size() && digits; ++i) {
            if (numbers[i] == '.') {
                digits = i > 0 && numbers[i - 1] != '.';
                ++parts;
            } else if (numbers[i] < '0' || numbers[i] > '9') {
                digits = false;
            } else if (parts == 0 && pid < (1LL << 40)) {
                pid = pid * 10 + (numbers[i] - '0');
            }
        }
        if (!digits || parts != 2 || numbers.back() == '.' || pid <= 0 || pid > (1LL << 30)) {
            continue;
        }
        // A writer still running (this process is not one: it writes only after this) keeps
        // its temporary.
        if (pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) {
            // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone shows
            // that it does not; a refusal for lack of permission means it runs under another user.
            continue;
        }
        stale.emplace_back(name);
    }
    ::closedir(listing);
    int removed = 0;
    for (const std::string& name : stale) {
        const std::string path = directory + "/" + name;
        struct stat facts {};
        // Only regular files are deleted; a link or directory that happens to bear such a name
        // stays.
        if (::lstat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) &&
            ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

// Prepares all the temporaries before the first rename, so a failure while writing leaves every
// target as it was. The renames themselves come one by one, and those done before a failed one
// stay done. The files should share one folder, because only the first one's file system and
// directory are flushed.
Status ReplaceFilesAtomically(const std::vector<std::pair<std::string, std::string>>& files,
                              std::vector<FileStamp>* written) {
    if (written != nullptr) {
        written->clear();
    }
    if (files.empty()) {
        return Status();
    }
    std::vector<std::string> temporaries;
    auto fail = [&temporaries](const std::string& what, const std::string& path,
                               int errorNumber) -> Status {
        for (const std::string& temporary : temporaries) {
            ::unlink(temporary.c_str());
        }
        return SystemFailure(what, path, errorNumber);
    };
    for (const auto& [path, bytes] : files) {
        std::string temporaryPath;
        const int fd = CreateUniqueTemporary(path, temporaryPath);
        if (fd < 0) {
            return fail("cannot create a temporary file to replace", path, errno);
        }
        UniqueDescriptor file(fd);
        // Recorded before anything else can fail, so `fail` removes this one too. One entry is
        // added per file, which keeps the index equal to that in `files` for the renames.
        temporaries.push_back(temporaryPath);
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
            ::fchmod(file.Get(), old.st_mode & 07777) != 0) {
            return fail("cannot set the permissions of the new", path, errno);
        }
        if (const int error = WriteAll(file.Get(), bytes, temporaryPath); error != 0) {
            return fail("cannot write the new", path, error);
        }
        if (written != nullptr) {
            struct stat facts {};
            if (::fstat(file.Get(), &facts) != 0) {
                return fail("cannot read the new", path, errno);
            }
            written->push_back(StampOf(facts));
        }
        if (const int fault = InjectedFault(FileStep::Close, temporaryPath); fault != 0) {
            return fail("cannot close the new", path, fault);
        }
        if (const int error = file.Close(); error != 0) {
            return fail("cannot close the new", path, error);
        }
    }
    // One flush of the file system for all of them, before any is renamed into place.
    const std::string& first = files.front().first;
    const int directoryFd =
        ::open(DirectoryOfPath(first).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd < 0) {
        return fail("cannot open the folder of", first, errno);
    }
    UniqueDescriptor directory(directoryFd);
    if (const int fault = InjectedFault(FileStep::Fsync, first); fault != 0) {
        return fail("cannot flush the new", first, fault);
    }
    // Flushes the whole file system that holds the first file, in place of one fsync per
    // temporary.
    if (::syncfs(directory.Get()) != 0) {
        return fail("cannot flush the new", first, errno);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i].first;
        const int fault = InjectedFault(FileStep::Rename, path);
        if (fault != 0 || ::rename(temporaries[i].c_str(), path.c_str()) != 0) {
            // Saved at once, before the calls below can overwrite errno.
            const int error = fault != 0 ? fault : errno;
            // Temporaries already renamed no longer exist under these names. If the third of five
            // fails, i is 2: two entries are dropped and `fail` unlinks the other three.
            temporaries.erase(temporaries.begin(),
                              temporaries.begin() + static_cast<std::ptrdiff_t>(i));
            return fail("cannot put in place", path, error);
        }
    }
    return SyncDirectoryOf(first, "replaced, but cannot flush the directory of");
}

Status RemoveFile(const std::string& path) {
    if (const int fault = InjectedFault(FileStep::Unlink, path); fault != 0) {
        return SystemFailure("cannot delete", path, fault);
    }
    if (::unlink(path.c_str()) != 0) {
        // A file that is already absent counts as deleted, and there is no change to flush.
        if (errno == ENOENT) {
            return Status();
        }
        return SystemFailure("cannot delete", path, errno);
    }
    return SyncDirectoryOf(path, "deleted, but cannot flush the directory of");
}

const char* FileStepName(FileStep step) {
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
    // Reached only by a value outside the enumeration. Without a default label, compilers can warn
    // when a new step is not handled above.
    return "?";
}

void SetFileFaultHook(FileFaultHook hook) {
    // An empty hook turns the injection off again.
    Seam().hook = std::move(hook);
}

Result<DataDirectoryLock> DataDirectoryLock::Acquire(const std::string& directory,
                                                     std::chrono::milliseconds patience,
                                                     const char* fileName) {
    // An empty directory means the current one; replacing it here also ensures that back() below
    // has a character to look at.
    std::string path = directory.empty() ? std::string(".") : directory;
    if (path.back() != '/') {
        path += '/';
    }
    path += fileName;
    // The file is created when absent and its contents are left alone; it serves only to carry the
    // lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        return SystemFailure("cannot open the lock file", path, errno);
    }
    // Owns the descriptor from here, so the error returns below release it. A flock lock lasts
    // until the open file is closed, and so as long as the returned object keeps it open.
    DataDirectoryLock lock{UniqueDescriptor(fd)};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // flock has no time limit of its own, so it is asked without waiting, again and again. The
    // deadline is checked after a refusal, so even a patience of 0 gets one attempt. With 50 ms
    // the attempts fall at about 0, 20, 40 and 60 ms, and the last refusal gives up.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return SystemFailure("cannot lock", path, errno);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return Failure{"another program keeps " + MessageText(path) + " locked", EWOULDBLOCK};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lock;
}

}  // namespace tallimo
