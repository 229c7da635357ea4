// Moving between links with Tab and Shift+Tab, following a click, and scrolling a link
// into view. In the fixtures "<" stands for the start marker and ">" for the end marker.

#include "help/file/help_links.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tallimo::help {

// Found by the test output, by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const TextPosition& position);

// Without this operator googletest would print a position as raw bytes in a failure message.
std::ostream& operator<<(std::ostream& os, const TextPosition& position) {
    return os << "line " << position.line << ", column " << position.column;
}

namespace {

// Each replacement swaps one byte for one byte, so columns counted in the readable fixture also
// hold in the converted line. A fixture cannot contain a literal "<" or ">".
std::string Marked(std::string text) {
    for (char& c : text) {
        if (c == '<') {
            c = '\x11';
        } else if (c == '>') {
            c = '\x10';
        }
    }
    return text;
}

// Builds a topic as the link functions take it, one string for each line, with the markers already
// converted.
std::vector<std::string> Lines(std::initializer_list<const char*> texts) {
    std::vector<std::string> lines;
    for (const char* text : texts) {
        lines.push_back(Marked(text));
    }
    return lines;
}

// Starts at 5 and 17 on line 1 and at 1 on line 3.
const std::vector<std::string> kTopic =
    Lines({"See <Alpha> and <Beta>.", "no links here", "<Gamma>"});

using Position = std::optional<TextPosition>;

// The two positions of a link differ by one column: a link whose start marker is in column 5 is
// selected as column 6. The functions take the second form and return the first.
struct StepCase {
    const char* what;
    Position selected;  // the selected link's first character
    Position expected;  // the start marker moved to
};

TEST(NextLinkStartTest, TabMovesToTheNextStartMarkerAndWraps) {
    for (const StepCase& c : {
             StepCase{"nothing selected: the first", std::nullopt, TextPosition{1, 5}},
             StepCase{"to the next on the same line", TextPosition{1, 6}, TextPosition{1, 17}},
             StepCase{"over a line without links", TextPosition{1, 18}, TextPosition{3, 1}},
             StepCase{"from the last back to the first", TextPosition{3, 2}, TextPosition{1, 5}},
         }) {
        EXPECT_EQ(NextLinkStart(kTopic, c.selected), c.expected) << c.what;
    }
}

// The marker of the selected link lies directly left of its text and must be passed over. From
// column 18 the nearest marker is the link's own in 17, yet the answer is 5; otherwise Shift+Tab
// would stay on the same link.
TEST(PreviousLinkStartTest, ShiftTabMovesToThePreviousStartMarkerAndWraps) {
    for (const StepCase& c : {
             StepCase{"nothing selected: the last", std::nullopt, TextPosition{3, 1}},
             StepCase{"over a line without links", TextPosition{3, 2}, TextPosition{1, 17}},
             StepCase{"to the previous on the same line", TextPosition{1, 18}, TextPosition{1, 5}},
             StepCase{"from the first round to the last", TextPosition{1, 6}, TextPosition{3, 1}},
         }) {
        EXPECT_EQ(PreviousLinkStart(kTopic, c.selected), c.expected) << c.what;
    }
}

// Wrapping round must come to an end when there is nothing to find, and an empty topic must not be
// read at all.
TEST(LinkStepTest, ATopicWithoutLinksOrLinesGivesNothing) {
    const std::vector<std::string> plain = Lines({"plain", "", "text"});
    for (const std::vector<std::string>& lines : {plain, std::vector<std::string>{}}) {
        EXPECT_EQ(NextLinkStart(lines, std::nullopt), std::nullopt);
        EXPECT_EQ(PreviousLinkStart(lines, std::nullopt), std::nullopt);
    }
}

// The wrapped search has to include the line it began on, or a single link could not be reached
// again. The marker is in column 3 and the selected text begins in column 4.
TEST(LinkStepTest, OneLinkWrapsToItselfBothWays) {
    const std::vector<std::string> one = Lines({"a", "x <Only> y", "b"});
    EXPECT_EQ(NextLinkStart(one, TextPosition{2, 4}), (TextPosition{2, 3}));
    EXPECT_EQ(PreviousLinkStart(one, TextPosition{2, 4}), (TextPosition{2, 3}));
}

// The position given is that of the start marker, and the text returned has neither marker. An end
// marker directly behind the start marker is not seen, so "<>x" yields nothing, as does a line
// without an end marker.
TEST(LinkTextAtTest, TakesTheTextUpToTheEndMarker) {
    struct Case {
        const char* line;
        int start;
        std::optional<std::string> text;
    };
    for (const Case& c : {
             Case{"See <Alpha> and <Beta>.", 5, "Alpha"},
             Case{"See <Alpha> and <Beta>.", 17, "Beta"},
             Case{"<a>", 1, "a"},
             Case{"<no end", 1, std::nullopt},
             Case{"<>x", 1, std::nullopt},  // the search starts past one character of text
             Case{"<", 1, std::nullopt},
         }) {
        EXPECT_EQ(LinkTextAt(Lines({c.line}), TextPosition{1, c.start}), c.text) << c.line;
    }
}

// Positions are 1-based columns of the clicked line. Alpha spans 5 to 11 and Beta 17 to 22,
// markers included. The line has 23 characters, so 0 and 60 lie outside it and must give nothing
// instead of failing.
TEST(LinkAtClickTest, FollowsALinkFromEitherMarkerOrItsTextOnly) {
    const std::string line = Marked("See <Alpha> and <Beta>.");
    struct Case {
        int position;
        std::optional<std::string> target;
    };
    for (const Case& c : {
             Case{5, "Alpha"},  // the start marker
             Case{8, "Alpha"},
             Case{11, "Alpha"},       // the end marker
             Case{14, std::nullopt},  // between two links
             Case{12, std::nullopt},
             Case{1, std::nullopt},   // before the first link
             Case{23, std::nullopt},  // after the last end marker
             Case{17, "Beta"},
             Case{0, std::nullopt},
             Case{60, std::nullopt},
         }) {
        EXPECT_EQ(LinkAtClick(line, c.position), c.target) << "position " << c.position;
    }
}

// The link is the position of its first text character, and the result is the new top line and
// left column. Whether it is visible depends on that character alone: in column 58 it counts as
// visible although its text is cut off.
TEST(ScrollToLinkTest, BringsTheLinkIntoAFourteenByFiftyEightView) {
    struct Case {
        const char* what;
        TextPosition link;
        int length;
        int top, left;
        TextPosition view;
    };
    for (const Case& c : {
             Case{"visible: no change", {5, 10}, 5, 1, 1, {1, 1}},
             Case{"above: becomes the top line", {3, 10}, 5, 10, 1, {3, 1}},
             Case{"below: becomes the bottom line", {30, 10}, 5, 1, 1, {17, 1}},
             Case{"in the last column: visible", {14, 58}, 3, 1, 1, {1, 1}},
             Case{"at the right edge: end marker in the last column", {1, 59}, 3, 1, 1, {1, 5}},
             Case{"far right", {1, 70}, 5, 1, 1, {1, 18}},
             Case{"left of the view, short: back to column 1", {1, 10}, 5, 1, 30, {1, 1}},
             Case{"left of the view, long", {1, 60}, 10, 1, 70, {1, 13}},
         }) {
        EXPECT_EQ(ScrollToLink(c.link, c.length, c.top, c.left, 14, 58), c.view) << c.what;
    }
}

}  // namespace
}  // namespace tallimo::help
