#pragma once
// A TextScreen as an SVG picture: one cell 9 x 18 units, each run of cells with one
// background a rectangle, each glyph placed on its cell, the glyphs those of the CP437 table
// and the colours the 16 of the text screen.

#include <string>

#include "platform/text_screen.h"

namespace tallimo::tools {

// The sixteen text colours as #rrggbb, 0 black to 15 bright white.
const char* TextColour(int colour);

std::string ScreenSvg(const TextScreen& screen, const std::string& title);

}  // namespace tallimo::tools
