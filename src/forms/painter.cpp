/*
 * Writes characters and attributes to the text screen, keeping every write within a clip
 * rectangle. Inside makes a painter with a smaller clip, so nested drawing can't spill over its
 * parent's area. The scroll bar functions share one geometry: an arrow at each end, a track of
 * length - 2 cells between, and offsets counted from the first arrow. Drawing and hit testing both
 * place the thumb with ThumbOffset, so they must be given the same length and limits.
 */
#include "forms/painter.h"

#include <algorithm>
#include <cctype>

namespace tallimo::forms {

// The background goes into the high four bits and the foreground into the low four: 15 on 1 gives
// 31. Higher bits of either number are dropped.
unsigned char Attribute(int foreground, int background) {
    return static_cast<unsigned char>(((background & 15) << 4) | (foreground & 15));
}

// Only the first single "&" sets the access key; later ones are removed without effect. "&&" gives
// one "&", and a lone "&" at the very end stays as text. "&Save && E&xit" becomes "Save & Exit"
// with key S at index 0.
ParsedCaption ParseCaption(std::string_view caption) {
    ParsedCaption parsed;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const char c = caption[i];
        if (c == '&' && i + 1 < caption.size()) {
            const char next = caption[i + 1];
            ++i;
            if (next != '&' && parsed.accessIndex < 0) {
                parsed.accessIndex = static_cast<int>(parsed.text.size());
                // The inner cast is needed because toupper is undefined for negative char values.
                parsed.accessKey =
                    static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(next)));
            }
            parsed.text += next;
            continue;
        }
        parsed.text += c;
    }
    return parsed;
}

CellRect Intersect(const CellRect& a, const CellRect& b) {
    const int top = std::max(a.top, b.top);
    const int left = std::max(a.left, b.left);
    const int bottom = std::min(a.top + a.height, b.top + b.height);
    const int right = std::min(a.left + a.width, b.left + b.width);
    // Rectangles that do not meet give a size of 0, never a negative one, so loops over the result
    // simply do nothing.
    return CellRect{top, left, std::max(0, bottom - top), std::max(0, right - left)};
}

// The new clip is cut to the current one, so it can shrink but never grow.
Painter Painter::Inside(CellRect rect) const {
    return Painter(screen_, Intersect(clip_, rect));
}

void Painter::Put(int row, int column, unsigned char character, unsigned char attribute) {
    if (clip_.Contains(row, column)) {
        screen_.Put(row, column, character, attribute);
    }
}

void Painter::Text(int row, int column, std::string_view text, unsigned char attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        Put(row, column + static_cast<int>(i), static_cast<unsigned char>(text[i]), attribute);
    }
}

void Painter::Fill(CellRect rect, unsigned char character, unsigned char attribute) {
    // Clipped once up front, which lets the loops write straight to the screen without a test for
    // each cell.
    const CellRect area = Intersect(clip_, rect);
    for (int r = area.top; r < area.top + area.height; ++r) {
        for (int c = area.left; c < area.left + area.width; ++c) {
            screen_.Put(r, c, character, attribute);
        }
    }
}

void Painter::Box(CellRect rect, BorderStyle style, unsigned char attribute) {
    if (style == BorderStyle::None || rect.height < 1 || rect.width < 1) {
        return;
    }
    const bool dbl = style == BorderStyle::Double;
    const unsigned char h = dbl ? glyph::kDoubleHorizontal : glyph::kHorizontal;
    const unsigned char v = dbl ? glyph::kDoubleVertical : glyph::kVertical;
    for (int c = rect.left + 1; c < rect.Right(); ++c) {
        Put(rect.top, c, h, attribute);
        Put(rect.Bottom(), c, h, attribute);
    }
    for (int r = rect.top + 1; r < rect.Bottom(); ++r) {
        Put(r, rect.left, v, attribute);
        Put(r, rect.Right(), v, attribute);
    }
    // Corners come last, since in a box one row or column wide they share cells with each other;
    // the later one stays.
    Put(rect.top, rect.left, dbl ? glyph::kDoubleTopLeft : glyph::kTopLeft, attribute);
    Put(rect.top, rect.Right(), dbl ? glyph::kDoubleTopRight : glyph::kTopRight, attribute);
    Put(rect.Bottom(), rect.left, dbl ? glyph::kDoubleBottomLeft : glyph::kBottomLeft, attribute);
    Put(rect.Bottom(), rect.Right(), dbl ? glyph::kDoubleBottomRight : glyph::kBottomRight,
        attribute);
}

void Painter::Caption(int row, int column, const ParsedCaption& caption, unsigned char attribute,
                      unsigned char keyAttribute) {
    // The whole text is drawn first, then the access key's cell again in its own attribute. This
    // relies on accessIndex counting in the parsed text, without the "&" marks.
    Text(row, column, caption.text, attribute);
    if (caption.accessIndex >= 0) {
        Put(row, column + caption.accessIndex,
            static_cast<unsigned char>(caption.text[static_cast<std::size_t>(caption.accessIndex)]),
            keyAttribute);
    }
}

// Gives the thumb's offset from the first arrow, or -1 when there is no track. For length 12,
// limits 0 to 100 and value 50, the track has 10 cells and 50 * 9 / 100 = 4, so the offset is 5.
// The division rounds down: 99 gives offset 9, and only 100 reaches the last cell, 10.
int ThumbOffset(int length, int minimum, int maximum, int value) {
    const int track = length - 2;
    if (track <= 0) {
        return -1;
    }
    if (maximum <= minimum) {
        return 1;
    }
    const long span = static_cast<long>(maximum) - minimum;
    // An out-of-range value is held at the nearer limit, which keeps the thumb on the track.
    const long position = static_cast<long>(std::clamp(value, minimum, maximum)) - minimum;
    return 1 + static_cast<int>(position * (track - 1) / span);
}

int ValueAtOffset(int offset, int length, int minimum, int maximum) {
    const int track = length - 2;
    // A track of one cell must stop here, as the formula below divides by track - 1.
    if (track <= 1 || maximum <= minimum) {
        return minimum;
    }
    // Offsets on or beyond the arrows count as the nearest track cell. With length 12 and limits 0
    // to 100, offset 1 gives 0, offset 5 gives (400 + 4) / 9 = 44 and offset 10 gives 100.
    const int position = std::clamp(offset - 1, 0, track - 1);
    const long span = static_cast<long>(maximum) - minimum;
    // Rounded, so that every cell of the track reaches a value and the ends reach the limits.
    return minimum + static_cast<int>((position * span + (track - 1) / 2) / (track - 1));
}

// The arrows are tested first and also take offsets beyond the ends. A bar of one cell is
// therefore all DecreaseArrow, and ThumbOffset is only asked when there is a track.
BarPart HitBar(int offset, int length, int minimum, int maximum, int value) {
    if (offset <= 0) {
        return BarPart::DecreaseArrow;
    }
    if (offset >= length - 1) {
        return BarPart::IncreaseArrow;
    }
    const int thumb = ThumbOffset(length, minimum, maximum, value);
    if (offset < thumb) {
        return BarPart::DecreasePage;
    }
    if (offset > thumb) {
        return BarPart::IncreasePage;
    }
    return BarPart::Thumb;
}

void Painter::VerticalBar(int top, int column, int length, int minimum, int maximum, int value,
                          unsigned char attribute, unsigned char thumbAttribute) {
    if (length <= 0) {
        return;
    }
    // The track fills the full length first; the arrows and the thumb are then drawn over it.
    for (int i = 0; i < length; ++i) {
        Put(top + i, column, glyph::kTrack, attribute);
    }
    Put(top, column, glyph::kUpArrow, attribute);
    if (length > 1) {
        Put(top + length - 1, column, glyph::kDownArrow, attribute);
    }
    const int thumb = ThumbOffset(length, minimum, maximum, value);
    // With two cells or fewer ThumbOffset returns -1 and no thumb is drawn; a single cell shows
    // just the up arrow.
    if (thumb > 0) {
        Put(top + thumb, column, glyph::kThumb, thumbAttribute);
    }
}

// The same layout as VerticalBar, laid along a row: minimum at the left arrow, maximum at the
// right.
void Painter::HorizontalBar(int row, int left, int length, int minimum, int maximum, int value,
                            unsigned char attribute, unsigned char thumbAttribute) {
    if (length <= 0) {
        return;
    }
    for (int i = 0; i < length; ++i) {
        Put(row, left + i, glyph::kTrack, attribute);
    }
    Put(row, left, glyph::kLeftArrow, attribute);
    if (length > 1) {
        Put(row, left + length - 1, glyph::kRightArrow, attribute);
    }
    const int thumb = ThumbOffset(length, minimum, maximum, value);
    if (thumb > 0) {
        Put(row, left + thumb, glyph::kThumb, thumbAttribute);
    }
}

}  // namespace tallimo::forms
