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
// Longer parameter runs are no sequence of any terminal; dropping them bounds what waits.
constexpr std::size_t kLongestControlSequence = 64;

// xterm numbering: F13-F24 are Shift+F1-F12, F25-F36 Ctrl+F1-F12, F49-F60 Alt+F1-F12.
struct FunctionBlock {
    int firstNumber;         // of F1 in the block
    std::uint8_t firstScan;  // F1..F10
    std::uint8_t f11Scan;    // F11, F12
    std::uint8_t shift;
    int xtermModifier;  // the parameter xterm sends the block's keys with
};
constexpr FunctionBlock kFunctionBlocks[] = {
    {1, scan::kF1, 133, 0, 1},
    {13, 84, 135, kShiftLeft, 2},
    {25, 94, 137, kShiftCtrl, 5},
    {49, 104, 139, kShiftAlt, 3},
};

KeyEvent FunctionKey(const FunctionBlock& block, int index) {  // index 0 is F1
    const auto scanCode = index < 10 ? block.firstScan + index : block.f11Scan + (index - 10);
    return Key(static_cast<std::uint8_t>(scanCode), 0, block.shift);
}

KeyEvent Character(char c) {
    return *PlainKey(static_cast<unsigned char>(c));
}

std::vector<CapabilityKey> BuildCapabilityKeys() {
    const KeyEvent up = Key(scan::kUp), down = Key(scan::kDown), left = Key(scan::kLeft),
                   right = Key(scan::kRight), home = Key(scan::kHome), end = Key(scan::kEnd),
                   pageUp = Key(scan::kPageUp), pageDown = Key(scan::kPageDown);
    auto shifted = [](KeyEvent key) { return Key(key.scan, key.ascii, kShiftLeft); };
    std::vector<CapabilityKey> keys = {
        {"kcuu1", up},
        {"kcud1", down},
        {"kcub1", left},
        {"kcuf1", right},
        {"khome", home},
        {"kfnd", home},
        {"ka1", home},
        {"kend", end},
        {"kslt", end},
        {"kc1", end},
        {"kpp", pageUp},
        {"ka3", pageUp},
        {"knp", pageDown},
        {"kc3", pageDown},
        {"kb2", kKeypadCentre},
        {"kich1", Key(scan::kInsert)},
        {"kdch1", Key(scan::kDelete)},
        {"kbs", Key(scan::kBackspace, 8)},
        {"kent", Key(scan::kEnter, 13)},
        {"kcbt", Key(scan::kTab, 0, kShiftLeft)},
        {"kri", shifted(up)},
        {"kind", shifted(down)},
        {"kUP", shifted(up)},
        {"kDN", shifted(down)},
        {"kLFT", shifted(left)},
        {"kRIT", shifted(right)},
        {"kHOM", shifted(home)},
        {"kEND", shifted(end)},
        {"kPRV", shifted(pageUp)},
        {"kNXT", shifted(pageDown)},
        {"kIC", shifted(Key(scan::kInsert))},
        {"kDC", shifted(Key(scan::kDelete))},
        // The rest of the application keypad: its arrows like the corners above, its
        // operators and digits as the characters they type.
        {"ka2", up},
        {"kb1", left},
        {"kb3", right},
        {"kc2", down},
        {"kbeg", kKeypadCentre},
        {"kp5", kKeypadCentre},
        {"kpADD", Character('+')},
        {"kpSUB", Character('-')},
        {"kpMUL", Character('*')},
        {"kpDIV", Character('/')},
        {"kpDOT", Character('.')},
        {"kpCMA", Character(',')},
        {"kpZRO", Character('0')},
    };
    // Names of kf1..kf60 are static strings the table can point at.
    static const auto kFunctionNames = [] {
        std::vector<std::string> names;
        for (int n = 0; n <= 60; ++n) {
            names.push_back("kf" + std::to_string(n));
        }
        return names;
    }();
    for (const FunctionBlock& block : kFunctionBlocks) {
        for (int i = 0; i < 12; ++i) {
            keys.push_back({kFunctionNames[static_cast<std::size_t>(block.firstNumber + i)].c_str(),
                            FunctionKey(block, i)});
        }
    }
    for (const NamedKey& named : NamedKeys()) {
        if (named.terminfoName != nullptr) {
            keys.push_back({named.terminfoName, named.key});
        }
    }
    return keys;
}

std::vector<KeySequence> BuildFallbackKeySequences() {
    std::vector<KeySequence> sequences;
    for (const NamedKey& named : NamedKeys()) {
        sequences.push_back({named.xtermSequence, named.key});
    }
    // Cursor keys in keypad mode, and Back-Tab.
    const std::pair<char, std::uint8_t> kCursorFinals[] = {
        {'A', scan::kUp},   {'B', scan::kDown}, {'C', scan::kRight},
        {'D', scan::kLeft}, {'H', scan::kHome}, {'F', scan::kEnd},
    };
    for (const auto& [final, scanCode] : kCursorFinals) {
        sequences.push_back({std::string("\033O") + final, Key(scanCode)});
        sequences.push_back({std::string("\033[1;2") + final, Key(scanCode, 0, kShiftLeft)});
    }
    const std::pair<char, std::uint8_t> kEditingKeys[] = {
        {'2', scan::kInsert}, {'3', scan::kDelete}, {'5', scan::kPageUp}, {'6', scan::kPageDown}};
    for (const auto& [number, scanCode] : kEditingKeys) {
        sequences.push_back({std::string("\033[") + number + ";2~", Key(scanCode, 0, kShiftLeft)});
    }
    sequences.push_back({"\033[Z", Key(scan::kTab, 0, kShiftLeft)});
    // F1-F4 as SS3 (xterm), as CSI numbers (older xterms) and as the Linux console's; F5-F12
    // by their CSI numbers; the modified forms with xterm's parameter.
    constexpr int kFunctionNumbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    const FunctionBlock& plain = kFunctionBlocks[0];
    for (int i = 0; i < 4; ++i) {
        sequences.push_back({std::string("\033O") + char('P' + i), FunctionKey(plain, i)});
    }
    for (int i = 0; i < 5; ++i) {
        sequences.push_back({std::string("\033[[") + char('A' + i), FunctionKey(plain, i)});
    }
    for (const FunctionBlock& block : kFunctionBlocks) {
        const std::string modifier =
            block.xtermModifier == 1 ? "" : ";" + std::to_string(block.xtermModifier);
        for (int i = 0; i < 12; ++i) {
            sequences.push_back({"\033[" + std::to_string(kFunctionNumbers[i]) + modifier + "~",
                                 FunctionKey(block, i)});
        }
        if (block.xtermModifier != 1) {
            for (int i = 0; i < 4; ++i) {
                sequences.push_back({"\033[1" + modifier + char('P' + i), FunctionKey(block, i)});
            }
        }
    }
    return sequences;
}

// What the UTF-8 bytes at the start of a buffer hold.
struct Utf8Item {
    enum class Kind : std::uint8_t { Character, Invalid, Unfinished } kind;
    std::size_t length;  // bytes taken: the character, or the broken start
    char32_t value = 0;
};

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
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {Utf8Item::Kind::Invalid, 1};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= bytes.size()) {
            return {Utf8Item::Kind::Unfinished, k};
        }
        const auto next = static_cast<unsigned char>(bytes[k]);
        const bool fits = k == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
        if (!fits) {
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
        const std::size_t end = i < 2 ? parameters.find(';') : parameters.size();
        if (end == std::string_view::npos || end == 0) {
            return std::nullopt;
        }
        const std::string_view field = parameters.substr(0, end);
        const auto [ptr, error] =
            std::from_chars(field.data(), field.data() + field.size(), numbers[i]);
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

const std::vector<CapabilityKey>& CapabilityKeys() {
    static const std::vector<CapabilityKey> keys = BuildCapabilityKeys();
    return keys;
}

const std::vector<KeySequence>& FallbackKeySequences() {
    static const std::vector<KeySequence> sequences = BuildFallbackKeySequences();
    return sequences;
}

InputDecoder::InputDecoder(std::vector<KeySequence> sequences) : sequences_(std::move(sequences)) {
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
}

InputDecoder::Match InputDecoder::Longest(std::string_view bytes) const {
    auto before = [](const KeySequence& s, std::string_view b) { return s.bytes < b; };
    Match match;
    for (std::size_t length = 1; length <= std::min(bytes.size(), longestSequence_); ++length) {
        const std::string_view start = bytes.substr(0, length);
        const auto found = std::lower_bound(sequences_.begin(), sequences_.end(), start, before);
        if (found == sequences_.end() || !std::string_view(found->bytes).starts_with(start)) {
            break;  // no sequence begins so: none longer either
        }
        if (found->bytes == start) {
            match.length = length;
            match.key = found->key;
        }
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
            out.emplace_back(kUnmappedKey);
            break;
        case Utf8Item::Kind::Invalid:
            out.emplace_back(kUnmappedKey);
            break;
        case Utf8Item::Kind::Character:
            out.emplace_back(*PlainKey(item.value));
            break;
    }
    return item.length;
}

std::size_t InputDecoder::DecodeEscape(std::string_view bytes, bool settle,
                                       std::vector<InputEvent>& out) {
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
        if (bytes.size() < kLength) {
            return settle ? bytes.size() : 0;
        }
        const int code = static_cast<unsigned char>(bytes[3]) - 32;
        const int column = static_cast<unsigned char>(bytes[4]) - 33;
        const int row = static_cast<unsigned char>(bytes[5]) - 33;
        // A cell past what the encoding can count comes as a byte below the offset.
        if (code >= 0 && column >= 0 && row >= 0) {
            for (const MouseEvent& event : mouse_.Translate(MouseReport{code, row, column})) {
                out.emplace_back(event);
            }
        }
        return kLength;
    }
    // Parameter and intermediate bytes, then a final byte.
    std::size_t at = 2;
    while (at < bytes.size() && at < kLongestControlSequence && bytes[at] >= 0x20 &&
           bytes[at] <= 0x3F) {
        ++at;
    }
    if (at == bytes.size()) {
        // Cut off by its time: a control sequence no table knew, dropped.
        return settle ? bytes.size() : 0;
    }
    const auto final = static_cast<unsigned char>(bytes[at]);
    if (final < 0x40 || final > 0x7E) {
        // Cut short by a byte no sequence holds: what came is dropped, that byte read anew.
        return at;
    }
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
    pending_.erase(0, at);
}

std::vector<InputEvent> InputDecoder::Feed(std::string_view bytes, std::int64_t nowMilliseconds) {
    std::vector<InputEvent> events = Expire(nowMilliseconds);
    if (bytes.empty()) {
        return events;
    }
    pending_.append(bytes);
    since_ = nowMilliseconds;
    Process(false, events);
    return events;
}

std::vector<InputEvent> InputDecoder::Expire(std::int64_t nowMilliseconds) {
    std::vector<InputEvent> events;
    if (const auto deadline = Deadline(); deadline && nowMilliseconds >= *deadline) {
        Process(true, events);
    }
    return events;
}

std::optional<std::int64_t> InputDecoder::Deadline() const {
    if (pending_.empty()) {
        return std::nullopt;
    }
    return since_ + kEscapeTimeoutMilliseconds;
}

}  // namespace tallimo
