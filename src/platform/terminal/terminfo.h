#pragma once
// The terminal's description as the compiled terminfo database holds it (the format of
// term(5): names, booleans, numbers, strings, then the extended capabilities such as Ss or
// kLFT5), read without the terminal library, and its parameterised strings formatted.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace tallimo {

class TerminalDescription {
  public:
    // One compiled entry, as its file's bytes. A file that is not one, or is cut short, is
    // an error; a single string whose offset leads outside the file counts as absent, as
    // the terminal library treats it.
    static Result<TerminalDescription> Parse(std::string bytes);

    // Capabilities by their short names (standard or extended); absent and cancelled ones
    // give nothing (false for a flag).
    std::optional<std::string_view> String(std::string_view name) const;
    std::optional<int> Number(std::string_view name) const;
    bool Flag(std::string_view name) const;
    // The string, or an empty one.
    std::string StringOrEmpty(std::string_view name) const;
    // The names line ("xterm-256color|xterm with 256 colors").
    std::string_view Names() const;

  private:
    enum class Section : std::uint8_t { Flags, Numbers, Strings };
    struct Extended {
        std::size_t flags = 0;  // where each part starts in bytes_
        std::size_t numbers = 0;
        std::size_t offsets = 0;
        std::size_t nameOffsets = 0;
        std::size_t table = 0;  // the string table; the names follow the values in it
        std::size_t namesBase = 0;
        std::size_t tableSize = 0;
        int flagCount = 0;
        int numberCount = 0;
        int stringCount = 0;
    };

    std::optional<std::string_view> TableString(std::size_t table, std::size_t tableSize,
                                                std::size_t offsetAt) const;
    int NumberAt(std::size_t at) const;
    // The position of an extended capability within its section, or -1.
    int ExtendedIndex(std::string_view name, Section section) const;

    std::string bytes_;
    int numberSize_ = 2;
    std::size_t namesSize_ = 0;
    std::size_t flags_ = 0;
    std::size_t numbers_ = 0;
    std::size_t offsets_ = 0;
    std::size_t table_ = 0;
    std::size_t tableSize_ = 0;
    int flagCount_ = 0;
    int numberCount_ = 0;
    int stringCount_ = 0;
    std::optional<Extended> extended_;
};

// Where the terminal library looks for compiled entries, in its order: $TERMINFO,
// $HOME/.terminfo, each of $TERMINFO_DIRS (an empty one stands for /usr/share/terminfo),
// then /etc/terminfo, /lib/terminfo, /usr/share/terminfo. Null for an unset variable.
struct TerminfoEnvironment {
    const char* terminfo = nullptr;
    const char* home = nullptr;
    const char* terminfoDirs = nullptr;
};
std::vector<std::string> TerminfoDirectories(const TerminfoEnvironment& environment);

// Reads the entry of terminal type `type` from the first of `directories` that has it,
// under its first letter (t/tmux-256color) or that letter's hex code (74/tmux-256color).
Result<TerminalDescription> LoadTerminalDescription(std::string_view type,
                                                    const std::vector<std::string>& directories);
// The same with the directories from the process's environment.
Result<TerminalDescription> LoadTerminalDescription(std::string_view type);

// A parameterised string (cup, setaf, Ss ...) with its %-codes worked out for up to nine
// numeric parameters, as the terminal library's tiparm does; padding marks stay in. Unlike
// tiparm's, the static variables (%PA ... %gZ) last one call only: only a few old terminals'
// bold and reverse use them across calls, and those strings are sent as they are.
std::string FormatCapability(std::string_view capability, std::initializer_list<int> parameters);

}  // namespace tallimo
