#pragma once
// Small helpers for the editing tests: named keys, scripted input and reading the screen
// with the calendar's 1-based rows and columns.

#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "calendar/screen/screen.h"
#include "calendar/screen/screen_context.h"
#include "platform/headless/headless_platform.h"

namespace tallimo::editing::testing_support {

// Keys as the PC keyboard reports them: scan code, character code, shift flags.
struct KeyCode {
    std::uint8_t scan;
    std::uint8_t ascii;
    std::uint8_t shift;
};

namespace Key {
inline constexpr KeyCode kEsc{1, 27, 0};
inline constexpr KeyCode kEnter{28, 13, 0};
inline constexpr KeyCode kTab{15, 9, 0};
inline constexpr KeyCode kShiftTab{15, 0, kShiftLeft};
inline constexpr KeyCode kBackspace{14, 8, 0};
inline constexpr KeyCode kCtrlD{32, 4, kShiftCtrl};
inline constexpr KeyCode kUp{72, 0, 0};
inline constexpr KeyCode kDown{80, 0, 0};
inline constexpr KeyCode kLeft{75, 0, 0};
inline constexpr KeyCode kRight{77, 0, 0};
inline constexpr KeyCode kHome{71, 0, 0};
inline constexpr KeyCode kEnd{79, 0, 0};
inline constexpr KeyCode kPageUp{73, 0, 0};
inline constexpr KeyCode kPageDown{81, 0, 0};
inline constexpr KeyCode kInsert{82, 0, 0};
inline constexpr KeyCode kDelete{83, 0, 0};
inline constexpr KeyCode kCtrlLeft{115, 0, kShiftCtrl};
inline constexpr KeyCode kCtrlRight{116, 0, kShiftCtrl};
inline constexpr KeyCode kCtrlEnd{117, 0, kShiftCtrl};
inline constexpr KeyCode kCtrlPageDown{118, 0, kShiftCtrl};
inline constexpr KeyCode kF1{59, 0, 0};
inline constexpr KeyCode kF2{60, 0, 0};
inline constexpr KeyCode kF3{61, 0, 0};
inline constexpr KeyCode kF4{62, 0, 0};
inline constexpr KeyCode kF6{64, 0, 0};
inline constexpr KeyCode kF7{65, 0, 0};
inline constexpr KeyCode kF8{66, 0, 0};
inline constexpr KeyCode kF10{68, 0, 0};
inline constexpr KeyCode kUnmapped{scan::kUnmappedCharacter, 0, 0};  // the euro sign, say
}  // namespace Key

// One scripted input: a named key, or text typed key by key.
struct Input {
    Input(KeyCode key) : item(key) {}  // NOLINT: a table reads better
    explicit Input(std::string text) : item(std::move(text)) {}
    explicit Input(const char* text) : item(std::string(text)) {}
    std::variant<KeyCode, std::string> item;
};

// Types text: each byte with the scan code of the key that types it (a byte no US key
// types, such as a CP437 letter from a UTF-8 terminal, gets a stand-in scan code).
inline void PushText(HeadlessPlatform& platform, const std::string& text) {
    for (unsigned char c : text) {
        std::uint8_t scanCode = ScanCodeForCharacter(c);
        platform.PushKey(scanCode != 0 ? scanCode : 0x39, c, 0);
    }
}

inline void PushInputs(HeadlessPlatform& platform, const std::vector<Input>& inputs) {
    for (const Input& input : inputs) {
        if (const auto* key = std::get_if<KeyCode>(&input.item)) {
            platform.PushKey(key->scan, key->ascii, key->shift);
        } else {
            PushText(platform, std::get<std::string>(input.item));
        }
    }
}

inline void Push(HeadlessPlatform& platform, std::initializer_list<KeyCode> keys) {
    for (const KeyCode& key : keys) {
        platform.PushKey(key.scan, key.ascii, key.shift);
    }
}

// A click (press and release) at a 1-based row and column, made while the program waits
// for input: a pause first, so a wait for released buttons before the poll does not take
// the press.
inline void Click(HeadlessPlatform& platform, int row, int column,
                  std::uint8_t button = kButtonLeft) {
    platform.PushPause();
    platform.PushClick(row - 1, column - 1, button);
}

// A context drawn on the headless screen, set up as the calendar starts.
inline calendar::ScreenContext MakeContext(HeadlessPlatform& platform) {
    calendar::ScreenContext ctx;
    ctx.platform = &platform;
    calendar::InitScreen(ctx, platform);
    ctx.shadowDirection = 1;
    return ctx;
}

// CP437 bytes of `length` cells from a 1-based row and column.
inline std::string RowText(HeadlessPlatform& platform, int row, int column, int length) {
    std::string text;
    for (int c = column; c < column + length; ++c) {
        text.push_back(static_cast<char>(platform.Screen().At(row - 1, c - 1).character));
    }
    return text;
}

inline unsigned char AttributeAt(HeadlessPlatform& platform, int row, int column) {
    return platform.Screen().At(row - 1, column - 1).attribute;
}

// The 1200 Hz error tones sounded so far.
inline int BeepCount(const HeadlessPlatform& platform) {
    int beeps = 0;
    for (const auto& tone : platform.Tones()) {
        if (tone.frequencyHz == 1200 && !tone.bell) {
            ++beeps;
        }
    }
    return beeps;
}

// n letters without blanks, different at neighbouring positions ("abc...zab...").
inline std::string Letters(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        text.push_back(static_cast<char>('a' + i % 26));
    }
    return text;
}

}  // namespace tallimo::editing::testing_support
