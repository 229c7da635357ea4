#pragma once
// A date typed on the bottom row: the month view's go-to key and the event panel's move key
// ask for one. It is read in the date format the Options window chose (long: "March 5,
// 2027", short: "Mar. 5, 2027", either with or without its weekday) or as ISO 2027-03-05;
// anything else is refused with a tone and the reason, and the typed text stays to mend.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/screen/screen_context.h"
#include "common/dates.h"
#include "common/options_file.h"
#include "editing/field_editor.h"
#include "platform/result.h"

namespace tallimo::editing {

enum class DateFormat { Long, Short };

// The format of the Options window's Today's Date Format buttons.
DateFormat DateFormatOf(const OptionSettings& settings);
// The format of the options file in the data directory; long when it cannot be read.
DateFormat DateFormatIn(const std::string& dataDirectory);

// "March 5, 2027" or "Mar. 5, 2027".
std::string DateText(const CivilDate& date, DateFormat format);

// The date the text names, in the years 1 to 9999. Letter case, blanks and commas are free;
// a weekday, when given, must be the date's. A failure's message says why, for the user.
Result<CivilDate> ParseTypedDate(std::string_view text, DateFormat format);

// The one-line field on row 25: `prompt` before the input window, the format's example and
// <Esc=Cancel> after it. Enter takes the text: a text that is no date, or a date for which
// `refusal` gives a reason, sounds the tone and shows why until a key is pressed, then the
// field comes back with the text. Esc, the right button or a click on <Esc=Cancel> gives
// nothing. Row 25 is left as the field last drew it; the caller draws its own line again.
std::optional<CivilDate> AskForDate(
    calendar::ScreenContext& ctx, FieldEditorState& fieldEditor, std::string_view prompt,
    DateFormat format, const std::function<std::string(const CivilDate&)>& refusal = {});

}  // namespace tallimo::editing
