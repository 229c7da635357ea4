/*
 * Finds out which character encoding the terminal's locale uses and translates in both directions
 * for 8-bit terminals. The locale's name is reduced to a code set first, and the C library is
 * asked only when the name carries none. That code set then decides how a typed high byte becomes
 * a Unicode character and how the 256 CP437 bytes are drawn. For drawing, a glyph is tried as
 * ASCII, then as a byte of the code set, then in the terminal's alternate set, and last as a plain
 * look-alike. Latin-9 is handled as Latin-1 with eight positions replaced, and both directions
 * share that list.
 */
#include "platform/terminal/code_set.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"

namespace tallimo {
namespace {

// A code set's name as the C library compares them: letters and digits, in lower case.
std::string Normalized(std::string_view name) {
    // "ISO-8859-15", "iso8859-15" and "ISO_8859-15" all become "iso885915". The ranges are tested
    // by hand, so the result does not depend on the locale in force.
    std::string plain;
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z') {
            plain += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            plain += c;
        }
    }
    return plain;
}

CodeSet CodeSetNamed(std::string_view name) {
    const std::string plain = Normalized(name);
    if (plain == "utf8") {
        return CodeSet::Utf8;
    }
    if (plain == "iso88591" || plain == "latin1") {
        return CodeSet::Latin1;
    }
    if (plain == "iso885915" || plain == "latin9") {
        return CodeSet::Latin9;
    }
    return CodeSet::Ascii;
}

// Latin-9 puts other letters (the euro sign, Š, Œ ...) where Latin-1 has these.
bool Latin9Replaced(char32_t c) {
    // Serves typed bytes and Unicode glyphs alike, since Latin-1 bytes equal their code points:
    // 0xBD is ½ in both.
    switch (c) {
        case 0xA4:
        case 0xA6:
        case 0xA8:
        case 0xB4:
        case 0xB8:
        case 0xBC:
        case 0xBD:
        case 0xBE:
            return true;
        default:
            return false;
    }
}

// CP437's glyphs beyond ASCII: the VT100 line-drawing character that draws each (as the
// terminal library's own table has them; double lines and the shades as the single ones),
// and a plain stand-in for a terminal without it or a code set without the glyph.
struct GlyphStandIn {
    char32_t glyph;
    // The VT100 name of the shape, used to look up the terminal's own character; it is not itself
    // what gets sent.
    char alternate;  // 0: none
    char plain;
};
constexpr GlyphStandIn kStandIns[] = {
    // Bytes 1-31 and 127.
    {U'☺', 0, 'o'},
    {U'☻', 0, 'o'},
    {U'♥', 0, '*'},
    {U'♦', '`', '*'},
    {U'♣', 0, '*'},
    {U'♠', 0, '*'},
    {U'•', 0, 'o'},
    {U'◘', 0, '#'},
    {U'○', 0, 'o'},
    {U'◙', 0, '#'},
    {U'♂', 0, 'o'},
    {U'♀', 0, 'o'},
    {U'♪', 0, 'd'},
    {U'♫', 0, 'd'},
    {U'☼', 0, '*'},
    {U'►', '+', '>'},
    {U'◄', ',', '<'},
    {U'↕', 0, '|'},
    {U'‼', 0, '!'},
    {U'¶', 0, 'P'},
    {U'§', 0, 'S'},
    {U'▬', 0, '_'},
    {U'↨', 0, '|'},
    {U'↑', '-', '^'},
    {U'↓', '.', 'v'},
    {U'→', '+', '>'},
    {U'←', ',', '<'},
    {U'∟', 0, 'L'},
    {U'↔', 0, '-'},
    {U'▲', '-', '^'},
    {U'▼', '.', 'v'},
    {U'⌂', 0, '^'},
    // Letters and signs, for ASCII (Latin-1 has most of them).
    {U'Ç', 0, 'C'},
    {U'ü', 0, 'u'},
    {U'é', 0, 'e'},
    {U'â', 0, 'a'},
    {U'ä', 0, 'a'},
    {U'à', 0, 'a'},
    {U'å', 0, 'a'},
    {U'ç', 0, 'c'},
    {U'ê', 0, 'e'},
    {U'ë', 0, 'e'},
    {U'è', 0, 'e'},
    {U'ï', 0, 'i'},
    {U'î', 0, 'i'},
    {U'ì', 0, 'i'},
    {U'Ä', 0, 'A'},
    {U'Å', 0, 'A'},
    {U'É', 0, 'E'},
    {U'æ', 0, 'a'},
    {U'Æ', 0, 'A'},
    {U'ô', 0, 'o'},
    {U'ö', 0, 'o'},
    {U'ò', 0, 'o'},
    {U'û', 0, 'u'},
    {U'ù', 0, 'u'},
    {U'ÿ', 0, 'y'},
    {U'Ö', 0, 'O'},
    {U'Ü', 0, 'U'},
    {U'¢', 0, 'c'},
    {U'£', '}', 'L'},
    {U'¥', 0, 'Y'},
    {U'₧', 0, 'P'},
    {U'ƒ', 0, 'f'},
    {U'á', 0, 'a'},
    {U'í', 0, 'i'},
    {U'ó', 0, 'o'},
    {U'ú', 0, 'u'},
    {U'ñ', 0, 'n'},
    {U'Ñ', 0, 'N'},
    {U'ª', 0, 'a'},
    {U'º', 0, 'o'},
    {U'¿', 0, '?'},
    {U'⌐', 0, '-'},
    {U'¬', 0, '-'},
    {U'½', 0, '/'},
    {U'¼', 0, '/'},
    {U'¡', 0, '!'},
    {U'«', 0, '<'},
    {U'»', 0, '>'},
    // Shades and blocks.
    {U'░', 'a', '#'},
    {U'▒', 'a', '#'},
    {U'▓', 'a', '#'},
    {U'█', '0', '#'},
    {U'▄', 0, '_'},
    {U'▌', 0, '#'},
    {U'▐', 0, '#'},
    {U'▀', 0, '"'},
    {U'■', '0', '#'},
    // Lines: single, double and mixed, each as the single line of its shape.
    {U'─', 'q', '-'},
    {U'═', 'q', '='},
    {U'│', 'x', '|'},
    {U'║', 'x', '|'},
    {U'┌', 'l', '+'},
    {U'╒', 'l', '+'},
    {U'╓', 'l', '+'},
    {U'╔', 'l', '+'},
    {U'┐', 'k', '+'},
    {U'╕', 'k', '+'},
    {U'╖', 'k', '+'},
    {U'╗', 'k', '+'},
    {U'└', 'm', '+'},
    {U'╘', 'm', '+'},
    {U'╙', 'm', '+'},
    {U'╚', 'm', '+'},
    {U'┘', 'j', '+'},
    {U'╛', 'j', '+'},
    {U'╜', 'j', '+'},
    {U'╝', 'j', '+'},
    {U'├', 't', '+'},
    {U'╞', 't', '+'},
    {U'╟', 't', '+'},
    {U'╠', 't', '+'},
    {U'┤', 'u', '+'},
    {U'╡', 'u', '+'},
    {U'╢', 'u', '+'},
    {U'╣', 'u', '+'},
    {U'┬', 'w', '+'},
    {U'╤', 'w', '+'},
    {U'╥', 'w', '+'},
    {U'╦', 'w', '+'},
    {U'┴', 'v', '+'},
    {U'╧', 'v', '+'},
    {U'╨', 'v', '+'},
    {U'╩', 'v', '+'},
    {U'┼', 'n', '+'},
    {U'╪', 'n', '+'},
    {U'╫', 'n', '+'},
    {U'╬', 'n', '+'},
    // Greek and mathematics.
    {U'α', 0, 'a'},
    {U'ß', 0, 's'},
    {U'Γ', 0, 'G'},
    {U'π', '{', 'p'},
    {U'Σ', 0, 'S'},
    {U'σ', 0, 's'},
    {U'µ', 0, 'u'},
    {U'τ', 0, 't'},
    {U'Φ', 0, 'F'},
    {U'Θ', 0, 'O'},
    {U'Ω', 0, 'O'},
    {U'δ', 0, 'd'},
    {U'∞', 0, '8'},
    {U'φ', 0, 'f'},
    {U'ε', 0, 'e'},
    {U'∩', 0, 'n'},
    {U'≡', 0, '='},
    {U'±', 'g', '+'},
    {U'≥', 'z', '>'},
    {U'≤', 'y', '<'},
    {U'⌠', 0, '('},
    {U'⌡', 0, ')'},
    {U'÷', 0, '/'},
    {U'≈', 0, '~'},
    {U'°', 'f', 'o'},
    {U'∙', '~', '.'},
    {U'·', '~', '.'},
    {U'√', 0, 'v'},
    {U'ⁿ', 0, 'n'},
    {U'²', 0, '2'},
    {U'\u00A0', 0, ' '},
};

const GlyphStandIn* StandInFor(char32_t glyph) {
    // A linear search is enough: it runs only while the 256-entry glyph table is built, not for
    // each cell drawn.
    for (const GlyphStandIn& entry : kStandIns) {
        if (entry.glyph == glyph) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<CodeSet> CodeSetOfLocaleName(std::string_view name) {
    if (name.empty() || name == "C" || name == "POSIX") {
        return CodeSet::Ascii;
    }
    // "C.UTF-8" passes the test above, which matches whole names only, and gets its code set from
    // here.
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view codeSet = name.substr(dot + 1);
    // Drops a modifier: "iso885915@euro" becomes "iso885915". Without an '@', find gives npos and
    // substr keeps the whole text.
    codeSet = codeSet.substr(0, codeSet.find('@'));
    return CodeSetNamed(codeSet);
}

CodeSet LocaleCodeSet() {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset, so LC_ALL="" still lets LC_CTYPE or LANG decide.
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    // With none of the three set, the empty name gives ASCII and the C library is not asked.
    if (const auto named = CodeSetOfLocaleName(name != nullptr ? name : "")) {
        return *named;
    }
    // Reading the name costs nothing; the C library's locale costs some 70 microseconds of
    // a start, and is asked only for a name that does not say.
    CodeSet codeSet = CodeSet::Ascii;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        // Must be read before the locale is put back: nl_langinfo answers for the current locale,
        // and a later setlocale may overwrite its string.
        codeSet = CodeSetNamed(nl_langinfo(CODESET));
    }
    // Sets "C" rather than whatever was in force before, and does so for the whole process, so
    // other threads would notice the switch.
    std::setlocale(LC_CTYPE, "C");
    return codeSet;
}

std::optional<char32_t> EightBitCharacter(CodeSet codeSet, unsigned char byte) {
    // Bytes below 0x80 give nothing as well, so the caller has to deal with ASCII itself.
    if (byte < 0xA0 || (codeSet != CodeSet::Latin1 && codeSet != CodeSet::Latin9)) {
        return std::nullopt;
    }
    if (codeSet == CodeSet::Latin9 && Latin9Replaced(byte)) {
        // The euro sign and the letters Latin-9 has there: none of them is in CP437.
        static constexpr char32_t kLatin9[] = {U'€', U'Š', U'š', U'Ž', U'ž', U'Œ', U'œ', U'Ÿ'};
        // Runs parallel to kLatin9 and must list the same bytes as Latin9Replaced; one missing
        // here would fall through and come out as its Latin-1 character.
        static constexpr unsigned char kBytes[] = {0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE};
        for (std::size_t i = 0; i < sizeof kBytes; ++i) {
            if (kBytes[i] == byte) {
                return kLatin9[i];
            }
        }
    }
    // Latin-1 bytes are their own code points: 0xE9 is é, U+00E9.
    return static_cast<char32_t>(byte);
}

std::array<EightBitGlyph, 256> EightBitGlyphs(CodeSet codeSet,
                                              std::string_view alternateCharacters) {
    // Indexed by VT100 character; 0 means that the terminal offers nothing for that shape.
    std::array<char, 128> terminalCharacter{};
    // Takes whole pairs only, so an odd last character is ignored; where a VT100 character is
    // repeated, the later usable pair wins.
    for (std::size_t i = 0; i + 1 < alternateCharacters.size(); i += 2) {
        const auto vt100 = static_cast<unsigned char>(alternateCharacters[i]);
        const auto own = static_cast<unsigned char>(alternateCharacters[i + 1]);
        // The first test keeps the index inside the array, the others keep control codes and high
        // bytes off the screen.
        if (vt100 < 128 && own >= 0x20 && own < 0x7F) {
            terminalCharacter[vt100] = static_cast<char>(own);
        }
    }
    // Any other code set, Utf8 included, gets the ASCII treatment below.
    const bool eightBit = codeSet == CodeSet::Latin1 || codeSet == CodeSet::Latin9;
    std::array<EightBitGlyph, 256> glyphs{};
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t glyph = Cp437ToUnicode(static_cast<unsigned char>(byte));
        EightBitGlyph& out = glyphs[static_cast<std::size_t>(byte)];
        if (glyph >= 0x20 && glyph < 0x7F) {
            out.byte = static_cast<char>(glyph);
            continue;
        }
        if (eightBit && glyph >= 0xA0 && glyph <= 0xFF &&
            !(codeSet == CodeSet::Latin9 && Latin9Replaced(glyph))) {
            out.byte = static_cast<char>(static_cast<unsigned char>(glyph));
            continue;
        }
        const GlyphStandIn* standIn = StandInFor(glyph);
        if (standIn == nullptr) {
            out.byte = '?';
        } else if (standIn->alternate != 0 &&
                   terminalCharacter[static_cast<unsigned char>(standIn->alternate)] != 0) {
            // With "qq" among the pairs, ─ is sent as an alternate 'q'; without it, the branch
            // below draws '-'.
            out.byte = terminalCharacter[static_cast<unsigned char>(standIn->alternate)];
            out.alternate = true;
        } else {
            out.byte = standIn->plain;
        }
    }
    return glyphs;
}

}  // namespace tallimo
