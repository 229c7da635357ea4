// Repeat rules against libical's own recurrence iterator: a table of rules and the dates they
// give, then many random rules from random starts over a century of dates.

#include "core/repeat_rule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <random>
#include <string>
#include <vector>

namespace tallimo::core {
namespace {

using ::testing::ElementsAreArray;

// The parts are padded to a fixed width with the year first, so comparing two of these strings as
// text also compares the dates. The random test relies on that when it cuts libical's list at a
// later day.
std::string Iso(std::int32_t serial) {
    const CivilDate date = DateFromSerial(serial);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::int32_t Serial(const CivilDate& date) {
    return SerialOfDate(date.year, date.month, date.day);
}

// The first `limit` dates on or after `first` and not after `last`, as this system gives them.
std::vector<std::string> OurDates(const std::string& text, const CivilDate& start,
                                  std::int32_t first, std::int32_t last, std::size_t limit) {
    const Result<RepeatRule> rule = ParseRepeatRule(text);
    // A refused rule is recorded as a failure and gives an empty list. ASSERT_TRUE would not
    // compile here because it returns without a value. The error text is read only when the check
    // fails.
    EXPECT_TRUE(rule) << rule.Error();
    std::vector<std::string> dates;
    if (!rule) {
        return dates;
    }
    RuleWalk walk(*rule, start);
    walk.SkipBefore(first);
    // The loop has three ends: the rule runs out, a date passes last, or limit dates have been
    // kept. Rules without COUNT or UNTIL depend on the last two.
    for (auto serial = walk.Next(); serial && *serial <= last && dates.size() < limit;
         serial = walk.Next()) {
        // Dates that Next still gives before first are dropped, so the result does not depend on
        // how close to first the jump gets.
        if (*serial >= first) {
            dates.push_back(Iso(*serial));
        }
    }
    return dates;
}

// The same by libical's iterator.
std::vector<std::string> LibicalDates(const std::string& text, const CivilDate& start,
                                      std::int32_t first, std::int32_t last, std::size_t limit) {
    const icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
    // As a parsed DATE: a null date with its fields set makes the iterator step wrongly.
    char startText[16];
    // Eight digits without a time part make libical read a DATE and not a DATE-TIME.
    std::snprintf(startText, sizeof startText, "%04d%02d%02d", start.year, start.month, start.day);
    const icaltimetype dtstart = icaltime_from_string(startText);
    std::vector<std::string> dates;
    // The iterator belongs to this function. The loop below leaves by break and not by return, so
    // that the call that frees it is reached.
    icalrecur_iterator* iterator = icalrecur_iterator_new(rule, dtstart);
    if (iterator == nullptr) {
        return dates;  // a rule that never occurs (BYMONTH=9;BYMONTHDAY=31)
    }
    // A null time is libical's sign that the rule has run out.
    for (icaltimetype t = icalrecur_iterator_next(iterator);
         !icaltime_is_null_time(t) && dates.size() < limit; t = icalrecur_iterator_next(iterator)) {
        // The year is tested before the conversion because an endless rule runs on in libical past
        // the years that have serial numbers here.
        if (t.year > kLastSerialYear) {
            break;
        }
        const std::int32_t serial = Serial({t.year, t.month, t.day});
        if (serial > last) {
            break;
        }
        // libical walks from the start, and dates before first are passed over without using up
        // the limit.
        if (serial >= first) {
            dates.push_back(Iso(serial));
        }
    }
    icalrecur_iterator_free(iterator);
    return dates;
}

struct RuleCase {
    const char* name;
    const char* rule;
    // It need not be a date the rule gives: one case starts on 5 January with a rule whose first
    // date is 10 January.
    CivilDate start;
    // Further dates may follow; the list alone does not claim that the rule ends.
    std::vector<std::string> dates;  // the first ones
};

// Keeps the printed parameter to the case name instead of the bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class RuleTableTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleTableTest, GivesTheseDatesAsLibicalDoes) {
    const RuleCase& c = GetParam();
    const std::int32_t first = Serial(c.start);
    const std::int32_t last = SerialOfDate(kLastSerialYear, 12, 31);
    // One date more than the table lists is asked of both sides. For COUNT=3 that shows both
    // stopping after the third date, and for an endless rule it compares the date that follows.
    EXPECT_THAT(OurDates(c.rule, c.start, first, last, c.dates.size() + 1),
                ElementsAreArray(LibicalDates(c.rule, c.start, first, last, c.dates.size() + 1)));
    // Cut to the length of the table, this catches the case where both sides agree on dates that
    // the table does not have.
    std::vector<std::string> ours = OurDates(c.rule, c.start, first, last, c.dates.size());
    EXPECT_THAT(ours, ElementsAreArray(c.dates));
}

// A date that does not exist is skipped here, not moved to the month's end: 29 February every
// second year gives 2024 and 2028, with nothing in 2026. In the WKST=SU case the week of 3 to 9
// January holds both Sunday the 3rd and Monday the 4th, and the next week used begins on the 17th.
// With weeks from Monday, the 3rd would close one week, the 4th would fall into a skipped one, and
// the following dates would be the 11th and the 17th.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleTableTest,
    ::testing::Values(RuleCase{"EveryThirdDay",
                               "FREQ=DAILY;INTERVAL=3",
                               {2027, 1, 30},
                               {"2027-01-30", "2027-02-02", "2027-02-05"}},
                      RuleCase{"EverySecondTuesday",
                               "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU",
                               {2027, 1, 5},
                               {"2027-01-05", "2027-01-19", "2027-02-02"}},
                      RuleCase{"MondaysAndWednesdays",
                               "FREQ=WEEKLY;BYDAY=MO,WE",
                               {2027, 1, 4},
                               {"2027-01-04", "2027-01-06", "2027-01-11", "2027-01-13"}},
                      RuleCase{"TenTimesOnly",
                               "FREQ=WEEKLY;COUNT=3",
                               {2027, 12, 20},
                               {"2027-12-20", "2027-12-27", "2028-01-03"}},
                      RuleCase{"UntilADate",
                               "FREQ=MONTHLY;UNTIL=20270315",
                               {2027, 1, 15},
                               {"2027-01-15", "2027-02-15", "2027-03-15"}},
                      RuleCase{"UntilADateAndTime",
                               "FREQ=DAILY;UNTIL=20270102T235959Z",
                               {2026, 12, 31},
                               {"2026-12-31", "2027-01-01", "2027-01-02"}},
                      RuleCase{"LastFridayOfTheMonth",
                               "FREQ=MONTHLY;BYDAY=-1FR",
                               {2027, 1, 29},
                               {"2027-01-29", "2027-02-26", "2027-03-26", "2027-04-30"}},
                      RuleCase{"SecondSundayOfMay",
                               "FREQ=YEARLY;BYMONTH=5;BYDAY=2SU",
                               {2027, 5, 9},
                               {"2027-05-09", "2028-05-14", "2029-05-13"}},
                      RuleCase{"LastDayOfTheMonth",
                               "FREQ=MONTHLY;BYMONTHDAY=-1",
                               {2027, 1, 31},
                               {"2027-01-31", "2027-02-28", "2027-03-31", "2027-04-30"}},
                      RuleCase{"The31stSkipsShortMonths",
                               "FREQ=MONTHLY;BYMONTHDAY=31",
                               {2027, 1, 31},
                               {"2027-01-31", "2027-03-31", "2027-05-31"}},
                      RuleCase{"LastWorkdayOfTheMonth",
                               "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
                               {2027, 1, 29},
                               {"2027-01-29", "2027-02-26", "2027-03-31", "2027-04-30"}},
                      RuleCase{"AStartTheRuleDoesNotGiveIsNoOccurrence",
                               "FREQ=MONTHLY;BYDAY=2SU",
                               {2027, 1, 5},
                               {"2027-01-10", "2027-02-14"}},
                      RuleCase{"EverySecondYearIn29February",
                               "FREQ=YEARLY;INTERVAL=2",
                               {2024, 2, 29},
                               {"2024-02-29", "2028-02-29", "2032-02-29"}},
                      RuleCase{"WeekStartMattersEveryOtherWeek",
                               "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,SU;WKST=SU",
                               {2027, 1, 3},
                               {"2027-01-03", "2027-01-04", "2027-01-17", "2027-01-18"}},
                      RuleCase{"FridayThe13th",
                               "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
                               {2026, 2, 13},
                               {"2026-02-13", "2026-03-13", "2026-11-13", "2027-08-13"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(RepeatRule, RefusesWhatItCannotFollow) {
    // Some of these are valid rules that are not supported, such as BYHOUR, and others are
    // malformed or contradict themselves: no FREQ, FREQ given twice, COUNT together with UNTIL, an
    // interval of 0, or a sixth Monday, which no month has. This loop checks only that they are
    // refused, not the reason given.
    for (const char* text :
         {"", "FREQ=HOURLY", "FREQ=DAILY;BYHOUR=9", "FREQ=YEARLY;BYWEEKNO=20",
          "FREQ=YEARLY;BYYEARDAY=100", "FREQ=DAILY;COUNT=2;UNTIL=20270101", "INTERVAL=2",
          "FREQ=WEEKLY;BYDAY=2MO", "FREQ=MONTHLY;BYDAY=6MO", "FREQ=WEEKLY;BYMONTHDAY=3",
          "FREQ=MONTHLY;BYSETPOS=1", "FREQ=DAILY;INTERVAL=0", "FREQ=DAILY;FREQ=DAILY",
          "FREQ=MONTHLY;BYMONTHDAY=32", "FREQ=YEARLY;BYMONTH=13", "FREQ=DAILY;UNTIL=2027",
          "FREQ=WEEKLY;BYDAY=XX", "FREQ=DAILY;RSCALE=HEBREW"}) {
        EXPECT_FALSE(ParseRepeatRule(text)) << text;
    }
    const Result<RepeatRule> refused = ParseRepeatRule("FREQ=DAILY;BYHOUR=9");
    // The whole text is compared, so the message has to quote the full rule and name the part that
    // was refused. Rewording it means changing this test too.
    EXPECT_EQ(refused.Error(),
              "the repeat rule \"FREQ=DAILY;BYHOUR=9\" repeats by BYHOUR, which "
              "is not kept");
}

// A random rule of the forms real calendars write, with the awkward parts over-represented.
std::string RandomRule(std::mt19937& random) {
    // Both bounds are included. The distribution is made anew for each draw, so the engine passed
    // in is all that carries over between rules.
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    static const char* const days[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    const auto weekdaySet = [&] {
        std::string set;
        // Starting at 1 leaves at least one bit set, so BYDAY never comes out empty. A mask of 5
        // has bits 0 and 2 and gives "SU,TU".
        const int mask = pick(1, 127);
        for (int d = 0; d < 7; ++d) {
            if (mask >> d & 1) {
                set += (set.empty() ? "" : ",") + std::string(days[d]);
            }
        }
        return set;
    };
    std::string rule;
    switch (pick(0, 3)) {
        case 0:
            rule = "FREQ=DAILY";
            if (pick(0, 2) == 0) {
                rule += ";BYDAY=" + weekdaySet();
            }
            if (pick(0, 4) == 0) {
                rule += ";BYMONTH=" + std::to_string(pick(1, 12));
            }
            break;
        case 1:
            rule = "FREQ=WEEKLY";
            // One weekly rule in three has no BYDAY and repeats on the weekday of its start.
            if (pick(0, 2) != 0) {
                rule += ";BYDAY=" + weekdaySet();
            }
            // The week starts that calendars write: libical 3.0 misplaces the weeks of some
            // others (WKST=TH with INTERVAL=3 leaves out the start's week).
            if (pick(0, 3) == 0) {
                // Index 0 or 1 picks SU or MO, so the order of the days array matters here.
                rule += std::string(";WKST=") + days[pick(0, 1)];
            }
            break;
        case 2:
            rule = "FREQ=MONTHLY";
            switch (pick(0, 4)) {
                case 0:
                    // A negative day counts from the month's end, -1 being the last. Days near 31
                    // or -31 are missing from shorter months, which tests the skipping.
                    rule +=
                        ";BYMONTHDAY=" + std::to_string(pick(0, 1) ? pick(1, 31) : -pick(1, 31));
                    break;
                case 1:
                    // A fifth weekday, counted from either end, exists in some months only, so
                    // these rules leave months out.
                    rule += ";BYDAY=" + std::to_string(pick(0, 1) ? pick(1, 5) : -pick(1, 5)) +
                            days[pick(0, 6)];
                    break;
                case 2:
                    // Even a single weekday comes at least four times a month, so positions up to
                    // 4 from either end exist in all months.
                    rule += ";BYDAY=" + weekdaySet() +
                            ";BYSETPOS=" + std::to_string(pick(0, 1) ? pick(1, 4) : -pick(1, 4));
                    break;
                case 3:
                    // One day that all months have is paired with one that some lack, so a month
                    // can give one date or two.
                    rule += ";BYMONTHDAY=" + std::to_string(pick(1, 28)) + "," +
                            std::to_string(pick(29, 31));
                    break;
                // A plain monthly rule, which takes its day from the start.
                default:
                    break;
            }
            break;
        default:
            rule = "FREQ=YEARLY";
            switch (pick(0, 3)) {
                case 0:
                    rule += ";BYMONTH=" + std::to_string(pick(1, 12)) +
                            ";BYDAY=" + std::to_string(pick(0, 1) ? pick(1, 4) : -pick(1, 2)) +
                            days[pick(0, 6)];
                    break;
                case 1:
                    // The day is drawn without regard to the month, so this can make a rule that
                    // never occurs, such as 31 April. The test below has a branch for empty
                    // results.
                    rule += ";BYMONTH=" + std::to_string(pick(1, 12)) +
                            ";BYMONTHDAY=" + std::to_string(pick(1, 31));
                    break;
                case 2:
                    // Drawing from the two halves of the year keeps the two months different and
                    // in rising order.
                    rule += ";BYMONTH=" + std::to_string(pick(1, 6)) + "," +
                            std::to_string(pick(7, 12));
                    break;
                default:
                    break;
            }
            break;
    }
    if (pick(0, 2) == 0) {
        // An interval of 1 is what a rule without INTERVAL means, so the draw starts at 2.
        rule += ";INTERVAL=" + std::to_string(pick(2, 5));
    }
    // COUNT and UNTIL are alternatives here because the parser refuses a rule that has both. Three
    // rules in five get neither and run on until the range ends.
    switch (pick(0, 4)) {
        case 0:
            rule += ";COUNT=" + std::to_string(pick(1, 30));
            break;
        case 1: {
            char until[16];
            // Days stop at 28 so that the date exists in all months. The year may lie before the
            // start, which leaves the rule without dates.
            std::snprintf(until, sizeof until, "%04d%02d%02d", pick(1900, 2078), pick(1, 12),
                          pick(1, 28));
            rule += std::string(";UNTIL=") + until;
            break;
        }
        default:
            break;
    }
    return rule;
}

// Calendars write the start on one of the rule's dates (RFC 5545 asks for it), so the start
// is the first date libical gives from a random day: libical 3.0 places the first week of a
// WEEKLY rule with INTERVAL differently for a start the rule does not give.
TEST(RepeatRule, RandomRulesGiveLibicalsDatesOverACentury) {
    std::mt19937 random(20270104);
    int dates = 0;
    // libical's iterator (on ICU's calendar) is what takes the time here.
    for (int i = 0; i < 600; ++i) {
        const std::string rule = RandomRule(random);
        // Starts end in 2040, well before the last serial year, so that late rules still have
        // decades of dates to compare.
        const CivilDate from = DateFromSerial(std::uniform_int_distribution<std::int32_t>(
            SerialOfDate(1900, 1, 1), SerialOfDate(2040, 12, 31))(random));
        const std::int32_t lastSerial = SerialOfDate(kLastSerialYear, 12, 31);
        const std::vector<std::string> firstDate =
            LibicalDates(rule, from, Serial(from), lastSerial, 1);
        // A rule that libical finds empty has to be empty here too. It then goes no further, since
        // the steps below need a first date.
        if (firstDate.empty()) {
            EXPECT_THAT(OurDates(rule, from, Serial(from), lastSerial, 1), ::testing::IsEmpty())
                << rule << " from " << from;
            continue;
        }
        // Takes the ISO text apart again: the year at position 0, the month at 5 and the day at 8.
        const CivilDate start{std::stoi(firstDate[0].substr(0, 4)),
                              std::stoi(firstDate[0].substr(5, 2)),
                              std::stoi(firstDate[0].substr(8, 2))};
        // A start in 1950 is followed to the end of 2050, while a century from 2000 would pass the
        // last serial year and is cut there.
        const std::int32_t end = std::min(Serial({start.year + 100, 12, 31}), lastSerial);
        // The list is made afresh because COUNT and INTERVAL are reckoned from the start, which
        // has just moved. At 1500 dates a plain daily rule is followed for about four years, and
        // sparser rules reach much further.
        const std::vector<std::string> theirs = LibicalDates(rule, start, Serial(start), end, 1500);
        ASSERT_EQ(OurDates(rule, start, Serial(start), end, 1500), theirs)
            << rule << " from " << start;
        // From a later day, through SkipBefore: the dates of libical's list from that day on.
        const std::string& lastListed = theirs.back();
        // The day is drawn between the start and the last date listed, both included, so at least
        // one date is left to find.
        const std::int32_t later = std::uniform_int_distribution<std::int32_t>(
            Serial(start),
            Serial({std::stoi(lastListed.substr(0, 4)), std::stoi(lastListed.substr(5, 2)),
                    std::stoi(lastListed.substr(8, 2))}))(random);
        std::vector<std::string> fromLater;
        for (const std::string& date : theirs) {
            if (date >= Iso(later)) {
                fromLater.push_back(date);
            }
        }
        // The limit is the length of the remaining list because theirs may have been cut at 1500
        // dates, after which our walk would simply carry on.
        ASSERT_EQ(OurDates(rule, start, later, end, fromLater.size()), fromLater)
            << rule << " from " << start << " looking from " << Iso(later);
        dates += static_cast<int>(theirs.size());
    }
    // Guards against a test that passes because both sides return almost nothing.
    EXPECT_GT(dates, 50000);  // the rules reach many dates, not only empty answers
}

}  // namespace
}  // namespace tallimo::core
