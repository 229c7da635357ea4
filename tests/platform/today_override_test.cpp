/*
 * Checks how a YYYY-MM-DD text becomes a DayOfYear or an error message. ParseIsoDate also takes
 * the name of the option or variable the text came from and puts it before the quoted text in the
 * message. ParseTodayOverride has a third outcome, success holding no date, so Ok() and
 * has_value() answer different questions.
 */
#include "platform/today_override.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tallimo {
namespace {

using ::testing::HasSubstr;

// The date is compared only when valid is true, so the refused rows leave it empty.
struct DateCase {
    const char* text;
    bool valid;
    DayOfYear date;
};

TEST(ParseIsoDateTest, TakesOnlyRealDaysWrittenInFull) {
    // 2000 divides by 400 and is a leap year, 1900 does not and is none. The years 1753 and 2078
    // are the inclusive limits. "+026-01-05" has the right length and dashes, so only a check that
    // each place is a digit refuses it.
    const DateCase cases[] = {
        {"2026-12-24", true, {2026, 12, 24}},
        {"2024-02-29", true, {2024, 2, 29}},
        {"2000-02-29", true, {2000, 2, 29}},
        {"1753-01-01", true, {1753, 1, 1}},
        {"2078-12-31", true, {2078, 12, 31}},
        {"2026-02-29", false, {}},
        {"1900-02-29", false, {}},
        {"2026-04-31", false, {}},
        {"2026-13-01", false, {}},
        {"2026-00-10", false, {}},
        {"2026-01-00", false, {}},
        {"2026-1-5", false, {}},
        {"26-01-05", false, {}},
        {"2026/01/05", false, {}},
        {"2026-01-05 ", false, {}},
        {"+026-01-05", false, {}},
        {"", false, {}},
        {"1752-12-31", false, {}},
        {"2079-01-01", false, {}},
    };
    for (const DateCase& c : cases) {
        const auto parsed = ParseIsoDate(c.text, "--date");
        // Must stop here on a mismatch, because the branches read either the value or the error.
        ASSERT_EQ(parsed.Ok(), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(*parsed, c.date) << c.text;
        } else {
            EXPECT_THAT(parsed.Error(), HasSubstr("--date=\"")) << c.text;
        }
    }
}

TEST(ParseIsoDateTest, SaysWhatIsWrongAndShowsControlBytesEscaped) {
    EXPECT_EQ(ParseIsoDate("2026-13-01", "TALLIMO_TODAY").Error(),
              "TALLIMO_TODAY=\"2026-13-01\" is not a date: write it YYYY-MM-DD, for example "
              "2026-12-24");
    EXPECT_THAT(ParseIsoDate("2099-01-01", "").Error(),
                HasSubstr("\"2099-01-01\" is outside the years 1753 to 2078"));
    // ESC and BEL must come out as the visible text \x1B and \x07, so that printing the message
    // cannot drive the terminal.
    const std::string hostile = ParseIsoDate("\x1b]0;owned\x07", "").Error();
    EXPECT_THAT(hostile, HasSubstr("\\x1B]0;owned\\x07"));
    EXPECT_EQ(hostile.find('\x1b'), std::string::npos);
}

TEST(ParseTodayOverrideTest, UnsetOrEmptyIsTheClock) {
    // The arrow reaches through a successful result to the optional inside it, which is empty.
    EXPECT_FALSE(ParseTodayOverride(nullptr)->has_value());
    EXPECT_FALSE(ParseTodayOverride("")->has_value());
    EXPECT_EQ(ParseTodayOverride("2027-03-01")->value(), (DayOfYear{2027, 3, 1}));
    EXPECT_FALSE(ParseTodayOverride("tomorrow").Ok());
}

}  // namespace
}  // namespace tallimo
