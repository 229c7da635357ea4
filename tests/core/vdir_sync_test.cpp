#include "core/vdir_sync.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>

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

#define SEP "\xAD"
using testing::TempDirectory;

// Passed to each sync in place of the current time, so the stamp is the same in every run.
constexpr std::time_t kStamp = 1704110400;

// Notice days and repeat word are text, because the file keeps them as written, "007" included.
// The number stays 0 here and is given when the line is formatted.
EventRecord Event(int year, int month, int day, std::string title, std::string type = "None",
                  std::string notice = "1", std::string word = "Once") {
    return test::EventOf({JulianDayNumber(year, month, day), month, day, year, 0, std::move(title),
                          std::move(type), std::move(notice), std::move(word)});
}

// Works on a copy, so the caller's record keeps its own number.
std::string Numbered(EventRecord record, int number) {
    record.number = static_cast<std::int16_t>(number);
    return FormatEventLine(record);
}

// Numbers run from 1 in the order given and nothing is sorted, so callers list their records by
// date to get a file in date order.
std::string FileOf(const std::vector<EventRecord>& records) {
    std::string bytes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        bytes += Numbered(records[i], static_cast<int>(i) + 1);
    }
    return bytes;
}

// Title and notice text, such as "Rent/3", are enough to tell which version of an event survived.
// Lines that cannot be parsed do not show up here.
std::vector<std::string> Titles(const std::string& bytes) {
    std::vector<std::string> titles;
    for (const EventRecord& record : ParseEventFile(bytes).records) {
        titles.push_back(record.title + "/" + record.noticeDaysText);
    }
    return titles;
}

// The event file's records as a program reads them, ids and all.
std::vector<EventRecord> RecordsOf(const TempDirectory& data) {
    return ParseEventFile(data.Read("Tal_Evnt.dat")).records;
}

// Two data directories and the vdir between them (standing in for vdirsyncer and a server,
// which the end-to-end test brings in).
class VdirSyncTest : public ::testing::Test {
  protected:
    // The folder has to exist beforehand: a sync with a missing one fails instead of creating it.
    VdirSyncTest() { std::filesystem::create_directory(vdir_.Path() + "/cal"); }

    std::string Vdir() const { return vdir_.Path() + "/cal"; }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a
    // failure the test goes on with an empty report. Tests that expect an error call SyncWithVdir
    // directly.
    SyncReport Sync(const TempDirectory& data) {
        auto report = SyncWithVdir(data.Prefix(), Vdir(), kStamp);
        EXPECT_TRUE(report) << report.Error();
        return report ? *report : SyncReport{};
    }

    // Read as binary to keep the CRLF line ends exact. The map orders by file name, so two
    // snapshots compare equal whatever order the directory is listed in.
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
        const std::string stateBefore = data.Read("Tal_Sync.dat");
        const SyncReport again = Sync(data);
        EXPECT_EQ(std::filesystem::last_write_time(data.File("Tal_Sync.dat")), stateTime);
        EXPECT_EQ(data.Read("Tal_Sync.dat"), stateBefore);
        EXPECT_FALSE(again.eventFileWritten);
        EXPECT_THAT(again.plan.writes, ::testing::IsEmpty());
        EXPECT_THAT(again.plan.deletes, ::testing::IsEmpty());
        EXPECT_EQ(VdirFiles(), files);
        EXPECT_EQ(data.Read("Tal_Evnt.dat"), events);
    }

    TempDirectory a_, b_, vdir_;
};

// The tests pick events by position, 0 for Anna and 3 for Bins, and the list is in date order, so
// insert with care. The last one has non-ASCII bytes, leading zeros and a lower-case repeat word,
// all of which must survive the round trip unchanged.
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
    EXPECT_EQ(b_.Read("Tal_Evnt.dat"), a_.Read("Tal_Evnt.dat"));
    for (const EventRecord& record : RecordsOf(a_)) {
        EXPECT_EQ(VdirFiles().count(EventId(record) + ".ics"), 1u) << EventId(record);
    }
    ExpectSettled(b_);
}

TEST_F(VdirSyncTest, ChangesAdditionsAndDeletionsTravelBothWays) {
    a_.Write("Tal_Evnt.dat", FileOf(kStart));
    Sync(a_);
    Sync(b_);

    // B: Anna now 3 days ahead, a new event; A: Bins deleted.
    std::vector<EventRecord> inB = RecordsOf(b_);
    inB[0].noticeDaysText = "3";
    inB.insert(inB.begin() + 4, Event(2024, 3, 14, "Dentist"));
    b_.Write("Tal_Evnt.dat", FileOf(inB));
    std::vector<EventRecord> inA = RecordsOf(a_);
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
    // One event, one id, on both sides and in the vdir.
    EXPECT_EQ(a_.Read("Tal_Evnt.dat"), b_.Read("Tal_Evnt.dat"));
    EXPECT_EQ(VdirFiles().size(), 5u);
    ExpectSettled(a_);
    ExpectSettled(b_);
}

TEST_F(VdirSyncTest, ChangedOnBothSidesKeepsBothAndSaysSo) {
    a_.Write("Tal_Evnt.dat", FileOf({kStart[0]}));
    Sync(a_);
    Sync(b_);
    EventRecord inA = RecordsOf(a_)[0];
    inA.noticeDaysText = "2";
    a_.Write("Tal_Evnt.dat", FileOf({inA}));
    EventRecord inB = RecordsOf(b_)[0];
    inB.eventType = "Occasion";
    b_.Write("Tal_Evnt.dat", FileOf({inB}));

    Sync(a_);
    const SyncReport b = Sync(b_);
    ASSERT_EQ(b.plan.messages.size(), 1u);
    EXPECT_THAT(b.plan.messages[0], HasSubstr("\"Anna's birthday\" was changed on both sides"));
    Sync(a_);
    EXPECT_EQ(Titles(b_.Read("Tal_Evnt.dat")),
              (std::vector<std::string>{"Anna's birthday/2", "Anna's birthday/7"}));
    EXPECT_EQ(ParseEventFile(a_.Read("Tal_Evnt.dat")).records.size(), 2u);
    EXPECT_EQ(VdirFiles().size(), 2u);
    ExpectSettled(a_);
    ExpectSettled(b_);
}

TEST_F(VdirSyncTest, ChangedOnOneSideAndDeletedOnTheOtherIsKept) {
    a_.Write("Tal_Evnt.dat", FileOf({kStart[0], kStart[1]}));
    Sync(a_);
    Sync(b_);
    std::vector<EventRecord> inA = RecordsOf(a_);
    inA[0].noticeDaysText = "2";
    a_.Write("Tal_Evnt.dat", FileOf(inA));
    b_.Write("Tal_Evnt.dat", FileOf({RecordsOf(b_)[1]}));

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
        "DTSTART;TZID=Nowhere:20240108T093000\r\nSUMMARY:Team meeting\r\nDESCRIPTION:Room 4\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    std::ofstream(Vdir() + "/m.ics", std::ios::binary) << meeting;
    for (int run = 0; run < 2; ++run) {
        const SyncReport report = Sync(a_);
        ASSERT_EQ(report.plan.messages.size(), 1u);
        EXPECT_THAT(report.plan.messages[0], HasSubstr("not taken over: m.ics"));
        EXPECT_THAT(report.plan.messages[0], HasSubstr("starts in a time zone neither"));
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

// A sync reads an item only when its file is not the one it synced: its size, modification
// time and inode (what vdirsyncer itself goes by) are those kept in the state file.
TEST_F(VdirSyncTest, AnItemIsReadOnlyWhenItsFileIsNoLongerTheOneSynced) {
    const std::string path = Vdir() + "/phone.ics";
    const std::string item =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:phone-7\r\n"
        "DTSTART;VALUE=DATE:20240314\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    std::ofstream(path, std::ios::binary) << item;
    EXPECT_EQ(Sync(a_).plan.addedHere, 1);
    const auto synced = std::filesystem::last_write_time(path);

    // Rewritten in place to the same size, its time put back: the same file as far as any
    // sync can tell without reading it, so it is not read.
    std::string changed = item;
    changed.replace(changed.find("Dentist"), 7, "Dantist");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
    std::filesystem::last_write_time(path, synced);
    EXPECT_EQ(Sync(a_).plan.changedHere, 0);
    EXPECT_EQ(Titles(a_.Read("Tal_Evnt.dat")), std::vector<std::string>{"Dentist/0"});

    // A nanosecond later: read, and taken over.
    std::filesystem::last_write_time(path, synced + std::chrono::nanoseconds(1));
    EXPECT_EQ(Sync(a_).plan.changedHere, 1);
    EXPECT_EQ(Titles(a_.Read("Tal_Evnt.dat")), std::vector<std::string>{"Dantist/0"});
    ExpectSettled(a_);

    // Changed here: the item, not read since, is read to be changed in place.
    std::vector<EventRecord> records = RecordsOf(a_);
    records[0].noticeDaysText = "2";
    a_.Write("Tal_Evnt.dat", FileOf(records));
    EXPECT_EQ(Sync(a_).plan.changedThere, 1);
    EXPECT_THAT(VdirFiles()["phone.ics"], HasSubstr("SUMMARY:Dantist\r\n"));
    EXPECT_THAT(VdirFiles()["phone.ics"], HasSubstr("TRIGGER:-P1D\r\n"));
    ExpectSettled(a_);
}

// A sync cut short leaves its temporaries (the state file's in the data directory, the
// items' in the vdir); the next removes them, and nothing else: not those of a writer still
// running, nor files of other names.
TEST_F(VdirSyncTest, TheTemporariesOfASyncCutShortAreRemovedAndNoOtherFiles) {
    a_.Write("Tal_Evnt.dat", FileOf({kStart[0]}));
    Sync(a_);
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string gone = std::to_string(child);
    const std::string running = std::to_string(::getppid());
    const std::vector<std::string> removed = {
        a_.Path() + "/.Tal_Sync.dat.new." + gone + ".8917265.0",
        Vdir() + "/.tallimo-1.ics.new." + gone + ".8917265.3",
    };
    const std::vector<std::string> kept = {
        a_.Path() + "/.Tal_Sync.dat.new." + running + ".8917265.0",
        a_.Path() + "/.Tal_Opt.dat.new." + gone + ".8917265.0",
        Vdir() + "/.tallimo-1.ics.new." + running + ".8917265.0",
        Vdir() + "/.tallimo-1.ics.tmp",
        Vdir() + "/.tallimo-1.ics.new." + gone + ".8917265",
        Vdir() + "/.tallimo-1.ics.new." + gone + ".8917265.0x",
        Vdir() + "/.notes.txt.new." + gone + ".8917265.0",
        Vdir() + "/tallimo-1.ics.new." + gone + ".8917265.0",
    };
    for (const auto& list : {removed, kept}) {
        for (const std::string& path : list) {
            std::ofstream(path, std::ios::binary) << "BEGIN:VCALENDAR\r\n";
        }
    }
    Sync(a_);
    for (const std::string& path : removed) {
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
    for (const std::string& path : kept) {
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
}

// The content lines of an item, unfolded, without its DTSTAMP (each write sets one).
std::multiset<std::string> ItemLines(std::string text) {
    for (std::size_t fold; (fold = text.find("\r\n ")) != std::string::npos;) {
        text.erase(fold, 3);
    }
    std::multiset<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        if (!line.starts_with("DTSTAMP")) {
            lines.insert(line);
        }
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

std::string Item(const std::string& uid, const std::string& lines) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20240101T000000Z\r\n" + lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// What a phone wrote: more than the event file holds, all of which must stay.
const std::string kDentistLines =
    "DTSTART;VALUE=DATE:20240314\r\nSUMMARY:Dentist\r\nCATEGORIES:Health\r\n"
    "DESCRIPTION:Bring the X-rays\r\nLOCATION:High Street 4\r\n"
    "ATTENDEE;CN=Ann:mailto:ann@example.org\r\nX-PHONE-COLOUR:blue\r\nSEQUENCE:0\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Dentist\r\nTRIGGER:-P2D\r\nEND:VALARM\r\n";
const std::string kDentist = Item("phone-7", kDentistLines);
// Every second Thursday but the 28th.
const std::string kFortnightly =
    Item("phone-7",
         kDentistLines + "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TH\r\nEXDATE;VALUE=DATE:20240328\r\n");
std::string Twin(const std::string& uid, const std::string& description) {
    return Item(
        uid, "DTSTART;VALUE=DATE:20240320\r\nSUMMARY:Choir\r\nDESCRIPTION:" + description + "\r\n");
}

// Sync by identity: each change made on one side after a first sync reaches the other as
// that change and nothing more, and the vdir after the sync is the one expected.
TEST_F(VdirSyncTest, EachChangeReachesTheOtherSideAsItselfAndNoMore) {
    using Lines = std::vector<std::string>;
    struct ItemAfter {
        std::string href;
        Lines gone;   // lines of the item as the server wrote it that the sync changed
        Lines added;  // the lines that took their place
    };
    struct Case {
        const char* name;
        std::map<std::string, std::string> server;  // href: item
        std::function<void(std::vector<EventRecord>&)> here;
        std::map<std::string, std::string> thereAfter;  // the server's own changes
        std::vector<ItemAfter> vdirAfter;               // every item left, in href order
        Lines titlesAfter;
        const char* message;    // of every sync after the change; "" for none
        const char* item = "";  // an item the event file's line must then hold
    };
    const Case cases[] = {
        {"edit a title",
         {{"phone.ics", kDentist}},
         [](auto& records) { records[0].title = "Dentist at 9"; },
         {},
         {{"phone.ics", {"SUMMARY:Dentist", "SEQUENCE:0"}, {"SUMMARY:Dentist at 9", "SEQUENCE:1"}}},
         {"Dentist at 9/3"},
         ""},
        {"edit the notify kind",
         {{"phone.ics", kDentist}},
         [](auto& records) {
             records[0].notifyWord = "Yearly";
             records[0].notifyKind = NotifyKind::Yearly;
         },
         {},
         {{"phone.ics", {"SEQUENCE:0"}, {"RRULE:FREQ=YEARLY", "SEQUENCE:1"}}},
         {"Dentist/3"},
         ""},
        {"edit the notice days: the alarm it came from changes",
         {{"phone.ics", kDentist}},
         [](auto& records) { records[0].noticeDaysText = "8"; },
         {},
         {{"phone.ics", {"TRIGGER:-P2D", "SEQUENCE:0"}, {"TRIGGER:-P7D", "SEQUENCE:1"}}},
         {"Dentist/8"},
         ""},
        {"delete one of two look-alikes",
         {{"a.ics", Twin("a", "first")}, {"b.ics", Twin("b", "second")}},
         [](auto& records) {
             std::erase_if(records, [](const EventRecord& r) { return EventId(r) == "b"; });
         },
         {},
         {{"a.ics", {}, {}}},
         {"Choir/0"},
         ""},
        {"delete the last event",
         {{"phone.ics", kDentist}},
         [](auto& records) { records.clear(); },
         {},
         {},
         {},
         ""},
        {"cancel on the server",
         {{"phone.ics", kDentist}},
         nullptr,
         {{"phone.ics", Item("phone-7", kDentistLines + "STATUS:CANCELLED\r\n")}},
         {{"phone.ics", {}, {"STATUS:CANCELLED"}}},
         {"Dentist/3"},
         "",
         "status=cancelled\xAD"},
        {"skip a date on the server",
         {{"phone.ics", kDentist}},
         nullptr,
         {{"phone.ics",
           Item("phone-7", kDentistLines + "RRULE:FREQ=WEEKLY\r\nEXDATE;VALUE=DATE:20240321\r\n")}},
         {{"phone.ics", {}, {"RRULE:FREQ=WEEKLY", "EXDATE;VALUE=DATE:20240321"}}},
         {"Dentist/3"},
         "",
         "skip=20240321\xAD"},
        {"cancel here",
         {{"phone.ics", kDentist}},
         [](auto& records) { SetDetailItem(records[0].extras, "status", "cancelled"); },
         {},
         {{"phone.ics", {"SEQUENCE:0"}, {"STATUS:CANCELLED", "SEQUENCE:1"}}},
         {"Dentist/3"},
         ""},
        {"a rule and a skipped date from the server come in",
         {{"phone.ics", kFortnightly}},
         nullptr,
         {},
         {{"phone.ics", {}, {}}},
         {"Dentist/3"},
         "",
         "rule=FREQ=WEEKLY;INTERVAL=2;BYDAY=TH\xADskip=20240328\xAD"},
        {"edit the title of an event with a rule: the rule stays as it was",
         {{"phone.ics", kFortnightly}},
         [](auto& records) { records[0].title = "Dentist at 9"; },
         {},
         {{"phone.ics", {"SUMMARY:Dentist", "SEQUENCE:0"}, {"SUMMARY:Dentist at 9", "SEQUENCE:1"}}},
         {"Dentist at 9/3"},
         "",
         "rule=FREQ=WEEKLY;INTERVAL=2;BYDAY=TH\xAD"},
        {"a plain kind in place of the rule",
         {{"phone.ics", kFortnightly}},
         [](auto& records) {
             records[0].notifyWord = "Monthly";
             records[0].notifyKind = NotifyKind::Monthly;
             RemoveDetailItem(records[0].extras, "rule");
         },
         {},
         {{"phone.ics",
           {"RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TH", "SEQUENCE:0"},
           {"RRULE:FREQ=MONTHLY", "SEQUENCE:1"}}},
         {"Dentist/3"},
         ""},
        {"skip one more date here",
         {{"phone.ics", kFortnightly}},
         [](auto& records) { SetDetailItem(records[0].extras, "skip", "20240328,20240411"); },
         {},
         {{"phone.ics",
           {"EXDATE;VALUE=DATE:20240328", "SEQUENCE:0"},
           {"EXDATE;VALUE=DATE:20240328", "EXDATE;VALUE=DATE:20240411", "SEQUENCE:1"}}},
         {"Dentist/3"},
         ""},
        {"several days here",
         {{"phone.ics", kDentist}},
         [](auto& records) { SetDetailItem(records[0].extras, "end", "20240316"); },
         {},
         {{"phone.ics", {"SEQUENCE:0"}, {"DTEND;VALUE=DATE:20240317", "SEQUENCE:1"}}},
         {"Dentist/3"},
         ""},
        {"a rule changed on the server",
         {{"phone.ics", kFortnightly}},
         nullptr,
         {{"phone.ics",
           Item("phone-7", kDentistLines + "RRULE:FREQ=WEEKLY;INTERVAL=3;BYDAY=TH\r\n")}},
         {{"phone.ics",
           {"RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TH", "EXDATE;VALUE=DATE:20240328"},
           {"RRULE:FREQ=WEEKLY;INTERVAL=3;BYDAY=TH"}}},
         {"Dentist/3"},
         "",
         "Weekly\xADrule=FREQ=WEEKLY;INTERVAL=3;BYDAY=TH\xADid=phone-7\xAD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory data, server;
        const std::string vdir = server.Path();
        for (const auto& [href, item] : c.server) {
            server.Write(href, item);
        }
        auto first = SyncWithVdir(data.Prefix(), vdir, kStamp);
        ASSERT_TRUE(first) << first.Error();
        ASSERT_EQ(first->plan.addedHere, static_cast<int>(c.server.size()));
        if (c.here) {
            std::vector<EventRecord> records = RecordsOf(data);
            c.here(records);
            if (records.empty()) {
                std::filesystem::remove(data.File("Tal_Evnt.dat"));  // as the calendar leaves it
            } else {
                data.Write("Tal_Evnt.dat", FileOf(records));
            }
        }
        for (const auto& [href, item] : c.thereAfter) {
            server.Write(href, item);
        }
        std::map<std::string, std::string> before;
        for (const auto& [href, item] : c.server) {
            before[href] = c.thereAfter.count(href) ? c.server.at(href) : item;
        }
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("sync " + std::to_string(run));
            auto report = SyncWithVdir(data.Prefix(), vdir, kStamp);
            ASSERT_TRUE(report) << report.Error();
            std::string messages;
            for (const std::string& message : report->plan.messages) {
                messages += message + "\n";
            }
            if (*c.message == '\0') {
                EXPECT_EQ(messages, "");
            } else {
                EXPECT_THAT(messages, HasSubstr(c.message));
            }
            std::vector<std::string> hrefs;
            for (const auto& entry : std::filesystem::directory_iterator(vdir)) {
                hrefs.push_back(entry.path().filename().string());
            }
            std::sort(hrefs.begin(), hrefs.end());
            ASSERT_EQ(hrefs.size(), c.vdirAfter.size());
            for (std::size_t i = 0; i < hrefs.size(); ++i) {
                const ItemAfter& expected = c.vdirAfter[i];
                ASSERT_EQ(hrefs[i], expected.href);
                std::multiset<std::string> lines = ItemLines(c.server.at(expected.href));
                for (const std::string& line : expected.gone) {
                    ASSERT_EQ(lines.count(line), 1u) << line;
                    lines.erase(lines.find(line));
                }
                lines.insert(expected.added.begin(), expected.added.end());
                EXPECT_EQ(ItemLines(server.Read(expected.href)), lines);
            }
            EXPECT_EQ(Titles(data.Read("Tal_Evnt.dat")), c.titlesAfter);
            if (*c.item != '\0') {
                EXPECT_THAT(data.Read("Tal_Evnt.dat"), HasSubstr(c.item))
                    << data.Read("Tal_Evnt.dat");
            }
        }
    }
}

// A state file written by the first form of the sync, which paired events by date, title,
// kind and place among look-alikes: the next sync pairs the same events with the same
// items, gives each line its item's UID as its id, and from then on tells look-alikes
// apart by it.
TEST_F(VdirSyncTest, AStateFileOfTheFirstFormPairsTheSameEvents) {
    const std::vector<EventRecord> events = {kStart[1], kStart[2], kStart[0]};
    a_.Write("Tal_Evnt.dat", FileOf(events));
    auto hex = [](const std::string& text) {
        std::string out;
        for (const char c : text) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
            out += two;
        }
        return out;
    };
    auto digest = [](std::uint64_t value) {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
        return std::string(text);
    };
    std::string state =
        "tallimo sync state 1\nvdir\t" + hex(std::filesystem::canonical(Vdir()).string()) + "\n";
    std::map<std::string, int> seen;
    for (const EventRecord& record : events) {
        const int occurrence = ++seen[record.title];
        const std::string uid = DerivedUid(record, occurrence);
        const std::string item = ItemText(CalendarEntry{record, uid, 1}, kStamp);
        std::ofstream(Vdir() + "/" + uid + ".ics", std::ios::binary) << item;
        EventRecord unnumbered = record;
        unnumbered.number = 0;
        state +=
            "pair\t" + hex(uid + ".ics") + "\t" + hex(uid) + "\t" + std::to_string(record.year) +
            "\t" + std::to_string(record.month) + "\t" + std::to_string(record.day) + "\t" +
            std::to_string(static_cast<int>(record.notifyKind)) + "\t" + hex(record.title) + "\t" +
            std::to_string(occurrence) + "\t" + digest(ContentDigest(FormatEventLine(unnumbered))) +
            "\t" + digest(ContentDigest(item)) + "\n";
    }
    a_.Write("Tal_Sync.dat", state);
    const auto items = VdirFiles();

    const SyncReport report = Sync(a_);
    EXPECT_THAT(report.plan.messages, ::testing::IsEmpty());
    EXPECT_THAT(report.plan.writes, ::testing::IsEmpty());
    EXPECT_THAT(report.plan.deletes, ::testing::IsEmpty());
    EXPECT_EQ(VdirFiles(), items);
    const std::vector<EventRecord> records = RecordsOf(a_);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(EventId(records[0]), DerivedUid(kStart[1], 1));
    EXPECT_EQ(EventId(records[1]), DerivedUid(kStart[1], 2));
    EXPECT_EQ(test::WithoutEventIds(a_.Read("Tal_Evnt.dat")), FileOf(events));
    EXPECT_THAT(a_.Read("Tal_Sync.dat"), HasSubstr("tallimo sync state 3\n"));
    ExpectSettled(a_);

    // The first of the twins deleted here: its own item goes, the other's stays.
    a_.Write("Tal_Evnt.dat", FileOf({records[1], records[2]}));
    EXPECT_EQ(Sync(a_).plan.deletedThere, 1);
    EXPECT_EQ(VdirFiles().count(DerivedUid(kStart[1], 1) + ".ics"), 0u);
    EXPECT_EQ(VdirFiles().count(DerivedUid(kStart[1], 2) + ".ics"), 1u);
}

// A state file whose fields were swapped is refused with the reason; the sync then pairs
// by identity alone, which doubles nothing, deletes nothing and rewrites nothing.
TEST_F(VdirSyncTest, ADamagedStateFileIsRefusedAndTheSyncPairsByIdentity) {
    a_.Write("Tal_Evnt.dat", FileOf(kStart));
    Sync(a_);
    std::string state = a_.Read("Tal_Sync.dat");
    const std::size_t line = state.find("\npair\t") + 6;
    const std::size_t idEnd = state.find('\t', line);
    const std::size_t hrefEnd = state.find('\t', idEnd + 1);
    const std::size_t uidEnd = state.find('\t', hrefEnd + 1);
    const std::string href = state.substr(idEnd + 1, hrefEnd - idEnd - 1);
    const std::string uid = state.substr(hrefEnd + 1, uidEnd - hrefEnd - 1);
    state.replace(idEnd + 1, uidEnd - idEnd - 1, uid + "\t" + href);
    a_.Write("Tal_Sync.dat", state);
    const std::string events = a_.Read("Tal_Evnt.dat");
    const auto items = VdirFiles();

    const SyncReport report = Sync(a_);
    ASSERT_EQ(report.plan.messages.size(), 1u);
    EXPECT_THAT(report.plan.messages[0],
                HasSubstr("Tal_Sync.dat does not hold together (line 3: a pair names no item): "
                          "it is replaced, and this sync paired events by identity alone"));
    EXPECT_EQ(report.plan.addedHere + report.plan.addedThere + report.plan.changedHere +
                  report.plan.changedThere + report.plan.deletedHere + report.plan.deletedThere,
              0);
    EXPECT_EQ(a_.Read("Tal_Evnt.dat"), events);
    EXPECT_EQ(VdirFiles(), items);
    ExpectSettled(a_);
}

// The calendar takes the event file away with its last event: that is a deletion, which
// reaches the vdir; a file that holds only lines nobody can read is not.
TEST_F(VdirSyncTest, TheLastEventDeletedIsADeletionAndADamagedFileIsNot) {
    a_.Write("Tal_Evnt.dat", FileOf({kStart[0]}));
    Sync(a_);
    a_.Write("Tal_Evnt.dat", "garbage\r\n");
    auto damaged = SyncWithVdir(a_.Prefix(), Vdir(), kStamp);
    ASSERT_FALSE(damaged);
    EXPECT_THAT(damaged.Error(), HasSubstr("has no event it can read but had 1 at the last sync"));
    EXPECT_EQ(VdirFiles().size(), 1u);

    std::filesystem::remove(a_.File("Tal_Evnt.dat"));
    const SyncReport report = Sync(a_);
    EXPECT_EQ(report.plan.deletedThere, 1);
    EXPECT_TRUE(VdirFiles().empty());
    EXPECT_FALSE(a_.Exists("Tal_Evnt.dat"));
    EXPECT_EQ(Sync(a_).plan.deletedThere, 0);  // and the next sync has nothing to do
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
    a_.Write("Tal_Evnt.dat", FileOf({RecordsOf(a_)[1]}));
    auto report = SyncWithVdir(a_.Prefix(), Vdir() + "/./", kStamp);
    ASSERT_TRUE(report) << report.Error();
    EXPECT_EQ(report->plan.deletedThere, 1);
    EXPECT_EQ(report->plan.addedHere, 0);
    EXPECT_EQ(VdirFiles().size(), 1u);
}

TEST(SyncState, ReadsBackWhatItWritesAndRefusesAFileThatDoesNotHoldTogether) {
    const SyncPair pair{"0123@tallimo",
                        "0123@tallimo.ics",
                        "u 1",
                        0x0123456789abcdefULL,
                        42,
                        FileStamp{812, 1704110400123456789, 131075},
                        {},
                        0};
    const SyncPair other{"phone-7", "phone.ics", "phone-7", 1, 2, {}, {}, 0};
    const std::vector<SyncState> states = {{"/home/u/cal one", {pair, other}}, {"/other", {}}};
    const std::string text = FormatSyncState(states);
    ASSERT_EQ(text.substr(0, text.find('\n')), "tallimo sync state 3");
    const ParsedSyncState back = ParseSyncState(text);
    EXPECT_EQ(back.refusal, "");
    ASSERT_EQ(back.states.size(), 2u);
    EXPECT_EQ(back.states[0].vdir, "/home/u/cal one");
    EXPECT_EQ(back.states[0].pairs, (std::vector<SyncPair>{pair, other}));
    EXPECT_EQ(back.states[1].vdir, "/other");

    // The lines as written: pair, id, href, UID in hex, the two digests, then the item's
    // size, modification time and inode.
    const std::size_t firstPair = text.find("\npair\t") + 1;
    const std::string line = text.substr(firstPair, text.find('\n', firstPair) - firstPair);
    std::vector<std::string> fields;
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? tab : tab - at));
        at = tab == std::string::npos ? tab : tab + 1;
    }
    ASSERT_EQ(fields,
              (std::vector<std::string>{
                  "pair", "303132334074616c6c696d6f", "303132334074616c6c696d6f2e696373", "752031",
                  "0123456789abcdef", "000000000000002a", "812", "1704110400123456789", "131075"}));
    auto withLine = [&](const std::string& replaced) {
        return text.substr(0, firstPair) + replaced + text.substr(firstPair + line.size());
    };
    auto joined = [](const std::vector<std::string>& parts) {
        std::string out;
        for (const std::string& part : parts) {
            out += (out.empty() ? "" : "\t") + part;
        }
        return out;
    };
    auto swapped = [&](std::size_t i, std::size_t k) {
        std::vector<std::string> parts = fields;
        std::swap(parts[i], parts[k]);
        return withLine(joined(parts));
    };
    SyncPair escaping = pair;
    escaping.href = "../../etc/passwd.ics";
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"id and digest swapped", swapped(1, 4), "line 3: a pair has a field that does not read"},
        {"href and UID swapped", swapped(2, 3), "line 3: a pair names no item"},
        {"id and href swapped", swapped(1, 2), "line 3: a pair names no item"},
        {"the two digests swapped", swapped(4, 5), ""},
        {"a digest and the size swapped", swapped(5, 6),
         "line 3: a pair has a field that does not read"},
        {"an inode that is not a number", withLine(line + "x"),
         "line 3: a pair has a stamp that does not read"},
        {"a field missing", withLine(line.substr(0, line.rfind('\t'))),
         "line 3: a pair has 8 fields, not 9"},
        {"a line of another kind", withLine("pear" + line.substr(4)),
         "line 3: not a vdir or pair line"},
        {"an item paired twice", withLine(line + "\n" + line),
         "line 4: an event or item is "
         "paired twice"},
        {"a path out of the vdir", FormatSyncState({{"/v", {escaping}}}),
         "line 3: a pair names no item"},
        {"a pair before any vdir", "tallimo sync state 3\n" + line + "\n",
         "line 2: not a vdir or pair line"},
        {"a pair of the third form in the second",
         "tallimo sync state 2" + text.substr(text.find('\n')),
         "line 3: a pair has 9 fields, not 6"},
        {"another file", "something else\n", "line 1: not a sync state file"},
        {"an empty file", "", "line 1: the file is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedSyncState parsed = ParseSyncState(c.text);
        EXPECT_EQ(parsed.refusal, c.reason);
        if (*c.reason != '\0') {
            EXPECT_TRUE(parsed.states.empty());
        } else {
            EXPECT_EQ(parsed.states.size(), 2u);
        }
    }
}

// The first form of the state file named each event by date, title, kind and its place
// among look-alikes; it still reads, and a date or kind out of range refuses it.
TEST(SyncState, TheFirstFormStillReads) {
    const std::string head = "tallimo sync state 1\nvdir\t2f76\n";
    // href "a.ics", UID "u", 2024-01-31, monthly, title "Rent", first of its kind
    const std::string pair =
        "pair\t612e696373\t75\t2024\t1\t31\t2\t52656e74\t1\t"
        "0000000000000001\t0000000000000002\n";
    const ParsedSyncState parsed = ParseSyncState(head + pair);
    ASSERT_EQ(parsed.refusal, "");
    ASSERT_EQ(parsed.states.size(), 1u);
    EXPECT_EQ(parsed.states[0].vdir, "/v");
    ASSERT_EQ(parsed.states[0].pairs.size(), 1u);
    const SyncPair& read = parsed.states[0].pairs[0];
    EXPECT_EQ(read.id, "");
    EXPECT_EQ(read.href, "a.ics");
    EXPECT_EQ(read.uid, "u");
    EXPECT_EQ(read.oldKey, (EventKey{2024, 1, 31, "Rent", NotifyKind::Monthly}));
    EXPECT_EQ(read.oldOccurrence, 1);
    EXPECT_EQ(read.localDigest, 1u);
    EXPECT_EQ(read.remoteDigest, 2u);

    std::string swapped = pair;  // year and month swapped
    swapped.replace(swapped.find("\t2024\t1\t"), 8, "\t1\t2024\t");
    EXPECT_EQ(ParseSyncState(head + swapped).refusal,
              "line 3: a pair has a date, kind or count out of range");

    // A sync of another vdir writes this one's pairs back as they were read, and they
    // read the same again.
    std::vector<SyncState> states = parsed.states;
    states.push_back(SyncState{"/w", {SyncPair{"x@tallimo", "x.ics", "x", 3, 4, {}, {}, 0}}});
    const std::string written = FormatSyncState(states);
    EXPECT_THAT(written, HasSubstr("\noldpair\t612e696373\t75\t2024\t1\t31\t2\t52656e74\t1\t"
                                   "0000000000000001\t0000000000000002\n"));
    const ParsedSyncState again = ParseSyncState(written);
    EXPECT_EQ(again.refusal, "");
    ASSERT_EQ(again.states.size(), 2u);
    EXPECT_EQ(again.states[0].pairs, parsed.states[0].pairs);
    EXPECT_EQ(again.states[1].pairs, states[1].pairs);
}

// The second form (pairs by id, without the items' stamps) still reads: its items are read
// once more, and then carry their stamps.
TEST(SyncState, TheSecondFormStillReads) {
    const ParsedSyncState parsed = ParseSyncState(
        "tallimo sync state 2\nvdir\t2f76\npair\t6964\t612e696373\t75\t0000000000000001\t"
        "0000000000000002\n");
    ASSERT_EQ(parsed.refusal, "");
    ASSERT_EQ(parsed.states.size(), 1u);
    EXPECT_EQ(parsed.states[0].pairs,
              (std::vector<SyncPair>{SyncPair{"id", "a.ics", "u", 1, 2, {}, {}, 0}}));
}

// Whatever a sync pairs, its state reads back as written: ids and UIDs of any bytes (an
// id= may hold any byte written %XX, a UID a tab), an item without a UID, a file name with
// a control character, a modification time before 1970.
TEST(SyncState, EveryPairASyncCanWriteReadsBack) {
    const std::vector<SyncPair> pairs = {
        {"a\tb\x01\xad", "a.ics", "u\tv", 1, 2, FileStamp{1, -1500000000, 7}, {}, 0},
        {"no-uid@tallimo", "no-uid.ics", "", 3, 4, FileStamp{0, 0, 9}, {}, 0},
        {"ctl", "x\x7f\x02 y.ics", "\xff", 5, 6, {}, {}, 0},
    };
    const std::vector<SyncState> states = {{"/v\tw\n", pairs}};
    const ParsedSyncState back = ParseSyncState(FormatSyncState(states));
    EXPECT_EQ(back.refusal, "");
    ASSERT_EQ(back.states.size(), 1u);
    EXPECT_EQ(back.states[0].vdir, "/v\tw\n");
    EXPECT_EQ(back.states[0].pairs, pairs);
}

// Each existing event can account for one incoming event only. The first Rent uses up the stored
// one, despite its other type, notice and upper-case word, so the second has nothing left to match
// and is new.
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
    // "Work" shows that the second Rent was added and the first, with type "Other", was the one
    // matched.
    EXPECT_EQ(fresh.added[0].eventType, "Work");
}

// An event that has been here is there however it was changed since: its id is the UID.
TEST(NewEvents, AnEventWithAnIdOfTheFileIsAlreadyThere) {
    EventRecord retitled = Event(2024, 1, 31, "Rent paid");
    SetDetailItem(retitled.extras, "id", "rent@phone");
    std::vector<CalendarEntry> incoming;
    EventRecord rent = Event(2024, 1, 31, "Rent");
    SetDetailItem(rent.extras, "id", "rent@phone");
    incoming.push_back(CalendarEntry{rent, "rent@phone", 1});
    EventRecord lookAlike = Event(2024, 1, 31, "Rent paid");  // by what it shows: there too
    incoming.push_back(CalendarEntry{lookAlike, "", 1});
    EventRecord other = Event(2024, 1, 31, "Rent paid");
    SetDetailItem(other.extras, "id", "other@phone");
    incoming.push_back(CalendarEntry{other, "other@phone", 1});
    const NewEvents fresh = NewEventsOf({retitled}, incoming);
    EXPECT_EQ(fresh.alreadyThere, 1u);
    ASSERT_EQ(fresh.added.size(), 2u);
    EXPECT_EQ(EventId(fresh.added[0]), "");
    EXPECT_EQ(EventId(fresh.added[1]), "other@phone");
}

TEST(ItemNames, AUidNamesAFileInTheVdirAndNothingElse) {
    EXPECT_EQ(ItemNameOfUid("0123@tallimo"), "0123@tallimo.ics");
    EXPECT_EQ(ItemNameOfUid("A-b_c.d"), "A-b_c.d.ics");
    for (const char* uid : {"../../etc/passwd", "a/b", ".hidden", "", "caf\xC3\xA9", "a b"}) {
        const std::string name = ItemNameOfUid(uid);
        EXPECT_TRUE(IsItemName(name)) << name;
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_TRUE(name.starts_with("uid-")) << name;
    }
    EXPECT_NE(ItemNameOfUid("a/b"), ItemNameOfUid("a/c"));
}

// The save a sync makes: removals and edits told apart from twins by their numbers, new
// events merged by date, an unreadable line kept in its place and in the count.
TEST(ApplyEvents, RemovesEditsAndAddsInOnePass) {
    const EventRecord walk = Event(2024, 2, 1, "Walk", "None", "1", "Once");
    const EventRecord twin = Event(2024, 2, 1, "Walk", "Other", "5", "Once");
    const std::string file = FileOf({Event(2024, 1, 31, "Rent"), walk, twin}) + "not a line\r\n";
    EventRecord edited = twin;
    edited.noticeDaysText = "9";
    // Walk and its twin share date, title and kind, so only the numbers 2 and 3 tell which goes
    // and which is edited. Those numbers refer to the file as passed in, before the additions
    // shift anything. A change without an identity is an addition.
    const auto applied = ApplyEvents(
        file, {EventIdentity{2, CivilDate{2024, 2, 1}, "Walk", NotifyKind::Once}},
        {EventChange{EventIdentity{3, CivilDate{2024, 2, 1}, "Walk", NotifyKind::Once}, edited},
         EventChange{std::nullopt, Event(2024, 3, 1, "Spring")},
         EventChange{std::nullopt, Event(2024, 1, 1, "New year")}});
    ASSERT_TRUE(applied) << applied.Error();
    // New year goes in front and moves Rent to 2, and the edited twin stays at 3. The unreadable
    // line takes up place 4 without carrying a number, so Spring gets 5.
    EXPECT_EQ(*applied, Numbered(Event(2024, 1, 1, "New year"), 1) +
                            Numbered(Event(2024, 1, 31, "Rent"), 2) + Numbered(edited, 3) +
                            "not a line\r\n" + Numbered(Event(2024, 3, 1, "Spring"), 5));
    // Number 1 exists but is Rent on 31 January, so date and title do not match. The call fails as
    // a whole instead of removing whatever has that number.
    EXPECT_FALSE(ApplyEvents(file, {EventIdentity{1, CivilDate{2024, 5, 5}, "Gone"}}, {}));
}

}  // namespace
}  // namespace tallimo::core

namespace tallimo::core {
namespace {

// The user's zone for one test: TZ as the C library reads it.
class UserZone {
  public:
    explicit UserZone(const char* zone) {
        if (const char* was = std::getenv("TZ")) {
            was_ = was;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~UserZone() {
        if (was_) {
            setenv("TZ", was_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    UserZone(const UserZone&) = delete;
    UserZone& operator=(const UserZone&) = delete;

  private:
    std::optional<std::string> was_;
};

// A weekly call in a zone the item defines itself (New York's winter offset), one week
// moved to the next day and an hour later, one week cancelled.
const std::string kZone =
    "BEGIN:VTIMEZONE\r\nTZID:Eastern\r\nX-LIC-LOCATION:Eastern\r\nBEGIN:STANDARD\r\n"
    "DTSTART:19700101T000000\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\n"
    "END:STANDARD\r\nEND:VTIMEZONE\r\n";
const std::string kSeries =
    "BEGIN:VEVENT\r\nUID:call-1\r\nDTSTAMP:20240101T000000Z\r\n"
    "DTSTART;TZID=Eastern:20240109T093000\r\nDTEND;TZID=Eastern:20240109T100000\r\n"
    "SUMMARY:Call\r\nRRULE:FREQ=WEEKLY\r\nLOCATION:Room 4\r\nEND:VEVENT\r\n";
const std::string kMoved =
    "BEGIN:VEVENT\r\nUID:call-1\r\nDTSTAMP:20240101T000000Z\r\n"
    "RECURRENCE-ID;TZID=Eastern:20240116T093000\r\n"
    "DTSTART;TZID=Eastern:20240117T103000\r\nDTEND;TZID=Eastern:20240117T110000\r\n"
    "SUMMARY:Call (moved)\r\nEND:VEVENT\r\n";
const std::string kCancelled =
    "BEGIN:VEVENT\r\nUID:call-1\r\nDTSTAMP:20240101T000000Z\r\n"
    "RECURRENCE-ID;TZID=Eastern:20240123T093000\r\n"
    "DTSTART;TZID=Eastern:20240123T093000\r\nSUMMARY:Call\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n";

std::string CallItem(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n" + kZone + events +
           "END:VCALENDAR\r\n";
}

// The event file's lines without their numbers and line ends, in file order.
std::vector<std::string> LinesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    for (EventRecord record : ParseEventFile(bytes).records) {
        record.number = 0;
        std::string line = FormatEventLine(record);
        line.resize(line.size() - 2);
        lines.push_back(line);
    }
    return lines;
}

// An occurrence moved on the server comes in on its new date and time (and not on its old);
// the series keeps its zone on the server byte for byte through a change here that leaves
// its time alone; a change to the moved occurrence reaches its own VEVENT only; a moved
// occurrence deleted here is cancelled there.
TEST_F(VdirSyncTest, MovedOccurrencesAndZonesGoBothWaysAsThemselves) {
    const UserZone zone("Europe/Berlin");
    std::ofstream(Vdir() + "/call-1.ics", std::ios::binary)
        << CallItem(kSeries + kMoved + kCancelled);
    const SyncReport first = Sync(a_);
    EXPECT_THAT(first.plan.messages, ::testing::IsEmpty());
    EXPECT_EQ(first.plan.addedHere, 1);
    const std::string series =
        "0,1,9,2024,0,\"15:30-16:00 Call\",\"None" SEP "0" SEP "Weekly" SEP
        "skip=20240116,20240123" SEP "tz=UTC" SEP "at=20240109T143000" SEP "id=call-1" SEP "\"";
    const std::string moved = "0,1,17,2024,0,\"16:30-17:00 Call (moved)\",\"None" SEP "0" SEP
                              "Once" SEP "tz=UTC" SEP "at=20240117T153000" SEP "of=call-1" SEP
                              "rid=20240116T143000Z" SEP "id=call-1#20240116T143000Z" SEP "\"";
    EXPECT_EQ(
        LinesOf(a_.Read("Tal_Evnt.dat")),
        (std::vector<std::string>{"2460319," + series.substr(2), "2460327," + moved.substr(2)}));
    ExpectSettled(a_);

    // The series' title changed here: its start, its zone and the other VEVENTs stay.
    std::vector<EventRecord> records = RecordsOf(a_);
    ASSERT_EQ(records.size(), 2u);
    records[0].title = "15:30-16:00 Call with Anna";
    a_.Write("Tal_Evnt.dat", FileOf(records));
    EXPECT_EQ(Sync(a_).plan.changedThere, 1);
    std::string item = VdirFiles()["call-1.ics"];
    EXPECT_THAT(item, HasSubstr(kZone));
    EXPECT_THAT(item, HasSubstr("DTSTART;TZID=Eastern:20240109T093000\r\n"
                                "DTEND;TZID=Eastern:20240109T100000\r\n"));
    EXPECT_THAT(item, HasSubstr("SUMMARY:Call with Anna\r\n"));
    EXPECT_THAT(item, HasSubstr("LOCATION:Room 4\r\n"));
    EXPECT_THAT(item, HasSubstr("RECURRENCE-ID;TZID=Eastern:20240116T093000\r\n"
                                "DTSTART;TZID=Eastern:20240117T103000\r\n"));
    EXPECT_THAT(item, HasSubstr("SUMMARY:Call (moved)\r\n"));
    // The dates other VEVENTs stand for take no EXDATE; the cancelled one's may.
    EXPECT_THAT(item, ::testing::Not(HasSubstr("EXDATE;TZID=Eastern:20240116")));
    ExpectSettled(a_);

    // The moved occurrence an hour later here: in its own zone, in its own VEVENT.
    records = RecordsOf(a_);
    records[1].title = "17:30-18:00 Call (moved)";
    a_.Write("Tal_Evnt.dat", FileOf(records));
    EXPECT_EQ(Sync(a_).plan.changedThere, 1);
    item = VdirFiles()["call-1.ics"];
    EXPECT_THAT(item, HasSubstr("RECURRENCE-ID;TZID=Eastern:20240116T093000\r\n"));
    EXPECT_THAT(item, HasSubstr("DTSTART;TZID=Eastern:20240117T113000\r\n"));
    EXPECT_THAT(item, HasSubstr("DTSTART;TZID=Eastern:20240109T093000\r\n"));
    ExpectSettled(a_);

    // The other side takes it as it is.
    Sync(b_);
    EXPECT_EQ(LinesOf(b_.Read("Tal_Evnt.dat")), LinesOf(a_.Read("Tal_Evnt.dat")));

    // Deleted here: the occurrence is cancelled on the server, the series still leaves it out.
    records = RecordsOf(a_);
    a_.Write("Tal_Evnt.dat", FileOf({records[0]}));
    EXPECT_EQ(Sync(a_).plan.changedThere, 1);
    item = VdirFiles()["call-1.ics"];
    const auto moved_at = item.find("RECURRENCE-ID;TZID=Eastern:20240116T093000");
    ASSERT_NE(moved_at, std::string::npos);
    EXPECT_NE(item.find("STATUS:CANCELLED", moved_at), std::string::npos);
    ExpectSettled(a_);
    Sync(b_);
    EXPECT_EQ(LinesOf(b_.Read("Tal_Evnt.dat")).size(), 1u);
}

// The server moves another occurrence: it comes in as a line of its own, and the series
// leaves out its date.
TEST_F(VdirSyncTest, AnOccurrenceMovedLaterOnTheServerComesInOnItsNewDate) {
    const UserZone zone("Europe/Berlin");
    std::ofstream(Vdir() + "/call-1.ics", std::ios::binary) << CallItem(kSeries);
    Sync(a_);
    ASSERT_EQ(RecordsOf(a_).size(), 1u);
    std::ofstream(Vdir() + "/call-1.ics", std::ios::binary) << CallItem(kSeries + kMoved);
    const SyncReport report = Sync(a_);
    EXPECT_EQ(report.plan.changedHere, 1);
    const std::vector<EventRecord> records = RecordsOf(a_);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(DetailItemValue(records[0].extras, "skip"), "20240116");
    EXPECT_EQ(records[1].title, "16:30-17:00 Call (moved)");
    EXPECT_EQ(records[1].day, 17);
    ExpectSettled(a_);
}

}  // namespace
}  // namespace tallimo::core
