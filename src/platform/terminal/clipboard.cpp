/*
 * Wraps copied CP437 text in an OSC 52 sequence: TerminalText converts it, Base64 encodes the
 * result, and an empty optional means that nothing is to be sent.
 */
#include "platform/terminal/clipboard.h"

#include <strings.h>

#include "platform/terminal/terminal_text.h"

namespace tallimo {

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts keep bytes above 127 from turning negative where char is signed, which would
        // push v >> 18 past the 64 digits.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One byte left over, "M" (0x4D), gives digits 19 and 16, so "TQ=="; two give three digits
        // and one '='.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> ClipboardSequence(std::string_view cp437, const char* setting,
                                             bool terminalTakesIt) {
    const bool on = setting != nullptr && strcasecmp(setting, "on") == 0;
    const bool off = setting != nullptr && strcasecmp(setting, "off") == 0;
    // "off" wins over the terminal's description; a value that is neither word counts as unset.
    if (off || !(on || terminalTakesIt)) {
        return std::nullopt;
    }
    // Base64 keeps every byte of the text, ESC and BEL among them, out of the sequence's frame.
    return "\033]52;c;" + Base64(TerminalText(cp437)) + "\a";
}

}  // namespace tallimo
