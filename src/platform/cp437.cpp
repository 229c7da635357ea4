/*
 * Converts text between CP437 bytes, Unicode code points and UTF-8, and folds CP437 letters for
 * comparison. One table of 256 code points, indexed by the byte, serves both directions: reading a
 * glyph is a plain index, while the way back searches a copy sorted by code point that is built on
 * first need. Encoding a whole text runs each byte through the table and then through AppendUtf8;
 * DecodeUtf8 is the strict reader for the opposite way and yields code points, not bytes. The two
 * folding functions work on the byte values alone, without the table.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tallimo {
namespace {

// Byte 0 draws as a blank; 1-31 and 127 are the IBM graphic glyphs, not control codes.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

struct ReverseEntry {
    char32_t codePoint;
    unsigned char byte;
};

// The tie on the byte makes the order fixed where two bytes share a code point, since std::sort
// promises nothing for equal elements. U+0020 is such a case: bytes 0 and 32 both draw as a blank,
// and byte 0 sorts first.
std::array<ReverseEntry, 256> BuildReverse() {
    std::array<ReverseEntry, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = {kGlyphs[i], static_cast<unsigned char>(i)};
    }
    std::sort(table.begin(), table.end(), [](const ReverseEntry& a, const ReverseEntry& b) {
        return a.codePoint != b.codePoint ? a.codePoint < b.codePoint : a.byte < b.byte;
    });
    return table;
}

}  // namespace

char32_t Cp437ToUnicode(unsigned char byte) {
    return kGlyphs[byte];
}

std::optional<unsigned char> UnicodeToCp437(char32_t codePoint) {
    // Plain ASCII maps to itself; the graphic glyphs of 1-31 are only reached by their own
    // code points, so a typed control character never aliases a glyph.
    if (codePoint >= 0x20 && codePoint < 0x7F) {
        // Besides being quick, this settles the blank: a search of the sorted table would find
        // byte 0 for U+0020, whereas here it gives 32.
        return static_cast<unsigned char>(codePoint);
    }
    // Built once, at the first character outside plain ASCII, and kept for the rest of the run.
    static const std::array<ReverseEntry, 256> reverse = BuildReverse();
    auto it = std::lower_bound(reverse.begin(), reverse.end(), codePoint,
                               [](const ReverseEntry& e, char32_t cp) { return e.codePoint < cp; });
    // lower_bound stops at the first entry not below the code point, which need not be equal to
    // it. U+20AC, which the table lacks, stops at the entry for U+2190 and so gives nothing;
    // U+000A stops at the blank and gives nothing either.
    if (it == reverse.end() || it->codePoint != codePoint) {
        return std::nullopt;
    }
    return it->byte;
}

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string out;
    // A lower bound only: bytes outside plain ASCII grow to two or three bytes of UTF-8.
    out.reserve(bytes.size());
    // The loop variable must be unsigned: a byte from 128 up taken as a signed char would be
    // negative and index outside the table.
    for (unsigned char b : bytes) {
        AppendUtf8(out, Cp437ToUnicode(b));
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // The lead byte carries the bits above the lowest six, each further byte six more. U+00E9
        // gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+2588 gives 0xE2, 0x96, 0x88: the top four bits, then two groups of six.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The index moves only when a character is returned, so a caller that wants to go on after a
// broken sequence has to step over the byte itself, or it would meet the same one forever.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& index) {
    if (index >= text.size()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // C0 and C1 are left out because they could only begin overlong forms, F5 and above because
    // they lie beyond U+10FFFF. A stray continuation byte (80 to BF) falls to the last branch too.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // The index is known to be below the size here, so the subtraction cannot wrap; a sequence cut
    // off by the end of the text is refused before its bytes are read.
    if (text.size() - index < length) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[index + k]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // The lead byte alone does not rule out every bad value: E0 80 80 decodes to 0, below its
    // minimum of 0x800, and F4 90 80 80 to 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    index += length;
    return value;
}

unsigned char Cp437Lower(unsigned char byte) {
    if (byte >= 'A' && byte <= 'Z') {
        return static_cast<unsigned char>(byte - 'A' + 'a');
    }
    // Capitals and small letters lie at no fixed distance in this code page (128 goes to 135, but
    // 142 to 132), so the pairs are written out.
    switch (byte) {
        case 128:  // Ç
            return 135;
        case 142:  // Ä
            return 132;
        case 143:  // Å
            return 134;
        case 144:  // É
            return 130;
        case 146:  // Æ
            return 145;
        case 153:  // Ö
            return 148;
        case 154:  // Ü
            return 129;
        case 165:  // Ñ
            return 164;
        case 228:  // Σ
            return 229;
        default:
            return byte;
    }
}

unsigned char Cp437SearchFold(unsigned char byte) {
    // The plain letters of bytes 128 to 165, "." where the byte is no accented Latin letter.
    static constexpr char kPlain[] = "cueaaaaceeeiiiaae..ooouuyou.....aiounn";
    // É is 144, index 16, which holds "e"; Ñ is 165, the last index, 37, and gives "n". Æ (146)
    // meets a "." and goes on to Cp437Lower, which makes it 145, the same as æ. The range test
    // must come first, as it keeps the index inside the text.
    if (byte >= 128 && byte <= 165 && kPlain[byte - 128] != '.') {
        return static_cast<unsigned char>(kPlain[byte - 128]);
    }
    return Cp437Lower(byte);
}

}  // namespace tallimo
