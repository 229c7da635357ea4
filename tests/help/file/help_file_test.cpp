// The help file's index, its topic lines and tab expansion, from byte fixtures.

#include "help/file/help_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallimo::help {
namespace {

// Reduces an index to its names, so that one comparison checks the number of topics, their order
// and their spelling together.
std::vector<std::string> Names(const std::vector<TopicEntry>& index) {
    std::vector<std::string> names;
    for (const TopicEntry& entry : index) {
        names.push_back(entry.name);
    }
    return names;
}

// The lines of the topic at `index`, read back from its start and length.
std::vector<std::string> LinesOf(const std::string& bytes, const TopicEntry& entry) {
    // The index counts positions from 1 and substr from 0, hence the subtraction. A topic with
    // nothing after its name line starts one past the last byte, so the offset equals the size,
    // which substr accepts and answers with an empty view. A larger start would throw
    // std::out_of_range.
    return ReadTopicLines(std::string_view(bytes).substr(static_cast<std::size_t>(entry.start - 1),
                                                         static_cast<std::size_t>(entry.length)),
                          entry.lineCount);
}

// One help file and what the index must make of it. The entries of names and lines run in
// parallel, so a case needs one list of lines for each name, even if that list is empty.
struct IndexCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
    // The lines of each topic, in order.
    std::vector<std::vector<std::string>> lines;
};

// Each case goes both ways: the index is built from the bytes, then its start, length and line
// count are used to cut the lines out of the same bytes again. A wrong offset therefore shows up
// as wrong text.
TEST(IndexHelpFileTest, FindsTopicsAndReadsTheirLinesBack) {
    const std::vector<IndexCase> cases = {
        {"lines before the first marker belong to no topic",
         "Intro\r\nmore\r\n.TOPIC:\r\nContents\r\nfirst\r\n",
         {"Contents"},
         {{"first"}}},
        {"a marker with trailing blanks starts a topic",
         ".TOPIC:   \r\nA\r\nx\r\n.TOPIC:  \r\nB\r\ny\r\n",
         {"A", "B"},
         {{"x"}, {"y"}}},
        {"a marker with a leading blank or in lower case is text",
         ".TOPIC:\r\nA\r\n .TOPIC:\r\n.topic:\r\nB\r\n",
         {"A"},
         {{" .TOPIC:", ".topic:", "B"}}},
        {"a marker with anything after it is text",
         ".TOPIC:\r\nA\r\n.TOPIC: B\r\n.TOPIC:x\r\n",
         {"A"},
         {{".TOPIC: B", ".TOPIC:x"}}},
        {"names are taken whole, blanks and all",
         ".TOPIC:\r\n  Two words \r\ntext\r\n",
         {"  Two words "},
         {{"text"}}},
        {"blank lines count",
         ".TOPIC:\r\nA\r\n\r\nx\r\n\r\n.TOPIC:\r\nB\r\n",
         {"A", "B"},
         {{"", "x", ""}, {}}},
        {"a marker on the last line gives an empty topic without a name",
         ".TOPIC:\r\nA\r\nx\r\n.TOPIC:",
         {"A", ""},
         {{"x"}, {}}},
        {"a topic of only its name", ".TOPIC:\r\nA\r\n", {"A"}, {{}}},
        {"a name line that looks like a marker is a name",
         ".TOPIC:\r\n.TOPIC:\r\nx\r\n",
         {".TOPIC:"},
         {{"x"}}},
        {"a last line without its line end", ".TOPIC:\r\nA\r\nlast", {"A"}, {{"last"}}},
        {"LF alone and CR alone end lines too",
         ".TOPIC:\nA\nx\ry\r\n.TOPIC:\rB\r\n",
         {"A", "B"},
         {{"x", "y"}, {}}},
        {"tabs are expanded when lines are read", ".TOPIC:\r\nA\r\n\tin\r\n", {"A"}, {{"   in"}}},
        {"no marker: no topics", "Just text\r\n.TOPIC\r\n", {}, {}},
        {"empty file", "", {}, {}},
    };
    for (const IndexCase& c : cases) {
        const std::vector<TopicEntry> index = IndexHelpFile(c.bytes);
        // This has to be an ASSERT: the loop below uses the index's size to reach into c.lines,
        // and a surplus topic would read past its end.
        ASSERT_EQ(Names(index), c.names) << c.what;
        for (std::size_t i = 0; i < index.size(); ++i) {
            EXPECT_EQ(LinesOf(c.bytes, index[i]), c.lines[i]) << c.what << ", topic " << i;
        }
    }
}

TEST(IndexHelpFileTest, StartIsTheOneBasedOffsetAfterTheNameLine) {
    // Two topics behind one stray line, 38 bytes in total; the second topic consists of its name
    // alone.
    const std::string bytes = "x\r\n.TOPIC:\r\nAB\r\none\r\ntwo\r\n.TOPIC:\r\nC\r\n";
    const std::vector<TopicEntry> index = IndexHelpFile(bytes);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].start, 17);  // "x\r\n" 3 + ".TOPIC:\r\n" 9 + "AB\r\n" 4, then 1-based
    EXPECT_EQ(index[0].lineCount, 2);
    // The length counts the line ends: "one" and "two" take 3 + 2 bytes each. The next marker line
    // is not part of it.
    EXPECT_EQ(index[0].length, 10);
    // The file ends with the name line of C, so the start is 39, one past the last of 38 bytes.
    EXPECT_EQ(index[1].start, static_cast<std::int64_t>(bytes.size()) + 1);
    EXPECT_EQ(index[1].lineCount, 0);
}

TEST(IndexHelpFileTest, IndexesManyTopicsInFileOrder) {
    std::string bytes;
    std::vector<std::string> names;
    for (int i = 1; i <= 120; ++i) {
        names.push_back("Topic " + std::to_string(i));
        bytes += ".TOPIC:\r\n" + names.back() + "\r\nline of " + names.back() + "\r\n";
    }
    const std::vector<TopicEntry> index = IndexHelpFile(bytes);
    EXPECT_EQ(Names(index), names);
    // The index must hold exactly as much room as it has topics. Growing by doubling would leave
    // 128.
    EXPECT_EQ(index.capacity(), 120u);
    // The last of the topics is read back, so an offset error that adds up over the file would
    // show here.
    EXPECT_EQ(LinesOf(bytes, index[119]), std::vector<std::string>{"line of Topic 120"});
}

// The count is an upper limit: a text with fewer lines ends the reading early, and a count of 0
// gives no lines even though there is text.
TEST(ReadTopicLinesTest, ReadsNoMoreThanTheCount) {
    EXPECT_EQ(ReadTopicLines("a\r\nb\r\nc\r\n", 2), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ReadTopicLines("a\r\n", 5), std::vector<std::string>{"a"});
    EXPECT_TRUE(ReadTopicLines("a\r\n", 0).empty());
}

// A tab fills up to the next position that is a multiple of four, so the character after it lands
// on 4, 8 and so on. A tab already on such a position moves on by four, not by none.
TEST(ExpandTabsTest, StopsAreEveryFourPositions) {
    struct Case {
        std::string line;
        std::string expanded;
    };
    for (const Case& c : {
             Case{"\tb", "   b"},           // at position 1: 3 blanks, b at 4
             Case{"abc\td", "abc    d"},    // at position 4: 4 blanks
             Case{"a\t\tb", "a      b"},    // 2 blanks, then 4: b at position 8
             Case{"ab\tc\td", "ab c   d"},  // positions counted in the expanded line
             Case{"\t", "   "},
             Case{"no tabs", "no tabs"},
             Case{"", ""},
         }) {
        EXPECT_EQ(ExpandTabs(c.line), c.expanded) << c.line;
    }
}

// The result is a zero-based place in the index, or -1. The first match in file order wins, even
// where a later name equals the request exactly, as with "CONTENTS".
TEST(FindTopicTest, ComparesInUpperCaseWithoutTrimming) {
    const std::vector<TopicEntry> index = IndexHelpFile(
        ".TOPIC:\r\nContents\r\n.TOPIC:\r\nCONTENTS\r\n.TOPIC:\r\nSpace \r\n.TOPIC:\r\nÄb\r\n");
    struct Case {
        const char* request;
        int found;
    };
    for (const Case& c : {
             Case{"Contents", 0},
             Case{"contents", 0},  // the earlier of two names that differ in case
             Case{"CONTENTS", 0},
             Case{"Space", -1},  // the name has a trailing blank
             Case{"space ", 2},
             Case{" Space ", -1},
             Case{"Äb", 3},
             Case{"ÄB", 3},
             Case{"Nothing", -1},
         }) {
        EXPECT_EQ(FindTopic(index, c.request), c.found) << c.request;
    }
}

}  // namespace
}  // namespace tallimo::help
