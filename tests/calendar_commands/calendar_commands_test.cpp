#include "calendar_commands/calendar_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "common/event_file.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo::command {
namespace {

using ::testing::HasSubstr;
using testing::TempDirectory;

#define SEP "\xAD"

constexpr std::time_t kNow = 1704110400;

// What the calendar writes: date order, every kind, same-day events, twins, CP437 glyphs,
// spellings the editor allows (notice days with a leading zero, a notify word in lower case,
// a word that means once), a notice of 0 days and blanks at the ends of a title and a type.
constexpr std::string_view kEventFile =
    "2444370,5,10,1980,1,\"Anna's birthday\",\"Birthday" SEP "7" SEP "Yearly" SEP
    "\"\r\n"
    "2449719,1,1,1995,2,\"New Year's Day\",\"Holiday" SEP "1" SEP "Yearly" SEP
    "\"\r\n"
    "2460341,1,31,2024,3,\"Rent\",\"Work" SEP "3" SEP "Monthly" SEP
    "\"\r\n"
    "2460341,1,31,2024,4,\"Rent\",\"Work" SEP "3" SEP "Monthly" SEP
    "\"\r\n"
    "2460341,1,31,2024,5,\"Bins\",\"None" SEP "1" SEP "Weekly" SEP
    "\"\r\n"
    "2460384,3,14,2024,6,\"\xE3 day \xC9\xCD\xBB \x01\",\"Misc." SEP "0" SEP "Once" SEP
    "\"\r\n"
    "2460463,6,1,2024,7,\"Caf\x82 M\x81ller, 8 \x9B\",\"Soiree" SEP "007" SEP "weekly" SEP
    "\"\r\n"
    "2460463,6,1,2024,8,\"Jog\",\"Personal" SEP "2" SEP "Daily" SEP
    "\"\r\n"
    "2460463,6,1,2024,9,\" Tea \",\" Work" SEP "1" SEP "Once" SEP "\"\r\n";

struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
};

class CalendarCommandsTest : public ::testing::Test {
  protected:
    Outcome Export(const TempDirectory& data, const CalendarPlace& place) {
        std::ostringstream out, err;
        const int status = RunExport(data.Path(), place, kNow, out, err);
        return Outcome{status, out.str(), err.str()};
    }
    Outcome Import(const TempDirectory& data, const CalendarPlace& place) {
        std::ostringstream out, err;
        const int status = RunImport(data.Path(), place, out, err);
        return Outcome{status, out.str(), err.str()};
    }

    TempDirectory a_, b_, files_;
};

TEST_F(CalendarCommandsTest, ExportThenImportIntoAnEmptyDirectoryGivesTheSameFile) {
    a_.Write("Tal_Evnt.dat", kEventFile);
    for (const CalendarPlace& place :
         {CalendarPlace{files_.File("all.ics"), false}, CalendarPlace{files_.File("vdir"), true}}) {
        SCOPED_TRACE(place.path);
        TempDirectory empty;
        const Outcome exported = Export(a_, place);
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.err, "");
        EXPECT_THAT(exported.out, HasSubstr("exported 9 events"));

        const Outcome imported = Import(empty, place);
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_THAT(imported.out, HasSubstr("imported 9 events"));
        EXPECT_EQ(test::WithoutEventIds(empty.Read("Tal_Evnt.dat")), kEventFile);

        // What was just exported is all there already, on both sides.
        for (const TempDirectory* data : {&a_, &empty}) {
            const Outcome again = Import(*data, place);
            EXPECT_THAT(again.out, HasSubstr("imported 0 events"));
            EXPECT_THAT(again.out, HasSubstr("9 already there"));
            EXPECT_EQ(test::WithoutEventIds(data->Read("Tal_Evnt.dat")), kEventFile);
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(files_.File("vdir")),
                            std::filesystem::directory_iterator()),
              9);

    // Exporting again rewrites only the item of the event that changed.
    std::map<std::string, std::filesystem::file_time_type> before;
    for (const auto& item : std::filesystem::directory_iterator(files_.File("vdir"))) {
        before[item.path().filename().string()] = item.last_write_time();
    }
    std::string changed(kEventFile);
    changed.replace(changed.find("Work" SEP "3"), 6, "Work" SEP "4");
    a_.Write("Tal_Evnt.dat", changed);
    ASSERT_EQ(Export(a_, {files_.File("vdir"), true}).status, 0);
    int rewritten = 0;
    for (const auto& item : std::filesystem::directory_iterator(files_.File("vdir"))) {
        rewritten += item.last_write_time() != before[item.path().filename().string()];
    }
    EXPECT_EQ(rewritten, 1);
}

TEST_F(CalendarCommandsTest, ImportAddsInDateOrderAndListsWhatItRefuses) {
    a_.Write("Tal_Evnt.dat",
             "2460341,1,31,2024,1,\"Rent\",\"Work" SEP "3" SEP "Monthly" SEP
             "\"\r\n"
             "2460463,6,1,2024,2,\"Jog\",\"Personal" SEP "2" SEP "Daily" SEP "\"\r\n");
    files_.Write("in.ics",
                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
                 "BEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20240601\r\nSUMMARY:Swim\r\n"
                 "END:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:2\r\nDTSTART;VALUE=DATE:20240131\r\nSUMMARY:Rent\r\n"
                 "RRULE:FREQ=MONTHLY\r\nEND:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:3\r\nDTSTART:20240201T100000\r\nSUMMARY:Meeting\r\n"
                 "END:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:4\r\nDTSTART;VALUE=DATE:20240301\r\nSUMMARY:Spring\r\n"
                 "END:VEVENT\r\nEND:VCALENDAR\r\n");
    const Outcome run = Import(a_, {files_.File("in.ics"), false});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.out, HasSubstr("imported 2 events"));
    EXPECT_THAT(run.out, HasSubstr("1 already there, 1 not imported"));
    EXPECT_EQ(run.err, "not imported: \"Meeting\" (3): starts at a time of day (10:00)\n");
    EXPECT_EQ(test::WithoutEventIds(a_.Read("Tal_Evnt.dat")),
              "2460341,1,31,2024,1,\"Rent\",\"Work" SEP "3" SEP "Monthly" SEP
              "\"\r\n"
              "2460371,3,1,2024,2,\"Spring\",\"None" SEP "0" SEP "Once" SEP
              "\"\r\n"
              "2460463,6,1,2024,3,\"Jog\",\"Personal" SEP "2" SEP "Daily" SEP
              "\"\r\n"
              "2460463,6,1,2024,4,\"Swim\",\"None" SEP "0" SEP "Once" SEP "\"\r\n");
}

TEST_F(CalendarCommandsTest, FailuresSayWhatAndChangeNothing) {
    a_.Write("Tal_Evnt.dat", kEventFile);
    files_.Write("notes.txt", "hello\r\n");
    const struct {
        const char* name;
        Outcome run;
        const char* message;
    } cases[] = {
        {"missing calendar file", Import(a_, {files_.File("none.ics"), false}), "none.ics"},
        {"not iCalendar", Import(a_, {files_.File("notes.txt"), false}), "no iCalendar data"},
        {"missing vdir", Import(a_, {files_.File("none"), true}), "is not a folder"},
        {"calendar file in a missing folder", Export(a_, {"/nonexistent/x.ics", false}), "x.ics"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run.status, 1);
        EXPECT_THAT(c.run.err, HasSubstr(c.message));
    }
    EXPECT_EQ(a_.Read("Tal_Evnt.dat"), kEventFile);

    std::ostringstream out, err;
    EXPECT_EQ(RunImport(a_.File("no-such-dir"), {files_.File("none.ics"), false}, out, err), 1);
    EXPECT_THAT(err.str(), HasSubstr("is not a folder"));
}

TEST_F(CalendarCommandsTest, ExportListsTheEventsItCannotWrite) {
    a_.Write("Tal_Evnt.dat", "2449719,1,1,95,1,\"Short year\",\"None" SEP "1" SEP "Once" SEP
                             "\"\r\n"
                             "2460341,1,31,2024,2,\"Rent\",\"Work" SEP "3" SEP "Monthly" SEP
                             "\"\r\n"
                             "not an event line\r\n");
    std::ostringstream out, err;
    EXPECT_EQ(RunExport(a_.Path(), {"-", false}, kNow, out, err), 0);
    EXPECT_THAT(out.str(), HasSubstr("SUMMARY:Rent\r\n"));
    EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("Short year")));
    EXPECT_THAT(err.str(), HasSubstr("not exported: \"Short year\": the year 95"));
    EXPECT_THAT(err.str(), HasSubstr("Tal_Evnt.dat:3: skipped"));
}

}  // namespace
}  // namespace tallimo::command
