#pragma once
// File helpers for the data directory: names matched without regard to letter case, whole
// reads, atomic replacement and the advisory lock around read-modify-write cycles. Every
// descriptor is opened close-on-exec.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "platform/unique_descriptor.h"

namespace tallimo {

// The path of a data-directory file: `prefix` joined directly to `fixedName`, where the
// last part of that path is matched against the existing directory entries without regard
// to ASCII letter case (an existing TAL_EVNT.DAT is Tal_Evnt.dat). An exact match is
// preferred; among several other matches the first in byte order is taken. When no entry
// matches, or the directory cannot be listed, the path with the fixed name is returned.
std::string FindDataFile(const std::string& prefix, const std::string& fixedName);

// The whole content of a file. A failure names the file and the reason; ErrorNumber() is
// ENOENT for a missing file.
Result<std::string> ReadWholeFile(const std::string& path);

// The content of a file in pieces of at most `pieceSize` bytes, each handed to `onPiece` as
// it is read, for a reader that need not hold the whole file. Failures as ReadWholeFile's.
Status ReadFileInPieces(const std::string& path, std::size_t pieceSize,
                        const std::function<void(std::string_view)>& onPiece);

// What tells that a file changed without reading it, as vdirsyncer tells that an item
// changed (its modification time to the nanosecond and its inode), with its size besides.
// All zero when not known.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    bool Known() const { return inode != 0; }
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// The stamp of the file at `path` (a link followed); failures as ReadWholeFile's.
Result<FileStamp> StampOfFile(const std::string& path);

// A file open for reading at any offset, so that several threads can read pieces of it at
// once. A file that is not a regular one (a pipe) has no size and is read in order, from
// its start and from one thread only.
class ReadableFile {
  public:
    // Failures as ReadWholeFile's.
    static Result<ReadableFile> Open(const std::string& path);

    // The size when opened; 0 for a file that is not a regular one.
    std::uint64_t Size() const { return size_; }
    bool Regular() const { return regular_; }
    // The stamp when opened: the bytes read are of this file, whatever is renamed over it.
    const FileStamp& Stamp() const { return stamp_; }
    // Up to `size` bytes from `offset` into `buffer`: how many were read, 0 at the end.
    Result<std::size_t> ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const;

  private:
    ReadableFile(UniqueDescriptor descriptor, std::string path, std::uint64_t size, bool regular,
                 FileStamp stamp)
        : descriptor_(std::move(descriptor)),
          path_(std::move(path)),
          size_(size),
          regular_(regular),
          stamp_(stamp) {}
    UniqueDescriptor descriptor_;
    std::string path_;
    std::uint64_t size_ = 0;
    bool regular_ = false;
    FileStamp stamp_;
};

// Replaces `path` by a file holding exactly `bytes`: written to a temporary in the same
// directory (every write checked), fsynced, closed, renamed over the old file, and then the
// directory is fsynced. The live file is never deleted first. On any failure the temporary
// is removed, the old file stays as it was, and the error names the file and the reason.
// The new file keeps the old file's permission bits (a new one gets 0666 less the umask).
Status ReplaceFileAtomically(const std::string& path, std::string_view bytes);
// The same with a temporary of a fixed name (for example Tal_Opt.tmp beside Tal_Opt.dat);
// a leftover of that name (a file, or a FIFO that would block) is removed first.
Status ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                             const std::string& temporaryPath);
// The same with a temporary of a name of its own; `written` is the new file's stamp, taken
// before it is renamed into place (so that it is never the stamp of a file renamed over it
// right after).
Status ReplaceFileAtomically(const std::string& path, std::string_view bytes, FileStamp& written);

// A replacement as ReplaceFileAtomically makes it, of bytes written in pieces as they are
// made, for a writer that need not hold them all: Begin creates the temporary, Write adds
// to it, Commit flushes it and renames it into place. Until Commit succeeds the old file
// stays; one given up (destroyed before Commit, or after a failure) removes its temporary.
class FileReplacement {
  public:
    static Result<FileReplacement> Begin(const std::string& path);
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    ~FileReplacement();
    // A failure is kept: the later calls and Commit give it again.
    Status Write(std::string_view bytes);
    Status Commit();

  private:
    FileReplacement(std::string path, std::string temporaryPath, UniqueDescriptor file);
    Status Flush();
    Status Fail(const std::string& what, int errorNumber);
    std::string path_;
    std::string temporaryPath_;
    UniqueDescriptor file_;
    std::string buffer_;
    Status failure_;
    bool committed_ = false;
};

// Removes the temporaries of the replacements above (`.NAME.new.` with the writer's process
// id and two numbers) that a process cut short left in `directory`: only those whose NAME
// `owned` accepts and whose writer is no longer running. How many were removed.
int RemoveStaleTemporaries(const std::string& directory,
                           const std::function<bool(std::string_view name)>& owned);

// Replaces several files of one directory, each as ReplaceFileAtomically does, with one
// flush of the file system for all of them rather than two for each: every new file is
// written to a temporary of its own, all are flushed, then each is renamed into place and
// the directory flushed. A failure before the renames leaves every old file; one during
// them leaves the files renamed so far replaced and the others as they were.
// With `written`, each new file's stamp, in the order of `files`, taken before the renames.
Status ReplaceFilesAtomically(const std::vector<std::pair<std::string, std::string>>& files,
                              std::vector<FileStamp>* written = nullptr);
// Removes the file `path`; a missing file is no failure. The directory is then fsynced, so
// the removal is on disk before the caller goes on.
Status RemoveFile(const std::string& path);

// The steps of a replacement or removal, as the fault seam below sees them.
enum class FileStep { Open, Write, Fsync, Close, Rename, Unlink, DirectoryFsync };
const char* FileStepName(FileStep step);

// Test seam: while set, asked before every step of ReplaceFileAtomically and RemoveFile
// (`path` the file the step acts on); a non-zero errno makes that step fail with it, as the
// system call would. Faults that real file systems give only in odd states (a full disk,
// an I/O error, a read-only remount) are reached this way in tests.
using FileFaultHook = std::function<int(FileStep step, const std::string& path)>;
void SetFileFaultHook(FileFaultHook hook);

// The directory part of a path ("." when it has none; "/" for a file in the root).
std::string DirectoryOfPath(const std::string& path);

// A data directory named so that it stays the same place whatever the current directory
// is later or in a child: an absolute name unchanged; a relative one joined to the current
// directory (leading "./" dropped, a final "/" kept as given); "" the current directory with
// its final "/". Unchanged when the current directory cannot be found.
std::string AbsoluteDirectory(std::string_view directory);

// The name of the lock file that DataDirectoryLock creates in a data directory.
inline constexpr const char* kLockFileName = ".tallimo.lock";

// An exclusive advisory lock (flock) on the stable lock file of a data directory, held
// while the object lives. Taken around every read-modify-write of a shared data file; the
// data files themselves cannot carry the lock because replacing them renames a new inode
// into place.
class DataDirectoryLock {
  public:
    // Waits up to `patience` for the lock. Fails (naming the lock file and the reason) when
    // the lock file cannot be created or the lock is still held by another process then
    // (that failure's error number is EWOULDBLOCK). `fileName` names a lock of its own for
    // work that must not hold up the data files' writers.
    static Result<DataDirectoryLock> Acquire(
        const std::string& directory,
        std::chrono::milliseconds patience = std::chrono::milliseconds(10000),
        const char* fileName = kLockFileName);

  private:
    explicit DataDirectoryLock(UniqueDescriptor descriptor) : descriptor_(std::move(descriptor)) {}
    UniqueDescriptor descriptor_;  // closing it releases the flock
};

}  // namespace tallimo
