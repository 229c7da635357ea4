// Direct cell writes over the context's window, for the month view.

#include "calendar/screen/frame_characters.h"
#include "calendar/screen/screen.h"

namespace tallimo::calendar {

namespace {

// Cells outside the screen are dropped (shadows near an edge).
void PutCell(TextScreen& screen, int row, int column, unsigned char character,
             unsigned char attribute) {
    // The test uses 1-based positions and comes before the subtraction, so callers may pass 0,
    // negative or too large values; row 0 would otherwise become cell row -1.
    if (row >= 1 && row <= TextScreen::kRows && column >= 1 && column <= TextScreen::kColumns) {
        screen.Put(row - 1, column - 1, character, attribute);
    }
}

// Passes an attribute and no character, so the text under a shadow stays in place and just changes
// colour.
void ShadeCell(TextScreen& screen, int row, int column, unsigned char attribute) {
    if (row >= 1 && row <= TextScreen::kRows && column >= 1 && column <= TextScreen::kColumns) {
        screen.PutAttribute(row - 1, column - 1, attribute);
    }
}

// With direction 0, width 2 and height 1, a window of rows 5 to 12 and columns 10 to 30 shades row
// 13, columns 12 to 32, then rows 6 to 13, columns 31 to 32. The strips share the corner, which is
// harmless because both set the same attribute.
void CastShadow(ScreenContext& ctx, TextScreen& screen) {
    const int width = ctx.shadowWidth;
    const int height = ctx.shadowHeight;
    // Directions other than 0, 1 and 2 make both flags false and so cast the shadow up and left.
    const bool down = ctx.shadowDirection == 0 || ctx.shadowDirection == 1;
    const bool right = ctx.shadowDirection == 0 || ctx.shadowDirection == 2;

    // The strip along the bottom (or top) edge, shifted sideways by the width.
    const int stripTop = down ? ctx.bottom + 1 : ctx.top - height;
    // A height of 0 puts the end one before the start, so this strip is empty; a width of 0 does
    // the same for the side strip.
    const int stripBottom = down ? ctx.bottom + height : ctx.top - 1;
    const int stripLeft = right ? ctx.left + width : ctx.left - width;
    const int stripRight = right ? ctx.right + width : ctx.right - width;
    for (int row = stripTop; row <= stripBottom; ++row) {
        for (int column = stripLeft; column <= stripRight; ++column) {
            ShadeCell(screen, row, column, ctx.shadowColour);
        }
    }
    // The strip along the side, shifted up or down by the height.
    const int sideTop = down ? ctx.top + height : ctx.top - height;
    const int sideBottom = down ? ctx.bottom + height : ctx.bottom - height;
    const int sideLeft = right ? ctx.right + 1 : ctx.left - width;
    const int sideRight = right ? ctx.right + width : ctx.left - 1;
    for (int row = sideTop; row <= sideBottom; ++row) {
        for (int column = sideLeft; column <= sideRight; ++column) {
            ShadeCell(screen, row, column, ctx.shadowColour);
        }
    }
}

}  // namespace

// Takes just the top left corner from the window: text running past ctx.right is still written, up
// to the screen edge.
void PrintAt(ScreenContext& ctx, std::string_view text, unsigned char attribute) {
    TextScreen& screen = ctx.platform->Screen();
    int column = ctx.left;
    for (char character : text) {
        PutCell(screen, ctx.top, column++, static_cast<unsigned char>(character), attribute);
    }
}

// Covers the border cells too, so filling after FrameWindow would erase the frame.
void FillWindow(ScreenContext& ctx) {
    TextScreen& screen = ctx.platform->Screen();
    for (int row = ctx.top; row <= ctx.bottom; ++row) {
        for (int column = ctx.left; column <= ctx.right; ++column) {
            PutCell(screen, row, column, ctx.fillChar, ctx.normalColour);
        }
    }
}

void FrameWindow(ScreenContext& ctx) {
    TextScreen& screen = ctx.platform->Screen();
    const FrameCharacters frame = FrameCharactersFor(ctx.frameStyle);
    const unsigned char colour = ctx.frameColour;
    // The edges leave out the corners, which are written afterwards. In a window one row high, top
    // and bottom coincide and the bottom corner characters win.
    for (int column = ctx.left + 1; column < ctx.right; ++column) {
        PutCell(screen, ctx.top, column, frame.horizontal, colour);
        PutCell(screen, ctx.bottom, column, frame.horizontal, colour);
    }
    for (int row = ctx.top + 1; row < ctx.bottom; ++row) {
        PutCell(screen, row, ctx.left, frame.vertical, colour);
        PutCell(screen, row, ctx.right, frame.vertical, colour);
    }
    PutCell(screen, ctx.top, ctx.left, frame.topLeft, colour);
    PutCell(screen, ctx.top, ctx.right, frame.topRight, colour);
    PutCell(screen, ctx.bottom, ctx.left, frame.bottomLeft, colour);
    PutCell(screen, ctx.bottom, ctx.right, frame.bottomRight, colour);

    // A normalColour of 0 serves as a switch: the interior keeps its contents. With another value
    // it is blanked, which also wipes a pattern left there by FillWindow.
    if (ctx.normalColour != 0) {
        for (int row = ctx.top + 1; row < ctx.bottom; ++row) {
            for (int column = ctx.left + 1; column < ctx.right; ++column) {
                PutCell(screen, row, column, ' ', ctx.normalColour);
            }
        }
    }
    // A shadowColour of 0 turns the shadow off. The shaded cells lie outside the frame, so the
    // border just drawn is not recoloured.
    if (ctx.shadowColour != 0) {
        CastShadow(ctx, screen);
    }
}

}  // namespace tallimo::calendar
