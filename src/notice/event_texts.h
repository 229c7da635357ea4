#pragma once
// The texts of the today's events window, built from held records and from the clock. Kept
// apart from the window so each text can be checked byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/due_texts.h"
#include "notice/hold_file.h"
#include "platform/platform.h"

namespace tallimo::notice {

// The line break of the window's text boxes.
inline constexpr char kLineBreak = '\r';

// Shared with every command that tells of due events.
using tallimo::ApplyLetterCase;
using tallimo::EventDateText;
using tallimo::LetterCase;
using tallimo::TrimBlanks;

// The serial written in a record's dateText; nothing when the text is not a number.
std::optional<std::int32_t> SerialOfDateText(const std::string& dateText);

// "Fri, Jan 6".
std::string ListDateText(std::int32_t serial);
// "Friday, January  6, 1995".
std::string LongDateLine(const LocalDateTime& now);
// "Fri, Jan. 6, 1995".
std::string ShortDateLine(const LocalDateTime& now);
// " - 9:05 am".
std::string TimeText(const LocalDateTime& now);

// Where a text box goes and what it holds. Left and width are in cells of the window's
// interior.
struct BoxText {
    int left = 0;
    int width = 0;
    std::string text;
    int height = 3;  // with the border: one line of text, or two for a title that needs them
};

// The date line's text box for a date text; Label1 goes 13 cells to its left.
BoxText DateLineBox(const std::string& dateText);
// The title box, centred in the interior: the title trimmed, behind two blanks, in the
// chosen letter case. A title too long for the interior gets the whole interior and a second
// line, so that no word is lost (the event sentence below leaves room for no third): when
// breaking at blanks would need a third line, the text is broken at the box's width instead.
BoxText TitleBox(const std::string& title, LetterCase letterCase);
// The type box: as wide as the type without its trailing blanks plus 10; the full type
// field behind " Type: ".
BoxText TypeBox(const std::string& eventType);
// " Event: 2 of 5".
std::string CountText(int current, int total);
// The event box in single mode: four line breaks, then the sentence for the days until the
// occurrence, indented as the box shows it.
std::string EventBoxText(int daysUntil, std::int32_t serial, std::string_view title = {});
// The event box in list mode: header, rule, one row per record, closing rule, all in the
// chosen letter case.
std::string EventListText(const std::vector<HeldEvent>& records, LetterCase letterCase);

}  // namespace tallimo::notice
