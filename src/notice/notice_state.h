#pragma once
// What the notice program's modules share while it runs: the items of the options file it
// carries, the scan's result and the today's events window's paging.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "notice/hold_file.h"

namespace tallimo::notice {

enum class DisplayMode { Single, List };

// A path worked out when first asked, then kept: finding the calendar program beside this
// one costs a tenth of a millisecond, and the default data directory some more, that a start
// which never needs them should not wait for.
class LazyPath {
  public:
    LazyPath() = default;
    LazyPath(std::string path) : path_(std::move(path)) {}
    LazyPath(const char* path) : LazyPath(std::string(path)) {}
    explicit LazyPath(std::function<std::string()> find) : find_(std::move(find)) {}
    const std::string& operator()() const {
        if (!path_) {
            path_ = find_ ? find_() : std::string();
        }
        return *path_;
    }

  private:
    std::function<std::string()> find_;
    mutable std::optional<std::string> path_;
};

struct NoticeState {
    // From the command line: the data directory given (made absolute at start-up), and the
    // calendar program to run.
    std::string commandTail;
    // The current directory at start-up, absolute and ending with "/".
    std::string workingDirectory;
    LazyPath calendarProgram;
    LazyPath defaultDataDirectory;

    // Items of the options file (the fourteen display settings live in the Options window).
    std::string dataDirectory;
    std::string commandWord;
    std::string lastShownDate;
    std::string selectedDate;

    // Set when this start serves a command word: closing its window ends the program.
    bool commandWordRun = false;
    // Set when the help viewer was opened from the Options window in a command-word run.
    bool helpFromOptions = false;

    // The scan's result and the window's place in it.
    int heldCount = 0;
    int total = 0;
    int current = 0;
    HeldEvent currentRecord;
    std::optional<HoldFile> holdFile;
    DisplayMode displayMode = DisplayMode::Single;
};

}  // namespace tallimo::notice
