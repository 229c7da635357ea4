#pragma once
// The help file format, as bytes: topics start at a marker line ".TOPIC:" (upper case, at
// the start of the line, trailing blanks allowed); the next line is the topic's name, taken
// whole; the lines after it, up to the next marker or the end, are its text. Lines end
// with CR LF (a lone LF is taken too). Nothing here touches a screen or a file, so the
// viewer reads the file and hands the bytes in.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallimo::help {

// One topic of the index: its name as written, where its first text line begins (a
// 1-based byte offset, the position after the name line) and how many text lines it has.
struct TopicEntry {
    std::string name;
    std::int64_t start = 1;
    int lineCount = 0;
    // Bytes from start to the topic's end (the next marker line or the end of the file).
    std::int64_t length = 0;

    friend bool operator==(const TopicEntry&, const TopicEntry&) = default;
};

// The topics in file order. Lines before the first marker belong to none. Empty when the
// file holds no marker line (it is then no help file).
std::vector<TopicEntry> IndexHelpFile(std::string_view bytes);

// The text lines of a topic, read from `bytes` (the topic's own bytes, from its start),
// with tabs expanded; at most lineCount lines.
std::vector<std::string> ReadTopicLines(std::string_view bytes, int lineCount);

// Replaces each tab, left to right, by blanks up to the next tab stop (1-based positions
// 4, 8, 12, ...): a tab at position p becomes 4 - p mod 4 blanks.
std::string ExpandTabs(std::string_view line);

// The index entry a request names: names compared in upper case (ASCII letters), not
// trimmed; the first equal one wins. -1 when none.
int FindTopic(const std::vector<TopicEntry>& index, std::string_view name);

}  // namespace tallimo::help
