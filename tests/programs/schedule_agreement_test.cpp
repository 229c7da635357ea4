// Events whose extras change their dates (a repeat rule, skipped dates, a cancelled event):
// the calendar's tables, the notice program's hold file and the agenda give the dates of one
// table, read from event lines as another program of the system wrote them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "agenda/agenda.h"
#include "calendar/tables/occurrences.h"
#include "common/dates.h"
#include "common/event_file.h"
#include "common/options_file.h"
#include "notice/due_scan.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo {
namespace {

using ::testing::ElementsAreArray;

struct ScheduleCase {
    const char* name;
    int year, month, day;
    const char* notifyWord;
    const char* extras;
    CivilDate first, last;           // the days looked at
    std::vector<std::string> dates;  // the event's days among them
};

void PrintTo(const ScheduleCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Iso(const CivilDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::int32_t Serial(const CivilDate& date) {
    return DateSerial(date.year, date.month, date.day).value();
}

using testing::TempDirectory;

class ScheduleAgreementTest : public ::testing::TestWithParam<ScheduleCase> {
  protected:
    void SetUp() override {
        const ScheduleCase& c = GetParam();
        EventRecord event = test::EventOf({JulianDayNumber(c.year, c.month, c.day), c.month, c.day,
                                           c.year, 1, "Scheduled", "None", "1", c.notifyWord});
        event.extras = c.extras;
        data_.Write(kEventFileName, FormatEventLine(event));
        OptionsFile options;
        options.dataDirectory = data_.Prefix();
        data_.Write(kOptionsFileName, FormatOptions(options));
    }
    TempDirectory data_;
};

TEST_P(ScheduleAgreementTest, CalendarTablesMarkTheDays) {
    const ScheduleCase& c = GetParam();
    calendar::OccurrenceTables tables;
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

TEST_P(ScheduleAgreementTest, NoticeScanHoldsTheEventOnTheDays) {
    const ScheduleCase& c = GetParam();
    std::vector<std::string> held;
    for (std::int32_t today = Serial(c.first); today <= Serial(c.last); ++today) {
        Result<notice::ScanResult> scanned = notice::ScanDueEvents(data_.Prefix(), today);
        ASSERT_TRUE(scanned) << scanned.Error();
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
        const std::string path = scanned->holdFile.Path();
        scanned->holdFile.Close();
        notice::RemoveHoldFile(path);
    }
    EXPECT_THAT(held, ElementsAreArray(c.dates));
}

TEST_P(ScheduleAgreementTest, AgendaListsTheDays) {
    const ScheduleCase& c = GetParam();
    agenda::AgendaRequest request;
    request.date = DayOfYear{c.first.year, c.first.month, c.first.day};
    request.days = Serial(c.last) - Serial(c.first) + 1;
    request.json = true;
    request.dataDirectory = data_.Path();
    const agenda::AgendaOutput output =
        agenda::RunAgenda(request, {}, LocalDateTime{2026, 1, 1, 9, 0, 0}, "UTF-8");
    ASSERT_EQ(output.status, 0) << output.err;
    std::vector<std::string> listed;
    for (const auto& entry : nlohmann::json::parse(output.out)) {
        listed.push_back(entry["date"]);
    }
    EXPECT_THAT(listed, ElementsAreArray(c.dates));
}

// Byte 173 ends each item.
#define ITEM(text) text "\xAD"

INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleAgreementTest,
    ::testing::Values(ScheduleCase{"EverySecondTuesday",
                                   2027,
                                   1,
                                   5,
                                   "Weekly",
                                   ITEM("id=1@tallimo")
                                       ITEM("rule=FREQ=WEEKLY;INTERVAL=2;BYDAY=TU"),
                                   {2027, 1, 1},
                                   {2027, 2, 28},
                                   {"2027-01-05", "2027-01-19", "2027-02-02", "2027-02-16"}},
                      ScheduleCase{"LastFridayTwiceOnly",
                                   2027,
                                   1,
                                   29,
                                   "Monthly",
                                   ITEM("rule=FREQ=MONTHLY;BYDAY=-1FR;COUNT=2"),
                                   {2027, 1, 1},
                                   {2027, 4, 30},
                                   {"2027-01-29", "2027-02-26"}},
                      ScheduleCase{"WeeklyWithASkippedDate",
                                   2027,
                                   1,
                                   4,
                                   "Weekly",
                                   ITEM("skip=20270118"),
                                   {2027, 1, 1},
                                   {2027, 1, 31},
                                   {"2027-01-04", "2027-01-11", "2027-01-25"}},
                      ScheduleCase{"CancelledShowsNowhere",
                                   2027,
                                   1,
                                   4,
                                   "Weekly",
                                   ITEM("status=cancelled"),
                                   {2027, 1, 1},
                                   {2027, 1, 31},
                                   {}},
                      ScheduleCase{"AnIdAloneChangesNothing",
                                   2027,
                                   1,
                                   31,
                                   "Monthly",
                                   ITEM("id=2@tallimo"),
                                   {2027, 1, 1},
                                   {2027, 3, 31},
                                   {"2027-01-31", "2027-02-28", "2027-03-31"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace tallimo
