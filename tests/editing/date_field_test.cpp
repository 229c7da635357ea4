// The typed date of the go-to and move keys: the Options window's two formats, ISO, and
// the reasons for what is refused.

#include "editing/date_field.h"

#include <gtest/gtest.h>

#include <string>

namespace tallimo::editing {
namespace {

struct Case {
    const char* text;
    DateFormat format;
    CivilDate date;       // when read
    const char* refusal;  // else the reason
};

constexpr DateFormat kLong = DateFormat::Long;
constexpr DateFormat kShort = DateFormat::Short;

TEST(ParseTypedDateTest, ReadsTheOptionFormatAndIsoAndSaysWhyItRefuses) {
    const Case cases[] = {
        // The long format, as the notice program's date line writes it, and looser.
        {"March 5, 2027", kLong, {2027, 3, 5}, nullptr},
        {"Friday, March 5, 2027", kLong, {2027, 3, 5}, nullptr},
        {"Friday, March  5, 2027", kLong, {2027, 3, 5}, nullptr},
        {"  march 5 2027 ", kLong, {2027, 3, 5}, nullptr},
        {"FEBRUARY 29, 2028", kLong, {2028, 2, 29}, nullptr},
        {"December 31, 9999", kLong, {9999, 12, 31}, nullptr},
        {"January 1, 0001", kLong, {1, 1, 1}, nullptr},
        // The short format.
        {"Mar. 5, 2027", kShort, {2027, 3, 5}, nullptr},
        {"Fri, Mar. 5, 2027", kShort, {2027, 3, 5}, nullptr},
        {"fri. mar 5 2027", kShort, {2027, 3, 5}, nullptr},
        {"Sep. 30, 2027", kShort, {2027, 9, 30}, nullptr},
        // ISO in either format.
        {"2027-03-05", kLong, {2027, 3, 5}, nullptr},
        {"2027-03-05", kShort, {2027, 3, 5}, nullptr},
        {" 2027-3-5 ", kLong, {2027, 3, 5}, nullptr},
        // The other format's names are not this one's.
        {"Mar. 5, 2027", kLong, {}, "Not a date: type it as March 5, 2027 or 2027-03-05"},
        {"March 5, 2027", kShort, {}, "Not a date: type it as Mar. 5, 2027 or 2027-03-05"},
        {"Fri, March 5, 2027", kLong, {}, "Not a date: type it as March 5, 2027 or 2027-03-05"},
        // Not dates at all.
        {"", kLong, {}, "Not a date: type it as March 5, 2027 or 2027-03-05"},
        {"tomorrow", kLong, {}, "Not a date: type it as March 5, 2027 or 2027-03-05"},
        {"03-05-2027", kLong, {}, "Not a date: type it as March 5, 2027 or 2027-03-05"},
        {"27-03-05", kLong, {}, "Not a date: type it as March 5, 2027 or 2027-03-05"},
        {"2027-03-05x", kLong, {}, "Not a date: type it as March 5, 2027 or 2027-03-05"},
        {"March 5, 27", kLong, {}, "Not a date: type it as March 5, 2027 or 2027-03-05"},
        {"March 5th, 2027", kLong, {}, "Not a date: type it as March 5, 2027 or 2027-03-05"},
        {"March 5, 2027 10:30", kLong, {}, "Not a date: type it as March 5, 2027 or 2027-03-05"},
        // Dates the calendar does not have, with the reason.
        {"February 29, 2027", kLong, {}, "February 2027 has 28 days"},
        {"2027-04-31", kLong, {}, "April 2027 has 30 days"},
        {"2027-02-00", kShort, {}, "February 2027 has 28 days"},
        {"2027-13-01", kLong, {}, "There is no month 13"},
        {"0000-01-01", kLong, {}, "The calendar holds the years 1 to 9999 only"},
        {"10000-01-01", kLong, {}, "The calendar holds the years 1 to 9999 only"},
        {"January 1, 10000", kLong, {}, "The calendar holds the years 1 to 9999 only"},
        // A weekday that is not the date's.
        {"Monday, March 5, 2027", kLong, {}, "March 5, 2027 is a Friday"},
        {"Mon, Mar. 5, 2027", kShort, {}, "Mar. 5, 2027 is a Friday"},
        {"Monday, February 29, 0056", kLong, {}, "February 29, 0056 is a Tuesday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"" +
                     (c.format == kLong ? " (long)" : " (short)"));
        const Result<CivilDate> read = ParseTypedDate(c.text, c.format);
        if (c.refusal == nullptr) {
            ASSERT_TRUE(read) << read.Error();
            EXPECT_EQ(*read, c.date);
        } else {
            ASSERT_FALSE(read) << *read;
            EXPECT_EQ(read.Error(), c.refusal);
        }
    }
}

TEST(ParseTypedDateTest, TheOptionsFileChoosesTheFormat) {
    OptionSettings settings;
    EXPECT_EQ(DateFormatOf(settings), DateFormat::Long);
    settings.OptLongFormat = 0;
    settings.OptShortFormat = -1;
    EXPECT_EQ(DateFormatOf(settings), DateFormat::Short);
    EXPECT_EQ(DateFormatIn("/nonexistent-tallimo-directory/"), DateFormat::Long);
}

}  // namespace
}  // namespace tallimo::editing
