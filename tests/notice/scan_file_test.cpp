/*
 * Runs ScanDueEvents on event files written into a temporary directory and checks both the
 * ScanResult and the hold file's bytes on disk. Line builds an event record, ScanFile::Write
 * stores it, Scanned runs the scan for a fixed day, and At reads a held record back through
 * result.holdFile. The scan itself leaves the hold file's name untouched until Flush, so tests
 * that expect records on disk call Flush and Close before Contents. A held record takes 135 bytes,
 * which turns file sizes into record counts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "common/dates.h"
#include "common/event_file.h"
#include "notice/due_scan.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo::notice {
namespace {

// The day number at the head of the record is computed from the same month, day and year, so the
// two cannot disagree.
std::string Line(int month, int day, int year, const std::string& title, const std::string& notice,
                 const std::string& kind, const std::string& type = "Birthday") {
    return tallimo::test::EventLine(
        {JulianDayNumber(year, month, day), month, day, year, 1, title, type, notice, kind});
}

class ScanFile : public ::testing::Test {
  protected:
    std::string Prefix() const { return directory_.string() + "/"; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(directory_ / name, std::ios::binary) << bytes;
    }
    std::string Contents(const std::string& name) const {
        std::ifstream in(directory_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A fixed day keeps the expected day counts true whatever the machine's clock says.
    const std::int32_t today_ = *DateSerial(2026, 12, 22);
    tallimo::testing::TempDirectory temp_;
    std::filesystem::path directory_{temp_.Path()};
};

// The scan's result, or the test stops with the reason.
ScanResult Scanned(const std::string& dataDirectory, std::int32_t today) {
    Result<ScanResult> result = ScanDueEvents(dataDirectory, today);
    if (!result) {
        // ASSERT macros need a function returning void, so this helper throws instead; GoogleTest
        // reports the exception as a failure of the running test.
        throw std::runtime_error(result.Error());
    }
    return std::move(*result);
}

// Record `number` of the hold file, or the test stops with the reason.
HeldEvent At(HoldFile& file, int number) {
    Result<HeldEvent> held = file.Read(number);
    if (!held) {
        throw std::runtime_error(held.Error());
    }
    return *held;
}

TEST_F(ScanFile, MissingEventFileHoldsNothingAndLeavesAnEmptyHoldFile) {
    ScanResult result = Scanned(Prefix(), today_);
    EXPECT_EQ(result.heldCount, 0);
    EXPECT_TRUE(result.eventFileError.empty());
    // Flush creates the file even when there is no record to write.
    EXPECT_TRUE(result.holdFile.Flush());
    EXPECT_TRUE(std::filesystem::exists(directory_ / "HldEvent.Dat"));
    EXPECT_EQ(Contents("HldEvent.Dat"), "");
}

TEST_F(ScanFile, HoldsDueEventsInFileOrderAndSkipsABadLine) {
    // On 12-22, "Second" is 7 days off with 10 days' notice and Ann's birthday 2 days off with 7,
    // so both are held, in file order rather than by nearness. "Past" happened once and is over.
    Write("Tal_Evnt.dat", Line(12, 29, 2026, "Second", "10", "Weekly") + "2461000,12,\"broken\r\n" +
                              Line(12, 24, 1958, "Birthday of Ann", "7", "Yearly") +
                              Line(1, 1, 2026, "Past", "1", "Once"));
    ScanResult result = Scanned(Prefix(), today_);
    EXPECT_EQ(result.skippedLines, 1);
    ASSERT_EQ(result.heldCount, 2);
    EXPECT_EQ(At(result.holdFile, 1).daysUntil, 7);
    EXPECT_EQ(At(result.holdFile, 1).title.substr(0, 6), "Second");
    EXPECT_EQ(At(result.holdFile, 2).daysUntil, 2);
    // A yearly event is held with the year of its coming occurrence, not the 1958 it started in.
    EXPECT_EQ(At(result.holdFile, 2).year, 2026);
    EXPECT_EQ(At(result.holdFile, 2).notifyWord, "YEARLY  ");
    EXPECT_FALSE(std::filesystem::exists(directory_ / "HldEvent.Dat"));  // not before the window
    EXPECT_TRUE(result.holdFile.Flush());
    result.holdFile.Close();
    EXPECT_EQ(Contents("HldEvent.Dat").size(), 2u * 135);
}

// A file of a few MiB is read in pieces on several threads: the hold file must hold, byte for
// byte, the records of one pass over the lines in file order, and the skipped lines keep
// their numbers in the whole file.
TEST_F(ScanFile, ALargeFileHoldsWhatOnePassHolds) {
    const char* const kinds[] = {"Once", "Yearly", "Monthly", "Weekly"};
    std::string bytes;
    for (int i = 0; i < 40000; ++i) {
        // True for i = 5000, 14973, 24946 and 34919, hence the four skipped lines expected below.
        if (i % 9973 == 5000) {
            bytes += "2461032,12,\"broken " + std::to_string(i) + "\r\n";
            continue;
        }
        // Starts over the last years, every notify kind, notice days 1 to 14.
        const CivilDate start = DateFromSerial(today_ - 4000 + (i * 7919) % 4400);
        // The offsets run from 4000 days before today to 399 after it, so events still to come are
        // covered as well as past starts.
        bytes += Line(start.month, start.day, start.year, "Event " + std::to_string(i),
                      std::to_string(1 + i % 14), kinds[i % 4]);
    }
    Write("Tal_Evnt.dat", bytes);
    std::string expected;
    const core::DueCheck check(today_);
    ForEachEventLine(
        bytes, [&](const EventLineView& view) { AppendDueRecords(check, view, expected); },
        [](const SkippedLine&) {});
    ScanResult result = Scanned(Prefix(), today_);
    EXPECT_EQ(result.skippedLines, 4);
    EXPECT_NE(result.skippedNotice.find("line 5001:"), std::string::npos) << result.skippedNotice;
    EXPECT_EQ(result.heldCount, static_cast<int>(expected.size() / 135));
    EXPECT_TRUE(result.holdFile.Flush());
    result.holdFile.Close();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two very large strings.
    EXPECT_TRUE(Contents("HldEvent.Dat") == expected);
}

TEST_F(ScanFile, NamesAreFoundWhateverTheirLetterCase) {
    Write("TAL_EVNT.DAT", Line(12, 22, 2026, "Today", "1", "Once"));
    // These 500 old bytes must be gone afterwards: one record leaves exactly 135.
    Write("HLDEVENT.DAT", std::string(500, 'z'));
    ScanResult result = Scanned(Prefix(), today_);
    EXPECT_EQ(result.heldCount, 1);
    EXPECT_TRUE(result.holdFile.Flush());
    result.holdFile.Close();
    EXPECT_EQ(Contents("HLDEVENT.DAT").size(), 135u);
}

TEST_F(ScanFile, AnUnreadableEventFileIsReportedAndHoldsNothing) {
    // A directory under the file's name exists but cannot be read as a file, unlike a missing
    // file, which gives no error.
    std::filesystem::create_directory(directory_ / "Tal_Evnt.dat");
    ScanResult result = Scanned(Prefix(), today_);
    EXPECT_EQ(result.heldCount, 0);
    EXPECT_NE(result.eventFileError.find("Tal_Evnt.dat"), std::string::npos)
        << result.eventFileError;
}

// The file is made by the first write, so that is where a hold file that cannot be created
// shows.
TEST_F(ScanFile, AHoldFileThatCannotBeCreatedIsAnErrorAtItsFirstWrite) {
    Write("Tal_Evnt.dat", Line(12, 22, 2026, "Today", "1", "Once"));
    std::filesystem::create_directory(directory_ / "HldEvent.Dat");
    ScanResult result = Scanned(Prefix(), today_);
    // The count comes from the scan, so it is right even though the records cannot reach the disk.
    EXPECT_EQ(result.heldCount, 1);
    const Status written = result.holdFile.Flush();
    ASSERT_FALSE(written);
    EXPECT_NE(written.Error().find("HldEvent.Dat"), std::string::npos) << written.Error();
}

}  // namespace
}  // namespace tallimo::notice
