/*
 * Builds the picture as one string in two passes over the screen. The first lays down background
 * rectangles and the second draws the glyphs, because SVG paints later elements over earlier ones.
 * Both passes walk each row in runs of equal colour, which keeps the output small, and no run
 * crosses a row end. The result depends only on the screen and the title, so equal input gives
 * equal bytes.
 */
#include "screen_svg.h"

#include "platform/cp437.h"

namespace tallimo::tools {
namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;

void AppendEscaped(std::string& out, char32_t glyph) {
    switch (glyph) {
        case U'&':
            out += "&amp;";
            return;
        case U'<':
            out += "&lt;";
            return;
        case U'>':
            out += "&gt;";
            return;
        default:
            AppendUtf8(out, glyph);
    }
}

// Attribute 0x9F has high half 9: with blinking on this gives background 1, with it off 9, the
// bright blue.
int Background(const TextScreen& screen, const Cell& cell) {
    // With blinking on, bit 7 blinks and the background has only the low three bits.
    return (cell.attribute >> 4) & (screen.BlinkEnabled() ? 7 : 15);
}

}  // namespace

const char* TextColour(int colour) {
    static const char* const kColours[16] = {
        "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
        "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
    // The mask keeps the index inside the table for any int.
    return kColours[colour & 15];
}

std::string ScreenSvg(const TextScreen& screen, const std::string& title) {
    const int width = TextScreen::kColumns * kCellWidth;
    const int height = TextScreen::kRows * kCellHeight;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                      std::to_string(width) + " " + std::to_string(height) + "\">\n<title>" +
                      title + "</title>\n" + "<g shape-rendering=\"crispEdges\">\n";
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns;) {
            const int background = Background(screen, screen.At(row, column));
            // The run starts with its own cell, so end is at least column + 1 and the outer loop
            // moves on. Six equal cells from column 0 become one rectangle 54 wide.
            int end = column + 1;
            while (end < TextScreen::kColumns &&
                   Background(screen, screen.At(row, end)) == background) {
                ++end;
            }
            svg += "<rect x=\"" + std::to_string(column * kCellWidth) + "\" y=\"" +
                   std::to_string(row * kCellHeight) + "\" width=\"" +
                   std::to_string((end - column) * kCellWidth) + "\" height=\"" +
                   std::to_string(kCellHeight) + "\" fill=\"" + TextColour(background) + "\"/>\n";
            column = end;
        }
    }
    svg +=
        "</g>\n<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"15\">\n";
    // Both the space and the no-break space draw nothing. Leaving them out of the text also
    // matters for placement, since SVG collapses white space by default and the x list would no
    // longer match the glyphs.
    auto blank = [&](int row, int column) {
        const char32_t glyph = Cp437ToUnicode(screen.At(row, column).character);
        return glyph == U' ' || glyph == 0x00A0;
    };
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns;) {
            if (blank(row, column)) {
                ++column;
                continue;
            }
            // A run of glyphs of one colour, up to the next blank.
            const int foreground = screen.At(row, column).attribute & 15;
            int end = column + 1;
            while (end < TextScreen::kColumns && !blank(row, end) &&
                   (screen.At(row, end).attribute & 15) == foreground) {
                ++end;
            }
            std::string text;
            // Positions are counted per cell and not per byte of text, as one glyph may become
            // several bytes of UTF-8 or an entity such as &amp;.
            for (int c = column; c < end; ++c) {
                AppendEscaped(text, Cp437ToUnicode(screen.At(row, c).character));
            }
            // One x for each glyph, so every glyph stands on its own cell whatever the font.
            std::string positions;
            for (int c = column; c < end; ++c) {
                positions += (c == column ? "" : " ") + std::to_string(c * kCellWidth);
            }
            // In SVG, y is the text's baseline, so 14 puts it 14 units below the cell's top and
            // leaves 4 for descenders.
            svg += "<text x=\"" + positions + "\" y=\"" + std::to_string(row * kCellHeight + 14) +
                   "\" fill=\"" + TextColour(foreground) + "\">" + text + "</text>\n";
            column = end;
        }
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

}  // namespace tallimo::tools
