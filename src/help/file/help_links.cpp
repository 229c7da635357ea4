/*
 * Finds links in a topic's lines, reads their text and works out the scrolling that brings one
 * into view. The two searches return the place of a start marker, while the selection passed to
 * them and the link passed to the scrolling are the first character after the marker, one column
 * further, so the caller adds one. With a link selected, both searches go round the ends of the
 * topic. No state is kept between calls.
 */
#include "help/file/help_links.h"

namespace tallimo::help {
namespace {

int LineCount(const std::vector<std::string>& lines) {
    return static_cast<int>(lines.size());
}

// The first start marker at or after `column` (1-based) in the line; 0 when none.
int StartMarkerFrom(const std::string& line, int column) {
    if (column < 1) {
        column = 1;
    }
    if (column > static_cast<int>(line.size())) {
        return 0;
    }
    const std::size_t found = line.find(kLinkStart, static_cast<std::size_t>(column - 1));
    return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

// The last start marker at or before `column` in the line; 0 when none.
int StartMarkerUpTo(const std::string& line, int column) {
    if (column < 1 || line.empty()) {
        return 0;
    }
    const std::size_t from =
        std::min(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(line.size() - 1));
    const std::size_t found = line.rfind(kLinkStart, from);
    return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

}  // namespace

std::optional<TextPosition> NextLinkStart(const std::vector<std::string>& lines,
                                          std::optional<TextPosition> selected) {
    const int count = LineCount(lines);
    if (count == 0) {
        return std::nullopt;
    }
    int line = selected ? selected->line : 1;
    // Starts beyond the selected link's marker, so that link is not found again at once; a topic
    // with one link comes back to it after wrapping.
    int column = selected ? selected->column + 1 : 1;
    // Gives up after passing the end of the topic twice.
    int wraps = 0;
    while (wraps < 2) {
        if (line >= 1 && line <= count) {
            if (const int found =
                    StartMarkerFrom(lines[static_cast<std::size_t>(line - 1)], column)) {
                return TextPosition{line, found};
            }
        }
        ++line;
        column = 1;
        if (line > count) {
            // After the first wrap the links before the selection come into reach, those earlier
            // in its own line included.
            ++wraps;
            line = 1;
        }
    }
    return std::nullopt;
}

std::optional<TextPosition> PreviousLinkStart(const std::vector<std::string>& lines,
                                              std::optional<TextPosition> selected) {
    const int count = LineCount(lines);
    if (count == 0) {
        return std::nullopt;
    }
    if (!selected) {
        for (int line = count; line >= 1; --line) {
            const std::string& text = lines[static_cast<std::size_t>(line - 1)];
            if (const int found = StartMarkerUpTo(text, static_cast<int>(text.size()))) {
                return TextPosition{line, found};
            }
        }
        return std::nullopt;
    }
    // The search goes leftwards from just before the selected marker: with the link's first
    // character at column 10, the marker is at 9 and the search starts at 8. For a marker at
    // column 1 the start is 0, which finds nothing and leads to the line above.
    int line = selected->line;
    // The character before the selected link's start marker.
    int column = selected->column - 2;
    int wraps = 0;
    while (wraps < 2) {
        if (line >= 1 && line <= count) {
            if (const int found =
                    StartMarkerUpTo(lines[static_cast<std::size_t>(line - 1)], column)) {
                return TextPosition{line, found};
            }
        }
        --line;
        if (line < 1) {
            ++wraps;
            line = count;
        }
        column = static_cast<int>(lines[static_cast<std::size_t>(line - 1)].size());
    }
    return std::nullopt;
}

std::optional<std::string> LinkTextAt(const std::vector<std::string>& lines, TextPosition start) {
    if (start.line < 1 || start.line > LineCount(lines)) {
        return std::nullopt;
    }
    const std::string& line = lines[static_cast<std::size_t>(start.line - 1)];
    // The second character after the start marker: a link has at least one character.
    const std::size_t from = static_cast<std::size_t>(start.column) + 1;
    if (from >= line.size()) {
        return std::nullopt;
    }
    const std::size_t end = line.find(kLinkEnd, from);
    if (end == std::string::npos) {
        return std::nullopt;
    }
    // The marker's 1-based column is also the 0-based index of the character after it. With the
    // marker at column 5 the text starts at index 5, and an end marker at index 8 makes it 3
    // characters long.
    const std::size_t first = static_cast<std::size_t>(start.column);
    return line.substr(first, end - first);
}

std::optional<std::string> LinkAtClick(std::string_view line, int position) {
    if (position < 1 || position > static_cast<int>(line.size())) {
        return std::nullopt;
    }
    const std::size_t clicked = static_cast<std::size_t>(position - 1);
    // Searching from the clicked character itself lets a click on the end marker find its own
    // link.
    const std::size_t end = line.find(kLinkEnd, clicked);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    for (std::size_t i = clicked + 1; i-- > 0;) {
        if (line[i] == kLinkStart) {
            return std::string(line.substr(i + 1, end - i - 1));
        }
        // The clicked character is excused, since it may be the link's own end marker.
        if (line[i] == kLinkEnd && i != clicked) {
            return std::nullopt;  // between two links
        }
    }
    return std::nullopt;
}

TextPosition ScrollToLink(TextPosition link, int linkLength, int top, int left, int height,
                          int width) {
    if (link.line < top) {
        top = link.line;
    } else if (link.line > top + height - 1) {
        top = link.line - height + 1;
    }
    // The link's first character decides whether to scroll sideways. With column 90, length 10 and
    // width 80, left becomes 90 + 10 - 80 + 1 = 21, so the view ends at column 100, where the end
    // marker stands.
    if (link.column < left || link.column >= left + width) {
        left = link.column + linkLength + 1 < width ? 1 : link.column + linkLength - width + 1;
    }
    return TextPosition{top, left};
}

}  // namespace tallimo::help
