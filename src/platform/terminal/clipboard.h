#pragma once
// Copied text handed to the terminal's own clipboard with the OSC 52 sequence, which reaches
// the clipboard of the machine the user sits at, through ssh and tmux too.

#include <optional>
#include <string>
#include <string_view>

namespace tallimo {

// Set to "off" (in any letter case), nothing is handed to the terminal's clipboard.
inline constexpr const char* kClipboardVariable = "TALLIMO_OSC52";

// Base64 (RFC 4648, with padding), for the clipboard sequence.
std::string Base64(std::string_view bytes);

// The sequence that puts CP437 text, as the terminal's UTF-8, on its clipboard; nothing when
// `setting` (the variable's value, null when it is unset) turns it off.
std::optional<std::string> ClipboardSequence(std::string_view cp437, const char* setting);

}  // namespace tallimo
