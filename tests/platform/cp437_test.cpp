/*
 * Checks the conversions between CP437 bytes, Unicode code points and UTF-8, and the folding used
 * for searching. The forward map is compared with a table on disk, and the reverse map is then
 * tested through the forward one, so a wrong forward entry can show up in both tests. The UTF-8
 * decoder is tested apart, for what it returns and for where it leaves the caller's index.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace tallimo {
namespace {

// The table must agree with the shipped reference of all 256 glyphs.
TEST(Cp437, MatchesReferenceTable) {
    const char* source = std::getenv("TALLIMO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/tests/platform/data/cp437-unicode.tsv");
    ASSERT_TRUE(in) << "reference table missing";
    std::string line;
    std::getline(in, line);  // header
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string byteText, codeText;
        fields >> byteText >> codeText;
        const auto byte = static_cast<unsigned char>(std::stoi(byteText, nullptr, 16));
        // The code column has two characters before its hex digits, which substr(2) drops.
        const auto codePoint = static_cast<char32_t>(std::stoul(codeText.substr(2), nullptr, 16));
        EXPECT_EQ(Cp437ToUnicode(byte), codePoint) << "byte " << byteText;
        ++rows;
    }
    // Without the count an empty or shortened table would pass, since the loop would simply
    // compare less.
    EXPECT_EQ(rows, 256);
}

TEST(Cp437, ReverseMapRoundTripsEveryByteButBlankAliases) {
    // Byte 0 is left out because it shows as a blank, and a blank maps back to 32, not to 0.
    for (int b = 1; b < 256; ++b) {
        const auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(b)));
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, b);
    }
    EXPECT_EQ(UnicodeToCp437(U' '), ' ');
}

TEST(Cp437, ControlCharactersAndForeignLettersHaveNoByte) {
    // Byte 0x1B is the glyph U+2190, so the code point U+001B itself has no byte to go to.
    EXPECT_FALSE(UnicodeToCp437(U'\x1b').has_value());
    EXPECT_FALSE(UnicodeToCp437(U'\n').has_value());
    EXPECT_FALSE(UnicodeToCp437(U'\u0141').has_value());  // Ł is not in CP437
    EXPECT_EQ(UnicodeToCp437(U'\u00A1'), 173);            // the detail separator
    EXPECT_EQ(UnicodeToCp437(U'\u2592'), 177);            // the desktop pattern
}

// Capitals and accented Latin letters fold to the plain small letter; what has no plain
// letter stays as it is, or takes its small letter.
TEST(Cp437, SearchFoldTakesCaseAndAccentsAway) {
    // Pairs of byte and folded byte. 0x82, 0x90 and 'E' all meet at 'e', while 0x92 has no plain
    // letter and goes to 0x91, which folds to itself.
    const std::vector<std::pair<unsigned char, unsigned char>> cases = {
        {'E', 'e'},   {'e', 'e'},   {0x82, 'e'},  {0x90, 'e'},  {0x8A, 'e'}, {0x80, 'c'},
        {0x8E, 'a'},  {0xA5, 'n'},  {0xA4, 'n'},  {0x98, 'y'},  {0x9A, 'u'}, {0x92, 0x91},
        {0x91, 0x91}, {0x9C, 0x9C}, {0xE4, 0xE5}, {0xE1, 0xE1}, {'1', '1'},  {0xAD, 0xAD}};
    for (const auto& [byte, folded] : cases) {
        EXPECT_EQ(Cp437SearchFold(byte), folded) << static_cast<int>(byte);
    }
}

TEST(Cp437, Utf8OfGlyphs) {
    EXPECT_EQ(Cp437ToUtf8("A\xC9\xCD"), "A\u2554\u2550");
    // The length is given because the string starts with a NUL and would otherwise be empty.
    EXPECT_EQ(Cp437ToUtf8(std::string("\x00\x1b", 2)), " \u2190");
}

}  // namespace
}  // namespace tallimo

namespace tallimo {
namespace {

struct Utf8Case {
    const char* name;
    std::string_view bytes;
    std::optional<char32_t> codePoint;  // nothing: refused, and the index stays
    // The index expected after decoding from 0, so it stays 0 for a refused sequence.
    std::size_t length;
};

TEST(Cp437, DecodeUtf8TakesWellFormedSequencesOnly) {
    // The overlong rows all spell U+002F, which fits one byte. ED A0 80 would be U+D800, the first
    // surrogate, and F4 90 80 80 would be U+110000, one past the last code point.
    const Utf8Case cases[] = {
        {"ascii", "A", U'A', 1},
        {"two bytes", "\xC3\xA9", U'\u00E9', 2},
        {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3},
        {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"overlong two", "\xC0\xAF", std::nullopt, 0},
        {"overlong three", "\xE0\x80\xAF", std::nullopt, 0},
        {"overlong four", "\xF0\x80\x80\xAF", std::nullopt, 0},
        {"surrogate", "\xED\xA0\x80", std::nullopt, 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, 0},
        {"lone continuation", "\x80", std::nullopt, 0},
        {"cut short", "\xE2\x82", std::nullopt, 0},
        {"bad continuation", "\xC3\x41", std::nullopt, 0},
    };
    for (const Utf8Case& c : cases) {
        std::size_t index = 0;
        EXPECT_EQ(DecodeUtf8(c.bytes, index), c.codePoint) << c.name;
        EXPECT_EQ(index, c.length) << c.name;
    }
}

TEST(Cp437, DecodeUtf8MovesFromTheGivenIndex) {
    const std::string_view text = "a\xC3\xA9z";
    std::size_t index = 1;
    EXPECT_EQ(DecodeUtf8(text, index), U'\u00E9');
    EXPECT_EQ(index, 3u);
    // Index 4 is the end of the four-byte text: nothing is decoded, and nothing may be read past
    // it.
    index = 4;
    EXPECT_EQ(DecodeUtf8(text, index), std::nullopt);
}

}  // namespace
}  // namespace tallimo
