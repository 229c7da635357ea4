/*
 * Converts characters to the keys that type them on a US keyboard, and prints input events as
 * text. Both conversions search kPrintableKeys. KeyForCharacter first settles the control codes
 * with special keys and the bytes from 127 up, then takes the scan code from ScanCodeForCharacter
 * and works out the shift flag itself. The two can differ on a control code: for 10 the scan
 * function gives the J key (36), the key function Enter (28).
 */
#include "platform/input.h"

#include <array>
#include <string_view>
#include <utility>

namespace tallimo {
namespace {

// One row of the US keyboard: the key's scan code, what it types plain and with Shift.
struct KeyCaps {
    std::uint8_t scan;
    char plain;
    char shifted;
};

// The rows hold the characters 33 to 126 once each; space is handled before the search. Keep them
// unique: the scan code comes from the first match, the shift flag from any shifted one.
constexpr std::array<KeyCaps, 47> kPrintableKeys = {{
    {2, '1', '!'},  {3, '2', '@'},   {4, '3', '#'},  {5, '4', '$'},  {6, '5', '%'},
    {7, '6', '^'},  {8, '7', '&'},   {9, '8', '*'},  {10, '9', '('}, {11, '0', ')'},
    {12, '-', '_'}, {13, '=', '+'},  {16, 'q', 'Q'}, {17, 'w', 'W'}, {18, 'e', 'E'},
    {19, 'r', 'R'}, {20, 't', 'T'},  {21, 'y', 'Y'}, {22, 'u', 'U'}, {23, 'i', 'I'},
    {24, 'o', 'O'}, {25, 'p', 'P'},  {26, '[', '{'}, {27, ']', '}'}, {30, 'a', 'A'},
    {31, 's', 'S'}, {32, 'd', 'D'},  {33, 'f', 'F'}, {34, 'g', 'G'}, {35, 'h', 'H'},
    {36, 'j', 'J'}, {37, 'k', 'K'},  {38, 'l', 'L'}, {39, ';', ':'}, {40, '\'', '"'},
    {41, '`', '~'}, {43, '\\', '|'}, {44, 'z', 'Z'}, {45, 'x', 'X'}, {46, 'c', 'C'},
    {47, 'v', 'V'}, {48, 'b', 'B'},  {49, 'n', 'N'}, {50, 'm', 'M'}, {51, ',', '<'},
    {52, '.', '>'}, {53, '/', '?'},
}};

void PrintShift(std::ostream& os, std::uint8_t shift) {
    // The cast makes the stream print a number, since a std::uint8_t would come out as a
    // character. A value of 6 gives "shift 6 (LShift+Ctrl)".
    os << "shift " << static_cast<int>(shift);
    if (shift == 0) {
        return;
    }
    os << " (";
    std::string_view separator;
    const std::pair<std::uint8_t, std::string_view> names[] = {
        {kShiftRight, "RShift"}, {kShiftLeft, "LShift"}, {kShiftCtrl, "Ctrl"}, {kShiftAlt, "Alt"}};
    for (const auto& [bit, name] : names) {
        if ((shift & bit) != 0) {
            os << separator << name;
            separator = "+";
        }
    }
    os << ")";
}

std::string_view ActionName(MouseAction action) {
    switch (action) {
        case MouseAction::Press:
            return "press";
        case MouseAction::Release:
            return "release";
        case MouseAction::Move:
            return "move";
        case MouseAction::WheelUp:
            return "wheel up";
        case MouseAction::WheelDown:
            return "wheel down";
    }
    // Reached just for a value outside the enumeration.
    return "?";
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const KeyEvent& key) {
    os << "{scan " << static_cast<int>(key.scan) << ", ascii " << static_cast<int>(key.ascii);
    // Control codes and bytes from 127 up appear as numbers alone, so raw bytes stay out of the
    // output.
    if (key.ascii >= 0x20 && key.ascii < 0x7F) {
        os << " '" << static_cast<char>(key.ascii) << "'";
    }
    os << ", ";
    PrintShift(os, key.shift);
    return os << "}";
}

std::ostream& operator<<(std::ostream& os, const MouseEvent& event) {
    os << "{" << ActionName(event.action) << " button " << static_cast<int>(event.button)
       << ", buttons " << static_cast<int>(event.buttons) << ", at " << event.row << ","
       << event.column << ", ";
    PrintShift(os, event.shift);
    return os << "}";
}

std::ostream& operator<<(std::ostream& os, const MouseState& state) {
    os << "{buttons " << static_cast<int>(state.buttons) << ", at " << state.row << ","
       << state.column;
    if (state.wheel != 0) {
        os << ", wheel " << state.wheel;
    }
    return os << "}";
}

std::uint8_t ScanCodeForCharacter(unsigned char character) {
    switch (character) {
        case 8:
            return scan::kBackspace;
        case 9:
            return scan::kTab;
        case 13:
            return scan::kEnter;
        case 27:
            return scan::kEsc;
        case ' ':
            return scan::kSpace;
        default:
            break;
    }
    // Ctrl+letter types the letter's position in the alphabet; 8, 9 and 13 are taken above
    // by the keys that type them on their own.
    if (character >= 1 && character <= 26) {
        // Ctrl+D arrives as 4, becomes 'd' and finds scan 32 below.
        character = static_cast<unsigned char>('a' + character - 1);
    }
    // Either column matches, so 'a' and 'A' both give 30; 0 and 28 to 31 match nothing and give 0.
    for (const KeyCaps& key : kPrintableKeys) {
        if (character == static_cast<unsigned char>(key.plain) ||
            character == static_cast<unsigned char>(key.shifted)) {
            return key.scan;
        }
    }
    return 0;
}

KeyEvent KeyForCharacter(unsigned char character) {
    // Control codes whose keys are not the letter of the same position.
    switch (character) {
        case 0:
            return {3, 0, kShiftCtrl};  // Ctrl+@
        case 3:
            // The character code is 0, so this key is recognized by its scan code, not by a
            // character.
            return {scan::kCtrlBreak, 0, kShiftCtrl};
        case 10:
            return {scan::kEnter, 10, kShiftCtrl};
        case 28:
            return {43, 28, kShiftCtrl};  // Ctrl+backslash
        case 29:
            return {27, 29, kShiftCtrl};  // Ctrl+]
        case 30:
            return {7, 30, kShiftCtrl};  // Ctrl+^
        case 31:
            return {12, 31, kShiftCtrl};  // Ctrl+_
        default:
            break;
    }
    if (character >= 127) {
        return {scan::kNationalKey, character, 0};
    }
    KeyEvent key{ScanCodeForCharacter(character), character, 0};
    // Codes 8, 9 and 13 are excluded because Backspace, Tab and Enter type them without Ctrl.
    if (character >= 1 && character <= 26 && character != 8 && character != 9 && character != 13) {
        key.shift = kShiftCtrl;
        return key;
    }
    for (const KeyCaps& caps : kPrintableKeys) {
        // '!' is the shifted character of scan 2 and gets left Shift; 'a' and space match no
        // shifted entry and keep 0.
        if (character == static_cast<unsigned char>(caps.shifted)) {
            key.shift = kShiftLeft;
        }
    }
    return key;
}

}  // namespace tallimo
