#pragma once
// The 80 x 25 text screen the programs draw into: CP437 characters with attribute bytes
// (background x 16 + foreground, bit 7 blink), a console-style cursor with a current colour
// and a text window, and direct cell writes. Pure memory: a backend presents it.
// All positions here are 0-based; programs that count from 1 convert at their own layer.

#include <array>
#include <cstdint>
#include <string_view>

namespace tallimo {

struct Cell {
    unsigned char character = ' ';
    unsigned char attribute = 0x07;

    friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape : std::uint8_t { Underline, Block };

// The attribute byte of a colour pair: a foreground of 16 or more blinks and uses
// foreground - 16; only the low three bits of the background count.
unsigned char MakeAttribute(int foreground, int background);

class TextScreen {
  public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;

    TextScreen();

    // Direct cell writes; positions outside the screen are ignored. The cursor is untouched.
    Cell At(int row, int column) const;
    void Put(int row, int column, unsigned char character, unsigned char attribute);
    void PutCharacter(int row, int column, unsigned char character);  // keeps the attribute
    void PutAttribute(int row, int column, unsigned char attribute);  // keeps the character
    void PutText(int row, int column, std::string_view text, unsigned char attribute);

    // Console-style output. The text window (inclusive, default the whole screen) bounds
    // printing, wrapping, scrolling and ClearWindow; Locate is in screen coordinates.
    void SetTextWindow(int top, int left, int bottom, int right);
    void ResetTextWindow();
    void Locate(int row, int column);
    void SetColour(int foreground, int background);  // MakeAttribute rules
    void SetAttribute(unsigned char attribute);
    unsigned char CurrentAttribute() const { return attribute_; }
    // Prints bytes as glyphs in the current colour. A print that fills the window's last
    // column moves the cursor to the window's left column on the next row; the window
    // scrolls up only when a character is printed below its last row. Until then the
    // cursor rests one row below the window (CursorRow() can be kRows).
    void Print(std::string_view text);
    void NewLine();
    // Fills the text window with blanks in the current colour and homes the cursor there.
    void ClearWindow();
    void Clear();  // the whole screen, whatever the window

    int CursorRow() const { return cursorRow_; }
    int CursorColumn() const { return cursorColumn_; }
    bool CursorVisible() const { return cursorVisible_; }
    void SetCursorVisible(bool visible) { cursorVisible_ = visible; }
    CursorShape Shape() const { return cursorShape_; }
    void SetCursorShape(CursorShape shape) { cursorShape_ = shape; }

    // Bit 7 of an attribute blinks (the default) or, with blinking off, makes the background
    // bright (backgrounds 8 to 15), as the PC display's blink switch did. The forms programs
    // turn blinking off.
    bool BlinkEnabled() const { return blinkEnabled_; }
    void SetBlinkEnabled(bool enabled) { blinkEnabled_ = enabled; }

    const std::array<Cell, kRows * kColumns>& Cells() const { return cells_; }

  private:
    void ScrollWindowUp();

    std::array<Cell, kRows * kColumns> cells_{};
    int windowTop_ = 0;
    int windowLeft_ = 0;
    int windowBottom_ = kRows - 1;
    int windowRight_ = kColumns - 1;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    unsigned char attribute_ = 0x07;
    bool cursorVisible_ = false;
    CursorShape cursorShape_ = CursorShape::Underline;
    bool blinkEnabled_ = true;
};

}  // namespace tallimo
