/*
 * Pins how text is cut into lines, how one line is cut into comma-separated items, and how a whole
 * text becomes items that carry their line numbers. Each table row sets an input beside its
 * expected result. Texts reduces items to their text, so quote flags and line numbers have checks
 * of their own.
 */
#include "common/list_input.h"

#include <gtest/gtest.h>

namespace tallimo {
namespace {

std::vector<std::string> Texts(const std::vector<ListItem>& items) {
    std::vector<std::string> texts;
    for (const auto& item : items) {
        texts.push_back(item.text);
    }
    return texts;
}

TEST(SplitLines, LineEnds) {
    using Lines = std::vector<std::string_view>;
    // No bytes give no lines, but two bare line ends give two empty lines. A final line end does
    // not open a further line.
    const struct {
        std::string_view bytes;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},  // a last line without a line end
        {"\r\n\r\n", {"", ""}},
        {"a\r\n\x1a", {"a"}},  // Ctrl+Z ends the file
        {"a\r\n\x1a\r\nb\r\n", {"a"}},
        {"a\x1a\r\n", {"a\x1a"}},  // only at the start of a line
        {"a\rb\r\n", {"a\rb"}},    // a lone CR is no line end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitLines(c.bytes), c.lines) << '"' << c.bytes << '"';
    }
}

TEST(SplitListLine, ItemsByListInputRules) {
    using Texts_ = std::vector<std::string>;
    // An empty line still holds one empty item, and a comma always opens another, so "a," gives
    // two.
    const struct {
        std::string_view line;
        Texts_ texts;
    } cases[] = {
        {"", {""}},
        {" -1 ", {"-1"}},
        {"   0 ", {"0"}},
        {"OPTIONS", {"OPTIONS"}},
        {"a,b", {"a", "b"}},
        {"a, b ,c", {"a", "b", "c"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"\"x, y\"", {"x, y"}},
        {"  \"  padded  \"  ", {"  padded  "}},
        {"\"open, quote", {"open, quote"}},
        {"\"a\",\"b\"", {"a", "b"}},
        {"/home/u/tal/", {"/home/u/tal/"}},
        {"1-6-1995", {"1-6-1995"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Texts(SplitListLine(c.line, 1)), c.texts) << '"' << c.line << '"';
    }
}

TEST(SplitListLine, MarksQuotesAndTextAfterTheClosingQuote) {
    // The quote before hi closes the third item, so its text stays "say " with the blank kept, and
    // the rest only sets textAfterQuote.
    const auto items = SplitListLine("plain,\"quoted\",\"say \"hi\" now\"", 4);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(items[0].quoted);
    EXPECT_TRUE(items[1].quoted);
    EXPECT_FALSE(items[1].textAfterQuote);
    EXPECT_TRUE(items[2].quoted);
    EXPECT_TRUE(items[2].textAfterQuote);
    EXPECT_EQ(items[2].text, "say ");
    EXPECT_EQ(items[2].lineNumber, 4);
}

TEST(ReadListItems, ItemsFlowAcrossLinesWithTheirLineNumbers) {
    const auto items = ReadListItems("/data/\r\n\r\na,b\r\n -1 \n\"q\"");
    // Must stop the test on a mismatch, because the loop below indexes lines, which has six
    // entries.
    ASSERT_EQ(Texts(items), (std::vector<std::string>{"/data/", "", "a", "b", "-1", "q"}));
    const int lines[] = {1, 2, 3, 3, 4, 5};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].lineNumber, lines[i]) << i;
    }
}

}  // namespace
}  // namespace tallimo
