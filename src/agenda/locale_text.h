#pragma once
// Text for the user's terminal, pipe or mail outside the screen: the data files' CP437 shown
// by its glyphs, in the code set of the user's locale, and never a control byte that a
// terminal would act on.

#include <string>
#include <string_view>

namespace tallimo::agenda {

// CP437 text as UTF-8: "\n" stays the line end, every other byte becomes its glyph (ESC
// shows as an arrow, byte 0 as a blank), so no control character is left.
std::string Cp437LinesToUtf8(std::string_view cp437);

// UTF-8 text in `codeset` (a name iconv knows): unchanged for UTF-8, otherwise converted with
// transliteration and "?" for what the code set cannot show.
std::string Utf8ToCodeset(std::string_view utf8, const std::string& codeset);

// Text in `codeset` (a command line's arguments) as UTF-8: unchanged for UTF-8; a byte
// that is no character of the code set is kept, for the UTF-8 reader to refuse.
std::string CodesetToUtf8(std::string_view text, const std::string& codeset);

// The code set of the locale the environment chooses (LC_ALL, LC_CTYPE, LANG).
std::string LocaleCodeset();

}  // namespace tallimo::agenda
