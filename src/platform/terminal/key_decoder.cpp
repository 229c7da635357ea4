/*
 * Turns characters and already decoded keys into PC key events by way of switches, ranges and
 * small tables, with no state but the constant list in NamedKeys. PlainKey and AltKey both take
 * the special characters first and leave the rest to range checks, so the order of the tests
 * matters; UsKeyFor finds the key of a printable ASCII character for both. AltFunctionKey starts
 * from a key instead. An empty result means no such key, and the caller must deal with it.
 */
#include "platform/terminal/key_decoder.h"

#include <string_view>

#include "platform/cp437.h"

namespace tallimo {
namespace {

// The US key that types a printable character, and whether Shift is held for it.
struct UsKey {
    std::uint8_t scan = 0;
    bool shifted = false;
};

// A scan code of 0 means no key, and both callers test for it. The range check also protects the
// cast: without it U+0141 would be cut to 0x41 and pass for an A.
UsKey UsKeyFor(char32_t c) {
    if (c < U' ' || c >= 127) {
        return {};
    }
    const KeyEvent key = KeyForCharacter(static_cast<unsigned char>(c));
    return {key.scan, (key.shift & kShiftLeft) != 0};
}

constexpr KeyEvent Key(std::uint8_t scanCode, std::uint8_t ascii = 0, std::uint8_t shift = 0) {
    return KeyEvent{scanCode, ascii, shift};
}

}  // namespace

std::optional<KeyEvent> AltFunctionKey(KeyEvent key) {
    if (key.shift != 0) {
        return std::nullopt;
    }
    if (key.scan >= scan::kF1 && key.scan <= scan::kF10) {
        // The Alt codes run from 104 in the order of the function keys, so F3 gives 104 + 2 = 106.
        return Key(static_cast<std::uint8_t>(104 + key.scan - scan::kF1), 0, kShiftAlt);
    }
    // The cursor and editing keys' Alt forms, as xterm's modified keys give them.
    struct Pair {
        std::uint8_t plain;
        std::uint8_t alt;
    };
    constexpr Pair kAltForms[] = {
        {scan::kUp, 152},     {scan::kDown, 160},   {scan::kLeft, 155},   {scan::kRight, 157},
        {scan::kHome, 151},   {scan::kEnd, 159},    {scan::kPageUp, 153}, {scan::kPageDown, 161},
        {scan::kInsert, 162}, {scan::kDelete, 163},
    };
    for (const Pair& pair : kAltForms) {
        // On a PC the keypad's digits share these scan codes, so a key that carries a character is
        // not taken for a cursor key.
        if (key.scan == pair.plain && key.ascii == 0) {
            return Key(pair.alt, 0, kShiftAlt);
        }
    }
    return std::nullopt;
}

// In the xterm sequences the modifier is 1 plus 2 for Alt or 4 for Ctrl, hence the 3 and the 5.
// The Alt codes are those of kAltForms in AltFunctionKey, so that Alt+Up is 152 whichever way the
// terminal sends it; a change to one table needs the same in the other.
const std::vector<NamedKey>& NamedKeys() {
    static const std::vector<NamedKey> keys = {
        {"kLFT5", "\033[1;5D", Key(scan::kCtrlLeft, 0, kShiftCtrl)},
        {"kRIT5", "\033[1;5C", Key(scan::kCtrlRight, 0, kShiftCtrl)},
        {"kUP5", "\033[1;5A", Key(141, 0, kShiftCtrl)},
        {"kDN5", "\033[1;5B", Key(145, 0, kShiftCtrl)},
        {"kHOM5", "\033[1;5H", Key(119, 0, kShiftCtrl)},
        {"kEND5", "\033[1;5F", Key(scan::kCtrlEnd, 0, kShiftCtrl)},
        {"kPRV5", "\033[5;5~", Key(scan::kCtrlPageUp, 0, kShiftCtrl)},
        {"kNXT5", "\033[6;5~", Key(scan::kCtrlPageDown, 0, kShiftCtrl)},
        {"kIC5", "\033[2;5~", Key(146, 0, kShiftCtrl)},
        {"kDC5", "\033[3;5~", Key(147, 0, kShiftCtrl)},
        {"kLFT3", "\033[1;3D", Key(155, 0, kShiftAlt)},
        {"kRIT3", "\033[1;3C", Key(157, 0, kShiftAlt)},
        {"kUP3", "\033[1;3A", Key(152, 0, kShiftAlt)},
        {"kDN3", "\033[1;3B", Key(160, 0, kShiftAlt)},
        {"kHOM3", "\033[1;3H", Key(151, 0, kShiftAlt)},
        {"kEND3", "\033[1;3F", Key(159, 0, kShiftAlt)},
        {"kPRV3", "\033[5;3~", Key(153, 0, kShiftAlt)},
        {"kNXT3", "\033[6;3~", Key(161, 0, kShiftAlt)},
        {"kIC3", "\033[2;3~", Key(162, 0, kShiftAlt)},
        {"kDC3", "\033[3;3~", Key(163, 0, kShiftAlt)},
        // Keypad Enter in application mode; tmux-256color does not list it.
        {nullptr, "\033OM", Key(scan::kEnter, 13)},
        // Cursor and editing keys as terminals send them outside keypad mode.
        {nullptr, "\033[A", Key(scan::kUp)},
        {nullptr, "\033[B", Key(scan::kDown)},
        {nullptr, "\033[C", Key(scan::kRight)},
        {nullptr, "\033[D", Key(scan::kLeft)},
        {nullptr, "\033[H", Key(scan::kHome)},
        {nullptr, "\033[F", Key(scan::kEnd)},
        {nullptr, "\033OH", Key(scan::kHome)},
        {nullptr, "\033OF", Key(scan::kEnd)},
        {nullptr, "\033[1~", Key(scan::kHome)},
        {nullptr, "\033[4~", Key(scan::kEnd)},
        {nullptr, "\033[7~", Key(scan::kHome)},
        {nullptr, "\033[8~", Key(scan::kEnd)},
        {nullptr, "\033[2~", Key(scan::kInsert)},
        {nullptr, "\033[3~", Key(scan::kDelete)},
        {nullptr, "\033[5~", Key(scan::kPageUp)},
        {nullptr, "\033[6~", Key(scan::kPageDown)},
    };
    return keys;
}

// The switch must come before the range of Ctrl+letters: 8, 9, 10 and 13 lie within 1 to 26 but
// stand for Backspace, Tab, Ctrl+Enter and Enter.
std::optional<KeyEvent> PlainKey(char32_t c) {
    switch (c) {
        case 3:  // Ctrl+C: no terminal sends Ctrl+Break, so this key stands for it
            return Key(scan::kCtrlBreak, 0, kShiftCtrl);
        case 8:
        case 127:
            return Key(scan::kBackspace, 8);
        case 9:
            return Key(scan::kTab, 9);
        case 10:  // Ctrl+Enter
            return Key(scan::kEnter, 10, kShiftCtrl);
        case 13:
            return Key(scan::kEnter, 13);
        case 0:  // Ctrl+@ / Ctrl+Space
            return Key(3, 0, kShiftCtrl);
        case 28:
            return Key(43, 28, kShiftCtrl);
        case 29:
            return Key(27, 29, kShiftCtrl);
        case 30:
            return Key(7, 30, kShiftCtrl);
        case 31:
            return Key(12, 31, kShiftCtrl);
        default:
            break;
    }
    if (c >= 1 && c <= 26) {
        return Key(ScanCodeForCharacter(static_cast<unsigned char>(c)),
                   static_cast<std::uint8_t>(c), kShiftCtrl);
    }
    if (c < 128) {
        const UsKey key = UsKeyFor(c);
        // Esc, 27, is the one control code left by now; UsKeyFor has no key for it, so it gives
        // nothing here.
        if (key.scan == 0) {
            return std::nullopt;
        }
        return Key(key.scan, static_cast<std::uint8_t>(c), key.shifted ? kShiftLeft : 0);
    }
    // A character CP437 lacks carries no character code; the key says one was typed.
    const auto byte = UnicodeToCp437(c);
    if (!byte) {
        return Key(scan::kUnmappedCharacter, 0);
    }
    // Characters beyond ASCII share one scan code and differ by their CP437 byte: é carries 130.
    return Key(scan::kNationalKey, *byte);
}

// Alt keys carry no character code, except for Alt+Space, which keeps its space.
std::optional<KeyEvent> AltKey(char32_t c) {
    switch (c) {
        case 3:
            return Key(scan::kCtrlBreak, 0, kShiftCtrl | kShiftAlt);
        case 8:
        case 127:
            return Key(scan::kBackspace, 0, kShiftAlt);
        case 13:
            return Key(scan::kEnter, 0, kShiftAlt);
        case U' ':
            return Key(scan::kSpace, U' ', kShiftAlt);
        case U'-':
        case U'_':
            return Key(130, 0, kShiftAlt);
        case U'=':
        case U'+':
            return Key(131, 0, kShiftAlt);
        case U'0':
            return Key(129, 0, kShiftAlt);
        default:
            break;
    }
    if (c >= U'1' && c <= U'9') {
        return Key(static_cast<std::uint8_t>(scan::kAlt1 + (c - U'1')), 0, kShiftAlt);
    }
    // Tab has no Alt form: 9 fails this test and the next one, so the result is empty.
    if (c >= 1 && c <= 26 && c != 9) {
        return Key(ScanCodeForCharacter(static_cast<unsigned char>(c)), 0, kShiftCtrl | kShiftAlt);
    }
    if (c > U' ' && c < 127) {
        const UsKey key = UsKeyFor(c);
        if (key.scan != 0) {
            // Shift stays beside Alt when the character needs it, so Alt with q and with Q differ
            // in their flags.
            return Key(key.scan, 0, kShiftAlt | (key.shifted ? kShiftLeft : 0));
        }
    }
    return std::nullopt;
}

}  // namespace tallimo
