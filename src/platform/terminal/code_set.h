#pragma once
// The code set the user's terminal works in, as the locale names it, and what that means for
// the screen: in UTF-8 every CP437 glyph is sent as itself; in an 8-bit code set (Latin-1,
// Latin-9, or ASCII alone) the glyphs the set has are its bytes, lines and shades come from
// the terminal's alternate character set, and the rest are plain stand-ins. No byte
// 0x80-0x9F is ever sent: an 8-bit terminal reads those as control codes.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tallimo {

enum class CodeSet : std::uint8_t { Utf8, Latin1, Latin9, Ascii };

// The code set a locale name gives: "de_DE.ISO-8859-1" Latin-1, "fr_FR.iso885915@euro"
// Latin-9, "C.UTF-8" UTF-8, "C", "POSIX" and an empty name ASCII, any other named code set
// ASCII (its upper half is neither Latin-1 nor CP437); nothing for a name without one
// ("de_DE"), whose code set only the C library's locale of that name knows.
std::optional<CodeSet> CodeSetOfLocaleName(std::string_view name);

// The locale's code set: the name in LC_ALL, LC_CTYPE or LANG (the first set and not empty);
// where the name does not say, the C library's locale is asked and the C locale put back,
// so that the character tests on CP437 bytes keep to ASCII.
CodeSet LocaleCodeSet();

// The character a typed byte 0x80-0xFF of an 8-bit code set stands for; nothing for the
// control codes 0x80-0x9F, and for every such byte in ASCII.
std::optional<char32_t> EightBitCharacter(CodeSet codeSet, unsigned char byte);

// How a CP437 byte is drawn in an 8-bit code set: one byte, of the code set itself or, with
// `alternate`, of the terminal's alternate character set (sent between smacs and rmacs).
struct EightBitGlyph {
    char byte = ' ';
    bool alternate = false;
};
// `alternateCharacters` is the description's acsc (pairs of a VT100 line-drawing character
// and the terminal's own); empty where the alternate set cannot be used.
std::array<EightBitGlyph, 256> EightBitGlyphs(CodeSet codeSet,
                                              std::string_view alternateCharacters);

}  // namespace tallimo
