/*
 * Converts CP437 text in one pass over its bytes, handling line ends and tabs first and sending
 * the rest through either an 8-bit glyph table or the Unicode mapping.
 */
#include "platform/terminal/terminal_text.h"

#include <memory>

#include "platform/cp437.h"

namespace tallimo {

std::string TerminalText(std::string_view cp437) {
    return TerminalText(cp437, CodeSet::Utf8);
}

std::string TerminalText(std::string_view cp437, CodeSet codeSet) {
    // Null stands for UTF-8; the table is built once per call, and only for an 8-bit set.
    const auto glyphs =
        codeSet == CodeSet::Utf8
            ? std::unique_ptr<std::array<EightBitGlyph, 256>>()
            : std::make_unique<std::array<EightBitGlyph, 256>>(EightBitGlyphs(codeSet, ""));
    std::string out;
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        const auto byte = static_cast<unsigned char>(cp437[i]);
        if (byte == '\r') {
            // The pair's \n is added on the next round, so "a\r\nb\rc" gives "a\nb\nc".
            if (i + 1 < cp437.size() && cp437[i + 1] == '\n') {
                continue;
            }
            out += '\n';
        } else if (byte == '\n' || byte == '\t') {
            out += static_cast<char>(byte);
        } else if (glyphs) {
            out += (*glyphs)[byte].byte;
        } else {
            AppendUtf8(out, Cp437ToUnicode(byte));
        }
    }
    return out;
}

}  // namespace tallimo
