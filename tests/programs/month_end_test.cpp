// A monthly event on the 29th to 31st falls on the last day of a shorter month, a yearly 29
// February on 28 February of a common year: the calendar's tables, the notice program's hold
// file, the agenda and the export's RRULE (expanded by libical's own iterator) all give the
// dates of one table.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "agenda/agenda.h"
#include "calendar/tables/occurrences.h"
#include "calendar_commands/calendar_commands.h"
#include "common/dates.h"
#include "common/event_file.h"
#include "common/options_file.h"
#include "core/icalendar.h"
#include "notice/due_scan.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo {
namespace {

using ::testing::ElementsAreArray;

// One repeating event and what all four tests expect of it. The year, month and day are those of
// its first occurrence, and the days looked at include both `first` and `last`.
struct MonthEndCase {
    const char* name;
    int year, month, day;
    const char* notifyWord;
    CivilDate first, last;           // the days looked at
    std::vector<std::string> dates;  // the event's days among them
    const char* rule;                // the RRULE the export writes
};

void PrintTo(const MonthEndCase& c, std::ostream* os) {
    *os << c.name;
}

// Pads with zeros so that the text equals the dates in the table and in the agenda's JSON. A date
// with a four-digit year takes ten characters and the end mark, well within the buffer.
std::string Iso(const CivilDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// Turns a date into a day count, so that the loops below can step over the ends of months and
// years by adding one. The dates must exist, since value() is called without a check.
std::int32_t Serial(const CivilDate& date) {
    return DateSerial(date.year, date.month, date.day).value();
}

using testing::TempDirectory;

// Gives each test a data directory of its own with one event and an options file, so that the four
// ways of finding the dates start from the same stored data.
class MonthEndTest : public ::testing::TestWithParam<MonthEndCase> {
  protected:
    void SetUp() override {
        const MonthEndCase& c = GetParam();
        // The day number and the separate month, day and year in the event line come from the same
        // case, so they cannot disagree.
        data_.Write(kEventFileName,
                    test::EventLine({JulianDayNumber(c.year, c.month, c.day), c.month, c.day,
                                     c.year, 1, "Month end", "None", "1", c.notifyWord}));
        OptionsFile options;
        options.dataDirectory = data_.Prefix();
        data_.Write(kOptionsFileName, FormatOptions(options));
    }
    TempDirectory data_;
};

TEST_P(MonthEndTest, CalendarTablesMarkTheDays) {
    const MonthEndCase& c = GetParam();
    calendar::OccurrenceTables tables;
    // The tables are expanded once, for the year of the first day, while some cases run on into
    // later years: the yearly one from 2024 to the end of 2028. The loop asks the same tables
    // about those years too.
    calendar::ExpandOccurrences(tables, data_.Prefix(), c.first.year);
    std::vector<std::string> marked;
    for (std::int32_t serial = Serial(c.first); serial <= Serial(c.last); ++serial) {
        const CivilDate date = DateFromSerial(serial);
        if (tables.HasEvents(date.month, date.day, date.year)) {
            marked.push_back(Iso(date));
        }
    }
    EXPECT_THAT(marked, ElementsAreArray(c.dates));
}

// Plays every day of the range as today, with a scan of its own. An event held ahead of its day
// would fail the check on daysUntil and also add a date that the table does not have.
TEST_P(MonthEndTest, NoticeScanHoldsTheEventOnTheDays) {
    const MonthEndCase& c = GetParam();
    std::vector<std::string> held;
    for (std::int32_t today = Serial(c.first); today <= Serial(c.last); ++today) {
        Result<notice::ScanResult> scanned = notice::ScanDueEvents(data_.Prefix(), today);
        ASSERT_TRUE(scanned) << scanned.Error();
        // Records in the hold file are numbered from 1 up to and including heldCount.
        for (int n = 1; n <= scanned->heldCount; ++n) {
            const Result<notice::HeldEvent> record = scanned->holdFile.Read(n);
            ASSERT_TRUE(record) << record.Error();
            // Today's record, with the month and day it falls on.
            EXPECT_EQ(record->daysUntil, 0);
            const CivilDate date = DateFromSerial(today);
            EXPECT_EQ(record->month, date.month);
            EXPECT_EQ(record->day, date.day);
            held.push_back(Iso(date));
        }
        // Each scan leaves a hold file behind. The path is fetched before closing, and the file is
        // closed before it is removed, so that the next day starts without it.
        const std::string path = scanned->holdFile.Path();
        scanned->holdFile.Close();
        notice::RemoveHoldFile(path);
    }
    EXPECT_THAT(held, ElementsAreArray(c.dates));
}

TEST_P(MonthEndTest, AgendaListsTheDays) {
    const MonthEndCase& c = GetParam();
    agenda::AgendaRequest request;
    request.date = DayOfYear{c.first.year, c.first.month, c.first.day};
    // Both ends count, hence the added one: 1 January to 31 July 2027 is a difference of 211 and a
    // range of 212 days.
    request.days = Serial(c.last) - Serial(c.first) + 1;
    request.json = true;
    request.dataDirectory = data_.Path();
    // The current time is a fixed value, so the result does not depend on the day the test is run.
    const agenda::AgendaOutput output =
        agenda::RunAgenda(request, {}, LocalDateTime{2026, 1, 1, 9, 0, 0}, "UTF-8");
    // Stops here on a failure and shows the error text, since parsing output that is not JSON
    // would only throw.
    ASSERT_EQ(output.status, 0) << output.err;
    std::vector<std::string> listed;
    for (const auto& entry : nlohmann::json::parse(output.out)) {
        listed.push_back(entry["date"]);
    }
    EXPECT_THAT(listed, ElementsAreArray(c.dates));
}

TEST_P(MonthEndTest, ExportedRuleExpandsToTheDaysInLibical) {
    const MonthEndCase& c = GetParam();
    std::ostringstream out, err;
    ASSERT_EQ(calendar_commands::RunExport(data_.Path(), {"-", false}, 0, out, err), 0)
        << err.str();
    // The line end is part of the text searched for. Without it, a plain "FREQ=MONTHLY" would also
    // be found at the start of a longer rule.
    EXPECT_THAT(out.str(), ::testing::HasSubstr(std::string("RRULE:") + c.rule + "\r\n"));
    icalcomponent* calendar = icalparser_parse_string(out.str().c_str());
    ASSERT_NE(calendar, nullptr);
    // The event belongs to the calendar component and is released with it at the end, whereas the
    // iterator has to be freed separately.
    icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    ASSERT_NE(event, nullptr);
    const icaltimetype start = icalcomponent_get_dtstart(event);
    const icalrecurrencetype rule =
        icalproperty_get_rrule(icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY));
    icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
    ASSERT_NE(iterator, nullptr);
    std::vector<std::string> expanded;
    // The rules in the table set no COUNT or UNTIL, so the iterator would run on long past the
    // range. The loop therefore leaves at the first date after `last`.
    for (icaltimetype t = icalrecur_iterator_next(iterator); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(iterator)) {
        const CivilDate date{t.year, t.month, t.day};
        if (Serial(date) > Serial(c.last)) {
            break;
        }
        if (Serial(date) >= Serial(c.first)) {
            expanded.push_back(Iso(date));
        }
    }
    icalrecur_iterator_free(iterator);
    icalcomponent_free(calendar);
    EXPECT_THAT(expanded, ElementsAreArray(c.dates));
    // And the rule comes back in as the event's own kind.
    const Result<core::CalendarContents> read = core::ReadCalendarText(out.str());
    ASSERT_TRUE(read) << read.Error();
    EXPECT_THAT(read->refused, ::testing::IsEmpty());
    ASSERT_EQ(read->entries.size(), 1u);
    // The longer month-end rules have to be read back as the plain word:
    // "FREQ=MONTHLY;BYMONTHDAY=-1" becomes "Monthly" again and is not refused.
    EXPECT_EQ(read->entries[0].record.notifyWord, c.notifyWord);
}

// For the 30th the rule offers the days 28, 29 and 30, and BYSETPOS=-1 picks the last one that
// exists: 29 in February 2028, 30 in April. The 31st simply means the last day, so BYMONTHDAY=-1
// is enough, and the 28th exists in every month and needs no addition. The yearly rule works in
// the same way within February: 2025 has only the 28th to offer, 2028 has the 29th as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, MonthEndTest,
    ::testing::Values(
        MonthEndCase{"MonthlyOn31st",
                     2027,
                     1,
                     31,
                     "Monthly",
                     {2027, 1, 1},
                     {2027, 7, 31},
                     {"2027-01-31", "2027-02-28", "2027-03-31", "2027-04-30", "2027-05-31",
                      "2027-06-30", "2027-07-31"},
                     "FREQ=MONTHLY;BYMONTHDAY=-1"},
        MonthEndCase{"MonthlyOn30thInALeapYear",
                     2027,
                     12,
                     30,
                     "Monthly",
                     {2027, 12, 1},
                     {2028, 4, 30},
                     {"2027-12-30", "2028-01-30", "2028-02-29", "2028-03-30", "2028-04-30"},
                     "FREQ=MONTHLY;BYMONTHDAY=28,29,30;BYSETPOS=-1"},
        MonthEndCase{"MonthlyOn29thInACommonYear",
                     2026,
                     11,
                     29,
                     "Monthly",
                     {2026, 11, 1},
                     {2027, 3, 31},
                     {"2026-11-29", "2026-12-29", "2027-01-29", "2027-02-28", "2027-03-29"},
                     "FREQ=MONTHLY;BYMONTHDAY=28,29;BYSETPOS=-1"},
        MonthEndCase{"MonthlyOn28thIsThePlainRule",
                     2027,
                     1,
                     28,
                     "Monthly",
                     {2027, 1, 1},
                     {2027, 3, 31},
                     {"2027-01-28", "2027-02-28", "2027-03-28"},
                     "FREQ=MONTHLY"},
        MonthEndCase{"YearlyOn29February",
                     2024,
                     2,
                     29,
                     "Yearly",
                     {2024, 1, 1},
                     {2028, 12, 31},
                     {"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"},
                     "FREQ=YEARLY;BYMONTHDAY=28,29;BYMONTH=2;BYSETPOS=-1"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace tallimo
