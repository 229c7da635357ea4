#pragma once
// Small helpers for the editing tests, with the calendar's 1-based rows and columns; keys
// and screen reading are in support/keys.h and support/screen_text.h.

#include <string>

#include "calendar/screen/screen.h"
#include "calendar/screen/screen_context.h"
#include "platform/headless/headless_platform.h"

namespace tallimo::editing::testing_support {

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
