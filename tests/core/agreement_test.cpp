// The notice program and the calendar agree on when an event occurs: both follow the core's
// rule, checked here on a few thousand random events and a range of today dates.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "calendar/tables/occurrences.h"
#include "common/dates.h"
#include "common/event_file.h"
#include "core/occurrence_rule.h"
#include "notice/due_scan.h"
#include "support/random_events.h"
#include "support/temp_directory.h"

namespace tallimo {
namespace {

// The value() call requires that the date has a serial number, so callers must keep the year
// within the range that DateSerial covers.
std::int32_t Serial(int year, int month, int day) {
    return DateSerial(year, month, day).value();
}

// Twelve chosen dates around leap days and the ends of months and years, then twenty random ones.
// The fixed seed keeps the set the same from run to run with the same standard library; another
// library may draw different dates from it.
std::vector<CivilDate> Todays() {
    std::vector<CivilDate> todays{{1995, 1, 4},   {1999, 12, 30}, {2000, 2, 28},  {2000, 2, 29},
                                  {2000, 12, 31}, {2024, 2, 28},  {2025, 2, 28},  {2026, 1, 31},
                                  {2026, 4, 30},  {2026, 12, 22}, {2026, 12, 31}, {2075, 6, 30}};
    std::mt19937 random(1222);
    for (int i = 0; i < 20; ++i) {
        todays.push_back(DateFromSerial(std::uniform_int_distribution<std::int32_t>(
            Serial(1960, 1, 1), Serial(2078, 11, 30))(random)));
    }
    return todays;
}

// Built on the first call and shared by both tests. The order matters: the notice test reads an
// event's index in this vector from the start of its title.
const std::vector<EventRecord>& Events() {
    static const std::vector<EventRecord> events =
        test::AwkwardRandomEvents(3000, {.seed = 20261225});
    return events;
}

TEST(Agreement, CalendarMarksExactlyTheRulesOccurrencesOnTheirOwnDays) {
    for (const int baseYear : {1995, 2000, 2026, 2041, 2075}) {
        const int firstYear = baseYear + calendar::kLowestYearOffset;
        const int lastYear = baseYear + calendar::kHighestYearOffset;
        for (const EventRecord& event : Events()) {
            // Each event gets cleared tables to itself, so a marked day can only come from this
            // event.
            calendar::OccurrenceTables tables;
            calendar::ClearTables(tables, baseYear);
            calendar::PlaceEvent(tables, event);
            // The days the rule gives in the window, as offsets from its first day.
            const std::int32_t windowStart = Serial(std::max(firstYear, kFirstSerialYear), 1, 1);
            // One flag for each day of the window. 12 * 372 is 4464, and twelve calendar years
            // have at most 4383 days, so there is room to spare. The index is not checked, so a
            // window of more years needs a larger vector.
            std::vector<bool> occurs(12 * 372, false);
            core::OccurrenceWalk rule(event);
            rule.SkipBefore(windowStart);
            for (; !rule.AtEnd() && DateFromSerial(rule.Serial()).year <= lastYear; rule.Next()) {
                // Keeps an occurrence before the window from giving a negative offset, which the
                // cast would turn into a huge index.
                if (rule.Serial() >= windowStart) {
                    occurs[static_cast<std::size_t>(rule.Serial() - windowStart)] = true;
                }
            }
            // Every day shown is an occurrence by the rule.
            for (int year = firstYear; year <= std::min(lastYear, kLastSerialYear); ++year) {
                for (int month = 1; month <= 12; ++month) {
                    for (int day = 1; day <= DaysInMonth(year, Month{month}); ++day) {
                        // Asking the tables first means that a serial is worked out only for days
                        // that are marked.
                        if (tables.HasEvents(month, day, year)) {
                            const auto offset = Serial(year, month, day) - windowStart;
                            ASSERT_TRUE(occurs[static_cast<std::size_t>(offset)])
                                << event << " shown on " << CivilDate{year, month, day}
                                << " with base year " << baseYear;
                        }
                    }
                }
            }
            // Every occurrence in the window is shown, on the day it falls on, unless its year
            // was written with two digits.
            core::OccurrenceWalk walk(event);
            // A second walk covers the other direction: the loop above finds marks without an
            // occurrence, this one finds occurrences without a mark.
            walk.SkipBefore(Serial(std::max(firstYear, kFirstSerialYear), 1, 1));
            for (; !walk.AtEnd() && walk.Date().year <= lastYear; walk.Next()) {
                const core::WalkDate date = walk.Date();
                // The walk gives each occurrence both as a date and as a serial, and the two must
                // name the same day.
                ASSERT_EQ(DateSerial(date.year, date.month, date.day), walk.Serial()) << event;
                // A year written with two digits, such as 95, is smaller than the first year of
                // the window, which is how this test leaves it out.
                if (date.year >= firstYear) {
                    ASSERT_TRUE(tables.HasEvents(date.month, date.day, date.year))
                        << event << " not shown on " << date << " with base year " << baseYear;
                }
            }
        }
    }
}

TEST(Agreement, NoticeScanHoldsTheEventsWhoseNextOccurrenceIsWithinTheirNoticeDays) {
    testing::TempDirectory data;
    data.Write("Tal_Evnt.dat", FormatEventFile(Events()));
    int heldTotal = 0;
    for (const CivilDate& todayDate : Todays()) {
        const std::int32_t today = Serial(todayDate.year, todayDate.month, todayDate.day);
        Result<notice::ScanResult> scanned = notice::ScanDueEvents(data.Prefix(), today);
        ASSERT_TRUE(scanned) << scanned.Error();
        notice::ScanResult& scan = *scanned;
        // An error in the event file would not make the scan itself fail, so it is checked
        // separately.
        ASSERT_EQ(scan.eventFileError, "");
        std::map<std::size_t, int> firstDaysUntil;  // event index -> its first held record
        // Records in the hold file are numbered from 1.
        for (int n = 1; n <= scan.heldCount; ++n) {
            const Result<notice::HeldEvent> record = scan.holdFile.Read(n);
            ASSERT_TRUE(record) << record.Error();
            const notice::HeldEvent& held = *record;
            // An event can have several records. emplace ignores a key that is already present, so
            // the first record's days are kept. stoul reads the digits at the start of the title
            // as the event's index.
            firstDaysUntil.emplace(std::stoul(held.title), held.daysUntil);
        }
        heldTotal += scan.heldCount;
        for (std::size_t i = 0; i < Events().size(); ++i) {
            const EventRecord& event = Events()[i];
            const auto next = core::NextOccurrence(event, today);
            // Today counts as one of the notice days: with 7, an event is due from six days ahead,
            // and with 1 only on the day itself. An event with no further occurrence is not due.
            const bool due = next && *next - today <= event.noticeDays - 1;
            const auto held = firstDaysUntil.find(i);
            ASSERT_EQ(held != firstDaysUntil.end(), due)
                << event << " today " << todayDate << " next "
                << (next ? DateFromSerial(*next) : CivilDate{});
            if (due) {
                EXPECT_EQ(held->second, *next - today) << event << " today " << todayDate;
            }
        }
        // The path is taken while the file is still open, because it is needed for the removal
        // after closing.
        const std::string path = scan.holdFile.Path();
        scan.holdFile.Close();
        notice::RemoveHoldFile(path);
    }
    EXPECT_GT(heldTotal, 1000);  // the sample reaches the interesting cases
}

}  // namespace
}  // namespace tallimo
