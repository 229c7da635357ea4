/*
 * Pins how one event becomes a comma-separated text line and comes back, first for single lines
 * and then for whole files. ParseEventLine turns a line into an EventRecord or an error with its
 * reason, and FormatEventLine writes the record out again. ViewEventLine is a second reader that
 * works on the line in place, and its ToRecord result is held against the parser's on fixed,
 * random and exhaustively built lines. The file tests add line splitting, blank lines and the list
 * of skipped lines. The tests share only constants, so they can run in any order.
 */
#include "common/event_file.h"

#include <gtest/gtest.h>

namespace tallimo {
namespace {

// Byte 173, the detail separator, spelled out so fixtures read as they are stored.
#define SEP "\xAD"

// Builds an expected record with its fields in the order the line stores them. The casts narrow to
// 16 bits without a check, so fixtures must stay within -32768 to 32767. Extras are not a
// parameter and keep their default, so a line whose detail field goes on after the third separator
// needs them set separately.
EventRecord Record(std::int32_t dayNumber, int month, int day, int year, int number,
                   std::string title, std::string type, std::string noticeText, double notice,
                   std::string word, NotifyKind kind) {
    EventRecord r;
    r.startDayNumber = dayNumber;
    r.month = static_cast<std::int16_t>(month);
    r.day = static_cast<std::int16_t>(day);
    r.year = static_cast<std::int16_t>(year);
    r.number = static_cast<std::int16_t>(number);
    r.title = std::move(title);
    r.eventType = std::move(type);
    r.noticeDaysText = std::move(noticeText);
    r.noticeDays = notice;
    r.notifyWord = std::move(word);
    r.notifyKind = kind;
    return r;
}

// The record form of kNewYearLine. The two are compared in both directions, so a change to one
// needs the same change in the other.
const EventRecord kNewYear = Record(2449719, 1, 1, 1995, 1, "New Year's Day", "Holiday", "1", 1,
                                    "Yearly", NotifyKind::Yearly);
// SEP has to stay a literal of its own: a hex escape takes every hex digit that follows, so \xAD
// written directly before the 1 would swallow it. Adjacent literals are joined only after their
// escapes are read.
constexpr std::string_view kNewYearLine =
    "2449719,1,1,1995,1,\"New Year's Day\",\"Holiday" SEP "1" SEP "Yearly" SEP "\"\r\n";

TEST(EventLine, ReadsTheWriteForm) {
    // Leaves off the two bytes of the line end, because the parser is given one line without its
    // terminator.
    const auto record = ParseEventLine(kNewYearLine.substr(0, kNewYearLine.size() - 2));
    // An assertion that ends the test, not just an expectation, since the next line dereferences
    // the result and a failed parse holds no record.
    ASSERT_TRUE(record) << record.Error();
    EXPECT_EQ(*record, kNewYear);
}

TEST(EventLine, WritesTheWriteFormByteForByte) {
    EXPECT_EQ(FormatEventLine(kNewYear), kNewYearLine);
    EXPECT_EQ(BuildDetailField("None", "1", "Once"), "None" SEP "1" SEP "Once" SEP);
    // Only two fields differ from the shared record, which shows that the minus sign is written
    // for the 32-bit day number and for the 16-bit number alike.
    EventRecord negative = kNewYear;
    negative.startDayNumber = -5;
    negative.number = -2;
    EXPECT_EQ(FormatEventLine(negative),
              "-5,1,1,1995,-2,\"New Year's Day\",\"Holiday" SEP "1" SEP "Yearly" SEP "\"\r\n");
}

TEST(EventLine, ToleratesBlanksCarriageReturnAndMissingClosingQuote) {
    // Each case departs from the written form in one way or a few, and the first four must still
    // give exactly kNewYear. Blanks around a field are dropped, while a comma inside quotes does
    // not end the title. In the last case three bare separators give empty pieces, a notice of 0
    // and the kind Once.
    const struct {
        std::string_view line;
        EventRecord expected;
    } cases[] = {
        {" 2449719 , 1 ,1, 1995 ,1 , \"New Year's Day\" , \"Holiday" SEP "1" SEP "Yearly" SEP "\" ",
         kNewYear},
        {"2449719,1,1,1995,1,\"New Year's Day\",\"Holiday" SEP "1" SEP "Yearly" SEP "\"\r",
         kNewYear},
        {"2449719,1,1,1995,1,\"New Year's Day\",\"Holiday" SEP "1" SEP "Yearly" SEP, kNewYear},
        {"+2449719,1,1,1995,1,\"New Year's Day\",\"Holiday" SEP "1" SEP "Yearly" SEP "\"",
         kNewYear},
        // A two-digit year stays as read; commas and CP437 bytes inside quotes are text.
        {"2449719,5,10,95,3,\"Tea, cake \x82t\xE9\",\"Soiree" SEP "7" SEP "Once" SEP "\"",
         Record(2449719, 5, 10, 95, 3, "Tea, cake \x82t\xE9", "Soiree", "7", 7, "Once",
                NotifyKind::Once)},
        // An unquoted title is taken as list input takes it.
        {"1,2,3,2000,4,plain title ,\"a" SEP "2" SEP "Monthly" SEP "\"",
         Record(1, 2, 3, 2000, 4, "plain title", "a", "2", 2, "Monthly", NotifyKind::Monthly)},
        {"1,2,3,2000,4,\"\",\"" SEP SEP SEP "\"",
         Record(1, 2, 3, 2000, 4, "", "", "", 0, "", NotifyKind::Once)},
    };
    for (const auto& c : cases) {
        const auto record = ParseEventLine(c.line);
        ASSERT_TRUE(record) << c.line << ": " << record.Error();
        EXPECT_EQ(*record, c.expected) << c.line;
    }
}

// The detail field's pieces as a line's reading splits them.
struct DetailPieces {
    std::string eventType;
    // Kept exactly as written, blanks and words included, so that it can be stored again
    // unchanged. The number beside it is what its start reads as: " 7 " gives 7, "3 days" gives 3,
    // and "abc" or an empty text gives 0.
    std::string noticeDaysText;
    double noticeDays = 0;
    // Also kept as written. The kind is found by comparing the whole word without regard to case,
    // so "mOnThLy" is Monthly, but "Weekly " and " Yearly" with their blanks match nothing and
    // fall back to Once.
    std::string notifyWord;
    NotifyKind notifyKind = NotifyKind::Once;
    // Everything after the third separator, including any separators of its own: "left over"
    // followed by a separator keeps that separator.
    std::string extras;
};

TEST(EventLine, TheDetailFieldSplitsOnItsFirstThreeSeparators) {
    const struct {
        std::string_view detail;
        DetailPieces expected;
    } cases[] = {
        {"Holiday" SEP "1" SEP "Yearly" SEP, {"Holiday", "1", 1, "Yearly", NotifyKind::Yearly, ""}},
        {"Birthday" SEP "" SEP "Once" SEP, {"Birthday", "", 0, "Once", NotifyKind::Once, ""}},
        {"Misc." SEP " 7 " SEP "Weekly " SEP, {"Misc.", " 7 ", 7, "Weekly ", NotifyKind::Once, ""}},
        {"x" SEP "7" SEP "weekly" SEP, {"x", "7", 7, "weekly", NotifyKind::Weekly, ""}},
        {"x" SEP "7" SEP "Weekly" SEP, {"x", "7", 7, "Weekly", NotifyKind::Weekly, ""}},
        {"x" SEP "7" SEP "WEEKLY" SEP, {"x", "7", 7, "WEEKLY", NotifyKind::Weekly, ""}},
        {"x" SEP "7" SEP "mOnThLy" SEP, {"x", "7", 7, "mOnThLy", NotifyKind::Monthly, ""}},
        {"x" SEP "7" SEP "yearly" SEP, {"x", "7", 7, "yearly", NotifyKind::Yearly, ""}},
        {"x" SEP "7" SEP " Yearly" SEP, {"x", "7", 7, " Yearly", NotifyKind::Once, ""}},
        {"x" SEP "7" SEP "Daily" SEP, {"x", "7", 7, "Daily", NotifyKind::Once, ""}},
        {"x" SEP "7" SEP "" SEP, {"x", "7", 7, "", NotifyKind::Once, ""}},
        {"" SEP "2.5" SEP "Once" SEP, {"", "2.5", 2.5, "Once", NotifyKind::Once, ""}},
        {"Work   " SEP "3 days" SEP "Once" SEP "left over" SEP,
         {"Work   ", "3 days", 3, "Once", NotifyKind::Once, "left over" SEP}},
        {"a" SEP "-2" SEP "Once" SEP, {"a", "-2", -2, "Once", NotifyKind::Once, ""}},
        {"a" SEP "abc" SEP "Once" SEP, {"a", "abc", 0, "Once", NotifyKind::Once, ""}},
        {"Maintenance" SEP "14" SEP "Monthly" SEP,
         {"Maintenance", "14", 14, "Monthly", NotifyKind::Monthly, ""}},
        // A missing separator ends its piece at the end of the field; later pieces are empty.
        {"", {"", "", 0, "", NotifyKind::Once, ""}},
        {"None", {"None", "", 0, "", NotifyKind::Once, ""}},
        {"Holiday 1 Yearly", {"Holiday 1 Yearly", "", 0, "", NotifyKind::Once, ""}},
        {"Holiday" SEP "1", {"Holiday", "1", 1, "", NotifyKind::Once, ""}},
        {"Holiday" SEP "1" SEP, {"Holiday", "1", 1, "", NotifyKind::Once, ""}},
        {"Holiday" SEP "1" SEP "Yearly", {"Holiday", "1", 1, "Yearly", NotifyKind::Yearly, ""}},
    };
    for (const auto& c : cases) {
        // The detail field is split only as part of a line, so each case is wrapped in a fixed
        // valid head. Any failure then comes from the detail field.
        const std::string line = "1,2,3,2000,4,\"t\",\"" + std::string(c.detail) + "\"";
        const auto field = ParseEventLine(line);
        ASSERT_TRUE(field) << c.detail << ": " << field.Error();
        EXPECT_EQ(field->eventType, c.expected.eventType) << c.detail;
        EXPECT_EQ(field->noticeDaysText, c.expected.noticeDaysText) << c.detail;
        // Compared exactly, which is sound because the expected values are whole numbers or 2.5,
        // and a double holds these without rounding.
        EXPECT_EQ(field->noticeDays, c.expected.noticeDays) << c.detail;
        EXPECT_EQ(field->notifyWord, c.expected.notifyWord) << c.detail;
        EXPECT_EQ(field->notifyKind, c.expected.notifyKind) << c.detail;
        EXPECT_EQ(field->extras, c.expected.extras) << c.detail;
        // The same line goes through the in-place reader, so every row of the table checks both
        // readers. The line is a named string that lives as long as the view is used.
        const auto view = ViewEventLine(line);
        ASSERT_TRUE(view) << c.detail;
        EXPECT_EQ(view->ToRecord(), *field) << c.detail;
    }
}

// Reading and writing is not byte for byte here: the single piece "None" becomes the event type,
// the others stay empty, and the writer then puts in all three separators.
TEST(EventLine, DetailWithoutSeparatorsIsAValidEvent) {
    const auto record = ParseEventLine("2461172,5,11,2026,5,\"No seps\",\"None\"\r");
    ASSERT_TRUE(record) << record.Error();
    EXPECT_EQ(record->title, "No seps");
    EXPECT_EQ(record->number, 5);
    EXPECT_EQ(record->eventType, "None");
    EXPECT_EQ(record->noticeDaysText, "");
    EXPECT_EQ(record->notifyKind, NotifyKind::Once);
    // Written back, it gets its separators.
    EXPECT_EQ(FormatEventLine(*record),
              "2461172,5,11,2026,5,\"No seps\",\"None" SEP SEP SEP "\"\r\n");
}

// The number only tells equal lines apart: any whole number is read, one past 16 bits
// counted from 1 again after 32767, as the writer numbers positions.
TEST(EventLine, TheNumberFieldTakesAnyWholeNumber) {
    // Values within 16 bits, negative ones included, stay as they are. Beyond that the sign is
    // dropped and the result is (n - 1) mod 32767 + 1: for 40000, 39999 mod 32767 is 7232, which
    // gives 7233, and -40000 gives the same. The 30-digit case is too large for a 64-bit integer,
    // so the reduction cannot rely on converting the whole number first.
    const struct {
        std::string_view number;
        int read;
    } cases[] = {
        {"1", 1},         {"32767", 32767}, {"-32768", -32768},
        {" 7 ", 7},       {"32768", 1},     {"65534", 32767},
        {"65535", 1},     {"40000", 7233},  {"200000", 3398},
        {"-40000", 7233}, {"+40000", 7233}, {"123456789012345678901234567890", 9114},
    };
    for (const auto& c : cases) {
        const std::string line =
            "2449719,1,1,1995," + std::string(c.number) + ",\"t\",\"a" SEP "1" SEP "Once" SEP "\"";
        const auto record = ParseEventLine(line);
        ASSERT_TRUE(record) << line << ": " << record.Error();
        EXPECT_EQ(record->number, c.read) << c.number;
        const auto view = ViewEventLine(line);
        ASSERT_TRUE(view) << line;
        EXPECT_EQ(view->number, c.read) << c.number;
    }
    // Positions follow the same wrap as the numbers read from a line, so 200000 gives 3398 on both
    // paths. The result never becomes 0: 32767 is followed by 1.
    EXPECT_EQ(LineNumberOfPosition(1), 1);
    EXPECT_EQ(LineNumberOfPosition(32767), 32767);
    EXPECT_EQ(LineNumberOfPosition(32768), 1);
    EXPECT_EQ(LineNumberOfPosition(200000), 3398);
}

TEST(EventLine, MalformedLinesAreReportedWithTheirReason) {
    // The reasons are fragments to be found inside the message, so they may stop short, as in "is
    // not". The cases separate a field that is no whole number, one that is too large for its
    // type, and one that is in quotes where a bare number belongs. Quotes inside a title are not
    // escaped: the second quote ends it, and the text after it makes the line malformed.
    const struct {
        std::string_view line;
        std::string_view reason;
    } cases[] = {
        {"", "fewer than seven fields"},
        {"2449719,1,1,1995,1,\"t\"", "fewer than seven fields"},
        {"2449719,1,1,1995,1,\"t\",\"a" SEP "1" SEP "Once" SEP "\",8", "more than seven fields"},
        {"x,1,1,1995,1,\"t\",\"a" SEP "1" SEP "Once" SEP "\"",
         "start day number \"x\" is not a whole number"},
        {"2449719,1,1,19 95,1,\"t\",\"a" SEP "1" SEP "Once" SEP "\"", "year \"19 95\" is not"},
        {"2449719,,1,1995,1,\"t\",\"a" SEP "1" SEP "Once" SEP "\"", "month \"\" is not"},
        {"2449719,1,1.5,1995,1,\"t\",\"a" SEP "1" SEP "Once" SEP "\"", "day \"1.5\" is not"},
        {"2449719,1,1,99999,1,\"t\",\"a" SEP "1" SEP "Once" SEP "\"", "year 99999 is out of range"},
        {"2449719,1,1,1995,3x,\"t\",\"a" SEP "1" SEP "Once" SEP "\"", "number \"3x\" is not"},
        {"2449719,1,1,1995,\"7\",\"t\",\"a" SEP "1" SEP "Once" SEP "\"", "number is in quotes"},
        {"9999999999,1,1,1995,1,\"t\",\"a" SEP "1" SEP "Once" SEP "\"", "out of range"},
        {"2449719,\"1\",1,1995,1,\"t\",\"a" SEP "1" SEP "Once" SEP "\"", "month is in quotes"},
        {"2449719,1,1,1995,1,\"say \"hi\" now\",\"a" SEP "1" SEP "Once" SEP "\"",
         "text follows the closing quote of the title"},
    };
    for (const auto& c : cases) {
        const auto record = ParseEventLine(c.line);
        // Must stop the test when the line was accepted, since the error text is read next and
        // exists only after a failure.
        ASSERT_FALSE(record) << c.line;
        EXPECT_NE(record.Error().find(c.reason), std::string::npos)
            << c.line << " gave: " << record.Error();
    }
}

TEST(EventFile, BadLinesAreSkippedAndHideNoneAfterThem) {
    const std::string bytes =
        "2449719,1,1,1995,1,\"New Year's Day\",\"Holiday" SEP "1" SEP "Yearly" SEP
        "\"\r\n"
        "1,1,1,1995,2,\"open quote, with, commas\r\n"  // line 2: bad
        "2449840,5,2,1995,3,\"LF only\",\"Work" SEP "2" SEP "Once" SEP
        "\"\n"
        "\r\n"         // line 4: blank, passed over
        "garbage\r\n"  // line 5: bad
        "2449841,5,3,95,4,\"last, no line end\",\"Misc." SEP "7" SEP "weekly" SEP "\"";
    const EventFileContents contents = ParseEventFile(bytes);
    ASSERT_EQ(contents.records.size(), 3u);
    EXPECT_EQ(contents.records[0], kNewYear);
    EXPECT_EQ(contents.records[1].title, "LF only");
    EXPECT_EQ(contents.records[1].number, 3);
    EXPECT_EQ(contents.records[2].title, "last, no line end");
    EXPECT_EQ(contents.records[2].year, 95);
    EXPECT_EQ(contents.records[2].notifyKind, NotifyKind::Weekly);
    // The blank line is neither a record nor a skipped line.
    ASSERT_EQ(contents.skippedLines.size(), 2u);
    EXPECT_EQ(contents.skippedLines[0].lineNumber, 2);
    // The text is kept without its line end, so no carriage return is left on it.
    EXPECT_EQ(contents.skippedLines[0].text, "1,1,1,1995,2,\"open quote, with, commas");
    EXPECT_EQ(contents.skippedLines[0].reason, "fewer than seven fields");
    EXPECT_EQ(contents.skippedLines[1].lineNumber, 5);
    EXPECT_EQ(contents.skippedLines[1].text, "garbage");
}

TEST(EventFile, EmptyFilesHoldNoEvents) {
    // None of these may show up as a skipped line either. A file of blanks and line ends, or one
    // with the single byte 0x1A, is empty rather than damaged.
    for (const std::string_view bytes : {"", "\r\n", "\x1a", "  \r\n\r\n"}) {
        const EventFileContents contents = ParseEventFile(bytes);
        EXPECT_TRUE(contents.records.empty()) << '"' << bytes << '"';
        EXPECT_TRUE(contents.skippedLines.empty()) << '"' << bytes << '"';
    }
}

TEST(EventFile, WrittenFileReadsBackUnchanged) {
    // The texts are ones a tidying reader or writer would spoil: trailing blanks in a type, blanks
    // around a notice, a word in mixed case, an empty title. "Weekly " with its blank must come
    // back as Once and keep its blank. The numbers run from 1 to 6 in list order, matching the
    // positions.
    const std::vector<EventRecord> records = {
        kNewYear,
        Record(2449848, 5, 10, 1995, 2, "Mum's birthday, 60!", "Birthday", "7", 7, "Yearly",
               NotifyKind::Yearly),
        Record(2449850, 5, 12, 1995, 3, "Pay rent \x9c", "Personal   ", " 3 ", 3, "Monthly",
               NotifyKind::Monthly),
        Record(2452770, 5, 10, 2003, 4, "", "None", "1", 1, "Once", NotifyKind::Once),
        Record(2452771, 5, 11, 2003, 5, "t", "Work", "", 0, "Weekly ", NotifyKind::Once),
        Record(2452772, 5, 12, 2003, 6, "t", "Work", "0.5", 0.5, "wEEKLY", NotifyKind::Weekly),
    };
    const std::string bytes = FormatEventFile(records);
    const EventFileContents contents = ParseEventFile(bytes);
    EXPECT_TRUE(contents.skippedLines.empty());
    EXPECT_EQ(contents.records, records);
    // And the bytes survive a second pass.
    EXPECT_EQ(FormatEventFile(contents.records), bytes);
}

TEST(EventFile, TextTheLineCannotCarryIsMadeSafe) {
    EventRecord record = kNewYear;
    // The carriage return and the line feed each become one blank, hence the two blanks in the
    // expected title, and double quotes become single ones. Nothing turns them back on reading, so
    // such a title returns changed.
    record.title = "say \"hi\"\r\nnow";
    record.eventType = "a\"b";
    const std::string line = FormatEventLine(record);
    EXPECT_EQ(line, "2449719,1,1,1995,1,\"say 'hi'  now\",\"a'b" SEP "1" SEP "Yearly" SEP "\"\r\n");
    // A second event follows directly, so a line break or quote that slipped through would show as
    // a wrong count or a damaged neighbour.
    const EventFileContents contents = ParseEventFile(line + FormatEventLine(kNewYear));
    ASSERT_EQ(contents.records.size(), 2u);
    EXPECT_EQ(contents.records[0].title, "say 'hi'  now");
    EXPECT_EQ(contents.records[1], kNewYear);
}

}  // namespace
}  // namespace tallimo

namespace tallimo {
namespace {

// The in-place reading must read every line as the line parser does: the same record, or a
// failure for both. Lines mutated at random from written ones reach the
// corners (blanks, quotes, signs, missing fields, long numbers, stray separators).
TEST(EventLineView, AgreesWithTheLineParser) {
    // Starting from nearly valid lines keeps many mutants readable; purely random bytes would
    // almost always fail in both readers and compare nothing. The fifth seed holds the largest
    // 32-bit and 16-bit values, so one changed or added digit can push a field out of range.
    const std::vector<std::string> seeds = {
        std::string(kNewYearLine.substr(0, kNewYearLine.size() - 2)),
        "2460667,12,22,2026,7,\"Dinner, at eight\",\"Soiree" SEP " 7 " SEP "weekly" SEP "\"",
        " 2460667 , 12 ,22,2026,7,\"t\"  ,\"Work" SEP "2.5" SEP "Monthly" SEP "tail\"",
        "2460667,12,22,26,-3,\"\",\"\"",
        "2147483647,32767,32767,32767,32767,\"Largest\",\"Work" SEP "1" SEP "Once" SEP "\"",
        "2460667,12,22,2026,7,\"no closing quote,\"Work" SEP "1" SEP "Once" SEP,
    };
    const std::string alphabet = std::string(",\" \t-+0123456789.eE\r" SEP "aZ", 22);
    std::uint32_t seed = 2026;
    // A small generator with a fixed start, so every run makes the same lines and a failure can be
    // repeated. The unsigned arithmetic wraps by definition. The low eight bits are shifted out
    // because they repeat after short cycles in such a generator. The range must not be 0, as it
    // is a divisor.
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    int agreedRecords = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string line = seeds[next(static_cast<std::uint32_t>(seeds.size()))];
        // Makes one to three edits. The check for an empty line keeps a range of 0 from reaching
        // next.
        for (std::uint32_t edits = 1 + next(3); edits > 0 && !line.empty(); --edits) {
            // Lies below the line's size, so replacing and erasing touch an existing byte, and an
            // insertion goes before one, never after the last.
            const std::size_t at = next(static_cast<std::uint32_t>(line.size()));
            switch (next(3)) {
                case 0:
                    line[at] = alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
                    break;
                case 1:
                    line.erase(at, 1);
                    break;
                default:
                    line.insert(at, 1, alphabet[next(static_cast<std::uint32_t>(alphabet.size()))]);
            }
        }
        const auto view = ViewEventLine(line);
        const auto parsed = ParseEventLine(line);
        // The readers must first agree on whether the line is valid; records are compared only
        // when both have one.
        ASSERT_EQ(view.has_value(), static_cast<bool>(parsed)) << line;
        if (view) {
            ASSERT_EQ(view->ToRecord(), *parsed) << line;
            ++agreedRecords;
        }
    }
    // Both outcomes must have been reached for the comparison to mean anything.
    EXPECT_GT(agreedRecords, 1000);
    // With 20000 rounds, the two bounds demand more than 1000 lines read by both and more than
    // 1000 refused by both.
    EXPECT_LT(agreedRecords, 19000);
}

// The in-place reading searches the title and the detail field eight bytes at a time, so
// where a separator or a quote stands against those eight-byte steps must not matter: every
// short detail field with up to three separators anywhere, and every short title with a
// stray quote anywhere, reads as the line parser reads it.
TEST(EventLineView, AgreesWithTheLineParserWhereverTheSeparatorsAndQuotesStand) {
    const std::string head = "2460667,12,22,2026,7,";
    // Nineteen bytes cover two full eight-byte steps and a rest of three, so a separator or quote
    // can fall in the first step, in a later one, on either side of a boundary or in the tail.
    for (std::size_t length = 0; length <= 19; ++length) {
        for (std::size_t a = 0; a <= length; ++a) {
            for (std::size_t b = a; b <= length; ++b) {
                // With a <= b <= c each set of positions comes up once in order, which keeps the
                // whole search to 8855 detail fields over all lengths.
                for (std::size_t c = b; c <= length; ++c) {
                    std::string detail(length, 'x');
                    for (const std::size_t at : {a, b, c}) {
                        // A position equal to the length stands for no separator, and equal
                        // positions fall together. For length 2, the positions 0, 0 and 2 give one
                        // separator, at the front.
                        if (at < length) {
                            detail[at] = SEP[0];
                        }
                    }
                    const std::string line = head + "\"t\",\"" + detail + "\"";
                    const auto view = ViewEventLine(line);
                    const auto parsed = ParseEventLine(line);
                    ASSERT_EQ(view.has_value(), static_cast<bool>(parsed)) << line;
                    ASSERT_EQ(view->ToRecord(), *parsed) << line;
                }
            }
        }
        for (std::size_t quote = 0; quote <= length; ++quote) {
            std::string title(length, 'y');
            // As above, the position equal to the length leaves the title without a stray quote,
            // so each length also has a plain title.
            if (quote < length) {
                title[quote] = '"';
            }
            const std::string line = head + "\"" + title + "\",\"Work" SEP "1" SEP "Once" SEP "\"";
            const auto view = ViewEventLine(line);
            const auto parsed = ParseEventLine(line);
            ASSERT_EQ(view.has_value(), static_cast<bool>(parsed)) << line;
            // A stray quote can end the title early and make the line malformed, so here, unlike
            // in the detail loop, having no record is an accepted outcome as long as both readers
            // agree.
            if (view) {
                ASSERT_EQ(view->ToRecord(), *parsed) << line;
            }
        }
    }
}

TEST(EventFile, EachLineGoesToItsHandlerInFileOrder) {
    // Four lines: a good one, a blank one, a bad one and a good one without a line end.
    const std::string bytes = std::string(kNewYearLine) + "  \r\nbroken\r\n" +
                              std::string(kNewYearLine.substr(0, kNewYearLine.size() - 2));
    // Both handlers append to this one list, so it records the order of calls between them as well
    // as within each. Titles are copied into strings and do not depend on the view after the call.
    std::vector<std::string> seen;
    ForEachEventLine(
        bytes, [&seen](const EventLineView& view) { seen.push_back(std::string(view.title)); },
        [&seen](SkippedLine skipped) {
            seen.push_back(std::to_string(skipped.lineNumber) + ":" + skipped.text);
        });
    EXPECT_EQ(seen, (std::vector<std::string>{"New Year's Day", "3:broken", "New Year's Day"}));
}

}  // namespace
}  // namespace tallimo
