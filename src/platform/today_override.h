#pragma once
// TALLIMO_TODAY=YYYY-MM-DD in the environment makes the programs take that date as today
// (the time of day stays the clock's), so a user can look at next week's notices and tests
// need no fake clock.

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tallimo {

inline constexpr const char* kTodayVariable = "TALLIMO_TODAY";

// The years both programs' date arithmetic covers.
inline constexpr int kFirstTodayYear = 1753;
inline constexpr int kLastTodayYear = 2078;

struct DayOfYear {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const DayOfYear&, const DayOfYear&) = default;
};

// A date written YYYY-MM-DD: four-digit year in 1753..2078, two-digit month and day naming
// a day that exists. Fails with a message that shows the text (control bytes escaped) and
// the expected form, after `what` and "=" when `what` names where the text came from.
Result<DayOfYear> ParseIsoDate(std::string_view text, std::string_view what);

// The override a value of TALLIMO_TODAY asks for: nothing when the variable is unset or
// empty, else ParseIsoDate of it.
Result<std::optional<DayOfYear>> ParseTodayOverride(const char* value);

}  // namespace tallimo
