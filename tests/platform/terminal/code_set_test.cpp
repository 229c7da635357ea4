// The locale's code set and the 8-bit glyphs and typed characters that follow from it.

#include "platform/terminal/code_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/input_decoder.h"

namespace tallimo {
namespace {

// A name without a code set part gives nullopt, not Ascii: "de_DE" and "en_US@euro" leave the
// question open, while "C", "POSIX" and the empty name are answered as Ascii. Letter case and
// dashes make no difference, so "UTF-8" and "utf8" are one set, as are "ISO-8859-1" and
// "iso88591". What follows an @ is no part of the set: "de_DE.UTF-8@euro" is Utf8.
TEST(CodeSetOfLocaleName, ReadsTheCodeSetPartOfTheName) {
    struct Case {
        const char* name;
        std::optional<CodeSet> expected;
    };
    const std::vector<Case> cases = {
        {"C.UTF-8", CodeSet::Utf8},
        {"en_US.utf8", CodeSet::Utf8},
        {"de_DE.UTF-8@euro", CodeSet::Utf8},
        {"de_DE.ISO-8859-1", CodeSet::Latin1},
        {"fr_FR.iso88591", CodeSet::Latin1},
        {"fr_FR.ISO-8859-15@euro", CodeSet::Latin9},
        {"C", CodeSet::Ascii},
        {"POSIX", CodeSet::Ascii},
        {"", CodeSet::Ascii},
        {"en_US.ANSI_X3.4-1968", CodeSet::Ascii},
        {"ru_RU.KOI8-R", CodeSet::Ascii},  // its upper half is Cyrillic: only ASCII is safe
        {"ja_JP.eucJP", CodeSet::Ascii},
        {"de_DE", std::nullopt},  // only the locale itself knows
        {"en_US@euro", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeSetOfLocaleName(c.name), c.expected) << c.name;
    }
}

// The order is LC_ALL, LC_CTYPE, LANG, and a later one is not asked once an earlier one has a
// value: "C" in LC_ALL gives Ascii although the other two name UTF-8 and Latin-1.
TEST(LocaleCodeSet, TheFirstOfTheThreeVariablesThatIsSetDecides) {
    struct Case {
        const char* all;
        const char* ctype;
        const char* lang;
        CodeSet expected;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, "de_DE.ISO-8859-1", CodeSet::Latin1},
        {nullptr, "C.UTF-8", "de_DE.ISO-8859-1", CodeSet::Utf8},
        {"C", "C.UTF-8", "de_DE.ISO-8859-1", CodeSet::Ascii},
        {"", "", "C.UTF-8", CodeSet::Utf8},  // empty counts as unset
        {nullptr, nullptr, nullptr, CodeSet::Ascii},
    };
    // Null removes the variable and "" sets it to an empty value, two states the cases need apart.
    // The 1 makes setenv replace what the row before left.
    const auto Set = [](const char* name, const char* value) {
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    };
    // All three are written for every row. If null were skipped, the last row would still find
    // LANG as "C.UTF-8" from the row before it and get Utf8 instead of Ascii.
    for (const Case& c : cases) {
        Set("LC_ALL", c.all);
        Set("LC_CTYPE", c.ctype);
        Set("LANG", c.lang);
        EXPECT_EQ(LocaleCodeSet(), c.expected) << (c.lang ? c.lang : "-");
    }
    // The environment belongs to the whole process, so the last row's values must not reach later
    // tests. The variables are removed, not put back to what they were.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("LANG");
}

// xterm's and tmux's line-drawing tables (acsc).
constexpr const char* kXtermAlternate = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
// Read in pairs: the first character names a VT100 glyph, the second is the byte that draws it in
// the line set. This table adds + , - . 0 and h to xterm's, which is why the arrow and the full
// block below come from the line set only here.
constexpr const char* kTmuxAlternate =
    "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST(EightBitGlyphs, NeverAByteAnEightBitTerminalTakesAsControl) {
    for (const CodeSet codeSet : {CodeSet::Latin1, CodeSet::Latin9, CodeSet::Ascii}) {
        for (const char* alternate : {"", kXtermAlternate, kTmuxAlternate}) {
            const auto glyphs = EightBitGlyphs(codeSet, alternate);
            for (int byte = 0; byte < 256; ++byte) {
                // Char may be signed: 0xE9 would then be -23 and fail the comparison with 0x20.
                const auto sent = static_cast<unsigned char>(glyphs[byte].byte);
                SCOPED_TRACE(testing::Message() << "code set " << int(codeSet) << " byte " << byte
                                                << " alternate " << alternate);
                EXPECT_GE(sent, 0x20);
                EXPECT_NE(sent, 0x7F);
                EXPECT_FALSE(sent >= 0x80 && sent < 0xA0);
                // A glyph of the line set is sent as a 7-bit byte even where the code set has an
                // upper half.
                if (codeSet == CodeSet::Ascii || glyphs[byte].alternate) {
                    EXPECT_LT(sent, 0x80);
                }
            }
        }
    }
}

TEST(EightBitGlyphs, EachGlyphAsTheCodeSetTheLineSetOrAStandInHasIt) {
    struct Case {
        unsigned char cp437;
        CodeSet codeSet;
        const char* alternate;
        char byte;
        bool fromAlternate;
    };
    const std::vector<Case> cases = {
        {'A', CodeSet::Ascii, kTmuxAlternate, 'A', false},
        {0x82, CodeSet::Latin1, kTmuxAlternate, '\xE9', false},  // é
        {0x82, CodeSet::Ascii, kTmuxAlternate, 'e', false},
        {0x9C, CodeSet::Latin1, "", '\xA3', false},           // £ in Latin-1
        {0x9C, CodeSet::Ascii, kTmuxAlternate, '}', true},    // the VT100's pound sign
        {0xAB, CodeSet::Latin1, "", '\xBD', false},           // ½
        {0xAB, CodeSet::Latin9, "", '/', false},              // Latin-9 has œ there
        {0xC4, CodeSet::Latin1, kXtermAlternate, 'q', true},  // ─
        {0xCD, CodeSet::Latin1, kXtermAlternate, 'q', true},  // ═ as the single line
        {0xC9, CodeSet::Ascii, kXtermAlternate, 'l', true},   // ╔
        {0xC9, CodeSet::Ascii, "", '+', false},
        {0xB1, CodeSet::Ascii, kXtermAlternate, 'a', true},  // ▒
        {0xB1, CodeSet::Ascii, "", '#', false},
        {0xDB, CodeSet::Ascii, kTmuxAlternate, '0', true},  // █
        {0xDB, CodeSet::Ascii, kXtermAlternate, '#', false},
        {0x11, CodeSet::Ascii, kTmuxAlternate, ',', true},  // ◄
        {0x11, CodeSet::Ascii, kXtermAlternate, '<', false},
        {0xF8, CodeSet::Latin1, kTmuxAlternate, '\xB0', false},  // °: Latin-1's own first
        {0xF8, CodeSet::Ascii, kTmuxAlternate, 'f', true},
        {0x00, CodeSet::Ascii, "", ' ', false},
        {0xE4, CodeSet::Latin1, kTmuxAlternate, 'S', false},  // Σ
        // A terminal whose line set uses other characters (rxvt's acsc maps + to C).
        {0x10, CodeSet::Ascii, "+C,D", 'C', true},
    };
    for (const Case& c : cases) {
        const EightBitGlyph glyph = EightBitGlyphs(c.codeSet, c.alternate)[c.cp437];
        // The byte alone does not tell the glyph: a is the medium shade from the line set and a
        // letter otherwise, so the flag is compared too.
        EXPECT_EQ(glyph.byte, c.byte) << int(c.cp437) << " " << int(c.codeSet);
        EXPECT_EQ(glyph.alternate, c.fromAlternate) << int(c.cp437) << " " << int(c.codeSet);
    }
}

// Typed in a Latin-1 terminal, é is the one byte 0xE9 and arrives as CP437's é (130); the
// control codes 0x80-0x9F and letters CP437 lacks give the key of an unmapped character.
TEST(EightBitInput, TypedCharactersAreReadInTheLocalesCodeSet) {
    struct Case {
        CodeSet codeSet;
        std::string bytes;
        std::vector<std::uint8_t> ascii;  // of each key, 0 for the unmapped one
    };
    // One byte can differ by code set: 0xBD is 171 in Latin-1 but unmapped in Latin-9. The Ascii
    // row still expects the two UTF-8 bytes to be one key.
    const std::vector<Case> cases = {
        {CodeSet::Latin1, "\xE9", {130}},    {CodeSet::Latin1, "a\xFC\xA3z", {'a', 129, 156, 'z'}},
        {CodeSet::Latin1, "\x85", {0}},      {CodeSet::Latin1, "\xBD", {171}},    // ½
        {CodeSet::Latin9, "\xBD", {0}},                                           // œ
        {CodeSet::Latin9, "\xE9", {130}},    {CodeSet::Utf8, "\xC3\xA9", {130}},  // UTF-8 as before
        {CodeSet::Ascii, "\xC3\xA9", {130}},
    };
    for (const Case& c : cases) {
        InputSettings settings;
        settings.codeSet = c.codeSet;
        // With no key sequences given, the keys come from reading characters alone. Expire is not
        // called, so Feed has to give all of them at once.
        InputDecoder decoder({}, settings);
        std::vector<std::uint8_t> got;
        for (const InputEvent& event : decoder.Feed(c.bytes, 0)) {
            got.push_back(std::get<KeyEvent>(event).ascii);
        }
        // Comparing whole lists also catches a character read as two keys.
        EXPECT_EQ(got, c.ascii) << c.bytes;
    }
}

}  // namespace
}  // namespace tallimo
