// Screen start-up, console-style output and the desktop.

#include <string>

#include "calendar/screen/screen.h"

namespace tallimo::calendar {

namespace {

// Ties the shared context to a platform and sends cursor, colour and text calls to that platform's
// text screen. InitScreen must come first, because the other functions reach the screen through
// the pointer it stores, and the platform must outlive the context. DrawDesktop builds on the
// small output functions and resets the menu state that DrawMenu reads.
constexpr unsigned char kDesktopPattern = 177;
constexpr int kDesktopForeground = 0;
constexpr int kDesktopBackground = 7;

}  // namespace

void InitScreen(ScreenContext& ctx, Platform& platform) {
    ctx.platform = &platform;
    ctx.monochrome = platform.Monochrome();
    ctx.rows = TextScreen::kRows;
    ctx.columns = TextScreen::kColumns;
    ctx.mousePresent = platform.MousePresent();
    // Colour roles are attribute bytes, background times 16 plus foreground: 79 is 4 * 16 + 15,
    // foreground 15 on background 4.
    if (ctx.monochrome) {
        ctx.frameColour = 7;
        ctx.normalColour = 7;
        ctx.selectedColour = 112;
        ctx.eventDayColour = 15;
    } else {
        ctx.frameColour = 52;
        ctx.normalColour = 48;
        ctx.selectedColour = 79;
        ctx.eventDayColour = 49;
    }
    ctx.shadowColour = 8;
    ctx.frameStyle = 1;
    ctx.fillChar = 176;
    ctx.shadowDirection = 0;
    ctx.shadowWidth = 2;
    ctx.shadowHeight = 1;
    ctx.menuForm = 0;
    if (ctx.mousePresent) {
        // The pointer limits are 0-based and inclusive, hence the minus 1.
        platform.LimitPointer(0, 0, TextScreen::kRows - 1, TextScreen::kColumns - 1);
    }
}

void Locate(ScreenContext& ctx, int row, int column) {
    ctx.platform->Screen().Locate(row - 1, column - 1);
}

void SetColour(ScreenContext& ctx, int foreground, int background) {
    ctx.platform->Screen().SetColour(foreground, background);
}

void Print(ScreenContext& ctx, std::string_view text) {
    ctx.platform->Screen().Print(text);
}

void PrintLine(ScreenContext& ctx, std::string_view text) {
    TextScreen& screen = ctx.platform->Screen();
    screen.Print(text);
    screen.NewLine();
}

void ClearScreen(ScreenContext& ctx) {
    ctx.platform->Screen().ClearWindow();
}

void DrawDesktop(ScreenContext& ctx, bool backgroundOnly) {
    TextScreen& screen = ctx.platform->Screen();
    // The window reset comes before the clear, which would otherwise be confined to whatever text
    // window was set.
    screen.ResetTextWindow();
    SetColour(ctx, kDesktopForeground, kDesktopBackground);
    ClearScreen(ctx);
    const std::string patternRow(TextScreen::kColumns, static_cast<char>(kDesktopPattern));
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        // No position is set between rows: each string is exactly one screen wide, so the next
        // starts where the last one ended.
        Print(ctx, patternRow);
    }
    // The pattern covered the menu box, so its next request must draw it again.
    ctx.menuForm = 0;
    if (backgroundOnly) {
        return;
    }
    SetColour(ctx, 15, 5);
    Locate(ctx, 1, 1);
    Print(ctx, std::string(TextScreen::kColumns, ' '));
    Locate(ctx, 1, 3);
    // Printing starts at column 3, so 27 blanks put the title's first letter in column 30.
    Print(ctx, std::string(27, ' ') + "Tallimo System 2.0");
}

}  // namespace tallimo::calendar
