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
constexpr KeyEvent kAltBracketKey = Key(26, 0, kShiftAlt);
constexpr KeyEvent kUnmappedKey = Key(scan::kUnmappedCharacter, 0);
constexpr KeyEvent kKeypadCentre = Key(76);
constexpr KeyEvent kSpaceKey = Key(scan::kSpace, ' ');
constexpr KeyEvent kKeypadEnter = Key(scan::kEnter, 13);
// The keypad's operators as the characters they type.
constexpr KeyEvent kKeypadPlus = Key(13, '+', kShiftLeft);
constexpr KeyEvent kKeypadMinus = Key(12, '-');
constexpr KeyEvent kKeypadTimes = Key(9, '*', kShiftLeft);
constexpr KeyEvent kKeypadDivide = Key(53, '/');
constexpr KeyEvent kKeypadPoint = Key(52, '.');
constexpr KeyEvent kKeypadComma = Key(51, ',');
constexpr KeyEvent kKeypadEquals = Key(13, '=');
constexpr std::size_t kLongestControlSequence = InputDecoder::kLongestControlSequence;
constexpr std::string_view kPasteEnd = "\033[201~";
// A cell number past this is no terminal's: the report is dropped rather than counted on.
constexpr int kLargestMouseNumber = 65535;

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
    {"kent", kKeypadEnter},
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
    {"kpADD", kKeypadPlus},
    {"kpSUB", kKeypadMinus},
    {"kpMUL", kKeypadTimes},
    {"kpDIV", kKeypadDivide},
    {"kpDOT", kKeypadPoint},
    {"kpCMA", kKeypadComma},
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
    // The VT100 application keypad, for descriptions that lack it (tmux's, and xterm's
    // read by urxvt or st): with NumLock off its digits are the cursor keys printed on them.
    {"\033Op", Key(scan::kInsert)},
    {"\033Oq", Key(scan::kEnd)},
    {"\033Or", Key(scan::kDown)},
    {"\033Os", Key(scan::kPageDown)},
    {"\033Ot", Key(scan::kLeft)},
    {"\033Ou", kKeypadCentre},
    {"\033Ov", Key(scan::kRight)},
    {"\033Ow", Key(scan::kHome)},
    {"\033Ox", Key(scan::kUp)},
    {"\033Oy", Key(scan::kPageUp)},
    {"\033On", Key(scan::kDelete)},
    {"\033OE", kKeypadCentre},
    {"\033Oj", kKeypadTimes},
    {"\033Ok", kKeypadPlus},
    {"\033Ol", kKeypadComma},
    {"\033Om", kKeypadMinus},
    {"\033Oo", kKeypadDivide},
    {"\033OX", kKeypadEquals},
    // rxvt's modified cursor and editing keys: Ctrl as SS3 and a small letter or as ^,
    // Shift as CSI and a small letter or as $.
    {"\033Oa", Key(141, 0, kShiftCtrl)},
    {"\033Ob", Key(145, 0, kShiftCtrl)},
    {"\033Oc", Key(scan::kCtrlRight, 0, kShiftCtrl)},
    {"\033Od", Key(scan::kCtrlLeft, 0, kShiftCtrl)},
    {"\033[a", Shifted(scan::kUp)},
    {"\033[b", Shifted(scan::kDown)},
    {"\033[c", Shifted(scan::kRight)},
    {"\033[d", Shifted(scan::kLeft)},
    {"\033[2^", Key(146, 0, kShiftCtrl)},
    {"\033[3^", Key(147, 0, kShiftCtrl)},
    {"\033[5^", Key(scan::kCtrlPageUp, 0, kShiftCtrl)},
    {"\033[6^", Key(scan::kCtrlPageDown, 0, kShiftCtrl)},
    {"\033[7^", Key(119, 0, kShiftCtrl)},
    {"\033[8^", Key(scan::kCtrlEnd, 0, kShiftCtrl)},
    {"\033[2$", Shifted(scan::kInsert)},
    {"\033[3$", Shifted(scan::kDelete)},
    {"\033[5$", Shifted(scan::kPageUp)},
    {"\033[6$", Shifted(scan::kPageDown)},
    {"\033[7$", Shifted(scan::kHome)},
    {"\033[8$", Shifted(scan::kEnd)},
    {"\033[11^", CtrlF(1)},
    {"\033[12^", CtrlF(2)},
    {"\033[13^", CtrlF(3)},
    {"\033[14^", CtrlF(4)},
    {"\033[15^", CtrlF(5)},
    {"\033[17^", CtrlF(6)},
    {"\033[18^", CtrlF(7)},
    {"\033[19^", CtrlF(8)},
    {"\033[20^", CtrlF(9)},
    {"\033[21^", CtrlF(10)},
    {"\033[23^", CtrlF(11)},
    {"\033[24^", CtrlF(12)},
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

// The three numbers of an SGR mouse report's parameters ("0;12;5"), or nothing: a sign, a
// missing field or a number past any terminal's size drops the report.
std::optional<MouseReport> ParseSgrMouse(std::string_view parameters, bool released) {
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? parameters.find(';') : parameters.size();
        if (end == std::string_view::npos || end == 0) {
            return std::nullopt;
        }
        const std::string_view field = parameters.substr(0, end);
        if (field[0] < '0' || field[0] > '9') {
            return std::nullopt;
        }
        const auto [ptr, error] =
            std::from_chars(field.data(), field.data() + field.size(), numbers[i]);
        if (error != std::errc() || ptr != field.data() + field.size() ||
            numbers[i] > kLargestMouseNumber) {
            return std::nullopt;
        }
        parameters.remove_prefix(i < 2 ? end + 1 : end);
    }
    // Terminal cells count from 1.
    return MouseReport{numbers[0], std::max(0, numbers[2] - 1), std::max(0, numbers[1] - 1),
                       released};
}

// The shape of a control sequence from `start` (after ESC [ or ESC O): parameter and
// intermediate bytes, then one final byte.
struct Shape {
    enum class Kind : std::uint8_t {
        Complete,    // `length` takes it all, its final byte last
        Unfinished,  // every byte so far fits: more may come
        Broken,      // a byte no sequence holds ends it: `length` takes what came before
        Overlong,    // past any terminal's: `length` takes what came, the rest is dropped
    } kind;
    std::size_t length;
};

Shape ScanSequence(std::string_view bytes, std::size_t start) {
    std::size_t at = start;
    while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x3F) {
        if (at >= kLongestControlSequence) {
            return {Shape::Kind::Overlong, at};
        }
        ++at;
    }
    if (at == bytes.size()) {
        return {Shape::Kind::Unfinished, at};
    }
    const auto final = static_cast<unsigned char>(bytes[at]);
    if (final >= 0x40 && final <= 0x7E) {
        return {Shape::Kind::Complete, at + 1};
    }
    return {Shape::Kind::Broken, at};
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

int EscapeDelayMilliseconds(const char* escdelay, bool remote) {
    constexpr int kLongest = 10000;
    const std::string_view text = escdelay != nullptr ? escdelay : "";
    int value = 0;
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!text.empty() && text[0] != '-' && error == std::errc() &&
        ptr == text.data() + text.size() && value <= kLongest) {
        return value;
    }
    return remote ? kRemoteEscapeDelayMilliseconds : kLocalEscapeDelayMilliseconds;
}

// Only stored: the sequences are sorted when the first bytes come, after the first screen.
InputDecoder::InputDecoder(std::vector<KeySequence> sequences, InputSettings settings)
    : settings_(settings), sequences_(std::move(sequences)) {}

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

std::size_t InputDecoder::DecodeOne(std::string_view bytes, bool settle, Output& out) {
    const Match match = Longest(bytes);
    if (match.couldGrow && !settle) {
        return 0;
    }
    if (match.length > 0) {
        Emit(out, match.key);
        return match.length;
    }
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead == kEscByte) {
        return DecodeEscape(bytes, settle, out);
    }
    if (lead < 0x80) {
        if (const auto key = PlainKey(lead)) {
            Emit(out, *key);
        }
        return 1;
    }
    return DecodeHighByte(bytes, settle, out);
}

std::size_t InputDecoder::DecodeHighByte(std::string_view bytes, bool settle, Output& out) {
    if (settings_.codeSet == CodeSet::Latin1 || settings_.codeSet == CodeSet::Latin9) {
        const auto character =
            EightBitCharacter(settings_.codeSet, static_cast<unsigned char>(bytes[0]));
        Emit(out, character ? *PlainKey(*character) : kUnmappedKey);
        return 1;
    }
    const Utf8Item item = ReadUtf8(bytes);
    if (item.kind == Utf8Item::Kind::Character) {
        Emit(out, *PlainKey(item.value));
        return item.length;
    }
    if (item.kind == Utf8Item::Kind::Unfinished && !settle) {
        return 0;
    }
    if (settings_.eightBitMeta && !pasting_) {
        const auto meta = static_cast<char32_t>(static_cast<unsigned char>(bytes[0]) - 0x80);
        Emit(out, AltKey(meta).value_or(kUnmappedKey));
        return 1;
    }
    Emit(out, kUnmappedKey);
    return item.length;
}

std::size_t InputDecoder::DecodeEscape(std::string_view bytes, bool settle, Output& out) {
    if (bytes.size() == 1) {
        if (!settle) {
            return 0;
        }
        Emit(out, kEscKey);
        return 1;
    }
    const auto next = static_cast<unsigned char>(bytes[1]);
    if (next == '[') {
        return DecodeControlSequence(bytes, settle, out);
    }
    if (next == 'O') {
        // SS3: the keypad's and the function keys' sequences. One no table knows is
        // dropped whole; alone, once its time is up, Esc O is Alt+Shift+O.
        const Shape shape = ScanSequence(bytes, 2);
        switch (shape.kind) {
            case Shape::Kind::Unfinished:
                if (!settle) {
                    return 0;
                }
                break;
            case Shape::Kind::Overlong:
                dropping_ = true;
                return shape.length;
            case Shape::Kind::Broken:
                break;
            case Shape::Kind::Complete:
                return shape.length;
        }
        if (shape.length > 2) {
            return shape.length;
        }
        Emit(out, *AltKey(next));
        return 2;
    }
    if (next == kEscByte) {
        const Match rest = Longest(bytes.substr(1));
        if (rest.couldGrow && !settle) {
            return 0;
        }
        if (rest.length > 0) {
            if (const auto alt = AltFunctionKey(rest.key)) {
                Emit(out, *alt);
                return 1 + rest.length;
            }
        }
    } else if (next < 0x80) {
        if (const auto alt = AltKey(next)) {
            Emit(out, *alt);
            return 2;
        }
    }
    Emit(out, kEscKey);
    return 1;
}

std::size_t InputDecoder::DecodeControlSequence(std::string_view bytes, bool settle, Output& out) {
    if (bytes.size() == 2) {
        if (!settle) {
            return 0;
        }
        Emit(out, kAltBracketKey);
        return 2;
    }
    if (bytes[2] == 'M') {
        // X10 report: three bytes, each offset by 32, the cells counted from 1.
        constexpr std::size_t kLength = 6;
        if (bytes.size() < kLength) {
            return settle ? bytes.size() : 0;
        }
        const int code = static_cast<unsigned char>(bytes[3]) - 32;
        const int column = static_cast<unsigned char>(bytes[4]) - 33;
        const int row = static_cast<unsigned char>(bytes[5]) - 33;
        // A cell past what the encoding can count comes as a byte below the offset.
        if (code >= 0 && column >= 0 && row >= 0) {
            for (const MouseEvent& event : mouse_.Translate(MouseReport{code, row, column})) {
                Emit(out, event);
            }
        }
        return kLength;
    }
    if (bytes[2] == '[') {
        // The Linux console's function keys, Esc [ [ and a letter.
        if (bytes.size() == 3) {
            return settle ? 3 : 0;
        }
        const auto final = static_cast<unsigned char>(bytes[3]);
        return final >= 0x40 && final <= 0x7E ? 4 : 3;
    }
    const Shape shape = ScanSequence(bytes, 2);
    switch (shape.kind) {
        case Shape::Kind::Unfinished:
            // Cut off by its time: a control sequence no table knew, dropped.
            return settle ? shape.length : 0;
        case Shape::Kind::Overlong:
            dropping_ = true;
            return shape.length;
        case Shape::Kind::Broken:
            // What came is dropped, the byte that broke it read anew.
            return shape.length;
        case Shape::Kind::Complete:
            break;
    }
    const char final = bytes[shape.length - 1];
    const std::string_view parameters = bytes.substr(2, shape.length - 3);
    if (parameters.starts_with('<') && (final == 'M' || final == 'm')) {
        if (const auto report = ParseSgrMouse(parameters.substr(1), final == 'm')) {
            for (const MouseEvent& event : mouse_.Translate(*report)) {
                Emit(out, event);
            }
        }
    } else if (parameters == "200" && final == '~') {
        pasting_ = true;
        pastedLineEnd_ = false;
    }
    // Any other is a key of another terminal type or a report we did not ask for: it is
    // dropped whole rather than typed as text.
    return shape.length;
}

// Inside a paste every byte is text: line ends and tabs become blanks (a run of line ends
// one blank), so that a pasted text stays in the field it was pasted into; other control
// characters and sequences are no text and are dropped.
std::size_t InputDecoder::DecodePasted(std::string_view bytes, bool settle, Output& out) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead == kEscByte) {
        if (bytes.starts_with(kPasteEnd)) {
            pasting_ = false;
            return kPasteEnd.size();
        }
        if (kPasteEnd.starts_with(bytes)) {
            return settle ? bytes.size() : 0;
        }
        if (bytes.size() == 1) {
            return settle ? 1 : 0;
        }
        if (bytes[1] != '[' && bytes[1] != 'O') {
            return 1;
        }
        const Shape shape = ScanSequence(bytes, 2);
        if (shape.kind == Shape::Kind::Unfinished && !settle) {
            return 0;
        }
        dropping_ = shape.kind == Shape::Kind::Overlong;
        return shape.length;
    }
    if (lead == '\r' || lead == '\n') {
        if (!pastedLineEnd_) {
            Emit(out, kSpaceKey);
            pastedLineEnd_ = true;
        }
        return 1;
    }
    pastedLineEnd_ = false;
    if (lead == '\t') {
        Emit(out, kSpaceKey);
        return 1;
    }
    if (lead < 0x20 || lead == 0x7F) {
        return 1;
    }
    if (lead < 0x80) {
        Emit(out, *PlainKey(lead));
        return 1;
    }
    return DecodeHighByte(bytes, settle, out);
}

// Inside an overlong control sequence: its parameter and intermediate bytes and its final
// byte are dropped; any other byte ends it and is read anew.
std::size_t InputDecoder::DropOverlong(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte >= 0x20 && byte <= 0x3F) {
            ++at;
            continue;
        }
        dropping_ = false;
        return byte >= 0x40 && byte <= 0x7E ? at + 1 : at;
    }
    return at;
}

void InputDecoder::Process(bool settle, Output& out) {
    const std::string_view bytes = pending_;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (dropping_) {
            at += DropOverlong(bytes.substr(at));
            continue;
        }
        const std::size_t taken = pasting_ ? DecodePasted(bytes.substr(at), settle, out)
                                           : DecodeOne(bytes.substr(at), settle, out);
        if (taken == 0) {
            break;
        }
        at += taken;
    }
    pending_.erase(0, at);
    if (settle) {
        dropping_ = false;
    }
}

std::vector<InputEvent> InputDecoder::Plain(const Output& marked) {
    std::vector<InputEvent> events;
    events.reserve(marked.size());
    for (const DecodedInput& input : marked) {
        events.push_back(input.event);
    }
    return events;
}

std::vector<InputEvent> InputDecoder::Feed(std::string_view bytes, std::int64_t nowMilliseconds) {
    return Plain(FeedMarked(bytes, nowMilliseconds));
}

std::vector<InputEvent> InputDecoder::Expire(std::int64_t nowMilliseconds) {
    return Plain(ExpireMarked(nowMilliseconds));
}

std::vector<DecodedInput> InputDecoder::FeedMarked(std::string_view bytes,
                                                   std::int64_t nowMilliseconds) {
    Output events = ExpireMarked(nowMilliseconds);
    if (bytes.empty()) {
        return events;
    }
    if (!sorted_) {
        SortSequences();
    }
    if (pasting_ && nowMilliseconds - since_ > kPasteIdleMilliseconds) {
        pasting_ = false;
    }
    pending_.append(bytes);
    since_ = nowMilliseconds;
    Process(false, events);
    return events;
}

std::vector<DecodedInput> InputDecoder::ExpireMarked(std::int64_t nowMilliseconds) {
    Output events;
    if (const auto deadline = Deadline(); deadline && nowMilliseconds >= *deadline) {
        Process(true, events);
    }
    return events;
}

std::optional<std::int64_t> InputDecoder::Deadline() const {
    if (pending_.empty() && !dropping_) {
        return std::nullopt;
    }
    return since_ + settings_.escapeDelayMilliseconds;
}

}  // namespace tallimo
