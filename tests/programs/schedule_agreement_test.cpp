// One small calendar of events as real calendars have them (at a time of day, over several
// days, with skipped and moved dates, cancelled, by rules beyond the four kinds): the calendar's
// tables, the notice program's hold file, the agenda (text and JSON) and the export as
// libical expands it all give the days of one table.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "agenda/agenda.h"
#include "calendar/tables/occurrences.h"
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
using testing::TempDirectory;

// Byte 173 ends each item.
#define ITEM(text) text "\xAD"

struct FixtureEvent {
    CivilDate start;
    const char* title;
    const char* notifyWord;
    const char* extras;
};

// January and February 2027.
const FixtureEvent kFixture[] = {
    {{2027, 1, 4}, "Yoga", "Weekly", ITEM("skip=20270118")},
    {{2027, 1, 5},
     "10:30 Dentist",
     "Weekly",
     ITEM("rule=FREQ=WEEKLY;INTERVAL=2;BYDAY=TU") ITEM("skip=20270202") ITEM("id=1@tallimo")},
    {{2027, 1, 7}, "Fair", "Weekly", ITEM("status=cancelled")},
    {{2027, 1, 11}, "Holiday", "Once", ITEM("end=20270115")},
    {{2027, 1, 29},
     "19:00-21:30 Concert",
     "Monthly",
     ITEM("id=2@tallimo") ITEM("rule=FREQ=MONTHLY;BYDAY=-1FR;COUNT=2")},
    {{2027, 1, 31}, "Rent", "Monthly", ITEM("id=3@tallimo")},
    // The dentist's occurrence of 2 February, moved to the 3rd at another time.
    {{2027, 2, 3},
     "14:00 Dentist",
     "Once",
     ITEM("of=1@tallimo") ITEM("rid=20270202") ITEM("id=1@tallimo#20270202")},
};
constexpr CivilDate kFirst{2027, 1, 1};
constexpr CivilDate kLast{2027, 2, 28};

// Each occurrence's first day, in date order and in the file's order within a day.
const std::vector<std::string> kStarts = {
    "2027-01-04 Yoga",
    "2027-01-05 10:30 Dentist",
    "2027-01-11 Yoga",
    "2027-01-11 Holiday",
    "2027-01-19 10:30 Dentist",
    "2027-01-25 Yoga",
    "2027-01-29 19:00-21:30 Concert",
    "2027-01-31 Rent",
    "2027-02-01 Yoga",
    "2027-02-03 14:00 Dentist",
    "2027-02-08 Yoga",
    "2027-02-15 Yoga",
    "2027-02-16 10:30 Dentist",
    "2027-02-22 Yoga",
    "2027-02-26 19:00-21:30 Concert",
    "2027-02-28 Rent",
};

// Every day of each occurrence: the holiday on each of its five.
std::vector<std::string> EveryDay() {
    std::vector<std::string> days = kStarts;
    for (const char* day : {"2027-01-12", "2027-01-13", "2027-01-14", "2027-01-15"}) {
        days.push_back(std::string(day) + " Holiday");
    }
    std::stable_sort(days.begin(), days.end(), [](const std::string& a, const std::string& b) {
        return a.substr(0, 10) < b.substr(0, 10);
    });
    return days;
}

std::string Iso(const CivilDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::int32_t Serial(const CivilDate& date) {
    return DateSerial(date.year, date.month, date.day).value();
}

std::string TrimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

class ScheduleFixtureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string file;
        for (const FixtureEvent& e : kFixture) {
            EventRecord event = test::EventOf(
                {JulianDayNumber(e.start.year, e.start.month, e.start.day), e.start.month,
                 e.start.day, e.start.year, 1, e.title, "None", "1", e.notifyWord});
            event.extras = e.extras;
            records_.push_back(event);
            file += FormatEventLine(event);
        }
        data_.Write(kEventFileName, file);
        OptionsFile options;
        options.dataDirectory = data_.Prefix();
        data_.Write(kOptionsFileName, FormatOptions(options));
    }

    agenda::AgendaOutput Agenda(bool json) const {
        agenda::AgendaRequest request;
        request.date = DayOfYear{kFirst.year, kFirst.month, kFirst.day};
        request.days = Serial(kLast) - Serial(kFirst) + 1;
        request.json = json;
        request.dataDirectory = data_.Path();
        return agenda::RunAgenda(request, {}, LocalDateTime{2026, 1, 1, 9, 0, 0}, "UTF-8");
    }

    TempDirectory data_;
    std::vector<EventRecord> records_;
};

TEST_F(ScheduleFixtureTest, CalendarTablesShowEachDayOfEachOccurrence) {
    calendar::OccurrenceTables tables;
    calendar::ExpandOccurrences(tables, data_.Prefix(), kFirst.year);
    std::vector<std::string> shown;
    for (std::int32_t serial = Serial(kFirst); serial <= Serial(kLast); ++serial) {
        const CivilDate date = DateFromSerial(serial);
        for (int slot = 1; slot <= 4; ++slot) {
            const std::int32_t entry = tables.SlotEntry(date.month, date.day, date.year, slot);
            if (entry != 0) {
                shown.push_back(Iso(date) + " " +
                                tables.eventTitles[static_cast<std::size_t>(entry)]);
            }
        }
    }
    EXPECT_THAT(shown, ElementsAreArray(EveryDay()));
}

// With one notice day each event is held on the first day of each occurrence only.
TEST_F(ScheduleFixtureTest, NoticeScanHoldsEachOccurrenceOnItsFirstDay) {
    std::vector<std::string> held;
    for (std::int32_t today = Serial(kFirst); today <= Serial(kLast); ++today) {
        Result<notice::ScanResult> scanned = notice::ScanDueEvents(data_.Prefix(), today);
        ASSERT_TRUE(scanned) << scanned.Error();
        for (int n = 1; n <= scanned->heldCount; ++n) {
            const Result<notice::HeldEvent> record = scanned->holdFile.Read(n);
            ASSERT_TRUE(record) << record.Error();
            EXPECT_EQ(record->daysUntil, 0);
            const CivilDate date = DateFromSerial(today);
            EXPECT_EQ(record->month, date.month);
            EXPECT_EQ(record->day, date.day);
            held.push_back(Iso(date) + " " + TrimmedRight(record->title));
        }
        const std::string path = scanned->holdFile.Path();
        scanned->holdFile.Close();
        notice::RemoveHoldFile(path);
    }
    std::vector<std::string> expected = kStarts;
    EXPECT_THAT(held, ::testing::UnorderedElementsAreArray(expected));
}

TEST_F(ScheduleFixtureTest, AgendaListsEachDayOfEachOccurrenceWithItsTime) {
    const agenda::AgendaOutput json = Agenda(true);
    ASSERT_EQ(json.status, 0) << json.err;
    std::vector<std::string> listed;
    for (const auto& entry : nlohmann::json::parse(json.out)) {
        const std::string title = entry["title"];
        listed.push_back(std::string(entry["date"]) + " " + title);
        if (title == "10:30 Dentist") {
            EXPECT_EQ(entry["time"], "10:30");
            EXPECT_FALSE(entry.contains("end_time"));
        } else if (title == "14:00 Dentist") {
            EXPECT_EQ(entry["time"], "14:00");
        } else if (title == "19:00-21:30 Concert") {
            EXPECT_EQ(entry["time"], "19:00");
            EXPECT_EQ(entry["end_time"], "21:30");
        } else {
            EXPECT_FALSE(entry.contains("time")) << title;
        }
    }
    EXPECT_THAT(listed, ::testing::UnorderedElementsAreArray(EveryDay()));

    const agenda::AgendaOutput text = Agenda(false);
    ASSERT_EQ(text.status, 0) << text.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.out.size();) {
        const std::size_t end = std::min(text.out.find('\n', at), text.out.size());
        // "2027-01-05 Tue 10:30 Dentist (None)": the weekday and the type left out.
        const std::string line = text.out.substr(at, end - at);
        ASSERT_TRUE(line.ends_with(" (None)")) << line;
        lines.push_back(line.substr(0, 10) + line.substr(14, line.size() - 14 - 7));
        at = end + 1;
    }
    EXPECT_THAT(lines, ElementsAreArray(listed));
}

// The export as libical expands it: its RRULE, EXDATE, DTEND and STATUS say what the line's
// items say.
TEST_F(ScheduleFixtureTest, TheExportAsLibicalExpandsIt) {
    const std::string text = core::CalendarText(core::EntriesOf(records_).entries, 0);
    icalcomponent* calendar = icalparser_parse_string(text.c_str());
    ASSERT_NE(calendar, nullptr) << text;
    std::vector<std::string> days;
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
         event != nullptr;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) {
            continue;
        }
        // A timed event goes out at its time, the title after the time as its SUMMARY: the
        // line's title is the time and the SUMMARY again.
        const icaltimetype start = icalcomponent_get_dtstart(event);
        std::string title = icalcomponent_get_summary(event);
        if (!start.is_date) {
            char clock[16];
            icalproperty* dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY);
            std::snprintf(clock, sizeof clock, "%02d:%02d", start.hour, start.minute);
            std::string prefix = clock;
            if (dtend != nullptr) {
                const icaltimetype end = icalproperty_get_dtend(dtend);
                std::snprintf(clock, sizeof clock, "-%02d:%02d", end.hour, end.minute);
                prefix += clock;
            }
            title = prefix + " " + title;
        }
        struct Found {
            std::vector<std::string>* days;
            std::string title;
            bool timed;
        } found{&days, title, !start.is_date};
        icaltimetype from = icaltime_null_date();
        from.year = kFirst.year, from.month = kFirst.month, from.day = kFirst.day;
        icaltimetype to = icaltime_null_date();
        to.year = kLast.year, to.month = kLast.month, to.day = kLast.day + 1;
        icalcomponent_foreach_recurrence(
            event, from, to,
            [](icalcomponent*, struct icaltime_span* span, void* data) {
                auto* f = static_cast<Found*>(data);
                if (f->timed) {
                    const icaltimetype date =
                        icaltime_from_timet_with_zone(span->start, 1, nullptr);
                    f->days->push_back(Iso({date.year, date.month, date.day}) + " " + f->title);
                    return;
                }
                // Each day of the span: libical's span of a day's event runs to the end of
                // the day its DTEND names.
                for (time_t day = span->start; day + 86400 <= span->end; day += 86400) {
                    const icaltimetype date = icaltime_from_timet_with_zone(day, 1, nullptr);
                    f->days->push_back(Iso({date.year, date.month, date.day}) + " " + f->title);
                }
            },
            &found);
    }
    icalcomponent_free(calendar);
    // The moved occurrence goes out as its series' with the date it was moved from.
    EXPECT_THAT(text, ::testing::HasSubstr("UID:1@tallimo\r\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("RECURRENCE-ID;VALUE=DATE:20270202\r\n"));
    EXPECT_THAT(days, ::testing::UnorderedElementsAreArray(EveryDay())) << text;
}

}  // namespace
}  // namespace tallimo
