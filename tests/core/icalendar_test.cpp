/*
 * Tests for turning event-file lines into iCalendar text and reading such text back. On the way
 * out, Line parses a line, EntriesOf makes entries or refusals of the records, and CalendarText or
 * ItemText writes them. On the way in, Calendar wraps bare VEVENT lines or Fixture loads a stored
 * file, and the entries, refusals and notes of the reading are compared with exact expected
 * values. Many tests go both ways in a row, so that what was written is also checked by reading
 * it. The time zone is state of the whole process, so a test that depends on clock times holds a
 * UserZone from before its first conversion to its end.
 */
#include "core/icalendar.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "common/event_file.h"

namespace tallimo::core {
namespace {

using ::testing::HasSubstr;

// Byte 173, the detail separator, spelled out so event lines read as they are stored.
#define SEP "\xAD"

// Fixed, so that DTSTAMP comes out as the known 20240101T120000Z where a test looks for it.
constexpr std::time_t kStamp = 1704110400;  // 2024-01-01 12:00:00 UTC

// The user's zone for one test: TZ as the C library reads it.
class UserZone {
  public:
    // Sets the zone for the whole process, which is where the C library looks for it. As a local
    // variable at the top of a test it covers the rest of that test, and the destructor puts the
    // old state back even when a failed ASSERT returns early.
    explicit UserZone(const char* zone) {
        // The old value is copied into a string before setenv runs, because the pointer getenv
        // returns may no longer be valid once the environment changes.
        if (const char* was = std::getenv("TZ")) {
            was_ = was;
        }
        // The last argument lets setenv replace a value that is already there. With 0, a TZ set on
        // the machine would win and the expected times would depend on where the tests run.
        setenv("TZ", zone, 1);
        // The C library keeps the zone it worked out from TZ earlier. tzset makes it read the
        // variable again, which localtime_r, for one, need not do by itself.
        tzset();
    }
    ~UserZone() {
        if (was_) {
            setenv("TZ", was_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // Without this second tzset the next test could still be given this test's zone, although
        // TZ has been put back.
        tzset();
    }
    // A copy would hold the same saved value and restore it a second time, possibly while another
    // zone is in use.
    UserZone(const UserZone&) = delete;
    UserZone& operator=(const UserZone&) = delete;

  private:
    // Empty means that TZ was not set at all. That is a state of its own, in which the system's
    // zone applies, and only unsetenv brings it back.
    std::optional<std::string> was_;
};

// A line that does not parse is reported with EXPECT, since ASSERT cannot be used in a function
// that returns a value, and an empty record lets the test go on. The message carries the line, as
// the place reported is here and not in the calling test.
EventRecord Line(std::string_view line) {
    auto record = ParseEventLine(line);
    EXPECT_TRUE(record) << line << ": " << record.Error();
    return record ? *record : EventRecord{};
}

// The VEVENT's lines without UID and DTSTAMP (which vary), or the whole text's lines.
std::vector<std::string> EventLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Only the VEVENT lines switch this, so it stays true through BEGIN:VALARM and END:VALARM, and
    // an alarm's lines come out in place among the event's. The calendar's header and its
    // VTIMEZONE blocks lie outside and are dropped. Several events give their lines run together,
    // with nothing between them.
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // getline splits at the line feed and leaves the carriage return of a CRLF line end
        // behind, which would make the comparison with BEGIN:VEVENT fail.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line == "BEGIN:VEVENT") {
            inside = true;
        } else if (line == "END:VEVENT") {
            inside = false;
        } else if (inside && !line.starts_with("UID:") && !line.starts_with("DTSTAMP:")) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Makes a complete calendar of component lines that a test can write with plain line feeds. Each
// line gets the CRLF that iCalendar asks for, and the last one needs no line feed of its own.
std::string Calendar(std::string_view events) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
    for (std::size_t start = 0; start < events.size();) {
        const std::size_t end = events.find('\n', start);
        // For the last line find gives npos, and end - start is then far more than what is left;
        // substr cuts the count down to the rest of the text.
        text += std::string(events.substr(start, end - start)) + "\r\n";
        // Going to the size ends the loop after a last line without a line feed, while npos + 1
        // would wrap round to 0 and start again from the front. For the three bytes A, line feed,
        // B the starts are 0 and 2, and then 3, which is the size.
        start = end == std::string_view::npos ? events.size() : end + 1;
    }
    return text + "END:VCALENDAR\r\n";
}

// Gives a data file's bytes unchanged; binary mode keeps its line ends as stored. Without
// TALLIMO_SOURCE_DIR the path starts at the working directory, so the tests must then be run from
// the top of the source tree. A file that cannot be opened fails the test by its name and gives an
// empty text.
std::string Fixture(const std::string& name) {
    const char* source = std::getenv("TALLIMO_SOURCE_DIR");
    std::ifstream in(std::string(source == nullptr ? "." : source) + "/tests/core/data/" + name,
                     std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each kind of event as the VEVENT it becomes, and back to the same record.
TEST(ICalendarMapping, RecordsBecomeVeventsAndReadBackUnchanged) {
    // Each row pairs an event line with the exact VEVENT lines it must give, in order. Notice days
    // count the event's own day as the first, so N days put the trigger N - 1 days ahead: 7 gives
    // -P6D, 2 gives -P1D, 1 gives PT0S, and 0 gives no alarm. Spellings that would be lost travel
    // in X-TALLIMO properties, in square brackets so that blanks at their ends are not at the end
    // of the value. Blanks round a title go as two counts: two before and one after Walk are "2
    // 1".
    const struct {
        const char* name;
        std::string_view line;
        std::vector<std::string> vevent;
    } cases[] = {
        {"yearly birthday, 7 notice days: first notice six days ahead",
         "2444370,5,10,1980,1,\"Anna's birthday\",\"Birthday" SEP "7" SEP "Yearly" SEP "\"",
         {"DTSTART;VALUE=DATE:19800510", "SUMMARY:Anna's birthday", "CATEGORIES:Birthday",
          "RRULE:FREQ=YEARLY", "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Anna's birthday",
          "TRIGGER:-P6D", "END:VALARM"}},
        {"once, on the day only, no type",
         "2460384,3,14,2024,1,\"Dentist\",\"None" SEP "1" SEP "Once" SEP "\"",
         {"DTSTART;VALUE=DATE:20240314", "SUMMARY:Dentist", "BEGIN:VALARM", "ACTION:DISPLAY",
          "DESCRIPTION:Dentist", "TRIGGER:PT0S", "END:VALARM"}},
        {"monthly, 0 notice days: never announced, so no alarm",
         "2460344,2,3,2024,1,\"Rent\",\"Work" SEP "0" SEP "Monthly" SEP "\"",
         {"DTSTART;VALUE=DATE:20240203", "SUMMARY:Rent", "CATEGORIES:Work", "RRULE:FREQ=MONTHLY"}},
        {"weekly, title with a comma and CP437 letters",
         "2460322,1,12,2024,1,\"Caf\x82, M\x81ller \xAB\x9B\",\"Soiree" SEP "2" SEP "Weekly" SEP
         "\"",
         {"DTSTART;VALUE=DATE:20240112", "SUMMARY:Caf\xC3\xA9\\, M\xC3\xBCller \xC2\xBD\xC2\xA2",
          "CATEGORIES:Soiree", "RRULE:FREQ=WEEKLY", "BEGIN:VALARM", "ACTION:DISPLAY",
          "DESCRIPTION:Caf\xC3\xA9\\, M\xC3\xBCller \xC2\xBD\xC2\xA2", "TRIGGER:-P1D",
          "END:VALARM"}},
        {"spellings the standard properties cannot carry travel as hints",
         "2460322,1,12,2024,1,\"Walk\",\"Misc." SEP "007" SEP "weekly" SEP "\"",
         {"DTSTART;VALUE=DATE:20240112", "SUMMARY:Walk", "CATEGORIES:Misc.", "RRULE:FREQ=WEEKLY",
          "X-TALLIMO-NOTIFY-WORD:[weekly]", "X-TALLIMO-NOTICE-DAYS:[007]", "BEGIN:VALARM",
          "ACTION:DISPLAY", "DESCRIPTION:Walk", "TRIGGER:-P6D", "END:VALARM"}},
        {"a word that means once",
         "2460322,1,12,2024,1,\"Jog\",\"None" SEP "3" SEP "Daily" SEP "\"",
         {"DTSTART;VALUE=DATE:20240112", "SUMMARY:Jog", "X-TALLIMO-NOTIFY-WORD:[Daily]",
          "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Jog", "TRIGGER:-P2D", "END:VALARM"}},
        {"blanks at the ends, which libical drops from every value it reads",
         "2460322,1,12,2024,1,\"  Walk \",\" Work" SEP " 7" SEP "Weekly " SEP "\"",
         {"DTSTART;VALUE=DATE:20240112", "SUMMARY:  Walk ", "X-TALLIMO-TITLE-BLANKS:2 1",
          "CATEGORIES: Work", "X-TALLIMO-TYPE-BLANKS:1 0", "X-TALLIMO-NOTIFY-WORD:[Weekly ]",
          "X-TALLIMO-NOTICE-DAYS:[ 7]", "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:  Walk ",
          "TRIGGER:-P6D", "END:VALARM"}},
        {"CP437 graphic bytes as their glyphs",
         "2460322,1,12,2024,1,\"\x01\x7F\xC9\xCD\",\"None" SEP "0" SEP "Once" SEP "\"",
         {"DTSTART;VALUE=DATE:20240112",
          "SUMMARY:\xE2\x98\xBA\xE2\x8C\x82\xE2\x95\x94\xE2\x95\x90"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EventRecord record = Line(c.line);
        // EntriesOf takes a list because an event's UID and its order in the day depend on the
        // other events, so a single record goes in as a list of one.
        const EntriesOfRecords entries = EntriesOf({record});
        // ASSERT and not EXPECT, because the code below indexes the first entry. A failure here
        // ends the whole test, so the rows after this one are not run.
        ASSERT_EQ(entries.entries.size(), 1u);
        const std::string text = CalendarText(entries.entries, kStamp);
        EXPECT_EQ(EventLines(text), c.vevent) << text;

        // Reading the text just written, and not a stored sample, holds writer and reader to the
        // same rules, the hints for odd spellings included.
        const auto back = ReadCalendarText(text);
        ASSERT_TRUE(back) << back.Error();
        EXPECT_THAT(back->refused, ::testing::IsEmpty());
        ASSERT_EQ(back->entries.size(), 1u);
        EXPECT_EQ(back->entries[0].uid, entries.entries[0].uid);
        // The comparison is with the entry's record and not with the parsed line, because
        // EntriesOf may hand on a changed record: the identity test below expects it to drop an
        // item the calendar does not carry.
        EXPECT_EQ(FormatEventLine(back->entries[0].record),
                  FormatEventLine(entries.entries[0].record));
    }
}

// A derived UID has to stay the same while the user edits what does not identify the event, or the
// next export would look like a new event to a program that has the first one. So date, title and
// notify kind count, and order number, type and notice days do not.
TEST(ICalendarMapping, UidIsDerivedFromDateTitleAndKindOnly) {
    const EventRecord base =
        Line("2460322,1,12,2024,4,\"Walk\",\"Misc." SEP "7" SEP "Weekly" SEP "\"");
    const std::string uid = DerivedUid(base, 1);
    // MatchesRegex has to match the whole text, so nothing may follow the sixteen lower-case hex
    // digits.
    EXPECT_THAT(uid, ::testing::MatchesRegex("tallimo-[0-9a-f]{16}"));

    EventRecord sameEvent = base;  // renumbered, other type and notice days, word spelt alike
    sameEvent.number = 9;
    sameEvent.eventType = "Work";
    sameEvent.noticeDaysText = "2";
    sameEvent.notifyWord = "WEEKLY";
    EXPECT_EQ(DerivedUid(sameEvent, 1), uid);

    EventRecord otherTitle = base;
    otherTitle.title = "Walk the dog";
    EventRecord otherDay = base;
    // Only the day field changes while startDayNumber keeps the value for the 12th, so the check
    // passes only if the UID takes in the day field itself.
    otherDay.day = 13;
    EventRecord otherKind = base;
    otherKind.notifyWord = "Monthly";
    for (const EventRecord& other : {otherTitle, otherDay, otherKind}) {
        EXPECT_NE(DerivedUid(other, 1), uid) << other;
    }
    // The second argument numbers events that agree in date, title and kind. It has to change the
    // UID, as twins would otherwise share one and be read back as a single event.
    EXPECT_NE(DerivedUid(base, 2), uid);
}

TEST(ICalendarMapping, TwinEventsGetTheirOwnUidsAndDayOrder) {
    // Two counts run here and must not be mixed up. The twin number counts events alike in date,
    // title and kind, so the second Walk of the 12th has 2 while Swim has 1. The day order counts
    // the events of one date whatever their titles, so the 12th gives 1, 2, 3 and the 13th starts
    // again at 1.
    const std::vector<EventRecord> records = {
        Line("2460322,1,12,2024,1,\"Walk\",\"None" SEP "1" SEP "Once" SEP "\""),
        Line("2460322,1,12,2024,2,\"Walk\",\"None" SEP "1" SEP "Once" SEP "\""),
        Line("2460322,1,12,2024,3,\"Swim\",\"None" SEP "1" SEP "Once" SEP "\""),
        Line("2460323,1,13,2024,4,\"Walk\",\"None" SEP "1" SEP "Once" SEP "\""),
    };
    const auto entries = EntriesOf(records).entries;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].uid, DerivedUid(records[0], 1));
    // records[0] serves as well as records[1] here, since the two differ only in their order
    // number, which is no part of the UID.
    EXPECT_EQ(entries[1].uid, DerivedUid(records[0], 2));
    EXPECT_EQ(entries[2].uid, DerivedUid(records[2], 1));
    EXPECT_EQ(entries[3].uid, DerivedUid(records[3], 1));
    EXPECT_EQ(entries[0].dayOrder, 1);
    EXPECT_EQ(entries[1].dayOrder, 2);
    EXPECT_EQ(entries[2].dayOrder, 3);
    EXPECT_EQ(entries[3].dayOrder, 1);
    const auto back = ReadCalendarText(CalendarText(entries, kStamp));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->entries.size(), 4u);
    // Swim has to be the third event of its day after reading too, so the order within a day must
    // survive the text.
    EXPECT_EQ(back->entries[2].dayOrder, 3);
}

TEST(ICalendarMapping, RecordsTheCalendarSideCannotTakeAreRefused) {
    // These lines do parse, as Line would report them otherwise, so it is EntriesOf that turns
    // them away. The year 95 is taken as written, although the day number beside it belongs to
    // 1995. CATEGORIES is a list separated by commas of which reading keeps the first value, so a
    // type with a comma in it does not fit there.
    const struct {
        std::string_view line;
        const char* reason;
    } cases[] = {
        {"2449719,1,1,95,1,\"Short year\",\"None" SEP "1" SEP "Once" SEP "\"", "the year 95"},
        {"0,2,30,2024,1,\"No such day\",\"None" SEP "1" SEP "Once" SEP "\"", "no day 30"},
        {"0,1,1,1700,1,\"Too early\",\"None" SEP "1" SEP "Once" SEP "\"", "outside 1753"},
        {"0,1,1,2024,1,\"Comma type\",\"a,b" SEP "1" SEP "Once" SEP "\"", "comma"},
    };
    for (const auto& c : cases) {
        const auto result = EntriesOf({Line(c.line)});
        EXPECT_TRUE(result.entries.empty()) << c.line;
        ASSERT_EQ(result.refused.size(), 1u) << c.line;
        // Only a telling part of the reason is compared, so the rest of its wording can change
        // without touching this table.
        EXPECT_THAT(result.refused[0].reason, HasSubstr(c.reason));
    }
}

// Each VEVENT as the event line it becomes, or the reason it is refused, word for word.
TEST(ICalendarReading, EachEventIsTakenOrRefusedWithItsReason) {
    // 9 January 2024 is a Tuesday with the day number 2460319. Changing the date here means
    // changing the BYDAY, BYMONTHDAY, DTEND and alarm date rows below and the number in the
    // expected lines with it.
    const std::string start = "UID:x\nDTSTAMP:20240101T000000Z\nDTSTART;VALUE=DATE:20240109\n";
    const std::string titled = start + "SUMMARY:t\n";
    // The body is put between one BEGIN and one END line. A row that needs two alarms closes the
    // first and opens the second within its body.
    const auto alarm = [&titled](const std::string& body) {
        return titled + "BEGIN:VALARM\n" + body + "\nEND:VALARM";
    };
    // The line an event of 2024-01-09 becomes.
    const auto line = [](const std::string& title, const std::string& detail) {
        // The order number is 0, which is what a record read from a calendar carries here. The
        // closing quote and the CRLF belong to what FormatEventLine returns.
        return "2460319,1,9,2024,0,\"" + title + "\",\"" + detail + "\"\r\n";
    };
    // Type, notice days and notify word, each closed by the separator: what an event without
    // category, alarm and rule becomes.
    const std::string once = "None" SEP "0" SEP "Once" SEP;
    // An alarm becomes notice days by the calendar day it goes off on, not by hours. -PT15H from
    // midnight on the 9th is 09:00 on the 8th, so 2; PT9H stays on the 9th, so 1. RELATED=END
    // counts from the midnight after the 9th, so -P1D and -PT15H both land on the 9th and give 1.
    // -P2W is 14 days ahead, so 15. Of two alarms the earlier one counts: -P1D and -P2D give 3.
    // ACTION:NONE and an alarm without a trigger give 0.
    const struct {
        // A rule part or an end that says only what the start says already is dropped: BYDAY=TU on
        // a Tuesday, or a DTEND on the 10th, which is the first day after the event. A hint is
        // used only where it agrees with the standard properties, so weekly beside a monthly rule
        // and 007 without an alarm are passed over.
        std::string body;     // the VEVENT's lines
        // Titles are measured after they are turned into code page 437. 68 letters and an ellipsis
        // are 69 characters as sent but 71 once the ellipsis is three dots, so that title is
        // refused. The inverted exclamation mark does exist in the page, at byte 173, but that
        // byte separates the detail items, so a category cannot have it.
        std::string taken;    // the event line, or
        // Null marks a row whose event is taken. In a refused row the field above stays empty and
        // is not looked at.
        const char* refused;  // the reason
    } cases[] = {
        // what only restates the start
        {titled + "RRULE:FREQ=WEEKLY;BYDAY=TU;WKST=SU", line("t", "None" SEP "0" SEP "Weekly" SEP),
         nullptr},
        {titled + "RRULE:FREQ=MONTHLY;BYMONTHDAY=9", line("t", "None" SEP "0" SEP "Monthly" SEP),
         nullptr},
        {titled + "RRULE:FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=9",
         line("t", "None" SEP "0" SEP "Yearly" SEP), nullptr},
        {titled + "RRULE:FREQ=YEARLY;INTERVAL=1", line("t", "None" SEP "0" SEP "Yearly" SEP),
         nullptr},
        {titled + "DTEND;VALUE=DATE:20240110", line("t", once), nullptr},
        {titled + "DURATION:P1D", line("t", once), nullptr},
        // a hint that no longer fits the rule another program changed is not used
        {titled + "RRULE:FREQ=MONTHLY\nX-TALLIMO-NOTIFY-WORD:weekly\nX-TALLIMO-NOTICE-DAYS:007",
         line("t", "None" SEP "0" SEP "Monthly" SEP), nullptr},
        // empty values, as every Google export has them
        {titled + "DESCRIPTION:\nLOCATION:\nCATEGORIES:\nX-APPLE-TRAVEL-ADVISORY-BEHAVIOR:",
         line("t", once), nullptr},
        {start + "SUMMARY:\nDESCRIPTION:x", "", "has no title"},
        // a value that cannot be read where the event file takes nothing from it
        {titled + "ATTENDEE;PARTSTAT=ACCEPTED\nCREATED:yesterday\nX-BAD;VALUE=DATE:x",
         line("t", once), nullptr},
        {titled + "RRULE:FREQ=SOMETIMES", "", "has a RRULE value that cannot be read"},
        // alarms, counted in days from the day each goes off
        {alarm("ACTION:AUDIO\nTRIGGER:-P2W"), line("t", "None" SEP "15" SEP "Once" SEP), nullptr},
        {alarm("ACTION:DISPLAY\nTRIGGER;RELATED=START:-P0D"),
         line("t", "None" SEP "1" SEP "Once" SEP), nullptr},
        {alarm("ACTION:DISPLAY\nTRIGGER:-PT24H"), line("t", "None" SEP "2" SEP "Once" SEP),
         nullptr},
        {alarm("ACTION:DISPLAY\nTRIGGER:-PT1440M"), line("t", "None" SEP "2" SEP "Once" SEP),
         nullptr},
        {alarm("ACTION:DISPLAY\nTRIGGER:-PT15H"), line("t", "None" SEP "2" SEP "Once" SEP),
         nullptr},
        {alarm("ACTION:DISPLAY\nTRIGGER:PT9H"), line("t", "None" SEP "1" SEP "Once" SEP), nullptr},
        {alarm("ACTION:DISPLAY\nTRIGGER;RELATED=END:-P1D"),
         line("t", "None" SEP "1" SEP "Once" SEP), nullptr},
        {alarm("ACTION:DISPLAY\nTRIGGER;RELATED=END:-PT15H"),
         line("t", "None" SEP "1" SEP "Once" SEP), nullptr},
        {alarm("ACTION:DISPLAY\nTRIGGER;VALUE=DATE-TIME:20240106T090000Z"),
         line("t", "None" SEP "4" SEP "Once" SEP), nullptr},
        {alarm("ACTION:NONE\nTRIGGER;VALUE=DATE-TIME:19760401T005545Z"), line("t", once), nullptr},
        {alarm("ACTION:DISPLAY"), line("t", once), nullptr},
        {alarm("ACTION:DISPLAY\nTRIGGER:-P1D\nEND:VALARM\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-"
               "P2D"),
         line("t", "None" SEP "3" SEP "Once" SEP), nullptr},
        {alarm("ACTION:DISPLAY\nTRIGGER:P1D"), "", "has an alarm only after its day (P1D)"},
        {alarm("ACTION:DISPLAY\nTRIGGER:-P999D"), "",
         "has an alarm more than 998 days ahead (-P999D)"},
        // characters code page 437 lacks, as the nearest it has
        {start +
             "SUMMARY:Pay 20 \xE2\x82\xAC \xE2\x80\x93 \xE2\x80\x9Csoon\xE2\x80\x9D\xE2\x80\xA6",
         line("Pay 20 EUR - 'soon'...", once), nullptr},
        {start + "SUMMARY:say \"hi\" to \xC5\x81\xC3\xB3"
                 "d\xC5\xBA",
         line("say 'hi' to L\xA2"
              "dz",
              once),
         nullptr},
        {start + "SUMMARY:two\\nlines \xF0\x9F\x8E\x89", line("two lines ?", once), nullptr},
        {start + "SUMMARY:bad \xC3\x28", line("bad ?(", once), nullptr},
        {start + "SUMMARY:t\nCATEGORIES:Caf\xC3\xA9,H\xC3\xB4me",
         line("t", "Caf\x82" SEP "0" SEP "Once" SEP), nullptr},
        {start + "SUMMARY:t\nCATEGORIES:Work\nCATEGORIES:Home",
         line("t", "Work" SEP "0" SEP "Once" SEP), nullptr},
        // what the event file cannot hold
        {start + "SUMMARY:" + std::string(70, 'x'), "", "the title is longer than 69 characters"},
        {start + "SUMMARY:" + std::string(68, 'x') + "\xE2\x80\xA6", "",
         "the title is longer than 69 characters"},
        {titled + "CATEGORIES:Maintenances", "", "the category is longer than 11 characters"},
        {titled + "CATEGORIES:\xC2\xA1Hola", "", "the category has the character \xC2\xA1"},
        {"UID:x\nSUMMARY:t", "", "has no start date"},
        {"UID:x\nDTSTART;VALUE=DATE:2024011\nSUMMARY:t", "",
         "has a DTSTART value that cannot be read"},
        {"UID:x\nDTSTART;VALUE=DATE:17000101\nSUMMARY:t", "",
         "starts on 1700-01-01, outside 1753 to 2078"},
        {"UID:x\nDTSTART;VALUE=DATE:20230230\nSUMMARY:t", "", "starts on 2023-02-30, no such date"},
        // times of day and repeat rules beyond the notify kinds
        {"UID:x\nDTSTART;TZID=Nowhere:20240109T100000\nSUMMARY:t", "",
         "starts in a time zone neither the calendar nor this system knows (Nowhere)"},
        {start + "DURATION:P2D\nSUMMARY:t", "", "lasts P2D"},
        {titled + "RRULE:FREQ=HOURLY", "",
         "the repeat rule \"FREQ=HOURLY\" repeats more often than daily"},
        {titled + "RRULE:FREQ=YEARLY;BYWEEKNO=20", "",
         "the repeat rule \"FREQ=YEARLY;BYWEEKNO=20\" repeats by BYWEEKNO, which is not kept"},
        {titled + "RRULE:FREQ=WEEKLY\nEXRULE:FREQ=MONTHLY", "",
         "leaves out some of its dates (EXRULE)"},
        {titled + "RRULE:FREQ=YEARLY\nRRULE:FREQ=MONTHLY", "", "repeats by several rules"},
        {titled + "RDATE;VALUE=DATE:20240120", "", "has extra dates (RDATE)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto contents =
            ReadCalendarText(Calendar("BEGIN:VEVENT\n" + c.body + "\nEND:VEVENT"));
        // A refused event is no error of the reading: the text as a whole still counts as read,
        // and the reason goes into the list of refusals.
        ASSERT_TRUE(contents) << contents.Error();
        if (c.refused == nullptr) {
            EXPECT_THAT(contents->refused, ::testing::IsEmpty());
            ASSERT_EQ(contents->entries.size(), 1u);
            EventRecord record = contents->entries[0].record;
            // Checked before the id is taken out, so that an item the row does not expect, such as
            // rule= or tz=, shows up here.
            EXPECT_EQ(record.extras, "id=x" SEP);
            RemoveDetailItem(record.extras, "id");
            EXPECT_EQ(FormatEventLine(record), c.taken);
        } else {
            EXPECT_THAT(contents->entries, ::testing::IsEmpty());
            ASSERT_EQ(contents->refused.size(), 1u);
            EXPECT_EQ(contents->refused[0].reason, c.refused);
            EXPECT_EQ(contents->refused[0].uid, "x");
        }
    }
}

// What a reading notes for the report: several alarms, replaced characters, components
// that are not events, a calendar cut short.
TEST(ICalendarReading, NotesForTheReport) {
    // The alarms -P1D and -PT1H both go off on the 8th, the second at 23:00, so the notice days
    // are 2 either way, and severalAlarms counts the event once. The two curly quotes are the two
    // replaced characters. The text stops inside the second event, in a line without a line end,
    // and that event must still be reported with the UID and title read so far.
    const auto contents = ReadCalendarText(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
        "BEGIN:VTODO\r\nUID:1\r\nSUMMARY:Buy milk\r\nEND:VTODO\r\n"
        "BEGIN:VTODO\r\nUID:2\r\nEND:VTODO\r\n"
        "BEGIN:VJOURNAL\r\nUID:3\r\nEND:VJOURNAL\r\n"
        "BEGIN:VFREEBUSY\r\nUID:4\r\nEND:VFREEBUSY\r\n"
        "BEGIN:VEVENT\r\nUID:5\r\nDTSTART;VALUE=DATE:20240109\r\nSUMMARY:"
        "\xE2\x80\x9CHi\xE2\x80\x9D\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P1D\r\nEND:VALARM\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:6\r\nDTSTART;VALUE=DATE:20240110\r\nSUMMARY:Half");
    ASSERT_TRUE(contents) << contents.Error();
    ASSERT_EQ(contents->entries.size(), 1u);
    EXPECT_EQ(contents->entries[0].record.title, "'Hi'");
    EXPECT_EQ(contents->entries[0].record.noticeDaysText, "2");
    ASSERT_EQ(contents->refused.size(), 1u);
    EXPECT_EQ(contents->refused[0].uid, "6");
    EXPECT_EQ(contents->refused[0].summary, "Half");
    EXPECT_EQ(contents->refused[0].reason, "is cut short");
    ReadNotes expected;
    expected.severalAlarms = 1;
    expected.replacedCharacters = 2;
    expected.todos = 2;
    expected.journalEntries = 1;
    expected.freeBusy = 1;
    expected.cutShort = true;
    // Comparing the whole struct also holds the notes not set above to their defaults, so one
    // counted by mistake fails the test.
    EXPECT_EQ(contents->notes, expected);
}

// Past the bounds a component is refused before libical reads it, and the rest is read:
// deep nesting (which overflowed the stack), a huge line, a component of many lines.
TEST(ICalendarReading, ComponentsPastTheBoundsAreRefusedAndReadingGoesOn) {
    std::string nested;
    for (int i = 0; i < 200000; ++i) {
        nested += "BEGIN:X-A\r\n";
    }
    // As many closing lines as opening ones, so that the END:VEVENT after them really closes the
    // event and the next one starts at the calendar's own level.
    for (int i = 0; i < 200000; ++i) {
        nested += "END:X-A\r\n";
    }
    std::string manyLines;
    // One line more than the 10000 allowed from this loop alone. At 13 bytes each they come to
    // about 130 KB, far below 1 MiB, so it is the count of lines and not the size that is tested.
    for (int i = 0; i < 10001; ++i) {
        manyLines += "DTSTART:bad\r\n";
    }
    const std::string after =
        "BEGIN:VEVENT\r\nUID:ok\r\nDTSTART;VALUE=DATE:20240110\r\nSUMMARY:Fine\r\nEND:VEVENT\r\n";
    // The third row splits the long value by a fold into two lines of 2^19 letters. Neither
    // reaches 1 MiB by itself, so the bound has to add up what belongs together; with the property
    // name in front the sum is past it.
    const struct {
        std::string inside;
        const char* reason;
    } cases[] = {
        {nested, "nests components more than 16 deep"},
        {"DESCRIPTION:" + std::string(1 << 20, 'a') + "\r\n", "is larger than 1 MiB"},
        {"DESCRIPTION:" + std::string(1 << 19, 'a') + "\r\n " + std::string(1 << 19, 'a') + "\r\n",
         "is larger than 1 MiB"},
        {manyLines, "has more than 10000 lines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The text goes in through any number of Feed calls, and Finish gives the result after the
        // last one. A new reader for each row keeps one row's state out of the next.
        CalendarReader reader;
        // UID and SUMMARY stand before the part that breaks the bound, so they have been seen by
        // then and the refusal can name the event.
        const std::string text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:big\r\nSUMMARY:Big\r\n" +
                                 c.inside + "END:VEVENT\r\n" + after + "END:VCALENDAR\r\n";
        // in pieces of any size
        for (std::size_t at = 0; at < text.size(); at += 65521) {
            // 65521 is a multiple neither of the 11 bytes of a BEGIN:X-A line nor of the 13 of a
            // DTSTART:bad line, so the cuts fall at shifting places within lines. substr shortens
            // the last piece.
            reader.Feed(std::string_view(text).substr(at, 65521));
        }
        const auto contents = reader.Finish();
        ASSERT_TRUE(contents) << contents.Error();
        ASSERT_EQ(contents->refused.size(), 1u);
        EXPECT_EQ(contents->refused[0].uid, "big");
        EXPECT_EQ(contents->refused[0].summary, "Big");
        EXPECT_EQ(contents->refused[0].reason, c.reason);
        ASSERT_EQ(contents->entries.size(), 1u);
        EXPECT_EQ(contents->entries[0].record.title, "Fine");
        // The reader has to find the end of the component it passes over. If it missed it, it
        // would run to the end of the text and take the calendar for one cut short.
        EXPECT_FALSE(contents->notes.cutShort);
    }
    // A text past this limit is turned down as a whole, whatever is in it: one byte too many gives
    // an error and not a list of refusals.
    EXPECT_EQ(ReadCalendarText(std::string(kItemByteLimit + 1, ' ')).Error(),
              "is larger than 4 MiB");
}

// A blanks count near 2^63 overflowed a sum; it is ignored like any count that does not fit.
TEST(ICalendarReading, BlanksCountsThatDoNotFitAreIgnored) {
    // A count that fits by its type can still be wrong for the title: 70 blanks and Tea would be
    // 73 characters, where a title holds 69. Negative counts and text that is no number are passed
    // over too, and the event itself is still taken.
    for (const char* blanks : {"9223372036854775807 9223372036854775807", "70 0", "-1 2", "x"}) {
        SCOPED_TRACE(blanks);
        const auto contents = ReadCalendarText(
            Calendar(std::string("BEGIN:VEVENT\nUID:b\nDTSTART;VALUE=DATE:20240109\nSUMMARY:Tea\n"
                                 "X-TALLIMO-TITLE-BLANKS:") +
                     blanks + "\nEND:VEVENT"));
        ASSERT_TRUE(contents);
        ASSERT_EQ(contents->entries.size(), 1u);
        EXPECT_EQ(contents->entries[0].record.title, "Tea");
    }
}

// Without a VCALENDAR round it even a complete VEVENT makes the reading fail, while inside a
// calendar events are refused one by one. What is kept of a refused event is meant to be shown, so
// control characters in it are expected as question marks: an escape byte printed as it is can
// change a terminal's colours or title.
TEST(ICalendarReading, NotACalendarFailsAndHostileTextIsNotEchoed) {
    for (const char* text : {"", "hello", "BEGIN:VEVENT\r\nEND:VEVENT\r\n"}) {
        EXPECT_FALSE(ReadCalendarText(text)) << text;
    }
    // The unknown zone is there to have the event refused, since the refusal's uid and summary are
    // what is looked at.
    const auto contents = ReadCalendarText(Calendar(
        "BEGIN:VEVENT\nUID:\x1B[31m\nDTSTART;TZID=No:20240109T100000\nSUMMARY:\x1B]0;x\x07\n"
        "END:VEVENT"));
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->refused.size(), 1u);
    EXPECT_EQ(contents->refused[0].uid, "?[31m");
    EXPECT_EQ(contents->refused[0].summary, "?]0;x?");
}

// The end of one VCALENDAR does not end the reading. Events of a second one behind it join the
// same list, in the order of the text.
TEST(ICalendarReading, TwoCalendarsInOneText) {
    const std::string one =
        Calendar("BEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20240109\nSUMMARY:First\nEND:VEVENT");
    const std::string two =
        Calendar("BEGIN:VEVENT\nUID:b\nDTSTART;VALUE=DATE:20240110\nSUMMARY:Second\nEND:VEVENT");
    const auto contents = ReadCalendarText(one + two);
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->entries.size(), 2u);
    EXPECT_EQ(contents->entries[1].record.title, "Second");
}

// What the four kinds cannot hold comes in as the line's items: a repeat rule (the notify word
// the nearest kind), skipped dates, the last day of an event over several days, a cancelled
// event.
TEST(ICalendarReading, RulesSkippedDaysSeveralDaysAndCancelledBecomeItems) {
    const char* start = "UID:x\nDTSTAMP:20240101T000000Z\nDTSTART;VALUE=DATE:20240109\n";
    // A rule the four words cannot express is kept whole in rule=, and the notify word is only the
    // nearest kind, so daily becomes Weekly. DTEND 20240112 is the first day after the event,
    // while end= names the last one, 20240111. Skipped dates come out sorted and each once, and
    // 10120209 falls away, as an event that starts in 2024 has no occurrence in the year 1012.
    const struct {
        std::string body;
        const char* notifyWord;
        std::string extras;
    } cases[] = {
        {"SUMMARY:t\nRRULE:FREQ=DAILY", "Weekly", "rule=FREQ=DAILY" SEP},
        {"SUMMARY:t\nRRULE:FREQ=WEEKLY;INTERVAL=2", "Weekly", "rule=FREQ=WEEKLY;INTERVAL=2" SEP},
        {"SUMMARY:t\nRRULE:FREQ=WEEKLY;COUNT=3", "Weekly", "rule=FREQ=WEEKLY;COUNT=3" SEP},
        {"SUMMARY:t\nRRULE:FREQ=WEEKLY;UNTIL=20240301", "Weekly",
         "rule=FREQ=WEEKLY;UNTIL=20240301" SEP},
        {"SUMMARY:t\nRRULE:FREQ=WEEKLY;BYDAY=TU,TH", "Weekly", "rule=FREQ=WEEKLY;BYDAY=TU,TH" SEP},
        {"SUMMARY:t\nRRULE:FREQ=MONTHLY;BYDAY=2TU", "Monthly", "rule=FREQ=MONTHLY;BYDAY=2TU" SEP},
        {"SUMMARY:t\nRRULE:FREQ=YEARLY;BYMONTH=2", "Yearly", "rule=FREQ=YEARLY;BYMONTH=2" SEP},
        {"SUMMARY:t\nRRULE:FREQ=WEEKLY\nEXDATE;VALUE=DATE:20240116,20240123", "Weekly",
         "skip=20240116,20240123" SEP},
        // In date order, each once; a date no occurrence can fall on is no skip.
        {"SUMMARY:t\nRRULE:FREQ=WEEKLY\nEXDATE;VALUE=DATE:20240123,10120209\n"
         "EXDATE;VALUE=DATE:20240116,20240123",
         "Weekly", "skip=20240116,20240123" SEP},
        {"SUMMARY:t\nSTATUS:CANCELLED", "Once", "status=cancelled" SEP},
        {"DTEND;VALUE=DATE:20240112\nSUMMARY:t", "Once", "end=20240111" SEP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto contents = ReadCalendarText(
            Calendar("BEGIN:VEVENT\n" + std::string(start) + c.body + "\nEND:VEVENT"));
        ASSERT_TRUE(contents) << contents.Error();
        EXPECT_THAT(contents->refused, ::testing::IsEmpty());
        ASSERT_EQ(contents->entries.size(), 1u);
        EXPECT_EQ(contents->entries[0].record.notifyWord, c.notifyWord);
        // The UID comes in as the event's identity, after the items it carries.
        EXPECT_EQ(contents->entries[0].record.extras, c.extras + "id=x" SEP);
        // And out again as they came in.
        const std::string out = CalendarText(contents->entries, 0);
        // The stamp 0 given to the writer has no part in this, since the extras compared below
        // take nothing from DTSTAMP.
        const auto back = ReadCalendarText(out);
        ASSERT_TRUE(back) << back.Error();
        ASSERT_EQ(back->entries.size(), 1u) << out;
        EXPECT_EQ(back->entries[0].record.extras, c.extras + "id=x" SEP) << out;
        // And from the event file, as the export takes it (items it does not carry left out).
        EventRecord line = contents->entries[0].record;
        // An item the calendar does not carry is put in front, to see that EntriesOf leaves it out
        // and still finds the ones behind it.
        line.extras = "x-later=1" SEP + line.extras;
        const std::string exported = CalendarText(EntriesOf({line}).entries, 0);
        const auto again = ReadCalendarText(exported);
        ASSERT_TRUE(again) << again.Error();
        ASSERT_EQ(again->entries.size(), 1u) << exported;
        EXPECT_EQ(again->entries[0].record.extras, c.extras + "id=x" SEP) << exported;
    }
}

// The hand-written files other programs might send: what each gives as event-file lines,
// and what it refuses.
TEST(ICalendarReading, HandWrittenFixtures) {
    // Some fixtures have times of day, and a title shows those at the user's clock, so the
    // expected lines hold for Berlin.
    const UserZone zone("Europe/Berlin");
    struct Refused {
        const char* summary;
        const char* reason;
    };
    // Where a fixture's event has a time of its own zone, the title starts with the time at the
    // user's clock, and tz= and at= keep the zone and the start as they came. An event from 00:00
    // to 00:00 is still a timed one and not one of the whole day, so the offsite has these items
    // too.
    const struct {
        const char* file;
        std::vector<std::string> lines;
        std::vector<Refused> refused;
    } cases[] = {
        {"birthdays.ics",
         {"2444370,5,10,1980,0,\"Anna's birthday\",\"Birthday" SEP "7" SEP "Yearly" SEP "\"\r\n",
          "2442719,11,2,1975,0,\"Ben's birthday\",\"None" SEP "0" SEP "Yearly" SEP "\"\r\n",
          "2448682,2,29,1992,0,\"Carla's birthday\",\"Birthday" SEP "8" SEP "Yearly" SEP "\"\r\n",
          "2447357,7,14,1988,0,\"Dora's birthday\",\"None" SEP "2" SEP "Yearly" SEP "\"\r\n"},
         {}},
        {"monthly_bill.ics",
         {"2460341,1,31,2024,0,\"Pay the rent\",\"Maintenance" SEP "3" SEP "Monthly" SEP "\"\r\n",
          "2460315,1,5,2024,0,\"Phone bill\",\"None" SEP "0" SEP "Monthly" SEP
          "rule=FREQ=MONTHLY;BYDAY=1FR" SEP "\"\r\n"},
         {}},
        {"weekly_meeting.ics",
         {"2460318,1,8,2024,0,\"09:30-09:45 Team meeting\",\"Work" SEP "0" SEP "Weekly" SEP
          "tz=Europe/Berlin" SEP "at=20240108T093000" SEP "\"\r\n",
          "2460319,1,9,2024,0,\"Put the bins out\",\"Personal" SEP "1" SEP "Weekly" SEP "\"\r\n",
          "2460474,6,12,2024,0,\"00:00-00:00 Company offsite\",\"None" SEP "0" SEP "Once" SEP
          "tz=Europe/Berlin" SEP "at=20240612T000000" SEP "\"\r\n"},
         {}},
        {"interval.ics",
         {"2460374,3,4,2024,0,\"Dentist check-up\",\"None" SEP "0" SEP "Monthly" SEP
          "rule=FREQ=MONTHLY;INTERVAL=6" SEP "\"\r\n",
          "2460620,11,5,2024,0,\"Vote\",\"None" SEP "0" SEP "Yearly" SEP "\"\r\n"},
         {}},
        {"until.ics",
         {"2460403,4,2,2024,0,\"Evening course\",\"None" SEP "0" SEP "Weekly" SEP
          "rule=FREQ=WEEKLY;UNTIL=20240625" SEP "\"\r\n",
          "2460404,4,3,2024,0,\"Physiotherapy\",\"None" SEP "0" SEP "Weekly" SEP
          "rule=FREQ=WEEKLY;COUNT=6" SEP "\"\r\n",
          "2460405,4,4,2024,0,\"Chess club\",\"None" SEP "0" SEP "Weekly" SEP "skip=20240418" SEP
          "\"\r\n"},
         {}},
        {"folded.ics",
         {"2460574,9,20,2024,0,\"Annual general meeting of the allotment society, with cake and a "
          "vote\",\"Occasion" SEP "0" SEP "Once" SEP "\"\r\n"},
         {{"A title that is far too long for the event file's title field, which holds "
           "sixty-nine characters",
           "longer than 69 characters"}}},
        {"non_ascii.ics",
         {"2440374,6,1,1969,0,\"Geburtstag von J\x81rgen im Caf\x82\",\"None" SEP "0" SEP
          "Yearly" SEP "\"\r\n",
          "2460384,3,14,2024,0,\"\xE3 day: \xE4 of \xAB and \xAC\",\"Misc." SEP "0" SEP "Once" SEP
          "\"\r\n",
          "2460402,4,1,2024,0,\"Pay 20 EUR to the club\",\"None" SEP "0" SEP "Once" SEP "\"\r\n",
          "2460403,4,2,2024,0,\"Party ?\",\"None" SEP "0" SEP "Once" SEP "\"\r\n"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto contents = ReadCalendarText(Fixture(c.file));
        ASSERT_TRUE(contents) << contents.Error();
        std::vector<std::string> lines;
        for (const auto& entry : contents->entries) {
            // Each event is known by its UID.
            EXPECT_EQ(EventId(entry.record), entry.uid);
            // The id has just been checked, so it is taken out of a copy and the expected lines
            // need not repeat the files' UIDs.
            EventRecord record = entry.record;
            RemoveDetailItem(record.extras, "id");
            lines.push_back(FormatEventLine(record));
        }
        EXPECT_EQ(lines, c.lines);
        // The sizes have to agree before the loop indexes both lists with the same i.
        ASSERT_EQ(contents->refused.size(), c.refused.size());
        for (std::size_t i = 0; i < c.refused.size(); ++i) {
            EXPECT_EQ(contents->refused[i].summary, c.refused[i].summary);
            EXPECT_THAT(contents->refused[i].reason, HasSubstr(c.refused[i].reason));
        }
    }
}

// Files other programs wrote (tests/core/data/written_elsewhere/README.md says whose): what
// each gives as event lines, what it refuses and why, and what it leaves out.
TEST(ICalendarReading, FilesWrittenElsewhere) {
    const UserZone zone("Europe/Berlin");
    // The zone decides the expected times here too: 10:00 UTC on 10 October 2010 is 12:00 in
    // Berlin, which has summer time then, and 16:30 UTC on 3 September 1997 is 18:30. The event
    // from 18:30 to 03:00 ends on the next date but lasts less than a day, so it has no end= item.
    const struct {
        const char* file;
        std::vector<std::string> lines;
        std::vector<std::string> refused;  // the reasons, in order
        // To-dos, journal entries and free/busy blocks give neither a line nor a refusal; these
        // counts are the trace they leave.
        std::size_t todos, journalEntries, freeBusy;
    } cases[] = {
        {"multiple.ics",
         {"2452999,12,25,2003,0,\"Christmas Day\",\"None" SEP "0" SEP "Once" SEP "\"\r\n",
          "2452761,5,1,2003,0,\"Boxing Day\",\"None" SEP "0" SEP "Once" SEP "\"\r\n",
          "2452999,12,25,2003,0,\"Christmas again!\",\"None" SEP "0" SEP "Once" SEP "\"\r\n"},
         {},
         0,
         0,
         0},
        {"encoding.ics",
         {"2455480,10,10,2010,0,\"12:00-14:00 Non-ASCII Test: \x8E\x99\x9A \x84\x94\x81 "
          "EUR\",\"None" SEP "0" SEP "Once" SEP "tz=UTC" SEP "at=20101010T100000" SEP "\"\r\n"},
         {},
         0,
         0,
         0},
        {"rfc5545_examples.ics",
         {"2450695,9,3,1997,0,\"18:30-21:00 Annual Employee Review\",\"BUSINESS" SEP "0" SEP
          "Once" SEP "tz=UTC" SEP "at=19970903T163000" SEP "\"\r\n",
          "2450540,4,1,1997,0,\"18:30-03:00 Laurel is in sensitivity awareness "
          "class.\",\"BUSINESS" SEP "0" SEP "Once" SEP "tz=UTC" SEP "at=19970401T163000" SEP
          "\"\r\n",
          "2450755,11,2,1997,0,\"Our Blissful Anniversary\",\"ANNIVERSARY" SEP "0" SEP "Yearly" SEP
          "\"\r\n",
          "2454280,6,28,2007,0,\"Festival International de Jazz de Montreal\",\"None" SEP "0" SEP
          "Once" SEP "end=20070708" SEP "\"\r\n"},
         {},
         1,
         1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto contents = ReadCalendarText(Fixture(std::string("written_elsewhere/") + c.file));
        ASSERT_TRUE(contents) << contents.Error();
        std::vector<std::string> lines;
        for (const auto& entry : contents->entries) {
            EventRecord record = entry.record;
            RemoveDetailItem(record.extras, "id");
            lines.push_back(FormatEventLine(record));
        }
        EXPECT_EQ(lines, c.lines);
        std::vector<std::string> reasons;
        for (const auto& refused : contents->refused) {
            reasons.push_back(refused.reason);
        }
        EXPECT_EQ(reasons, c.refused);
        EXPECT_EQ(contents->notes.todos, c.todos);
        EXPECT_EQ(contents->notes.journalEntries, c.journalEntries);
        EXPECT_EQ(contents->notes.freeBusy, c.freeBusy);
        EXPECT_FALSE(contents->notes.cutShort);
    }
}

// The alarm the notice days came from keeps its own text: only its trigger moves.
TEST(ICalendarWriting, AnItemKeepsWhatAnotherProgramStoredInIt) {
    // Given a previous text, ItemText changes it instead of writing a new one. What the event line
    // has no place for, here LOCATION and DESCRIPTION, stays and comes before the properties
    // written anew. SEQUENCE goes from 4 to 5 and DTSTAMP to the given stamp, by which other
    // programs can tell that the item has changed.
    const std::string previous = Calendar(
        "BEGIN:VEVENT\nUID:phone-1\nDTSTAMP:20230101T000000Z\nSEQUENCE:4\n"
        "DTSTART;VALUE=DATE:20240109\nSUMMARY:Old title\nLOCATION:Town hall\n"
        "DESCRIPTION:Bring the papers\nCATEGORIES:Work\nRRULE:FREQ=WEEKLY\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:x\nTRIGGER:-P3D\nEND:VALARM\nEND:VEVENT");
    CalendarEntry entry;
    entry.uid = "phone-1";
    entry.record =
        Line("2460320,1,10,2024,1,\"New title\",\"Personal" SEP "2" SEP "Monthly" SEP "\"");
    const std::string text = ItemText(entry, kStamp, previous);
    // 2 notice days mean one day ahead, so the stored -P3D becomes -P1D. The alarm's DESCRIPTION:x
    // stays, where an alarm written fresh would have the title there.
    EXPECT_EQ(EventLines(text),
              (std::vector<std::string>{
                  "SEQUENCE:5", "LOCATION:Town hall", "DESCRIPTION:Bring the papers",
                  "DTSTART;VALUE=DATE:20240110", "SUMMARY:New title", "CATEGORIES:Personal",
                  "RRULE:FREQ=MONTHLY", "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:x",
                  "TRIGGER:-P1D", "END:VALARM"}))
        << text;
    // EventLines leaves out UID and DTSTAMP, so these two are looked for in the text itself.
    EXPECT_THAT(text, HasSubstr("UID:phone-1\r\n"));
    EXPECT_THAT(text, HasSubstr("DTSTAMP:20240101T120000Z\r\n"));

    // Without a usable previous text the item is written fresh: garbage, or an item past the
    // reader's bounds, which libical would take minutes over (its removal of each property it
    // cannot read goes over all the others; the alarm ends the test if that comes back).
    std::string malformed = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:phone-1\r\n";
    // 250000 lines of 13 bytes are 3.25 million bytes: below the 4 MiB for a whole text, but past
    // the 10000 lines and the 1 MiB allowed for one component.
    for (int i = 0; i < 250000; ++i) {
        malformed += "DTSTART:bad\r\n";
    }
    malformed += "END:VEVENT\r\nEND:VCALENDAR\r\n";
    ::alarm(30);
    // By default SIGALRM ends the process, so the 30 seconds are a hard limit for this comparison,
    // and alarm(0) after it takes the limit away again.
    EXPECT_EQ(EventLines(ItemText(entry, kStamp, malformed)), EventLines(ItemText(entry, kStamp)));
    ::alarm(0);
    const std::string fresh = ItemText(entry, kStamp, "garbage");
    EXPECT_EQ(EventLines(fresh), EventLines(ItemText(entry, kStamp)));
    // EventLines shows only what is inside the event, so this makes sure that a fresh item has a
    // calendar round it as well.
    EXPECT_THAT(fresh, HasSubstr("BEGIN:VCALENDAR\r\n"));
}

// An event is known by its UID: read, it is the record's id; written, the id is the UID
// again; the same UID twice in one file is one event; one that leaves out dates by a rule
// (EXRULE) is told apart from the other refusals, as the file would show it as if it held.
// A UID with what no value can carry (a bare CR) or blanks at its ends is taken as it reads
// once written out, so that an export read back is the same event and not a second one.
TEST(ICalendarIdentity, TheIdIsTheUidAsItGoesOut) {
    // The UID has a backslash and a blank in front, a carriage return in the middle and three
    // blanks at the end. What is left of it is vote@ex*ample, and both the entry's uid and its id
    // item have to hold that form.
    const auto contents = ReadCalendarText(
        Calendar("BEGIN:VEVENT\nUID:\\ vote@ex\r*ample   \nDTSTART;VALUE=DATE:20240109\n"
                 "SUMMARY:Vote\nEND:VEVENT"));
    ASSERT_TRUE(contents) << contents.Error();
    ASSERT_EQ(contents->entries.size(), 1u);
    EXPECT_EQ(contents->entries[0].uid, "vote@ex*ample");
    EXPECT_EQ(contents->entries[0].record.extras, "id=vote@ex*ample" SEP);
    const auto back = ReadCalendarText(CalendarText(contents->entries, kStamp));
    ASSERT_TRUE(back) << back.Error();
    ASSERT_EQ(back->entries.size(), 1u);
    EXPECT_EQ(back->entries[0].uid, "vote@ex*ample");
    // The whole records are compared, so nothing else about the event may shift in the round trip
    // either.
    EXPECT_EQ(back->entries[0].record, contents->entries[0].record);
}

// Six events with five UIDs come in. The second a@phone is no entry of its own but is noted in
// repeatedUids; e@phone is refused for its EXRULE and d@phone for its unknown zone, which leaves
// three entries. In the other direction, a record's id item becomes the UID, and a record without
// one gets a derived UID.
TEST(ICalendarIdentity, TheUidIsTheIdBothWays) {
    const auto contents = ReadCalendarText(Calendar(
        "BEGIN:VEVENT\nUID:a@phone\nDTSTART;VALUE=DATE:20240109\nSUMMARY:Dentist\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:a@phone\nDTSTART;VALUE=DATE:20240109\nSUMMARY:Dentist\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:b@phone\nDTSTART;VALUE=DATE:20240110\nSUMMARY:Fair\n"
        "STATUS:CANCELLED\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:c@phone\nDTSTART;VALUE=DATE:20240111\nSUMMARY:Yoga\n"
        "RRULE:FREQ=WEEKLY\nEXDATE;VALUE=DATE:20240118\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:e@phone\nDTSTART;VALUE=DATE:20240111\nSUMMARY:Gym\n"
        "RRULE:FREQ=WEEKLY\nEXRULE:FREQ=MONTHLY\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:d@phone\nDTSTART;TZID=Nowhere:20240112T100000\nSUMMARY:Call\n"
        "END:VEVENT"));
    ASSERT_TRUE(contents) << contents.Error();
    ASSERT_EQ(contents->entries.size(), 3u);
    EXPECT_EQ(contents->repeatedUids, std::vector<std::string>{"a@phone"});
    EXPECT_EQ(contents->entries[0].uid, "a@phone");
    EXPECT_EQ(contents->entries[0].record.extras, "id=a@phone\xAD");
    // The items a cancelled event and skipped dates become come before the id.
    EXPECT_EQ(contents->entries[1].record.extras,
              "status=cancelled\xAD"
              "id=b@phone\xAD");
    EXPECT_EQ(contents->entries[2].record.extras,
              "skip=20240118\xAD"
              "id=c@phone\xAD");
    ASSERT_EQ(contents->refused.size(), 2u);
    // leftOut is set for the event whose dates are left out by a rule and not for the one refused
    // because of its zone, so a caller need not look into the wording of the reason.
    EXPECT_TRUE(contents->refused[0].leftOut);
    EXPECT_EQ(contents->refused[0].reason, "leaves out some of its dates (EXRULE)");
    EXPECT_FALSE(contents->refused[1].leftOut);

    // The unknown item stands before the id, so the id has to be found by its key and not by its
    // place.
    EventRecord own = Line("2460320,1,10,2024,1,\"Own\",\"None" SEP "1" SEP "Once" SEP
                           "x-later=1" SEP "id=0123456789abcdef0123456789abcdef@tallimo" SEP "\"");
    EventRecord old = Line("2460320,1,10,2024,2,\"Old\",\"None" SEP "1" SEP "Once" SEP "\"");
    const EntriesOfRecords entries = EntriesOf({own, old});
    ASSERT_EQ(entries.entries.size(), 2u);
    EXPECT_EQ(entries.entries[0].uid, "0123456789abcdef0123456789abcdef@tallimo");
    EXPECT_EQ(entries.entries[0].record.extras, "id=0123456789abcdef0123456789abcdef@tallimo" SEP);
    EXPECT_EQ(entries.entries[1].uid, DerivedUid(old, 1));
    EXPECT_THAT(CalendarText(entries.entries, kStamp),
                HasSubstr("UID:0123456789abcdef0123456789abcdef@tallimo\r\n"));
}

// The bad texts are an overlong form of the slash, half of a surrogate pair, a number past
// U+10FFFF and a three-byte character cut short. Called directly, the conversion gives an error
// for these, while a reading puts a question mark for a bad byte and goes on, as the title "bad
// ?(" above shows.
TEST(ICalendarText, Utf8ToCp437) {
    EXPECT_EQ(*Utf8ToCp437("J\xC3\xBCrgen \xE2\x95\x94"), "J\x81rgen \xC9");
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        EXPECT_THAT(Utf8ToCp437(bad).Error(), HasSubstr("not valid UTF-8")) << bad;
    }
}

}  // namespace
}  // namespace tallimo::core

namespace tallimo::core {
namespace {

// The line as the event file holds it, without its line end.
std::string LineOf(const EventRecord& record) {
    std::string line = FormatEventLine(record);
    // The two bytes are the CR and LF with which FormatEventLine ends.
    line.resize(line.size() - 2);
    return line;
}

// A timed event from another calendar at the user's clock (Berlin here): the line's date and
// the title's time are Berlin's, the event's own zone and start stay in tz= and at=; read
// back from an export, the line is the same byte for byte.
TEST(ICalendarZones, TimedEventsAreShownAtTheUsersClockAndKeepTheirOwnZone) {
    // Set before the first reading, because the line's date and the title's time are worked out
    // from the zone then, and kept until the text has been read back.
    const UserZone zone("Europe/Berlin");
    // The expected times follow from going through UTC. 09:30 in New York in January is 14:30 UTC
    // and so 15:30 in Berlin, and in Kolkata, at UTC+5:30, it is 04:00 UTC and 05:00. On Lord Howe
    // at UTC+11 it is 22:30 UTC the day before, so the line says 23:30 on the 8th. In July, at
    // UTC+10:30, it is 23:00 UTC the day before, and 01:00 on the 9th in Berlin, then two hours
    // ahead of UTC.
    const struct {
        const char* name;
        std::string body;
        // end= appears once the event lasts a day or more by the minutes shown, and names its last
        // day. 22:00 to 02:00 has none, 22:00 to 22:00 has the next day, even if it starts ten
        // seconds late. An end at midnight belongs to the day before: from the 9th to 00:00 on the
        // 11th the last day is the 10th, and from 00:00 to the next 00:00 there is one day and so
        // no end=.
        std::string line;
    } cases[] = {
        {"New York, with an end",
         "DTSTART;TZID=America/New_York:20240109T093000\n"
         "DTEND;TZID=America/New_York:20240109T110000\nSUMMARY:Call",
         "2460319,1,9,2024,0,\"15:30-17:00 Call\",\"None" SEP "0" SEP "Once" SEP
         "tz=America/New_York" SEP "at=20240109T093000" SEP "id=x" SEP "\""},
        {"Kolkata, half an hour off the hour",
         "DTSTART;TZID=Asia/Kolkata:20240109T093000\nDURATION:PT45M\nSUMMARY:Puja",
         "2460319,1,9,2024,0,\"05:00-05:45 Puja\",\"None" SEP "0" SEP "Once" SEP
         "tz=Asia/Kolkata" SEP "at=20240109T093000" SEP "id=x" SEP "\""},
        {"Lord Howe in its summer (UTC+11): the day before in Berlin",
         "DTSTART;TZID=Australia/Lord_Howe:20240109T093000\nSUMMARY:Howe",
         "2460318,1,8,2024,0,\"23:30 Howe\",\"None" SEP "0" SEP "Once" SEP
         "tz=Australia/Lord_Howe" SEP "at=20240109T093000" SEP "id=x" SEP "\""},
        {"Lord Howe in its winter (UTC+10:30), Berlin in summer time",
         "DTSTART;TZID=Australia/Lord_Howe:20240709T093000\nSUMMARY:Howe",
         "2460501,7,9,2024,0,\"01:00 Howe\",\"None" SEP "0" SEP "Once" SEP
         "tz=Australia/Lord_Howe" SEP "at=20240709T093000" SEP "id=x" SEP "\""},
        {"UTC, with an alarm a quarter of an hour before: that day",
         "DTSTART:20240109T093000Z\nSUMMARY:Standup\n"
         "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM",
         "2460319,1,9,2024,0,\"10:30 Standup\",\"None" SEP "1" SEP "Once" SEP "tz=UTC" SEP
         "at=20240109T093000" SEP "id=x" SEP "\""},
        {"floating: the user's own clock, nothing to keep",
         "DTSTART:20240109T093000\nDTEND:20240109T100000\nSUMMARY:Dentist",
         "2460319,1,9,2024,0,\"09:30-10:00 Dentist\",\"None" SEP "0" SEP "Once" SEP "id=x" SEP
         "\""},
        {"floating to the second: the second is kept", "DTSTART:20240109T093015\nSUMMARY:Dentist",
         "2460319,1,9,2024,0,\"09:30 Dentist\",\"None" SEP "0" SEP "Once" SEP
         "at=20240109T093015" SEP "id=x" SEP "\""},
        {"a night across midnight",
         "DTSTART;TZID=Europe/Berlin:20240109T220000\n"
         "DTEND;TZID=Europe/Berlin:20240110T020000\nSUMMARY:Party",
         "2460319,1,9,2024,0,\"22:00-02:00 Party\",\"None" SEP "0" SEP "Once" SEP
         "tz=Europe/Berlin" SEP "at=20240109T220000" SEP "id=x" SEP "\""},
        {"over several days: the last day in end=",
         "DTSTART;TZID=Europe/Berlin:20240109T090000\n"
         "DTEND;TZID=Europe/Berlin:20240111T170000\nSUMMARY:Fair",
         "2460319,1,9,2024,0,\"09:00-17:00 Fair\",\"None" SEP "0" SEP "Once" SEP "end=20240111" SEP
         "tz=Europe/Berlin" SEP "at=20240109T090000" SEP "id=x" SEP "\""},
        {"over several days to the midnight after the last",
         "DTSTART;TZID=Europe/Berlin:20240109T180000\n"
         "DTEND;TZID=Europe/Berlin:20240111T000000\nSUMMARY:Fair",
         "2460319,1,9,2024,0,\"18:00-00:00 Fair\",\"None" SEP "0" SEP "Once" SEP "end=20240110" SEP
         "tz=Europe/Berlin" SEP "at=20240109T180000" SEP "id=x" SEP "\""},
        {"a whole day and night, to the minute: the next day is its last",
         "DTSTART;TZID=Europe/Berlin:20240109T220000\n"
         "DTEND;TZID=Europe/Berlin:20240110T220000\nSUMMARY:Vigil",
         "2460319,1,9,2024,0,\"22:00-22:00 Vigil\",\"None" SEP "0" SEP "Once" SEP "end=20240110" SEP
         "tz=Europe/Berlin" SEP "at=20240109T220000" SEP "id=x" SEP "\""},
        {"a day by the minutes shown, ten seconds short of one",
         "DTSTART;TZID=Europe/Berlin:20240109T220010\n"
         "DTEND;TZID=Europe/Berlin:20240110T220000\nSUMMARY:Vigil",
         "2460319,1,9,2024,0,\"22:00-22:00 Vigil\",\"None" SEP "0" SEP "Once" SEP "end=20240110" SEP
         "tz=Europe/Berlin" SEP "at=20240109T220010" SEP "id=x" SEP "\""},
        {"a second past midnight to the midnight a day later: one day",
         "DTSTART;TZID=Europe/Berlin:20240109T000001\n"
         "DTEND;TZID=Europe/Berlin:20240110T000000\nSUMMARY:Vigil",
         "2460319,1,9,2024,0,\"00:00-00:00 Vigil\",\"None" SEP "0" SEP "Once" SEP
         "tz=Europe/Berlin" SEP "at=20240109T000001" SEP "id=x" SEP "\""},
        {"an end within its first minute is no end",
         "DTSTART;TZID=Europe/Berlin:20240109T220000\n"
         "DTEND;TZID=Europe/Berlin:20240109T220001\nSUMMARY:Bell",
         "2460319,1,9,2024,0,\"22:00 Bell\",\"None" SEP "0" SEP "Once" SEP "tz=Europe/Berlin" SEP
         "at=20240109T220000" SEP "id=x" SEP "\""},
        {"two days to the midnight after them",
         "DTSTART;TZID=Europe/Berlin:20240109T000000\n"
         "DTEND;TZID=Europe/Berlin:20240111T000000\nSUMMARY:Fair",
         "2460319,1,9,2024,0,\"00:00-00:00 Fair\",\"None" SEP "0" SEP "Once" SEP "end=20240110" SEP
         "tz=Europe/Berlin" SEP "at=20240109T000000" SEP "id=x" SEP "\""},
        {"weekly in New York across its change of clocks, a date left out after it",
         "DTSTART;TZID=America/New_York:20240305T090000\nSUMMARY:Sync\nRRULE:FREQ=WEEKLY\n"
         "EXDATE;TZID=America/New_York:20240319T090000",
         "2460375,3,5,2024,0,\"15:00 Sync\",\"None" SEP "0" SEP "Weekly" SEP "skip=20240319" SEP
         "tz=America/New_York" SEP "at=20240305T090000" SEP "id=x" SEP "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto contents = ReadCalendarText(
            Calendar("BEGIN:VEVENT\nUID:x\nDTSTAMP:20240101T000000Z\n" + c.body + "\nEND:VEVENT"));
        ASSERT_TRUE(contents) << contents.Error();
        EXPECT_THAT(contents->refused, ::testing::IsEmpty());
        ASSERT_EQ(contents->entries.size(), 1u);
        EXPECT_EQ(LineOf(contents->entries[0].record), c.line);
        const std::string out = CalendarText(contents->entries, kStamp);
        const auto back = ReadCalendarText(out);
        ASSERT_TRUE(back) << back.Error();
        ASSERT_EQ(back->entries.size(), 1u) << out;
        // The same line again means that the writer took the time off the title and put it into
        // the start and end. Left in SUMMARY, it would stand in the title twice after this
        // reading. Seconds, which no title shows, come back through at=.
        EXPECT_EQ(LineOf(back->entries[0].record), c.line) << out;
    }
}

TEST(ICalendarZones, WhatCannotBePlacedIsRefusedWithItsReason) {
    const UserZone zone("Europe/Berlin");
    // Some values fail only once they are converted. 23:30 UTC on 31 December 2078 is 00:30 on 1
    // January 2079 in Berlin, past the last year. 23:00 on a Tuesday in New York is 05:00 on
    // Wednesday in Berlin, so BYDAY=TU,TH would name the wrong days here. Others fail as they
    // stand, such as a start with 90 seconds or on 90 January.
    const struct {
        std::string body;
        const char* reason;
    } cases[] = {
        {"DTSTART;TZID=Mars/Olympus:20240109T093000\nSUMMARY:t",
         "starts in a time zone neither the calendar nor this system knows (Mars/Olympus)"},
        {"DTSTART;TZID=Europe/Berlin:20240109T093000\nDTEND;TZID=Mars/Olympus:20240109T100000\n"
         "SUMMARY:t",
         "ends in a time zone neither the calendar nor this system knows (Mars/Olympus)"},
        {"DTSTART:20240109T093000\nDTEND:20240109T090000\nSUMMARY:t", "ends before it starts"},
        {"DTSTART:20240109T093090\nSUMMARY:t", "starts at a time of day that does not exist"},
        {"DTSTART:20240190T093000Z\nSUMMARY:t", "starts on 2024-01-90, no such date"},
        {"DTSTART:20240109T093000\nDTEND:40480109T093000\nSUMMARY:t",
         "lasts from 2024-01-09 to 4048-01-09"},
        {"DTSTART:20240109T093000\nDTEND;VALUE=DATE:20240110\nSUMMARY:t",
         "starts at a time of day but ends on a date"},
        // Tuesdays in New York at 23:00 are Wednesdays in Berlin.
        {"DTSTART;TZID=America/New_York:20240109T230000\nSUMMARY:t\n"
         "RRULE:FREQ=WEEKLY;BYDAY=TU,TH",
         "repeats on days of its own time zone, which fall on other days here "
         "(FREQ=WEEKLY;BYDAY=TU,TH)"},
        {"DTSTART;TZID=Europe/Berlin:20240109T093000\nSUMMARY:t\nRRULE:FREQ=WEEKLY\n"
         "EXDATE;TZID=Mars/Olympus:20240116T093000",
         "leaves out a date that is in a time zone neither the calendar nor this system knows "
         "(Mars/Olympus) (EXDATE)"},
        {"DTSTART;VALUE=DATE:20240109\nSUMMARY:t\nRRULE:FREQ=WEEKLY\nEXDATE;VALUE=DATE:20240386",
         "leaves out a date that is no date of 1753 to 2078 (EXDATE)"},
        {"DTSTART;VALUE=DATE:20240109\nSUMMARY:t\nRRULE:FREQ=WEEKLY\nEXDATE:20781231T233000Z",
         "leaves out a date that is no date of 1753 to 2078 here (EXDATE)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto contents = ReadCalendarText(
            Calendar("BEGIN:VEVENT\nUID:x\nDTSTAMP:20240101T000000Z\n" + c.body + "\nEND:VEVENT"));
        ASSERT_TRUE(contents) << contents.Error();
        // One part that cannot be placed, even a single skipped date, refuses the whole event, so
        // that no entry is made with that part missing.
        EXPECT_THAT(contents->entries, ::testing::IsEmpty());
        ASSERT_EQ(contents->refused.size(), 1u);
        EXPECT_EQ(contents->refused[0].reason, c.reason);
    }
}

// The calendar's own VTIMEZONE names its TZID before the system's zone of that name.
TEST(ICalendarZones, TheCalendarsOwnZoneComesFirst) {
    const UserZone zone("Europe/Berlin");
    // The calendar gives its America/New_York an offset of 0, so 09:30 there is 10:30 in Berlin,
    // where the system's zone of that name would give 15:30. Its W. Europe Standard Time is at
    // UTC+3, so 09:30 is 06:30 UTC and 07:30 in Berlin.
    const auto contents = ReadCalendarText(Calendar(
        "BEGIN:VTIMEZONE\nTZID:America/New_York\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
        "TZOFFSETFROM:+0000\nTZOFFSETTO:+0000\nEND:STANDARD\nEND:VTIMEZONE\n"
        "BEGIN:VTIMEZONE\nTZID:W. Europe Standard Time\nBEGIN:STANDARD\n"
        "DTSTART:19700101T000000\nTZOFFSETFROM:+0300\nTZOFFSETTO:+0300\nEND:STANDARD\n"
        "END:VTIMEZONE\n"
        "BEGIN:VEVENT\nUID:a\nDTSTART;TZID=America/New_York:20240109T093000\nSUMMARY:a\n"
        "END:VEVENT\n"
        "BEGIN:VEVENT\nUID:b\nDTSTART;TZID=W. Europe Standard Time:20240109T093000\nSUMMARY:b\n"
        "END:VEVENT"));
    ASSERT_TRUE(contents);
    // The refusals are printed on failure, since a zone that was not found would turn an entry
    // into one of them.
    ASSERT_EQ(contents->entries.size(), 2u) << ::testing::PrintToString(contents->refused);
    EXPECT_EQ(contents->entries[0].record.title, "10:30 a");
    EXPECT_EQ(contents->entries[1].record.title, "07:30 b");
    // A zone the system does not know as the calendar does cannot be written out again: the
    // same instant in UTC.
    EXPECT_EQ(contents->entries[0].record.extras, "tz=UTC" SEP "at=20240109T093000" SEP "id=a" SEP);
    // at= has to fit the zone beside it in tz=, so it holds 06:30, the instant in UTC, and not the
    // 09:30 the event came with.
    EXPECT_EQ(contents->entries[1].record.extras, "tz=UTC" SEP "at=20240109T063000" SEP "id=b" SEP);
}

// Export: an untouched time goes out as it came, in its own zone with its VTIMEZONE; a time
// changed here goes out in the event's own zone, converted; a timed title of the user's own
// is a floating time.
TEST(ICalendarZones, ExportWritesTheOwnZoneAndConvertsOnlyAChangedTime) {
    const UserZone zone("Europe/Berlin");
    // A title's time that agrees with tz= and at= leaves the start as it was: 15:30 on the 9th in
    // Berlin is 09:30 in New York. 16:00 does not agree and is converted to 10:00, the end of
    // 17:30 to 11:30. 03:00 on the 10th becomes 21:00 on the 9th, so the date can change with the
    // time.
    const struct {
        const char* name;
        std::string_view line;
        // skip= holds dates at the user's clock, and EXDATE needs the occurrence's start in the
        // event's own zone. 23:30 on 15 January in Berlin is 09:30 on the 16th on Lord Howe, so
        // the date moves on by one. On 19 March New York has summer time and Berlin has not, yet
        // the occurrence is at 09:00 there as before.
        std::vector<std::string> vevent;
    } cases[] = {
        {"untouched",
         "2460319,1,9,2024,0,\"15:30-17:00 Call\",\"None" SEP "0" SEP "Once" SEP
         "tz=America/New_York" SEP "at=20240109T093000" SEP "id=x" SEP "\"",
         {"DTSTART;TZID=America/New_York:20240109T093000",
          "DTEND;TZID=America/New_York:20240109T110000", "SUMMARY:Call"}},
        {"moved by half an hour here",
         "2460319,1,9,2024,0,\"16:00-17:30 Call\",\"None" SEP "0" SEP "Once" SEP
         "tz=America/New_York" SEP "at=20240109T093000" SEP "id=x" SEP "\"",
         {"DTSTART;TZID=America/New_York:20240109T100000",
          "DTEND;TZID=America/New_York:20240109T113000", "SUMMARY:Call"}},
        {"moved to the next day here: the zone's own date",
         "2460320,1,10,2024,0,\"03:00 Call\",\"None" SEP "0" SEP "Once" SEP
         "tz=America/New_York" SEP "at=20240109T093000" SEP "id=x" SEP "\"",
         {"DTSTART;TZID=America/New_York:20240109T210000", "SUMMARY:Call"}},
        {"in UTC",
         "2460319,1,9,2024,0,\"10:30 Standup\",\"None" SEP "0" SEP "Once" SEP "tz=UTC" SEP
         "at=20240109T093000" SEP "id=x" SEP "\"",
         {"DTSTART:20240109T093000Z", "SUMMARY:Standup"}},
        {"the user's own",
         "2460319,1,9,2024,0,\"10:30 Dentist\",\"None" SEP "0" SEP "Once" SEP "\"",
         {"DTSTART:20240109T103000", "SUMMARY:Dentist"}},
        {"a time spelt otherwise stays in an all-day title",
         "2460319,1,9,2024,0,\"9:30 Dentist\",\"None" SEP "0" SEP "Once" SEP "\"",
         {"DTSTART;VALUE=DATE:20240109", "SUMMARY:9:30 Dentist"}},
        {"a skipped date of a weekly event across New York's change of clocks: 09:00 there",
         "2460375,3,5,2024,0,\"15:00 Sync\",\"None" SEP "0" SEP "Weekly" SEP
         "tz=America/New_York" SEP "at=20240305T090000" SEP "skip=20240319" SEP "id=x" SEP "\"",
         {"DTSTART;TZID=America/New_York:20240305T090000", "SUMMARY:Sync", "RRULE:FREQ=WEEKLY",
          "EXDATE;TZID=America/New_York:20240319T090000"}},
        {"a skipped date of a weekly event a day ahead on Lord Howe: its own date there",
         "2460318,1,8,2024,0,\"23:30 Howe\",\"None" SEP "0" SEP "Weekly" SEP
         "tz=Australia/Lord_Howe" SEP "at=20240109T093000" SEP "skip=20240115" SEP "id=x" SEP "\"",
         {"DTSTART;TZID=Australia/Lord_Howe:20240109T093000", "SUMMARY:Howe", "RRULE:FREQ=WEEKLY",
          "EXDATE;TZID=Australia/Lord_Howe:20240116T093000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EventRecord record = Line(c.line);
        // The entry is built by hand and not by EntriesOf, so its UID is x also for the lines that
        // have no id item.
        CalendarEntry entry{record, "x", 1};
        const std::string text = CalendarText({entry}, kStamp);
        EXPECT_EQ(EventLines(text), c.vevent);
        const auto tzid = DetailItemValue(record.extras, "tz");
        const bool definesZone =
            text.find("BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n") != std::string::npos;
        // An empty optional is unequal to any text, so rows without a tz item also check that no
        // New York zone is written.
        EXPECT_EQ(definesZone, tzid == "America/New_York") << text;
        // UTC times end in Z and floating times name no zone, so neither needs a VTIMEZONE.
        // Another TZID has to be defined in the same text.
        if (tzid && *tzid != "UTC") {
            EXPECT_THAT(text, HasSubstr("BEGIN:VTIMEZONE\r\nTZID:" + *tzid + "\r\n"));
        }
        // And the line comes back as it went, its changed time with it.
        const auto back = ReadCalendarText(text);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->entries.size(), 1u);
        // Title and day number are compared and not the whole line, since some rows have no id
        // item or give their items in another order than a reading does.
        EXPECT_EQ(back->entries[0].record.title, record.title);
        EXPECT_EQ(back->entries[0].record.startDayNumber, record.startDayNumber);
    }
}

// A change in the calendar updates the item in place: an untouched start keeps its zone and
// value byte for byte, with the item's own VTIMEZONE; a changed time is written in that zone.
TEST(ICalendarZones, AnItemKeepsItsZoneUnlessItsTimeChanged) {
    const UserZone zone("Europe/Berlin");
    // Eastern is a zone of the item's own, at UTC-5 the whole year. 09:30 in July is therefore
    // 14:30 UTC and 16:30 in Berlin.
    const std::string previous = Calendar(
        "BEGIN:VTIMEZONE\nTZID:Eastern\nX-OWN:kept\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
        "TZOFFSETFROM:-0500\nTZOFFSETTO:-0500\nEND:STANDARD\nEND:VTIMEZONE\n"
        "BEGIN:VEVENT\nUID:phone-1\nDTSTAMP:20230101T000000Z\n"
        "DTSTART;TZID=Eastern:20240709T093000\nDTEND;TZID=Eastern:20240709T100000\n"
        "SUMMARY:Call\nLOCATION:Office\nEND:VEVENT");
    const auto read = ReadCalendarText(previous);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->entries.size(), 1u);
    CalendarEntry entry = read->entries[0];
    EXPECT_EQ(entry.record.title, "16:30-17:00 Call");

    // Only the words after the time change, so start and end have to stay as they are. The time is
    // still taken off before the rest becomes SUMMARY.
    entry.record.title = "16:30-17:00 Call Anna";
    std::string text = ItemText(entry, kStamp, previous);
    EXPECT_THAT(text, HasSubstr("\r\nDTSTART;TZID=Eastern:20240709T093000\r\n"
                                "DTEND;TZID=Eastern:20240709T100000\r\n"));
    EXPECT_THAT(text, HasSubstr("SUMMARY:Call Anna\r\n"));
    EXPECT_THAT(text, HasSubstr("X-OWN:kept\r\n"));

    // 18:00 in Berlin in July is 16:00 UTC, which is 11:00 at the item's fixed UTC-5. With New
    // York's summer time it would be 12:00, so the result shows that the item's own VTIMEZONE is
    // used.
    entry.record.title = "18:00-19:00 Call";
    text = ItemText(entry, kStamp, previous);
    EXPECT_THAT(text, HasSubstr("DTSTART;TZID=Eastern:20240709T110000\r\n"));
    EXPECT_THAT(text, HasSubstr("DTEND;TZID=Eastern:20240709T120000\r\n"));
    EXPECT_THAT(text, HasSubstr("LOCATION:Office\r\n"));
}

// An item of the whole day whose SUMMARY starts with the time, as a phone may write it,
// keeps its date and its SUMMARY's time through an edit that leaves the time; a new time makes
// it an event at that time.
TEST(ICalendarZones, AnAllDayItemWithItsTimeInTheSummaryStaysSoUntilTheTimeChanges) {
    const UserZone zone("Europe/Berlin");
    // DTSTART is a plain date although the title starts with a time. In a fresh export such a
    // title gives a timed start, so it is the previous text that has to tell ItemText that this
    // item is one of the whole day.
    const std::string previous = Calendar(
        "BEGIN:VEVENT\nUID:yoga\nDTSTART;VALUE=DATE:20270105\nSUMMARY:10:30 Yoga\n"
        "RRULE:FREQ=WEEKLY\nEXDATE;VALUE=DATE:20270112\nEND:VEVENT");
    const auto read = ReadCalendarText(previous);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->entries.size(), 1u);
    CalendarEntry entry = read->entries[0];
    entry.record.title = "10:30 Yoga club";
    // The 12th was skipped before and the 19th is new. The check below finds the 19th first in an
    // EXDATE of its own, so it goes beside the old one and not into its list.
    SetDetailItem(entry.record.extras, "skip", "20270112,20270119");
    std::string text = ItemText(entry, kStamp, previous);
    EXPECT_THAT(text, HasSubstr("DTSTART;VALUE=DATE:20270105\r\n"));
    EXPECT_THAT(text, HasSubstr("SUMMARY:10:30 Yoga club\r\n"));
    EXPECT_THAT(text, HasSubstr("EXDATE;VALUE=DATE:20270119\r\n"));

    // The item names no zone, so the new time goes out as a floating one. The skipped dates have
    // to become times with it, since an EXDATE takes out an occurrence only if it matches that
    // occurrence's start.
    entry.record.title = "11:00 Yoga club";
    text = ItemText(entry, kStamp, previous);
    EXPECT_THAT(text, HasSubstr("DTSTART:20270105T110000\r\n"));
    EXPECT_THAT(text, HasSubstr("SUMMARY:Yoga club\r\n"));
    EXPECT_THAT(text, HasSubstr("EXDATE:20270119T110000\r\n"));
}

// An occurrence moved on its own is a line of its own on its new date, time and title,
// tied to its series by of= and rid=; the series leaves out its old date, and a cancelled
// occurrence only that. Out again, the occurrence is the series' UID with its RECURRENCE-ID,
// and the lines read back byte for byte.
TEST(ICalendarOccurrences, MovedAndCancelledOccurrencesComeInAndGoOutAsThemselves) {
    const UserZone zone("Europe/Berlin");
    // The first event is the series. The second has the same UID and a RECURRENCE-ID and moves the
    // date of the 16th to the 17th; the third cancels the 23rd. The series skips both dates, the
    // moved one has a line of its own and the cancelled one has none, so four events give three
    // lines.
    const auto contents = ReadCalendarText(Calendar(
        "BEGIN:VEVENT\nUID:s\nDTSTAMP:20240101T000000Z\n"
        "DTSTART;TZID=America/New_York:20240109T093000\nSUMMARY:Yoga\nRRULE:FREQ=WEEKLY\n"
        "END:VEVENT\n"
        "BEGIN:VEVENT\nUID:s\nDTSTAMP:20240101T000000Z\n"
        "RECURRENCE-ID;TZID=America/New_York:20240116T093000\n"
        "DTSTART;TZID=America/New_York:20240117T100000\nSUMMARY:Yoga in the park\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:s\nDTSTAMP:20240101T000000Z\n"
        "RECURRENCE-ID;TZID=America/New_York:20240123T093000\n"
        "DTSTART;TZID=America/New_York:20240123T093000\nSUMMARY:Yoga\nSTATUS:CANCELLED\n"
        "END:VEVENT\n"
        "BEGIN:VEVENT\nUID:t\nDTSTAMP:20240101T000000Z\nDTSTART;VALUE=DATE:20240110\n"
        "SUMMARY:Other\nEND:VEVENT"));
    ASSERT_TRUE(contents);
    EXPECT_THAT(contents->refused, ::testing::IsEmpty());
    std::vector<std::string> lines;
    for (const CalendarEntry& entry : contents->entries) {
        lines.push_back(LineOf(entry.record));
    }
    // 10:00 in New York on the 17th is 16:00 in Berlin. rid= names the occurrence by its old start
    // in the series' zone, and the id joins this to the UID with a #, which keeps it apart from
    // the id of the series.
    const std::vector<std::string> expected = {
        "2460319,1,9,2024,0,\"15:30 Yoga\",\"None" SEP "0" SEP "Weekly" SEP
        "skip=20240116,20240123" SEP "tz=America/New_York" SEP "at=20240109T093000" SEP "id=s" SEP
        "\"",
        "2460327,1,17,2024,0,\"16:00 Yoga in the park\",\"None" SEP "0" SEP "Once" SEP
        "tz=America/New_York" SEP "at=20240117T100000" SEP "of=s" SEP
        "rid=America/New_York:20240116T093000" SEP "id=s#America/New_York:20240116T093000" SEP "\"",
        "2460320,1,10,2024,0,\"Other\",\"None" SEP "0" SEP "Once" SEP "id=t" SEP "\""};
    EXPECT_EQ(lines, expected);

    const std::string out = CalendarText(contents->entries, kStamp);
    // One search over four properties shows that the UID written is the series' and not the line's
    // longer id, and that RECURRENCE-ID keeps the old start while DTSTART has the new one.
    EXPECT_THAT(out, HasSubstr("UID:s\r\nDTSTAMP:20240101T120000Z\r\n"
                               "DTSTART;TZID=America/New_York:20240117T100000\r\n"
                               "RECURRENCE-ID;TZID=America/New_York:20240116T093000\r\n"));
    EXPECT_THAT(out, HasSubstr("EXDATE;TZID=America/New_York:20240123T093000\r\n"));
    // Written one by one, the series cannot know its moved occurrence yet: it leaves that
    // date out by EXDATE too, beside the occurrence's own VEVENT (khal, Python's icalendar and
    // libical show the occurrence all the same; a sync keeps the item's as it was).
    EXPECT_THAT(out, HasSubstr("EXDATE;TZID=America/New_York:20240116T093000\r\n"));
    const auto back = ReadCalendarText(out);
    ASSERT_TRUE(back);
    std::vector<std::string> backLines;
    for (const CalendarEntry& entry : back->entries) {
        backLines.push_back(LineOf(entry.record));
    }
    // The moved date now comes in twice, by EXDATE and by RECURRENCE-ID, and may still be in skip=
    // only once.
    EXPECT_EQ(backLines, expected) << out;
}

// The title of the series s is 70 letters long, one too many, and so its moved date is refused as
// well, with a reason of its own: of= would point to a series that is not there. The event r is
// refused for its RANGE, since one line cannot stand for a change to all later dates.
TEST(ICalendarOccurrences, AnOccurrenceOfARefusedSeriesIsRefusedWithIt) {
    const auto contents = ReadCalendarText(Calendar(
        "BEGIN:VEVENT\nUID:s\nDTSTART;VALUE=DATE:20240109\nSUMMARY:" + std::string(70, 'x') +
        "\nRRULE:FREQ=WEEKLY\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:s\nRECURRENCE-ID;VALUE=DATE:20240116\nDTSTART;VALUE=DATE:20240117\n"
        "SUMMARY:Moved\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:r\nRECURRENCE-ID;RANGE=THISANDFUTURE;VALUE=DATE:20240116\n"
        "DTSTART;VALUE=DATE:20240117\nSUMMARY:Later\nEND:VEVENT"));
    ASSERT_TRUE(contents);
    EXPECT_THAT(contents->entries, ::testing::IsEmpty());
    std::vector<std::string> reasons;
    for (const RefusedEntry& refused : contents->refused) {
        reasons.push_back(refused.reason);
    }
    // The order of the refusals is left open; what counts is that there are just these three
    // reasons.
    EXPECT_THAT(reasons, ::testing::UnorderedElementsAre(
                             "the title is longer than 69 characters",
                             "changes one date and all later ones (RANGE)",
                             "is a moved date of a repeating event that was not taken"));
}

}  // namespace
}  // namespace tallimo::core
