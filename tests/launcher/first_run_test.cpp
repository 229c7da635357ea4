/*
 * Checks the first start, when shipped files are copied into the data directory, and the later
 * upkeep of the directory line in the options file. InstallShippedFiles searches a list of shipped
 * directories and writes the options file with the data directory in its first line, unless an
 * options file is already there. Two tests use the real files of the source tree, so they need
 * TALLIMO_SOURCE_DIR in the environment. The remaining tests cover KeepDirectoryLineInStep and the
 * order in which shipped directories are searched.
 */
#include "launcher/first_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/options_file.h"
#include "platform/files.h"
#include "support/temp_directory.h"

namespace tallimo::launcher {
namespace {

using tallimo::testing::TempDirectory;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class InstallTest : public ::testing::Test {
  protected:
    TempDirectory data;
    TempDirectory shipped;
    TempDirectory otherShipped;
    const std::string options =
        "\r\n\r\n\r\n\r\n-1 \r\n 0 \r\n 0 \r\n-1 \r\n 0 \r\n 0 \r\n 0 \r\n"
        "-1 \r\n 0 \r\n 0 \r\n-1 \r\n 0 \r\n-1 \r\n 0 \r\n";
    // Holds a control byte and a byte above 0x7F, so a copy that converts text or character sets
    // would show up as a difference.
    const std::string help = "Contents\r\n\x01 topic text \xAD\r\n";
};

TEST_F(InstallTest, FirstRunInstallsTheOptionsWithTheDirectoryAndTheHelpFile) {
    shipped.Write("Tal_Opt.dat", options);
    shipped.Write("Tal_Help.DOS", help);
    // The first directory listed is empty, so the search has to move on to the second.
    const auto result = InstallShippedFiles(data.Path(), {otherShipped.Path(), shipped.Path()});
    ASSERT_TRUE(result.Ok()) << result.Error();
    EXPECT_EQ(*result, InstallOutcome::Installed);
    EXPECT_EQ(data.Read("Tal_Opt.dat"), data.Prefix() + options);
    EXPECT_EQ(data.Read("Tal_Help.DOS"), help);
}

TEST_F(InstallTest, AnInstalledDirectoryIsLeftAlone) {
    shipped.Write("Tal_Opt.dat", options);
    shipped.Write("Tal_Help.DOS", help);
    // The options file is present under an upper-case name only; it must still count as installed,
    // or a second one would appear beside it.
    data.Write("TAL_OPT.DAT", "/old/\r\nHELP\r\n");
    const auto result = InstallShippedFiles(data.Path(), {shipped.Path()});
    ASSERT_TRUE(result.Ok()) << result.Error();
    EXPECT_EQ(*result, InstallOutcome::AlreadyInstalled);
    EXPECT_EQ(data.Read("TAL_OPT.DAT"), "/old/\r\nHELP\r\n");
    EXPECT_FALSE(data.Exists("Tal_Opt.dat"));
    EXPECT_FALSE(data.Exists("Tal_Help.DOS"));
}

TEST_F(InstallTest, KeepsAHelpFileTheUserHasAndInstallsWithoutOneShipped) {
    shipped.Write("Tal_Opt.dat", options);
    // Again a different letter case: the user's help file stays, and no second copy under the
    // shipped spelling may join it.
    data.Write("tal_help.dos", "mine");
    const auto result = InstallShippedFiles(data.Path(), {shipped.Path()});
    ASSERT_TRUE(result.Ok()) << result.Error();
    EXPECT_EQ(data.Read("Tal_Opt.dat"), data.Prefix() + options);
    EXPECT_EQ(data.Read("tal_help.dos"), "mine");
    EXPECT_FALSE(data.Exists("Tal_Help.DOS"));
}

TEST_F(InstallTest, NothingShippedIsAnErrorThatSaysWhereItLooked) {
    const auto result = InstallShippedFiles(data.Path(), {shipped.Path(), otherShipped.Path()});
    ASSERT_FALSE(result.Ok());
    EXPECT_THAT(result.Error(), HasSubstr("Tal_Opt.dat"));
    EXPECT_THAT(result.Error(), HasSubstr(shipped.Path()));
    EXPECT_THAT(result.Error(), HasSubstr(otherShipped.Path()));
    EXPECT_FALSE(data.Exists("Tal_Opt.dat"));
}

TEST_F(InstallTest, TheShippedHelpFileOfTheSourceTreeIsCopiedUnchanged) {
    const char* source = std::getenv("TALLIMO_SOURCE_DIR");
    // Stops the test here, since building a std::string from a null pointer is undefined
    // behaviour.
    ASSERT_NE(source, nullptr);
    const auto result = InstallShippedFiles(data.Path(), {std::string(source) + "/data"});
    ASSERT_TRUE(result.Ok()) << result.Error();
    const auto shippedHelp = tallimo::ReadWholeFile(std::string(source) + "/data/Tal_Help.DOS");
    ASSERT_TRUE(shippedHelp.Ok()) << shippedHelp.Error();
    EXPECT_EQ(data.Read("Tal_Help.DOS"), *shippedHelp);
}

TEST_F(InstallTest, TheShippedOptionsFileOfTheSourceTreeInstallsWithItsDirectory) {
    const char* source = std::getenv("TALLIMO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const auto result = InstallShippedFiles(data.Path(), {std::string(source) + "/data"});
    ASSERT_TRUE(result.Ok()) << result.Error();
    const auto head = ReadOptionsHead(data.Prefix());
    ASSERT_TRUE(head.Ok()) << head.Error();
    EXPECT_EQ(head->dataDirectory, data.Prefix());
    EXPECT_EQ(head->commandWord, "");
    // Reads the installed file back through the regular loader, which shows that the added
    // directory line left the settings below it in their places.
    const auto loaded = LoadOptions(data.Prefix());
    ASSERT_TRUE(loaded.Ok()) << loaded.Error();
    EXPECT_EQ(loaded->settings, OptionSettings{});  // the Options window's initial values
}

TEST(KeepDirectoryLineInStepTest, RewritesOnlyALineThatNamesAnotherDirectory) {
    TempDirectory data;
    const std::string rest = "OPTIONS\r\n12-21-2026\r\n\r\n-1 \r\n 0 \r\n";
    struct Case {
        std::string file;
        std::string after;
    };
    for (const Case& c : {
             Case{data.Prefix() + "\r\n" + rest, data.Prefix() + "\r\n" + rest},  // untouched
             Case{"/old/place/\r\n" + rest, data.Prefix() + "\r\n" + rest},
             Case{"/old/place/\r\nHELP\r\n", "/old/place/\r\nHELP\r\n"},  // too short
         }) {
        data.Write("Tal_Opt.dat", c.file);
        EXPECT_TRUE(KeepDirectoryLineInStep(data.Path()).Ok());
        EXPECT_EQ(data.Read("Tal_Opt.dat"), c.after);
    }
    // Without an options file the call still succeeds and must not create one.
    std::filesystem::remove(data.File("Tal_Opt.dat"));
    EXPECT_TRUE(KeepDirectoryLineInStep(data.Path()).Ok());
    EXPECT_FALSE(data.Exists("Tal_Opt.dat"));
}

TEST(ShippedDataDirectoriesTest, PrefixShareFirstThenTheSourceTree) {
    // The share directory is a sibling of the program directory: "/usr/local/bin" leads to
    // "/usr/local/share/tallimo-defaults". If no source tree directory is given, the list has that
    // one entry.
    EXPECT_THAT(ShippedDataDirectories("/usr/local/bin", "/src/tallimo/data"),
                ElementsAre("/usr/local/share/tallimo-defaults", "/src/tallimo/data"));
    EXPECT_THAT(ShippedDataDirectories("/opt/t/bin", ""),
                ElementsAre("/opt/t/share/tallimo-defaults"));
}

}  // namespace
}  // namespace tallimo::launcher
