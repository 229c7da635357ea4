/*
 * Rewrites a byte string so that it can be shown on a terminal, and shortens it from the middle
 * when it is too long. A first pass splits the input into pieces, each a view of the input or of
 * an escape; a second keeps whole pieces from both ends. Sizes are counted in bytes, not screen
 * columns.
 */
#include "platform/message_text.h"

#include <cstdint>
#include <vector>

#include "platform/cp437.h"

namespace tallimo {
namespace {

constexpr std::string_view kCut = "...";

std::string Escaped(unsigned char byte) {
    switch (byte) {
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            break;
    }
    constexpr char kHex[] = "0123456789ABCDEF";
    // High half first: byte 0x1B becomes \x1B.
    return std::string{'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
}

// The length of the well-formed UTF-8 sequence of a printable character at the start of
// `text`, or 0.
std::size_t PrintableUtf8Length(std::string_view text) {
    std::size_t length = 0;
    const auto codePoint = DecodeUtf8(text, length);
    // C1 controls (CSI among them) and the marks that reorder the text around them.
    const bool control = !codePoint || *codePoint < 0xA0 ||
                         (*codePoint >= 0x202A && *codePoint <= 0x202E) ||
                         (*codePoint >= 0x2066 && *codePoint <= 0x2069);
    return control ? 0 : length;
}

}  // namespace

std::string MessageText(std::string_view text, std::size_t limit) {
    // Each piece is one shown character, so a cut never splits an escape or a sequence.
    std::vector<std::string_view> pieces;
    std::vector<std::string> escapes;
    // The pieces keep views into these strings, so the vector must not reallocate; there is at
    // most one escape per input byte.
    escapes.reserve(text.size());
    std::size_t shownSize = 0;
    std::size_t index = 0;
    while (index < text.size()) {
        const auto byte = static_cast<unsigned char>(text[index]);
        std::size_t length = 0;
        if (byte >= 0x20 && byte < 0x7F) {
            length = 1;
        } else if (byte >= 0x80) {
            length = PrintableUtf8Length(text.substr(index));
        }
        if (length > 0) {
            pieces.push_back(text.substr(index, length));
            index += length;
        } else {
            escapes.push_back(Escaped(byte));
            pieces.push_back(escapes.back());
            // Just one byte is passed, so decoding resumes at the next: the C1 control C2 9B is
            // shown as \xC2\x9B.
            ++index;
        }
        shownSize += pieces.back().size();
    }
    std::string shown;
    if (shownSize <= limit) {
        for (const std::string_view piece : pieces) {
            shown += piece;
        }
        return shown;
    }
    // A limit of 3 or less leaves no room, and a text that exceeds it becomes "..." alone.
    const std::size_t room = limit > kCut.size() ? limit - kCut.size() : 0;
    // The head gets the odd byte: limit 160 leaves room 157, split into 79 and 78.
    const std::size_t headRoom = room - room / 2;
    std::size_t head = 0;
    std::size_t headSize = 0;
    while (head < pieces.size() && headSize + pieces[head].size() <= headRoom) {
        headSize += pieces[head++].size();
    }
    std::size_t tail = pieces.size();
    std::size_t tailSize = 0;
    // Room the head could not fill with a whole piece goes to the tail; stopping at head keeps a
    // piece from appearing twice.
    while (tail > head && tailSize + pieces[tail - 1].size() <= room - headSize) {
        tailSize += pieces[--tail].size();
    }
    for (std::size_t i = 0; i < head; ++i) {
        shown += pieces[i];
    }
    shown += kCut;
    for (std::size_t i = tail; i < pieces.size(); ++i) {
        shown += pieces[i];
    }
    return shown;
}

}  // namespace tallimo
