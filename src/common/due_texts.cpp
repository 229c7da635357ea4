/*
 * Builds the sentences and date lines that tell of events, and reads the time of day at the front
 * of a title. The two meet in DueSentence, which takes the TitleTime found by TimeOfTitle, words
 * its start with ClockText and the date with EventDateText. No state is kept between calls.
 * NumberText puts a blank before a number that is not negative, so the pieces here are joined
 * without adding one.
 */
#include "common/due_texts.h"

#include <cstdio>

#include "common/number_text.h"

namespace tallimo {
namespace {

int WeekdayOfDate(const CivilDate& date) {
    const std::optional<std::int32_t> serial = DateSerial(date.year, date.month, date.day);
    // DateSerial gives nothing outside 1753..2078; the date lines then fall back to Sunday instead
    // of failing.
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

std::optional<TitleTime> TimeOfTitle(std::string_view title) {
    std::size_t at = title.find_first_not_of(' ');
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const auto isDigit = [&](std::size_t i) {
        return i < title.size() && title[i] >= '0' && title[i] <= '9';
    };
    // "H:MM" or "HH:MM" at `at`; moves `at` past it.
    const auto clock = [&]() -> std::optional<int> {
        if (!isDigit(at)) {
            return std::nullopt;
        }
        int hour = title[at++] - '0';
        if (isDigit(at)) {
            hour = hour * 10 + (title[at++] - '0');
        }
        // isDigit checks its index against the title's length, so looking two places past the
        // colon stays in bounds.
        if (at >= title.size() || title[at] != ':' || !isDigit(at + 1) || !isDigit(at + 2)) {
            return std::nullopt;
        }
        const int minute = (title[at + 1] - '0') * 10 + (title[at + 2] - '0');
        at += 3;
        if (hour > 23 || minute > 59) {
            return std::nullopt;
        }
        return hour * 60 + minute;
    };
    // For "19:00-21:30 Concert" the first clock() gives 1140 and leaves `at` on the '-'; the
    // second gives 1290 and leaves it on the blank.
    TitleTime time;
    const auto start = clock();
    if (!start) {
        return std::nullopt;
    }
    time.start = *start;
    if (at < title.size() && title[at] == '-') {
        ++at;
        time.end = clock();
        if (!time.end) {
            return std::nullopt;
        }
    }
    // A bare "10:30" and "10:305 x" both end here as untimed, since no blank follows the minutes.
    if (at >= title.size() || title[at] != ' ') {
        return std::nullopt;
    }
    return time;
}

std::string ClockText(int minutes) {
    char text[8];
    // The remainder by 100 bounds the hours, so even "-99:-59" is 7 characters and fits with its
    // terminator.
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60 % 100, minutes % 60);
    return text;
}

std::string DueSentence(int daysUntil, std::int32_t serial, std::optional<TitleTime> time) {
    const std::string at = time ? " at " + ClockText(time->start) : "";
    if (daysUntil == 0) {
        return "This event happens TODAY" + at + "!";
    }
    return "This event will occur in" + NumberText(daysUntil) +
           (daysUntil == 1 ? " day on " : " days on ") + EventDateText(serial) + at;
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
    // Hours 0 and 12 both show as 12: hour 0 gives "12:05 am", hour 12 "12:05 pm", hour 13 "1:05
    // pm".
    const int shownHour = hour % 12 == 0 ? 12 : hour % 12;
    const std::string minutes = (minute < 10 ? "0" : "") + std::to_string(minute);
    return " - " + std::to_string(shownHour) + ":" + minutes + (hour < 12 ? " am" : " pm");
}

}  // namespace tallimo
