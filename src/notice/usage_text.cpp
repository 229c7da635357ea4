#include "notice/usage_text.h"

namespace tallimo::notice {
namespace {

constexpr int kBrightWhite = 15;
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

}  // namespace

const std::vector<UsageLine>& UsageLines() {
    static const std::vector<UsageLine> lines = {
        // What works here comes first; the lines after it name commands of the DOS
        // installation.
        {{"*  Run tallimo once to set up the default data directory, then Tal_Sys [DIR]."}},
        {},
        {{"*  To run the Calendar program, change to the Tallimo sub-directory,"}},
        {{"   then type "}, {"TALLIMO", true}, {"."}},
        {},
        {{"*  To run the Tallimo screen, type the following:"}},
        {{"   Syntax:  "},
         {"{Path}SETUP {Path}", true},
         {"      {Path}=directory where Tallimo resides"}},
        {},
        {{"   Example: "}, {"C:\\TAL_DOS\\SETUP C:\\TAL_DOS\\", true}},
    };
    return lines;
}

void DrawUsageText(TextScreen& screen) {
    screen.ResetTextWindow();
    screen.SetColour(kLightGrey, kBlack);
    screen.Clear();
    screen.Locate(13, 0);
    screen.NewLine();
    bool afterBright = false;
    for (const UsageLine& line : UsageLines()) {
        for (const UsagePiece& piece : line) {
            if (piece.bright) {
                screen.SetColour(kBrightWhite, kBlack);
            } else if (afterBright) {
                screen.SetColour(kLightGrey, kBlack);
            }
            afterBright = piece.bright;
            screen.Print(piece.text);
        }
        screen.NewLine();
    }
    screen.SetColour(kLightGrey, kBlack);
}

std::string UsageTextForTerminal(bool colour) {
    // Bright white on black and then light grey on black, as on the screen: a bright piece
    // without its background would be white on white in a light terminal.
    constexpr const char* kBrightOnBlack = "\x1b[1;97;40m";
    constexpr const char* kGreyOnBlack = "\x1b[0;37;40m";
    constexpr const char* kTerminalColours = "\x1b[0m";
    std::string text = "\n";
    for (const UsageLine& line : UsageLines()) {
        bool coloured = false;
        for (const UsagePiece& piece : line) {
            if (colour && piece.bright) {
                text += kBrightOnBlack;
                coloured = true;
            } else if (coloured) {
                text += kGreyOnBlack;
            }
            text += piece.text;
        }
        if (coloured) {
            text += kTerminalColours;
        }
        text += "\n";
    }
    return text;
}

}  // namespace tallimo::notice
