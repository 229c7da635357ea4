#pragma once
// How text is broken into display lines: character 13, character 10, or the pair 13 10
// end a line; with wrapping, a line longer than the width breaks after its last blank (a
// blank that falls just past the edge is dropped), or at the width when it has none or when
// the word after that blank is longer than a whole line.

#include <string_view>
#include <vector>

namespace tallimo::forms {

// One display line: a run of the text, without the line break.
struct TextRun {
    int start = 0;
    int length = 0;
};

// The display lines of text; always at least one. Width below 1 means no wrapping.
std::vector<TextRun> LayoutLines(std::string_view text, int width, bool wrap);

}  // namespace tallimo::forms
