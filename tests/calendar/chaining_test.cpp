/*
 * Checks how the calendar hands over to the notice program through two files: the options file,
 * which carries a word and two dates, and a small batch file. The plain tests call the two writers
 * directly. The ChainCommandTest tests run whole commands, which end by throwing ProgramExit; the
 * fixture catches it, so files and screen can be examined afterwards. The commands save the
 * options first and write the batch file second, so a failed batch file means a second save that
 * takes the word back. Files live in a TempDirectory, whose Prefix() goes in front of their names.
 */
#include "calendar/chaining.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "calendar/screen/screen.h"
#include "common/list_input.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "platform/program_exit.h"
#include "support/screen_text.h"
#include "support/temp_directory.h"

namespace tallimo::calendar {
namespace {

using tallimo::testing::TempDirectory;
using ::testing::HasSubstr;

// An options file as the notice program writes it: 18 lines, values with their blanks.
std::string NoticeOptions(const std::string& directory, const std::string& word) {
    // The fourth line is empty, so a test can tell whether the selected date was filled in. The
    // fourteen numbers from the fifth line on have blanks around them, which a save strips; their
    // presence therefore shows that a file was not rewritten.
    return directory + "\r\n" + word +
           "\r\n12-21-2026\r\n\r\n-1 \r\n 0 \r\n 0 \r\n 0 \r\n-1 \r\n 1 \r\n 0 \r\n 0 \r\n"
           "-1 \r\n 1 \r\n-1 \r\n 0 \r\n 0 \r\n-1 \r\n";
}

// Copies the lines into strings of their own, so the result stays valid when the argument is a
// temporary such as data.Read(...). Line ends are dropped, so tests that care about them compare
// the raw bytes instead.
std::vector<std::string> Lines(std::string_view bytes) {
    std::vector<std::string> lines;
    for (const auto line : SplitLines(bytes)) {
        lines.emplace_back(line);
    }
    return lines;
}

TEST(ChainBatchTest, BothFormsByteForByte) {
    struct Case {
        ChainForm form;
        std::string bytes;
    };
    TempDirectory data;
    for (const Case& c : {
             Case{ChainForm::Chain,
                  "echo off\r\nTal_Sys.exe " + data.Prefix() + "\r\nTallimo.bat\r\n"},
             Case{ChainForm::Quit, "\r\n"},
         }) {
        // The same bytes are expected from the function that builds the text and from the file, so
        // a line-end conversion while writing would show up.
        EXPECT_EQ(ChainBatchText(c.form, data.Prefix()), c.bytes);
        ASSERT_TRUE(WriteChainBatch(c.form, data.Prefix()).Ok());
        EXPECT_EQ(data.Read("Tal_Temp.bat"), c.bytes);
    }
    // The second round wrote over the file of the first; a left-over temporary would appear in
    // this listing as a second name.
    EXPECT_EQ(data.Listing(), "Tal_Temp.bat ");
}

TEST(ChainBatchTest, ReplacesAnyLetterCaseAndIsWritableOnlyByItsOwner) {
    TempDirectory data;
    // The old file differs in letter case, content and permissions from what is to be written, so
    // a reused or duplicated file is noticed.
    data.Write("TAL_TEMP.BAT", "echo off\r\nformat c:\r\n");
    ::chmod(data.File("TAL_TEMP.BAT").c_str(), 0666);
    // Under mask 002 a file created with 0666 comes out as 0664, still writable by the group, so
    // the mode check below passes only if the writer restricts the mode itself. The mask belongs
    // to the whole process and is put back before the first ASSERT, which may leave the test.
    const mode_t oldMask = ::umask(002);
    const Status written = WriteChainBatch(ChainForm::Quit, data.Prefix());
    ::umask(oldMask);
    ASSERT_TRUE(written.Ok()) << written.Error();
    // One name, in its old spelling: the existing file was found regardless of case and replaced.
    EXPECT_EQ(data.Listing(), "TAL_TEMP.BAT ");
    EXPECT_EQ(data.Read("TAL_TEMP.BAT"), "\r\n");
    struct stat facts {};
    ASSERT_EQ(::stat(data.File("TAL_TEMP.BAT").c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & (S_IWGRP | S_IWOTH), 0u);
}

TEST(ChainBatchTest, AMissingDirectoryIsAFailure) {
    TempDirectory data;
    const Status written = WriteChainBatch(ChainForm::Quit, data.Prefix() + "gone/");
    EXPECT_FALSE(written.Ok());
    // The message has to name the file, because it is what the user gets to see when a command
    // fails.
    EXPECT_THAT(written.Error(), HasSubstr("Tal_Temp.bat"));
}

TEST(SaveOptionsTest, KeepsEighteenLinesAndLeavesNoTemporary) {
    TempDirectory data;
    data.Write("Tal_Opt.dat", NoticeOptions(data.Prefix(), ""));
    const OptionsHead head{data.Prefix(), "OPTIONS", "12-21-2026", "1-6-1995"};
    const Status saved = SaveOptions(head);
    ASSERT_TRUE(saved.Ok()) << saved.Error();
    const auto lines = Lines(data.Read("Tal_Opt.dat"));
    ASSERT_EQ(lines.size(), 18u) << data.Read("Tal_Opt.dat");
    // The first four lines come from head, in the order of its fields; the remaining fourteen are
    // carried over from the old file.
    EXPECT_EQ(lines[0], data.Prefix());
    EXPECT_EQ(lines[1], "OPTIONS");
    EXPECT_EQ(lines[2], "12-21-2026");
    EXPECT_EQ(lines[3], "1-6-1995");
    // The copied values keep their numbers and lose their blanks.
    const std::vector<std::string> values = {"-1", "0",  "0", "0",  "-1", "1", "0",
                                             "0",  "-1", "1", "-1", "0",  "0", "-1"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()), values);
    // Compares the bytes after the directory, whose name differs from run to run. This catches
    // wrong line ends and a missing last one, which Lines would hide.
    EXPECT_EQ(data.Read("Tal_Opt.dat").substr(data.Prefix().size()),
              "\r\nOPTIONS\r\n12-21-2026\r\n1-6-1995\r\n-1\r\n0\r\n0\r\n0\r\n-1\r\n1\r\n0\r\n0"
              "\r\n-1\r\n1\r\n-1\r\n0\r\n0\r\n-1\r\n");
    EXPECT_FALSE(data.Exists("Tal_Opt.tmp"));

    // A second save reads back its own output unchanged.
    const std::string first = data.Read("Tal_Opt.dat");
    ASSERT_TRUE(SaveOptions(head).Ok());
    EXPECT_EQ(data.Read("Tal_Opt.dat"), first);
}

TEST(SaveOptionsTest, AMissingOptionsFileIsNotCreated) {
    TempDirectory data;
    const Status saved = SaveOptions({data.Prefix(), "HELP", "", ""});
    ASSERT_FALSE(saved.Ok());
    // A save needs the old file for the fourteen values it copies, so a missing one is reported as
    // its own kind of problem and no file with invented values appears.
    EXPECT_EQ(ProblemOf(saved.GetFailure()), OptionsProblem::NotFound);
    EXPECT_FALSE(data.Exists("Tal_Opt.dat"));
    EXPECT_FALSE(data.Exists("Tal_Opt.tmp"));
}

class ChainCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitScreen(ctx, platform);
        head = {data.Prefix(), "", "12-21-2026", "12-22-2026"};
        // Something on the screen that the commands must paint over.
        platform.Screen().PutText(10, 10, "month view", 0x1F);
    }

    // Runs the command and gives the ProgramExit it ends with.
    template <typename Command>
    ProgramExit Ending(Command command) {
        // A command that returns normally is a test failure, but a non-fatal one: the caller
        // receives a default ProgramExit and its other checks still run.
        try {
            command();
        } catch (const ProgramExit& exit) {
            return exit;
        }
        ADD_FAILURE() << "the command did not end the program";
        return {};
    }

    bool ScreenIsOnly(unsigned char character, unsigned char attribute) {
        for (int row = 0; row < TextScreen::kRows; ++row) {
            for (int column = 0; column < TextScreen::kColumns; ++column) {
                const Cell cell = platform.Screen().At(row, column);
                if (cell.character != character || cell.attribute != attribute) {
                    return false;
                }
            }
        }
        return true;
    }

    TempDirectory data;
    HeadlessPlatform platform;
    ScreenContext ctx;
    OptionsHead head;
};

TEST_F(ChainCommandTest, OptionsAndHelpLeaveTheWordAndTheChainingBatchAndShowOnlyTheDesktop) {
    for (const std::string_view word : {"OPTIONS", "HELP"}) {
        SCOPED_TRACE(word);
        // Written anew for both words, so that the second round does not start with the word of
        // the first.
        data.Write("Tal_Opt.dat", NoticeOptions(data.Prefix(), ""));
        const ProgramExit exit = Ending([&] { ChainToNoticeProgram(ctx, head, word); });
        EXPECT_EQ(exit.status, 0);
        EXPECT_EQ(Lines(data.Read("Tal_Opt.dat"))[1], word);
        EXPECT_EQ(data.Read("Tal_Temp.bat"),
                  "echo off\r\nTal_Sys.exe " + data.Prefix() + "\r\nTallimo.bat\r\n");
        // Pattern character 177 in black on light grey over the whole screen also proves that the
        // text put there by SetUp is gone.
        EXPECT_TRUE(ScreenIsOnly(177, MakeAttribute(0, 7))) << test::ScreenDump(platform.Screen());
        EXPECT_FALSE(data.Exists("Tal_Opt.tmp"));
    }
}

// The restarted calendar opens on selectedDate, so the hand-over leaves the day the user is
// on there, in the notice program's m-d-yyyy form, in place of the one read at start.
TEST_F(ChainCommandTest, OptionsAndHelpHandOverTheSelectedDate) {
    struct Case {
        int month, day, year;
        std::string text;
    };
    // The dates show the form without leading zeros: month 5 gives "5-30-2027" and day 1 gives
    // "12-1-1995". Both differ from the 12-22-2026 in head.
    for (const Case& c : {Case{5, 30, 2027, "5-30-2027"}, Case{12, 1, 1995, "12-1-1995"}}) {
        SCOPED_TRACE(c.text);
        data.Write("Tal_Opt.dat", NoticeOptions(data.Prefix(), ""));
        ctx.month = static_cast<std::int16_t>(c.month);
        ctx.day = static_cast<std::int16_t>(c.day);
        ctx.year = static_cast<std::int16_t>(c.year);
        Ending([&] { ChainToNoticeProgram(ctx, head, "OPTIONS"); });
        const std::vector<std::string> lines = Lines(data.Read("Tal_Opt.dat"));
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[3], c.text);
        EXPECT_EQ(lines[2], "12-21-2026");  // lastShownDate untouched
    }
}

TEST_F(ChainCommandTest, WithoutAnOptionsFileTheProgramEndsWithTheRunFromMessage) {
    const ProgramExit exit = Ending([&] { ChainToNoticeProgram(ctx, head, "OPTIONS"); });
    EXPECT_THAT(exit.message,
                HasSubstr("Please run Tallimo 2.0 from the TALLIMO sub directory..."));
    // Columns 11 to 66 are 56 cells, exactly the length of the message.
    EXPECT_EQ(test::RowText(platform.Screen(), 22, 11, 66),
              "Please run Tallimo 2.0 from the TALLIMO sub directory...");
    EXPECT_EQ(test::RowText(platform.Screen(), 10, 10, 19), "          ");  // cleared
    ASSERT_EQ(platform.Tones().size(), 1u);
    EXPECT_EQ(platform.Tones()[0].frequencyHz, 1200);
    // The options save fails first and ends the command, so the batch file is not reached.
    EXPECT_FALSE(data.Exists("Tal_Temp.bat"));
    EXPECT_FALSE(data.Exists("Tal_Opt.dat"));
}

TEST_F(ChainCommandTest, ABatchFileThatCannotBeWrittenTakesTheWordBack) {
    data.Write("Tal_Opt.dat", NoticeOptions(data.Prefix(), ""));
    // A directory under the batch file's name makes the second step fail after the options file
    // has already received the word.
    std::filesystem::create_directory(data.File("Tal_Temp.bat"));  // cannot be replaced
    const ProgramExit exit = Ending([&] { ChainToNoticeProgram(ctx, head, "HELP"); });
    EXPECT_NE(exit.status, 0);
    EXPECT_THAT(exit.message, HasSubstr("Tal_Temp.bat"));
    EXPECT_EQ(Lines(data.Read("Tal_Opt.dat"))[1], "");
}

// When the word cannot be taken back either, the user is told that it stays.
TEST_F(ChainCommandTest, AWordThatCannotBeTakenBackIsNamedInTheMessage) {
    data.Write("Tal_Opt.dat", NoticeOptions(data.Prefix(), ""));
    std::filesystem::create_directory(data.File("Tal_Temp.bat"));
    int optionsRenames = 0;
    SetFileFaultHook([&](FileStep step, const std::string& path) {
        // Counts renames that touch the options file. The first puts HELP in place and succeeds;
        // the second, which would take it back, fails with EIO. Other steps and files get 0,
        // meaning no fault.
        const bool options = path.find("Tal_Opt") != std::string::npos;
        return step == FileStep::Rename && options && ++optionsRenames == 2 ? EIO : 0;
    });
    const ProgramExit exit = Ending([&] { ChainToNoticeProgram(ctx, head, "HELP"); });
    // Ending has caught the exit, so this line is reached. The hook refers to the local counter
    // and must be removed before that counter goes out of scope.
    SetFileFaultHook(nullptr);
    EXPECT_NE(exit.status, 0);
    EXPECT_THAT(exit.message, HasSubstr("HELP stays in the options file"));
    EXPECT_THAT(exit.message, HasSubstr("Tal_Temp.bat"));
    // The failed rename leaves the earlier file in place, so the word is still there, as the
    // message says.
    EXPECT_EQ(Lines(data.Read("Tal_Opt.dat"))[1], "HELP");
}

TEST_F(ChainCommandTest, QuitWritesTheQuitFormAndLeavesTheOptionsAlone) {
    const std::string options = NoticeOptions(data.Prefix(), "HELP");
    data.Write("Tal_Opt.dat", options);
    // A chaining batch from an earlier hand-over must not survive quitting, or the notice program
    // would be started again.
    data.Write("Tal_Temp.bat", ChainBatchText(ChainForm::Chain, data.Prefix()));
    platform.ShowPointer(true);
    const ProgramExit exit = Ending([&] { QuitCalendar(ctx, head); });
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(data.Read("Tal_Temp.bat"), "\r\n");
    // Equal to the last blank, hence not rewritten: a save would have stripped the blanks around
    // the numbers.
    EXPECT_EQ(data.Read("Tal_Opt.dat"), options);
    EXPECT_TRUE(ScreenIsOnly(' ', MakeAttribute(7, 0))) << test::ScreenDump(platform.Screen());
    EXPECT_FALSE(platform.PointerVisible());
}

}  // namespace
}  // namespace tallimo::calendar
