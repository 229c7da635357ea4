// Any bytes as a help file: indexing, reading topics back and finding links must neither
// crash nor hang, and what they give must hold together.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "help/file/help_file.h"
#include "help/file/help_links.h"

using fuzz_support::Check;

// Each index entry is used to cut its topic out of the same bytes, and the lines read from that
// span are what the link searches then work on. A mismatch between index, lines and link positions
// aborts through Check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallimo::help;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto index = IndexHelpFile(bytes);
    for (const TopicEntry& entry : index) {
        // start counts from 1: with 10 bytes, start 4 and length 7 end at 3 + 7 = 10, which just
        // fits. This comes before substr, which throws if its offset is past the end.
        Check(entry.start >= 1 && entry.length >= 0 &&
              entry.start - 1 + entry.length <= static_cast<std::int64_t>(size));
        const auto lines = ReadTopicLines(bytes.substr(static_cast<std::size_t>(entry.start - 1),
                                                       static_cast<std::size_t>(entry.length)),
                                          entry.lineCount);
        Check(static_cast<int>(lines.size()) == entry.lineCount);
        Check(FindTopic(index, entry.name) >= 0);
        std::optional<TextPosition> selected;
        // Eight steps bound the work on a topic with many links.
        for (int step = 0; step < 8; ++step) {
            const auto start = NextLinkStart(lines, selected);
            if (!start) {
                break;
            }
            const std::string& line = lines[static_cast<std::size_t>(start->line - 1)];
            // Line and column count from 1 too, hence both subtractions.
            Check(line[static_cast<std::size_t>(start->column - 1)] == kLinkStart);
            (void)LinkTextAt(lines, *start);
            (void)PreviousLinkStart(lines, TextPosition{start->line, start->column + 1});
            selected = TextPosition{start->line, start->column + 1};
        }
        for (const std::string& line : lines) {
            Check(line.find_first_of("\r\n\t") == std::string::npos);
            // A two-byte line is tried at 0 to 3, so positions off the text are covered; long
            // lines stop at 63.
            for (int position = 0; position <= static_cast<int>(line.size()) + 1 && position < 64;
                 ++position) {
                (void)LinkAtClick(line, position);
            }
        }
    }
    return 0;
}
