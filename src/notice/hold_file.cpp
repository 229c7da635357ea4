/*
 * Packs due events into fixed 135-byte records and keeps them in a file that may not exist yet.
 * Appended records gather in pending_ and go out together through Flush, which first creates a
 * deferred file. Two counters split the records: 1 to written_ are in the file, written_ + 1 to
 * count_ are still in pending_, and Read picks its source by that border. A failed write drops the
 * second group, so count_ falls back to written_. Reads and writes name their own offsets, so the
 * descriptor's position plays no part.
 */
#include "notice/hold_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "platform/message_text.h"

namespace tallimo::notice {
namespace {

// An offset is the one before it plus that field's width, two bytes for an integer: the title
// starts at 14 and takes 100, so the type starts at 114. The last field ends at 127 + 8 = 135,
// which must stay equal to kHeldEventSize.
constexpr std::size_t kDateTextOffset = 0;
constexpr std::size_t kDateTextWidth = 6;
constexpr std::size_t kMonthOffset = 6;
constexpr std::size_t kDayOffset = 8;
constexpr std::size_t kYearOffset = 10;
constexpr std::size_t kDaysUntilOffset = 12;
constexpr std::size_t kTitleOffset = 14;
constexpr std::size_t kTitleWidth = 100;
constexpr std::size_t kEventTypeOffset = 114;
constexpr std::size_t kEventTypeWidth = 11;
constexpr std::size_t kNoticeDaysOffset = 125;
constexpr std::size_t kNotifyWordOffset = 127;
constexpr std::size_t kNotifyWordWidth = 8;
// Records written in one go: about 64 KiB.
constexpr std::size_t kBatchBytes = 485 * kHeldEventSize;
// Records a deferred file keeps before it is created: about 4 MiB, the due events of some
// 250,000 events, so the first window of any usual file waits for no write.
constexpr std::size_t kDeferredBytes = 31068 * kHeldEventSize;

// Fills exactly `width` bytes, so nothing spills into the next field: a 5-byte text in an 11-byte
// field is followed by 6 blanks, and a longer text loses its tail.
void PutText(HeldEventBytes& bytes, std::size_t offset, std::size_t width, std::string_view text) {
    const std::size_t copied = std::min(width, text.size());
    std::memcpy(bytes.data() + offset, text.data(), copied);
    std::memset(bytes.data() + offset + copied, ' ', width - copied);
}

// Works on the unsigned bit pattern, low byte first whatever the machine's own order: -2 is 0xFFFE
// and is stored as FE FF.
void PutInteger(HeldEventBytes& bytes, std::size_t offset, std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    bytes[offset] = static_cast<char>(bits & 0xFF);
    bytes[offset + 1] = static_cast<char>(bits >> 8);
}

std::string GetText(const HeldEventBytes& bytes, std::size_t offset, std::size_t width) {
    return std::string(bytes.data() + offset, width);
}

// The bytes pass through uint8_t because char may be signed: a raw 0xFE would widen to a negative
// int and flood the upper bits of the result. Bytes 2C 01 give 44 + 256 = 300.
std::int16_t GetInteger(const HeldEventBytes& bytes, std::size_t offset) {
    const auto low = static_cast<std::uint8_t>(bytes[offset]);
    const auto high = static_cast<std::uint8_t>(bytes[offset + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

Failure HoldFileFailure(const std::string& what, const std::string& path, int error) {
    return Failure{what + " " + MessageText(path) + ": " + std::strerror(error), error};
}

Failure NotOpen(const std::string& path) {
    return Failure{"The hold file " + MessageText(path) + " is not open"};
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const HeldEvent& held) {
    return os << "{dateText \"" << held.dateText << "\", " << held.month << "/" << held.day << "/"
              << held.year << ", daysUntil " << held.daysUntil << ", title \"" << held.title
              << "\", type \"" << held.eventType << "\", noticeDays " << held.noticeDays
              << ", notify \"" << held.notifyWord << "\"}";
}

// Lends its strings as views for the length of the call, so the record layout is written down
// once, in the overload below.
HeldEventBytes EncodeHeldEvent(const HeldEvent& held) {
    return EncodeHeldEvent(HeldEventView{held.dateText, held.month, held.day, held.year,
                                         held.daysUntil, held.title, held.eventType,
                                         held.noticeDays, held.notifyWord});
}

HeldEventBytes EncodeHeldEvent(const HeldEventView& held) {
    HeldEventBytes bytes{};
    PutText(bytes, kDateTextOffset, kDateTextWidth, held.dateText);
    PutInteger(bytes, kMonthOffset, held.month);
    PutInteger(bytes, kDayOffset, held.day);
    PutInteger(bytes, kYearOffset, held.year);
    PutInteger(bytes, kDaysUntilOffset, held.daysUntil);
    PutText(bytes, kTitleOffset, kTitleWidth, held.title);
    PutText(bytes, kEventTypeOffset, kEventTypeWidth, held.eventType);
    PutInteger(bytes, kNoticeDaysOffset, held.noticeDays);
    PutText(bytes, kNotifyWordOffset, kNotifyWordWidth, held.notifyWord);
    return bytes;
}

HeldEvent DecodeHeldEvent(const HeldEventBytes& bytes) {
    HeldEvent held;
    held.dateText = GetText(bytes, kDateTextOffset, kDateTextWidth);
    held.month = GetInteger(bytes, kMonthOffset);
    held.day = GetInteger(bytes, kDayOffset);
    held.year = GetInteger(bytes, kYearOffset);
    held.daysUntil = GetInteger(bytes, kDaysUntilOffset);
    held.title = GetText(bytes, kTitleOffset, kTitleWidth);
    held.eventType = GetText(bytes, kEventTypeOffset, kEventTypeWidth);
    held.noticeDays = GetInteger(bytes, kNoticeDaysOffset);
    held.notifyWord = GetText(bytes, kNotifyWordOffset, kNotifyWordWidth);
    return held;
}

// Leaves fixedName_ empty, so Path() takes the given path as final and looks nothing up.
Result<HoldFile> HoldFile::Create(const std::string& path) {
    HoldFile file(-1, path);
    if (Status created = file.CreateNow(); !created) {
        return created.GetFailure();
    }
    return file;
}

// Touches no file: the prefix waits in path_ until Path() is first asked and turns it into the
// full path.
HoldFile HoldFile::Deferred(const std::string& prefix, const std::string& fixedName) {
    HoldFile file(-1, prefix);
    file.fixedName_ = fixedName;
    file.deferred_ = true;
    return file;
}

// The first call on a deferred file swaps the prefix in path_ for the path found and clears
// fixedName_, so the lookup happens once and later calls give the same name. Both members are
// mutable for this.
const std::string& HoldFile::Path() const {
    if (!fixedName_.empty()) {
        path_ = FindDataFile(path_, fixedName_);
        fixedName_.clear();
    }
    return path_;
}

Status HoldFile::CreateNow() {
    // Cleared before any step can fail, so a failed creation is not tried again: the object then
    // counts as closed and Append reports NotOpen.
    deferred_ = false;
    const std::string& path = Path();
    // A symbolic or hard link planted under the name would have the truncation and the
    // records land in a file elsewhere: the link goes, the file it names stays.
    struct stat facts {};
    // lstat describes a symbolic link itself, not its target. When it fails, as for a name that
    // does not exist yet, the open below decides.
    if (::lstat(path.c_str(), &facts) == 0 &&
        (S_ISLNK(facts.st_mode) || (S_ISREG(facts.st_mode) && facts.st_nlink > 1))) {
        if (::unlink(path.c_str()) != 0) {
            return HoldFileFailure("Cannot replace the link at the hold file", path, errno);
        }
    }
    // O_TRUNC is left out because the file must be checked before it is emptied. O_NOFOLLOW makes
    // the open fail if a symbolic link has taken the name since the lstat, and O_CLOEXEC keeps the
    // descriptor from a program started later, such as the calendar.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        return HoldFileFailure("Cannot create the hold file", path, errno);
    }
    // Emptied only once it is known to be the data directory's own file, and only when it
    // has content: ext4 writes a truncated file out to disk as it is closed, a wait that a
    // new file is spared.
    int error = 0;
    // Asks about the open descriptor, not the name, so the answer concerns the very file that will
    // be written.
    if (::fstat(descriptor, &facts) != 0 || (S_ISREG(facts.st_mode) && facts.st_nlink > 1)) {
        error = EMLINK;
    } else if (S_ISREG(facts.st_mode) && facts.st_size > 0 && ::ftruncate(descriptor, 0) != 0) {
        // Kept now, since the close below may change errno.
        error = errno;
    }
    if (error != 0) {
        ::close(descriptor);
        return HoldFileFailure("Cannot create the hold file", path, error);
    }
    // Set last: on the failure paths above it is still -1, so the destructor does not close the
    // descriptor a second time.
    descriptor_ = descriptor;
    return {};
}

// The source is left with descriptor -1 and deferred_ false, so its destructor closes nothing and
// the descriptor has one owner.
HoldFile::HoldFile(HoldFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      deferred_(std::exchange(other.deferred_, false)),
      path_(std::move(other.path_)),
      fixedName_(std::move(other.fixedName_)),
      count_(std::exchange(other.count_, 0)),
      written_(std::exchange(other.written_, 0)),
      pending_(std::move(other.pending_)) {}

HoldFile& HoldFile::operator=(HoldFile&& other) noexcept {
    if (this != &other) {
        // Writes this object's own waiting records to its open file before the members are
        // replaced. Without the self-check above, a move onto itself would close the file it
        // should keep.
        Close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        deferred_ = std::exchange(other.deferred_, false);
        path_ = std::move(other.path_);
        fixedName_ = std::move(other.fixedName_);
        count_ = std::exchange(other.count_, 0);
        written_ = std::exchange(other.written_, 0);
        pending_ = std::move(other.pending_);
    }
    return *this;
}

HoldFile::~HoldFile() {
    Close();
}

// A deferred file that was never created stays uncreated and its waiting records are not written.
// Afterwards Append and Read report NotOpen, and a second Close does nothing.
void HoldFile::Close() {
    deferred_ = false;
    if (descriptor_ >= 0) {
        // Closing cannot report; the callers that care flush first.
        [[maybe_unused]] const Status flushed = Flush();
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

Status HoldFile::Append(const HeldEvent& held) {
    if (!Writable()) {
        return NotOpen(Path());
    }
    const HeldEventBytes bytes = EncodeHeldEvent(held);
    pending_.append(bytes.data(), bytes.size());
    ++count_;
    // With the file created, record 485 brings pending_ to 65,475 bytes and sets off a write.
    // Flush clears deferred_, so the larger limit applies until the first write and the batch
    // limit after it. A failure returned here concerns the whole batch, not just this record.
    if (pending_.size() >= (deferred_ ? kDeferredBytes : kBatchBytes)) {
        return Flush();
    }
    return {};
}

// The size must be a multiple of 135 and is not checked: 270 bytes count as 2 records, but 300
// would also count as 2 and the 30 left over would shift the records after them.
Status HoldFile::AppendEncoded(std::string_view records) {
    if (!Writable()) {
        return NotOpen(Path());
    }
    pending_.append(records);
    count_ += static_cast<int>(records.size() / kHeldEventSize);
    if (pending_.size() >= (deferred_ ? kDeferredBytes : kBatchBytes)) {
        return Flush();
    }
    return {};
}

void HoldFile::ReserveDeferredRecords() {
    if (deferred_) {
        // The allocation is a mapping of its own, whose pages come in as records land.
        pending_.reserve(kDeferredBytes + kBatchBytes);
    }
}

Status HoldFile::Flush() {
    // Comes before the test for waiting records, so flushing a deferred file creates it even when
    // it holds none. If creation fails, count_ returns to written_, still 0 for such a file.
    if (deferred_) {
        if (Status created = CreateNow(); !created) {
            count_ = written_;
            pending_.clear();
            return created;
        }
    }
    if (descriptor_ < 0 || pending_.empty()) {
        return {};
    }
    // The first byte after the records already written: with 485 written, 65,475.
    const off_t start = static_cast<off_t>(written_) * static_cast<off_t>(kHeldEventSize);
    std::size_t done = 0;
    while (done < pending_.size()) {
        // pwrite may take fewer bytes than offered, so the loop goes on from `done`. Bytes left by
        // a failed flush lie beyond written_ and are overwritten by the next one, which starts at
        // the same offset.
        const ssize_t result = ::pwrite(descriptor_, pending_.data() + done, pending_.size() - done,
                                        start + static_cast<off_t>(done));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        // A result of zero sets no errno, so it is reported as a full disk; carrying on instead
        // could loop for ever.
        if (result <= 0) {
            const int error = result < 0 ? errno : ENOSPC;
            // What was not written is not in the file.
            count_ = written_;
            pending_.clear();
            return HoldFileFailure("Cannot write the hold file", Path(), error);
        }
        done += static_cast<std::size_t>(result);
    }
    written_ = count_;
    pending_.clear();
    return {};
}

Result<HeldEvent> HoldFile::Read(int number) {
    if (!Writable()) {
        return NotOpen(Path());
    }
    // Keeps the offsets computed below within pending_ or the written part of the file.
    if (number < 1 || number > count_) {
        return Failure{"The hold file " + MessageText(Path()) + " has no record " +
                       std::to_string(number)};
    }
    HeldEventBytes bytes{};
    // With 485 records written, number 487 is at index 1 of pending_, byte 135.
    if (number > written_) {
        const std::size_t at = static_cast<std::size_t>(number - written_ - 1) * kHeldEventSize;
        std::memcpy(bytes.data(), pending_.data() + at, bytes.size());
        return DecodeHeldEvent(bytes);
    }
    const off_t start = static_cast<off_t>(number - 1) * static_cast<off_t>(kHeldEventSize);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t result = ::pread(descriptor_, bytes.data() + done, bytes.size() - done,
                                       start + static_cast<off_t>(done));
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return HoldFileFailure("Cannot read the hold file", Path(), errno);
        }
        // End of file inside a record that was counted as written. Without this test `done` would
        // stop growing and the loop would not end.
        if (result == 0) {
            return Failure{"The hold file " + MessageText(Path()) + " was cut short"};
        }
        done += static_cast<std::size_t>(result);
    }
    return DecodeHeldEvent(bytes);
}

void RemoveHoldFile(const std::string& path) {
    ::unlink(path.c_str());
}

}  // namespace tallimo::notice
