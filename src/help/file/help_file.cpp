/*
 * Splits the raw bytes of a help file into topics, and a topic's bytes into display lines. One
 * line walker serves both passes: indexing walks the whole file and records where a topic's text
 * starts and how long it is, and the viewer later hands in just those bytes to get the lines. Tabs
 * are expanded in the second pass, so the offsets of the index stay offsets into the raw file.
 */
#include "help/file/help_file.h"

namespace tallimo::help {
namespace {

constexpr std::string_view kMarker = ".TOPIC:";

// Walks the lines of a byte run: each line without its end, and the offset after it.
class LineReader {
  public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

    // A line ends at CR LF, or at a CR or an LF alone.
    bool Next(std::string_view& line) {
        // A last line without a line end is still returned, while a line end that closes the bytes
        // adds no empty line after it.
        if (position_ >= bytes_.size()) {
            return false;
        }
        std::size_t end = bytes_.find_first_of("\r\n", position_);
        if (end == std::string_view::npos) {
            end = bytes_.size();
        }
        line = bytes_.substr(position_, end - position_);
        position_ = end;
        if (end < bytes_.size()) {
            position_ = end + 1;
            if (bytes_[end] == '\r' && position_ < bytes_.size() && bytes_[position_] == '\n') {
                ++position_;
            }
        }
        return true;
    }
    std::size_t Position() const { return position_; }

  private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

bool IsMarker(std::string_view line) {
    const std::size_t last = line.find_last_not_of(' ');
    return last != std::string_view::npos && line.substr(0, last + 1) == kMarker;
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<TopicEntry> IndexHelpFile(std::string_view bytes) {
    std::vector<TopicEntry> index;
    LineReader reader(bytes);
    std::string_view line;
    std::size_t lineStart = 0;
    auto close = [&](std::size_t end) {
        if (!index.empty()) {
            // start is 1-based: text from offset 20 has start 21, and with end 50 the length is 50
            // - 20 = 30.
            index.back().length = static_cast<std::int64_t>(end) - (index.back().start - 1);
        }
    };
    while (reader.Next(line)) {
        if (!IsMarker(line)) {
            if (!index.empty()) {
                ++index.back().lineCount;
            }
            // Kept for close: if the line that begins here is a marker, the topic before it ends
            // here.
            lineStart = reader.Position();
            continue;
        }
        close(lineStart);
        // Room grows in steps of 50, as the index of a file always has.
        if (index.size() == index.capacity()) {
            index.reserve(index.capacity() + 50);
        }
        TopicEntry entry;
        std::string_view name;
        // The name line is taken unchecked, even if it looks like a marker. A marker that ends the
        // file gives a topic with an empty name, no lines and length 0.
        if (reader.Next(name)) {
            entry.name = std::string(name);
        }
        entry.start = static_cast<std::int64_t>(reader.Position()) + 1;
        index.push_back(std::move(entry));
        lineStart = reader.Position();
    }
    close(bytes.size());
    index.shrink_to_fit();
    return index;
}

std::vector<std::string> ReadTopicLines(std::string_view bytes, int lineCount) {
    std::vector<std::string> lines;
    LineReader reader(bytes);
    std::string_view line;
    while (static_cast<int>(lines.size()) < lineCount && reader.Next(line)) {
        lines.push_back(ExpandTabs(line));
    }
    return lines;
}

std::string ExpandTabs(std::string_view line) {
    std::string expanded;
    expanded.reserve(line.size());
    for (const char c : line) {
        if (c != '\t') {
            expanded += c;
            continue;
        }
        // The position counts the blanks put in for earlier tabs. After "ab" it is 3 and gives 1
        // blank; at position 4 it gives 4, never 0.
        const std::size_t position = expanded.size() + 1;
        expanded.append(4 - position % 4, ' ');
    }
    return expanded;
}

int FindTopic(const std::vector<TopicEntry>& index, std::string_view name) {
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (EqualIgnoringCase(index[i].name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace tallimo::help
