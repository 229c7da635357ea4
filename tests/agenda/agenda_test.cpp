/*
 * Checks the agenda against the programs that read the same event file. Fixture events are
 * formatted, written to a temporary data directory and read back through RunAgenda; its notice
 * view is compared with ScanDueEvents and its list of days with the calendar's occurrence tables,
 * while smaller tests pin exact texts, JSON, ranges and exit statuses. Today comes from the
 * request, from TALLIMO_TODAY or from a fixed clock, so results do not hang on the day of the run.
 * The scan writes into the directory it reads, so it is given a directory of its own. The broad
 * comparisons also count what they compared, so that two empty answers cannot pass as agreement.
 */
#include "agenda/agenda.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "calendar/tables/occurrences.h"
#include "common/dates.h"
#include "common/event_file.h"
#include "common/options_file.h"
#include "core/occurrence_rule.h"
#include "notice/due_scan.h"
#include "notice/event_texts.h"
#include "platform/cp437.h"
#include "support/temp_directory.h"

namespace tallimo::agenda {
namespace {

namespace fs = std::filesystem;
using tallimo::testing::TempDirectory;
using ::testing::HasSubstr;

// The date must be one that has a serial: value() is taken without a check, so a mistyped fixture
// date fails here and not in a later comparison.
std::int32_t Serial(int year, int month, int day) {
    return DateSerial(year, month, day).value();
}

// Builds a record and sends it through the file format once, so the tests hold the fields as a
// reader gets them, not as they were typed here. Expected titles can therefore be taken from its
// result, as the control byte test does.
EventRecord Event(std::string title, int year, int month, int day, std::string word,
                  std::string noticeDays, std::string type = "Misc.") {
    EventRecord event;
    event.year = static_cast<std::int16_t>(year);
    event.month = static_cast<std::int16_t>(month);
    event.day = static_cast<std::int16_t>(day);
    event.title = std::move(title);
    event.eventType = std::move(type);
    event.noticeDaysText = std::move(noticeDays);
    event.notifyWord = std::move(word);
    // As the programs see it: written as a line and read back.
    std::string line = FormatEventLine(event);
    // Takes off the two characters of the line end, CR and LF, because ParseEventLine is given the
    // line alone.
    line.resize(line.size() - 2);
    return ParseEventLine(line).Value();
}

// Every notify kind, month ends, 29 February, a two-digit year, starts long ago, notice days
// of 0, fractions and many; read back from a file as the programs read them.
std::vector<EventRecord> FixtureEvents() {
    // File order matters here: it decides the record numbers and the order expected within a day.
    // The last title has 90 + 19 = 109 characters and its type 12, so both pass their limits. Cut
    // at 100, the title ends in "title," with no blank at the cut, so trimming it afterwards takes
    // nothing more away.
    std::vector<EventRecord> events = {
        Event("New year", 1990, 1, 1, "Yearly", "3", "Holiday"),
        Event("Rent", 2019, 1, 31, "Monthly", "2"),
        Event("Leap day", 1960, 2, 29, "Yearly", "1", "Birthday"),
        Event("Gym", 2025, 12, 29, "Weekly", "10", "Personal"),
        Event("Choir", 1999, 2, 24, "weekly", "1"),
        Event("Dentist", 2026, 3, 2, "Once", "7", "Personal"),
        Event("Tax return", 2026, 4, 30, "Daily", "30", "Work"),
        Event("Old year", 95, 12, 31, "Yearly", "5"),
        Event("Quiet", 2026, 1, 15, "Monthly", "0"),
        Event("Half", 2026, 6, 30, "Monthly", "2.5"),
        Event("Payday", 2000, 3, 30, "MONTHLY", "4", "Work"),
        Event("Anniversary", 1987, 12, 31, "Yearly", "14", "Anniversary"),
        // Longer than the notice program keeps of a title (100) and of a type (11).
        Event(std::string(90, 'L') + "ong title, cut here", 2026, 2, 28, "Monthly", "3",
              "Maintenance+"),
    };
    // Numbers follow the position in the file and start at 1, so the record at index 0 is event 1.
    for (std::size_t i = 0; i < events.size(); ++i) {
        events[i].number = static_cast<std::int16_t>(i + 1);
    }
    // A second pass, now through the whole-file format, so that these records match what a program
    // reads from the file AgendaDirectory writes.
    return ParseEventFile(FormatEventFile(events)).records;
}

// A set-up data directory with the fixture's events and the given display settings.
class AgendaDirectory {
  public:
    // Writes both files because RunAgenda refuses a directory without an options file, even when
    // there are events. The options name the temporary directory itself as the data directory.
    // Passing {} as the second argument gives a file without events; leaving the argument out
    // gives the fixture.
    explicit AgendaDirectory(const OptionSettings& settings = {},
                             const std::vector<EventRecord>& events = FixtureEvents()) {
        OptionsFile options;
        options.dataDirectory = data_.Prefix();
        options.settings = settings;
        data_.Write("Tal_Opt.dat", FormatOptions(options));
        data_.Write("Tal_Evnt.dat", FormatEventFile(events));
    }
    // Lets a test remove, replace or damage the files after the directory has been set up.
    const TempDirectory& Data() const { return data_; }
    std::string Path() const { return data_.Path(); }

  private:
    // Owns the directory, so a path taken from Path() is only good while this object lives.
    TempDirectory data_;
};

// Friday 25 December 2026, 9:05 in the morning. Its day counts only when neither the request nor
// TALLIMO_TODAY names one; its time shows in the banner's date line.
const LocalDateTime kClock{2026, 12, 25, 9, 5, 0};

// Runs the agenda in this process, with the environment, clock and codeset handed in instead of
// taken from the machine. Without days the answer is the notice view, with days it is the list of
// that many days. Without a date, today is left to the environment and then to kClock.
AgendaOutput Agenda(const std::string& directory, std::optional<CivilDate> date,
                    std::optional<int> days = std::nullopt, bool json = false,
                    const std::string& codeset = "UTF-8",
                    const std::map<std::string, std::string>& environment = {}) {
    AgendaRequest request;
    if (date) {
        request.date = DayOfYear{date->year, date->month, date->day};
    }
    request.days = days;
    request.json = json;
    request.dataDirectory = directory;
    return RunAgenda(request, environment, kClock, codeset);
}

// Splits text whose lines each end in a newline, as the agenda's output does: "a\nb\n" gives two
// elements, with no empty one for the end. Tests can so count lines by the size of the result.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Dates on which every kind of event is due or just not, around month ends and 29 February.
const std::vector<CivilDate>& ScanDates() {
    // Built once and handed out by reference. The dates sit on the edges of the fixture's notice
    // days: Rent, set for the 31st, falls on 28 February in 2026, which is exactly its two notice
    // days after 26 February.
    static const std::vector<CivilDate> dates = {
        {2026, 1, 1},  {2026, 1, 29},  {2026, 1, 30},  {2026, 2, 26}, {2026, 2, 28}, {2026, 3, 1},
        {2026, 3, 2},  {2026, 3, 3},   {2026, 4, 29},  {2026, 4, 30}, {2026, 5, 1},  {2026, 6, 29},
        {2026, 7, 1},  {2026, 12, 18}, {2026, 12, 31}, {2027, 1, 1},  {2028, 2, 27}, {2028, 2, 28},
        {2028, 2, 29}, {2028, 3, 1},   {1995, 12, 27}, {2000, 2, 29}, {2078, 12, 31}};
    return dates;
}

// Events whose items change their dates: a rule, skipped dates, several days.
std::vector<EventRecord> ScheduledEvents() {
    // The notify words stay plain while the items set below change the dates, so a reader that
    // went by the word alone would give other days than one that follows the items.
    std::vector<EventRecord> events = {
        Event("Every third day", 2025, 12, 30, "Weekly", "2"),
        Event("Fortnightly", 2026, 1, 1, "Weekly", "3", "Work"),
        Event("Conference", 2026, 2, 25, "Yearly", "2", "Work"),
    };
    // Every item ends with the byte 0xAD, the last one too. This rule steps three days at a time
    // from 30 December 2025, although the word says Weekly; 30 days on it meets 29 January 2026,
    // one of the scan dates.
    events[0].extras = "rule=FREQ=DAILY;INTERVAL=3\xad";
    // Counted in fortnights from 1 January the dates are 15 and 29 January, 12 and 26 February.
    // The skipped day is thus a real occurrence, and it is also one of the scan dates.
    events[1].extras = "rule=FREQ=WEEKLY;INTERVAL=2\xadskip=20260226\xad";
    // The conference runs from 25 February to 3 March, seven days across a month end, and five of
    // the scan dates fall inside it.
    events[2].extras = "end=20260303\xad";
    for (std::size_t i = 0; i < events.size(); ++i) {
        events[i].number = static_cast<std::int16_t>(i + 1);
    }
    return events;
}

// The agenda's notice view says what the notice program holds, date for date.
void ExpectTheNoticeScansEvents(const std::vector<EventRecord>& events, int& heldTotal) {
    // For each scan date the same events go through ScanDueEvents and through the agenda, as JSON
    // and as text, and the answers are matched entry by entry. It returns void because the ASSERT
    // macros leave the function with a bare return; the count goes out through heldTotal, which is
    // added to and not reset here.
    const AgendaDirectory agenda({}, events);
    // The scan writes its hold file, so it runs on a copy of the directory.
    TempDirectory scanned;
    scanned.Write("Tal_Evnt.dat", FormatEventFile(events));
    for (const CivilDate& date : ScanDates()) {
        SCOPED_TRACE(::testing::Message() << "today " << date);
        Result<notice::ScanResult> result =
            notice::ScanDueEvents(scanned.Prefix(), Serial(date.year, date.month, date.day));
        ASSERT_TRUE(result) << result.Error();
        notice::ScanResult& scan = *result;
        // The empty days argument selects the notice view; the same call with a number would list
        // days instead and could not be compared with the scan.
        const auto json = nlohmann::json::parse(Agenda(agenda.Path(), date, {}, true).out);
        const AgendaOutput text = Agenda(agenda.Path(), date);
        ASSERT_EQ(text.status, 0) << text.err;
        const std::vector<std::string> lines = Lines(text.out);
        // Has to stop the function on a mismatch, because the loop below indexes the JSON and the
        // lines by the scan's count.
        ASSERT_EQ(static_cast<int>(json.size()), scan.heldCount);
        heldTotal += scan.heldCount;
        if (scan.heldCount == 0) {
            EXPECT_EQ(text.out, "NO EVENTS TO BE REMINDED OF TODAY\n");
            continue;
        }
        ASSERT_EQ(static_cast<int>(lines.size()), scan.heldCount);
        // Hold file records count from 1, JSON entries and text lines from 0, hence the n - 1
        // below.
        for (int n = 1; n <= scan.heldCount; ++n) {
            const Result<notice::HeldEvent> record = scan.holdFile.Read(n);
            ASSERT_TRUE(record) << record.Error();
            const notice::HeldEvent& held = *record;
            const nlohmann::json& entry = json[static_cast<std::size_t>(n - 1)];
            const std::int32_t serial = *notice::SerialOfDateText(held.dateText);
            const CivilDate on = DateFromSerial(serial);
            char iso[16];
            std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", on.year, on.month, on.day);
            EXPECT_EQ(entry["date"], iso);
            EXPECT_EQ(entry["days_until"], held.daysUntil);
            EXPECT_EQ(entry["title"], notice::TrimBlanks(held.title));
            EXPECT_EQ(entry["type"], notice::TrimBlanks(held.eventType));
            EXPECT_EQ(entry["notice_days"], held.noticeDays);
            // The hold file has the word as the user wrote it, while the JSON has a fixed set of
            // kinds. "MONTHLY" must come out as "monthly", and a word outside the three repeating
            // ones, such as the fixture's "Daily", as "once".
            std::string word = notice::TrimBlanks(held.notifyWord);
            std::transform(word.begin(), word.end(), word.begin(), ::tolower);
            const std::set<std::string> repeating = {"yearly", "monthly", "weekly"};
            EXPECT_EQ(entry["notify_kind"], repeating.contains(word) ? word : "once");
            // The sentence the window's event box shows, without its line breaks and indent.
            std::string box = notice::EventBoxText(held.daysUntil, serial);
            std::erase(box, '\r');
            const std::string sentence = notice::TrimBlanks(box);
            // The fixtures passed in give every event a type, so the parentheses are expected on
            // each line; an event without a type is covered by NoticeTextTest.
            EXPECT_EQ(lines[static_cast<std::size_t>(n - 1)],
                      notice::TrimBlanks(held.title) + " (" + notice::TrimBlanks(held.eventType) +
                          "): " + sentence);
        }
    }
}

TEST(AgendaAgainstNoticeScan, TheSameEventsInTheSameOrderWithTheSameSentences) {
    // The table of dates is meant to hold events; a fixture that held none would prove nothing.
    int held = 0;
    // The count is set back to 0 before the second fixture, so each fixture has to reach its own
    // minimum and the first cannot make up for the second.
    ExpectTheNoticeScansEvents(FixtureEvents(), held);
    EXPECT_GT(held, 20);
    held = 0;
    ExpectTheNoticeScansEvents(ScheduledEvents(), held);
    EXPECT_GT(held, 5);
}

// The programs that read the event file by the old rules show the same with items after the
// detail field's third separator as without, even items that look like the pieces before.
TEST(ReadersByTheOldRules, ItemsAfterTheDetailFieldChangeNothingTheyShow) {
    const std::vector<EventRecord> plain = FixtureEvents();
    std::vector<EventRecord> marked = plain;
    // The items "Weekly" and "7" look like a notify word and notice days, and x-later stands for a
    // key the readers do not know. The literals are split after \xAD because a hexadecimal escape
    // takes in as many hex digits as follow: "\xAD7" in one piece would not be the byte 0xAD and
    // then a 7.
    for (EventRecord& record : marked) {
        record.extras =
            "id=0123456789abcdef0123456789abcdef@tallimo\xAD"
            "Weekly\xAD"
            "7\xAD"
            "x-later=Yearly\xAD";
    }
    const AgendaDirectory plainAgenda({}, plain);
    const AgendaDirectory markedAgenda({}, marked);
    // Two directories, because each scan writes its hold file beside the events and both results
    // are read side by side further down.
    TempDirectory plainScan, markedScan;
    plainScan.Write("Tal_Evnt.dat", FormatEventFile(plain));
    markedScan.Write("Tal_Evnt.dat", FormatEventFile(marked));
    int held = 0;
    for (const CivilDate& date : ScanDates()) {
        SCOPED_TRACE(::testing::Message() << "today " << date);
        EXPECT_EQ(Agenda(markedAgenda.Path(), date).out, Agenda(plainAgenda.Path(), date).out);
        // The JSON names each event's id, which only the marked lines have.
        auto markedJson = nlohmann::json::parse(Agenda(markedAgenda.Path(), date, 40, true).out);
        // The id is checked and then set to null, the value it has for the plain events, so that
        // the remaining fields can be compared as one whole document.
        for (nlohmann::json& entry : markedJson) {
            EXPECT_EQ(entry["id"], "0123456789abcdef0123456789abcdef@tallimo");
            entry["id"] = nullptr;
        }
        EXPECT_EQ(markedJson,
                  nlohmann::json::parse(Agenda(plainAgenda.Path(), date, 40, true).out));
        const std::int32_t today = Serial(date.year, date.month, date.day);
        Result<notice::ScanResult> a = notice::ScanDueEvents(plainScan.Prefix(), today);
        Result<notice::ScanResult> b = notice::ScanDueEvents(markedScan.Prefix(), today);
        ASSERT_TRUE(a && b);
        // The counts must agree before the records are read, since the loop reads both hold files
        // up to the count of the plain one.
        ASSERT_EQ(b->heldCount, a->heldCount);
        for (int n = 1; n <= a->heldCount; ++n) {
            EXPECT_EQ(*b->holdFile.Read(n), *a->holdFile.Read(n));
        }
        held += a->heldCount;
    }
    EXPECT_GT(held, 20);
    // The scans left the event files in place, so the calendar can expand them from the same
    // directories. 2028 is a leap year, which gives the 29 February event its own day.
    for (const int year : {2026, 2028}) {
        calendar::OccurrenceTables a, b;
        calendar::ExpandOccurrences(a, plainScan.Prefix(), year);
        calendar::ExpandOccurrences(b, markedScan.Prefix(), year);
        EXPECT_EQ(b.eventTitles, a.eventTitles);
        EXPECT_EQ(b.eventDetails, a.eventDetails);
        EXPECT_EQ(b.eventKinds, a.eventKinds);
        for (std::int32_t serial = Serial(year, 1, 1); serial <= Serial(year, 12, 31); ++serial) {
            const CivilDate on = DateFromSerial(serial);
            for (int slot = 1; slot <= calendar::kSlotsPerDay; ++slot) {
                // ASSERT ends the test at the first differing slot; one shifted entry could
                // otherwise report a failure for slot after slot of the year.
                ASSERT_EQ(b.SlotEntry(on.month, on.day, on.year, slot),
                          a.SlotEntry(on.month, on.day, on.year, slot));
            }
        }
    }
}

// The titles the calendar's tables mark on a day.
std::multiset<std::string> MarkedTitles(const calendar::OccurrenceTables& tables, CivilDate on) {
    // A slot holding 0 is empty; another value is the index of the event in eventTitles. Only the
    // first 100 characters are taken, the length at which the fixture's 109-character title is
    // cut. A multiset keeps two events of the same title on one day as two.
    std::multiset<std::string> titles;
    for (int slot = 1; slot <= calendar::kSlotsPerDay; ++slot) {
        const std::int32_t entry = tables.SlotEntry(on.month, on.day, on.year, slot);
        if (entry != 0) {
            titles.insert(tables.eventTitles[static_cast<std::size_t>(entry)].substr(0, 100));
        }
    }
    return titles;
}

// Compares a whole year both ways: the agenda may neither miss a day the calendar marks nor list
// one it does not. The list starts on 1 January, so daysUntil is the distance from that day.
TEST(AgendaDaysAgainstCalendarTables, ListsExactlyTheMarkedDays) {
    const std::vector<EventRecord> events = FixtureEvents();
    for (const int year : {2026, 2028}) {
        SCOPED_TRACE(::testing::Message() << "year " << year);
        TempDirectory data;
        data.Write("Tal_Evnt.dat", FormatEventFile(events));
        calendar::OccurrenceTables tables;
        calendar::ExpandOccurrences(tables, data.Prefix(), year);
        const std::int32_t first = Serial(year, 1, 1);
        // Both ends count, hence the + 1: 365 days for 2026 and 366 for 2028.
        const int days = Serial(year, 12, 31) - first + 1;
        const std::vector<AgendaEntry> listed = UpcomingEntries(events, first, days);

        std::map<std::int32_t, std::vector<std::string>> byDay;
        std::int32_t previous = first;
        for (const AgendaEntry& entry : listed) {
            // Equal serials are allowed, because several events can share a day; only a step back
            // in time is wrong.
            EXPECT_GE(entry.serial, previous) << "not in date order: " << entry;
            previous = entry.serial;
            EXPECT_EQ(entry.daysUntil, entry.serial - first);
            byDay[entry.serial].push_back(TrimBlanks(entry.title));
        }
        for (std::int32_t serial = first; serial < first + days; ++serial) {
            const CivilDate on = DateFromSerial(serial);
            const std::multiset<std::string> marked = MarkedTitles(tables, on);
            // The subscript creates an empty list for a day without entries, so days that the
            // agenda leaves out are compared with the calendar too.
            const std::vector<std::string>& titles = byDay[serial];
            const std::multiset<std::string> agenda(titles.begin(), titles.end());
            // No day is this fixture's fifth event, so the two agree day for day; Rent on the
            // 31st and Payday on the 30th fall on the last day of the shorter months in both.
            EXPECT_EQ(agenda, marked) << on;
            // Within a day, file order, as the calendar's slots.
            std::vector<std::string> markedInOrder;
            for (int slot = 1; slot <= calendar::kSlotsPerDay; ++slot) {
                const std::int32_t entry = tables.SlotEntry(on.month, on.day, on.year, slot);
                if (entry != 0) {
                    markedInOrder.push_back(
                        tables.eventTitles[static_cast<std::size_t>(entry)].substr(0, 100));
                }
            }
            // Order is checked on the titles both sides have. If the sets already differ, the
            // extra titles are left out here, so this check speaks of order and does not repeat
            // the failure above.
            std::vector<std::string> listedMarked;
            std::copy_if(titles.begin(), titles.end(), std::back_inserter(listedMarked),
                         [&](const std::string& t) { return marked.contains(t); });
            EXPECT_EQ(listedMarked, markedInOrder) << on;
        }
    }
}

// Eight days from 1 January end on the 8th, where the second weekly date and the single event
// meet, so the serials are today, today + 7 and today + 7. Seven days end on the 7th and leave
// only the first entry.
TEST(AgendaDays, TodayIsDayOneAndTheListStopsAtTheLastDate) {
    const std::vector<EventRecord> events = {Event("Daily-ish", 2026, 1, 1, "Weekly", "1"),
                                             Event("Once", 2026, 1, 8, "Once", "1")};
    const std::int32_t today = Serial(2026, 1, 1);
    std::vector<std::int32_t> serials;
    for (const AgendaEntry& entry : UpcomingEntries(events, today, 8)) {
        serials.push_back(entry.serial);
    }
    EXPECT_EQ(serials, (std::vector<std::int32_t>{today, today + 7, today + 7}));
    EXPECT_EQ(UpcomingEntries(events, today, 7).size(), 1u);
    // Far past the last date serial: no hang, no dates beyond it.
    const std::vector<AgendaEntry> late = UpcomingEntries(
        {Event("Late", 2078, 12, 30, "Weekly", "1")}, Serial(2078, 12, 1), 1'000'000'000);
    // The next weekly date would be 6 January 2079. A single entry shows that the list ended
    // before it, although a thousand million days were asked for.
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].serial, Serial(2078, 12, 30));
}

// Within a day, the events of the whole day come first, then those at a time of day by their
// time; the texts and the JSON say the time.
TEST(AgendaDays, TimesOfDayOrderADayAndAreSaid) {
    // The events stand in the file in another order than the one expected, so file order cannot
    // pass for time order. 8:15 has to come before 19:00, which a comparison of the titles as text
    // would turn round, since "1" sorts before "8".
    const AgendaDirectory agenda({},
                                 {Event("19:00-21:30 Concert", 2026, 5, 1, "Once", "3", "Music"),
                                  Event("8:15 Run", 2026, 5, 1, "Weekly", "1", "Sport"),
                                  Event("Birthday", 2026, 5, 1, "Yearly", "1", "Family"),
                                  Event("10:30 Dentist", 2026, 5, 2, "Once", "3", "Health")});
    EXPECT_EQ(Agenda(agenda.Path(), CivilDate{2026, 5, 1}, 2).out,
              "2026-05-01 Fri Birthday (Family)\n"
              "2026-05-01 Fri 8:15 Run (Sport)\n"
              "2026-05-01 Fri 19:00-21:30 Concert (Music)\n"
              "2026-05-02 Sat 10:30 Dentist (Health)\n");
    const auto json =
        nlohmann::json::parse(Agenda(agenda.Path(), CivilDate{2026, 5, 1}, 2, true).out);
    ASSERT_EQ(json.size(), 4u);
    // An event of the whole day has no time key at all, not one that is null. With a time the JSON
    // pads the hour, 08:15, while the text keeps the title's own 8:15; end_time is there only when
    // the title gives a span.
    EXPECT_FALSE(json[0].contains("time"));
    EXPECT_EQ(json[1]["time"], "08:15");
    EXPECT_FALSE(json[1].contains("end_time"));
    EXPECT_EQ(json[2]["time"], "19:00");
    EXPECT_EQ(json[2]["end_time"], "21:30");
    // The notice view: in the notice program's order, each sentence with its time.
    const std::string notice = Agenda(agenda.Path(), CivilDate{2026, 5, 1}).out;
    EXPECT_THAT(notice, HasSubstr("19:00-21:30 Concert (Music): This event happens TODAY at "
                                  "19:00!\n"));
    EXPECT_THAT(notice, HasSubstr("10:30 Dentist (Health): This event will occur in 1 day on "
                                  "Saturday, May 2, 2026 at 10:30\n"));
}

// One command line and its answer. The date stands for today and the other three for --days,
// --from and --to, with nullopt for an option not given. The output must match in full, the error
// text only in part; an empty errPart demands that nothing at all was written as an error.
struct RangeCase {
    const char* name;
    std::optional<CivilDate> date;
    std::optional<int> days;
    std::optional<CivilDate> from;
    std::optional<CivilDate> to;
    int status;
    const char* out;
    const char* errPart;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RangeCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class AgendaRange : public ::testing::TestWithParam<RangeCase> {};

// Keeps a missing date missing, so that RunAgenda sees an option that was not given and not some
// default day.
std::optional<DayOfYear> Day(const std::optional<CivilDate>& date) {
    if (!date) {
        return std::nullopt;
    }
    return DayOfYear{date->year, date->month, date->day};
}

// --from and --to beside --days: the days listed, one line per occurrence, file order within
// a day; a range that cannot be is a usage error.
TEST_P(AgendaRange, ListsTheDaysAskedFor) {
    const RangeCase& c = GetParam();
    // 2 March 2026 is nine weeks after Gym's first day, so Gym and Dentist share it, and Gym comes
    // first because it stands first in the file.
    const AgendaDirectory agenda({}, {Event("Rent", 2019, 1, 31, "Monthly", "2"),
                                      Event("Gym", 2025, 12, 29, "Weekly", "1", "Personal"),
                                      Event("Dentist", 2026, 3, 2, "Once", "7", "Personal")});
    AgendaRequest request;
    request.date = Day(c.date);
    request.days = c.days;
    request.from = Day(c.from);
    request.to = Day(c.to);
    request.dataDirectory = agenda.Path();
    // The environment is empty, so a case without a date has kClock's 25 December as today.
    const AgendaOutput output = RunAgenda(request, {}, kClock, "UTF-8");
    EXPECT_EQ(output.status, c.status) << output.err;
    EXPECT_EQ(output.out, c.out);
    if (*c.errPart == '\0') {
        EXPECT_EQ(output.err, "");
    } else {
        EXPECT_THAT(output.err, HasSubstr(c.errPart));
    }
}

// FromWithDays covers 28 February to 7 March, eight days with both ends counted, so Gym on the 9th
// is missing. In ToAndDays the last day also lies before the clock's today, yet the message must
// name the two options that exclude each other. Impossible ranges give status 2, unlike the 1 of
// an unusable directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgendaRange,
    ::testing::Values(
        RangeCase{"FromTo", std::nullopt, std::nullopt, CivilDate{2026, 2, 27},
                  CivilDate{2026, 3, 9}, 0,
                  // Rent on the 31st falls on 28 February.
                  "2026-02-28 Sat Rent (Misc.)\n2026-03-02 Mon Gym (Personal)\n"
                  "2026-03-02 Mon Dentist (Personal)\n2026-03-09 Mon Gym (Personal)\n",
                  ""},
        RangeCase{"FromAloneIsThatDay", std::nullopt, std::nullopt, CivilDate{2026, 3, 31},
                  std::nullopt, 0, "2026-03-31 Tue Rent (Misc.)\n", ""},
        RangeCase{"ToFromToday", CivilDate{2026, 3, 1}, std::nullopt, std::nullopt,
                  CivilDate{2026, 3, 2}, 0,
                  "2026-03-02 Mon Gym (Personal)\n2026-03-02 Mon Dentist (Personal)\n", ""},
        RangeCase{"FromWithDays", std::nullopt, 8, CivilDate{2026, 2, 28}, std::nullopt, 0,
                  "2026-02-28 Sat Rent (Misc.)\n2026-03-02 Mon Gym (Personal)\n"
                  "2026-03-02 Mon Dentist (Personal)\n",
                  ""},
        RangeCase{"OneDayRange", std::nullopt, std::nullopt, CivilDate{2026, 3, 2},
                  CivilDate{2026, 3, 2}, 0,
                  "2026-03-02 Mon Gym (Personal)\n2026-03-02 Mon Dentist (Personal)\n", ""},
        RangeCase{"ToBeforeFrom", std::nullopt, std::nullopt, CivilDate{2026, 3, 9},
                  CivilDate{2026, 3, 8}, 2, "",
                  "tallimo agenda: --to lies before the first day listed"},
        RangeCase{"ToBeforeToday", CivilDate{2026, 3, 9}, std::nullopt, std::nullopt,
                  CivilDate{2026, 3, 8}, 2, "", "--to lies before"},
        RangeCase{"ToAndDays", std::nullopt, 3, std::nullopt, CivilDate{2026, 3, 8}, 2, "",
                  "--to and --days"}));

// A file large enough to be read in pieces on several threads gives what the records give,
// in the same order.
TEST(AgendaLargeFile, ThePiecesComeBackInFileOrder) {
    std::vector<EventRecord> events;
    const char* words[] = {"Once", "Yearly", "Monthly", "Weekly"};
    // The running number in the title makes the records distinguishable, so pieces joined in the
    // wrong order would change the JSON. The different cycles for year, month, day, word and
    // notice days spread the events over dates and kinds.
    for (int i = 0; i < 24000; ++i) {
        events.push_back(Event("Event " + std::to_string(i), 2020 + i % 7, 1 + i % 12,
                               1 + (i * 7) % 31, words[i % 4], std::to_string(i % 9)));
    }
    const AgendaDirectory agenda({}, events);
    // Guards the point of the test: a smaller file might be read in one piece. With 24000 lines
    // the limit of 1048576 bytes is passed at about 44 bytes a line, so shorter lines would need
    // more events.
    ASSERT_GT(fs::file_size(agenda.Path() + "/Tal_Evnt.dat"), 1024U * 1024);
    const std::vector<EventRecord> records = ParseEventFile(FormatEventFile(events)).records;
    const CivilDate today{2026, 6, 30};
    const std::int32_t serial = Serial(today.year, today.month, today.day);
    // The expected JSON is made from records parsed here and passed straight to the entry
    // functions, so a difference lies in how RunAgenda read the file and not in the choice of
    // events.
    EXPECT_EQ(Agenda(agenda.Path(), today, {}, true).out, AgendaJson(DueEntries(records, serial)));
    EXPECT_EQ(Agenda(agenda.Path(), today, 40, true).out,
              AgendaJson(UpcomingEntries(records, serial, 40)));
    EXPECT_GT(DueEntries(records, serial).size(), 1000U);
}

// Entries and settings go directly into NoticeText, with no data directory between, so a case can
// hold combinations that the fixture file does not have.
struct NoticeTextCase {
    const char* name;
    OptionSettings settings;
    std::vector<AgendaEntry> entries;
    std::string expected;
};

// Starts from the default settings and applies one change. The parameter is a plain function
// pointer, so the lambdas in the table must not capture anything.
OptionSettings Settings(void (*change)(OptionSettings&)) {
    OptionSettings settings;
    change(settings);
    return settings;
}

TEST(NoticeTextTest, FollowsTheLetterCaseDateFormatAndBannerSettings) {
    const std::int32_t christmas = Serial(2026, 12, 25);
    // The titles and types carry blanks as stored fields do, the types filled up to 11 characters,
    // and the expected texts have none of them. The serials are counted from the same day as
    // kClock, so the banner and the sentences speak of one today.
    const AgendaEntry today{christmas,     0, "  Mother's Birthday ",
                            "Birthday   ", 7, NotifyKind::Yearly};
    const AgendaEntry tomorrow{christmas + 1, 1, "Boxing day", "Holiday    ", 2, NotifyKind::Once};
    const AgendaEntry later{christmas + 3, 3, "Untyped", "", 7, NotifyKind::Weekly};
    // The cases show what the numbered settings do when set to -1: 1 and 2 change the letter case
    // of the title but not of the type, 4 shortens the date line, and 11 drops the line for a day
    // without events. The two blanks in "December  25" belong to the expected long form.
    const NoticeTextCase cases[] = {
        {"AsEntered",
         {},
         {today, tomorrow, later},
         "Mother's Birthday (Birthday): This event happens TODAY!\n"
         "Boxing day (Holiday): This event will occur in 1 day on Saturday, December 26, 2026\n"
         "Untyped: This event will occur in 3 days on Monday, December 28, 2026\n"},
        {"UpperCaseTitleOnly",
         Settings([](OptionSettings& s) { SetSetting(s, 1, -1); }),
         {today},
         "MOTHER'S BIRTHDAY (Birthday): This event happens TODAY!\n"},
        {"LowerCase",
         Settings([](OptionSettings& s) { SetSetting(s, 2, -1); }),
         {tomorrow},
         "boxing day (Holiday): This event will occur in 1 day on Saturday, December 26, 2026\n"},
        {"LongDateLine",
         Settings([](OptionSettings& s) { s.ChkDisplayDate = 1; }),
         {today},
         "Today is: Friday, December  25, 2026\n"
         "Mother's Birthday (Birthday): This event happens TODAY!\n"},
        {"ShortDateLineWithTime",
         Settings([](OptionSettings& s) {
             // The time is appended to the date line and has no line of its own, so both switches
             // are needed here; the case after this one sets the time alone and gets no such line.
             s.ChkDisplayDate = 1;
             s.ChkDisplayTime = 1;
             SetSetting(s, 4, -1);
         }),
         {},
         "Today is: Fri, Dec. 25, 2026 - 9:05 am\nNO EVENTS TO BE REMINDED OF TODAY\n"},
        {"TimeNeedsTheDate",
         Settings([](OptionSettings& s) { s.ChkDisplayTime = 1; }),
         {},
         "NO EVENTS TO BE REMINDED OF TODAY\n"},
        {"NoBanner", Settings([](OptionSettings& s) { SetSetting(s, 11, -1); }), {}, ""},
    };
    for (const NoticeTextCase& c : cases) {
        EXPECT_EQ(NoticeText(c.entries, c.settings, kClock), c.expected) << c.name;
    }
}

TEST(UpcomingTextTest, DateFirstThenWeekdayTitleAndType) {
    const std::int32_t christmas = Serial(2026, 12, 25);
    // Eight days after 25 December is 2 January, so the year has to change with the date. The
    // upper case applies to the title and not to the type, and an empty type leaves out the
    // parentheses.
    EXPECT_EQ(UpcomingText({{christmas, 0, "Xmas ", "Holiday ", 1, NotifyKind::Yearly},
                            {christmas + 8, 8, "Rent", "", 2, NotifyKind::Monthly}},
                           LetterCase::Upper),
              "2026-12-25 Fri XMAS (Holiday)\n2027-01-02 Sat RENT\n");
}

TEST(AgendaJsonTest, ParsesBackToTheEntriesWithTheirFields) {
    const AgendaDirectory agenda;
    const auto parsed =
        nlohmann::json::parse(Agenda(agenda.Path(), CivilDate{2026, 1, 29}, 40, true).out);
    ASSERT_TRUE(parsed.is_array());
    const std::vector<AgendaEntry> expected =
        UpcomingEntries(FixtureEvents(), Serial(2026, 1, 29), 40);
    ASSERT_EQ(parsed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const nlohmann::json& entry = parsed[i];
        // The seven keys are id, date, title, type, notice_days, days_until and notify_kind. No
        // fixture title begins with a time, so the time keys are absent; a key added to the JSON
        // has to be counted here as well.
        ASSERT_EQ(entry.size(), 7u) << entry;
        EXPECT_EQ(entry["id"], expected[i].id.empty() ? nlohmann::json(nullptr)
                                                      : nlohmann::json(expected[i].id));
        const CivilDate on = DateFromSerial(expected[i].serial);
        const std::string date = entry["date"];
        // The date is put together by hand, with a zero before a single digit, so that the check
        // does not lean on the formatting under test.
        EXPECT_EQ(date, (std::to_string(on.year) + "-" + (on.month < 10 ? "0" : "") +
                         std::to_string(on.month) + "-" + (on.day < 10 ? "0" : "") +
                         std::to_string(on.day)));
        EXPECT_EQ(entry["title"], TrimBlanks(expected[i].title));
        EXPECT_EQ(entry["type"], TrimBlanks(expected[i].eventType));
        EXPECT_EQ(entry["notice_days"].get<int>(), expected[i].noticeDays);
        EXPECT_EQ(entry["days_until"].get<int>(), expected[i].daysUntil);
        EXPECT_TRUE(entry["notify_kind"].is_string());
    }
    // 2.5 notice days round to the even neighbour, as the hold file stores them.
    const auto june =
        nlohmann::json::parse(Agenda(agenda.Path(), CivilDate{2026, 6, 30}, 1, true).out);
    const auto half =
        std::find_if(june.begin(), june.end(), [](const auto& e) { return e["title"] == "Half"; });
    // The iterator is used just below, so a missing entry has to end the test here.
    ASSERT_NE(half, june.end());
    EXPECT_EQ((*half)["notice_days"], 2);
    EXPECT_EQ((*half)["notify_kind"], "monthly");

    // Nothing due is an empty array, not the banner.
    const AgendaDirectory empty({}, {});
    // The directory was made with an empty event list in place of the default fixture, so its
    // event file is there but holds no events.
    EXPECT_EQ(nlohmann::json::parse(Agenda(empty.Path(), CivilDate{2026, 1, 1}, {}, true).out),
              nlohmann::json::array());
}

// Every byte a title can hold that a terminal would act on, and some that are fine.
const std::string kHostileTitle =
    std::string("A\x1b[2J\x1b]0;x\x07") + "\x01\x08\x7f\x9b\x82" + "\r\x0c" + "\x9d" + "Z";

// Expects UTF-8 or plain ASCII. A newline is let through because it ends the output's own lines;
// the other bytes below 0x20, tab and carriage return included, count as control bytes, and so
// does 0x7F.
bool HasRawControl(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
            return true;
        }
        // U+0080..U+009F, the C1 controls, in UTF-8.
        if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            return true;
        }
    }
    return false;
}

// Goes through three codesets, both views and both forms of output, twelve runs in all. The type
// carries an escape sequence too, so cleaning the title alone would not pass. "Fine" follows the
// hostile event in the file and has to be listed in each run.
TEST(AgendaControlBytes, TitlesShowTheirGlyphsAndNoControlByteLeaves) {
    const AgendaDirectory agenda({}, {Event(kHostileTitle, 2026, 5, 1, "Once", "3", "T\x1b[31m"),
                                      Event("Fine", 2026, 5, 1, "Once", "1")});
    for (const std::string codeset : {"UTF-8", "ANSI_X3.4-1968", "ISO-8859-1"}) {
        SCOPED_TRACE(codeset);
        for (const std::optional<int> days : {std::optional<int>{}, std::optional<int>{3}}) {
            for (const bool json : {false, true}) {
                const AgendaOutput output =
                    Agenda(agenda.Path(), CivilDate{2026, 5, 1}, days, json, codeset);
                ASSERT_EQ(output.status, 0);
                EXPECT_FALSE(HasRawControl(output.out)) << output.out;
                EXPECT_THAT(output.out, HasSubstr("Fine"));
            }
        }
    }
    // In UTF-8 the glyphs themselves: ESC is an arrow, 0x82 is é.
    const std::string text = Agenda(agenda.Path(), CivilDate{2026, 5, 1}).out;
    // In code page 437 the control codes have pictures as well: 0x1B is the left arrow U+2190 and
    // 0x07 the bullet U+2022. The rest of the sequence, such as [2J, stays as ordinary text.
    EXPECT_THAT(text, HasSubstr("A\u2190[2J\u2190]0;x\u2022"));
    EXPECT_THAT(text, HasSubstr("\u00e9"));
    const auto json =
        nlohmann::json::parse(Agenda(agenda.Path(), CivilDate{2026, 5, 1}, {}, true).out);
    // The title as the event file holds it (the writer keeps no CR in a line).
    EXPECT_EQ(json[0]["title"], Cp437ToUtf8(Event(kHostileTitle, 2026, 5, 1, "Once", "3").title));
}

// The names, sizes, times and bytes of everything in a directory.
std::string Snapshot(const std::string& directory) {
    // The paths are sorted because a directory is listed in no fixed order, and two snapshots of
    // the same content must be equal. The time goes down to nanoseconds, so a file rewritten with
    // the same bytes still shows, and lstat describes a link itself and not its target.
    std::string snapshot;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        struct stat facts {};
        ::lstat(path.c_str(), &facts);
        snapshot += path.string() + " " + std::to_string(facts.st_mode) + " " +
                    std::to_string(facts.st_mtim.tv_sec) + "." +
                    std::to_string(facts.st_mtim.tv_nsec) + "\n";
        if (fs::is_regular_file(path)) {
            std::ifstream in(path, std::ios::binary);
            snapshot += std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
        }
    }
    return snapshot;
}

TEST(AgendaIsAReader, NothingInTheDataDirectoryChanges) {
    OptionSettings onceADay;
    SetSetting(onceADay, 13, -1);  // "Once a Day": the notice program would record the day
    const AgendaDirectory agenda(onceADay);
    // Taken once the directory is set up, so only what the agenda runs do can make a difference. A
    // file left behind would show as an additional path.
    const std::string before = Snapshot(agenda.Path());
    for (const CivilDate& date : ScanDates()) {
        Agenda(agenda.Path(), date);
        Agenda(agenda.Path(), date, 31, false);
        Agenda(agenda.Path(), date, {}, true);
    }
    EXPECT_EQ(Snapshot(agenda.Path()), before);
}

// The damage is done to a directory that was complete before, and the suffix is added to its path
// afterwards, so a case can spoil the files, the path or both.
struct FailureCase {
    const char* name;
    void (*damage)(const TempDirectory& data);
    std::string directorySuffix;
    const char* errPart;
};

TEST(AgendaExitStatus, UnusableDirectoriesAndFilesAreOneLineAndStatusOne) {
    const FailureCase cases[] = {
        {"MissingDirectory", [](const TempDirectory&) {}, "/absent", "absent: No such file"},
        {"NotADirectory", [](const TempDirectory&) {}, "/Tal_Opt.dat", "not a directory"},
        {"NoOptionsFile", [](const TempDirectory& data) { fs::remove(data.File("Tal_Opt.dat")); },
         "", "Tal_Opt.dat: no options file"},
        {"OptionsCutShort",
         [](const TempDirectory& data) {
             data.Write("Tal_Opt.dat", "/x/\r\n\r\n\r\n\r\n -1 \r\n");
         },
         "", "Tal_Opt.dat"},
        {"EventFileUnreadable",
         [](const TempDirectory& data) {
             // The file has to go first, since its name must be free for the directory. A
             // directory in its place cannot be read as a file by any user, whereas taking away
             // read permission would not stop root.
             fs::remove(data.File("Tal_Evnt.dat"));
             fs::create_directory(data.File("Tal_Evnt.dat"));
         },
         "", "Tal_Evnt.dat"},
    };
    for (const FailureCase& c : cases) {
        // A new directory for each case, so that the damage of one does not reach the next.
        const AgendaDirectory agenda;
        c.damage(agenda.Data());
        const AgendaOutput output =
            Agenda(agenda.Path() + c.directorySuffix, CivilDate{2026, 1, 1});
        EXPECT_EQ(output.status, 1) << c.name;
        EXPECT_EQ(output.out, "") << c.name;
        EXPECT_THAT(output.err, HasSubstr(c.errPart)) << c.name;
        EXPECT_THAT(output.err, ::testing::StartsWith("tallimo agenda: ")) << c.name;
        // Exactly one newline means exactly one line, and the output stays empty, so a script
        // reading it does not take an error for an agenda.
        EXPECT_EQ(std::count(output.err.begin(), output.err.end(), '\n'), 1)
            << c.name << output.err;
    }
}

// A missing event file counts as having no events and gives status 0, while a missing options file
// is a failure. Bad lines do not stop the run either: they are reported one by one and the events
// around them are still listed.
TEST(AgendaExitStatus, NothingDueAndNoEventFileStillRunAndBadLinesAreNamed) {
    const AgendaDirectory agenda;
    fs::remove(agenda.Data().File("Tal_Evnt.dat"));
    const AgendaOutput none = Agenda(agenda.Path(), CivilDate{2026, 1, 1});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "NO EVENTS TO BE REMINDED OF TODAY\n");
    EXPECT_EQ(none.err, "");

    agenda.Data().Write("Tal_Evnt.dat",
                        FormatEventFile({Event("Before", 2026, 1, 1, "Once", "1")}) +
                            "0,1,1,2026,2,\"no detail\"\r\n\x1b[31m,garbage\r\n" +
                            FormatEventFile({Event("After", 2026, 1, 1, "Once", "1")}));
    const AgendaOutput skipped = Agenda(agenda.Path(), CivilDate{2026, 1, 1});
    EXPECT_EQ(skipped.status, 0);
    EXPECT_EQ(Lines(skipped.out).size(), 2u) << skipped.out;
    const std::vector<std::string> problems = Lines(skipped.err);
    ASSERT_EQ(problems.size(), 2u) << skipped.err;
    EXPECT_THAT(problems[0], HasSubstr(agenda.Data().File("Tal_Evnt.dat") + ":2: line skipped"));
    EXPECT_THAT(problems[1], HasSubstr(":3: line skipped"));
    EXPECT_FALSE(HasRawControl(skipped.err));
}

// Three answers for known dates serve as references, and the runs below are recognised by which of
// them they match.
TEST(AgendaToday, DateBeatsTheVariableWhichBeatsTheClock) {
    const AgendaDirectory agenda;
    auto DueOn = [&](std::optional<CivilDate> date, std::map<std::string, std::string> env) {
        return Agenda(agenda.Path(), date, {}, true, "UTF-8", env);
    };
    const std::string onFirstOfMay = Agenda(agenda.Path(), CivilDate{2026, 5, 1}, {}, true).out;
    const std::string onNewYear = Agenda(agenda.Path(), CivilDate{2027, 1, 1}, {}, true).out;
    const std::string onClock = Agenda(agenda.Path(), CivilDate{2026, 12, 25}, {}, true).out;
    // If these two were alike, the checks below could not tell whether the date or the variable
    // had won.
    ASSERT_NE(onFirstOfMay, onNewYear);
    EXPECT_EQ(DueOn({}, {{"TALLIMO_TODAY", "2026-05-01"}}).out, onFirstOfMay);
    EXPECT_EQ(DueOn(CivilDate{2027, 1, 1}, {{"TALLIMO_TODAY", "2026-05-01"}}).out, onNewYear);
    // An empty variable counts as one that is not set, so the clock decides; text that is no date
    // is refused with status 1 and does not fall back to the clock.
    EXPECT_EQ(DueOn({}, {{"TALLIMO_TODAY", ""}}).out, onClock);

    const AgendaOutput bad = DueOn({}, {{"TALLIMO_TODAY", "05/01/2026"}});
    EXPECT_EQ(bad.status, 1);
    EXPECT_THAT(bad.err, HasSubstr("TALLIMO_TODAY=\"05/01/2026\" is not a date"));
}

}  // namespace
}  // namespace tallimo::agenda
