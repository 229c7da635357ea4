#pragma once
// Outside data (file contents, paths, titles) quoted in a message for the user: a planted
// file or a hostile directory name must not reach the terminal as control sequences, and a
// 64 KB line must not fill the screen.

#include <cstddef>
#include <string>
#include <string_view>

namespace tallimo {

inline constexpr std::size_t kMessageTextLimit = 160;

// `text` with every control byte (0-31, 127), every byte that is not part of well-formed
// UTF-8 and every C1 control written as \n, \r, \t or \xNN; longer than `limit` bytes, its
// middle is cut out and shown as "...", so that both ends (a path's file name) stay.
std::string MessageText(std::string_view text, std::size_t limit = kMessageTextLimit);

}  // namespace tallimo
