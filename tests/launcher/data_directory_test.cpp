/*
 * Checks which data directory is chosen and how it is made ready. DefaultDataDirectory is fed
 * plain maps instead of the process environment, so each case states all the variables it depends
 * on. PrepareDataDirectory runs against temporary directories, and its results are compared with
 * what then exists on disk.
 */
#include "launcher/data_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/temp_directory.h"

namespace tallimo::launcher {
namespace {

using tallimo::testing::TempDirectory;
using ::testing::HasSubstr;

TEST(DefaultDataDirectoryTest, FollowsTheBaseDirectoryRules) {
    struct Case {
        std::map<std::string, std::string> environment;
        const char* expected;  // nullptr: a failure
    };
    // A relative XDG_DATA_HOME is passed over in favour of HOME, a trailing slash does not end up
    // doubled in the result, and with neither variable there is no default at all.
    for (const Case& c : {
             Case{{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/ann"}}, "/x/data/tallimo"},
             Case{{{"XDG_DATA_HOME", "/x/data/"}}, "/x/data/tallimo"},
             Case{{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/ann"}},
                  "/home/ann/.local/share/tallimo"},
             Case{{{"XDG_DATA_HOME", ""}, {"HOME", "/home/ann/"}},
                  "/home/ann/.local/share/tallimo"},
             Case{{{"HOME", "/home/ann"}}, "/home/ann/.local/share/tallimo"},
             Case{{}, nullptr},
         }) {
        const auto result = DefaultDataDirectory(c.environment);
        if (c.expected == nullptr) {
            EXPECT_FALSE(result.Ok());
        } else {
            ASSERT_TRUE(result.Ok()) << result.Error();
            EXPECT_EQ(*result, c.expected);
        }
    }
}

TEST(PrepareDataDirectoryTest, CreatesAMissingDirectoryAndItsParents) {
    TempDirectory home;
    // With no directory given, the environment decides; all three levels below HOME are missing at
    // this point.
    const auto made = PrepareDataDirectory(std::nullopt, {{"HOME", home.Path()}});
    ASSERT_TRUE(made.Ok()) << made.Error();
    EXPECT_EQ(*made, home.Path() + "/.local/share/tallimo");
    EXPECT_TRUE(std::filesystem::is_directory(*made));

    // A given directory needs no environment, and its trailing slashes are gone from the result.
    const auto given = PrepareDataDirectory(home.Prefix() + "cal//", {});
    ASSERT_TRUE(given.Ok()) << given.Error();
    EXPECT_EQ(*given, home.Path() + "/cal");
    EXPECT_TRUE(std::filesystem::is_directory(*given));

    // A regular file in the directory's place is a failure.
    home.Write("file", "x");
    EXPECT_FALSE(PrepareDataDirectory(home.File("file"), {}).Ok());
}

// Line 1 of the options file names the data directory: a name it cannot hold would split
// the file and have the calendar write beside the directory.
TEST(PrepareDataDirectoryTest, RefusesANameTheOptionsFileCannotHoldAndWritesNothing) {
    TempDirectory home;
    for (const char* name : {"cal\nline2", "cal\r", "\ncal"}) {
        const std::string given = home.Prefix() + name;
        const auto made = PrepareDataDirectory(given, {});
        ASSERT_FALSE(made.Ok()) << given;
        EXPECT_THAT(made.Error(), HasSubstr("line break"));
        // The error quotes the refused name, so the name's own line breaks must not come through
        // into the message.
        EXPECT_EQ(made.Error().find_first_of("\r\n"), std::string::npos) << made.Error();
        EXPECT_EQ(home.Listing(), "");
    }
    // The same rule holds for a name that comes from the environment.
    const auto fromEnvironment =
        PrepareDataDirectory(std::nullopt, {{"XDG_DATA_HOME", home.Prefix() + "a\nb"}});
    EXPECT_FALSE(fromEnvironment.Ok());
    EXPECT_EQ(home.Listing(), "");
}

}  // namespace
}  // namespace tallimo::launcher
