/*
 * Cuts a file's bytes into lines and each line into comma-separated items. ReadListItems takes the
 * lines from SplitLines and hands each to SplitListLine, which calls ReadListItem until its index
 * reaches the end of the line. The views point into the caller's bytes and are valid only as long
 * as those are, while a ListItem owns a copy of its text.
 */
#include "common/list_input.h"

namespace tallimo {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        if (bytes.front() == '\x1a') {
            break;
        }
        const auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        // Without this stop, end + 1 would wrap round to 0 and the loop would read the same last
        // line for ever.
        if (end == std::string_view::npos) {
            break;
        }
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

ListItemView ReadListItem(std::string_view line, std::size_t& i) {
    ListItemView item;
    while (i < line.size() && IsBlank(line[i])) {
        ++i;
    }
    if (i < line.size() && line[i] == '"') {
        item.quoted = true;
        // A doubled quote is no escape: "a""b" gives the text a, with textAfterQuote set by what
        // follows.
        const auto close = line.find('"', i + 1);
        if (close == std::string_view::npos) {
            item.text = line.substr(i + 1);
            i = line.size();
        } else {
            item.text = line.substr(i + 1, close - i - 1);
            i = close + 1;
        }
        while (i < line.size() && line[i] != ',') {
            if (!IsBlank(line[i])) {
                item.textAfterQuote = true;
            }
            ++i;
        }
        return item;
    }
    const auto comma = line.find(',', i);
    std::string_view text =
        line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    item.text = text;
    i = comma == std::string_view::npos ? line.size() : comma;
    return item;
}

std::vector<ListItem> SplitListLine(std::string_view line, int lineNumber) {
    std::vector<ListItem> items;
    std::size_t i = 0;
    for (;;) {
        const ListItemView view = ReadListItem(line, i);
        items.push_back(
            ListItem{std::string(view.text), view.quoted, view.textAfterQuote, lineNumber});
        // Tested before the comma is stepped over, so a line ending in a comma has one more, empty
        // item: a, gives a and an empty text.
        if (i >= line.size()) {
            break;
        }
        ++i;  // the comma
    }
    return items;
}

std::vector<ListItem> ReadListItems(std::string_view bytes) {
    std::vector<ListItem> items;
    int lineNumber = 0;
    for (const std::string_view line : SplitLines(bytes)) {
        for (ListItem& item : SplitListLine(line, ++lineNumber)) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

}  // namespace tallimo
