#include "core/event_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo::core {
namespace {

// What a reading in pieces handed over, in the same form as EventsThenSkipped.
struct PiecesSeen {
    bool exists = false;
    std::vector<std::string> seen;
};

PiecesSeen InPieces(const std::string& prefix, std::size_t pieceSize, int threads,
                    std::size_t slotCount) {
    std::vector<std::vector<std::string>> slots(slotCount);
    std::vector<std::string> events;
    EventFileReading reading;
    reading.threads = threads;
    reading.slots = slotCount;
    reading.smallestPiece = pieceSize;
    reading.largestPiece = pieceSize;
    reading.bytesPerThread = 1;
    reading.onEvent = [&slots](std::size_t slot, const EventLineView& view) {
        slots.at(slot).emplace_back(view.title);
    };
    reading.onPieceRead = [&](std::size_t slot) {
        events.insert(events.end(), slots.at(slot).begin(), slots.at(slot).end());
        slots.at(slot).clear();
    };
    const Result<EventFile> read = ReadEventFile(prefix, reading);
    EXPECT_TRUE(read) << read.Error();
    if (!read) {
        return {};
    }
    PiecesSeen result{read->exists, events};
    for (const SkippedLine& skipped : read->skippedLines) {
        result.seen.push_back(std::to_string(skipped.lineNumber) + ":" + skipped.text);
    }
    return result;
}

// What one pass over the whole file hands over: the event titles in order, then the
// skipped lines as their number and text.
std::vector<std::string> EventsThenSkipped(std::string_view bytes) {
    std::vector<std::string> events;
    std::vector<std::string> skipped;
    ForEachEventLine(
        bytes, [&events](const EventLineView& view) { events.emplace_back(view.title); },
        [&skipped](SkippedLine line) {
            skipped.push_back(std::to_string(line.lineNumber) + ":" + line.text);
        });
    events.insert(events.end(), skipped.begin(), skipped.end());
    return events;
}

std::string Line(const std::string& title) {
    return test::EventLine({2461032, 12, 22, 2026, 1, title, "Work", "1", "Once"});
}

std::string WithoutLineEnd(std::string line) {
    line.resize(line.size() - 2);
    return line;
}

// Every cut of the file into pieces, read by one thread or several, hands over what one pass
// over the whole file does: lines split between pieces, a CR LF cut between its two bytes, a
// skipped line in a later piece, blank lines, a last line without its line end, and a Ctrl+Z
// that ends the file with pieces after it.
TEST(ReadEventFile, EveryCutReadsAsOnePass) {
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"CrLfLines", Line("a") + Line("bb") + Line("ccc") + Line("dddd")},
        {"LfOnlyAndBlankLines",
         "\n" + Line("a") + "  \r\n" + WithoutLineEnd(Line("b")) + "\n\n" + Line("c")},
        {"SkippedLineLater",
         Line("a") + Line("b") + "2461032,12,\"broken\r\n" + Line("c") + "also broken\r\n"},
        {"NoFinalLineEnd", Line("a") + Line("b") + WithoutLineEnd(Line("c"))},
        {"NoFinalLineEndSkipped", Line("a") + "broken"},
        {"CtrlZEndsTheFile", Line("a") + Line("b") + "\x1a" + Line("after") + "broken\r\n"},
        {"OneLine", WithoutLineEnd(Line("only"))},
        {"Empty", ""},
    };
    for (const auto& file : files) {
        testing::TempDirectory directory;
        directory.Write("Tal_Evnt.dat", file.bytes);
        const std::vector<std::string> expected = EventsThenSkipped(file.bytes);
        for (std::size_t pieceSize = 1; pieceSize <= file.bytes.size() + 1; ++pieceSize) {
            for (const int threads : {1, 3}) {
                for (const std::size_t slots : {std::size_t{1}, std::size_t{4}}) {
                    SCOPED_TRACE(std::string(file.name) + " pieces of " +
                                 std::to_string(pieceSize) + ", threads " +
                                 std::to_string(threads) + ", slots " + std::to_string(slots));
                    const PiecesSeen read = InPieces(directory.Prefix(), pieceSize, threads, slots);
                    EXPECT_TRUE(read.exists);
                    ASSERT_EQ(read.seen, expected);
                }
            }
        }
    }
}

// A line longer than a read, in the middle of pieces far smaller than it.
TEST(ReadEventFile, ALineLongerThanAReadStaysWhole) {
    const std::string longTitle(300 * 1024, 'x');
    const std::string bytes = Line("a") + Line(longTitle) + Line("c");
    testing::TempDirectory directory;
    directory.Write("Tal_Evnt.dat", bytes);
    for (const std::size_t pieceSize : {std::size_t{50}, std::size_t{100000}, bytes.size()}) {
        SCOPED_TRACE(pieceSize);
        EXPECT_EQ(InPieces(directory.Prefix(), pieceSize, 3, 4).seen, EventsThenSkipped(bytes));
    }
}

// The snapshot's digest tells a save whether the file changed under it: any cut of the same
// bytes gives one value, and an edit that keeps the size (one byte, two lines swapped) gives
// another.
TEST(EventFileDigest, SameBytesOneValueEveryEditAnother) {
    const std::string bytes = Line("first") + Line("second") + Line("third");
    const std::uint64_t whole = EventFileDigest(bytes);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        for (std::size_t second = cut; second <= bytes.size(); second += 7) {
            EventFileDigester digester;
            digester.Add(std::string_view(bytes).substr(0, cut));
            digester.Add(std::string_view(bytes).substr(cut, second - cut));
            digester.Add(std::string_view(bytes).substr(second));
            ASSERT_EQ(digester.Value(), whole) << "cut at " << cut << " and " << second;
        }
    }
    std::string oneByte = bytes;
    oneByte[bytes.size() / 2] ^= 1;
    const std::string swapped = Line("second") + Line("first") + Line("third");
    ASSERT_EQ(swapped.size(), bytes.size());
    for (const std::string& edited : {oneByte, swapped, bytes.substr(1), bytes + " "}) {
        EXPECT_NE(EventFileDigest(edited), whole) << edited;
    }
    EXPECT_EQ(EventFileDigester().Value(), EventFileDigest(""));
}

// What a save compares and what a second pass reads: the snapshot is of every byte of the
// file, also past a Ctrl+Z that ends its lines and past a read's size, whether the bytes are
// kept or not (and whatever threads were asked for); kept bytes are the file's; the records
// are those of one pass, on one thread or several.
TEST(ReadEventFile, SnapshotKeptBytesAndRecordsAreTheWholeFiles) {
    std::string many;
    for (int i = 0; i < 8000; ++i) {
        many += Line("event " + std::to_string(i));
    }
    ASSERT_GT(many.size(), 256u * 1024);
    const std::string files[] = {
        Line("a") + "broken\r\n" + Line("b"),
        Line("a") + "\x1a" + Line("after the end") + "more bytes",
        many + "\x1a" + many,
        many,
    };
    for (const std::string& bytes : files) {
        testing::TempDirectory directory;
        directory.Write("Tal_Evnt.dat", bytes);
        const std::vector<std::string> expected = EventsThenSkipped(bytes);
        for (const bool keep : {false, true}) {
            for (const bool snapshot : {false, true}) {
                for (const int threads : {1, 3}) {
                    SCOPED_TRACE(std::to_string(bytes.size()) + " bytes, kept " +
                                 std::to_string(keep) + ", snapshot " + std::to_string(snapshot) +
                                 ", threads " + std::to_string(threads));
                    std::vector<std::string> seen;
                    std::uint64_t sizeAsked = 0;
                    EventFileReading reading;
                    reading.snapshot = snapshot;
                    reading.records = true;
                    reading.threads = threads;
                    reading.slots = 1;
                    reading.smallestPiece = 1000;
                    reading.largestPiece = 1000;
                    reading.bytesPerThread = 1;
                    reading.keepBytes = [&](std::uint64_t size) {
                        sizeAsked = size;
                        return keep;
                    };
                    const Result<EventFile> read = ReadEventFile(directory.Prefix(), reading);
                    ASSERT_TRUE(read) << read.Error();
                    EXPECT_EQ(sizeAsked, bytes.size());
                    EXPECT_EQ(read->source,
                              snapshot ? SnapshotOf(true, bytes) : EventFileSnapshot{});
                    EXPECT_EQ(read->bytes, keep ? bytes : "");
                    std::vector<std::string> titles;
                    for (const EventRecord& record : read->records) {
                        titles.push_back(record.title);
                    }
                    for (const SkippedLine& skipped : read->skippedLines) {
                        titles.push_back(std::to_string(skipped.lineNumber) + ":" + skipped.text);
                    }
                    ASSERT_EQ(titles, expected);
                }
            }
        }
    }
}

// An event file that is no regular file (a pipe) has no size to go by: its bytes are kept
// whole all the same, as the sync rewrites the file from them.
TEST(ReadEventFile, APipesBytesAreKeptWhole) {
    testing::TempDirectory directory;
    const std::string bytes = Line("a") + "broken\r\n" + Line("b");
    ASSERT_EQ(::mkfifo(directory.File("Tal_Evnt.dat").c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(directory.File("Tal_Evnt.dat")) << bytes; });
    EventFileReading reading;
    reading.snapshot = true;
    std::uint64_t sizeAsked = 1;
    reading.keepBytes = [&sizeAsked](std::uint64_t size) {
        sizeAsked = size;
        return true;
    };
    std::vector<std::string> titles;
    reading.onEvent = [&titles](std::size_t, const EventLineView& view) {
        titles.emplace_back(view.title);
    };
    const Result<EventFile> read = ReadEventFile(directory.Prefix(), reading);
    writer.join();
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(sizeAsked, 0u);
    EXPECT_EQ(read->bytes, bytes);
    EXPECT_EQ(read->source, SnapshotOf(true, bytes));
    EXPECT_EQ(titles, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(read->skippedLines.size(), 1u);
    EXPECT_EQ(read->skippedLines[0].lineNumber, 2);
}

TEST(ReadEventFile, MissingAndUnreadableFiles) {
    testing::TempDirectory directory;
    EventFileReading reading;
    reading.snapshot = true;
    bool asked = false;
    reading.keepBytes = [&asked](std::uint64_t) {
        asked = true;
        return true;
    };
    const Result<EventFile> missing = ReadEventFile(directory.Prefix(), reading);
    ASSERT_TRUE(missing) << missing.Error();
    EXPECT_FALSE(missing->exists);
    EXPECT_EQ(missing->source, EventFileSnapshot{});
    EXPECT_FALSE(asked) << "asked without a file";
    std::filesystem::create_directory(directory.File("Tal_Evnt.dat"));
    for (const bool keep : {false, true}) {
        reading.keepBytes = [keep](std::uint64_t) { return keep; };
        const Result<EventFile> unreadable = ReadEventFile(directory.Prefix(), reading);
        ASSERT_FALSE(unreadable) << keep;
        EXPECT_NE(unreadable.Error().find("Tal_Evnt.dat"), std::string::npos) << unreadable.Error();
    }
}

}  // namespace
}  // namespace tallimo::core
