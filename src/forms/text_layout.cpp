/*
 * Splits a text into display lines in two steps: LayoutLines looks for line breaks and hands each
 * stretch between them to WrapParagraph, which cuts it to the width and appends the runs to one
 * shared list. Runs hold offsets into the whole text, so positions stay comparable across lines.
 */
#include "forms/text_layout.h"

namespace tallimo::forms {

namespace {

int WordLength(std::string_view text, int start, int end) {
    int k = start;
    while (k < end && text[static_cast<std::size_t>(k)] != ' ') {
        ++k;
    }
    return k - start;
}

// A word longer than a whole line is cut at the edge where it stands: moved to a line of its
// own it would leave a line of blanks and still not fit.
void WrapParagraph(std::string_view text, int begin, int end, int width, bool wrap,
                   std::vector<TextRun>& lines) {
    int position = begin;
    if (wrap && width > 0) {
        // More than width characters remain here, so the one at edge exists. Each branch moves
        // position forward by at least one, which ends the loop.
        while (end - position > width) {
            const int edge = position + width;
            int lastBlank = -1;
            for (int k = edge - 1; k >= position; --k) {
                if (text[static_cast<std::size_t>(k)] == ' ') {
                    lastBlank = k;
                    break;
                }
            }
            if (text[static_cast<std::size_t>(edge)] == ' ' && lastBlank >= 0) {
                // With width 7, "aaa bbb ccc" gives "aaa bbb"; the blank at offset 7 is skipped
                // and the next line starts at offset 8.
                lines.push_back(TextRun{position, width});
                position = edge + 1;
            } else if (lastBlank >= 0 && WordLength(text, lastBlank + 1, end) <= width) {
                // The blank stays at the end of this line: with width 6, "aaa bbbb" becomes "aaa "
                // and "bbbb".
                lines.push_back(TextRun{position, lastBlank + 1 - position});
                position = lastBlank + 1;
            } else {
                lines.push_back(TextRun{position, width});
                position = edge;
            }
        }
    }
    lines.push_back(TextRun{position, end - position});
}

}  // namespace

std::vector<TextRun> LayoutLines(std::string_view text, int width, bool wrap) {
    std::vector<TextRun> lines;
    const int size = static_cast<int>(text.size());
    int begin = 0;
    for (int i = 0; i < size; ++i) {
        const char c = text[static_cast<std::size_t>(i)];
        if (c != '\r' && c != '\n') {
            continue;
        }
        WrapParagraph(text, begin, i, width, wrap, lines);
        if (c == '\r' && i + 1 < size && text[static_cast<std::size_t>(i) + 1] == '\n') {
            ++i;
        }
        begin = i + 1;
    }
    // Runs even when nothing follows the last break, so empty text gives one empty line and "ab\n"
    // gives two lines.
    WrapParagraph(text, begin, size, width, wrap, lines);
    return lines;
}

}  // namespace tallimo::forms
