/*
 * Checks the hold file: the exact bytes of a record, and how HoldFile creates, fills, flushes,
 * reads and replaces the file on disk. Encoding is tested by itself first; the file tests then
 * compare the disk contents with encoded records, in a temporary directory of their own. Create
 * makes the file at once, while Deferred keeps records in memory until a flush or a size limit.
 * Records are numbered from 1 and can be read before they are flushed. The helpers Created and At
 * unwrap results, so a failure there ends the test with its reason.
 */
#include "notice/hold_file.h"
#include "support/temp_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace tallimo::notice {
namespace {

std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string Bytes(const HeldEventBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Sets texts shorter than their fields and a negative number, so that both the padding and the
// sign show up in the bytes.
HeldEvent Sample() {
    HeldEvent held;
    held.dateText = " 34705";
    held.month = 2;
    held.day = 29;
    held.year = 95;
    held.daysUntil = 258;  // 0x0102: shows the byte order
    held.title = "Mother's birthday";
    held.eventType = "Birthday";
    held.noticeDays = -1;
    held.notifyWord = "WEEKLY";
    return held;
}

TEST(HeldEventRecord, IsByteExact) {
    // The fields follow each other without gaps: 6 + 4 * 2 + 100 + 11 + 2 + 8 = 135 bytes. Numbers
    // take two bytes, low byte first, so 258 is 02 01 and -1 is ff ff. The strings holding a zero
    // byte need an explicit length, or they would end at it.
    const std::string expected = std::string(" 34705") + std::string("\x02\x00", 2) +
                                 std::string("\x1d\x00", 2) + std::string("\x5f\x00", 2) +
                                 std::string("\x02\x01", 2) + Padded("Mother's birthday", 100) +
                                 Padded("Birthday", 11) + std::string("\xff\xff", 2) + "WEEKLY  ";
    ASSERT_EQ(expected.size(), 135u);
    EXPECT_EQ(Bytes(EncodeHeldEvent(Sample())), expected);
}

TEST(HeldEventRecord, TextsAreCutToTheirWidths) {
    HeldEvent held = Sample();
    held.dateText = " 2";
    // 101 characters, one too many: the b is the 100th and stays, the c is cut. The type and the
    // notify word are one over their widths as well, while the short date is filled with blanks.
    held.title = std::string(99, 'a') + "bc";
    held.eventType = "Maintenance!";
    held.notifyWord = "MONTHLYXX";
    const std::string bytes = Bytes(EncodeHeldEvent(held));
    EXPECT_EQ(bytes.substr(0, 6), " 2    ");
    EXPECT_EQ(bytes.substr(14, 100), std::string(99, 'a') + "b");
    EXPECT_EQ(bytes.substr(114, 11), "Maintenance");
    EXPECT_EQ(bytes.substr(127, 8), "MONTHLYX");
}

TEST(HeldEventRecord, DecodesWhatWasEncoded) {
    HeldEvent held = Sample();
    // The two ends of the 16-bit range show that the sign survives the round trip.
    held.month = -32768;
    held.daysUntil = 32767;
    // Decoding gives back fields at their full width, so the texts are padded first; otherwise the
    // comparison would fail on blanks alone. The blank after \x01 is needed too, as the b of bytes
    // would be read as another hex digit.
    held.title = Padded("\xAD\x01 bytes of CP437 \xFE", 100);
    held.dateText = Padded(held.dateText, 6);
    held.eventType = Padded(held.eventType, 11);
    held.notifyWord = Padded(held.notifyWord, 8);
    EXPECT_EQ(DecodeHeldEvent(EncodeHeldEvent(held)), held);
}

class HoldFileTest : public ::testing::Test {
  protected:
    std::string PathOf(const std::string& name) const { return (directory_ / name).string(); }

    // Reads the raw bytes with no newline translation or skipped blanks. A file that cannot be
    // opened gives an empty string as well, so its existence has to be tested separately.
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    tallimo::testing::TempDirectory temp_;
    // Initialised from temp_, so it must stay declared after it.
    std::filesystem::path directory_{temp_.Path()};
};

// The file created, or the test stops with the reason.
HoldFile Created(const std::string& path) {
    Result<HoldFile> file = HoldFile::Create(path);
    if (!file) {
        // The ASSERT macros cannot be used in a function that returns a value. An exception ends
        // the test as well, and GoogleTest reports its text.
        throw std::runtime_error(file.Error());
    }
    return std::move(*file);
}

// Record `number`, or the test stops with the reason.
HeldEvent At(HoldFile& file, int number) {
    Result<HeldEvent> held = file.Read(number);
    if (!held) {
        throw std::runtime_error(held.Error());
    }
    return *held;
}

TEST_F(HoldFileTest, RecordsFollowEachOtherAndReadBackByNumber) {
    const std::string path = PathOf("HldEvent.Dat");
    HoldFile file = Created(path);
    HeldEvent first = Sample();
    HeldEvent second = Sample();
    second.title = "Second";
    second.daysUntil = 7;
    EXPECT_TRUE(file.Append(first));
    EXPECT_TRUE(file.Append(second));
    EXPECT_EQ(file.Count(), 2);
    // Read before the flush and out of order: records still on their way to the disk must be found
    // too.
    EXPECT_EQ(At(file, 2).title, Padded("Second", 100));
    EXPECT_EQ(At(file, 2).daysUntil, 7);
    EXPECT_EQ(At(file, 1).title, Padded(first.title, 100));
    EXPECT_TRUE(file.Flush());
    // The file is the bare records one after the other, with no header, so record 2 starts at byte
    // 135.
    EXPECT_EQ(Contents(path), Bytes(EncodeHeldEvent(first)) + Bytes(EncodeHeldEvent(second)));
}

// The scan's records wait in memory until the window is up: the file (and the one it
// replaces, found whatever its letter case) is touched only by the first write, and a file
// never written is never made.
TEST_F(HoldFileTest, ADeferredFileIsCreatedByItsFirstWriteOnly) {
    const std::string path = PathOf("HLDEVENT.DAT");
    const std::string stale(1000, 'z');
    std::ofstream(path) << stale;
    // PathOf of an empty name yields the directory with its closing separator, the form in which
    // Deferred is given it here.
    HoldFile file = HoldFile::Deferred(PathOf(""), "HldEvent.Dat");
    HeldEvent second = Sample();
    second.title = "Second";
    EXPECT_TRUE(file.Append(Sample()));
    EXPECT_TRUE(file.Append(second));
    EXPECT_EQ(At(file, 2).title, Padded("Second", 100));
    // Two appends and a read have left the old file untouched.
    EXPECT_EQ(Contents(path), stale);
    EXPECT_TRUE(file.Flush());
    EXPECT_EQ(Contents(path), Bytes(EncodeHeldEvent(Sample())) + Bytes(EncodeHeldEvent(second)));
    EXPECT_EQ(At(file, 1).title, Padded(Sample().title, 100));  // now from the file
    // The file keeps the upper-case name found on disk, not the spelling handed to Deferred.
    EXPECT_EQ(file.Path(), path);

    const std::string unwritten = PathOf("Unwritten.Dat");
    HoldFile never = HoldFile::Deferred(PathOf(""), "Unwritten.Dat");
    EXPECT_TRUE(never.Append(Sample()));
    // Closing without a flush drops the held record instead of writing it.
    never.Close();
    EXPECT_FALSE(std::filesystem::exists(unwritten));

    // Flushed with nothing held, it is there and empty, as a scan of no due events leaves it.
    HoldFile empty = HoldFile::Deferred(PathOf(""), "HldEvent.Dat");
    EXPECT_TRUE(empty.Flush());
    EXPECT_EQ(Contents(path), "");
}

// Memory stays bounded whatever the number of due events: past some 4 MiB the records go to
// the file as they come.
TEST_F(HoldFileTest, ADeferredFileIsCreatedOnceItsRecordsPassTheirLimit) {
    const std::string path = PathOf("HldEvent.Dat");
    HoldFile file = HoldFile::Deferred(PathOf(""), "HldEvent.Dat");
    HeldEvent held = Sample();
    int appended = 0;
    // The second condition ends the loop if the file never appears. At 135 bytes a record, 4 MiB
    // is passed at about 31,069 records, between the 20,000 and the 40,000 allowed here.
    while (!std::filesystem::exists(path) && appended < 40000) {
        // The number still fits 16 bits at that limit; past 32,767 it would wrap and the last
        // check would no longer hold.
        held.daysUntil = static_cast<std::int16_t>(appended++);
        ASSERT_TRUE(file.Append(held));
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << "still in memory after " << appended;
    EXPECT_GT(appended, 20000);  // not a record at a time
    // The append that creates the file writes out all the records held so far, its own included.
    EXPECT_EQ(Contents(path).size(), static_cast<std::size_t>(appended) * 135);
    EXPECT_EQ(At(file, appended).daysUntil, appended - 1);
}

TEST_F(HoldFileTest, ADeferredFileThatCannotBeCreatedFailsAtTheWriteAndHoldsNothing) {
    const std::string path = PathOf("no such directory/HldEvent.Dat");
    HoldFile file = HoldFile::Deferred(PathOf("no such directory/"), "HldEvent.Dat");
    // Succeeds although the directory is missing, since nothing touches the disk yet; the error
    // comes with the flush.
    EXPECT_TRUE(file.Append(Sample()));
    const Status flushed = file.Flush();
    ASSERT_FALSE(flushed) << "created " << path;
    EXPECT_NE(flushed.Error().find("Cannot create the hold file"), std::string::npos)
        << flushed.Error();
    EXPECT_NE(flushed.Error().find(path), std::string::npos) << flushed.Error();
    // The record that could not be written is given up, not kept for another try.
    EXPECT_EQ(file.Count(), 0);
    EXPECT_FALSE(file.Read(1));
}

TEST_F(HoldFileTest, CreateReplacesAnOldFile) {
    const std::string path = PathOf("HldEvent.Dat");
    // Longer than the 135 bytes written next, so a file that was not emptied would show leftover
    // z's.
    std::ofstream(path) << std::string(1000, 'z');
    HoldFile file = Created(path);
    EXPECT_TRUE(file.Append(Sample()));
    file.Close();
    EXPECT_EQ(Contents(path), Bytes(EncodeHeldEvent(Sample())));
}

// A link planted in the data directory must not make the scan overwrite a file elsewhere.
TEST_F(HoldFileTest, CreateReplacesAPlantedLinkNotTheFileItNames) {
    const std::string outside = PathOf("outside.txt");
    const std::string path = PathOf("HldEvent.Dat");
    for (const bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        std::ofstream(outside) << "precious";
        // Clears the file left by the first round, since a link cannot be made over an existing
        // name. When nothing is there, this does nothing.
        std::filesystem::remove(path);
        if (symbolic) {
            std::filesystem::create_symlink(outside, path);
        } else {
            std::filesystem::create_hard_link(outside, path);
        }
        HoldFile file = Created(path);
        EXPECT_TRUE(file.Append(Sample()));
        file.Close();
        EXPECT_EQ(Contents(outside), "precious");
        // Each check tells for one kind of link: a hard link is not a symlink anyway, but would
        // leave a count of 2, and the count of a symlink would be that of the file it names.
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_EQ(std::filesystem::hard_link_count(path), 1u);
        EXPECT_EQ(Contents(path), Bytes(EncodeHeldEvent(Sample())));
    }
}

TEST_F(HoldFileTest, ManyRecordsAreWrittenInBatchesAndAllArrive) {
    const std::string path = PathOf("HldEvent.Dat");
    HoldFile file = Created(path);
    HeldEvent held = Sample();
    for (int i = 0; i < 2000; ++i) {
        held.daysUntil = static_cast<std::int16_t>(i);
        EXPECT_TRUE(file.Append(held));
    }
    // Record numbers start at 1 and i at 0, so record 1235 holds 1234. The reads come between
    // appending and closing, when a last batch may not be on disk yet.
    EXPECT_EQ(At(file, 1235).daysUntil, 1234);
    EXPECT_EQ(At(file, 2000).daysUntil, 1999);
    file.Close();
    EXPECT_EQ(Contents(path).size(), 2000u * 135);
}

TEST_F(HoldFileTest, ReadingARecordThatIsNotThereFails) {
    HoldFile file = Created(PathOf("HldEvent.Dat"));
    EXPECT_TRUE(file.Append(Sample()));
    // With one record in the file, these are the numbers just below and just above the valid
    // range.
    for (const int number : {0, 2}) {
        const Result<HeldEvent> held = file.Read(number);
        ASSERT_FALSE(held) << number;
        EXPECT_NE(held.Error().find("has no record " + std::to_string(number)), std::string::npos)
            << held.Error();
    }
}

TEST_F(HoldFileTest, CreateInAMissingDirectoryNamesTheFileAndTheReason) {
    const std::string path = PathOf("no such directory/HldEvent.Dat");
    const Result<HoldFile> file = HoldFile::Create(path);
    ASSERT_FALSE(file) << "created " << path;
    EXPECT_NE(file.Error().find(path), std::string::npos) << file.Error();
    EXPECT_NE(file.Error().find("No such file or directory"), std::string::npos) << file.Error();
}

TEST_F(HoldFileTest, AFullDiskIsAnErrorNotASilentLoss) {
    // On Linux every write to this device fails as on a full disk.
    HoldFile file = Created("/dev/full");
    const Status appended = file.Append(Sample());
    // Append may only buffer the record, so the error may come from it or from the flush; either
    // will do, but it must come.
    const Status flushed = appended ? file.Flush() : appended;
    ASSERT_FALSE(flushed) << "wrote to a full device";
    EXPECT_NE(flushed.Error().find("No space left"), std::string::npos) << flushed.Error();
    EXPECT_EQ(file.Count(), 0);
}

TEST_F(HoldFileTest, RemoveDeletesTheFile) {
    const std::string path = PathOf("HldEvent.Dat");
    // The HoldFile is a temporary and is gone at the end of this statement, before the file is
    // removed.
    EXPECT_TRUE(Created(path).Append(Sample()));
    RemoveHoldFile(path);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tallimo::notice
