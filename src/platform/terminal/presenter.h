#pragma once
// Sends the TextScreen to the terminal through the terminal library: only cells that changed
// since the last frame, every byte through the CP437 glyph table, so no data byte can reach
// the terminal as a control code.

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/text_screen.h"

namespace tallimo {

enum class ColourMode { Sixteen, Eight, Monochrome };

// How one attribute byte is drawn: library attribute bits (A_BOLD, A_BLINK, A_REVERSE) and
// colour pair number.
struct CellStyle {
    unsigned int attributes = 0;
    int pair = 0;
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};
// With blinkOff (a screen with blinking off), bit 7 never blinks but selects backgrounds
// 8-15, shown bright in sixteen colours when the pairs for them exist (brightPairs) and as
// backgrounds 0-7 otherwise.
CellStyle StyleForAttribute(unsigned char attribute, ColourMode mode, bool blinkOff = false,
                            bool brightPairs = true);

// The library's colour number for a PC colour 0-15 (PC order blue, green, cyan, red ...).
int LibraryColour(int pcColour);

// The text shown instead of the screen while the terminal is too small for it.
std::string_view EnlargeRequest();

class Presenter {
  public:
    // `writeRaw` sends bytes to the terminal after the library has flushed (cursor shape).
    Presenter(ColourMode mode, std::function<void(std::string_view)> writeRaw);

    // Defines the colour pairs the mode uses; call once the library has started colours.
    void SetUpColours();
    void Present(const TextScreen& screen);
    // The next Present redraws every cell (after a resize or a child program).
    void Invalidate();
    // Puts the cursor shape back to the terminal's own.
    void ResetCursorShape();

  private:
    void DrawCell(int row, int column, Cell cell, bool blinkOff);
    void ShowEnlargeRequest(int rows, int columns);
    void PlaceCursor(const TextScreen& screen);

    struct CursorState {
        bool visible = false;
        int row = 0;
        int column = 0;
        CursorShape shape = CursorShape::Underline;
        friend bool operator==(const CursorState&, const CursorState&) = default;
    };

    ColourMode mode_;
    std::function<void(std::string_view)> writeRaw_;
    std::array<Cell, TextScreen::kRows * TextScreen::kColumns> last_{};
    bool lastValid_ = false;
    // Whether the pairs for backgrounds 8-15 exist, and whether the last frame had blinking
    // off.
    bool brightPairs_ = false;
    bool lastBlinkOff_ = false;
    bool tooSmall_ = false;
    int tooSmallRows_ = 0;
    int tooSmallColumns_ = 0;
    int cursorVisibility_ = -1;
    std::optional<CursorShape> shapeSent_;
    std::optional<CursorState> lastCursor_;
};

}  // namespace tallimo
