/*
 * Checks the options file Tal_Opt.dat, which holds four text items (data directory, command word,
 * last shown date, selected date) followed by fourteen setting values, one item to a line. The
 * tests build an OptionsFile or raw bytes, pass them through formatting, saving, parsing or
 * loading, and compare the resulting bytes, fields or error text. Tests that touch the disk work
 * in a TempDirectory of their own. A second route handles the first four items alone as an
 * OptionsHead and copies whatever follows them from the existing file. FileSteps watches for
 * writes through a single hook, so two of them must not be alive at the same time.
 */
#include "common/options_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "support/temp_directory.h"

namespace tallimo {
namespace {

using testing::TempDirectory;

// The shipped initial values, byte for byte: number text (no blank before a minus sign)
// and one blank after.
constexpr std::string_view kInitialValueLines =
    "-1 \r\n 0 \r\n 0 \r\n-1 \r\n 0 \r\n 0 \r\n 0 \r\n-1 \r\n 0 \r\n 0 \r\n-1 \r\n 0 \r\n"
    "-1 \r\n 0 \r\n";

// Settings as unlike the defaults as their groups allow, so a value lost on the way shows up.
// OptUpperCase is 0 in both, because the first group has three buttons and just one of them may be
// selected. A selected option button holds -1 while a ticked check box holds 1.
OptionSettings EveryChoiceTurned() {
    OptionSettings s;
    s.OptAsEntered = 0;
    s.OptUpperCase = 0;
    s.OptLowerCase = -1;
    s.OptLongFormat = 0;
    s.OptShortFormat = -1;
    s.ChkDisplayDate = 1;
    s.ChkDisplayTime = 1;
    s.OptSoundOff = 0;
    s.OptSoundOn = -1;
    s.ChkSoundTodayEvent = 1;
    s.OptExitBannerYes = 0;
    s.OptExitBannerNo = -1;
    s.OptDisplayBootUp = 0;
    s.OptDisplayOnceADay = -1;
    return s;
}

// Joins the items with CR LF after each one, the last included. An empty item gives a blank line,
// so Lines({"", ""}) is two line ends and counts as two items when parsed.
std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string bytes;
    for (const auto line : lines) {
        bytes += std::string(line) + "\r\n";
    }
    return bytes;
}

TEST(OptionsFile, SaveWritesTheEighteenLinesByteForByte) {
    TempDirectory directory;
    // The old content has to vanish completely: the comparison below covers the whole file, so
    // leftover bytes would fail it.
    directory.Write("Tal_Opt.dat", "old");
    OptionsFile options;
    options.dataDirectory = directory.Prefix();
    options.commandWord = "OPTIONS";
    // The two dates are spelled differently on purpose: the text must come out as given, neither
    // padded nor stripped of zeros.
    options.lastShownDate = "01-06-1995";
    options.selectedDate = "1-6-1995";
    ASSERT_TRUE(SaveOptions(options));
    EXPECT_EQ(directory.Read("Tal_Opt.dat"), directory.Prefix() +
                                                 "\r\nOPTIONS\r\n01-06-1995\r\n1-6-1995\r\n" +
                                                 std::string(kInitialValueLines));
    options.settings = EveryChoiceTurned();
    // The 10 is the length of "1-6-1995\r\n", eight characters and two line end bytes, so the
    // substring starts at the first setting. The search cannot stop early at the last shown date,
    // since "01-06-1995" does not contain "1-6-1995".
    EXPECT_EQ(FormatOptions(options).substr(FormatOptions(options).find("1-6-1995\r\n") + 10),
              " 0 \r\n 0 \r\n-1 \r\n 0 \r\n-1 \r\n 1 \r\n 1 \r\n 0 \r\n-1 \r\n 1 \r\n 0 \r\n"
              "-1 \r\n 0 \r\n-1 \r\n");
}

TEST(OptionsFile, SaveThenLoadGivesTheSameItems) {
    // The data directory is left empty here because each case gets a fresh temporary directory,
    // whose prefix is filled in inside the loop. The middle cases of text include a lower-case
    // command word and an unpadded date, which must not be normalised.
    const OptionsFile cases[] = {
        {"", "", "", "", OptionSettings{}},
        {"", "HELP", "12-31-2078", "", EveryChoiceTurned()},
        {"", "options", "01-06-1995", "10-9-2003", EveryChoiceTurned()},
    };
    // Taken by value, as the loop body changes the data directory of an entry in a const array.
    for (OptionsFile options : cases) {
        TempDirectory directory;
        directory.Write("Tal_Opt.dat", "old");
        options.dataDirectory = directory.Prefix();
        const Status saved = SaveOptions(options);
        ASSERT_TRUE(saved) << saved.Error();
        const auto loaded = LoadOptions(directory.Prefix());
        ASSERT_TRUE(loaded) << loaded.Error();
        EXPECT_EQ(*loaded, options);
        // The listing puts a blank after each name. It proves that the save leaves its lock file
        // behind and no temporary file.
        EXPECT_EQ(directory.Listing(), std::string(".tallimo.lock") + " Tal_Opt.dat ");
    }
}

// The steps of every replacement or removal while it lives.
class FileSteps {
  public:
    FileSteps() {
        // The hook only records; its result 0 lets the step go on, as the saves made under it
        // succeed.
        SetFileFaultHook([this](FileStep step, const std::string&) {
            steps_.push_back(step);
            return 0;
        });
    }
    // The hook holds this object's address, so it has to be removed before the vector goes away;
    // otherwise the next file step would write into a dead object.
    ~FileSteps() { SetFileFaultHook(nullptr); }
    // A copy would not be the object the hook points to, and its destructor would remove the hook
    // while the original still relies on it.
    FileSteps(const FileSteps&) = delete;
    FileSteps& operator=(const FileSteps&) = delete;
    bool Any() const { return !steps_.empty(); }

  private:
    std::vector<FileStep> steps_;
};

// A save that would write the bytes the file holds already writes nothing: the file keeps
// its modification time, and no lock file appears. Any change, in the head or a setting, is
// still written, and so is line 1 when it names another directory.
TEST(OptionsFile, ASaveThatChangesNothingWritesNothing) {
    // Far enough back that a rewrite cannot end up with the same modification time, however coarse
    // the clock of the file system is.
    const auto longAgo =
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    // The change is a plain function pointer, so the lambdas in the table must not capture
    // anything.
    struct Case {
        const char* what;
        void (*change)(OptionsFile&);
        bool written;
    };
    const Case cases[] = {
        {"nothing", [](OptionsFile&) {}, false},
        {"the last shown date", [](OptionsFile& o) { o.lastShownDate = "12-23-2026"; }, true},
        {"a setting", [](OptionsFile& o) { o.settings = EveryChoiceTurned(); }, true},
        {"the command word", [](OptionsFile& o) { o.commandWord = "HELP"; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory directory;
        // The options that produce the starting file are the same ones later passed to the save,
        // so apart from the case's own change the bytes match exactly.
        OptionsFile options{directory.Prefix(), "", "12-22-2026", "", OptionSettings{}};
        directory.Write("Tal_Opt.dat", FormatOptions(options));
        // Must come after the write, which itself sets the modification time to now.
        std::filesystem::last_write_time(directory.File("Tal_Opt.dat"), longAgo);
        c.change(options);
        Status saved;
        bool stepped = false;
        {
            // The inner scope ends the watching as soon as the save is done; the result and the
            // flag are declared outside it so that they outlive the watcher.
            FileSteps steps;
            saved = SaveOptions(options);
            stepped = steps.Any();
        }
        ASSERT_TRUE(saved) << saved.Error();
        EXPECT_EQ(stepped, c.written);
        EXPECT_EQ(directory.Read("Tal_Opt.dat"), FormatOptions(options));
        // Both sides are booleans: the old time must survive exactly when nothing was written.
        // This catches a rewrite with identical bytes, which comparing the content cannot reveal.
        EXPECT_EQ(std::filesystem::last_write_time(directory.File("Tal_Opt.dat")) == longAgo,
                  !c.written);
        EXPECT_EQ(directory.Exists(".tallimo.lock"), c.written);
    }
    // Line 1 written by another directory's name is brought up to date.
    TempDirectory directory;
    OptionsFile options{directory.Prefix(), "", "", "", OptionSettings{}};
    OptionsFile elsewhere = options;
    elsewhere.dataDirectory = "/elsewhere/";
    directory.Write("Tal_Opt.dat", FormatOptions(elsewhere));
    ASSERT_TRUE(SaveOptions(options));
    EXPECT_EQ(directory.Read("Tal_Opt.dat"), FormatOptions(options));
}

// The stored directory may be stale, for instance after the data was copied from another machine.
// The load therefore reports the prefix under which it found the file, here the temporary
// directory and not C:\TAL_DOS\.
TEST(OptionsFile, LoadIgnoresLineOneAndTakesThePrefixThatWorked) {
    TempDirectory directory;
    directory.Write("Tal_Opt.dat",
                    Lines({"C:\\TAL_DOS\\", "", "", ""}) + std::string(kInitialValueLines));
    const auto loaded = LoadOptions(directory.Prefix());
    ASSERT_TRUE(loaded) << loaded.Error();
    EXPECT_EQ(loaded->dataDirectory, directory.Prefix());
    EXPECT_EQ(loaded->settings, OptionSettings{});
}

// Reading turns any nonzero number into the set value of its control: "5" for OptShortFormat
// becomes -1 and "-1" for ChkDisplayDate becomes 1. Blanks around a number do not matter, so " -1
// " and "-1" give the same setting.
TEST(OptionsFile, ValuesOtherThanZeroReadAsSet) {
    // Lines 5 to 18 as values, and the settings they give.
    const struct {
        std::vector<std::string_view> values;
        OptionSettings expected;
    } cases[] = {
        // A check box written as -1 and an option button written as 1 are set too.
        {{"0", "0", "1", "0", "5", "-1", "7", "0", "-1", "1", "0", "-1", "0", "-2"},
         EveryChoiceTurned()},
        {{" -1 ", " 0 ", " 0 ", " -1 ", " 0 ", " 0 ", " 0 ", " -1 ", " 0 ", " 0 ", " -1 ", " 0 ",
          " -1 ", " 0 "},
         OptionSettings{}},
        {{"-1", "0", "0", "-1", "0", "0", "0", "-1", "0", "0", "-1", "0", "-1", "0"},
         OptionSettings{}},
    };
    for (const auto& c : cases) {
        std::string bytes = Lines({"", "", "", ""});
        for (const auto value : c.values) {
            bytes += std::string(value) + "\r\n";
        }
        const auto options = ParseOptions(bytes, "Tal_Opt.dat");
        ASSERT_TRUE(options) << options.Error();
        EXPECT_EQ(SettingValues(options->settings), SettingValues(c.expected)) << bytes;
    }
}

TEST(OptionsFile, SettingAnOptionButtonClearsTheOthersOfItsGroup) {
    // Two selected buttons in one group: the later one wins, as when the window's controls
    // are set in line order.
    const auto options = ParseOptions(Lines({"", "", "", "", "-1", "-1", "0", "-1", "-1", "0", "0",
                                             "-1", "0", "0", "0", "0", "0", "0"}),
                                      "Tal_Opt.dat");
    ASSERT_TRUE(options) << options.Error();
    // In the first group OptUpperCase follows OptAsEntered and clears it, and in the second
    // OptShortFormat clears OptLongFormat. The exit banner group has no selected button in the
    // file and stays all 0, so the default choice is not put back.
    EXPECT_EQ(SettingValues(options->settings),
              (std::array<int, 14>{0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0}));

    OptionSettings settings;
    SetSetting(settings, 13, -1);  // OptDisplayOnceADay
    EXPECT_EQ(settings.OptDisplayOnceADay, -1);
    EXPECT_EQ(settings.OptDisplayBootUp, 0);
    SetSetting(settings, 5, 1);  // a check box leaves its neighbours alone
    EXPECT_EQ(settings.ChkDisplayDate, 1);
    EXPECT_EQ(settings.ChkDisplayTime, 0);
    EXPECT_STREQ(SettingName(0), "OptAsEntered");
    EXPECT_STREQ(SettingName(9), "ChkSoundTodayEvent");
    EXPECT_STREQ(SettingName(13), "OptDisplayOnceADay");
}

TEST(OptionsFile, ShortFilesAndNonNumericValuesNameTheFileAndLine) {
    const struct {
        std::string bytes;
        std::string_view message;
    } cases[] = {
        {"", "Tal_Opt.dat: line 1: the file ends before the data directory"},
        {Lines({"/d/", "", ""}), "Tal_Opt.dat: line 4: the file ends before the selected date"},
        {Lines({"/d/", "", "", "", "-1", "0", "0", "-1", "0", "0"}),
         "Tal_Opt.dat: line 11: the file ends before the ChkDisplayTime value (18 lines"},
        {Lines({"/d/", "", "", "", "-1", "0", "0", "-1", "0", "0", "0", "-1", "0", "0", "-1", "0",
                "-1"}),
         "line 18: the file ends before the OptDisplayOnceADay value"},
        {Lines({"/d/", "", "", "", "-1", "0", "abc", "-1", "0", "0", "0", "-1", "0", "0", "-1", "0",
                "-1", "0"}),
         "Tal_Opt.dat: line 7: \"abc\" is not a whole number (OptLowerCase value)"},
        {Lines({"/d/", "", "", "", "-1", "0", "0", "-1", "0", "", "0", "-1", "0", "0", "-1", "0",
                "-1", "0"}),
         "line 10: \"\" is not a whole number (ChkDisplayDate value)"},
        {Lines({"/d/", "", "", "", "-1", "0", "0", "-1", "0", "0", "0", "-1", "0", "0", "-1", "0",
                "-1", "1.5"}),
         "line 18: \"1.5\" is not a whole number (OptDisplayOnceADay value)"},
    };
    for (const auto& c : cases) {
        const auto options = ParseOptions(c.bytes, "Tal_Opt.dat");
        ASSERT_FALSE(options) << c.bytes;
        // Looks for a part of the text, since some of the expected messages leave out the file
        // name or the end of the sentence.
        EXPECT_NE(options.Error().find(c.message), std::string::npos) << options.Error();
        EXPECT_EQ(ProblemOf(options.GetFailure()), OptionsProblem::Malformed);
    }
}

// The prefix is put directly before the file name, so ".../tal" at first means a file called
// "talTal_Opt.dat". Only the second attempt, with a slash added, reaches the directory, and the
// prefix returned includes that slash so that later saves go to the same place.
TEST(OptionsFile, LoadRetriesOnceWithASlashAndMatchesTheNameInAnyCase) {
    TempDirectory directory;
    std::filesystem::create_directory(directory.File("tal"));
    directory.Write("tal/TAL_OPT.DAT",
                    Lines({"", "HELP", "", ""}) + std::string(kInitialValueLines));
    const auto loaded = LoadOptions(directory.File("tal"));
    ASSERT_TRUE(loaded) << loaded.Error();
    EXPECT_EQ(loaded->dataDirectory, directory.File("tal/"));
    EXPECT_EQ(loaded->commandWord, "HELP");

    // Saving to the same prefix replaces that file, under its own name.
    ASSERT_TRUE(SaveOptions(*loaded));
    // The parent still holds just the one entry, so neither a lock file nor an options file was
    // written beside the directory.
    EXPECT_EQ(directory.Listing(), "tal ");
    EXPECT_EQ(directory.Read("tal/TAL_OPT.DAT").substr(0, directory.File("tal/").size() + 8),
              directory.File("tal/") + "\r\nHELP\r\n");
    EXPECT_FALSE(directory.Exists("tal/Tal_Opt.tmp"));
}

TEST(OptionsFile, SaveWithoutTheFinalSlashWritesIntoTheDirectory) {
    TempDirectory directory;
    std::filesystem::create_directory(directory.File("tal"));
    OptionsFile options;
    options.dataDirectory = directory.File("tal");
    ASSERT_TRUE(SaveOptions(options));
    EXPECT_EQ(directory.Listing(), "tal ");
    const auto loaded = LoadOptions(directory.File("tal/"));
    ASSERT_TRUE(loaded) << loaded.Error();
    EXPECT_EQ(directory.Read("tal/Tal_Opt.dat").substr(0, directory.File("tal/").size() + 2),
              directory.File("tal/") + "\r\n");
}

TEST(OptionsFile, MissingFileAndInvalidDirectoryAreNotFound) {
    TempDirectory directory;
    directory.Write("plain", "a file, not a directory");
    // An existing directory without the file, a name that does not exist, and a name that belongs
    // to a plain file must all be reported as the same kind of problem.
    const std::string prefixes[] = {directory.Prefix(), directory.File("absent"),
                                    directory.File("plain")};
    for (const auto& prefix : prefixes) {
        const auto loaded = LoadOptions(prefix);
        ASSERT_FALSE(loaded) << prefix;
        EXPECT_EQ(ProblemOf(loaded.GetFailure()), OptionsProblem::NotFound) << loaded.Error();
        // The message names the path of the second attempt, the one with the slash added. For the
        // first prefix, which ends in a slash already, that path has two slashes in a row.
        EXPECT_NE(loaded.Error().find(prefix + "/Tal_Opt.dat"), std::string::npos)
            << loaded.Error();
    }
    // A directory where the file should be is a failure of another kind.
    std::filesystem::create_directory(directory.File("Tal_Opt.dat"));
    const auto loaded = LoadOptions(directory.Prefix());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(ProblemOf(loaded.GetFailure()), OptionsProblem::System) << loaded.Error();
}

// Saving does not stand in for creating the data directory; the error must name the directory so
// that the user can tell which one is absent.
TEST(OptionsFile, SaveIntoAMissingDirectoryFails) {
    TempDirectory directory;
    OptionsFile options;
    options.dataDirectory = directory.File("absent/");
    const Status saved = SaveOptions(options);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.Error().find(directory.File("absent")), std::string::npos) << saved.Error();
}

TEST(OptionsFile, TextItemsThatListInputWouldSpoilAreQuoted) {
    TempDirectory directory;
    // A comma would otherwise end the item in the middle of the directory name, and the leading
    // blank of the selected date below would be dropped on reading.
    const std::string odd = directory.File("a,b/");
    std::filesystem::create_directory(odd);
    OptionsFile options;
    options.dataDirectory = odd;
    options.selectedDate = " 1-6-1995";
    ASSERT_TRUE(SaveOptions(options));
    const std::string bytes = ReadWholeFile(odd + "Tal_Opt.dat").Value();
    // The 2 extra bytes are the opening and closing quotes around the directory name.
    EXPECT_EQ(bytes.substr(0, odd.size() + 2), '"' + odd + '"');
    // Both readers have to undo the quoting, the one for the head alone and the one for the whole
    // file.
    const auto head = ParseOptionsHead(bytes, "Tal_Opt.dat");
    ASSERT_TRUE(head) << head.Error();
    EXPECT_EQ(head->dataDirectory, odd);
    EXPECT_EQ(head->selectedDate, " 1-6-1995");
    const auto loaded = LoadOptions(odd);
    ASSERT_TRUE(loaded) << loaded.Error();
    EXPECT_EQ(*loaded, options);
}

// Found by fuzzing: a quoted item ends at its next double quote, so one inside it spoiled
// the item. It is written as an apostrophe; a data directory such a name would spoil is
// refused.
TEST(OptionsFile, ADoubleQuoteInAQuotedItemIsWrittenAsAnApostrophe) {
    // These texts do not come back unchanged: each double quote becomes one apostrophe, so two in
    // a row become two. The item's length stays the same and the items after it are still read
    // from their own lines.
    OptionsFile options;
    options.lastShownDate = "\x1a/h\"\"\tMom";
    options.commandWord = "a \"b\", c";
    const auto again = ParseOptions(FormatOptions(options), "Tal_Opt.dat");
    ASSERT_TRUE(again) << again.Error();
    EXPECT_EQ(again->lastShownDate, "\x1a/h''\tMom");
    EXPECT_EQ(again->commandWord, "a 'b', c");
    EXPECT_EQ(again->settings, options.settings);

    // The comma, and the leading blank in the next name, force quotes around a name that itself
    // contains a double quote. Replacing that with an apostrophe would name a different directory,
    // so a reason for refusal comes back; an empty string means the name can be used.
    EXPECT_NE(DirectoryNameProblem("/tmp/a,\"b/"), "");
    EXPECT_NE(DirectoryNameProblem(" /tmp/\"b"), "");
    EXPECT_EQ(DirectoryNameProblem("/tmp/it's \"quoted\"/"), "");  // bare, read back whole
    EXPECT_EQ(DirectoryNameProblem("/tmp/a,b/"), "");
}

TEST(OptionsFile, TextItemsComeBackAsTheyWere) {
    // Each text tries one thing that reading could spoil: a comma, a blank at either end, the
    // control character 0x1A at the start or inside, and no text at all.
    const std::string texts[] = {"a,b",         " lead",   "trail ", "\x1a at a line start",
                                 "in\x1a side", "OPTIONS", ""};
    for (const auto& text : texts) {
        OptionsFile options;
        // The same text goes into two neighbouring items, so an item that takes in too much or too
        // little also upsets the one after it.
        options.commandWord = text;
        options.lastShownDate = text;
        const auto again = ParseOptions(FormatOptions(options), "Tal_Opt.dat");
        ASSERT_TRUE(again) << '"' << text << "\": " << again.Error();
        EXPECT_EQ(*again, options) << '"' << text << '"';
    }
}

TEST(OptionsHead, ReadsTheFirstFourItemsOnly) {
    TempDirectory directory;
    directory.Write("tal_opt.dat", Lines({" /data/ ", "OPTIONS", "01-06-1995", "1-6-1995"}));
    const auto head = ReadOptionsHead(directory.Prefix());
    ASSERT_TRUE(head) << head.Error();
    EXPECT_EQ(*head, (OptionsHead{"/data/", "OPTIONS", "01-06-1995", "1-6-1995"}));

    const auto shortFile = ParseOptionsHead(Lines({"/data/", "OPTIONS"}), "Tal_Opt.dat");
    ASSERT_FALSE(shortFile);
    EXPECT_NE(shortFile.Error().find("line 3: the file ends before the last shown date"),
              std::string::npos)
        << shortFile.Error();
    const auto missing = ReadOptionsHead(directory.File("none/"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(ProblemOf(missing.GetFailure()), OptionsProblem::NotFound);
}

TEST(OptionsHead, CalendarSaveKeepsTheLaterItemsAndLoadReadsThemTheSame) {
    TempDirectory directory;
    OptionsFile options;
    options.dataDirectory = directory.Prefix();
    options.lastShownDate = "01-06-1995";
    options.settings = EveryChoiceTurned();
    directory.Write("Tal_Opt.dat", "");
    ASSERT_TRUE(SaveOptions(options));

    const OptionsHead head{directory.Prefix(), "OPTIONS", "01-06-1995", "5-10-2003"};
    const Status saved = SaveOptionsHead(head);
    ASSERT_TRUE(saved) << saved.Error();
    EXPECT_EQ(directory.Read("Tal_Opt.dat"),
              directory.Prefix() +
                  "\r\nOPTIONS\r\n01-06-1995\r\n5-10-2003\r\n"
                  "0\r\n0\r\n-1\r\n0\r\n-1\r\n1\r\n1\r\n0\r\n-1\r\n1\r\n0\r\n-1\r\n0\r\n-1\r\n");
    EXPECT_FALSE(directory.Exists("Tal_Opt.tmp"));

    const auto loaded = LoadOptions(directory.Prefix());
    ASSERT_TRUE(loaded) << loaded.Error();
    EXPECT_EQ(loaded->settings, EveryChoiceTurned());
    EXPECT_EQ(loaded->commandWord, "OPTIONS");
    EXPECT_EQ(loaded->selectedDate, "5-10-2003");
}

TEST(OptionsHead, CalendarSaveThatChangesNothingWritesNothing) {
    TempDirectory directory;
    const OptionsHead head{directory.Prefix(), "", "12-22-2026", "5-10-2003"};
    // Two later items are enough, as the head save does not ask for all fourteen. They carry no
    // blanks because a head save writes them without any, and the file has to equal its output
    // byte for byte.
    directory.Write("Tal_Opt.dat", FormatOptionsHead(head, {"-1", "0"}));
    {
        // Each watcher gets its own scope, because the first one's destructor removes the hook and
        // would silence a second watcher already at work.
        FileSteps steps;
        ASSERT_TRUE(SaveOptionsHead(head));
        EXPECT_FALSE(steps.Any());
    }
    OptionsHead changed = head;
    changed.selectedDate = "5-11-2003";
    {
        FileSteps steps;
        ASSERT_TRUE(SaveOptionsHead(changed));
        EXPECT_TRUE(steps.Any());
    }
    // The new date is in the file and both later items are still there, in their order.
    EXPECT_EQ(directory.Read("Tal_Opt.dat"), FormatOptionsHead(changed, {"-1", "0"}));
}

// List input drops outer blanks and quotes and splits at a bare comma, so the four later lines
// become five items: "a,b" gives "a" and "b". Formatting then puts each item on its own line, and
// the file grows by one line.
TEST(OptionsHead, CopyTakesLaterItemsAsListInputGivesThem) {
    const std::string old = Lines({"/old/", "", "", "", " -1 ", "\"quoted\"", "a,b", " 0 "});
    EXPECT_EQ(ItemsAfterHead(old), (std::vector<std::string>{"-1", "quoted", "a", "b", "0"}));
    EXPECT_EQ(FormatOptionsHead(OptionsHead{"/new/", "HELP", "", ""}, ItemsAfterHead(old)),
              Lines({"/new/", "HELP", "", "", "-1", "quoted", "a", "b", "0"}));
}

TEST(OptionsHead, CalendarSaveNeverCreatesTheFile) {
    TempDirectory directory;
    const Status saved = SaveOptionsHead(OptionsHead{directory.Prefix(), "HELP", "", ""});
    ASSERT_FALSE(saved);
    EXPECT_EQ(ProblemOf(saved.GetFailure()), OptionsProblem::NotFound) << saved.Error();
    EXPECT_FALSE(directory.Exists("Tal_Opt.dat"));
    EXPECT_FALSE(directory.Exists("Tal_Opt.tmp"));
}

TEST(ShippedOptions, HoldsTheInitialValuesAndTakesTheDataDirectory) {
    const char* source = std::getenv("TALLIMO_SOURCE_DIR");
    // Stops the test when the variable is unset, since building a std::string from a null pointer
    // is undefined.
    ASSERT_NE(source, nullptr);
    const auto shipped = ReadWholeFile(std::string(source) + "/data/Tal_Opt.dat");
    ASSERT_TRUE(shipped) << shipped.Error();
    // The shipped file has four blank head lines, and its values must match the defaults that
    // OptionSettings has in code; the load further down checks that link.
    EXPECT_EQ(*shipped, "\r\n\r\n\r\n\r\n" + std::string(kInitialValueLines));

    TempDirectory directory;
    directory.Write("Tal_Opt.dat", WithDataDirectoryLine(*shipped, directory.Prefix()));
    const auto head = ReadOptionsHead(directory.Prefix());
    ASSERT_TRUE(head) << head.Error();
    EXPECT_EQ(*head, (OptionsHead{directory.Prefix(), "", "", ""}));
    const auto loaded = LoadOptions(directory.Prefix());
    ASSERT_TRUE(loaded) << loaded.Error();
    EXPECT_EQ(loaded->settings, OptionSettings{});
    EXPECT_EQ(directory.Read("Tal_Opt.dat"),
              directory.Prefix() + "\r\n\r\n\r\n\r\n" + std::string(kInitialValueLines));
}

}  // namespace
}  // namespace tallimo
