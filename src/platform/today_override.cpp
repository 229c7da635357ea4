/*
 * Turns a date text into a checked year, month and day, or into a failure whose message quotes the
 * text. ParseTodayOverride settles the unset and empty cases and leaves the rest to ParseIsoDate,
 * which tests the form, then the calendar, then the range of years.
 */
#include "platform/today_override.h"

#include <ctime>

#include "platform/message_text.h"

namespace tallimo {
namespace {

// Makes no overflow check, so the text must be short; ParseIsoDate passes at most four digits.
// Empty text fails.
bool ParseDigits(std::string_view text, int& value) {
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return !text.empty();
}

// The C library's own calendar says whether the day exists, so this layer keeps no month
// table of its own.
bool DayExists(int year, int month, int day) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = 12;
    // timegm carries impossible days over: 2026-02-30 becomes 2 March, so the month read back
    // differs and the date is refused.
    const std::time_t moment = ::timegm(&fields);
    std::tm back{};
    return ::gmtime_r(&moment, &back) != nullptr && back.tm_year == year - 1900 &&
           back.tm_mon == month - 1 && back.tm_mday == day;
}

std::string Named(std::string_view what) {
    return what.empty() ? std::string() : std::string(what) + "=";
}

}  // namespace

Result<DayOfYear> ParseIsoDate(std::string_view text, std::string_view what) {
    // The length test comes first because the indexing and substr calls after it need all ten
    // characters.
    DayOfYear date;
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                        ParseDigits(text.substr(0, 4), date.year) &&
                        ParseDigits(text.substr(5, 2), date.month) &&
                        ParseDigits(text.substr(8, 2), date.day);
    if (!shaped || date.month < 1 || date.month > 12 || date.day < 1 ||
        !DayExists(date.year, date.month, date.day)) {
        return Failure{Named(what) + "\"" + MessageText(text) +
                       "\" is not a date: write it YYYY-MM-DD, for example 2026-12-24"};
    }
    if (date.year < kFirstTodayYear || date.year > kLastTodayYear) {
        return Failure{Named(what) + "\"" + MessageText(text) + "\" is outside the years " +
                       std::to_string(kFirstTodayYear) + " to " + std::to_string(kLastTodayYear)};
    }
    return date;
}

Result<std::optional<DayOfYear>> ParseTodayOverride(const char* value) {
    if (value == nullptr || *value == '\0') {
        return std::optional<DayOfYear>{};
    }
    auto date = ParseIsoDate(value, kTodayVariable);
    if (!date) {
        return date.GetFailure();
    }
    return std::optional<DayOfYear>{*date};
}

}  // namespace tallimo
