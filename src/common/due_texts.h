#pragma once
// The words in which the notice program tells of a due occurrence and of today's date, and
// its letter-case choice. Kept here, away from any window, so that every program and
// command that tells of due events says it in the same words.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/dates.h"

namespace tallimo {

enum class LetterCase { AsEntered, Upper, Lower };

// The letters a to z upper-cased or lower-cased; every other byte stays.
std::string ApplyLetterCase(std::string text, LetterCase letterCase);
// The text without its leading and trailing blanks.
std::string TrimBlanks(const std::string& text);

// The time of day a title begins with, after its leading blanks: "10:30 Dentist" or
// "19:00-21:30 Concert" (hours 0 to 23 in one or two digits, minutes in two, a blank after
// the time). A title without one is an event of the whole day.
struct TitleTime {
    int start = 0;           // minutes after midnight
    std::optional<int> end;  // the same, when the title gives an end
    friend bool operator==(const TitleTime&, const TitleTime&) = default;
};
std::optional<TitleTime> TimeOfTitle(std::string_view title);
// "9:05" as "09:05": two digits each.
std::string ClockText(int minutes);

// "Friday, January 6, 1995".
std::string EventDateText(std::int32_t serial);
// "This event happens TODAY!" for 0 days, else "This event will occur in 3 days on " (or
// " 1 day on ") and the event date of `serial`. An event at a time of day says when:
// "This event happens TODAY at 19:00!", "... on Sunday, January 8, 1995 at 19:00".
std::string DueSentence(int daysUntil, std::int32_t serial,
                        std::optional<TitleTime> time = std::nullopt);

// Today's date line: "Friday, January  6, 1995" (long) or "Fri, Jan. 6, 1995" (short).
std::string LongDateText(const CivilDate& date);
std::string ShortDateText(const CivilDate& date);
// " - 9:05 am", added to the date line when the time is shown.
std::string TimeOfDayText(int hour, int minute);

}  // namespace tallimo
