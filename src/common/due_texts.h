#pragma once
// The words in which the notice program tells of a due occurrence and of today's date, and
// its letter-case choice. Kept here, away from any window, so that every program and
// command that tells of due events says it in the same words.

#include <cstdint>
#include <string>

#include "common/dates.h"

namespace tallimo {

enum class LetterCase { AsEntered, Upper, Lower };

// The letters a to z upper-cased or lower-cased; every other byte stays.
std::string ApplyLetterCase(std::string text, LetterCase letterCase);
// The text without its leading and trailing blanks.
std::string TrimBlanks(const std::string& text);

// "Friday, January 6, 1995".
std::string EventDateText(std::int32_t serial);
// "This event happens TODAY!" for 0 days, else "This event will occur in 3 days on " (or
// " 1 day on ") and the event date of `serial`.
std::string DueSentence(int daysUntil, std::int32_t serial);

// Today's date line: "Friday, January  6, 1995" (long) or "Fri, Jan. 6, 1995" (short).
std::string LongDateText(const CivilDate& date);
std::string ShortDateText(const CivilDate& date);
// " - 9:05 am", added to the date line when the time is shown.
std::string TimeOfDayText(int hour, int minute);

}  // namespace tallimo
