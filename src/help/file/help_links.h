#pragma once
// Links in a topic's lines: the start marker (character 17), the target topic's name and
// the end marker (character 16), on one line. Lines and positions are 1-based, as the
// viewer's scroll bars count them. Pure, so the rules are tested by tables.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimo::help {

inline constexpr char kLinkStart = '\x11';
inline constexpr char kLinkEnd = '\x10';

// A place in the lines: line and character position, both from 1.
struct TextPosition {
    int line = 0;
    int column = 0;

    friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// The start marker Tab moves to. `selected` is the column of the selected link's first
// character (after its start marker); nullopt when no link is selected: then the first
// start marker of the topic.
std::optional<TextPosition> NextLinkStart(const std::vector<std::string>& lines,
                                          std::optional<TextPosition> selected);
// The start marker Shift+Tab moves to; with no link selected, the last of the topic.
std::optional<TextPosition> PreviousLinkStart(const std::vector<std::string>& lines,
                                              std::optional<TextPosition> selected);

// The link text after a start marker at `start`: up to the end marker, looked for from the
// second character after the start marker on. nullopt when the line has none.
std::optional<std::string> LinkTextAt(const std::vector<std::string>& lines, TextPosition start);

// The target of a click at a character position of a line: the text of the link the
// position lies on (either marker counts), nullopt when it lies on none.
std::optional<std::string> LinkAtClick(std::string_view line, int position);

// The view's top line and left column after scrolling a link into a view of `height`
// lines and `width` columns at (top, left). `link` is the link's first character.
TextPosition ScrollToLink(TextPosition link, int linkLength, int top, int left, int height,
                          int width);

}  // namespace tallimo::help
