#pragma once
// The hold file: the due occurrences of one run, as fixed 135-byte records that the today's
// events window reads back by number.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/result.h"

namespace tallimo::notice {

inline constexpr const char* kHoldFileName = "HldEvent.Dat";
inline constexpr std::size_t kHeldEventSize = 135;

// One record. Texts are CP437; they are padded with blanks or cut to their widths when the
// record is written, and come back padded.
struct HeldEvent {
    std::string dateText;  // the occurrence's date serial as number text, 6 bytes
    std::int16_t month = 0;
    std::int16_t day = 0;
    std::int16_t year = 0;
    std::int16_t daysUntil = 0;
    std::string title;      // 100 bytes
    std::string eventType;  // 11 bytes
    std::int16_t noticeDays = 0;
    std::string notifyWord;  // 8 bytes

    friend bool operator==(const HeldEvent&, const HeldEvent&) = default;
};

std::ostream& operator<<(std::ostream& os, const HeldEvent& held);

using HeldEventBytes = std::array<char, kHeldEventSize>;

// The record's bytes: texts left-aligned and blank-padded, integers little-endian.
HeldEventBytes EncodeHeldEvent(const HeldEvent& held);
// The same record from texts that stay where they are, so encoding allocates nothing.
struct HeldEventView {
    std::string_view dateText;
    std::int16_t month = 0;
    std::int16_t day = 0;
    std::int16_t year = 0;
    std::int16_t daysUntil = 0;
    std::string_view title;
    std::string_view eventType;
    std::int16_t noticeDays = 0;
    std::string_view notifyWord;
};
HeldEventBytes EncodeHeldEvent(const HeldEventView& held);
// The inverse of EncodeHeldEvent; texts keep their padding.
HeldEvent DecodeHeldEvent(const HeldEventBytes& bytes);

// The open hold file. Move-only; closing is automatic. A failure names the file and the
// reason.
class HoldFile {
  public:
    // Creates the file as new and empty, replacing one of that name.
    static Result<HoldFile> Create(const std::string& path);
    // The file `fixedName` of `prefix` (found as FindDataFile finds it, when first needed),
    // created only by the first write (a Flush, or some 4 MiB of records): until then the
    // records wait in memory, so the first window need not wait for the file system. A
    // file never written is never created.
    static HoldFile Deferred(const std::string& prefix, const std::string& fixedName);

    HoldFile(HoldFile&& other) noexcept;
    HoldFile& operator=(HoldFile&& other) noexcept;
    HoldFile(const HoldFile&) = delete;
    HoldFile& operator=(const HoldFile&) = delete;
    ~HoldFile();

    // Adds the record after the last one. Records are written in batches: a failure to
    // write (a full disk among others) is reported here or at the next Flush, and the
    // records not written are no longer counted.
    Status Append(const HeldEvent& held);
    // Adds records already encoded (EncodeHeldEvent), a whole number of them, in order.
    Status AppendEncoded(std::string_view records);
    // Writes the records not yet written, creating a deferred file first.
    Status Flush();
    // Sets room aside for the records a deferred file keeps in memory, for a scan that may
    // fill it: grown step by step, every step would copy the records into pages new to
    // the process.
    void ReserveDeferredRecords();
    // Record `number`, counted from 1; one not yet written comes from memory.
    Result<HeldEvent> Read(int number);
    int Count() const { return count_; }
    const std::string& Path() const;
    void Close();

  private:
    HoldFile(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
    Status CreateNow();
    bool Writable() const { return descriptor_ >= 0 || deferred_; }

    int descriptor_ = -1;
    bool deferred_ = false;  // to be created by the first write
    // The path, or while fixedName_ is set the data directory's prefix it is found in.
    mutable std::string path_;
    mutable std::string fixedName_;
    int count_ = 0;
    int written_ = 0;      // records already in the file
    std::string pending_;  // the bytes of the records after those
};

// Deletes the hold file if it exists; a failure is ignored (the next run replaces it).
void RemoveHoldFile(const std::string& path);

}  // namespace tallimo::notice
