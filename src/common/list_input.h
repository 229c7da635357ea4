#pragma once
// The list-input reading rules shared by the event file and the options file: leading blanks
// of an item are skipped, an item ends at a comma or at the end of its line, and an item in
// double quotes is taken without the quotes (a comma inside them belongs to the item).

#include <string>
#include <string_view>
#include <vector>

namespace tallimo {

struct ListItem {
    std::string text;
    bool quoted = false;
    // Something other than blanks stood between the closing quote and the next comma.
    bool textAfterQuote = false;
    int lineNumber = 0;  // counted from 1
};

// One item as it stands in its line, without a copy of its text.
struct ListItemView {
    std::string_view text;
    bool quoted = false;
    bool textAfterQuote = false;
};

// Reads the item that starts at `index` of `line` and leaves `index` on the comma after it,
// or at the end of the line.
ListItemView ReadListItem(std::string_view line, std::size_t& index);

// The lines of a text file: CR LF or LF ends a line, a last line without a line end counts,
// and a Ctrl+Z at the start of a line ends the file (DOS editors leave one).
std::vector<std::string_view> SplitLines(std::string_view bytes);

// The items of one line. An empty line is one empty item. Unquoted items lose the blanks
// around them; a quoted item without its closing quote runs to the end of the line.
std::vector<ListItem> SplitListLine(std::string_view line, int lineNumber);

// Every item of a file, in order, each with the number of the line it came from.
std::vector<ListItem> ReadListItems(std::string_view bytes);

}  // namespace tallimo
