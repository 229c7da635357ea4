#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallimo {

// A number's digits with a blank in front when it is 0 or more, a minus sign when negative.
std::string NumberText(long long value);

// The numeric value of a text: leading blanks are skipped and the number (sign, digits,
// decimal point, exponent with E or D) ends at the first character that cannot continue it;
// no number gives 0. An exponent too large for a double gives the largest finite value.
double NumericValue(std::string_view text);

// `value` rounded to the nearest integer, a half to the even neighbour, kept within 16 bits
// (NaN gives 0): how notice days are stored.
std::int16_t RoundHalfToEven16(double value);

// A whole decimal number with optional sign and blanks around it; nothing when the text
// holds anything else or the value does not fit.
std::optional<long long> ParseWholeNumber(std::string_view text);

}  // namespace tallimo
