#include "command_line/calendar_subcommands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/event_file.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo::command {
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
    std::ofstream(data + "/" + "Tal_Evnt.dat", std::ios::binary)
        << test::EventLine({2460341, 1, 31, 2024, 1, "Rent", "Work", "3", "Monthly"});
    const std::string other = home.Path() + "/other";
    std::filesystem::create_directories(other);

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::ostringstream out, err;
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
    EXPECT_EQ(test::WithoutEventIds(ReadFile(other + "/" + "Tal_Evnt.dat")),
              test::WithoutEventIds(ReadFile(data + "/" + "Tal_Evnt.dat")));
}

}  // namespace
}  // namespace tallimo::command
