/*
 * Turns a byte stream into key and mouse events. Feed settles what has timed out, appends the new
 * bytes to pending_ and has Process take items off the front until one must wait. DecodeOne tries
 * the sorted sequence table first, then the general rules for Esc, control sequences, ASCII and
 * UTF-8, so a listed sequence beats those rules. A step that returns 0 asks for more bytes and
 * stops the loop; with settle set no step does so, which is how Expire empties pending_. The
 * tables at the top serve the two functions that list capability names and fallback sequences.
 */
#include "platform/terminal/input_decoder.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/terminal/key_decoder.h"

namespace tallimo {
namespace {

constexpr KeyEvent Key(std::uint8_t scanCode, std::uint8_t ascii = 0, std::uint8_t shift = 0) {
    return KeyEvent{scanCode, ascii, shift};
}

constexpr unsigned char kEscByte = 27;
constexpr KeyEvent kEscKey = Key(scan::kEsc, kEscByte);
// What a lone ESC [ becomes when its time is up. Alt+[ sends the same two bytes that open a
// control sequence, so only the timeout can tell them apart.
constexpr KeyEvent kAltBracketKey = Key(26, 0, kShiftAlt);
// Given for bytes that form no valid UTF-8 character, so that broken input still shows up as one
// key event.
constexpr KeyEvent kUnmappedKey = Key(scan::kUnmappedCharacter, 0);
constexpr KeyEvent kKeypadCentre = Key(76);
// Longer parameter runs are no sequence of any terminal; dropping them bounds what waits.
constexpr std::size_t kLongestControlSequence = 64;

// xterm numbering: F13-F24 are Shift+F1-F12, F25-F36 Ctrl+F1-F12, F49-F60 Alt+F1-F12.
constexpr KeyEvent FunctionKey(int n, int firstScan, int f11Scan, std::uint8_t shift) {
    // n counts from 1, and F11 and F12 have their own start: ShiftF(3) gives 84 + 3 - 1 = 86,
    // F(12) gives 133 + 12 - 11 = 134.
    return Key(static_cast<std::uint8_t>(n <= 10 ? firstScan + n - 1 : f11Scan + n - 11), 0, shift);
}
constexpr KeyEvent F(int n) {
    return FunctionKey(n, scan::kF1, 133, 0);
}
constexpr KeyEvent ShiftF(int n) {
    return FunctionKey(n, 84, 135, kShiftLeft);
}
constexpr KeyEvent CtrlF(int n) {
    return FunctionKey(n, 94, 137, kShiftCtrl);
}
constexpr KeyEvent AltF(int n) {
    return FunctionKey(n, 104, 139, kShiftAlt);
}
constexpr KeyEvent Shifted(std::uint8_t scanCode) {
    return Key(scanCode, 0, kShiftLeft);
}

// Literal tables: the programs build them at every start, before the first screen.
constexpr CapabilityKey kCapabilityKeys[] = {
    {"kcuu1", Key(scan::kUp)},
    {"kcud1", Key(scan::kDown)},
    {"kcub1", Key(scan::kLeft)},
    {"kcuf1", Key(scan::kRight)},
    {"khome", Key(scan::kHome)},
    {"kfnd", Key(scan::kHome)},
    {"ka1", Key(scan::kHome)},
    {"kend", Key(scan::kEnd)},
    {"kslt", Key(scan::kEnd)},
    {"kc1", Key(scan::kEnd)},
    {"kpp", Key(scan::kPageUp)},
    {"ka3", Key(scan::kPageUp)},
    {"knp", Key(scan::kPageDown)},
    {"kc3", Key(scan::kPageDown)},
    {"kb2", kKeypadCentre},
    {"kich1", Key(scan::kInsert)},
    {"kdch1", Key(scan::kDelete)},
    {"kbs", Key(scan::kBackspace, 8)},
    {"kent", Key(scan::kEnter, 13)},
    {"kcbt", Shifted(scan::kTab)},
    {"kri", Shifted(scan::kUp)},
    {"kind", Shifted(scan::kDown)},
    {"kUP", Shifted(scan::kUp)},
    {"kDN", Shifted(scan::kDown)},
    {"kLFT", Shifted(scan::kLeft)},
    {"kRIT", Shifted(scan::kRight)},
    {"kHOM", Shifted(scan::kHome)},
    {"kEND", Shifted(scan::kEnd)},
    {"kPRV", Shifted(scan::kPageUp)},
    {"kNXT", Shifted(scan::kPageDown)},
    {"kIC", Shifted(scan::kInsert)},
    {"kDC", Shifted(scan::kDelete)},
    // The rest of the application keypad: its arrows like the corners above, its operators
    // and digits as the characters they type.
    {"ka2", Key(scan::kUp)},
    {"kb1", Key(scan::kLeft)},
    {"kb3", Key(scan::kRight)},
    {"kc2", Key(scan::kDown)},
    {"kbeg", kKeypadCentre},
    {"kp5", kKeypadCentre},
    {"kpADD", Key(13, '+', kShiftLeft)},
    {"kpSUB", Key(12, '-')},
    {"kpMUL", Key(9, '*', kShiftLeft)},
    {"kpDIV", Key(53, '/')},
    {"kpDOT", Key(52, '.')},
    {"kpCMA", Key(51, ',')},
    {"kpZRO", Key(11, '0')},
    {"kf1", F(1)},
    {"kf2", F(2)},
    {"kf3", F(3)},
    {"kf4", F(4)},
    {"kf5", F(5)},
    {"kf6", F(6)},
    {"kf7", F(7)},
    {"kf8", F(8)},
    {"kf9", F(9)},
    {"kf10", F(10)},
    {"kf11", F(11)},
    {"kf12", F(12)},
    {"kf13", ShiftF(1)},
    {"kf14", ShiftF(2)},
    {"kf15", ShiftF(3)},
    {"kf16", ShiftF(4)},
    {"kf17", ShiftF(5)},
    {"kf18", ShiftF(6)},
    {"kf19", ShiftF(7)},
    {"kf20", ShiftF(8)},
    {"kf21", ShiftF(9)},
    {"kf22", ShiftF(10)},
    {"kf23", ShiftF(11)},
    {"kf24", ShiftF(12)},
    {"kf25", CtrlF(1)},
    {"kf26", CtrlF(2)},
    {"kf27", CtrlF(3)},
    {"kf28", CtrlF(4)},
    {"kf29", CtrlF(5)},
    {"kf30", CtrlF(6)},
    {"kf31", CtrlF(7)},
    {"kf32", CtrlF(8)},
    {"kf33", CtrlF(9)},
    {"kf34", CtrlF(10)},
    {"kf35", CtrlF(11)},
    {"kf36", CtrlF(12)},
    {"kf49", AltF(1)},
    {"kf50", AltF(2)},
    {"kf51", AltF(3)},
    {"kf52", AltF(4)},
    {"kf53", AltF(5)},
    {"kf54", AltF(6)},
    {"kf55", AltF(7)},
    {"kf56", AltF(8)},
    {"kf57", AltF(9)},
    {"kf58", AltF(10)},
    {"kf59", AltF(11)},
    {"kf60", AltF(12)},
};

// After NamedKeys' sequences.
struct Fallback {
    const char* bytes;
    KeyEvent key;
};
// Where a sequence here equals an earlier one in the decoder's list, the earlier one wins, so an
// entry cannot override what the terminal's description or NamedKeys says.
constexpr Fallback kFallbacks[] = {
    // Cursor keys in keypad mode, and Back-Tab.
    {"\033OA", Key(scan::kUp)},
    {"\033OB", Key(scan::kDown)},
    {"\033OC", Key(scan::kRight)},
    {"\033OD", Key(scan::kLeft)},
    {"\033[Z", Shifted(scan::kTab)},
    // Shifted cursor and editing keys.
    {"\033[1;2A", Shifted(scan::kUp)},
    {"\033[1;2B", Shifted(scan::kDown)},
    {"\033[1;2C", Shifted(scan::kRight)},
    {"\033[1;2D", Shifted(scan::kLeft)},
    {"\033[1;2H", Shifted(scan::kHome)},
    {"\033[1;2F", Shifted(scan::kEnd)},
    {"\033[2;2~", Shifted(scan::kInsert)},
    {"\033[3;2~", Shifted(scan::kDelete)},
    {"\033[5;2~", Shifted(scan::kPageUp)},
    {"\033[6;2~", Shifted(scan::kPageDown)},
    // F1-F4 as SS3 (xterm), as the Linux console's (F5 too) and as older xterms' numbers.
    {"\033OP", F(1)},
    {"\033OQ", F(2)},
    {"\033OR", F(3)},
    {"\033OS", F(4)},
    {"\033[[A", F(1)},
    {"\033[[B", F(2)},
    {"\033[[C", F(3)},
    {"\033[[D", F(4)},
    {"\033[[E", F(5)},
    {"\033[11~", F(1)},
    {"\033[12~", F(2)},
    {"\033[13~", F(3)},
    {"\033[14~", F(4)},
    {"\033[15~", F(5)},
    {"\033[17~", F(6)},
    {"\033[18~", F(7)},
    {"\033[19~", F(8)},
    {"\033[20~", F(9)},
    {"\033[21~", F(10)},
    {"\033[23~", F(11)},
    {"\033[24~", F(12)},
    // The modified F-keys with xterm's parameter: 2 Shift, 5 Ctrl, 3 Alt.
    {"\033[1;2P", ShiftF(1)},
    {"\033[1;2Q", ShiftF(2)},
    {"\033[1;2R", ShiftF(3)},
    {"\033[1;2S", ShiftF(4)},
    {"\033[15;2~", ShiftF(5)},
    {"\033[17;2~", ShiftF(6)},
    {"\033[18;2~", ShiftF(7)},
    {"\033[19;2~", ShiftF(8)},
    {"\033[20;2~", ShiftF(9)},
    {"\033[21;2~", ShiftF(10)},
    {"\033[23;2~", ShiftF(11)},
    {"\033[24;2~", ShiftF(12)},
    {"\033[1;5P", CtrlF(1)},
    {"\033[1;5Q", CtrlF(2)},
    {"\033[1;5R", CtrlF(3)},
    {"\033[1;5S", CtrlF(4)},
    {"\033[15;5~", CtrlF(5)},
    {"\033[17;5~", CtrlF(6)},
    {"\033[18;5~", CtrlF(7)},
    {"\033[19;5~", CtrlF(8)},
    {"\033[20;5~", CtrlF(9)},
    {"\033[21;5~", CtrlF(10)},
    {"\033[23;5~", CtrlF(11)},
    {"\033[24;5~", CtrlF(12)},
    {"\033[1;3P", AltF(1)},
    {"\033[1;3Q", AltF(2)},
    {"\033[1;3R", AltF(3)},
    {"\033[1;3S", AltF(4)},
    {"\033[15;3~", AltF(5)},
    {"\033[17;3~", AltF(6)},
    {"\033[18;3~", AltF(7)},
    {"\033[19;3~", AltF(8)},
    {"\033[20;3~", AltF(9)},
    {"\033[21;3~", AltF(10)},
    {"\033[23;3~", AltF(11)},
    {"\033[24;3~", AltF(12)},
};

// What the UTF-8 bytes at the start of a buffer hold.
struct Utf8Item {
    // Unfinished means that the bytes so far fit and more could complete the character; Invalid
    // means that no further byte can mend it.
    enum class Kind : std::uint8_t { Character, Invalid, Unfinished } kind;
    std::size_t length;  // bytes taken: the character, or the broken start
    char32_t value = 0;
};

// Needs at least one byte. The lead byte gives the length and the top bits, and each further byte
// adds six: for C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 is 0xE9.
Utf8Item ReadUtf8(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    char32_t value = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range: no overlong, no surrogate
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        // After F4, a second byte above 8F would give a value past U+10FFFF, the last Unicode
        // character.
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // Continuation bytes, C0, C1 and F5 upwards can begin no character. Taking just the one
        // byte lets decoding resume at the next.
        return {Utf8Item::Kind::Invalid, 1};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= bytes.size()) {
            return {Utf8Item::Kind::Unfinished, k};
        }
        const auto next = static_cast<unsigned char>(bytes[k]);
        const bool fits = k == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
        if (!fits) {
            // The byte that does not fit is left out of the length, since it may begin an item of
            // its own: E2 41 is one broken start of length 1, followed by the letter A.
            return {Utf8Item::Kind::Invalid, k};
        }
        value = (value << 6) | (next & 0x3F);
    }
    return {Utf8Item::Kind::Character, length, value};
}

// The three numbers of an SGR mouse report's parameters ("0;12;5"), or nothing.
std::optional<MouseReport> ParseSgrMouse(std::string_view parameters, bool released) {
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        // The last field runs to the end of the parameters, so a fourth number leaves a ';' inside
        // it and the check below refuses the report.
        const std::size_t end = i < 2 ? parameters.find(';') : parameters.size();
        if (end == std::string_view::npos || end == 0) {
            return std::nullopt;
        }
        const std::string_view field = parameters.substr(0, end);
        const auto [ptr, error] =
            std::from_chars(field.data(), field.data() + field.size(), numbers[i]);
        // A number too large for an int sets the error, and a stray character leaves ptr short of
        // the end; either way the whole report is refused. "0;12;5" passes and becomes code 0, row
        // 4, column 11.
        if (error != std::errc() || ptr != field.data() + field.size()) {
            return std::nullopt;
        }
        parameters.remove_prefix(i < 2 ? end + 1 : end);
    }
    // Terminal cells count from 1.
    return MouseReport{numbers[0], std::max(0, numbers[2] - 1), std::max(0, numbers[1] - 1),
                       released};
}

}  // namespace

// Built on the first call and shared from then on. A named key without a terminfo name is left out
// here, but FallbackKeySequences still lists its xterm sequence.
const std::vector<CapabilityKey>& CapabilityKeys() {
    static const std::vector<CapabilityKey> keys = [] {
        std::vector<CapabilityKey> all(std::begin(kCapabilityKeys), std::end(kCapabilityKeys));
        for (const NamedKey& named : NamedKeys()) {
            if (named.terminfoName != nullptr) {
                all.push_back({named.terminfoName, named.key});
            }
        }
        return all;
    }();
    return keys;
}

// NamedKeys' sequences go in before kFallbacks because SortSequences keeps the first of two equal
// ones.
const std::vector<KeySequence>& FallbackKeySequences() {
    static const std::vector<KeySequence> sequences = [] {
        std::vector<KeySequence> all;
        all.reserve(NamedKeys().size() + std::size(kFallbacks));
        for (const NamedKey& named : NamedKeys()) {
            all.push_back({named.xtermSequence, named.key});
        }
        for (const Fallback& fallback : kFallbacks) {
            all.push_back({fallback.bytes, fallback.key});
        }
        return all;
    }();
    return sequences;
}

// Only stored: the sequences are sorted when the first bytes come, after the first screen.
InputDecoder::InputDecoder(std::vector<KeySequence> sequences) : sequences_(std::move(sequences)) {}

// Must run before Longest, whose binary search relies on the order, on each sequence being there
// once and on longestSequence_. Feed sees to that on its first non-empty read.
void InputDecoder::SortSequences() {
    std::erase_if(sequences_, [](const KeySequence& s) { return s.bytes.empty(); });
    // Stable, so that of equal sequences the first given stays.
    std::stable_sort(sequences_.begin(), sequences_.end(),
                     [](const KeySequence& a, const KeySequence& b) { return a.bytes < b.bytes; });
    const auto last =
        std::unique(sequences_.begin(), sequences_.end(),
                    [](const KeySequence& a, const KeySequence& b) { return a.bytes == b.bytes; });
    sequences_.erase(last, sequences_.end());
    for (const KeySequence& s : sequences_) {
        longestSequence_ = std::max(longestSequence_, s.bytes.size());
    }
    sorted_ = true;
}

// Tries ever longer starts of the input. In sorted order the sequences that share a start lie
// together from lower_bound on, so the entry found shows whether that start is a whole sequence or
// leads to a longer one. If ESC O P is listed but ESC O is not, ESC O gives length 0 with
// couldGrow set, and ESC O P gives length 3.
InputDecoder::Match InputDecoder::Longest(std::string_view bytes) const {
    auto before = [](const KeySequence& s, std::string_view b) { return s.bytes < b; };
    Match match;
    for (std::size_t length = 1; length <= std::min(bytes.size(), longestSequence_); ++length) {
        const std::string_view start = bytes.substr(0, length);
        const auto found = std::lower_bound(sequences_.begin(), sequences_.end(), start, before);
        if (found == sequences_.end() || !std::string_view(found->bytes).starts_with(start)) {
            break;  // no sequence begins so: none longer either
        }
        // A longer match found in a later round replaces this one.
        if (found->bytes == start) {
            match.length = length;
            match.key = found->key;
        }
        // Only when the input has run out can further bytes change the answer. An exact match is
        // stepped over, so that next is the first sequence that could be a longer one.
        if (length == bytes.size()) {
            auto next = found;
            if (next->bytes == start) {
                ++next;
            }
            match.couldGrow =
                next != sequences_.end() && std::string_view(next->bytes).starts_with(start);
        }
    }
    return match;
}

std::size_t InputDecoder::DecodeOne(std::string_view bytes, bool settle,
                                    std::vector<InputEvent>& out) {
    const Match match = Longest(bytes);
    // Waits even when a whole sequence has matched, because the bytes to come may turn it into a
    // longer one. Once settled, the match in hand is taken.
    if (match.couldGrow && !settle) {
        return 0;
    }
    if (match.length > 0) {
        out.emplace_back(match.key);
        return match.length;
    }
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead == kEscByte) {
        return DecodeEscape(bytes, settle, out);
    }
    if (lead < 0x80) {
        // A byte for which PlainKey has no key is still taken, without an event; otherwise it
        // would hold up everything behind it.
        if (const auto key = PlainKey(lead)) {
            out.emplace_back(*key);
        }
        return 1;
    }
    const Utf8Item item = ReadUtf8(bytes);
    switch (item.kind) {
        case Utf8Item::Kind::Unfinished:
            if (!settle) {
                return 0;
            }
            // The whole broken start gives one key, however many bytes of the character had come.
            out.emplace_back(kUnmappedKey);
            break;
        case Utf8Item::Kind::Invalid:
            out.emplace_back(kUnmappedKey);
            break;
        case Utf8Item::Kind::Character:
            // The result is used without a test, so PlainKey has to give a key for each character
            // from 0x80 up.
            out.emplace_back(*PlainKey(item.value));
            break;
    }
    return item.length;
}

// Reached only when no listed sequence matched at this ESC. If no Alt combination fits either, the
// ESC alone is taken as the Esc key and the byte after it is decoded in the next round.
std::size_t InputDecoder::DecodeEscape(std::string_view bytes, bool settle,
                                       std::vector<InputEvent>& out) {
    // If the table holds any sequence beginning with ESC, DecodeOne has already waited; this test
    // makes a lone ESC wait for its timeout with other tables too.
    if (bytes.size() == 1) {
        if (!settle) {
            return 0;
        }
        out.emplace_back(kEscKey);
        return 1;
    }
    const auto next = static_cast<unsigned char>(bytes[1]);
    if (next == '[') {
        return DecodeControlSequence(bytes, settle, out);
    }
    // Alt with a function key may come as an extra ESC before the key's own sequence. For ESC ESC
    // O P the lookup starts at the second ESC and finds F1; if AltFunctionKey has an Alt form for
    // it, 1 + 3 = 4 bytes are taken.
    if (next == kEscByte) {
        const Match rest = Longest(bytes.substr(1));
        if (rest.couldGrow && !settle) {
            return 0;
        }
        if (rest.length > 0) {
            if (const auto alt = AltFunctionKey(rest.key)) {
                out.emplace_back(*alt);
                return 1 + rest.length;
            }
        }
    } else if (next < 0x80) {
        if (const auto alt = AltKey(next)) {
            out.emplace_back(*alt);
            return 2;
        }
    }
    out.emplace_back(kEscKey);
    return 1;
}

// Takes what begins with ESC [ and is in no table. Mouse reports in both encodings go through the
// one mouse_, which keeps the button state between them; other complete sequences are taken
// without an event.
std::size_t InputDecoder::DecodeControlSequence(std::string_view bytes, bool settle,
                                                std::vector<InputEvent>& out) {
    if (bytes.size() == 2) {
        if (!settle) {
            return 0;
        }
        out.emplace_back(kAltBracketKey);
        return 2;
    }
    if (bytes[2] == 'M') {
        // X10 report: three bytes, each offset by 32, the cells counted from 1.
        constexpr std::size_t kLength = 6;
        // A report still incomplete when its time is up is dropped whole, so that its bytes are
        // not typed as characters.
        if (bytes.size() < kLength) {
            return settle ? bytes.size() : 0;
        }
        // The bytes 32, 44 and 37 give code 0, column 11 and row 4. The cells lose 33 rather than
        // 32 because events count them from 0.
        const int code = static_cast<unsigned char>(bytes[3]) - 32;
        const int column = static_cast<unsigned char>(bytes[4]) - 33;
        const int row = static_cast<unsigned char>(bytes[5]) - 33;
        // A cell past what the encoding can count comes as a byte below the offset.
        if (code >= 0 && column >= 0 && row >= 0) {
            for (const MouseEvent& event : mouse_.Translate(MouseReport{code, row, column})) {
                out.emplace_back(event);
            }
        }
        // All six bytes are taken even when the cell was out of range, again to keep them from
        // being read as keys.
        return kLength;
    }
    // Parameter and intermediate bytes, then a final byte.
    std::size_t at = 2;
    // The length limit ends the scan as well, so that an endless run of parameter bytes cannot
    // keep pending_ growing.
    while (at < bytes.size() && at < kLongestControlSequence && bytes[at] >= 0x20 &&
           bytes[at] <= 0x3F) {
        ++at;
    }
    if (at == bytes.size()) {
        // Cut off by its time: a control sequence no table knew, dropped.
        return settle ? bytes.size() : 0;
    }
    const auto final = static_cast<unsigned char>(bytes[at]);
    // at is at least 2 here, so the loop in Process moves on and does not mistake this for a
    // request to wait.
    if (final < 0x40 || final > 0x7E) {
        // Cut short by a byte no sequence holds: what came is dropped, that byte read anew.
        return at;
    }
    // The '<' is itself a parameter byte, so the scan has passed it and at - 3 cannot go below
    // zero. The numbers lie between it and the final byte, where 'm' marks a release and 'M' any
    // other report. A malformed report gives no events but is still taken.
    if (bytes[2] == '<' && (final == 'M' || final == 'm')) {
        if (const auto report = ParseSgrMouse(bytes.substr(3, at - 3), final == 'm')) {
            for (const MouseEvent& event : mouse_.Translate(*report)) {
                out.emplace_back(event);
            }
        }
    }
    // Any other is a key of another terminal type or a report we did not ask for: it is
    // dropped whole rather than typed as text.
    return at + 1;
}

// Takes items until the bytes run out or one has to wait. What is left in pending_ then begins
// with the waiting item, so the next call starts at its first byte.
void InputDecoder::Process(bool settle, std::vector<InputEvent>& out) {
    const std::string_view bytes = pending_;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t taken = DecodeOne(bytes.substr(at), settle, out);
        if (taken == 0) {
            break;
        }
        at += taken;
    }
    // Erased only after the loop, because bytes is a view into pending_ and would no longer match
    // it if the string changed earlier.
    pending_.erase(0, at);
}

std::vector<InputEvent> InputDecoder::Feed(std::string_view bytes, std::int64_t nowMilliseconds) {
    // Comes before the new bytes are added, so that an ESC whose time is up is not joined to them.
    // With ESC read at 100, an 'a' at 125 comes after a separate Esc key, while at 124 the two are
    // decoded together and may be Alt+A.
    std::vector<InputEvent> events = Expire(nowMilliseconds);
    // An empty read leaves since_ alone and so does not put off the deadline of what waits.
    if (bytes.empty()) {
        return events;
    }
    if (!sorted_) {
        SortSequences();
    }
    pending_.append(bytes);
    // Each read starts the time anew, so a sequence that trickles in is given the full timeout
    // after its latest bytes.
    since_ = nowMilliseconds;
    Process(false, events);
    return events;
}

std::vector<InputEvent> InputDecoder::Expire(std::int64_t nowMilliseconds) {
    std::vector<InputEvent> events;
    // The deadline itself counts as expired. Settling leaves pending_ empty, so Deadline then
    // returns nothing until more bytes have to wait.
    if (const auto deadline = Deadline(); deadline && nowMilliseconds >= *deadline) {
        Process(true, events);
    }
    return events;
}

std::optional<std::int64_t> InputDecoder::Deadline() const {
    // since_ keeps its old value after pending_ is emptied, so it means something only while bytes
    // wait.
    if (pending_.empty()) {
        return std::nullopt;
    }
    return since_ + kEscapeTimeoutMilliseconds;
}

}  // namespace tallimo
