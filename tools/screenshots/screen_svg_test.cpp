#include "screen_svg.h"

#include <gtest/gtest.h>

#include <string>

namespace tallimo::tools {
namespace {

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ScreenSvg, GlyphsColoursAndMarkup) {
    TextScreen screen;
    screen.PutText(0, 0, "A&<>\xC9\xCD", 0x1E);  // yellow on blue
    screen.PutText(1, 4, "x", 0x9F);             // bright white, blinking, on blue
    const std::string svg = ScreenSvg(screen, "test");
    // Markup characters of the data are escaped; CP437 bytes become their glyphs.
    EXPECT_NE(svg.find(">A&amp;&lt;&gt;╔═</text>"), std::string::npos) << svg.substr(0, 2000);
    EXPECT_NE(svg.find("x=\"0 9 18 27 36 45\" y=\"14\" fill=\"#ffff55\""), std::string::npos);
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"54\" height=\"18\" fill=\"#0000aa\"/>"),
              std::string::npos);
    // With blinking on, bit 7 is not part of the background.
    EXPECT_NE(svg.find("<rect x=\"36\" y=\"18\" width=\"9\" height=\"18\" fill=\"#0000aa\"/>"),
              std::string::npos);
    screen.SetBlinkEnabled(false);
    EXPECT_NE(ScreenSvg(screen, "test")
                  .find("<rect x=\"36\" y=\"18\" width=\"9\" height=\"18\" fill=\"#5555ff\"/>"),
              std::string::npos);
    // Blank cells get no text; every element opened is closed.
    EXPECT_EQ(Count(svg, "<text "), 2);
    EXPECT_EQ(Count(svg, "<g"), Count(svg, "</g>"));
}

}  // namespace
}  // namespace tallimo::tools
