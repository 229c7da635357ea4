/*
 * Checks which occurrences of an event are due on a given day and what their 135-byte hold records
 * contain. HeldRecords is the common path: it turns an event into the view the scan takes, lets
 * AppendDueRecords append raw bytes, and decodes them again. The parameterised cases pin single
 * situations such as month ends, two-digit years and the limits of the date range. ReferenceWalk
 * computes the same occurrences the slow way, and the last test compares both over many random
 * events.
 */
#include "notice/due_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/dates.h"
#include "common/number_text.h"

namespace tallimo::notice {
namespace {

// For dates known to be valid; value() throws on any other, so a mistyped expectation fails
// loudly.
std::int32_t Serial(int year, int month, int day) {
    return DateSerial(year, month, day).value();
}

// Builds an event that differs between cases only in its date, notice days, kind and word. Nothing
// is checked here, so a month of 13 or a day of 0 passes through to the scan.
EventRecord Event(int year, int month, int day, double noticeDays, NotifyKind kind,
                  std::string notifyWord = "") {
    EventRecord event;
    event.year = static_cast<std::int16_t>(year);
    event.month = static_cast<std::int16_t>(month);
    event.day = static_cast<std::int16_t>(day);
    event.number = 1;
    event.title = "Title";
    event.eventType = "Birthday";
    event.noticeDays = noticeDays;
    event.notifyKind = kind;
    // The word follows from the kind unless a test passes its own spelling.
    if (notifyWord.empty()) {
        switch (kind) {
            case NotifyKind::Once:
                notifyWord = "Once";
                break;
            case NotifyKind::Yearly:
                notifyWord = "Yearly";
                break;
            case NotifyKind::Monthly:
                notifyWord = "Monthly";
                break;
            case NotifyKind::Weekly:
                notifyWord = "Weekly";
                break;
        }
    }
    event.notifyWord = notifyWord;
    return event;
}

// The date text as a hold record holds it: the number text, blank-padded to 6 bytes.
std::string HeldDateText(std::int32_t serial) {
    std::string text = NumberText(serial);
    // Pads a short text and would cut one longer than 6 characters.
    text.resize(6, ' ');
    return text;
}

// The hold records the scan makes of one event, read back.
std::vector<HeldEvent> HeldRecords(const EventRecord& event, std::int32_t today) {
    EventLineView view;
    view.month = event.month;
    view.day = event.day;
    view.year = event.year;
    view.number = event.number;
    view.title = event.title;
    view.eventType = event.eventType;
    view.notifyWord = event.notifyWord;
    view.noticeDays = event.noticeDays;
    view.notifyKind = event.notifyKind;
    std::string bytes;
    AppendDueRecords(core::DueCheck(today), view, bytes);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(bytes.size() % 135, 0u);  // 135 bytes a record
    std::vector<HeldEvent> out;
    // The bound leaves out an incomplete record at the end, so the copy below never reads past the
    // bytes even when the check above has failed.
    for (std::size_t at = 0; at + 135 <= bytes.size(); at += 135) {
        HeldEventBytes record;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 135, record.begin());
        out.push_back(DecodeHeldEvent(record));
    }
    return out;
}

// What a test expects of one held record: the occurrence as the walk left it and its serial.
struct Held {
    int daysUntil;
    int month;
    int day;
    int year;
    // Given apart from the date because a year may be stored with two digits: the record for
    // January 6 of year 95 has the serial of 1995.
    std::int32_t serial;
};

struct ScanCase {
    std::string name;
    EventRecord event;
    CivilDate today;
    // Empty when nothing is due. A repeating event can give two records: its start date, and the
    // first later step that falls within the notice days. Weekly from December 22 with 10 notice
    // days, seen on that same day, gives 0 and 7 days ahead.
    std::vector<Held> expected;
};

std::ostream& operator<<(std::ostream& os, const ScanCase& c) {
    return os << c.name;
}

class DueOccurrences : public testing::TestWithParam<ScanCase> {};

TEST_P(DueOccurrences, HoldsTheExpectedRecords) {
    const ScanCase& c = GetParam();
    const std::vector<HeldEvent> out =
        HeldRecords(c.event, Serial(c.today.year, c.today.month, c.today.day));
    // Stops on a different count, since the loop below uses one index for both lists.
    ASSERT_EQ(out.size(), c.expected.size()) << testing::PrintToString(out);
    for (std::size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].daysUntil, c.expected[i].daysUntil);
        EXPECT_EQ(out[i].month, c.expected[i].month);
        EXPECT_EQ(out[i].day, c.expected[i].day);
        EXPECT_EQ(out[i].year, c.expected[i].year);
        // Ties the record to its day independently of the stored month, day and year.
        EXPECT_EQ(out[i].dateText, HeldDateText(c.expected[i].serial));
    }
}

const CivilDate kToday{2026, 12, 22};

// An occurrence is held when it lies from 0 to noticeDays - 1 days ahead. December 25 seen from
// December 22 is 3 ahead: 7 notice days hold it (3 <= 6), 3 do not (3 <= 2 fails). The limit is
// not rounded: 1 day ahead is held with 2.5 (1 <= 1.5) but not with 1.5 (1 <= 0.5 fails). After
// its start an event gives at most one step: weekly from December 19 with 12 notice days holds
// December 26, 4 ahead, and not January 2, though 11 <= 11 would fit.
INSTANTIATE_TEST_SUITE_P(
    Scan, DueOccurrences,
    testing::Values(
        ScanCase{"OnceThreeDaysAheadSevenNoticeDays",
                 Event(2026, 12, 25, 7, NotifyKind::Once),
                 kToday,
                 {{3, 12, 25, 2026, Serial(2026, 12, 25)}}},
        ScanCase{"OnceThreeDaysAheadThreeNoticeDays",
                 Event(2026, 12, 25, 3, NotifyKind::Once),
                 kToday,
                 {}},
        ScanCase{"OnceTodayOneNoticeDay",
                 Event(2026, 12, 22, 1, NotifyKind::Once),
                 kToday,
                 {{0, 12, 22, 2026, Serial(2026, 12, 22)}}},
        ScanCase{"OnceTodayNoNoticeDays", Event(2026, 12, 22, 0, NotifyKind::Once), kToday, {}},
        ScanCase{"OnceYesterday", Event(2026, 12, 21, 30, NotifyKind::Once), kToday, {}},
        ScanCase{
            "WeeklyFromTodayTenDaysHoldsStartAndStep",
            Event(2026, 12, 22, 10, NotifyKind::Weekly),
            kToday,
            {{0, 12, 22, 2026, Serial(2026, 12, 22)}, {7, 12, 29, 2026, Serial(2026, 12, 29)}}},
        ScanCase{"WeeklyFromThreeDaysAgoTwelveDaysHoldsOnlyTheFirstStep",
                 Event(2026, 12, 19, 12, NotifyKind::Weekly),
                 kToday,
                 {{4, 12, 26, 2026, Serial(2026, 12, 26)}}},
        ScanCase{"WeeklyStepIntoTheNextYear",
                 Event(2026, 12, 30, 1, NotifyKind::Weekly),
                 CivilDate{2027, 1, 6},
                 {{0, 1, 6, 2027, Serial(2027, 1, 6)}}},
        ScanCase{"YearlyTwentyNinthOfFebruaryInACommonYearFallsOnTheTwentyEighth",
                 Event(2024, 2, 29, 7, NotifyKind::Yearly),
                 CivilDate{2027, 2, 27},
                 {{1, 2, 28, 2027, Serial(2027, 2, 28)}}},
        ScanCase{"WeeklyFromTwentySecondOfFebruaryInALeapYearStepsToTheTwentyNinth",
                 Event(2024, 2, 22, 3, NotifyKind::Weekly),
                 CivilDate{2024, 2, 28},
                 {{1, 2, 29, 2024, Serial(2024, 2, 29)}}},
        ScanCase{"WeeklyFromTwentySecondOfFebruaryInALeapYearThenSeventhOfMarch",
                 Event(2024, 2, 22, 3, NotifyKind::Weekly),
                 CivilDate{2024, 3, 6},
                 {{1, 3, 7, 2024, Serial(2024, 3, 7)}}},
        ScanCase{"WeeklyFromTwentySecondOfFebruaryInACommonYearSkipsToMarch",
                 Event(2026, 2, 22, 3, NotifyKind::Weekly),
                 CivilDate{2026, 2, 28},
                 {{1, 3, 1, 2026, Serial(2026, 3, 1)}}},
        ScanCase{"MonthlyOnTheThirtyFirstFallsOnTheLastDayOfApril",
                 Event(2026, 1, 31, 5, NotifyKind::Monthly),
                 CivilDate{2026, 4, 29},
                 {{1, 4, 30, 2026, Serial(2026, 4, 30)}}},
        ScanCase{"MonthlyOnTheThirtyFirstIsNotAnnouncedAgainInMarch",
                 Event(2026, 1, 31, 1, NotifyKind::Monthly),
                 CivilDate{2026, 3, 3},
                 {}},
        ScanCase{"MonthlyAfterTheThirtyFirstOfAprilComesTheThirtyFirstOfMay",
                 Event(2026, 1, 31, 3, NotifyKind::Monthly),
                 CivilDate{2026, 5, 30},
                 {{1, 5, 31, 2026, Serial(2026, 5, 31)}}},
        ScanCase{"MonthlyOverTheYearEnd",
                 Event(2026, 11, 5, 7, NotifyKind::Monthly),
                 CivilDate{2027, 1, 1},
                 {{4, 1, 5, 2027, Serial(2027, 1, 5)}}},
        ScanCase{"YearlyBirthdayEnteredWithItsBirthYearIsAnnounced",
                 Event(1958, 12, 24, 7, NotifyKind::Yearly),
                 kToday,
                 {{2, 12, 24, 2026, Serial(2026, 12, 24)}}},
        ScanCase{"MonthlyStartedDecadesAgoIsAnnounced",
                 Event(1990, 3, 23, 2, NotifyKind::Monthly),
                 kToday,
                 {{1, 12, 23, 2026, Serial(2026, 12, 23)}}},
        ScanCase{"WeeklyStartedDecadesAgoIsAnnounced",
                 Event(1980, 1, 1, 1, NotifyKind::Weekly),
                 CivilDate{2026, 12, 29},
                 {{0, 12, 29, 2026, Serial(2026, 12, 29)}}},
        ScanCase{"YearlyStartingLaterThanItsWindowHoldsNothing",
                 Event(2027, 6, 1, 7, NotifyKind::Yearly),
                 kToday,
                 {}},
        ScanCase{
            "YearlyDueThisYearAndStartedToday",
            Event(2026, 12, 22, 400, NotifyKind::Yearly),
            kToday,
            {{0, 12, 22, 2026, Serial(2026, 12, 22)}, {365, 12, 22, 2027, Serial(2027, 12, 22)}}},
        ScanCase{"FractionalNoticeDaysCoverTheirWholeDays",
                 Event(2026, 12, 23, 2.5, NotifyKind::Once),
                 kToday,
                 {{1, 12, 23, 2026, Serial(2026, 12, 23)}}},
        ScanCase{"FractionalNoticeDaysCompareUnroundedOneAndAHalf",
                 Event(2026, 12, 23, 1.5, NotifyKind::Once),
                 kToday,
                 {}},
        ScanCase{"FractionalNoticeDaysCompareUnroundedTwoPointSix",
                 Event(2026, 12, 24, 2.6, NotifyKind::Once),
                 kToday,
                 {}},
        ScanCase{"FirstOfJanuary1900",
                 Event(1900, 1, 1, 1, NotifyKind::Once),
                 CivilDate{1900, 1, 1},
                 {{0, 1, 1, 1900, 2}}},
        ScanCase{"ThirtiethOfDecember1899",
                 Event(1899, 12, 30, 1, NotifyKind::Once),
                 CivilDate{1899, 12, 30},
                 {{0, 12, 30, 1899, 0}}},
        ScanCase{"YearWrittenAsNinetyFiveIsRead1995AndStored95",
                 Event(95, 1, 6, 3, NotifyKind::Once),
                 CivilDate{1995, 1, 4},
                 {{2, 1, 6, 95, Serial(1995, 1, 6)}}},
        ScanCase{"YearlyTwoDigitYearStepsAndKeepsItsYear",
                 Event(95, 1, 6, 3, NotifyKind::Yearly),
                 CivilDate{1997, 1, 5},
                 {{1, 1, 6, 97, Serial(1997, 1, 6)}}},
        ScanCase{"YearlyTwoDigitYearEndsAtTheCenturyWithoutHolding",
                 Event(95, 1, 6, 3, NotifyKind::Yearly),
                 kToday,
                 {}},
        ScanCase{"TwoDigitYearHeldBeforeTheWalkLeavesTheRange",
                 Event(99, 12, 31, 7, NotifyKind::Yearly),
                 CivilDate{1999, 12, 30},
                 {{1, 12, 31, 99, Serial(1999, 12, 31)}}},
        ScanCase{"YearBefore1753IsSkipped", Event(1700, 12, 23, 7, NotifyKind::Yearly), kToday, {}},
        ScanCase{"YearAfter2078IsSkipped", Event(2079, 1, 1, 7, NotifyKind::Once), kToday, {}},
        ScanCase{"MonthThirteenIsSkipped", Event(2026, 13, 1, 30, NotifyKind::Once), kToday, {}},
        ScanCase{"DayZeroIsSkipped", Event(2026, 12, 0, 30, NotifyKind::Monthly), kToday, {}},
        ScanCase{"WalkThatLeavesTheRangeStops",
                 Event(2078, 12, 30, 7, NotifyKind::Weekly),
                 CivilDate{2078, 12, 31},
                 {}}),
    [](const testing::TestParamInfo<ScanCase>& testInfo) { return testInfo.param.name; });

TEST(DueOccurrences, RecordCarriesTheEventsTextsAndRoundedNoticeDays) {
    EventRecord event = Event(2026, 12, 22, 2.5, NotifyKind::Weekly, "weekly");
    event.title = std::string(120, 'x');
    // Longer than the record's field; only the first 11 characters come back, as the title comes
    // back cut from 120 to 100.
    event.eventType = "Anniversary and more";
    const std::vector<HeldEvent> out = HeldRecords(event, Serial(2026, 12, 22));
    // The start is 0 days ahead and held. The next week is 7 ahead, beyond the limit of 2.5 - 1 =
    // 1.5, so there is no second record.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].title, std::string(100, 'x'));
    EXPECT_EQ(out[0].eventType, "Anniversary");
    EXPECT_EQ(out[0].noticeDays, 2);
    // The word is stored in capitals and padded with blanks to 8 characters, whatever its spelling
    // in the event.
    EXPECT_EQ(out[0].notifyWord, "WEEKLY  ");
}

// The record holds the notice days rounded to the nearest whole day, a half to the even
// neighbour, and kept within 16 bits.
TEST(DueOccurrences, RecordsNoticeDaysRoundedHalfToEven) {
    const struct {
        double noticeDays;
        int held;
    } cases[] = {{1.4, 1}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {3.7, 4}, {40000, 32767}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noticeDays);
        const std::vector<HeldEvent> out =
            HeldRecords(Event(2026, 12, 22, c.noticeDays, NotifyKind::Once), Serial(2026, 12, 22));
        // The event falls on today, so it is due with each of these values: even 1.4 leaves a
        // limit of 0.4, and 0 is within it.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].noticeDays, c.held);
    }
}

// The walk as it reads, one step at a time and without any shortcut, to check the scan's
// quick path over long-past steps against.
std::vector<HeldEvent> ReferenceWalk(const EventRecord& event, std::int32_t today) {
    std::vector<HeldEvent> out;
    // A day its month lacks falls on the month's last day.
    const auto dayIn = [](int y, int m, int d) {
        // A two-digit year is read as 19xx to find the length of its month; the year itself is not
        // changed.
        return std::min(d, DaysInMonth(y < 100 ? 1900 + y : y, Month{m}));
    };
    // Tests one occurrence, adds it to the result if it is due, and tells the walk whether to
    // stop.
    auto check = [&](int y, int m, int d) -> int {  // 0 go on, 1 stop
        // Shortens only the local copy of the day. A monthly event on the 31st is held on April
        // 30, but the walk keeps 31 and so comes back to May 31.
        d = dayIn(y, m, d);
        const auto serial = DateSerial(y, m, d);
        // Having no serial means that the walk has left the range of dates, which also guarantees
        // that the loop below ends.
        if (!serial) {
            return 1;
        }
        const double diff = *serial - today;
        // The difference is a double and noticeDays is used unrounded, so fractions count here
        // although the record stores whole days.
        if (diff >= 0 && diff <= event.noticeDays - 1) {
            HeldEvent held;
            held.dateText = HeldDateText(*serial);
            held.month = static_cast<std::int16_t>(m);
            held.day = static_cast<std::int16_t>(d);
            held.year = static_cast<std::int16_t>(y);
            held.daysUntil = static_cast<std::int16_t>(diff);
            out.push_back(held);
            // A held step ends the walk, so later steps inside the window are not added.
            return 1;
        }
        // Steps in the past have a negative difference and let the walk go on; a step more than
        // one day ahead that was not held ends it, as later ones lie further off still.
        return diff > 1 ? 1 : 0;
    };
    int y = event.year;
    int m = event.month;
    int d = event.day;
    // Uses the date as entered, before any shortening of the day. A month of 13 ends here and so
    // never reaches Month{m}.
    if (!DateSerial(y, m, d)) {
        return out;
    }
    // The answer is ignored on purpose: a repeating event whose start is due goes on to look for
    // one more step.
    check(y, m, d);
    if (event.notifyKind == NotifyKind::Once) {
        return out;
    }
    if (event.notifyKind == NotifyKind::Weekly) {
        // Weekly steps count on from the day the event really falls on, so here the shortened day
        // is kept for good. Monthly and yearly events keep the day as entered and have it
        // shortened anew for each month.
        d = dayIn(y, m, d);
    }
    for (;;) {
        if (event.notifyKind == NotifyKind::Yearly) {
            ++y;
        } else {
            if (event.notifyKind == NotifyKind::Weekly) {
                d += 7;
                // From February 22 the sum is 29. In 2024 the month has 29 days, so the step stays
                // in February; in 2026 it has 28, and 29 - 28 gives March 1.
                const int length = DaysInMonth(y < 100 ? 1900 + y : y, Month{m});
                if (d <= length) {
                    if (check(y, m, d)) {
                        break;
                    }
                    // Still in the same month, so the month must not be advanced below.
                    continue;
                }
                d -= length;
            }
            // Reached by monthly steps and by weekly steps that have run past the end of the
            // month; after December comes January of the next year.
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
        // The shared check for yearly steps, monthly steps and weekly steps into a new month.
        if (check(y, m, d)) {
            break;
        }
    }
    return out;
}

TEST(DueOccurrences, AgreesWithTheStepByStepWalkOnRandomEvents) {
    // A fixed seed repeats the same events on each run, so a failure can be reproduced. The
    // standard leaves the algorithms of the distributions open, so another standard library may
    // draw different events.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> yearOf(1753, 2078);
    std::uniform_int_distribution<int> monthOf(1, 12);
    std::uniform_int_distribution<int> dayOf(1, 31);
    std::uniform_int_distribution<int> noticeOf(0, 40);
    std::uniform_int_distribution<int> kindOf(0, 3);
    std::uniform_int_distribution<int> twoDigit(0, 9);
    const NotifyKind kinds[] = {NotifyKind::Once, NotifyKind::Yearly, NotifyKind::Monthly,
                                NotifyKind::Weekly};
    int held = 0;
    for (int i = 0; i < 20000; ++i) {
        const int todayYear = yearOf(random);
        // The remainder plus 1 lies between 1 and 28, a day that exists in any month, so today is
        // always a valid date.
        const auto today = DateSerial(todayYear, monthOf(random), dayOf(random) % 28 + 1);
        ASSERT_TRUE(today);
        // Starts up to 80 years back give the scan long stretches of past steps to skip. One year
        // ahead covers events that have not begun, and the lower bound keeps starts from falling
        // before 1753.
        int year = std::uniform_int_distribution<int>(std::max(1753, todayYear - 80),
                                                      todayYear + 1)(random);
        if (twoDigit(random) == 0) {
            // About one event in ten gets a two-digit year: 1995 becomes 95 and is read as 1995
            // again, while 1853 becomes 53 and is read as 1953, which can lie after today.
            year %= 100;
        }
        // The day is drawn from 1 to 31 whatever the month, so days that a month lacks come up as
        // well. Notice days start at 0, where nothing can be due.
        const EventRecord event =
            Event(year, monthOf(random), dayOf(random), noticeOf(random), kinds[kindOf(random)]);
        const std::vector<HeldEvent> out = HeldRecords(event, *today);
        const std::vector<HeldEvent> expected = ReferenceWalk(event, *today);
        // Prints the event and today's serial, which is all that is needed to repeat the case by
        // itself.
        ASSERT_EQ(out.size(), expected.size()) << event << " today " << *today;
        for (std::size_t k = 0; k < out.size(); ++k) {
            EXPECT_EQ(out[k].dateText, expected[k].dateText) << event;
            EXPECT_EQ(out[k].month, expected[k].month) << event;
            EXPECT_EQ(out[k].day, expected[k].day) << event;
            EXPECT_EQ(out[k].year, expected[k].year) << event;
            EXPECT_EQ(out[k].daysUntil, expected[k].daysUntil) << event;
        }
        held += static_cast<int>(out.size());
    }
    // The comparison means little unless many random events were due.
    EXPECT_GT(held, 1000);
}

}  // namespace
}  // namespace tallimo::notice
