// The general box routine of the console-style output.

#include <string>

#include "calendar/screen/frame_characters.h"
#include "calendar/screen/screen.h"
#include "platform/program_exit.h"

namespace tallimo::calendar {

namespace {

// Draws a box through the cursor and current attribute of the text screen, row by row from top to
// bottom, with an optional shadow. DrawBox checks its arguments before drawing and leaves by a
// ProgramExit exception if they fail. Box text and shadow cells each set their own attribute,
// since both share the screen's current one. A repeat count of 0 or less yields an empty string,
// so a narrow box simply has no horizontal run.
std::string Repeat(unsigned char character, int count) {
    return count > 0 ? std::string(static_cast<std::size_t>(count), static_cast<char>(character))
                     : std::string();
}

// A shadow cell may fall off the screen (a pattern shadow beside column 80); it is dropped.
void PutShadowCell(TextScreen& screen, int row, int column, unsigned char character) {
    if (row < 1 || row > TextScreen::kRows || column < 1 || column > TextScreen::kColumns) {
        return;
    }
    screen.Locate(row - 1, column - 1);
    screen.SetAttribute(MakeAttribute(7, 0));
    screen.Print(std::string(1, static_cast<char>(character)));
}

// Non-negative numbers get a leading blank where a minus sign would stand: 0 gives " 0", -3 gives
// "-3".
std::string LineTypeText(int lineType) {
    return (lineType >= 0 ? " " : "") + std::to_string(lineType);
}

}  // namespace

void DrawBox(ScreenContext& ctx, int row1, int col1, int row2, int col2, int lineType, int fill,
             int shadow, int fore, int& back) {
    TextScreen& screen = ctx.platform->Screen();
    // Shadow 2 is not refused here; at the edge its outlying cells are dropped by PutShadowCell.
    if (shadow == 1 && (col2 == 80 || row2 == 25)) {
        ctx.platform->Bell();
        throw ProgramExit{
            1, "Can't place box in the 80th column or the 25th line with SHADOW on...\n"};
    }
    const unsigned char shadowCharacter = shadow == 2 ? 177 : ' ';
    // Must run before the attribute is chosen, or the pair 0, 0 would select the current colour.
    // The caller sees the changed back.
    if (fore == 0 && back == 0 && shadow >= 1) {
        back = 7;
    }
    if (lineType <= 0) {
        screen.ClearWindow();
        throw ProgramExit{1, "ERROR  Subroutine DrawBox called with wrong Line Type =>" +
                                 LineTypeText(lineType) + "\n"};
    }

    // Both colours 0 means "draw in whatever colour is current".
    const unsigned char boxAttribute =
        (fore == 0 && back == 0) ? screen.CurrentAttribute() : MakeAttribute(fore, back);
    const FrameCharacters frame = FrameCharactersFor(lineType);
    // Columns 65 to 77 give 11, plus two corners makes 13 characters.
    const int innerWidth = col2 - col1 - 1;
    auto at = [&](int row, int column, const std::string& text) {
        screen.SetAttribute(boxAttribute);
        screen.Locate(row - 1, column - 1);
        screen.Print(text);
    };

    at(row1, col1,
       Repeat(frame.topLeft, 1) + Repeat(frame.horizontal, innerWidth) + Repeat(frame.topRight, 1));
    const unsigned char fillCharacter = lineType <= 5 ? ' ' : static_cast<unsigned char>(lineType);
    for (int row = row1 + 1; row <= row2 - 1; ++row) {
        at(row, col1, Repeat(frame.vertical, 1));
        if (fill == 1) {
            // The fill is one cell longer than the interior and covers col2, so the right border
            // has to be printed after it.
            at(row, col1 + 1, Repeat(fillCharacter, col2 - col1));
        }
        at(row, col2, Repeat(frame.vertical, 1));
        if (shadow >= 1) {
            PutShadowCell(screen, row, col2 + 1, shadowCharacter);
        }
    }
    at(row2, col1,
       Repeat(frame.bottomLeft, 1) + Repeat(frame.horizontal, innerWidth) +
           Repeat(frame.bottomRight, 1));
    if (shadow >= 1) {
        PutShadowCell(screen, row2, col2 + 1, shadowCharacter);
        // Starting at col1 + 2 and ending at col2 + 1 offsets the strip to the right and includes
        // the corner below the side shadow.
        for (int column = col1 + 2; column <= col2 + 1; ++column) {
            PutShadowCell(screen, row2 + 1, column, shadowCharacter);
        }
    }
    // Shadow cells leave attribute 7 on 0 behind; restoring the box colours lets callers go on
    // printing inside the box, as DrawMenuBox does.
    screen.SetAttribute(boxAttribute);
}

}  // namespace tallimo::calendar
