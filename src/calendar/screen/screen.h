#pragma once
// Drawing and input routines of the calendar program. Positions count from 1.

#include <string>
#include <string_view>
#include <vector>

#include "calendar/screen/screen_context.h"

namespace tallimo::calendar {

// Detects the display and the mouse and sets the colour roles, frame style 1, fill 176 and
// a down-right shadow of 2 x 1; limits the pointer to the screen when a mouse is present.
void InitScreen(ScreenContext& ctx, Platform& platform);

// The desktop pattern over the whole screen; with backgroundOnly false, the title bar too.
void DrawDesktop(ScreenContext& ctx, bool backgroundOnly);

// A box with frame lineType (1..4 line sets, 5 blanks, 6+ that character), optional fill
// and shadow (1 blank, 2 pattern). back may be changed: fore 0 and back 0 with a shadow
// become back 7. Ends the program (ProgramExit) for a shadowed box touching column 80 or
// row 25, and for a lineType of 0 or less.
void DrawBox(ScreenContext& ctx, int row1, int col1, int row2, int col2, int lineType, int fill,
             int shadow, int fore, int& back);

// Direct cell writes over the context's window; the cursor is untouched.
void PrintAt(ScreenContext& ctx, std::string_view text, unsigned char attribute);
void FillWindow(ScreenContext& ctx);
void FrameWindow(ScreenContext& ctx);

// The menu box at the right of the main screen, active (with hot letters and shadow) or
// inactive (greyed). Asking for the active form while it is shown draws nothing.
void DrawMenu(ScreenContext& ctx, bool active);

// One non-blocking poll: clears the input fields and keyString, then fills them from a
// waiting key or, failing that, from the mouse buttons, or a wheel notch into ctx.wheel
// (with no button and scan 0, so loops that wait for scan != 0 pass it by).
void GetKey(ScreenContext& ctx, std::string& keyString);

void ShowPointer(ScreenContext& ctx);
void HidePointer(ScreenContext& ctx);
void WaitButtonRelease(ScreenContext& ctx);

// The number (from 1) of the first rectangle holding the mouse position (ctx.ascii row,
// ctx.scan column), 0 when none or at an entry with row1 = 0, -1 without a mouse.
int HitTest(const ScreenContext& ctx, const std::vector<HitRectangle>& rectangles);

// The 1200 Hz error tone of one clock tick.
void Beep(ScreenContext& ctx);

// Console-style output through the platform screen, 1-based.
void Locate(ScreenContext& ctx, int row, int column);
void SetColour(ScreenContext& ctx, int foreground, int background);
void Print(ScreenContext& ctx, std::string_view text);      // no line end
void PrintLine(ScreenContext& ctx, std::string_view text);  // then a line end
void ClearScreen(ScreenContext& ctx);

}  // namespace tallimo::calendar
