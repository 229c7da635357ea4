#pragma once
// Keys and mouse events for headless scripts, as the terminal backend reports them:
//   platform.PushKey(Key::Alt('e'));  platform.PushKey(Key::F(1));
//   platform.PushMouse(Mouse::Press(3, 66));
//   Push(platform, {Key::Home(), Key::Delete()});

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/input.h"

namespace tallimo::test {

struct Key {
    // A typed character with its own scan code ('y' is scan 21; 'Y' adds left Shift).
    static KeyEvent Char(char character) {
        return KeyForCharacter(static_cast<unsigned char>(character));
    }
    // Alt+letter or Alt+digit: character code 0 (Alt+E is scan 18, Alt+1 is scan 120).
    static KeyEvent Alt(char character);
    // Ctrl+letter: the letter's scan with the control code (Ctrl+D is character 4).
    static KeyEvent Ctrl(char letter);
    // F1..F10.
    static KeyEvent F(int number) {
        return {static_cast<std::uint8_t>(scan::kF1 + number - 1), 0, 0};
    }

    static KeyEvent Enter() { return {scan::kEnter, 13, 0}; }
    static KeyEvent Esc() { return {scan::kEsc, 27, 0}; }
    static KeyEvent Tab() { return {scan::kTab, 9, 0}; }
    static KeyEvent ShiftTab() { return {scan::kTab, 0, kShiftLeft}; }
    static KeyEvent Backspace() { return {scan::kBackspace, 8, 0}; }
    static KeyEvent Space() { return {scan::kSpace, ' ', 0}; }
    static KeyEvent Up() { return {scan::kUp, 0, 0}; }
    static KeyEvent Down() { return {scan::kDown, 0, 0}; }
    static KeyEvent Left() { return {scan::kLeft, 0, 0}; }
    static KeyEvent Right() { return {scan::kRight, 0, 0}; }
    static KeyEvent Home() { return {scan::kHome, 0, 0}; }
    static KeyEvent End() { return {scan::kEnd, 0, 0}; }
    static KeyEvent PageUp() { return {scan::kPageUp, 0, 0}; }
    static KeyEvent PageDown() { return {scan::kPageDown, 0, 0}; }
    static KeyEvent Insert() { return {scan::kInsert, 0, 0}; }
    static KeyEvent Delete() { return {scan::kDelete, 0, 0}; }
    static KeyEvent CtrlLeft() { return {scan::kCtrlLeft, 0, kShiftCtrl}; }
    static KeyEvent CtrlRight() { return {scan::kCtrlRight, 0, kShiftCtrl}; }
    static KeyEvent CtrlEnd() { return {scan::kCtrlEnd, 0, kShiftCtrl}; }
    static KeyEvent CtrlPageUp() { return {scan::kCtrlPageUp, 0, kShiftCtrl}; }
    static KeyEvent CtrlPageDown() { return {scan::kCtrlPageDown, 0, kShiftCtrl}; }
    static KeyEvent CtrlBreak() { return {scan::kCtrlBreak, 0, kShiftCtrl}; }
    // A character CP437 lacks (the euro sign, say): no character code reaches the program.
    static KeyEvent Unmapped() { return {scan::kUnmappedCharacter, 0, 0}; }
    // The key with left Shift held as well (Shift+Left, Shift+Ctrl+End, ...).
    static KeyEvent Shifted(KeyEvent key) {
        key.shift |= kShiftLeft;
        return key;
    }
    // Ctrl held with a key given by its scan code: terminals report Ctrl with the plain key's
    // scan code for some keys and with a code of its own for others.
    static KeyEvent WithCtrl(std::uint8_t scanCode) { return {scanCode, 0, kShiftCtrl}; }
};

// One step of a scripted table: a key, or text typed key by key.
struct Input {
    Input(KeyEvent key) : item(key) {}  // NOLINT: a table reads better
    explicit Input(std::string text) : item(std::move(text)) {}
    explicit Input(const char* text) : item(std::string(text)) {}
    std::variant<KeyEvent, std::string> item;
};

void Push(HeadlessPlatform& platform, std::initializer_list<KeyEvent> keys);
void PushInputs(HeadlessPlatform& platform, const std::vector<Input>& inputs);

struct Mouse {
    // A button going down at a 0-based cell; `held` are the other buttons still down.
    static MouseEvent Press(int row, int column, std::uint8_t button = kButtonLeft,
                            std::uint8_t held = 0) {
        return {
            MouseAction::Press, button, static_cast<std::uint8_t>(held | button), row, column, 0};
    }
    static MouseEvent Release(int row, int column, std::uint8_t button = kButtonLeft,
                              std::uint8_t held = 0) {
        return {MouseAction::Release,
                button,
                static_cast<std::uint8_t>(held & ~button),
                row,
                column,
                0};
    }
    // Motion reported at a cell, with the buttons held (a drag when non-zero).
    static MouseEvent Move(int row, int column, std::uint8_t held = 0) {
        return {MouseAction::Move, 0, held, row, column, 0};
    }
};

}  // namespace tallimo::test
