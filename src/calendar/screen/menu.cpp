// The menu box at the right of the main screen.

#include <array>
#include <string>

#include "calendar/screen/screen.h"

namespace tallimo::calendar {

namespace {

// Draws a fixed menu box in one of two forms and records in ctx.menuForm which one is on screen.
// Both forms share the box and caption helpers and differ in shadow, text colour and highlighted
// letters. Code that paints over the box must reset menuForm to 0, as DrawDesktop does, or the
// active form is not redrawn.
constexpr int kMenuFormActive = 1;
constexpr int kMenuFormInactive = 2;

struct MenuItem {
    int row;
    const char* caption;
};

constexpr std::array<MenuItem, 7> kItems{{{4, "<Events>"},
                                          {5, "<Big Cal>"},
                                          {6, "<Options>"},
                                          {7, "<Today>"},
                                          {8, "<Help>"},
                                          {9, "<List>"},
                                          {12, "<Quit>"}}};

void DrawMenuBox(ScreenContext& ctx, int shadow) {
    // DrawBox takes back by reference, so it needs a variable.
    int back = 9;
    DrawBox(ctx, 3, 65, 13, 77, 1, 1, shadow, 0, back);
    // Printed in the colours DrawBox left current; the 13 characters span columns 65 to 77 and
    // replace the side borders with joints.
    Locate(ctx, 11, 65);
    Print(ctx, "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4");  // "├───────────┤"
}

void PrintItems(ScreenContext& ctx, int foreground) {
    SetColour(ctx, foreground, 9);
    for (const MenuItem& item : kItems) {
        Locate(ctx, item.row, 67);
        Print(ctx, item.caption);
    }
}

}  // namespace

void DrawMenu(ScreenContext& ctx, bool active) {
    if (active) {
        if (ctx.menuForm == kMenuFormActive) {
            return;
        }
        DrawMenuBox(ctx, 1);
        PrintItems(ctx, 15);
        SetColour(ctx, 14, 9);
        for (const MenuItem& item : kItems) {
            // Captions start at column 67 with "<", so the letter at index 1 belongs in column 68.
            Locate(ctx, item.row, 68);
            Print(ctx, std::string(1, item.caption[1]));
        }
        ctx.menuForm = kMenuFormActive;
        return;
    }
    // The desktop pattern over the box and its shadow, which the inactive form lacks.
    SetColour(ctx, 0, 7);
    // Rows 3 to 14 and columns 65 to 78 take in the active form's shadow in row 14 and column 78.
    for (int row = 3; row <= 14; ++row) {
        Locate(ctx, row, 65);
        Print(ctx, std::string(14, static_cast<char>(177)));
    }
    DrawMenuBox(ctx, 0);
    PrintItems(ctx, 7);
    ctx.menuForm = kMenuFormInactive;
}

}  // namespace tallimo::calendar
