#include "core/vdir_sync.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "common/dates.h"
#include "common/event_file.h"
#include "common/number_text.h"
#include "core/calendar_exchange.h"
#include "core/event_store.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo::core {
namespace {

using ::testing::HasSubstr;
using testing::TempDirectory;

constexpr std::time_t kStamp = 1704110400;

EventRecord Event(int year, int month, int day, std::string title, std::string type = "None",
                  std::string notice = "1", std::string word = "Once") {
    return test::EventOf({JulianDayNumber(year, month, day), month, day, year, 0, std::move(title),
                          std::move(type), std::move(notice), std::move(word)});
}

std::string Numbered(EventRecord record, int number) {
    record.number = static_cast<std::int16_t>(number);
    return FormatEventLine(record);
}

std::string FileOf(const std::vector<EventRecord>& records) {
    std::string bytes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        bytes += Numbered(records[i], static_cast<int>(i) + 1);
    }
    return bytes;
}

std::vector<std::string> Titles(const std::string& bytes) {
    std::vector<std::string> titles;
    for (const EventRecord& record : ParseEventFile(bytes).records) {
        titles.push_back(record.title + "/" + record.noticeDaysText);
    }
    return titles;
}

// Two data directories and the vdir between them (standing in for vdirsyncer and a server,
// which the end-to-end test brings in).
class VdirSyncTest : public ::testing::Test {
  protected:
    VdirSyncTest() { std::filesystem::create_directory(vdir_.Path() + "/cal"); }

    std::string Vdir() const { return vdir_.Path() + "/cal"; }

    SyncReport Sync(const TempDirectory& data) {
        auto report = SyncWithVdir(data.Prefix(), Vdir(), kStamp);
        EXPECT_TRUE(report) << report.Error();
        return report ? *report : SyncReport{};
    }

    std::map<std::string, std::string> VdirFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(Vdir())) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }

    // A second sync right after finds nothing to do and touches nothing.
    void ExpectSettled(const TempDirectory& data) {
        const auto files = VdirFiles();
        const std::string events = data.Read("Tal_Evnt.dat");
        const auto stateTime = std::filesystem::last_write_time(data.File("Tal_Sync.dat"));
        const SyncReport again = Sync(data);
        EXPECT_EQ(std::filesystem::last_write_time(data.File("Tal_Sync.dat")), stateTime);
        EXPECT_FALSE(again.eventFileWritten);
        EXPECT_THAT(again.plan.writes, ::testing::IsEmpty());
        EXPECT_THAT(again.plan.deletes, ::testing::IsEmpty());
        EXPECT_EQ(VdirFiles(), files);
        EXPECT_EQ(data.Read("Tal_Evnt.dat"), events);
    }

    TempDirectory a_, b_, vdir_;
};

const std::vector<EventRecord> kStart = {
    Event(1980, 5, 10, "Anna's birthday", "Birthday", "7", "Yearly"),
    Event(2024, 1, 31, "Rent", "Work", "3", "Monthly"),
    Event(2024, 1, 31, "Rent", "Work", "3", "Monthly"),  // a twin, kept as two
    Event(2024, 1, 31, "Bins", "None", "1", "Weekly"),
    Event(2024, 6, 1, "Caf\x82 M\x81ller", "Soiree", "007", "weekly"),
};

TEST_F(VdirSyncTest, FirstSyncCopiesEverythingAndTheOtherSideGetsTheSameFile) {
    a_.Write("Tal_Evnt.dat", FileOf(kStart));
    const SyncReport first = Sync(a_);
    EXPECT_EQ(first.plan.addedThere, 5);
    EXPECT_TRUE(first.eventFileWritten);  // every line got its id
    EXPECT_EQ(VdirFiles().size(), 5u);
    EXPECT_TRUE(a_.Exists("Tal_Sync.dat"));
    ExpectSettled(a_);

    const SyncReport fromVdir = Sync(b_);
    EXPECT_EQ(fromVdir.plan.addedHere, 5);
    EXPECT_THAT(fromVdir.plan.writes, ::testing::IsEmpty());
    EXPECT_EQ(test::WithoutEventIds(b_.Read("Tal_Evnt.dat")),
              test::WithoutEventIds(a_.Read("Tal_Evnt.dat")));
    ExpectSettled(b_);
}

TEST_F(VdirSyncTest, ChangesAdditionsAndDeletionsTravelBothWays) {
    a_.Write("Tal_Evnt.dat", FileOf(kStart));
    Sync(a_);
    Sync(b_);

    // B: Anna now 3 days ahead, a new event; A: Bins deleted.
    std::vector<EventRecord> inB = kStart;
    inB[0].noticeDaysText = "3";
    inB.insert(inB.begin() + 4, Event(2024, 3, 14, "Dentist"));
    b_.Write("Tal_Evnt.dat", FileOf(inB));
    std::vector<EventRecord> inA = kStart;
    inA.erase(inA.begin() + 3);
    a_.Write("Tal_Evnt.dat", FileOf(inA));

    const SyncReport b = Sync(b_);
    EXPECT_EQ(b.plan.changedThere, 1);
    EXPECT_EQ(b.plan.addedThere, 1);
    const SyncReport a = Sync(a_);
    EXPECT_EQ(a.plan.changedHere, 1);
    EXPECT_EQ(a.plan.addedHere, 1);
    EXPECT_EQ(a.plan.deletedThere, 1);
    const SyncReport b2 = Sync(b_);
    EXPECT_EQ(b2.plan.deletedHere, 1);

    const std::vector<std::string> expected = {"Anna's birthday/3", "Rent/3", "Rent/3", "Dentist/1",
                                               "Caf\x82 M\x81ller/007"};
    EXPECT_EQ(Titles(a_.Read("Tal_Evnt.dat")), expected);
    EXPECT_EQ(test::WithoutEventIds(a_.Read("Tal_Evnt.dat")),
              test::WithoutEventIds(b_.Read("Tal_Evnt.dat")));
    EXPECT_EQ(VdirFiles().size(), 5u);
    ExpectSettled(a_);
    ExpectSettled(b_);
}

TEST_F(VdirSyncTest, ChangedOnBothSidesKeepsBothAndSaysSo) {
    a_.Write("Tal_Evnt.dat", FileOf({kStart[0]}));
    Sync(a_);
    Sync(b_);
    EventRecord inA = kStart[0];
    inA.noticeDaysText = "2";
    a_.Write("Tal_Evnt.dat", FileOf({inA}));
    EventRecord inB = kStart[0];
    inB.eventType = "Occasion";
    b_.Write("Tal_Evnt.dat", FileOf({inB}));

    Sync(a_);
    const SyncReport b = Sync(b_);
    ASSERT_EQ(b.plan.messages.size(), 1u);
    EXPECT_THAT(b.plan.messages[0], HasSubstr("\"Anna's birthday\" was changed on both sides"));
    Sync(a_);
    EXPECT_EQ(Titles(b_.Read("Tal_Evnt.dat")),
              (std::vector<std::string>{"Anna's birthday/7", "Anna's birthday/2"}));
    EXPECT_EQ(ParseEventFile(a_.Read("Tal_Evnt.dat")).records.size(), 2u);
    EXPECT_EQ(VdirFiles().size(), 2u);
    ExpectSettled(a_);
    ExpectSettled(b_);
}

TEST_F(VdirSyncTest, ChangedOnOneSideAndDeletedOnTheOtherIsKept) {
    a_.Write("Tal_Evnt.dat", FileOf({kStart[0], kStart[1]}));
    Sync(a_);
    Sync(b_);
    EventRecord changed = kStart[0];
    changed.noticeDaysText = "2";
    a_.Write("Tal_Evnt.dat", FileOf({changed, kStart[1]}));
    b_.Write("Tal_Evnt.dat", FileOf({kStart[1]}));

    Sync(b_);  // deletes Anna's item in the vdir
    const SyncReport a = Sync(a_);
    ASSERT_EQ(a.plan.messages.size(), 1u);
    EXPECT_THAT(a.plan.messages[0], HasSubstr("changed here and deleted in the vdir"));
    Sync(b_);
    EXPECT_EQ(Titles(b_.Read("Tal_Evnt.dat")),
              (std::vector<std::string>{"Anna's birthday/2", "Rent/3"}));
}

TEST_F(VdirSyncTest, WhatTheEventFileCannotHoldStaysInTheVdirAndIsReportedEachTime) {
    a_.Write("Tal_Evnt.dat", FileOf({kStart[0]}));
    const std::string meeting =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:m\r\n"
        "DTSTART:20240108T093000\r\nSUMMARY:Team meeting\r\nDESCRIPTION:Room 4\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    std::ofstream(Vdir() + "/m.ics", std::ios::binary) << meeting;
    for (int run = 0; run < 2; ++run) {
        const SyncReport report = Sync(a_);
        ASSERT_EQ(report.plan.messages.size(), 1u);
        EXPECT_THAT(report.plan.messages[0], HasSubstr("not taken over: m.ics"));
        EXPECT_THAT(report.plan.messages[0], HasSubstr("starts at a time of day"));
    }
    EXPECT_EQ(VdirFiles()["m.ics"], meeting);
    EXPECT_EQ(Titles(a_.Read("Tal_Evnt.dat")), std::vector<std::string>{"Anna's birthday/7"});
}

TEST_F(VdirSyncTest, AChangeHereKeepsWhatAnotherProgramStoredInTheItem) {
    std::ofstream(Vdir() + "/phone.ics", std::ios::binary)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:phone-7\r\n"
           "DTSTART;VALUE=DATE:20240314\r\nSUMMARY:Dentist\r\nLOCATION:High Street 4\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
    EXPECT_EQ(Sync(a_).plan.addedHere, 1);
    std::vector<EventRecord> records = ParseEventFile(a_.Read("Tal_Evnt.dat")).records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].noticeDaysText, "0");
    records[0].noticeDaysText = "3";
    a_.Write("Tal_Evnt.dat", FileOf(records));
    EXPECT_EQ(Sync(a_).plan.changedThere, 1);
    const std::string item = VdirFiles()["phone.ics"];
    EXPECT_THAT(item, HasSubstr("UID:phone-7\r\n"));
    EXPECT_THAT(item, HasSubstr("LOCATION:High Street 4\r\n"));
    EXPECT_THAT(item, HasSubstr("TRIGGER:-P2D\r\n"));
    EXPECT_EQ(VdirFiles().size(), 1u);
    ExpectSettled(a_);
}

TEST_F(VdirSyncTest, AnEmptySideThatHadEventsStopsTheSync) {
    a_.Write("Tal_Evnt.dat", FileOf({kStart[0], kStart[1]}));
    Sync(a_);
    for (const auto& entry : std::filesystem::directory_iterator(Vdir())) {
        std::filesystem::remove(entry.path());
    }
    auto emptied = SyncWithVdir(a_.Prefix(), Vdir(), kStamp);
    ASSERT_FALSE(emptied);
    EXPECT_THAT(emptied.Error(), HasSubstr("is empty but held 2 events"));
    EXPECT_EQ(ParseEventFile(a_.Read("Tal_Evnt.dat")).records.size(), 2u);

    EXPECT_FALSE(SyncWithVdir(a_.Prefix(), vdir_.Path() + "/missing", kStamp));
}

// Without one name per folder, a deletion synced through "DIR/" would find no pairs and
// bring the event back from the vdir.
TEST_F(VdirSyncTest, TheStateHoldsForAnotherSpellingOfTheFolder) {
    a_.Write("Tal_Evnt.dat", FileOf({kStart[0], kStart[1]}));
    Sync(a_);
    a_.Write("Tal_Evnt.dat", FileOf({kStart[1]}));
    auto report = SyncWithVdir(a_.Prefix(), Vdir() + "/./", kStamp);
    ASSERT_TRUE(report) << report.Error();
    EXPECT_EQ(report->plan.deletedThere, 1);
    EXPECT_EQ(report->plan.addedHere, 0);
    EXPECT_EQ(VdirFiles().size(), 1u);
}

TEST(SyncState, ReadsBackWhatItWritesAndDropsDamagedLines) {
    SyncPair pair{"tallimo-1.ics",       "u\t1", {2024, 1, 31, "Caf\x82\n", NotifyKind::Monthly}, 2,
                  0x0123456789abcdefULL, 42};
    const std::vector<SyncState> states = {{"/home/u/cal one", {pair}}, {"/other", {}}};
    const std::string text = FormatSyncState(states);
    const auto back = ParseSyncState(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].vdir, "/home/u/cal one");
    ASSERT_EQ(back[0].pairs.size(), 1u);
    EXPECT_EQ(back[0].pairs[0], pair);

    std::string damaged = text;
    damaged.replace(damaged.find("\npair\t") + 1, 4, "pear");
    EXPECT_TRUE(ParseSyncState(damaged)[0].pairs.empty());
    EXPECT_TRUE(ParseSyncState("something else\n").empty());
    SyncPair escaping = pair;
    escaping.href = "../../etc/passwd.ics";
    EXPECT_TRUE(ParseSyncState(FormatSyncState({{"/v", {escaping}}}))[0].pairs.empty());
}

TEST(NewEvents, SameDateTitleAndKindIsAlreadyThereCountingTwins) {
    const std::vector<EventRecord> existing = {Event(2024, 1, 31, "Rent", "Work", "3", "Monthly"),
                                               Event(2024, 2, 1, "Walk")};
    std::vector<CalendarEntry> incoming;
    for (const EventRecord& record :
         {Event(2024, 1, 31, "Rent", "Other", "9", "MONTHLY"),  // same event, other details
          Event(2024, 1, 31, "Rent", "Work", "3", "Monthly"),   // its twin: new
          Event(2024, 2, 1, "Walk", "None", "1", "Weekly"),     // another kind: new
          Event(2024, 2, 2, "Walk")}) {
        incoming.push_back(CalendarEntry{record, "", 1});
    }
    const NewEvents fresh = NewEventsOf(existing, incoming);
    EXPECT_EQ(fresh.alreadyThere, 1u);
    ASSERT_EQ(fresh.added.size(), 3u);
    EXPECT_EQ(fresh.added[0].eventType, "Work");
}

// The save a sync makes: removals and edits told apart from twins by their numbers, new
// events merged by date, an unreadable line kept in its place and in the count.
TEST(ApplyEvents, RemovesEditsAndAddsInOnePass) {
    const EventRecord walk = Event(2024, 2, 1, "Walk", "None", "1", "Once");
    const EventRecord twin = Event(2024, 2, 1, "Walk", "Other", "5", "Once");
    const std::string file = FileOf({Event(2024, 1, 31, "Rent"), walk, twin}) + "not a line\r\n";
    EventRecord edited = twin;
    edited.noticeDaysText = "9";
    const auto applied = ApplyEvents(
        file, {EventIdentity{2, CivilDate{2024, 2, 1}, "Walk", NotifyKind::Once}},
        {EventChange{EventIdentity{3, CivilDate{2024, 2, 1}, "Walk", NotifyKind::Once}, edited},
         EventChange{std::nullopt, Event(2024, 3, 1, "Spring")},
         EventChange{std::nullopt, Event(2024, 1, 1, "New year")}});
    ASSERT_TRUE(applied) << applied.Error();
    EXPECT_EQ(*applied, Numbered(Event(2024, 1, 1, "New year"), 1) +
                            Numbered(Event(2024, 1, 31, "Rent"), 2) + Numbered(edited, 3) +
                            "not a line\r\n" + Numbered(Event(2024, 3, 1, "Spring"), 5));
    EXPECT_FALSE(ApplyEvents(file, {EventIdentity{1, CivilDate{2024, 5, 5}, "Gone"}}, {}));
}

}  // namespace
}  // namespace tallimo::core
