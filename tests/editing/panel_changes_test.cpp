/*
 * Checks how edits typed into a day's grid of four rows reach the text of the event file. The
 * first tests work on strings alone: file bytes become occurrence tables, the events shown on a
 * day are taken from those tables, grid and shown events become pending entries, and a merge or
 * removal returns new bytes to compare. Two tests in between cover skipped dates of repeating
 * events. The fixture tests then run the same path in a temporary directory, where the snapshot
 * kept in the tables has to agree with the file on disk before a save or delete goes through.
 */
#include "editing/panel_changes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/event_file.h"
#include "platform/files.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo::editing {
namespace {

namespace fs = std::filesystem;

// The tables as the calendar builds them from the file's bytes.
calendar::OccurrenceTables TablesFor(const std::string& bytes, bool exists = true) {
    calendar::OccurrenceTables tables;
    // The tables cover 2026, the year in which nearly all tests look up a day. That is how a
    // yearly event started in 1990 turns up on 10 May 2026.
    calendar::ClearTables(tables, 2026);
    const EventFileContents contents = ParseEventFile(bytes);
    for (const EventRecord& record : contents.records) {
        calendar::PlaceEvent(tables, record);
    }
    // The store functions compare this snapshot with the file on disk. The exists flag keeps a
    // missing file apart from one that is there but empty, since the bytes are "" in both cases.
    tables.source = core::SnapshotOf(exists, bytes);
    return tables;
}

// Grid values with the given rows (title, type, days, notify), the rest empty.
std::vector<std::string> Grid(const std::vector<std::vector<std::string>>& rows) {
    // Four rows of four columns lie flat, row after row: the title of row 1 is at 4 * 1 + 0 = 4
    // and its notify value at 7. Callers must pass at most four rows of four values, as nothing
    // here checks the bounds.
    std::vector<std::string> values(16);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            values[4 * r + c] = rows[r][c];
        }
    }
    return values;
}

// The first field is the Julian day number, so consecutive days differ by one: 2461170 is 9 May
// 2026. After it come month, day, year, the event's number, title, type, days and notify. The
// three constants are numbered 1 to 3 in date order, so joined together they form a file that a
// merge without changes gives back byte for byte.
const std::string kMay9 =
    test::EventLine({2461170, 5, 9, 2026, 1, "Dentist", "Personal", "1", "Once"});
const std::string kMay10 =
    test::EventLine({2461171, 5, 10, 2026, 2, "Ann", "Birthday", "7", "Yearly"});
const std::string kMay11 =
    test::EventLine({2461172, 5, 11, 2026, 3, "Review", "Work", "2", "Once"});

// Runs the whole path from file bytes and grid to new file bytes, using the same text for the
// tables and for the merge, so the rows and the file agree. The grid is taken by value because
// building the entries writes defaults into it.
std::string Merge(const std::string& file, std::vector<std::string> values, int month, int day,
                  int year) {
    const auto tables = TablesFor(file);
    const auto merged = MergeEventFile(
        file,
        BuildPendingEntries(values, StoredEventsOfDay(tables, month, day, year), month, day, year));
    EXPECT_TRUE(merged.Ok()) << merged.Error();
    // EXPECT_TRUE does not stop the test, so a failed merge must not be dereferenced here; the
    // empty string lets the caller's comparison report it.
    return merged.Ok() ? *merged : std::string();
}

// Row 0 repeats the stored event and so adds nothing. Rows 1 and 2 have no stored event behind
// them and are inserted after number 2 as 3 and 4, which pushes the 11 May event from 3 to 5.
TEST(EventMergeTest, TwoTypedRowsFollowTheStoredEventOfTheirDayInRowOrder) {
    const std::string file = kMay9 + kMay10 + kMay11;
    const auto merged = Merge(file,
                              Grid({{"Ann", "Birthday", "7", "Yearly"},
                                    {"Lunch", "Work", "1", "Once"},
                                    {"Call Bob", "", "", ""}}),
                              5, 10, 2026);
    EXPECT_EQ(merged,
              kMay9 + kMay10 +
                  test::EventLine({2461171, 5, 10, 2026, 3, "Lunch", "Work", "1", "Once"}) +
                  test::EventLine({2461171, 5, 10, 2026, 4, "Call Bob", "None", "1", "Once"}) +
                  test::EventLine({2461172, 5, 11, 2026, 5, "Review", "Work", "2", "Once"}));
}

// An empty row over a stored event leaves that event alone, and it still counts for the position:
// the new line goes after it, not before.
TEST(EventMergeTest, NewEventFollowsAnUntouchedEventOfTheSameDay) {
    const std::string file = kMay9 + kMay10 + kMay11;
    EXPECT_EQ(Merge(file, Grid({{"", "", "", ""}, {"Lunch", "Work", "1", "Once"}}), 5, 10, 2026),
              kMay9 + kMay10 +
                  test::EventLine({2461171, 5, 10, 2026, 3, "Lunch", "Work", "1", "Once"}) +
                  test::EventLine({2461172, 5, 11, 2026, 4, "Review", "Work", "2", "Once"}));
}

TEST(EventMergeTest, TitleOnlyRowGetsTheDefaultsInFileAndGrid) {
    auto values = Grid({{"Call Bob", "", "", ""}});
    const auto tables = TablesFor("");
    const auto entries =
        BuildPendingEntries(values, StoredEventsOfDay(tables, 6, 1, 2026), 6, 1, 2026);
    EXPECT_EQ(*MergeEventFile("", entries),
              test::EventLine({2461193, 6, 1, 2026, 1, "Call Bob", "None", "1", "Once"}));
    // The defaults also go back into the caller's grid, so the panel's values agree with the line
    // that was written.
    EXPECT_EQ(values[1], "None");
    EXPECT_EQ(values[2], "1");
    EXPECT_EQ(values[3], "Once");
}

// Numbers come from the position in the file, not from the old values: 7 and 2 become 1 and 2, and
// the lines are not sorted by their former numbers.
TEST(EventMergeTest, SavingNothingRewritesTheSameEventsRenumbered) {
    const std::string file =
        test::EventLine({2461170, 5, 9, 2026, 7, "Dentist", "Personal", "1", "Once"}) +
        test::EventLine({2461172, 5, 11, 2026, 2, "Review", "Work", "2", "Once"});
    EXPECT_EQ(Merge(file, Grid({}), 5, 10, 2026),
              test::EventLine({2461170, 5, 9, 2026, 1, "Dentist", "Personal", "1", "Once"}) +
                  test::EventLine({2461172, 5, 11, 2026, 2, "Review", "Work", "2", "Once"}));
}

// Clearing a title is not a way to delete. Removal has its own function, so the merge treats such
// a row as no change.
TEST(EventMergeTest, EmptiedTitleKeepsItsStoredEvent) {
    const std::string file = kMay9 + kMay10 + kMay11;
    EXPECT_EQ(Merge(file, Grid({{"", "Birthday", "7", "Yearly"}}), 5, 10, 2026), file);
}

// The row is tied to the stored event it showed, so the line is replaced where it stands and keeps
// number 2, even though title, type and days all differ.
TEST(EventMergeTest, EditedRowChangesTitleAndDetailsInPlace) {
    const std::string file = kMay9 + kMay10 + kMay11;
    EXPECT_EQ(Merge(file, Grid({{"Ann and Tom", "Anniversary", "3", "Yearly"}}), 5, 10, 2026),
              kMay9 +
                  test::EventLine(
                      {2461171, 5, 10, 2026, 2, "Ann and Tom", "Anniversary", "3", "Yearly"}) +
                  kMay11);
}

// The row was opened on 10 May 2026, but the line keeps day number 2448022, which is 10 May 1990.
// Writing the date of the shown day instead would drop all the occurrences before it.
TEST(EventMergeTest, EditingAnOccurrenceOfARepeatingEventKeepsItsStartDate) {
    const std::string file =
        test::EventLine({2448022, 5, 10, 1990, 1, "Ann", "Birthday", "7", "Yearly"});
    EXPECT_EQ(Merge(file, Grid({{"Ann (36)", "Birthday", "7", "Yearly"}}), 5, 10, 2026),
              test::EventLine({2448022, 5, 10, 1990, 1, "Ann (36)", "Birthday", "7", "Yearly"}));
}

// The tables are built for 2026, so the day number has to come from the date passed with the
// entries: 10 May 2003 is 2452770.
TEST(EventMergeTest, NewEventOfTwoThousandThreeGetsThatYearsDayNumber) {
    EXPECT_EQ(Merge("", Grid({{"Moved in", "Misc.", "1", "Yearly"}}), 5, 10, 2003),
              test::EventLine({2452770, 5, 10, 2003, 1, "Moved in", "Misc.", "1", "Yearly"}));
}

// The position is decided by the full day number, not by month and day. The new event has 2461170:
// 2448022 is smaller, so the yearly line stays ahead, and 2461171 is the first larger one, so the
// new line goes in front of it.
TEST(EventMergeTest, NewEventGoesBeforeTheFirstLaterLineAndAfterLaterStartedRepeats) {
    // A yearly event started in 1990 stands first; a new 9 May event goes after it and
    // before the 10 May line.
    const std::string yearly =
        test::EventLine({2448022, 5, 10, 1990, 1, "Ann", "Birthday", "7", "Yearly"});
    const std::string file =
        yearly + test::EventLine({2461171, 5, 10, 2026, 2, "Fair", "Misc.", "1", "Once"});
    EXPECT_EQ(Merge(file, Grid({{"Dentist", "Personal", "1", "Once"}}), 5, 9, 2026),
              yearly +
                  test::EventLine({2461170, 5, 9, 2026, 2, "Dentist", "Personal", "1", "Once"}) +
                  test::EventLine({2461171, 5, 10, 2026, 3, "Fair", "Misc.", "1", "Once"}));
}

// The fifth field holds text where the event number belongs, so the line gives no event. Its bytes
// stay untouched, yet it takes up place 2, and the next event keeps number 3.
TEST(EventMergeTest, LinesThatCannotBeReadAreKeptAsTheyStandAndKeepTheirPlaceInTheCount) {
    const std::string broken = "2461170,5,9,2026,\"no number\"";
    const std::string file = kMay9 + broken + "\r\n" + kMay11;
    EXPECT_EQ(Merge(file, Grid({}), 5, 10, 2026),
              kMay9 + broken + "\r\n" +
                  test::EventLine({2461172, 5, 11, 2026, 3, "Review", "Work", "2", "Once"}));
}

// Unlike a line that cannot be read, this one still gives an event. It therefore moves from 2 to 3
// and is written anew, with empty days and notify values.
TEST(EventMergeTest, RecordWithoutDetailSeparatorsIsRenumberedWithTheRest) {
    const std::string file =
        test::EventLine({2461170, 5, 9, 2026, 1, "Dentist", "Personal", "1", "Once"}) +
        "2461172,5,11,2026,2,\"No seps\",\"None\"\r\n" +
        test::EventLine({2461173, 5, 12, 2026, 3, "Review", "Work", "2", "Once"});
    EXPECT_EQ(Merge(file, Grid({{"Lunch", "Work", "1", "Once"}}), 5, 10, 2026),
              test::EventLine({2461170, 5, 9, 2026, 1, "Dentist", "Personal", "1", "Once"}) +
                  test::EventLine({2461171, 5, 10, 2026, 2, "Lunch", "Work", "1", "Once"}) +
                  test::EventLine({2461172, 5, 11, 2026, 3, "No seps", "None", "", ""}) +
                  test::EventLine({2461173, 5, 12, 2026, 4, "Review", "Work", "2", "Once"}));
}

// The stored event the calendar shows in a slot of a day, from the file's bytes.
StoredEvent Shown(const std::string& file, int month, int day, int year, int slot = 1) {
    // Slots count from 1, while grid rows count from 0. The result holds what the tables showed at
    // that moment, which lets a test apply it later to a file with other content.
    return StoredEventInSlot(TablesFor(file), month, day, year, slot);
}

TEST(EventMergeTest, EditFindsItsEventByWhatTheUserSawNotByItsNumber) {
    // The row showed Ann as event 2; another save put a line before it, so Ann is 3 now and
    // 2 is another event of the same day.
    const StoredEvent ann = Shown(kMay9 + kMay10, 5, 10, 2026);
    const std::string now =
        kMay9 + test::EventLine({2461171, 5, 10, 2026, 2, "Fair", "Misc.", "1", "Once"}) +
        test::EventLine({2461171, 5, 10, 2026, 3, "Ann", "Birthday", "7", "Yearly"});
    auto values = Grid({{"Ann and Tom", "Anniversary", "3", "Yearly"}});
    // The list runs parallel to the grid rows: row 0 showed Ann, and the empty entries stand for
    // rows without a stored event.
    const auto merged =
        MergeEventFile(now, BuildPendingEntries(values, {ann, {}, {}, {}}, 5, 10, 2026));
    ASSERT_TRUE(merged.Ok()) << merged.Error();
    EXPECT_EQ(*merged,
              kMay9 + test::EventLine({2461171, 5, 10, 2026, 2, "Fair", "Misc.", "1", "Once"}) +
                  test::EventLine(
                      {2461171, 5, 10, 2026, 3, "Ann and Tom", "Anniversary", "3", "Yearly"}));
}

// An edit or delete with no matching event has to fail rather than fall back on the number or on a
// near match. The last three files each differ from the shown event in one respect: title, date or
// notify value.
TEST(EventMergeTest, EditOrDeleteOfAnEventNoLongerInTheFileIsRefused) {
    const StoredEvent ann = Shown(kMay10, 5, 10, 2026);
    // Each file lacks what the row showed: the event is gone, renamed, moved or of another
    // kind; in every one, number 1 is some other event.
    const std::vector<std::string> files = {
        "",
        test::EventLine({2461171, 5, 10, 2026, 1, "Fair", "Misc.", "1", "Once"}),
        test::EventLine({2461171, 5, 10, 2026, 1, "Ann B.", "Birthday", "7", "Yearly"}),
        test::EventLine({2461172, 5, 11, 2026, 1, "Ann", "Birthday", "7", "Yearly"}),
        test::EventLine({2461171, 5, 10, 2026, 1, "Ann", "Birthday", "7", "Once"}),
    };
    for (const std::string& file : files) {
        // Built afresh for each file, because building the entries may change the grid.
        auto values = Grid({{"Ann and Tom", "Anniversary", "3", "Yearly"}});
        EXPECT_FALSE(
            MergeEventFile(file, BuildPendingEntries(values, {ann, {}, {}, {}}, 5, 10, 2026)))
            << file;
        EXPECT_FALSE(RemoveEventFromFile(file, ann)) << file;
    }
}

// The list is text, dates of eight digits joined by commas. A date already present is not added
// twice, an item that is no date stays where it was, and an empty item between two commas is
// dropped.
TEST(SkipListTest, TheDateJoinsTheSkippedDatesInDateOrderOnce) {
    struct Case {
        const char* before;
        const char* after;
    };
    const CivilDate may10{2026, 5, 10};
    for (const Case& c : std::vector<Case>{
             {"", "20260510"},
             {"20260524", "20260510,20260524"},
             {"20260503", "20260503,20260510"},
             {"20260503,20260524", "20260503,20260510,20260524"},
             {"20260510", "20260510"},
             {"20260503,20260510,20260524", "20260503,20260510,20260524"},
             {"odd,20260601", "odd,20260510,20260601"},
             {"20260601,,20260701", "20260510,20260601,20260701"},
         }) {
        EXPECT_EQ(SkipListWith(c.before, may10), c.after) << c.before;
    }
    // Month and day are padded to two digits; without that, 2 January 1999 would come out as
    // 199912.
    EXPECT_EQ(SkipListWith("", CivilDate{1999, 1, 2}), "19990102");
}

// Any day of a longer occurrence has to lead back to its first day, because that is the date the
// skip list needs. With a weekly event from 8 to 10 May, Sunday 17 May belongs to the occurrence
// of 15 to 17 May, so the answer is the 15th.
TEST(SkipListTest, AnEventOverSeveralDaysSkipsTheFirstDayOfTheOccurrenceShown) {
    struct Case {
        const char* name;
        test::LineFields fields;
        std::string items;
        CivilDate shown;
        CivilDate skipped;
    };
    // A weekly Friday to Sunday from Friday 8 May 2026, once a weekend from 8 May, a plain
    // weekly event and one every second week over two days.
    const test::LineFields weekly{2461169, 5, 8, 2026, 1, "Camp", "", "1", "Weekly"};
    const test::LineFields once{2461169, 5, 8, 2026, 1, "Fair", "", "1", "Once"};
    // Each item ends with the byte 0xAD. The literal with two items is split because a hex escape
    // takes in all hex digits that follow, and the "e" of "end" would become part of it. In that
    // case the interval of two weeks leads from 8 to 22 May, and the end date of 9 May makes the
    // 23rd its second day.
    const std::vector<Case> cases = {
        {"its Sunday", weekly, "end=20260510\xAD", {2026, 5, 17}, {2026, 5, 15}},
        {"its Saturday", weekly, "end=20260510\xAD", {2026, 5, 16}, {2026, 5, 15}},
        {"its Friday", weekly, "end=20260510\xAD", {2026, 5, 15}, {2026, 5, 15}},
        {"once, its last day", once, "end=20260510\xAD", {2026, 5, 10}, {2026, 5, 8}},
        {"one day each", weekly, "", {2026, 5, 15}, {2026, 5, 15}},
        {"every second week",
         weekly,
         "rule=FREQ=WEEKLY;INTERVAL=2\xAD"
         "end=20260509\xAD",
         {2026, 5, 23},
         {2026, 5, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventRecord record = test::EventOf(c.fields);
        // The fields of a line have no place for the rule and end items, so they are set on the
        // finished record.
        record.extras = c.items;
        EXPECT_EQ(OccurrenceStartOn(record, c.shown), c.skipped);
    }
}

TEST(EventRemoveTest, RemovesTheStoredEventAndRenumbers) {
    const std::string file = kMay9 + kMay10 + kMay11;
    EXPECT_EQ(*RemoveEventFromFile(file, Shown(file, 5, 10, 2026)),
              kMay9 + test::EventLine({2461172, 5, 11, 2026, 2, "Review", "Work", "2", "Once"}));
    // Removing the last event is a success with empty text, not a failure. On disk the same case
    // ends with the file deleted.
    EXPECT_EQ(*RemoveEventFromFile(kMay10, Shown(kMay10, 5, 10, 2026)), "");
}

// Both lines carry number 1, so a search by number alone could take the 9 May event. The event
// shown on 10 May settles which line is meant.
TEST(EventRemoveTest, SharedNumberInAHandEditedFileRemovesOnlyTheEventItShows) {
    const std::string file =
        test::EventLine({2461170, 5, 9, 2026, 1, "Dentist", "Personal", "1", "Once"}) +
        test::EventLine({2461171, 5, 10, 2026, 1, "Ann", "Birthday", "7", "Yearly"});
    EXPECT_EQ(*RemoveEventFromFile(file, Shown(file, 5, 10, 2026)),
              test::EventLine({2461170, 5, 9, 2026, 1, "Dentist", "Personal", "1", "Once"}));
}

// Date, title and notify value are the same in both lines, so here the number has to decide. Slot
// 2 shows the event numbered 2, and the first line must remain.
TEST(EventRemoveTest, OfTwoEqualLinesTheOneWithTheShownNumberGoes) {
    const std::string first =
        test::EventLine({2461171, 5, 10, 2026, 1, "Ann", "Birthday", "7", "Yearly"});
    const std::string second =
        test::EventLine({2461171, 5, 10, 2026, 2, "Ann", "Birthday", "1", "Yearly"});
    EXPECT_EQ(*RemoveEventFromFile(first + second, Shown(first + second, 5, 10, 2026, 2)), first);
}

// --- Writing the file in a data directory.

class EventStoreFileTest : public ::testing::Test {
  protected:
    // The store functions take the directory as text ending in a slash, while the helpers below
    // join names to the path form; both point to the same place.
    void SetUp() override {
        directory = temp.Path();
        dataDirectory = directory.string() + "/";
    }

    // Binary mode keeps the line ends exactly as given. The stream is a temporary object, so the
    // file is closed, and its bytes written out, by the end of the statement.
    void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(directory / name, std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string, so tests that care whether a file is there ask
    // Exists instead.
    std::string ReadFile(const std::string& name) {
        std::ifstream in(directory / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A saved file without the ids the save gave its lines.
    std::string Saved(const std::string& name) { return test::WithoutEventIds(ReadFile(name)); }
    bool Exists(const std::string& name) { return fs::exists(directory / name); }

    tallimo::testing::TempDirectory temp;
    fs::path directory;
    std::string dataDirectory;
};

// A temporary left from before must neither stop the save nor end up in the result. The snapshot
// was taken from the same bytes as the file, so the save is let through.
TEST_F(EventStoreFileTest, SaveReplacesTheFileWithTheMerge) {
    const std::string file = kMay9 + kMay11;
    WriteFile("Tal_Evnt.dat", file);
    WriteFile("Tal_Evnt.Tmp", "leftover of an interrupted save");
    auto values = Grid({{"Ann", "Birthday", "7", "Yearly"}});
    const auto tables = TablesFor(file);
    const auto outcome = SaveEventFile(
        dataDirectory, tables.source,
        BuildPendingEntries(values, StoredEventsOfDay(tables, 5, 10, 2026), 5, 10, 2026));
    ASSERT_TRUE(outcome.Ok()) << outcome.Error();
    EXPECT_EQ(*outcome, StoreOutcome::Written);
    EXPECT_EQ(Saved("Tal_Evnt.dat"), kMay9 + kMay10 + kMay11);
    EXPECT_FALSE(Exists("Tal_Evnt.Tmp"));
}

// The snapshot says that there was no file, and there still is none, so the two agree and the save
// creates it.
TEST_F(EventStoreFileTest, SaveWithoutEventFileWritesThePendingEntriesOnly) {
    auto values = Grid({{"Ann", "Birthday", "7", "Yearly"}});
    const auto tables = TablesFor("", false);
    ASSERT_TRUE(SaveEventFile(dataDirectory, tables.source,
                              BuildPendingEntries(values, StoredEventsOfDay(tables, 5, 10, 2026), 5,
                                                  10, 2026))
                    .Ok());
    EXPECT_EQ(Saved("Tal_Evnt.dat"),
              test::EventLine({2461171, 5, 10, 2026, 1, "Ann", "Birthday", "7", "Yearly"}));
}

// The save has to go to the file that was found, under the name it has. A second file in the usual
// spelling would leave two event files side by side.
TEST_F(EventStoreFileTest, EventFileIsFoundWhateverItsLetterCase) {
    WriteFile("TAL_EVNT.DAT", kMay9);
    auto values = Grid({{"Ann", "Birthday", "7", "Yearly"}});
    const auto tables = TablesFor(kMay9);
    ASSERT_TRUE(SaveEventFile(dataDirectory, tables.source,
                              BuildPendingEntries(values, StoredEventsOfDay(tables, 5, 10, 2026), 5,
                                                  10, 2026))
                    .Ok());
    EXPECT_EQ(Saved("TAL_EVNT.DAT"), kMay9 + kMay10);
    EXPECT_FALSE(Exists("Tal_Evnt.dat"));
}

// A changed file is reported as an outcome and not as an error: the result is Ok, and its value
// says that nothing was written.
TEST_F(EventStoreFileTest, FileChangedSinceItWasReadIsNotOverwritten) {
    const auto tables = TablesFor(kMay9);
    const std::string other = kMay9 + kMay11;  // another calendar saved meanwhile
    WriteFile("Tal_Evnt.dat", other);
    auto values = Grid({{"Ann", "Birthday", "7", "Yearly"}});
    const auto save = SaveEventFile(
        dataDirectory, tables.source,
        BuildPendingEntries(values, StoredEventsOfDay(tables, 5, 10, 2026), 5, 10, 2026));
    ASSERT_TRUE(save.Ok());
    EXPECT_EQ(*save, StoreOutcome::FileChanged);
    // The event to delete is still in the changed file, yet the delete is refused too: the
    // snapshot is for the whole file, not for the one event.
    const auto remove =
        DeleteFromEventFile(dataDirectory, tables.source, StoredEventInSlot(tables, 5, 9, 2026, 1));
    ASSERT_TRUE(remove.Ok());
    EXPECT_EQ(*remove, StoreOutcome::FileChanged);
    // Compared byte for byte, without stripping ids, because a refused save must not even add
    // those.
    EXPECT_EQ(ReadFile("Tal_Evnt.dat"), other);

    // A file that appeared since the tables found none counts as changed too.
    const auto none = TablesFor("", false);
    EXPECT_EQ(*SaveEventFile(dataDirectory, none.source, {}), StoreOutcome::FileChanged);
}

// Here the snapshot agrees with the disk, so the refusal comes from the search for the event. The
// failed merge or removal reaches the caller as the outcome EventGone, with the result still Ok.
TEST_F(EventStoreFileTest, EventNotInTheFileIsNeitherEditedNorDeleted) {
    WriteFile("Tal_Evnt.dat", kMay9);
    const auto tables = TablesFor(kMay9);
    const StoredEvent gone = Shown(kMay10, 5, 10, 2026);
    auto values = Grid({{"Ann and Tom", "Anniversary", "3", "Yearly"}});
    const auto save = SaveEventFile(dataDirectory, tables.source,
                                    BuildPendingEntries(values, {gone, {}, {}, {}}, 5, 10, 2026));
    ASSERT_TRUE(save.Ok()) << save.Error();
    EXPECT_EQ(*save, StoreOutcome::EventGone);
    const auto remove = DeleteFromEventFile(dataDirectory, tables.source, gone);
    ASSERT_TRUE(remove.Ok()) << remove.Error();
    EXPECT_EQ(*remove, StoreOutcome::EventGone);
    EXPECT_EQ(ReadFile("Tal_Evnt.dat"), kMay9);
}

TEST_F(EventStoreFileTest, FailedWriteLeavesTheOldFileAndNamesTheTemporary) {
    WriteFile("Tal_Evnt.dat", kMay9);
    // A directory under that name blocks the file even for root, whom a missing write permission
    // would not stop.
    fs::create_directory(directory / "Tal_Evnt.Tmp");  // the temporary cannot be created
    auto values = Grid({{"Ann", "Birthday", "7", "Yearly"}});
    const auto tables = TablesFor(kMay9);
    const auto save = SaveEventFile(
        dataDirectory, tables.source,
        BuildPendingEntries(values, StoredEventsOfDay(tables, 5, 10, 2026), 5, 10, 2026));
    ASSERT_FALSE(save.Ok());
    EXPECT_NE(save.Error().find("Tal_Evnt.Tmp"), std::string::npos) << save.Error();
    EXPECT_EQ(ReadFile("Tal_Evnt.dat"), kMay9);
}

// With no event left the file itself goes, instead of staying behind empty, and so does the stale
// temporary.
TEST_F(EventStoreFileTest, DeletingTheOnlyEventLeavesNeitherFileNorTemporary) {
    WriteFile("Tal_Evnt.dat", kMay10);
    WriteFile("Tal_Evnt.Tmp", "leftover");
    const auto tables = TablesFor(kMay10);
    const auto outcome = DeleteFromEventFile(dataDirectory, tables.source,
                                             StoredEventInSlot(tables, 5, 10, 2026, 1));
    ASSERT_TRUE(outcome.Ok()) << outcome.Error();
    EXPECT_EQ(*outcome, StoreOutcome::Written);
    EXPECT_FALSE(Exists("Tal_Evnt.dat"));
    EXPECT_FALSE(Exists("Tal_Evnt.Tmp"));
}

// A delete that stops between its two removals (killed, or the second one failing) must not
// leave a torn temporary alone: the next start would take it for an interrupted save.
TEST_F(EventStoreFileTest, DeletingTheOnlyEventNeverLeavesALoneTemporary) {
    // Both files are written again in each round, since the round before may have removed one of
    // them.
    for (int failing = 1; failing <= 2; ++failing) {
        SCOPED_TRACE("removal " + std::to_string(failing) + " fails");
        WriteFile("Tal_Evnt.dat", kMay10);
        WriteFile("Tal_Evnt.Tmp", kMay9 + "2461172,5,11,2026,2,\"Rev");  // a torn earlier save
        int removals = 0;
        // A result of 0 lets the step go on, and another value makes it fail with that error. The
        // counter rises for Unlink steps only, because && stops early for the others. With failing
        // at 2, the first removal counts 1 and passes, and the second counts 2 and gets EIO.
        SetFileFaultHook([&](FileStep step, const std::string&) {
            return step == FileStep::Unlink && ++removals == failing ? EIO : 0;
        });
        const auto tables = TablesFor(kMay10);
        const auto outcome = DeleteFromEventFile(dataDirectory, tables.source,
                                                 StoredEventInSlot(tables, 5, 10, 2026, 1));
        // The hook refers to local variables of this round, so it has to be taken out before they
        // go out of scope.
        SetFileFaultHook(nullptr);
        // This also shows that two removals are tried: with a single one, the round with failing
        // at 2 would succeed.
        EXPECT_FALSE(outcome.Ok());
        EXPECT_FALSE(Exists("Tal_Evnt.Tmp") && !Exists("Tal_Evnt.dat"));
        // Stronger than the line before, and it fixes the order: the temporary goes first. If the
        // event file went first, it would be missing when the second removal fails.
        EXPECT_TRUE(Exists("Tal_Evnt.dat"));
    }
}

// As events remain, the file is rewritten rather than removed, and the two that are left move up
// from 2 and 3 to 1 and 2.
TEST_F(EventStoreFileTest, DeletingOneOfSeveralRewritesTheRest) {
    const std::string file = kMay9 + kMay10 + kMay11;
    WriteFile("Tal_Evnt.dat", file);
    const auto tables = TablesFor(file);
    ASSERT_TRUE(
        DeleteFromEventFile(dataDirectory, tables.source, StoredEventInSlot(tables, 5, 9, 2026, 1))
            .Ok());
    EXPECT_EQ(Saved("Tal_Evnt.dat"),
              test::EventLine({2461171, 5, 10, 2026, 1, "Ann", "Birthday", "7", "Yearly"}) +
                  test::EventLine({2461172, 5, 11, 2026, 2, "Review", "Work", "2", "Once"}));
}

}  // namespace
}  // namespace tallimo::editing
