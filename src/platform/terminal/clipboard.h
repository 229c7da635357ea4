#pragma once
// Copied text handed to the terminal's own clipboard with the OSC 52 sequence, which reaches
// the clipboard of the machine the user sits at, through ssh and tmux too.

#include <optional>
#include <string>
#include <string_view>

namespace tallimo {

// Set to "off" (in any letter case), nothing is handed to the terminal's clipboard; set to
// "on", the text is handed over even where the terminal's description does not say it takes
// it.
inline constexpr const char* kClipboardVariable = "TALLIMO_OSC52";

// Base64 (RFC 4648, with padding), for the clipboard sequence.
std::string Base64(std::string_view bytes);

// The sequence that puts CP437 text, as the terminal's UTF-8, on its clipboard. Sent where
// the terminal takes it (`terminalTakesIt`: its description has Ms) unless `setting` (the
// variable's value, null when it is unset) turns it off, or where `setting` turns it on;
// elsewhere nothing: a terminal that does not know the sequence may show its payload.
std::optional<std::string> ClipboardSequence(std::string_view cp437, const char* setting,
                                             bool terminalTakesIt);

}  // namespace tallimo
