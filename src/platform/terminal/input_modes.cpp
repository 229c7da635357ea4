/*
 * Builds the strings that switch the terminal's input modes on and off from its terminfo entries,
 * and tells from the locale variables whether text is plain ASCII. The functions share no state.
 */
#include "platform/terminal/input_modes.h"

#include <string_view>

#include "platform/terminal/presenter.h"

namespace tallimo {

InputModes InputModesOf(const TerminalDescription& description) {
    InputModes modes;
    if (description.String("smm") == std::string_view("\033[?1034h")) {
        modes.on = "\033[?1036;1039s\033[?1036;1039h";
        modes.off = "\033[?1036;1039r";
    }
    const auto pasteOn = description.String("BE");
    const auto pasteOff = description.String("BD");
    if (pasteOn && pasteOff && !pasteOn->empty()) {
        modes.on += WithoutPadding(*pasteOn);
        // Put in front, so that off undoes the modes in the reverse of the order in which on sets
        // them.
        modes.off.insert(0, WithoutPadding(*pasteOff));
    }
    return modes;
}

bool LocaleIsAscii(const char* lcAll, const char* lcCtype, const char* lang) {
    const char* name = lang;
    for (const char* set : {lcAll, lcCtype}) {
        if (set != nullptr && *set != '\0') {
            name = set;
            break;
        }
    }
    const std::string_view locale = name != nullptr ? name : "";
    return locale.empty() || locale == "C" || locale == "POSIX";
}

}  // namespace tallimo
