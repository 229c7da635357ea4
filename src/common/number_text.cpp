/*
 * Converts between numbers and text, with two readings of different strictness. NumericValue takes
 * as much of the start of a text as forms a number and has a value for every text, while
 * ParseWholeNumber accepts the entire text or gives nothing. RoundHalfToEven16 brings a double,
 * such as one from NumericValue, into 16 bits.
 */
#include "common/number_text.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>

namespace tallimo {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string NumberText(long long value) {
    if (value < 0) {
        return std::to_string(value);
    }
    return " " + std::to_string(value);
}

double NumericValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    std::string number;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i++] == '-';
    }
    bool anyDigit = false;
    while (i < text.size() && IsDigit(text[i])) {
        number += text[i++];
        anyDigit = true;
    }
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        while (i < text.size() && IsDigit(text[i])) {
            number += text[i++];
            anyDigit = true;
        }
    }
    // Covers a lone point, a lone sign and a sign followed by a blank: "- 5" gives 0, whereas ".5"
    // and "5." both have a digit and go on.
    if (!anyDigit) {
        return 0;
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        // A separate index looks ahead, and the exponent is added only once it has a digit, so
        // "12E+" gives 12. D becomes e because strtod_l knows no D: "1D3" is read as 1e3, which is
        // 1000.
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            exponent += text[j++];
        }
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) {
                exponent += text[j++];
            }
            number += exponent;
        }
    }
    // Read in the C locale whatever the terminal backend set from the environment; strtod_l
    // rather than from_chars, whose floating-point part alone would tie every start to the
    // maths library.
    static const locale_t kC = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    // strtod_l sets errno on a range error but does not clear it on success, so an old ERANGE
    // would be taken for its own.
    errno = 0;
    double value = ::strtod_l(number.c_str(), nullptr, kC);
    if (errno == ERANGE && (value == 0 || std::isinf(value))) {
        const bool tiny = number.find("e-") != std::string::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::max();
    }
    // The sign was kept out of the digits, so the range handling above sees magnitudes only:
    // "-1E999" becomes the largest finite value and is negated here.
    return negative ? -value : value;
}

std::optional<long long> ParseWholeNumber(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !IsDigit(text.front())) {
        return std::nullopt;
    }
    // Read as unsigned so that the most negative value fits too.
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // The second test refuses whatever follows the digits, so "12x" and "1.5" give nothing.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    constexpr auto kLimit = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    // The negative range reaches one further: -9223372036854775808 passes, 9223372036854775808
    // does not.
    if (magnitude > kLimit + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    if (negative) {
        // The lowest value is returned directly because its magnitude does not fit a long long and
        // could not be negated there.
        return magnitude == kLimit + 1 ? std::numeric_limits<long long>::min()
                                       : -static_cast<long long>(magnitude);
    }
    return static_cast<long long>(magnitude);
}

std::int16_t RoundHalfToEven16(double value) {
    // NaN would fail both range comparisons below and reach the cast to int, which is undefined
    // for it.
    if (std::isnan(value)) {
        return 0;
    }
    constexpr int kLowest = std::numeric_limits<std::int16_t>::min();
    constexpr int kHighest = std::numeric_limits<std::int16_t>::max();
    if (value <= kLowest) {
        return kLowest;
    }
    if (value >= kHighest) {
        return kHighest;
    }
    // In range now, so the truncation is exact; integers rather than the maths library's
    // rounding, which is the only call into it the programs would make.
    int whole = static_cast<int>(value);
    // The cast cut towards zero, so the fraction has the sign of the value and a step goes away
    // from zero: 2.5 stays at the even 2, 3.5 goes from 3 to 4 and -1.5 from -1 to -2.
    const double fraction = value - whole;
    const int away = value < 0 ? -1 : 1;
    if (std::fabs(fraction) > 0.5 || (std::fabs(fraction) == 0.5 && whole % 2 != 0)) {
        whole += away;
    }
    return static_cast<std::int16_t>(std::clamp(whole, kLowest, kHighest));
}

}  // namespace tallimo
