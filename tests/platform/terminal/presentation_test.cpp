#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/presenter.h"

namespace tallimo {
namespace {

TEST(StyleForAttribute, MapsEachAttributeToItsPairAndFlags) {
    struct Case {
        unsigned char attribute;
        ColourMode mode;
        CellStyle expected;
    };
    const std::vector<Case> cases = {
        {0x07, ColourMode::Sixteen, {0, 1 + 7}},
        {0x4F, ColourMode::Sixteen, {0, 1 + 4 * 16 + 15}},        // bright white on red
        {0x7F, ColourMode::Sixteen, {0, 128}},                    // the last pair
        {0x9E, ColourMode::Sixteen, {kStyleBlink, 1 + 16 + 14}},  // blinking yellow on blue
        {0x1E, ColourMode::Eight, {kStyleBold, 1 * 8 + 6}},       // bright as bold
        {0x00, ColourMode::Eight, {0, 0}},
        {0x9E, ColourMode::Eight, {kStyleBlink | kStyleBold, 14}},
        {0x70, ColourMode::Monochrome, {kStyleReverse, 0}},
        {0x0F, ColourMode::Monochrome, {kStyleBold, 0}},
        {0x87, ColourMode::Monochrome, {kStyleBlink, 0}},
        // Monochrome: an enabled button (blue on grey) is reverse, a disabled one (dark grey
        // on grey) dim and not reverse, so that the two differ in every terminal.
        {0x71, ColourMode::Monochrome, {kStyleReverse, 0}},
        {0x78, ColourMode::Monochrome, {kStyleDim, 0}},
        {0x38, ColourMode::Monochrome, {kStyleDim, 0}},
        {0x08, ColourMode::Monochrome, {kStyleDim, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "attribute " << int(c.attribute) << " mode " << int(c.mode));
        const CellStyle got = StyleForAttribute(c.attribute, c.mode);
        EXPECT_EQ(got.attributes, c.expected.attributes);
        EXPECT_EQ(got.pair, c.expected.pair);
    }
}

TEST(StyleForAttribute, WithBlinkingOffBitSevenMakesTheBackgroundBright) {
    struct Case {
        unsigned char attribute;
        ColourMode mode;
        bool brightPairs;
        CellStyle expected;
    };
    const std::vector<Case> cases = {
        {0xE4, ColourMode::Sixteen, true, {0, 1 + 14 * 16 + 4}},  // red on yellow
        {0xF0, ColourMode::Sixteen, true, {0, 1 + 15 * 16}},      // black on bright white
        {0x70, ColourMode::Sixteen, true, {0, 1 + 7 * 16}},
        {0xE4, ColourMode::Sixteen, false, {0, 1 + 6 * 16 + 4}},  // no pairs: brown, no blink
        {0x9E, ColourMode::Eight, true, {kStyleBold, 1 * 8 + 6}},
        {0xF0, ColourMode::Monochrome, true, {kStyleReverse, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "attribute " << int(c.attribute) << " mode " << int(c.mode));
        const CellStyle got = StyleForAttribute(c.attribute, c.mode, true, c.brightPairs);
        EXPECT_EQ(got.attributes, c.expected.attributes);
        EXPECT_EQ(got.pair, c.expected.pair);
    }
}

TEST(AnsiColour, PcOrderBecomesTheTerminalsOrder) {
    // ANSI: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
    const std::vector<std::pair<int, int>> cases = {
        {0, 0}, {1, 4}, {2, 2},  {3, 6},  {4, 1},   {5, 5},
        {6, 3}, {7, 7}, {9, 12}, {12, 9}, {14, 11}, {15, 15},
    };
    for (const auto& [pc, ansi] : cases) {
        EXPECT_EQ(AnsiColour(pc), ansi) << "PC colour " << pc;
    }
}

}  // namespace
}  // namespace tallimo
