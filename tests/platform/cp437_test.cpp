#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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
        const auto codePoint = static_cast<char32_t>(std::stoul(codeText.substr(2), nullptr, 16));
        EXPECT_EQ(Cp437ToUnicode(byte), codePoint) << "byte " << byteText;
        ++rows;
    }
    EXPECT_EQ(rows, 256);
}

TEST(Cp437, ReverseMapRoundTripsEveryByteButBlankAliases) {
    for (int b = 1; b < 256; ++b) {
        const auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(b)));
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, b);
    }
    EXPECT_EQ(UnicodeToCp437(U' '), ' ');
}

TEST(Cp437, ControlCharactersAndForeignLettersHaveNoByte) {
    EXPECT_FALSE(UnicodeToCp437(U'\x1b').has_value());
    EXPECT_FALSE(UnicodeToCp437(U'\n').has_value());
    EXPECT_FALSE(UnicodeToCp437(U'\u0141').has_value());  // Ł is not in CP437
    EXPECT_EQ(UnicodeToCp437(U'\u00A1'), 173);            // the detail separator
    EXPECT_EQ(UnicodeToCp437(U'\u2592'), 177);            // the desktop pattern
}

TEST(Cp437, Utf8OfGlyphs) {
    EXPECT_EQ(Cp437ToUtf8("A\xC9\xCD"), "A\u2554\u2550");
    EXPECT_EQ(Cp437ToUtf8(std::string("\x00\x1b", 2)), " \u2190");
}

}  // namespace
}  // namespace tallimo
