#pragma once
// The text shown when the options file cannot be found: how to start the system.

#include <string>
#include <vector>

#include "platform/text_screen.h"

namespace tallimo::notice {

// One piece of a usage line: bright pieces are bright white on black, the piece after each
// light grey on black.
struct UsagePiece {
    std::string text;
    bool bright = false;
};
using UsageLine = std::vector<UsagePiece>;

// Lines 15 to 23 of the screen.
const std::vector<UsageLine>& UsageLines();

// Clears the screen and prints the usage text from line 15, leaving light grey on black.
void DrawUsageText(TextScreen& screen);

// The usage text for the terminal after the program has ended, CP437 with "\n" line ends;
// with `colour`, the bright pieces are wrapped in the terminal's bold white and the text
// ends in the terminal's default colours.
std::string UsageTextForTerminal(bool colour);

}  // namespace tallimo::notice
