/*
 * Checks number to text, text to number and the rounding of a double to 16 bits. NumericValue is
 * lenient: it reads the number a text starts with and gives 0 where there is none.
 * ParseWholeNumber is strict: apart from blanks at the ends, the whole text must be one number
 * that fits, or there is no value.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace tallimo {
namespace {

TEST(NumberText, BlankBeforeZeroAndPositiveMinusBeforeNegative) {
    EXPECT_EQ(NumberText(0), " 0");
    EXPECT_EQ(NumberText(2), " 2");
    EXPECT_EQ(NumberText(34705), " 34705");
    EXPECT_EQ(NumberText(-1), "-1");
    EXPECT_EQ(NumberText(-53688), "-53688");
    // The smallest long long has no positive counterpart, so formatting by negating first would
    // overflow here.
    EXPECT_EQ(NumberText(std::numeric_limits<long long>::min()), "-9223372036854775808");
}

TEST(NumericValue, LeadingBlanksSkippedAndNumberEndsAtFirstForeignCharacter) {
    // An exponent letter counts only when digits follow, so "1E+" reads as 1, and D works like E,
    // so "1D2" is 100. Results too large for a double stop at the largest finite value instead of
    // infinity.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"7", 7},
        {"  7  ", 7},
        {"\t3", 3},
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"7x", 7},
        {"1 2", 1},
        {"-2", -2},
        {"+4", 4},
        {"2.5", 2.5},
        {".5", 0.5},
        {"5.", 5},
        {".", 0},
        {"-", 0},
        {"- 3", 0},
        {"1e1", 10},
        {"1E+2", 100},
        {"1D2", 100},
        {"25e-1", 2.5},
        {"1E", 1},
        {"1E+", 1},
        {"3x1e2", 3},
        {"007", 7},
        {"1,5", 1},
        {"1e999", std::numeric_limits<double>::max()},
        {"-1e999", -std::numeric_limits<double>::max()},
        {"1e-999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumericValue(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(RoundHalfToEven16, HalvesGoToTheEvenNeighbourAndValuesStayWithin16Bits) {
    // Both 1.5 and 2.5 give 2. The value 0.49999999999999994 is the largest double below 0.5;
    // adding 0.5 and cutting off would wrongly give 1.
    const struct {
        double value;
        std::int16_t rounded;
    } cases[] = {
        {0, 0},
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {2.4, 2},
        {2.6, 3},
        {-2.6, -3},
        {0.49999999999999994, 0},
        {14, 14},
        {32766.5, 32766},
        {32767.4, 32767},
        {32767.5, 32767},
        {40000, 32767},
        {1e300, 32767},
        {std::numeric_limits<double>::infinity(), 32767},
        {-32767.5, -32768},
        {-32768.5, -32768},
        {-1e300, -32768},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfToEven16(c.value), c.rounded) << c.value;
    }
}

TEST(ParseWholeNumber, AcceptsBlanksAroundASignedWholeNumberOnly) {
    // One sign may stand directly before the digits. One step past either end of long long gives
    // no value, not a wrapped one.
    const struct {
        const char* text;
        std::optional<long long> value;
    } cases[] = {
        {"1995", 1995},
        {" 1995", 1995},
        {"1995 ", 1995},
        {" -1 ", -1},
        {"+3", 3},
        {"0", 0},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"19 95", std::nullopt},
        {"1995x", std::nullopt},
        {"x", std::nullopt},
        {"1.0", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"-", std::nullopt},
        {"- 1", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"9223372036854775807", std::numeric_limits<long long>::max()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", std::numeric_limits<long long>::min()},
        {"-9223372036854775809", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseWholeNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace tallimo
