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

// A path worked out only when first asked: finding the calendar program beside this one
// costs a tenth of a millisecond that a start which never runs it need not wait for.
class LazyPath {
  public:
    LazyPath() = default;
    LazyPath(std::string path) : find_([path = std::move(path)] { return path; }) {}
    LazyPath(const char* path) : LazyPath(std::string(path)) {}
    explicit LazyPath(std::function<std::string()> find) : find_(std::move(find)) {}
    std::string operator()() const { return find_ ? find_() : std::string(); }

  private:
    std::function<std::string()> find_;
};

struct NoticeState {
    // From the command line: the data directory given (made absolute at start-up), and the
    // calendar program to run.
    std::string commandTail;
    // The current directory at start-up, absolute and ending with "/".
    std::string workingDirectory;
    LazyPath calendarProgram;
    std::string defaultDataDirectory;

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
