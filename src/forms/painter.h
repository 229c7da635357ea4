#pragma once
// Drawing into the text screen inside a clipping rectangle, and the glyphs the controls
// are drawn with. Used by the controls' Draw; windows draw only through PictureBox.

#include <string>
#include <string_view>

#include "forms/control.h"
#include "platform/text_screen.h"

namespace tallimo::forms {

// The attribute of a colour pair, colours 0 to 15 for both: the forms programs run the
// screen with blinking off, so bit 7 makes the background bright.
unsigned char Attribute(int foreground, int background);

// Glyphs (CP437).
namespace glyph {
inline constexpr unsigned char kHorizontal = 196;
inline constexpr unsigned char kVertical = 179;
inline constexpr unsigned char kTopLeft = 218;
inline constexpr unsigned char kTopRight = 191;
inline constexpr unsigned char kBottomLeft = 192;
inline constexpr unsigned char kBottomRight = 217;
inline constexpr unsigned char kDoubleHorizontal = 205;
inline constexpr unsigned char kDoubleVertical = 186;
inline constexpr unsigned char kDoubleTopLeft = 201;
inline constexpr unsigned char kDoubleTopRight = 187;
inline constexpr unsigned char kDoubleBottomLeft = 200;
inline constexpr unsigned char kDoubleBottomRight = 188;
inline constexpr unsigned char kUpArrow = 30;
inline constexpr unsigned char kDownArrow = 31;
inline constexpr unsigned char kLeftArrow = 17;
inline constexpr unsigned char kRightArrow = 16;
inline constexpr unsigned char kTrack = 176;
inline constexpr unsigned char kThumb = 219;
inline constexpr unsigned char kBullet = 7;
inline constexpr unsigned char kCloseBox = 254;
inline constexpr unsigned char kUpDownArrow = 18;
}  // namespace glyph

// A caption with its access-key mark taken out: "&Next" shows "Next" with key 'N' at 0.
// "&&" stands for one "&".
struct ParsedCaption {
    std::string text;
    int accessIndex = -1;         // position in text of the access-key letter, or -1
    unsigned char accessKey = 0;  // that letter in upper case, or 0
};
ParsedCaption ParseCaption(std::string_view caption);

class Painter {
  public:
    Painter(TextScreen& screen, CellRect clip) : screen_(screen), clip_(clip) {}

    TextScreen& Screen() { return screen_; }
    const CellRect& Clip() const { return clip_; }
    // A painter for a rectangle inside this one's clip.
    Painter Inside(CellRect rect) const;

    void Put(int row, int column, unsigned char character, unsigned char attribute);
    void Text(int row, int column, std::string_view text, unsigned char attribute);
    void Fill(CellRect rect, unsigned char character, unsigned char attribute);
    // A border on the rectangle's edge cells (None draws nothing).
    void Box(CellRect rect, BorderStyle style, unsigned char attribute);
    // A caption with its access-key letter in keyAttribute (when keyAttribute differs).
    void Caption(int row, int column, const ParsedCaption& caption, unsigned char attribute,
                 unsigned char keyAttribute);

    // Scroll bars: arrows at both ends, a track and a thumb for the value.
    void VerticalBar(int top, int column, int length, int minimum, int maximum, int value,
                     unsigned char attribute, unsigned char thumbAttribute);
    void HorizontalBar(int row, int left, int length, int minimum, int maximum, int value,
                       unsigned char attribute, unsigned char thumbAttribute);

  private:
    TextScreen& screen_;
    CellRect clip_;
};

// Where a cell along a scroll bar lies, and the value for a thumb dragged to a cell.
enum class BarPart { DecreaseArrow, DecreasePage, Thumb, IncreasePage, IncreaseArrow };
BarPart HitBar(int offset, int length, int minimum, int maximum, int value);
int ThumbOffset(int length, int minimum, int maximum, int value);
int ValueAtOffset(int offset, int length, int minimum, int maximum);

// The rectangle clipped to another.
CellRect Intersect(const CellRect& a, const CellRect& b);

}  // namespace tallimo::forms
