/*
 * Checks the tables that turn a character into a keyboard scan code and a full key event, and the
 * printing of input types. It also holds the key builders of the test support to literal codes,
 * since other tests compare against those builders and would share their mistakes.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/keys.h"

namespace tallimo {
namespace {

using test::Key;

TEST(ScanCodeForCharacter, GivesTheSetOneCodeOfTheKeyThatTypesIt) {
    struct Case {
        unsigned char character;
        int scan;
    };
    // A character and its shifted partner share a key, as 1 and ! both give 2. Control codes give
    // the key of their letter, so 1 is A's 30, but 8, 9, 13 and 27 belong to Backspace, Tab, Enter
    // and Esc: 8 gives 14, not H's 35. Zero means that no key types the character, as for 127 and
    // the codes from 0x80 tried here.
    const Case cases[] = {
        {'q', 16},  {'Q', 16}, {'w', 17}, {'e', 18}, {'E', 18},  {'r', 19}, {'t', 20}, {'y', 21},
        {'Y', 21},  {'u', 22}, {'i', 23}, {'o', 24}, {'p', 25},  {'a', 30}, {'s', 31}, {'d', 32},
        {'f', 33},  {'g', 34}, {'h', 35}, {'j', 36}, {'k', 37},  {'l', 38}, {'z', 44}, {'x', 45},
        {'c', 46},  {'v', 47}, {'b', 48}, {'n', 49}, {'N', 49},  {'m', 50}, {'M', 50}, {'1', 2},
        {'!', 2},   {'9', 10}, {'0', 11}, {')', 11}, {'-', 12},  {'_', 12}, {'=', 13}, {'+', 13},
        {'[', 26},  {'}', 27}, {';', 39}, {':', 39}, {'\'', 40}, {'"', 40}, {'`', 41}, {'~', 41},
        {'\\', 43}, {'|', 43}, {',', 51}, {'<', 51}, {'.', 52},  {'>', 52}, {'/', 53}, {'?', 53},
        {' ', 57},  {13, 28},  {9, 15},   {8, 14},   {27, 1},    {1, 30},   {4, 32},   {17, 16},
        {26, 44},  // Ctrl+A, Ctrl+D, Ctrl+Q, Ctrl+Z
        {0, 0},     {127, 0},  {0x80, 0}, {0xB1, 0}, {0xFF, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScanCodeForCharacter(c.character), c.scan)
            << "character " << static_cast<int>(c.character);
    }
}

TEST(ScanCodeForCharacter, EveryPrintableAsciiCharacterHasAKey) {
    // The range stops before 0x7F, which is a control character and has no key in this table.
    for (int character = 0x20; character < 0x7F; ++character) {
        EXPECT_NE(ScanCodeForCharacter(static_cast<unsigned char>(character)), 0) << character;
    }
}

TEST(KeyForCharacter, GivesTheKeyTheTerminalReportsForATypedCharacter) {
    struct Case {
        unsigned char character;
        KeyEvent key;
    };
    // Unlike the plain scan code lookup, this gives a key for 0, 0x7F and the high codes too: the
    // latter two kinds share scan 86 and keep their character. Code 3 becomes Ctrl+Break with no
    // character, and 10 is Enter with Ctrl, told apart from 13 by its character and flag.
    const Case cases[] = {
        {'y', {21, 'y', 0}},
        {'Y', {21, 'Y', kShiftLeft}},
        {'?', {53, '?', kShiftLeft}},
        {'/', {53, '/', 0}},
        {' ', {57, ' ', 0}},
        {4, {32, 4, kShiftCtrl}},  // Ctrl+D
        {26, {44, 26, kShiftCtrl}},
        {8, {14, 8, 0}},
        {9, {15, 9, 0}},
        {13, {28, 13, 0}},
        {27, {1, 27, 0}},
        {10, {28, 10, kShiftCtrl}},
        {3, {70, 0, kShiftCtrl}},
        {0, {3, 0, kShiftCtrl}},
        {28, {43, 28, kShiftCtrl}},
        {31, {12, 31, kShiftCtrl}},
        {0x7F, {86, 0x7F, 0}},
        {0x82, {86, 0x82, 0}},  // é
        {0xFF, {86, 0xFF, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyForCharacter(c.character), c.key) << static_cast<int>(c.character);
    }
}

TEST(TestKeys, AreTheCodesTheTerminalReports) {
    struct Case {
        const char* name;
        KeyEvent key;
        KeyEvent expected;
    };
    // Alt keys carry no character, and letter case makes no difference to them. Alt with a digit
    // has codes of its own from 120 for 1 up to 129 for 0, which comes last. Ctrl with a letter
    // carries the letter's place in the alphabet, so V gives 22.
    const Case cases[] = {
        {"Alt+E", Key::Alt('e'), {18, 0, kShiftAlt}},
        {"Alt+Q", Key::Alt('Q'), {16, 0, kShiftAlt}},
        {"Alt+1", Key::Alt('1'), {120, 0, kShiftAlt}},
        {"Alt+3", Key::Alt('3'), {122, 0, kShiftAlt}},
        {"Alt+0", Key::Alt('0'), {129, 0, kShiftAlt}},
        {"Ctrl+D", Key::Ctrl('d'), {32, 4, kShiftCtrl}},
        {"Ctrl+V", Key::Ctrl('V'), {47, 22, kShiftCtrl}},
        {"F1", Key::F(1), {59, 0, 0}},
        {"F10", Key::F(10), {68, 0, 0}},
        {"Shift+Tab", Key::ShiftTab(), {15, 0, kShiftLeft}},
        {"Tab", Key::Tab(), {15, 9, 0}},
        {"Enter", Key::Enter(), {28, 13, 0}},
        {"Esc", Key::Esc(), {1, 27, 0}},
        {"Ctrl+PgUp", Key::CtrlPageUp(), {132, 0, kShiftCtrl}},
        {"Ctrl+PgDn", Key::CtrlPageDown(), {118, 0, kShiftCtrl}},
        {"Ctrl+Break", Key::CtrlBreak(), {70, 0, kShiftCtrl}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.key, c.expected) << c.name;
    }
}

TEST(InputPrinting, NamesTheFieldsSoFailuresReadWell) {
    std::ostringstream out;
    // The mouse event's fields are the action, the button that changed, the buttons now held, row,
    // column and shift flags. The two shift flags are printed both as their sum, 6, and by name.
    out << KeyEvent{21, 'y', kShiftLeft | kShiftCtrl} << " "
        << MouseEvent{MouseAction::Press, kButtonLeft, kButtonLeft, 3, 66, 0} << " "
        << MouseState{kButtonRight, 0, 79};
    EXPECT_EQ(out.str(),
              "{scan 21, ascii 121 'y', shift 6 (LShift+Ctrl)} "
              "{press button 1, buttons 1, at 3,66, shift 0} {buttons 2, at 0,79}");
}

}  // namespace
}  // namespace tallimo
