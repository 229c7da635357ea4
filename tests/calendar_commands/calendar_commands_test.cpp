/*
 * Runs the export, import and sync commands on temporary directories and checks what each run
 * leaves: its exit status, its two output streams and the events file in the data directory. The
 * fixture's helpers wrap a command call and return those streams as strings, so a test can compare
 * whole messages. Data passes from an events file to iCalendar text, either one file or a folder
 * with an item for each event, and back again. Event files saved by an import are compared with
 * their ids removed, because the expected text has none.
 */
#include "calendar_commands/calendar_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "common/event_file.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo::calendar_commands {
namespace {

using ::testing::HasSubstr;
using testing::TempDirectory;

// A macro rather than a constant, so that it joins the string literals beside it. It also ends the
// hex escape: written in one literal, "\xAD7" would be read as a single longer escape instead of
// the separator byte followed by the digit 7.
#define SEP "\xAD"

// Noon UTC on 1 January 2024. Export and sync are handed this fixed time, so their results do not
// hang on the day the tests run.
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

// Holds copies of the stream texts, so a result can be kept in a table of cases and checked after
// the streams are gone.
struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
};

class CalendarCommandsTest : public ::testing::Test {
  protected:
    Outcome Export(const TempDirectory& data, const CalendarPlace& place) {
        std::ostringstream out, err;
        const int status = calendar_commands::RunExport(data.Path(), place, kNow, out, err);
        return Outcome{status, out.str(), err.str()};
    }
    // Takes a directory that exists; ImportInto below takes a bare path, which lets a test name a
    // data directory that is missing or is not a folder.
    Outcome Import(const TempDirectory& data, const CalendarPlace& place,
                   calendar_commands::ImportOptions options = {}) {
        return ImportInto(data.Path(), place, options);
    }
    Outcome ImportInto(const std::string& data, const CalendarPlace& place,
                       calendar_commands::ImportOptions options = {}) {
        std::ostringstream out, err;
        const int status = calendar_commands::RunImport(data, place, options, out, err);
        return Outcome{status, out.str(), err.str()};
    }

    // GoogleTest builds a new fixture for each test, so these directories are not shared between
    // tests. The first two serve as data directories, and the third holds the calendar files that
    // go in and out.
    TempDirectory a_, b_, files_;
};

TEST_F(CalendarCommandsTest, ExportThenImportIntoAnEmptyDirectoryGivesTheSameFile) {
    a_.Write("Tal_Evnt.dat", kEventFile);
    // The same round trip runs once through a single file and once through a folder of items; the
    // flag in CalendarPlace chooses between them.
    for (const CalendarPlace& place :
         {CalendarPlace{files_.File("all.ics"), false}, CalendarPlace{files_.File("vdir"), true}}) {
        SCOPED_TRACE(place.path);
        // A new target for each pass. Were it shared, the second pass would find the nine events
        // of the first and import none.
        TempDirectory empty;
        const Outcome exported = Export(a_, place);
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.err, "");
        EXPECT_THAT(exported.out, HasSubstr("exported 9 events"));

        const Outcome imported = Import(empty, place);
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_THAT(imported.out, HasSubstr("imported 9 events"));
        // Compares the complete text, so order, numbering, odd spellings, blanks and CP437 bytes
        // must all survive the trip. The twin "Rent" lines must come back as two events, not one.
        EXPECT_EQ(test::WithoutEventIds(empty.Read("Tal_Evnt.dat")), kEventFile);

        // What was just exported is all there already, on both sides.
        for (const TempDirectory* data : {&a_, &empty}) {
            // Importing into the source as well as the copy shows that events are recognised
            // wherever they came from. Twins are matched one for one: nine are already there, not
            // eight.
            const Outcome again = Import(*data, place);
            EXPECT_THAT(again.out, HasSubstr("imported 0 events"));
            EXPECT_THAT(again.out, HasSubstr("9 already there"));
            EXPECT_EQ(test::WithoutEventIds(data->Read("Tal_Evnt.dat")), kEventFile);
        }
    }
    // One item for each event, twins included. A temporary file left behind in the folder would
    // also raise this count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(files_.File("vdir")),
                            std::filesystem::directory_iterator()),
              9);

    // Exporting again rewrites only the item of the event that changed.
    std::map<std::string, std::filesystem::file_time_type> before;
    for (const auto& item : std::filesystem::directory_iterator(files_.File("vdir"))) {
        before[item.path().filename().string()] = item.last_write_time();
    }
    std::string changed(kEventFile);
    // The six characters replaced are the four letters of "Work", the separator and the digit. The
    // search stops at the first match, so just the first "Rent" twin goes from 3 notice days to 4
    // and the second stays as it was.
    changed.replace(changed.find("Work" SEP "3"), 6, "Work" SEP "4");
    a_.Write("Tal_Evnt.dat", changed);
    ASSERT_EQ(Export(a_, {files_.File("vdir"), true}).status, 0);
    int rewritten = 0;
    for (const auto& item : std::filesystem::directory_iterator(files_.File("vdir"))) {
        // Adds 1 for an item whose time differs. A name not seen before gets a default time from
        // the map lookup, so an item newly created under another name would normally count as
        // well.
        rewritten += item.last_write_time() != before[item.path().filename().string()];
    }
    EXPECT_EQ(rewritten, 1);
}

// The five incoming events split into three new, one known and one refused. "Rent" counts as
// already there though the incoming one has no category or alarm, while the stored one has "Work"
// and 3 days.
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
                 "BEGIN:VEVENT\r\nUID:3\r\nDTSTART;TZID=Nowhere:20240201T100000\r\n"
                 "SUMMARY:Meeting\r\n"
                 "END:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:4\r\nDTSTART;VALUE=DATE:20240301\r\nSUMMARY:Spring\r\n"
                 "END:VEVENT\r\n"
                 "BEGIN:VEVENT\r\nUID:5\r\nDTSTART;VALUE=DATE:20240213\r\nSUMMARY:Pancakes\r\n"
                 "END:VEVENT\r\nEND:VCALENDAR\r\n");
    const Outcome run = Import(a_, {files_.File("in.ics"), false});
    // A refused event gives status 3, yet the other events are still saved.
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "imported 3 events from " + files_.File("in.ics") +
                           " (1 already there, 1 not imported)\n");
    EXPECT_EQ(run.err,
              "not imported: \"Meeting\" (3): starts in a time zone neither the calendar "
              "nor this system knows (Nowhere)\n");
    // New events are slotted in by date and the lines renumbered: "Jog" moves from 2 to 4, and
    // "Swim", on the same day, goes after it. The first field counts days, so 13 February is
    // 2460341 + 13 = 2460354. An event without category, alarm or rule is stored as "None", 0 and
    // "Once".
    EXPECT_EQ(test::WithoutEventIds(a_.Read("Tal_Evnt.dat")),
              "2460341,1,31,2024,1,\"Rent\",\"Work" SEP "3" SEP "Monthly" SEP
              "\"\r\n"
              "2460354,2,13,2024,2,\"Pancakes\",\"None" SEP "0" SEP "Once" SEP
              "\"\r\n"
              "2460371,3,1,2024,3,\"Spring\",\"None" SEP "0" SEP "Once" SEP
              "\"\r\n"
              "2460463,6,1,2024,4,\"Jog\",\"Personal" SEP "2" SEP "Daily" SEP
              "\"\r\n"
              "2460463,6,1,2024,5,\"Swim\",\"None" SEP "0" SEP "Once" SEP "\"\r\n");
}

TEST_F(CalendarCommandsTest, FailuresSayWhatAndChangeNothing) {
    a_.Write("Tal_Evnt.dat", kEventFile);
    files_.Write("notes.txt", "hello\r\n");
    // The commands run while this table is being filled, before the loop starts. The check of the
    // events file after the loop therefore covers all four runs.
    const struct {
        const char* name;
        Outcome run;
        const char* message;
    } cases[] = {
        {"missing calendar file", Import(a_, {files_.File("none.ics"), false}), "none.ics"},
        {"not iCalendar", Import(a_, {files_.File("notes.txt"), false}), "no iCalendar data"},
        {"missing vdir", Import(a_, {files_.File("none"), true}), "none"},
        {"calendar file in a missing folder", Export(a_, {"/nonexistent/x.ics", false}), "x.ics"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run.status, 1);
        EXPECT_THAT(c.run.err, HasSubstr(c.message));
    }
    // Compared without removing ids, since a failed run must leave the file as it was, byte for
    // byte.
    EXPECT_EQ(a_.Read("Tal_Evnt.dat"), kEventFile);

    // The calendar file is missing too, but the message names the data directory, so that is the
    // problem reported first.
    const Outcome missing = ImportInto(a_.File("no-such-dir"), {files_.File("none.ics"), false});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "tallimo: the data directory " + a_.File("no-such-dir") + " does not exist\n");
    // The events file written above serves as a path that exists but is not a folder.
    const Outcome notFolder = ImportInto(a_.File(kEventFileName), {files_.File("none.ics"), false});
    EXPECT_EQ(notFolder.status, 1);
    EXPECT_EQ(notFolder.err,
              "tallimo: the data directory " + a_.File(kEventFileName) + " is not a folder\n");
}

// The exit status tells all taken (0), some refused (3) and nothing done (1); a dry run
// says the same and writes nothing; "-" reads the given stream.
TEST_F(CalendarCommandsTest, ImportStatusesDryRunAndStandardInput) {
    const std::string event =
        "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20240109\r\nSUMMARY:Tea\r\nEND:VEVENT\r\n";
    // No VTIMEZONE defines "Nowhere", so this event is refused on whatever system the test runs.
    const std::string timed =
        "BEGIN:VEVENT\r\nUID:b\r\nDTSTART;TZID=Nowhere:20240109T100000\r\nSUMMARY:Call\r\n"
        "END:VEVENT\r\n";
    // Kept apart from the events and the end line, so that cases can cut a calendar short or write
    // it out twice.
    const std::string start = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    const std::string end = "END:VCALENDAR\r\n";
    // Repeats and refusals are counted apart. In the case of a UID already taken, the second "Tea"
    // falls on 10 January instead of 9 January, so it is refused; the four further copies of
    // "Call" say the same as the first and are merely left out. That gives 2 not imported and 4
    // repeats. A calendar that just repeats itself keeps status 0.
    const struct {
        const char* name;
        std::string text;
        bool dryRun;
        int status;
        const char* out;
        const char* err;
        // Whether an events file exists afterwards. It is false when nothing was taken, so such an
        // import must not leave an empty file behind.
        bool written;
    } cases[] = {
        {"all taken", start + event + end, false, 0,
         "imported 1 event from standard input (0 already there, 0 not imported)\n", "", true},
        {"some refused", start + event + timed + end, false, 3,
         "imported 1 event from standard input (0 already there, 1 not imported)\n",
         "not imported: \"Call\" (b): starts in a time zone neither the calendar nor this "
         "system knows (Nowhere)\n",
         true},
        {"only refused", start + timed + end, false, 3,
         "imported 0 events from standard input (0 already there, 1 not imported)\n",
         "not imported: \"Call\" (b): starts in a time zone neither the calendar nor this "
         "system knows (Nowhere)\n",
         false},
        {"dry run", start + event + timed + end, true, 3,
         "would import 1 event from standard input (0 already there, 1 not imported)\n",
         "not imported: \"Call\" (b): starts in a time zone neither the calendar nor this "
         "system knows (Nowhere)\n",
         false},
        {"cut short", start + event + "BEGIN:VEVENT\r\nUID:c\r\nSUMMARY:Half", false, 3,
         "imported 1 event from standard input (0 already there, 1 not imported)\n",
         "not imported: \"Half\" (c): is cut short\n"
         "tallimo: standard input is cut short: it ends inside its calendar; the events before the "
         "cut were "
         "read\n",
         true},
        {"not a calendar", "hello\r\n", false, 1, "",
         "tallimo: -: no iCalendar data (no BEGIN:VCALENDAR)\n", false},
        {"to-dos and the like",
         start + event +
             "BEGIN:VTODO\r\nUID:t\r\nEND:VTODO\r\nBEGIN:VTODO\r\nUID:u\r\nEND:VTODO\r\n"
             "BEGIN:VJOURNAL\r\nUID:j\r\nEND:VJOURNAL\r\nBEGIN:VFREEBUSY\r\nEND:VFREEBUSY\r\n" +
             end,
         false, 0,
         "imported 1 event from standard input (0 already there, 0 not imported; 2 to-dos, 1 "
         "journal entry, 1 free/busy block left out)\n",
         "", true},
        {"a calendar written out twice", start + event + end + start + event + end, false, 0,
         "imported 1 event from standard input (0 already there, 0 not imported; 1 event "
         "repeating an earlier one (UID a) left out)\n",
         "", true},
        {"another event under a UID taken",
         start + event + timed +
             "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20240110\r\n"
             "SUMMARY:Tea\r\nEND:VEVENT\r\n" +
             timed + timed + timed + timed + end,
         false, 3,
         "imported 1 event from standard input (0 already there, 2 not imported; 4 events "
         "repeating earlier ones (UID b) left out)\n",
         "not imported: \"Call\" (b): starts in a time zone neither the calendar nor this "
         "system knows (Nowhere)\n"
         "not imported: \"Tea\" (a): has the UID of an earlier event that says otherwise\n",
         true},
        {"alarms and characters",
         start +
             "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20240109\r\nSUMMARY:Tea \xE2\x80\x93 "
             "\xE2\x82\xAC"
             "5\r\nBEGIN:VALARM\r\nTRIGGER:-P1D\r\nEND:VALARM\r\nBEGIN:VALARM\r\n"
             "TRIGGER:-P2D\r\nEND:VALARM\r\nEND:VEVENT\r\n" +
             end,
         false, 0,
         "imported 1 event from standard input (0 already there, 0 not imported; 1 event with "
         "several alarms: the earliest taken; 2 characters code page 437 lacks stored as the "
         "nearest it has)\n",
         "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with no events file, which is what makes the existence check at the end of the
        // loop meaningful.
        TempDirectory data;
        std::istringstream in(c.text);
        calendar_commands::ImportOptions options;
        options.dryRun = c.dryRun;
        // The command reads through this pointer, so the stream has to outlive the import call.
        options.in = &in;
        const Outcome run = Import(data, {"-", false}, options);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(std::filesystem::exists(data.File(kEventFileName)), c.written);
    }
}

// A vdir item of 50 GB (sparse) was read whole and aborted the sync; a FIFO at the name of
// an item's temporary blocked export for ever (the alarm ends the test if it comes back).
TEST_F(CalendarCommandsTest, HostileVdirItemsNeitherAbortNorBlock) {
    a_.Write(kEventFileName,
             "2460341,1,31,2024,1,\"Rent\",\"Work" SEP "3" SEP "Monthly" SEP "\"\r\n");
    const std::string vdir = files_.File("vdir");
    std::filesystem::create_directories(vdir);
    // Opening a FIFO for writing normally waits for a reader, and none ever comes here. The name
    // must match the temporary of the "Rent" event above; the check for the finished item under
    // the same id fails if that name ever changes.
    ASSERT_EQ(::mkfifo((vdir + "/.tallimo-a89ad57c3beec040.ics.tmp").c_str(), 0600), 0);
    ::alarm(20);
    const Outcome exported = Export(a_, {vdir, true});
    ::alarm(0);
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(std::filesystem::exists(vdir + "/tallimo-a89ad57c3beec040.ics"));

    files_.Write("huge.ics", "");
    // Extends the empty file to 50 GiB without writing data blocks. The LL suffix matters, because
    // 50 << 30 does not fit a 32-bit int.
    ASSERT_EQ(::truncate(files_.File("huge.ics").c_str(), 50LL << 30), 0);
    std::filesystem::rename(files_.File("huge.ics"), vdir + "/huge.ics");
    std::ostringstream out, err;
    // Sync passes over the large item, mentions it on the output stream and still returns 0. The
    // import below treats the same item as refused: status 3, with the message on the error
    // stream.
    EXPECT_EQ(calendar_commands::RunSync(a_.Path(), vdir, kNow, out, err), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("huge.ics: is larger than 4 MiB"));
    // Uses the data directory that is still empty, so the exported "Rent" counts as new; in the
    // first one it would already be there.
    const Outcome imported = Import(b_, {vdir, true});
    EXPECT_EQ(imported.status, 3);
    EXPECT_EQ(imported.err, "not imported: \"huge.ics\": is larger than 4 MiB\n");
    EXPECT_THAT(imported.out, HasSubstr("imported 1 event"));
}

TEST_F(CalendarCommandsTest, ExportListsTheEventsItCannotWrite) {
    a_.Write("Tal_Evnt.dat", "2449719,1,1,95,1,\"Short year\",\"None" SEP "1" SEP "Once" SEP
                             "\"\r\n"
                             "2460341,1,31,2024,2,\"Rent\",\"Work" SEP "3" SEP "Monthly" SEP
                             "\"\r\n"
                             "not an event line\r\n");
    std::ostringstream out, err;
    EXPECT_EQ(calendar_commands::RunExport(a_.Path(), {"-", false}, kNow, out, err), 0);
    EXPECT_THAT(out.str(), HasSubstr("SUMMARY:Rent\r\n"));
    EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("Short year")));
    EXPECT_THAT(err.str(), HasSubstr("not exported: \"Short year\": the year 95"));
    EXPECT_THAT(err.str(), HasSubstr("Tal_Evnt.dat:3: skipped"));
}

// Export reads the file as it writes, keeping no records: twins without ids (told apart by
// their places among look-alikes) get the UIDs and day orders of the same file in date
// order, however their lines are spread.
TEST_F(CalendarCommandsTest, ExportTellsTwinsApartInAFileOutOfDateOrder) {
    // All the lines carry number 1, so that field cannot tell the twins apart.
    const std::string rent =
        "2460341,1,31,2024,1,\"Rent\",\"Work" SEP "3" SEP "Monthly" SEP "\"\r\n";
    const std::string anna =
        "2444370,5,10,1980,1,\"Anna's birthday\",\"Birthday" SEP "7" SEP "Yearly" SEP "\"\r\n";
    auto exported = [&](const std::string& file) {
        TempDirectory data;
        data.Write("Tal_Evnt.dat", file);
        std::ostringstream out, err;
        EXPECT_EQ(RunExport(data.Path(), {"-", false}, kNow, out, err), 0) << err.str();
        // A multiset ignores the order in which events are written but keeps duplicates, so a UID
        // given twice would still show up in the comparison.
        std::multiset<std::string> lines;
        std::istringstream text(out.str());
        for (std::string line; std::getline(text, line);) {
            if (line.starts_with("UID:") || line.starts_with("X-TALLIMO-DAY-ORDER")) {
                lines.insert(line);
            }
        }
        return lines;
    };
    const std::multiset<std::string> ordered = exported(anna + rent + rent);
    // Three different UIDs and the day order of the second twin make four distinct lines.
    EXPECT_EQ(std::set<std::string>(ordered.begin(), ordered.end()).size(), 4u);
    // The text is split at the line feed, so the carriage return stays at the end of each line.
    EXPECT_EQ(ordered.count("X-TALLIMO-DAY-ORDER:2\r"), 1u);
    // Here an event of an earlier date stands between the twins.
    EXPECT_EQ(exported(rent + anna + rent), ordered);
}

}  // namespace
}  // namespace tallimo::calendar_commands
