/*
 * Checks how changes get into the event file: merging and removing work on the file's bytes in
 * memory, while saving and deleting work on a directory and go ahead only when the file still
 * matches the snapshot handed in. Expected files are built with the program's own formatter from
 * records numbered by position. Because a save gives lines made-up ids, the tests strip these
 * before comparing bytes. The last test starts from files left by a save that did not finish and
 * checks what the repair leaves in the directory.
 */
#include "core/event_store.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/event_file.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo::core {
namespace {

// Has to stay above the file constants further down that are built from it, as globals of one
// source file are initialised in the order they are defined.
const std::string kLine =
    test::EventLine({2461171, 5, 10, 2026, 1, "Ann", "Birthday", "7", "Yearly"});

// The day number is stored as given, not worked out from the date, so callers must pass a pair
// that agrees, such as 2461170 with 9 May 2026. The record's own number is left for Lines to set.
EventRecord Record(std::int32_t dayNumber, int month, int day, int year, std::string title,
                   std::string notifyWord = "Once") {
    EventRecord record;
    record.startDayNumber = dayNumber;
    record.month = static_cast<std::int16_t>(month);
    record.day = static_cast<std::int16_t>(day);
    record.year = static_cast<std::int16_t>(year);
    record.title = std::move(title);
    record.eventType = "Misc.";
    record.noticeDaysText = "1";
    record.notifyWord = std::move(notifyWord);
    // Reads the word from the record, because the parameter has just been moved from.
    record.notifyKind = NotifyKindOfWord(record.notifyWord);
    return record;
}

// Takes the records by value, so numbering them 1, 2, 3 and so on leaves the shared constants
// alone. Joining the results of two calls gives a file whose numbers start at 1 twice.
std::string Lines(std::vector<EventRecord> records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].number = static_cast<std::int16_t>(i + 1);
    }
    return FormatEventFile(records);
}

const EventRecord kMay9 = Record(2461170, 5, 9, 2026, "Dentist");
const EventRecord kMay10 = Record(2461171, 5, 10, 2026, "Fair");
// The day number agrees with the date: 2461171 - 2448022 = 13149 days, which is 36 years of 365
// days and 9 leap days. It is the earliest start of the three, so it sorts first.
const EventRecord kYearly = Record(2448022, 5, 10, 1990, "Ann", "Yearly");

// The id member is left empty, so an event named this way has to be found by its number, date,
// title and kind. The event type is not among them.
EventIdentity IdentityOf(const EventRecord& record, int number) {
    return {static_cast<std::int16_t>(number),
            {record.year, record.month, record.day},
            record.title,
            record.notifyKind};
}

TEST(MergeEvents, NewRecordsByStartDayEditsInPlaceAllRenumbered) {
    const std::string file = Lines({kYearly, kMay9, kMay10});
    // The day number 0 and the date 1 January 2000 are there to be ignored: the merged line must
    // still start on 10 May 1990.
    EventChange edit{IdentityOf(kYearly, 1), Record(0, 1, 1, 2000, "Ann (36)", "Yearly")};
    const auto merged = MergeEvents(file, {{std::nullopt, Record(2461170, 5, 9, 2026, "Lunch")},
                                           edit,
                                           {std::nullopt, Record(2461200, 6, 8, 2026, "Last")}});
    ASSERT_TRUE(merged) << merged.Error();
    // The edit keeps the start of the line it changes; the new 9 May event follows the one
    // already there.
    EXPECT_EQ(*merged, Lines({Record(2448022, 5, 10, 1990, "Ann (36)", "Yearly"), kMay9,
                              Record(2461170, 5, 9, 2026, "Lunch"), kMay10,
                              Record(2461200, 6, 8, 2026, "Last")}));
}

// Found by fuzzing: the save wrote a new event after an end-of-file mark, where no reader
// sees it.
// More events than 16 bits can number: a file numbered 1 to 40,000 by another program is
// read whole, and a save numbers its lines 1 to 32,767 and from 1 again, which every reader
// of the format takes.
TEST(MergeEvents, FortyThousandEventsAreReadAndSavedWithTheirNumbers) {
    std::string file;
    for (int line = 1; line <= 40000; ++line) {
        // The literal is broken after \xAD because a hex escape takes in every hex digit that
        // follows, and the 1 would become part of it.
        file += "2461171,5,10,2026," + std::to_string(line) + ",\"Event " + std::to_string(line) +
                "\",\"Misc.\xAD"
                "1\xADOnce\xAD\"\r\n";
    }
    const EventFileContents read = ParseEventFile(file);
    ASSERT_EQ(read.records.size(), 40000u);
    EXPECT_TRUE(read.skippedLines.empty());
    EXPECT_EQ(read.records[32766].number, 32767);
    EXPECT_EQ(read.records[32767].number, 1);
    EXPECT_EQ(read.records[39999].number, 7233);

    // The last event edited: found by its number among the lines, and saved in place.
    EventRecord last = read.records[39999];
    last.title = "Event forty thousand";
    const auto merged = MergeEvents(file, {{IdentityOf(read.records[39999], 7233), last}});
    ASSERT_TRUE(merged) << merged.Error();
    const EventFileContents saved = ParseEventFile(*merged);
    ASSERT_EQ(saved.records.size(), 40000u);
    EXPECT_TRUE(saved.skippedLines.empty());
    for (std::size_t i = 0; i < saved.records.size(); ++i) {
        // Index 32766 gives 32767 and index 32767 gives 1, so numbers start again at 1 and never
        // reach 0.
        ASSERT_EQ(saved.records[i].number, static_cast<int>(i % 32767) + 1) << i;
    }
    EXPECT_EQ(saved.records[39999].title, "Event forty thousand");
    // The file's own last CR LF starts at size - 2. Searching back from size - 3 passes over it
    // and finds the end of the line before, and adding 2 lands on the first byte of the last line.
    const std::size_t lastLine = merged->rfind("\r\n", merged->size() - 3) + 2;
    EXPECT_EQ(merged->substr(lastLine),
              "2461171,5,10,2026,7233,\"Event forty thousand\",\"Misc.\xAD"
              "1\xADOnce\xAD\"\r\n");
    EXPECT_NE(merged->find("\r\n2461171,5,10,2026,32767,\"Event 32767\","), std::string::npos);
    EXPECT_NE(merged->find("\r\n2461171,5,10,2026,1,\"Event 32768\","), std::string::npos);
}

TEST(MergeEvents, ASaveEndsTheFileAtItsEndOfFileMark) {
    // The mark with a line end, the mark alone, and the mark with a complete event line behind it,
    // which must not come back to life in the saved file.
    for (const std::string& tail : {std::string("\x1a\r\n"), std::string("\x1a"),
                                    std::string("\x1a\r\n") + Lines({kYearly})}) {
        const auto merged = MergeEvents(Lines({kMay9}) + tail, {{std::nullopt, kMay10}});
        ASSERT_TRUE(merged) << merged.Error();
        EXPECT_EQ(*merged, Lines({kMay9, kMay10}));
        // The byte comparison shows where the new event stands; reading the result again shows
        // that a reader gets to it, which it would not behind the mark.
        EXPECT_EQ(ParseEventFile(*merged).records.size(), 2u);
    }
}

TEST(MergeEvents, AnEditOfAnEventNotInTheFileIsRefused) {
    const auto merged =
        MergeEvents(Lines({kMay9}), {{IdentityOf(kMay10, 1), Record(0, 0, 0, 0, "Changed")}});
    EXPECT_FALSE(merged);
    // The message has to name the title of the event that was looked for, not the new title
    // "Changed".
    EXPECT_NE(merged.Error().find("Fair"), std::string::npos) << merged.Error();
}

TEST(RemoveEvent, OfTwoEqualLinesTheOneWithTheNumberGoes) {
    EventRecord second = kMay9;
    second.eventType = "Work";  // told apart only by what is not part of the identity
    // Both lines share date, title and kind, so only the number 2 tells them apart. Taking the
    // first by mistake would leave the "Work" line and fail the comparison.
    const auto removed = RemoveEvent(Lines({kMay9, second}), IdentityOf(kMay9, 2));
    ASSERT_TRUE(removed) << removed.Error();
    EXPECT_EQ(*removed, Lines({kMay9}));
    // Removing the only event gives an empty file, not an error.
    EXPECT_EQ(*RemoveEvent(Lines({kMay9}), IdentityOf(kMay9, 1)), "");
}

// An edit carries the line's items through: its id first of all, and items no program here
// knows. It takes the items the change sets and drops those it names.
TEST(MergeEvents, AnEditKeepsTheItemsOfTheLineItChanges) {
    EventRecord stored = kYearly;
    stored.extras =
        "id=abc%40example.org\xAD"
        "x-later=keep me\xAD"
        "junk\xAD";
    const std::string file = Lines({stored, kMay10});
    // The zero date is not taken over: the line keeps its start, while title and kind come from
    // the change. With no extras in the change, the stored items stay, including "junk", which has
    // no equals sign.
    EventChange retitled{IdentityOf(kYearly, 1), Record(0, 0, 0, 0, "Ann (36)", "Monthly")};
    EventChange retyped{IdentityOf(kMay10, 2), Record(0, 0, 0, 0, "Fair")};
    retyped.record.extras = "note=new\xAD";
    // Naming an item the line does not have is no error.
    retyped.droppedItems = {"nothing-there"};
    auto merged = MergeEvents(file, {retitled, retyped});
    ASSERT_TRUE(merged) << merged.Error();
    EventRecord expected = Record(2448022, 5, 10, 1990, "Ann (36)", "Monthly");
    expected.extras = stored.extras;
    EventRecord fair = kMay10;
    fair.extras = "note=new\xAD";
    EXPECT_EQ(*merged, Lines({expected, fair}));

    // The line found again by its id, where its title was changed by the first merge.
    EventChange byId{EventIdentity{7, {1990, 5, 10}, "Ann", NotifyKind::Yearly, "abc@example.org"},
                     Record(0, 0, 0, 0, "Ann")};
    // After the first merge the line is number 1, "Ann (36)" and Monthly, so number 7, the title
    // "Ann" and Yearly all fail to match and the id alone finds it. The identity holds the id
    // decoded, while the line stores its @ as %40.
    byId.record.extras = "x-later=changed\xAD";
    // The other line does have a note item and must keep it, since dropping applies only to the
    // line being changed.
    byId.droppedItems = {"junk-is-no-item", "note"};
    merged = MergeEvents(*merged, {byId});
    ASSERT_TRUE(merged) << merged.Error();
    expected = Record(2448022, 5, 10, 1990, "Ann");
    // The changed item keeps its place between the id and "junk" instead of moving to the end.
    expected.extras =
        "id=abc%40example.org\xAD"
        "x-later=changed\xAD"
        "junk\xAD";
    EXPECT_EQ(*merged, Lines({expected, fair}));
}

// A file by the old rules gets an id on every line at its first save and nothing else
// changes in it: not the lines the save does not touch, nor unreadable lines, nor what
// follows an end-of-file mark.
TEST(SaveEvents, GivesEveryLineWithoutAnIdOneAndChangesNothingElse) {
    testing::TempDirectory data;
    EventRecord withId = kMay9;
    withId.extras = "id=kept\xAD";
    // The last event carries the number 4 although it is the third record. The expected text below
    // keeps that 4, so a save without changes does not renumber.
    const std::string old =
        Lines({kYearly, withId}) + "not an event line\r\n" +
        test::EventLine({2461171, 5, 10, 2026, 4, "Fair", "Misc.", "1", "Once"}) + "\x1a\r\n";
    data.Write("Tal_Evnt.dat", old);
    const auto saved = SaveEvents(data.Prefix(), SnapshotOf(true, old), {});
    ASSERT_TRUE(saved) << saved.Error();
    EXPECT_EQ(*saved, SaveOutcome::Written);
    const std::string written = data.Read("Tal_Evnt.dat");
    // Ids are stripped from the written file, the kept one too, so the expected second record has
    // its extras cleared. It is formatted apart with number 2, because Lines would number it 1.
    EXPECT_EQ(test::WithoutEventIds(written),
              Lines({kYearly}) + FormatEventFile({[&] {
                  EventRecord r = withId;
                  r.number = 2;
                  r.extras.clear();
                  return r;
              }()}) +
                  "not an event line\r\n" +
                  test::EventLine({2461171, 5, 10, 2026, 4, "Fair", "Misc.", "1", "Once"}));
    // Two ids are made, for "Ann" and "Fair"; the line with id=kept gets none.
    EXPECT_EQ(test::MadeUpEventIds(written), 2);
    EXPECT_NE(written.find("\"Misc.\xAD"
                           "1\xADOnce\xADid=kept\xAD\"\r\n"),
              std::string::npos);
    const EventFileContents contents = ParseEventFile(written);
    ASSERT_EQ(contents.records.size(), 3u);
    // Ids made in the same save must differ, or an event could not be told from another by its id.
    EXPECT_NE(EventId(contents.records[0]), EventId(contents.records[2]));

    // The next save keeps them.
    const auto again = SaveEvents(data.Prefix(), SnapshotOf(true, written), {});
    ASSERT_TRUE(again) << again.Error();
    // Equal bytes show that the ids are not made afresh at each save. The snapshot has to be of
    // the bytes just written, as one of the old bytes would no longer match the file.
    EXPECT_EQ(data.Read("Tal_Evnt.dat"), written);
}

TEST(WithEventIds, OnlyEventLinesWithoutAnIdChange) {
    // Nothing at all, a line that has an id, a line that is no event, an event behind the
    // end-of-file mark, and blank lines: each comes back byte for byte.
    const std::string untouched[] = {
        "",
        "2461171,5,10,2026,1,\"Ann\",\"x\xAD"
        "1\xADOnce\xADid=a\xAD\"\r\n",
        "garbage\r\n",
        "\x1a"
        "2461171,5,10,2026,1,\"Ann\",\"x\xAD"
        "1\xADOnce\xAD\"\r\n",
        "\r\n   \r\n",
    };
    for (const std::string& bytes : untouched) {
        EXPECT_EQ(WithEventIds(bytes), bytes);
    }
    // Such a line is written as the writer writes it, its line end kept; the id goes after
    // the items it had.
    const std::string loose =
        " 2461171 ,5,10,2026,1,\"Ann\",\"x\xAD"
        "1\xADOnce\xAD"
        "a=1\xAD\"\n"
        "2461171,5,10,2026,2,\"Bo\",\"None\"";
    const std::string given = WithEventIds(loose);
    const std::string first = given.substr(0, given.find('\n') + 1);
    // The last three bytes are the end of the id item, the closing quote and a bare LF, so the
    // line end was not turned into CR LF.
    EXPECT_EQ(first.substr(first.size() - 3), "\xAD\"\n");
    EXPECT_EQ(test::WithoutEventIds(first),
              "2461171,5,10,2026,1,\"Ann\",\"x\xAD"
              "1\xADOnce\xAD"
              "a=1\xAD\"\n");
    const std::string second = given.substr(first.size());
    // The second line had only "None" in its last field and no separators. The missing parts are
    // written as empty ones, each with its separator, so that the id comes after them as an item.
    // The line still has no line end.
    EXPECT_EQ(test::WithoutEventIds(second), "2461171,5,10,2026,2,\"Bo\",\"None\xAD\xAD\xAD\"");
    EXPECT_EQ(test::MadeUpEventIds(given), 2);
}

TEST(SaveEvents, WritesOnlyOverTheFileItWasGiven) {
    testing::TempDirectory data;
    const std::string file = Lines({kMay9});
    data.Write("Tal_Evnt.dat", file);
    const std::vector<EventChange> changes{{std::nullopt, kMay10}};

    // A file that changed is an outcome and not an error, so the result holds a value, and nothing
    // is written.
    const auto stale = SaveEvents(data.Prefix(), SnapshotOf(true, "other bytes"), changes);
    ASSERT_TRUE(stale) << stale.Error();
    EXPECT_EQ(*stale, SaveOutcome::FileChanged);
    EXPECT_EQ(data.Read("Tal_Evnt.dat"), file);

    // The snapshot fits here, but the file has no "Fair" event. This too is reported as an
    // outcome, where MergeEvents returns an error.
    const auto gone = DeleteEvent(data.Prefix(), SnapshotOf(true, file), IdentityOf(kMay10, 1));
    ASSERT_TRUE(gone) << gone.Error();
    EXPECT_EQ(*gone, SaveOutcome::EventGone);

    // The snapshot of the first bytes still fits only because neither call above wrote to the
    // file.
    const auto saved = SaveEvents(data.Prefix(), SnapshotOf(true, file), changes);
    ASSERT_TRUE(saved) << saved.Error();
    EXPECT_EQ(*saved, SaveOutcome::Written);
    EXPECT_EQ(test::WithoutEventIds(data.Read("Tal_Evnt.dat")), Lines({kMay9, kMay10}));
    const auto list = ReadEventFile(data.Prefix(), {.snapshot = true, .records = true});
    ASSERT_TRUE(list) << list.Error();
    // The list read after a save carries a snapshot of the new bytes, ready to be handed to the
    // next save.
    EXPECT_EQ(list->source, SnapshotOf(true, data.Read("Tal_Evnt.dat")));
    EXPECT_EQ(list->records.size(), 2u);
}

TEST(SaveEvents, WithoutAnEventFileTheChangesAloneBecomeIt) {
    testing::TempDirectory data;
    // A default snapshot stands for "there was no file", which is what reading an empty directory
    // returns.
    const auto saved = SaveEvents(data.Prefix(), EventFileSnapshot{}, {{std::nullopt, kMay10}});
    ASSERT_TRUE(saved) << saved.Error();
    EXPECT_EQ(*saved, SaveOutcome::Written);
    EXPECT_EQ(test::WithoutEventIds(data.Read("Tal_Evnt.dat")), Lines({kMay10}));
}

TEST(ReadEventFile, MissingFileIsNoEventsAndUnreadableLinesAreReported) {
    testing::TempDirectory data;
    const auto missing = ReadEventFile(data.Prefix(), {.snapshot = true, .records = true});
    ASSERT_TRUE(missing) << missing.Error();
    EXPECT_FALSE(missing->exists);
    EXPECT_EQ(missing->source, EventFileSnapshot{});

    data.Write("TAL_EVNT.DAT", Lines({kMay9}) + "not an event\r\n" + Lines({kMay10}));
    const auto list = ReadEventFile(data.Prefix(), {.snapshot = true, .records = true});
    ASSERT_TRUE(list) << list.Error();
    EXPECT_TRUE(list->exists);
    // The path gives the name as it stands in the directory, in upper case here, not the usual
    // spelling.
    EXPECT_EQ(list->path, data.File("TAL_EVNT.DAT"));
    ASSERT_EQ(list->records.size(), 2u);
    EXPECT_EQ(list->records[1].title, "Fair");
    ASSERT_EQ(list->skippedLines.size(), 1u);
    EXPECT_EQ(list->skippedLines[0].lineNumber, 2);
}

// A file with a line that is no record.
const std::string kFileWithABadLine = kLine + "not an event line\r\n";

// A whole file as a save writes it: every line a record, each ended with CR LF.
const std::string kWholeFile =
    "2449719,1,1,1995,1,\"New Year\",\"Holiday\xAD"
    "1\xAD"
    "Yearly\xAD\"\r\n"
    "2449788,3,11,1995,2,\"Caf\x82, 8 pm\",\"Misc.\xAD"
    "1\xAD"
    "Once\xAD\"\r\n";

TEST(RecoverInterruptedSaveTest, OnlyATemporaryWithoutEventFileIsPutInPlace) {
    // Files are the names and bytes present before the repair. An empty eventFileAfter means that
    // no event file is expected.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        LeftoverOutcome outcome;
        std::string listingAfter;
        std::string eventFileAfter;
    };
    // Cutting 9 bytes takes off CR LF, the quote, "Once" and the separators on both sides of it,
    // so the last line ends after its notice days. Beside an event file the temporary stays as it
    // is, whatever it holds: neither "old" nor "half" is an event line.
    const std::vector<Case> cases = {
        {"temporary alone",
         {{"Tal_Evnt.Tmp", kWholeFile}},
         LeftoverOutcome::Recovered,
         "Tal_Evnt.dat ",
         kWholeFile},
        {"temporary in upper case",
         {{"TAL_EVNT.TMP", kWholeFile}},
         LeftoverOutcome::Recovered,
         "Tal_Evnt.dat ",
         kWholeFile},
        {"temporary cut short",
         {{"Tal_Evnt.Tmp", kWholeFile.substr(0, kWholeFile.size() - 9)}},
         LeftoverOutcome::SetAside,
         "Tal_Evnt.Tmp.incomplete ",
         ""},
        {"temporary with a line that is no record",
         {{"Tal_Evnt.Tmp", kFileWithABadLine}},
         LeftoverOutcome::SetAside,
         "Tal_Evnt.Tmp.incomplete ",
         ""},
        {"temporary beside the event file",
         {{"Tal_Evnt.dat", "old"}, {"Tal_Evnt.Tmp", "half"}},
         LeftoverOutcome::Nothing,
         "Tal_Evnt.Tmp Tal_Evnt.dat ",
         "old"},
        {"event file alone",
         {{"Tal_Evnt.dat", "old"}},
         LeftoverOutcome::Nothing,
         "Tal_Evnt.dat ",
         "old"},
        {"nothing", {}, LeftoverOutcome::Nothing, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that no file of an earlier case shows up in the
        // listing.
        tallimo::testing::TempDirectory data;
        for (const auto& [name, bytes] : c.files) {
            data.Write(name, bytes);
        }
        const LeftoverReport report = RecoverInterruptedSave(data.Prefix());
        EXPECT_EQ(report.outcome, c.outcome) << report.error;
        std::string listing = data.Listing();
        // The lock file taken for the repair is not part of the picture.
        if (const auto at = listing.find(".tallimo.lock "); at != std::string::npos) {
            // Each name in the listing is followed by a space, which goes with the name so that
            // the rest still compares equal.
            listing.erase(at, std::string(".tallimo.lock ").size());
        }
        EXPECT_EQ(listing, c.listingAfter);
        // Without an expected event file there is nothing to read; the listing above has already
        // shown that none is there.
        if (!c.eventFileAfter.empty()) {
            EXPECT_EQ(data.Read("Tal_Evnt.dat"), c.eventFileAfter);
        }
    }
}

}  // namespace
}  // namespace tallimo::core
