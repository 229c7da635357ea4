/*
 * Builds the sentences and date lines shown for a due event and for today. Weekdays come from the
 * date serial, either given or worked out from the date. Numbers in the date texts go through
 * NumberText, while the time uses plain digits.
 */
#include "common/due_texts.h"

#include "common/number_text.h"

namespace tallimo {
namespace {

// A date outside the serial years has no serial and falls back to 1, Sunday, so the callers still
// get a name.
int WeekdayOfDate(const CivilDate& date) {
    const std::optional<std::int32_t> serial = DateSerial(date.year, date.month, date.day);
    return serial ? WeekdayOfSerial(*serial) : 1;
}

}  // namespace

std::string ApplyLetterCase(std::string text, LetterCase letterCase) {
    for (char& c : text) {
        if (letterCase == LetterCase::Upper && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (letterCase == LetterCase::Lower && c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string TrimBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    // Text of blanks alone has no first character to keep; past this point find_last_not_of must
    // find one. Tabs are not trimmed.
    if (first == std::string::npos) {
        return "";
    }
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string EventDateText(std::int32_t serial) {
    const CivilDate date = DateFromSerial(serial);
    return WeekdayName(WeekdayOfSerial(serial)) + ", " + MonthName(date.month) +
           NumberText(date.day) + "," + NumberText(date.year);
}

std::string DueSentence(int daysUntil, std::int32_t serial) {
    if (daysUntil == 0) {
        return "This event happens TODAY!";
    }
    return "This event will occur in" + NumberText(daysUntil) +
           (daysUntil == 1 ? " day on " : " days on ") + EventDateText(serial);
}

std::string LongDateText(const CivilDate& date) {
    return WeekdayName(WeekdayOfDate(date)) + ", " + MonthName(date.month) + " " +
           NumberText(date.day) + "," + NumberText(date.year);
}

std::string ShortDateText(const CivilDate& date) {
    return WeekdayName(WeekdayOfDate(date)).substr(0, 3) + ", " +
           MonthName(date.month).substr(0, 3) + "." + NumberText(date.day) + "," +
           NumberText(date.year);
}

std::string TimeOfDayText(int hour, int minute) {
    // Hours 0 and 12 both show as 12, and the suffix tells them apart: 0:05 is 12:05 am, 13:05 is
    // 1:05 pm.
    const int shownHour = hour % 12 == 0 ? 12 : hour % 12;
    const std::string minutes = (minute < 10 ? "0" : "") + std::to_string(minute);
    return " - " + std::to_string(shownHour) + ":" + minutes + (hour < 12 ? " am" : " pm");
}

}  // namespace tallimo
