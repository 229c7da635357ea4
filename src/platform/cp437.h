#pragma once
// Code page 437: all program text is CP437 bytes; only the terminal backend and test
// helpers convert to Unicode, through this table.

#include <optional>
#include <string>
#include <string_view>

namespace tallimo {

// The glyph a CP437 byte shows as. Byte 0 is a blank; 1-31 and 127 are graphic glyphs.
char32_t Cp437ToUnicode(unsigned char byte);

// The CP437 byte that shows the given character, or nothing when CP437 lacks it.
// Control characters (below U+0020) have no byte: they are keys, not glyphs.
std::optional<unsigned char> UnicodeToCp437(char32_t codePoint);

// CP437 text as UTF-8 (for tests and messages printed after the screen is released).
std::string Cp437ToUtf8(std::string_view bytes);

void AppendUtf8(std::string& out, char32_t codePoint);

// The code point of the UTF-8 sequence at `index`, which then moves past it; nothing (and
// `index` unchanged) for a broken, overlong or surrogate sequence or one beyond U+10FFFF.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& index);

// The small letter of a CP437 capital (A-Z, and the accented and Greek capitals that have
// a small letter in the code page: Ä ä, Ç ç, É é, Ñ ñ, ...); any other byte unchanged.
unsigned char Cp437Lower(unsigned char byte);

// The byte a search compares: the small letter, and an accented Latin letter as its plain
// one (É, é, è and e are all e; Ñ is n), so that a search finds a title however its
// letters were typed.
unsigned char Cp437SearchFold(unsigned char byte);

}  // namespace tallimo
