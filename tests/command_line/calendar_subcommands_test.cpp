/*
 * Drives the export, import and sync commands through RunTallimo against real files in a temporary
 * home directory. Each case builds its own CommandContext, whose map replaces the user's
 * environment and whose streams catch the output. The cases of one test share their directories,
 * so order matters: a later command reads what an earlier one wrote. One test takes an event out
 * and into a second data directory, the other checks which files an import creates.
 */
#include "command_line/calendar_subcommands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/event_file.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo::command_line {
namespace {

using tallimo::testing::TempDirectory;
using ::testing::HasSubstr;

using tallimo::testing::ReadFile;

// How the words after export, import and sync are taken: the calendar file or --vdir, then
// the data directory, which defaults to the one of the calendar.
TEST(CalendarSubcommands, ArgumentsAndDefaults) {
    TempDirectory home;
    const std::string data = home.Path() + "/xdg/tallimo";
    std::filesystem::create_directories(data);
    // The temporary stream closes at the end of this statement, so the event is on disk before the
    // first export reads it.
    std::ofstream(data + "/" + "Tal_Evnt.dat", std::ios::binary)
        << test::EventLine({2460341, 1, 31, 2024, 1, "Rent", "Work", "3", "Monthly"});
    const std::string other = home.Path() + "/other";
    std::filesystem::create_directories(other);

    // The rows run from top to bottom on the same files. The first export makes the a.ics that the
    // first import reads, and by the vdir import that event is already in the other directory,
    // hence 0 events. Status 2 marks a line that is refused, 1 a well-formed line whose work
    // fails, as with the absent none.ics.
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {{"export", home.File("a.ics")}, 0, "exported 1 event to", ""},
        {{"export", "--vdir", home.File("v")}, 0, "exported 1 event ", ""},
        {{"import", home.File("a.ics"), other}, 0, "imported 1 event ", ""},
        {{"import", "--vdir", home.File("v"), other}, 0, "imported 0 events", ""},
        {{"sync", "--vdir", home.File("v"), other}, 0, "synced with", ""},
        {{"export"}, 2, "", "name a calendar file or --vdir DIR"},
        {{"import", "--vdir", home.File("v"), other, "extra"}, 2, "", "unexpected argument extra"},
        {{"sync", other}, 2, "", "--vdir DIR is needed"},
        {{"sync", "--vdir"}, 2, "", "tallimo sync"},
        {{"import", home.File("none.ics")}, 1, "", "none.ics"},
        // an empty --vdir is no vdir, and never the file after it
        {{"export", "--vdir", "", home.File("a.ics")}, 2, "", "--vdir needs a folder"},
        {{"import", "--vdir", "", other}, 2, "", "--vdir needs a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::ostringstream out, err;
        // The successful exports name no data directory, so XDG_DATA_HOME must lead them to the
        // one filled above.
        CommandContext context{{{"XDG_DATA_HOME", home.Path() + "/xdg"}, {"HOME", home.Path()}},
                               "",
                               "",
                               &out,
                               &err,
                               {}};
        EXPECT_EQ(RunTallimo(c.arguments, ICalendarProgramSubcommands(), context), c.status)
            << err.str();
        EXPECT_THAT(out.str(), HasSubstr(c.out));
        EXPECT_THAT(err.str(), HasSubstr(c.err));
    }
    // Checked after the loop because the rows above fill the second directory. Ids are left out,
    // so this compares the rest of the event.
    EXPECT_EQ(test::WithoutEventIds(ReadFile(other + "/" + "Tal_Evnt.dat")),
              test::WithoutEventIds(ReadFile(data + "/" + "Tal_Evnt.dat")));
}

// An import into a directory not set up yet (the default one, made on the way, or an empty
// one) sets it up as the launcher's first run does; a dry run touches nothing.
TEST(CalendarSubcommands, ImportSetsUpANewDataDirectoryCompletely) {
    TempDirectory home;
    home.Write("in.ics",
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\n"
               "DTSTART;VALUE=DATE:20240109\r\nSUMMARY:Tea\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const char* source = std::getenv("TALLIMO_SOURCE_DIR");
    // Stops the test here, since building a std::string from a null pointer below would be
    // undefined.
    ASSERT_NE(source, nullptr);
    const std::string defaulted = home.Path() + "/xdg/tallimo";
    const std::string given = home.Path() + "/given";
    std::filesystem::create_directories(given);
    // The dry run must come first: it shares the default directory with the next row, whose files
    // would otherwise already exist.
    const struct {
        std::vector<std::string> arguments;
        std::string directory;
        bool setUp;
    } cases[] = {
        {{"import", "--dry-run", home.File("in.ics")}, defaulted, false},
        {{"import", home.File("in.ics")}, defaulted, true},
        {{"import", home.File("in.ics"), given}, given, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::ostringstream out, err;
        CommandContext context;
        context.environment = {{"XDG_DATA_HOME", home.Path() + "/xdg"}, {"HOME", home.Path()}};
        context.sourceDataDirectory = std::string(source) + "/data";
        context.out = &out;
        context.err = &err;
        EXPECT_EQ(RunTallimo(c.arguments, ICalendarProgramSubcommands(), context), 0) << err.str();
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(std::filesystem::exists(c.directory + "/Tal_Opt.dat"), c.setUp);
        EXPECT_EQ(std::filesystem::exists(c.directory + "/" + kEventFileName), c.setUp);
        if (c.setUp) {
            // The options file opens with its own directory, a closing slash and CRLF.
            EXPECT_THAT(ReadFile(c.directory + "/Tal_Opt.dat"),
                        ::testing::StartsWith(c.directory + "/\r\n"));
        }
    }
}

}  // namespace
}  // namespace tallimo::command_line
