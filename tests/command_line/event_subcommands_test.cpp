// tallimo search, calendar and add through the command line as the program runs them, each
// on a copy of the small data directory in data/events (six events of every kind, CP437
// titles among them), with today fixed at Monday 4 January 2027.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "calendar/tables/occurrences.h"
#include "command_line/command_line.h"
#include "common/dates.h"
#include "platform/cp437.h"
#include "support/event_lines.h"
#include "support/temp_directory.h"

namespace tallimo::command_line {
namespace {

namespace fs = std::filesystem;
using tallimo::testing::TempDirectory;
using ::testing::HasSubstr;

// Tests find the fixture through TALLIMO_SOURCE_DIR. With the variable unset the path is relative
// to ".", so the test must then be started from the root of the source tree, or every copy in
// SetUp fails.
std::string FixtureDirectory() {
    const char* source = std::getenv("TALLIMO_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/command_line/data/events";
}

// Binary mode keeps the CR LF line ends and the code page bytes as they stand, which the
// byte-for-byte comparisons need. A file that cannot be opened gives an empty string and no error,
// so a test that expects a missing file asks fs::exists instead.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one run leaves behind: its exit status and both streams in full. In the cases here 0 is
// success, 2 a refusal of the arguments themselves, and 1 a request that the data directory cannot
// meet, such as an unknown id or a day already full.
struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
};

// Fixture shared by the tables and the single tests. gtest builds a new object for each test, so
// each has a data directory of its own and no edit is seen by the next test. A test calls Run as
// often as it likes, and later runs see the files the earlier ones saved.
class EventCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // The text goes out in the locale's code set: UTF-8 here, whatever runs the test.
        ::setenv("LC_ALL", "C.UTF-8", 1);
        // Both files are needed: the events, and the options file without which add stops, as
        // AddFailsOnADirectoryItCannotUse shows. They are copied because add, edit and delete
        // rewrite the event file, and the fixture in the source tree must stay as it is.
        for (const char* name : {"Tal_Evnt.dat", "Tal_Opt.dat"}) {
            fs::copy_file(FixtureDirectory() + "/" + name, data_.Path() + "/" + name);
        }
    }

    // The command line with the data directory last, as a user types it.
    Outcome Run(std::vector<std::string> arguments, bool terminal = false) {
        // The arguments come in by value, so the directory is appended to a copy and a table's own
        // vector stays unchanged. Going last, it also follows a "--", where it still has to be
        // taken as the directory and not as part of the title.
        arguments.push_back(data_.Path());
        std::ostringstream out;
        std::ostringstream err;
        // The members are filled by position, so a member put into the middle of CommandContext
        // shifts those after it. TALLIMO_TODAY pins the day that "next" dates, days_until and the
        // highlighted day are reckoned from; without it the expected texts would change with the
        // clock.
        CommandContext context{{{"TALLIMO_TODAY", "2027-01-04"}, {"HOME", data_.Path()}},
                               "",
                               "",
                               &out,
                               &err,
                               {},
                               terminal};
        Outcome outcome;
        // The command runs inside this process and writes to the two local streams, so the text
        // must be copied into the outcome before they go out of scope.
        outcome.status = RunTallimo(arguments, TallimoSubcommands(), context);
        outcome.out = out.str();
        outcome.err = err.str();
        return outcome;
    }

    // Without the ids a save gives every line.
    std::string EventFile() const {
        // Ids made by a save differ from run to run, so comparisons of whole files go through
        // this. A test that cares about the ids reads the raw bytes with ReadBytes instead.
        return test::WithoutEventIds(ReadBytes(data_.Path() + "/Tal_Evnt.dat"));
    }

    // Declared in the fixture and not in Run, so that one test can chain several commands on the
    // same directory.
    TempDirectory data_;
};

// One case of a command's table: the arguments before the data directory, the status, the
// whole standard output, and a part of standard error ("" for none).
struct CommandCase {
    // The suites are instantiated without a name generator, so gtest only numbers the cases; this
    // name reaches a failure message through PrintTo.
    const char* name;
    std::vector<std::string> arguments;
    int status;
    // Compared for equality, so a row must hold each line in order, its final newline included.
    std::string out;
    std::string errPart;
    // Stays false for all but the case that expects escape sequences, so the other rows can leave
    // it out.
    bool terminal = false;
};

// gtest finds this overload by argument-dependent lookup and uses it to show GetParam(). Without
// it a failure would dump the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds a parameter to the fixture without losing Run and EventFile. The Search and Calendar suites
// below both instantiate it, so one test body checks both commands.
class CommandTable : public EventCommands, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTable, PrintsWhatTheFixtureHolds) {
    const CommandCase& c = GetParam();
    // Taken before the run, to be compared at the end: search and calendar must leave the events
    // as they were, on refusals too.
    const std::string before = EventFile();
    const Outcome outcome = Run(c.arguments, c.terminal);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.out, c.out);
    // The empty case needs its own check: HasSubstr("") matches any text, so an unexpected message
    // would pass unseen.
    if (c.errPart.empty()) {
        EXPECT_EQ(outcome.err, "");
    } else {
        EXPECT_THAT(outcome.err, HasSubstr(c.errPart));
        // Exactly one newline means the refusal is a single line, with no usage text or second
        // message after it.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
    // Neither command writes.
    EXPECT_EQ(EventFile(), before);
}

// A star after a day marks events on it and takes the place of the blank between columns, so the
// grid keeps its width. The gym is weekly from 28 December 2026, which gives the 4th, 11th, 18th
// and 25th; the rent is monthly from 31 January 2019. The 12th has two events but one star. Below
// the blank line the events follow by day, and the terminal case reuses that part.
const char* const kJanuary =
    "    January 2027\n"
    "Su Mo Tu We Th Fr Sa\n"
    "                1* 2\n"
    " 3  4* 5  6  7  8  9\n"
    "10 11*12*13 14 15 16\n"
    "17 18*19 20 21 22 23\n"
    "24 25*26 27 28 29 30\n"
    "31*\n"
    "\n"
    "2027-01-01 Fri New Year (Holiday)\n"
    "2027-01-04 Mon Gym (Personal)\n"
    "2027-01-11 Mon Gym (Personal)\n"
    "2027-01-12 Tue Dentist Dr. M\u00fcller (Personal)\n"
    "2027-01-12 Tue Caf\u00e9 \u00c9vora (Occasion)\n"
    "2027-01-18 Mon Gym (Personal)\n"
    "2027-01-25 Mon Gym (Personal)\n"
    "2027-01-31 Sun Rent (Misc.)\n";

// February has no 31st: the calendar shows no rent that month (the agenda lists it on the
// 3rd of March).
const char* const kFebruary =
    "   February 2027\n"
    "Su Mo Tu We Th Fr Sa\n"
    "    1* 2  3  4  5  6\n"
    " 7  8* 9 10 11 12 13\n"
    "14 15*16 17 18 19 20\n"
    "21 22*23 24 25 26 27\n"
    "28*\n"
    "\n"
    "2027-02-01 Mon Gym (Personal)\n"
    "2027-02-08 Mon Gym (Personal)\n"
    "2027-02-15 Mon Gym (Personal)\n"
    "2027-02-22 Mon Gym (Personal)\n"
    "2027-02-28 Sun Rent (Misc.)\n";

// Each match is printed once, at its next date from today on. Today itself counts, so the gym
// shows 4 January, while New Year, whose day in 2027 has passed, shows 2028-01-01. The search
// looks at types as well as titles: "personal" finds the gym and the dentist. An event with no
// date left goes last, and one without an id has no id= in the text and null in JSON. days_until
// is 27 for the rent, from 4 to 31 January. Finding nothing is still status 0 with no output.
INSTANTIATE_TEST_SUITE_P(
    Search, CommandTable,
    ::testing::Values(
        CommandCase{"ATitle",
                    {"search", "dentist"},
                    0,
                    "2027-01-12 Tue Dentist Dr. M\u00fcller (Personal) id=dentist@example.org\n",
                    ""},
        CommandCase{"CaseAndAccentsFolded",
                    {"search", "MULLER"},
                    0,
                    "2027-01-12 Tue Dentist Dr. M\u00fcller (Personal) id=dentist@example.org\n",
                    ""},
        CommandCase{"AnAccentedWordFindsItsCapital",
                    {"search", "\u00e9vora"},
                    0,
                    "2027-01-12 Tue Caf\u00e9 \u00c9vora (Occasion) id=cafe@example.org\n",
                    ""},
        CommandCase{"ATypeSoonestFirst",
                    {"search", "personal"},
                    0,
                    "2027-01-04 Mon Gym (Personal) id=0f3c9a7e5b1d4c2a8e6f0b9d7c5a3e1f@tallimo\n"
                    "2027-01-12 Tue Dentist Dr. M\u00fcller (Personal) id=dentist@example.org\n",
                    ""},
        CommandCase{"PastEventsLast",
                    {"search", "e"},
                    0,
                    "2027-01-04 Mon Gym (Personal) id=0f3c9a7e5b1d4c2a8e6f0b9d7c5a3e1f@tallimo\n"
                    "2027-01-12 Tue Dentist Dr. M\u00fcller (Personal) id=dentist@example.org\n"
                    "2027-01-12 Tue Caf\u00e9 \u00c9vora (Occasion) id=cafe@example.org\n"
                    "2027-01-31 Sun Rent (Misc.) id=rent@example.org\n"
                    "2028-01-01 Sat New Year (Holiday) id=new-year@example.org\n"
                    "no date to come Old once (Misc.)\n",
                    ""},
        CommandCase{"Nothing", {"search", "zither"}, 0, "", ""},
        CommandCase{"ACharacterNoTitleCanHold", {"search", "\u20ac"}, 0, "", ""},
        CommandCase{"AfterTheOptionsEnd", {"search", "--", "-x"}, 0, "", ""},
        CommandCase{"Json",
                    {"search", "--json", "rent"},
                    0,
                    "[\n  {\n    \"id\": \"rent@example.org\",\n    \"title\": \"Rent\",\n    "
                    "\"type\": \"Misc.\",\n"
                    "    \"notice_days\": 2,\n    \"notify_kind\": \"monthly\",\n"
                    "    \"start\": \"2019-01-31\",\n    \"next\": \"2027-01-31\",\n"
                    "    \"days_until\": 27\n  }\n]\n",
                    ""},
        CommandCase{
            "JsonOfAPastEvent",
            {"search", "--json", "old"},
            0,
            "[\n  {\n    \"id\": null,\n    \"title\": \"Old once\",\n    \"type\": \"Misc.\",\n"
            "    \"notice_days\": 1,\n    \"notify_kind\": \"once\",\n"
            "    \"start\": \"2020-05-05\",\n    \"next\": null,\n"
            "    \"days_until\": null\n  }\n]\n",
            ""},
        CommandCase{"AnotherToday",
                    {"search", "--date", "2027-01-13", "dentist"},
                    0,
                    "no date to come Dentist Dr. M\u00fcller (Personal) id=dentist@example.org\n",
                    ""}));

// On a terminal bold replaces the star and today is bold and reversed. That row's expected list is
// cut from kJanuary at the first "\n\n" plus one, which keeps the second newline as the blank
// line. February shows the rent of the 31st on the 28th. A month without events ends after its
// grid, with no blank line. Three months from 2078-12 print just that one and succeed, while a
// first month outside the range is refused with status 2.
INSTANTIATE_TEST_SUITE_P(
    Calendar, CommandTable,
    ::testing::Values(
        CommandCase{"ThisMonth", {"calendar"}, 0, kJanuary, ""},
        CommandCase{"AMonth", {"calendar", "2027-02"}, 0, kFebruary, ""},
        CommandCase{"TwoMonths",
                    {"calendar", "2027-01", "--months", "2"},
                    0,
                    std::string(kJanuary) + "\n" + kFebruary,
                    ""},
        CommandCase{"OnATerminal",
                    {"calendar", "2027-01"},
                    0,
                    "    January 2027\n"
                    "Su Mo Tu We Th Fr Sa\n"
                    "               \x1b[1m 1\x1b[0m  2\n"
                    " 3 \x1b[1;7m 4\x1b[0m  5  6  7  8  9\n"
                    "10 \x1b[1m11\x1b[0m \x1b[1m12\x1b[0m 13 14 15 16\n"
                    "17 \x1b[1m18\x1b[0m 19 20 21 22 23\n"
                    "24 \x1b[1m25\x1b[0m 26 27 28 29 30\n"
                    "\x1b[1m31\x1b[0m\n" +
                        std::string(kJanuary).substr(std::string(kJanuary).find("\n\n") + 1),
                    "",
                    true},
        CommandCase{"AMonthWithoutEvents",
                    {"calendar", "1990-02"},
                    0,
                    "   February 1990\n"
                    "Su Mo Tu We Th Fr Sa\n"
                    "             1  2  3\n"
                    " 4  5  6  7  8  9 10\n"
                    "11 12 13 14 15 16 17\n"
                    "18 19 20 21 22 23 24\n"
                    "25 26 27 28\n",
                    ""},
        CommandCase{"TheLastMonthIsTheLast",
                    {"calendar", "2078-12", "--months", "3"},
                    0,
                    "   December 2078\n"
                    "Su Mo Tu We Th Fr Sa\n"
                    "             1  2  3\n"
                    " 4  5* 6  7  8  9 10\n"
                    "11 12*13 14 15 16 17\n"
                    "18 19*20 21 22 23 24\n"
                    "25 26*27 28 29 30 31*\n"
                    "\n"
                    "2078-12-05 Mon Gym (Personal)\n"
                    "2078-12-12 Mon Gym (Personal)\n"
                    "2078-12-19 Mon Gym (Personal)\n"
                    "2078-12-26 Mon Gym (Personal)\n"
                    "2078-12-31 Sat Rent (Misc.)\n",
                    ""},
        CommandCase{"NoSuchMonth", {"calendar", "2027-13"}, 2, "", "\"2027-13\" is not a month"},
        CommandCase{"NotAMonthForm", {"calendar", "2027-1"}, 2, "", "\"2027-1\" is not a month"},
        CommandCase{"BeforeTheDates",
                    {"calendar", "1700-01"},
                    2,
                    "",
                    "the month lies outside 1753-01 to 2078-12"},
        CommandCase{"NoMonths",
                    {"calendar", "--months", "0"},
                    2,
                    "",
                    "--months: \"0\" is not a whole number"}));

// Splits at "\n" only, so a line of the event file keeps its "\r"; the comparisons below add "\n"
// or expect the "\r" for that reason. Empty text gives no lines, and a final newline gives no
// extra empty one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The id= a save gave a line: 32 lower-case hex digits and "@tallimo".
bool HasNewId(const std::string& line) {
    const auto at = line.find("id=");
    // The 35 is 3 characters of "id=" and 32 digits. An id of any other length puts "@tallimo"
    // elsewhere and fails here, as does a line without an id, so the substr below has its 32
    // characters. The \xad is the byte that closes each item of the line, so nothing may follow
    // "@tallimo" inside the id.
    if (at == std::string::npos || line.find("@tallimo\xad", at) != at + 35) {
        return false;
    }
    // npos means that no character outside the set was found, so upper-case digits are refused
    // too.
    return line.substr(at + 3, 32).find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A line without its number (the fifth field), which every save renumbers.
std::string Unnumbered(const std::string& line) {
    // Needs a line with at least five commas, which the quoted fields cannot disturb, as they come
    // after the fifth.
    std::size_t at = 0;
    // After four rounds the index is at the start of the fifth field. "2461411,1,5,2027,5,..."
    // becomes "2461411,1,5,2027,,...": the number goes and both commas stay, so two lines that
    // differ only in their number compare equal.
    for (int comma = 0; comma < 4; ++comma) {
        at = line.find(',', at) + 1;
    }
    return line.substr(0, at) + line.substr(line.find(',', at));
}

// One row of the add table. A row that adds fills all the members; a row that is refused is built
// by Refused below, which leaves the position at 0.
struct AddCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    // The date printed is the first day the event falls on, which need not be the day typed. Choir
    // is added on Monday 2027-03-01 with --on TH and prints 2027-03-04, while its line in the file
    // keeps 1 March.
    std::string out;
    // Empty means that standard error must be empty. Otherwise the message must also end with the
    // pointer to --help, so a failure of another sort does not fit this table.
    std::string errPart;
    int position = 0;     // the new line's number in the file, 0 when nothing is added
    // A day count, month, day, year and line number, then the quoted title and a quoted field of
    // items that each end in \xad: type, notice days, kind, then rule=, skip= or end= where
    // needed. Literals are split after some escapes because a hex escape swallows every hex digit
    // that follows: "\xad1" would be read as one escape too large for a char. The id is left out,
    // as EventFile strips it.
    std::string newLine;  // its bytes, CR LF included
};

// Overloaded for AddCase in the same namespace as the type, which is where gtest looks for it.
void PrintTo(const AddCase& c, std::ostream* os) {
    *os << c.name;
}

// A line the event panel would not take: status 2 and nothing written.
AddCase Refused(const char* name, std::vector<std::string> arguments, std::string errPart) {
    // Position 0 is what makes AddTable compare the whole file with its state before the run, and
    // the empty output says that a refusal prints nothing on standard output.
    return AddCase{name, std::move(arguments), 2, "", std::move(errPart), 0, ""};
}

// Kept apart from CommandTable because its rows expect the file to change, which that table
// forbids.
class AddTable : public EventCommands, public ::testing::WithParamInterface<AddCase> {};

// What the event panel refuses is refused with its reason and nothing written; what it takes
// goes where the calendar's save puts a new event, the file renumbered.
TEST_P(AddTable, AddsWhereTheCalendarWouldOrRefusesWithTheReason) {
    const AddCase& c = GetParam();
    // The snapshot serves twice: a refusal must leave it unchanged, and after an addition its
    // lines must all still be there.
    const std::string before = EventFile();
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.out, c.out);
    if (c.errPart.empty()) {
        EXPECT_EQ(outcome.err, "");
    } else {
        EXPECT_THAT(outcome.err, HasSubstr(c.errPart));
        // Each refusal in this table is about the arguments, so its message closes with the hint
        // to --help. The full day, refused with status 1 and another ending, has a test of its
        // own.
        EXPECT_THAT(outcome.err, HasSubstr("--help)\n"));
    }
    const std::string after = EventFile();
    // Refused rows end here; what follows reads the new line and would index lines with -1.
    if (c.position == 0) {
        EXPECT_EQ(after, before);
        return;
    }
    std::vector<std::string> lines = Lines(after);
    // The fixture's six events and the new one. It is an ASSERT because the next lines index by
    // position.
    ASSERT_EQ(lines.size(), 7U);
    // A reference into lines, good only until the erase further down, after which the same slot
    // holds another event.
    const std::string& added = lines[static_cast<std::size_t>(c.position - 1)];
    EXPECT_EQ(added + "\n", c.newLine);
    // The save gave it an id, as it gives every line without one.
    const std::string raw =
        Lines(ReadBytes(data_.Path() + "/Tal_Evnt.dat"))[static_cast<std::size_t>(c.position - 1)];
    // Checked on the raw bytes, since EventFile has taken the ids out of the lines above.
    EXPECT_TRUE(HasNewId(raw)) << raw;
    // Each line must carry its own place in the file. The nested finds step over four commas to
    // the fifth field, of which only as many characters are compared as the expected number has;
    // with seven lines that is one digit.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(
            lines[i].substr(
                lines[i].find(
                    ',', lines[i].find(',', lines[i].find(',', lines[i].find(',') + 1) + 1) + 1) +
                    1,
                std::to_string(i + 1).size()),
            std::to_string(i + 1));
    }
    // With the new line taken out, the rest must be the old lines in their old order.
    lines.erase(lines.begin() + (c.position - 1));
    const std::vector<std::string> old = Lines(before);
    ASSERT_EQ(lines.size(), old.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
        // The numbers are left out here because lines after the insertion moved up by one; the
        // loop above has checked them already.
        EXPECT_EQ(Unnumbered(lines[i]), Unnumbered(old[i]));
    }
}

// Without options an event is None, one notice day, Once. Letters are stored in code page 437, so
// \x9a is the capital U umlaut, and trailing blanks of a title are dropped. The time is part of
// the title and padded: "9:00" adds the six characters "09:00 ", so 64 letters make 70 and are
// refused. rule= is written only when the kind cannot say it, so --weekly --every 1 has none. A
// rule starting on a month's last day becomes BYMONTHDAY=-1, and --days-long 4 from 26 February
// ends on 1 March.
INSTANTIATE_TEST_SUITE_P(
    Add, AddTable,
    ::testing::Values(
        AddCase{"TitleOnly",
                {"add", "2027-01-05", "Haircut"},
                0,
                "2027-01-05 Tue Haircut (None)\n",
                "",
                5,
                "2461411,1,5,2027,5,\"Haircut\",\"None\xad"
                "1\xadOnce\xad\"\r\n"},
        AddCase{"EveryField",
                {"add", "2027-01-05", "Haircut", "--type", "Personal", "--days", "14", "--weekly"},
                0,
                "2027-01-05 Tue Haircut (Personal)\n",
                "",
                5,
                "2461411,1,5,2027,5,\"Haircut\",\"Personal\xad"
                "14\xadWeekly\xad\"\r\n"},
        AddCase{"AfterThoseOfTheSameDay",
                {"add", "2027-01-12", "Lunch", "--yearly"},
                0,
                "2027-01-12 Tue Lunch (None)\n",
                "",
                7,
                "2461418,1,12,2027,7,\"Lunch\",\"None\xad"
                "1\xadYearly\xad\"\r\n"},
        AddCase{"BeforeAll",
                {"add", "1980-02-29", "Leap", "--monthly", "--days", "0"},
                0,
                "1980-02-29 Fri Leap (None)\n",
                "",
                1,
                "2444299,2,29,1980,1,\"Leap\",\"None\xad"
                "0\xadMonthly\xad\"\r\n"},
        AddCase{"CodePageLettersAndTrailingBlanks",
                {"add", "2027-02-01", "\u00dcberweisung  ", "--type", "B\u00fcro"},
                0,
                "2027-02-01 Mon \u00dcberweisung (B\u00fcro)\n",
                "",
                7,
                "2461438,2,1,2027,7,\"\x9a"
                "berweisung\",\"B\x81ro\xad"
                "1\xadOnce\xad\"\r\n"},
        AddCase{"ALongestTitle",
                {"add", "2027-03-01", std::string(69, 'x')},
                0,
                "2027-03-01 Mon " + std::string(69, 'x') + " (None)\n",
                "",
                7,
                "2461466,3,1,2027,7,\"" + std::string(69, 'x') +
                    "\",\"None\xad"
                    "1\xadOnce\xad\"\r\n"},
        Refused("TooLongATitle", {"add", "2027-03-01", std::string(70, 'x')},
                "is 70 characters long; the event panel takes 69"),
        Refused("TooLongAType", {"add", "2027-03-01", "x", "--type", "Maintenances"},
                "the type \"Maintenances\" is 12 characters long; the event panel takes 11"),
        Refused("AQuote", {"add", "2027-03-01", "Say \"hi\""},
                "holds a double quote or a comma, which the event panel does not take"),
        Refused("AComma", {"add", "2027-03-01", "x", "--type", "a,b"},
                "the type \"a,b\" holds a double quote or a comma"),
        Refused("AControlCharacter", {"add", "2027-03-01", "x\x1b[2J"},
                "the title \"x\\x1B[2J\" holds a control character"),
        Refused("ACharacterTheCodePageLacks", {"add", "2027-03-01", "5 \u20ac"},
                "holds \"\u20ac\", which the event file's code page 437 lacks"),
        Refused("NoText", {"add", "2027-03-01", "\xff\xfe"},
                "is not text in the locale's code set"),
        Refused("ABlankTitle", {"add", "2027-03-01", "   "},
                "the title is empty, and the calendar saves no event without one"),
        Refused("NoticeDaysNotDigits", {"add", "2027-03-01", "x", "--days", "2a"},
                "the notice days \"2a\" are not a number of at most three digits"),
        Refused("NoticeDaysTooMany", {"add", "2027-03-01", "x", "--days", "1000"},
                "the notice days \"1000\""),
        Refused("NoSuchDay", {"add", "2027-02-29", "x"}, "\"2027-02-29\" is not a date"),
        Refused("OutsideTheDates", {"add", "2079-01-01", "x"}, "1753 to 2078"),
        Refused("TwoKinds", {"add", "2027-03-01", "x", "--once", "--yearly"},
                "--once excludes --yearly"),
        AddCase{"ATimeOfDayStartsTheTitle",
                {"add", "2027-01-05", "Haircut", "--time", "9:05"},
                0,
                "2027-01-05 Tue 09:05 Haircut (None)\n",
                "",
                5,
                "2461411,1,5,2027,5,\"09:05 Haircut\",\"None\xad"
                "1\xadOnce\xad\"\r\n"},
        AddCase{"ATimeSpan",
                {"add", "2027-01-05", "Concert", "--time", "19:00-21:30"},
                0,
                "2027-01-05 Tue 19:00-21:30 Concert (None)\n",
                "",
                5,
                "2461411,1,5,2027,5,\"19:00-21:30 Concert\",\"None\xad"
                "1\xadOnce\xad\"\r\n"},
        // Weekdays alone repeat weekly; a rule the kind cannot say goes into rule=.
        AddCase{
            "EverySecondWeekOnTwoDaysUntilADay",
            {"add", "2027-03-02", "Yoga", "--every", "2", "--on", "tu,TH", "--until", "2027-04-30"},
            0,
            "2027-03-02 Tue Yoga (None), repeats "
            "FREQ=WEEKLY;INTERVAL=2;UNTIL=20270430;BYDAY=TU,TH\n",
            "",
            7,
            "2461467,3,2,2027,7,\"Yoga\",\"None\xad"
            "1\xadWeekly\xadrule=FREQ=WEEKLY;INTERVAL=2;UNTIL=20270430;BYDAY=TU,TH\xad\"\r\n"},
        AddCase{"ARuleThatPassesOverTheStartPrintsItsFirstDay",
                {"add", "2027-03-01", "Choir", "--on", "TH", "--count", "4"},
                0,
                "2027-03-04 Thu Choir (None), repeats FREQ=WEEKLY;COUNT=4;BYDAY=TH\n",
                "",
                7,
                "2461466,3,1,2027,7,\"Choir\",\"None\xad"
                "1\xadWeekly\xadrule=FREQ=WEEKLY;COUNT=4;BYDAY=TH\xad\"\r\n"},
        AddCase{"DailyIsWeeklyToTheOldRulesAndASkippedDay",
                {"add", "2027-03-01", "Walk", "--daily", "--count", "3", "--skip", "2027-03-02"},
                0,
                "2027-03-01 Mon Walk (None), repeats FREQ=DAILY;COUNT=3\n",
                "",
                7,
                "2461466,3,1,2027,7,\"Walk\",\"None\xad"
                "1\xadWeekly\xadrule=FREQ=DAILY;COUNT=3\xadskip=20270302\xad\"\r\n"},
        AddCase{"EverySecondMonthOnItsLastDay",
                {"add", "2027-03-31", "Pay", "--monthly", "--every", "2"},
                0,
                "2027-03-31 Wed Pay (None), repeats FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=-1\n",
                "",
                7,
                "2461496,3,31,2027,7,\"Pay\",\"None\xad"
                "1\xadMonthly\xadrule=FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=-1\xad\"\r\n"},
        AddCase{"TheLastSundayOfItsMonthEachYear",
                {"add", "2027-03-07", "Clocks", "--yearly", "--on", "-1SU"},
                0,
                "2027-03-28 Sun Clocks (None), repeats FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\n",
                "",
                7,
                "2461472,3,7,2027,7,\"Clocks\",\"None\xad"
                "1\xadYearly\xadrule=FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\xad\"\r\n"},
        AddCase{"WhatTheKindSaysNeedsNoRule",
                {"add", "2027-03-01", "Gym", "--weekly", "--every", "1", "--skip", "2027-03-08"},
                0,
                "2027-03-01 Mon Gym (None)\n",
                "",
                7,
                "2461466,3,1,2027,7,\"Gym\",\"None\xad"
                "1\xadWeekly\xadskip=20270308\xad\"\r\n"},
        AddCase{"SeveralDays",
                {"add", "2027-02-26", "Trip", "--days-long", "4", "--yearly"},
                0,
                "2027-02-26 Fri Trip (None)\n",
                "",
                7,
                "2461463,2,26,2027,7,\"Trip\",\"None\xad"
                "1\xadYearly\xad"
                "end=20270301\xad\"\r\n"},
        AddCase{"SeveralDaysToALastDay",
                {"add", "2027-02-26", "Fair", "--end", "2027-02-28"},
                0,
                "2027-02-26 Fri Fair (None)\n",
                "",
                7,
                "2461463,2,26,2027,7,\"Fair\",\"None\xad"
                "1\xadOnce\xad"
                "end=20270228\xad\"\r\n"},
        Refused("NotATime", {"add", "2027-03-01", "x", "--time", "24:00"},
                "the time \"24:00\" is not HH:MM or HH:MM-HH:MM"),
        Refused("ATimeThatEndsFirst", {"add", "2027-03-01", "x", "--time", "10:00-9:30"},
                "the time \"10:00-9:30\" ends before it starts"),
        Refused("TwoTimes", {"add", "2027-03-01", "10:00 x", "--time", "11:00"},
                "the title \"10:00 x\" begins with a time of day already"),
        Refused("TooLongWithItsTime", {"add", "2027-03-01", std::string(64, 'x'), "--time", "9:00"},
                "is 70 characters long; the event panel takes 69"),
        Refused("AnIntervalOfNoRepeat", {"add", "2027-03-01", "x", "--every", "2"},
                "--every needs a repeat: --daily, --weekly, --monthly or --yearly"),
        Refused("WeekdaysOnce", {"add", "2027-03-01", "x", "--once", "--on", "MO"},
                "--on needs a repeat"),
        Refused("NoWeekday", {"add", "2027-03-01", "x", "--on", "MO,XX"},
                "the repeat rule \"FREQ=WEEKLY;BYDAY=MO,XX\" has a bad BYDAY"),
        Refused("ACountedWeekdayOfAWeek", {"add", "2027-03-01", "x", "--weekly", "--on", "2TU"},
                "the repeat rule \"FREQ=WEEKLY;BYDAY=2TU\" counts weekdays where it cannot"),
        Refused("UntilBeforeTheStart",
                {"add", "2027-03-01", "x", "--weekly", "--until", "2027-02-01"},
                "--until 2027-02-01 is before the event's first day, 2027-03-01"),
        Refused("UntilAndCount",
                {"add", "2027-03-01", "x", "--weekly", "--until", "2027-04-01", "--count", "2"},
                "--until excludes --count"),
        Refused("NoCount", {"add", "2027-03-01", "x", "--weekly", "--count", "0"},
                "--count: \"0\" is not a whole number of 1 to 9999"),
        Refused("DailyAndAKind", {"add", "2027-03-01", "x", "--daily", "--monthly"},
                "--monthly excludes --daily"),
        Refused("ASkipOffItsDays", {"add", "2027-03-01", "x", "--weekly", "--skip", "2027-03-09"},
                "--skip 2027-03-09: the event does not fall on that day"),
        Refused("ASkipOfItsOnlyDay", {"add", "2027-03-01", "x", "--skip", "2027-03-01"},
                "--skip leaves the event no date"),
        Refused("AnEndBeforeTheStart", {"add", "2027-03-01", "x", "--end", "2027-02-28"},
                "--end 2027-02-28 is before the event's first day, 2027-03-01"),
        Refused("PastTheLastYear", {"add", "2078-12-30", "x", "--days-long", "3"},
                "--days-long 3 goes past the end of 2078"),
        AddCase{"AnOptionAfterTheEnd",
                {"add", "2027-03-01", "--", "--yearly"},
                0,
                "2027-03-01 Mon --yearly (None)\n",
                "",
                7,
                "2461466,3,1,2027,7,\"--yearly\",\"None\xad"
                "1\xadOnce\xad\"\r\n"}));

// The calendar's panel shows four events a day: a fifth is refused, as the panel has no row
// for it, and a weekly event's day counts too.
TEST_F(EventCommands, AFifthEventOnADayIsRefused) {
    // The fixture has the dentist and the café on this day, so these two fill it to four.
    EXPECT_EQ(Run({"add", "2027-01-12", "Third"}).status, 0);
    EXPECT_EQ(Run({"add", "2027-01-12", "Fourth"}).status, 0);
    // Taken once the day is full, so the comparison below shows that the refused fifth changed
    // nothing, while the two accepted events stay.
    const std::string full = EventFile();
    const Outcome fifth = Run({"add", "2027-01-12", "Fifth"});
    // Status 1, not 2: the arguments are good, and it is the state of the calendar that stands
    // against them.
    EXPECT_EQ(fifth.status, 1);
    EXPECT_EQ(fifth.out, "");
    EXPECT_EQ(fifth.err,
              "tallimo add: 2027-01-12 has 4 events already, and the calendar's event panel "
              "holds four a day; nothing was added\n");
    EXPECT_EQ(EventFile(), full);
    // Mondays carry the weekly gym.
    for (const char* title : {"a", "b", "c"}) {
        // Three additions fit beside the gym, whose line is dated 28 December 2026; the occurrence
        // of 18 January takes the fourth place.
        EXPECT_EQ(Run({"add", "2027-01-18", title}).status, 0) << title;
    }
    // Refused although only three lines of the file bear this date, which shows that occurrences
    // are counted and not lines.
    EXPECT_EQ(Run({"add", "2027-01-18", "d"}).status, 1);
}

// A repeat changed step by step: a move takes its skipped day and last day along, a kind
// alone starts it afresh from that kind, and the time of day comes off the title.
TEST_F(EventCommands, EditMovesARuleWithItsDatesAndAKindStartsItAfresh) {
    // The rule gives 2, 16 and 30 March, 13 and 27 April. The skip must be one of these days, or
    // add would refuse it. An ASSERT, because everything after needs the event.
    ASSERT_EQ(Run({"add", "2027-03-02", "Yoga", "--time", "18:30", "--on", "TU", "--every", "2",
                   "--until", "2027-04-27", "--skip", "2027-03-16"})
                  .status,
              0);
    // The id is made by the save and cannot be written into the test, so search is asked for it.
    // The word must match this one event, as the id is cut from a single line.
    const std::string found = Run({"search", "yoga"}).out;
    ASSERT_NE(found.find(" id="), std::string::npos) << found;
    // The id runs from behind " id=" to before the final newline: 4 characters skipped at the
    // front and 1 at the back make the 5 taken off the length.
    const std::string id =
        found.substr(found.find(" id=") + 4, found.size() - found.find(" id=") - 5);
    // Reads the file anew at each call, so it shows the state after the latest edit, with the id
    // removed. It gives an empty string when the event is gone, which fails the comparison that
    // uses it.
    const auto YogaLine = [&] {
        for (const std::string& line : Lines(EventFile())) {
            if (line.find("Yoga") != std::string::npos) {
                return line;
            }
        }
        return std::string();
    };
    // The start moves by 7 days, from 2 to 9 March, and the other dates go with it: the last day
    // from 27 April to 4 May and the skipped day from 16 to 23 March.
    Outcome moved = Run({"edit", id, "--date", "2027-03-09"});
    EXPECT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(moved.out,
              "2027-03-09 Tue 18:30 Yoga (None), repeats "
              "FREQ=WEEKLY;INTERVAL=2;UNTIL=20270504;BYDAY=TU\n");
    // The skip is seen only here, as the printed confirmation names the rule alone. The line ends
    // in "\r" because Lines takes off just the "\n".
    EXPECT_EQ(YogaLine(),
              "2461474,3,9,2027,7,\"18:30 Yoga\",\"None\xad"
              "1\xadWeekly\xadrule=FREQ=WEEKLY;INTERVAL=2;UNTIL=20270504;BYDAY=TU\xad"
              "skip=20270323\xad\"\r");
    // Every other Tuesday from the new start, the moved skip left out, to the moved last day.
    std::string yogaDays;
    // The window opens before the new start and closes after the new last day, so an occurrence
    // left at an old date or past the end would show up.
    for (const std::string& line :
         Lines(Run({"agenda", "--from", "2027-03-01", "--to", "2027-05-31"}).out)) {
        if (line.find("Yoga") != std::string::npos) {
            // The first ten characters of an agenda line are its date.
            yogaDays += line.substr(0, 10) + " ";
        }
    }
    // From 9 March in steps of 14 days: 9 March, 23 March (skipped), 6 April, 20 April and 4 May,
    // the last day itself included.
    EXPECT_EQ(yogaDays, "2027-03-09 2027-04-06 2027-04-20 2027-05-04 ");
    // The kind given alone drops the interval and the last day, and --all-day takes "18:30 " off
    // the title.
    const Outcome afresh = Run({"edit", id, "--weekly", "--all-day"});
    EXPECT_EQ(afresh.status, 0) << afresh.err;
    EXPECT_EQ(afresh.out, "2027-03-09 Tue Yoga (None), weekly\n");
    // No rule= is left, since Weekly says it all, but the skipped 23 March stays: it is still a
    // Tuesday of the plain weekly repeat.
    EXPECT_EQ(YogaLine(),
              "2461474,3,9,2027,7,\"Yoga\",\"None\xad"
              "1\xadWeekly\xadskip=20270323\xad\"\r");
}

TEST_F(EventCommands, AddFailsOnADirectoryItCannotUse) {
    // The event file is left in place, so the missing options file alone makes the command fail.
    fs::remove(data_.Path() + "/Tal_Opt.dat");
    const Outcome outcome = Run({"add", "2027-03-01", "x"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr("no options file"));
    // The failure must not leave a half-made new event file beside the old one.
    EXPECT_FALSE(fs::exists(data_.Path() + "/Tal_Evnt.dat.new"));
}

// A save that died after the old file went leaves the whole file in the temporary: add takes
// it first, so the events in it are kept.
TEST_F(EventCommands, AddRecoversWhatAnInterruptedSaveLeft) {
    // Read before the rename: afterwards ReadBytes would find no Tal_Evnt.dat and give an empty
    // string.
    const std::string events = EventFile();
    // Sets up the interrupted state by hand: no event file, and all its content under the
    // temporary name.
    fs::rename(data_.Path() + "/Tal_Evnt.dat", data_.Path() + "/Tal_Evnt.Tmp");
    EXPECT_EQ(Run({"add", "2027-03-01", "x"}).status, 0);
    // One line more than before shows that the old events were taken over; a file started afresh
    // would hold only the new one.
    EXPECT_EQ(Lines(EventFile()).size(), Lines(events).size() + 1);
    // The temporary must be gone, or a later run could take the old content for an interrupted
    // save again.
    EXPECT_FALSE(fs::exists(data_.Path() + "/Tal_Evnt.Tmp"));
}

// edit and delete find the event by its id; the line keeps its id and its other items, and
// a new date puts it where the calendar's save puts that day's events.
struct ChangeCase {
    // Shown on failure through PrintTo, as in the other tables.
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string errPart;
    // Empty means that the file must not change by a single byte. The entry "Old once" stands for
    // the fixture's one line without an id, which gets a random one at the save and so cannot be
    // written out; all other entries are whole lines, CR LF included.
    std::vector<std::string> lines;  // the file afterwards, numbers and ids as saved
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

// Serves the Edit and the Delete suite, as both name an event by its id and rewrite the same file.
class ChangeTable : public EventCommands, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeTable, ChangesTheEventWithTheId) {
    const ChangeCase& c = GetParam();
    // Raw bytes, ids included, where the other tables compare without them: an edit must keep the
    // ids, and a refusal must not even give one to the line that lacks it.
    const std::string before = ReadBytes(data_.Path() + "/Tal_Evnt.dat");
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.out, c.out);
    if (c.errPart.empty()) {
        EXPECT_EQ(outcome.err, "");
    } else {
        EXPECT_THAT(outcome.err, HasSubstr(c.errPart));
    }
    std::vector<std::string> lines = Lines(ReadBytes(data_.Path() + "/Tal_Evnt.dat"));
    // Here an empty list selects the unchanged-file check and ends the case; it does not mean an
    // empty file.
    if (c.lines.empty()) {
        EXPECT_EQ(ReadBytes(data_.Path() + "/Tal_Evnt.dat"), before);
        return;
    }
    // An ASSERT, since the loop indexes both vectors with one counter. A deletion shows here as
    // five lines in place of six.
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The line that had no id got one at the save.
        if (c.lines[i] == "Old once") {
            EXPECT_THAT(lines[i], HasSubstr("\"Old once\""));
            EXPECT_TRUE(HasNewId(lines[i])) << lines[i];
        } else {
            // getline took the "\n" but left the "\r", so one newline restores the bytes as saved.
            EXPECT_EQ(lines[i] + "\n", c.lines[i]);
        }
    }
}

const char* const kNewYear =
    "2447893,1,1,1990,1,\"New Year\",\"Holiday\xad"
    "3\xadYearly\xadid=new-year@example.org\xad\"\r\n";
const char* const kGym =
    "\"Gym\",\"Personal\xad"
    "1\xadWeekly\xadid=0f3c9a7e5b1d4c2a8e6f0b9d7c5a3e1f@tallimo\xad\"\r\n";
// \x81 is the small u umlaut in code page 437, the form in the file; the printed text has the same
// letter in the locale's UTF-8.
const char* const kDentist =
    "\"Dentist Dr. M\x81ller\",\"Personal\xad"
    "7\xadOnce\xadid=dentist@example.org\xad\"\r\n";
// \x82 and \x90 are the small and the capital E acute of code page 437.
const char* const kCafe =
    "\"Caf\x82 \x90vora\",\"Occasion\xad"
    "1\xadOnce\xadid=cafe@example.org\xad\"\r\n";

INSTANTIATE_TEST_SUITE_P(
    Edit, ChangeTable,
    ::testing::Values(
        ChangeCase{"TitleAndType",
                   {"edit", "rent@example.org", "--title", "Miete", "--type", "Home"},
                   0,
                   "2019-01-31 Thu Miete (Home), monthly\n",
                   "",
                   {kNewYear,
                    "2458515,1,31,2019,2,\"Miete\",\"Home\xad"
                    "2\xadMonthly\xadid=rent@example.org\xad\"\r\n",
                    "Old once", std::string("2461403,12,28,2026,4,") + kGym,
                    std::string("2461418,1,12,2027,5,") + kDentist,
                    std::string("2461418,1,12,2027,6,") + kCafe}},
        ChangeCase{"KindAndDays",
                   {"edit", "dentist@example.org", "--yearly", "--days", "14"},
                   0,
                   "2027-01-12 Tue Dentist Dr. M\u00fcller (Personal), yearly\n",
                   "",
                   {kNewYear,
                    "2458515,1,31,2019,2,\"Rent\",\"Misc.\xad"
                    "2\xadMonthly\xadid=rent@example.org\xad\"\r\n",
                    "Old once", std::string("2461403,12,28,2026,4,") + kGym,
                    "2461418,1,12,2027,5,\"Dentist Dr. M\x81ller\",\"Personal\xad"
                    "14\xadYearly\xadid=dentist@example.org\xad\"\r\n",
                    std::string("2461418,1,12,2027,6,") + kCafe}},
        ChangeCase{"ANewDateMovesItAfterThatDaysEvents",
                   {"edit", "0f3c9a7e5b1d4c2a8e6f0b9d7c5a3e1f@tallimo", "--date", "2027-01-12"},
                   0,
                   "2027-01-12 Tue Gym (Personal), weekly\n",
                   "",
                   {kNewYear,
                    "2458515,1,31,2019,2,\"Rent\",\"Misc.\xad"
                    "2\xadMonthly\xadid=rent@example.org\xad\"\r\n",
                    "Old once", std::string("2461418,1,12,2027,4,") + kDentist,
                    std::string("2461418,1,12,2027,5,") + kCafe,
                    std::string("2461418,1,12,2027,6,") + kGym}},
        ChangeCase{"ATimeOfDay",
                   {"edit", "dentist@example.org", "--time", "10:30"},
                   0,
                   "2027-01-12 Tue 10:30 Dentist Dr. M\u00fcller (Personal)\n",
                   "",
                   {kNewYear,
                    "2458515,1,31,2019,2,\"Rent\",\"Misc.\xad"
                    "2\xadMonthly\xadid=rent@example.org\xad\"\r\n",
                    "Old once", std::string("2461403,12,28,2026,4,") + kGym,
                    "2461418,1,12,2027,5,\"10:30 Dentist Dr. M\x81ller\",\"Personal\xad"
                    "7\xadOnce\xadid=dentist@example.org\xad\"\r\n",
                    std::string("2461418,1,12,2027,6,") + kCafe}},
        // The weekly gym's own repeat, changed: it stays weekly to the old rules.
        ChangeCase{"AnIntervalAndALastDayAndASkippedDay",
                   {"edit", "0f3c9a7e5b1d4c2a8e6f0b9d7c5a3e1f@tallimo", "--every", "2", "--until",
                    "2027-06-30", "--skip", "2027-01-11"},
                   0,
                   "2026-12-28 Mon Gym (Personal), repeats "
                   "FREQ=WEEKLY;INTERVAL=2;UNTIL=20270630\n",
                   "",
                   {kNewYear,
                    "2458515,1,31,2019,2,\"Rent\",\"Misc.\xad"
                    "2\xadMonthly\xadid=rent@example.org\xad\"\r\n",
                    "Old once",
                    "2461403,12,28,2026,4,\"Gym\",\"Personal\xad"
                    "1\xadWeekly\xadid=0f3c9a7e5b1d4c2a8e6f0b9d7c5a3e1f@tallimo\xad"
                    "rule=FREQ=WEEKLY;INTERVAL=2;UNTIL=20270630\xad"
                    "skip=20270111\xad\"\r\n",
                    std::string("2461418,1,12,2027,5,") + kDentist,
                    std::string("2461418,1,12,2027,6,") + kCafe}},
        ChangeCase{"ARuleForAnEventOnce",
                   {"edit", "dentist@example.org", "--every", "2"},
                   2,
                   "",
                   "--every needs a repeat: --daily, --weekly, --monthly or "
                   "--yearly (see tallimo edit --help)",
                   {}},
        ChangeCase{"ASkipOffItsDays",
                   {"edit", "rent@example.org", "--skip", "2027-02-27"},
                   2,
                   "",
                   "--skip 2027-02-27: the event does not fall on that day",
                   {}},
        ChangeCase{"NoSuchId",
                   {"edit", "nobody@example.org", "--title", "x"},
                   1,
                   "",
                   "tallimo edit: no event has the id \"nobody@example.org\"",
                   {}},
        ChangeCase{"ARefusedTitle",
                   {"edit", "rent@example.org", "--title", "a,b"},
                   2,
                   "",
                   "the title \"a,b\" holds a double quote or a comma",
                   {}},
        ChangeCase{"AnIdGivenTwice",
                   {"edit", "rent@example.org", "--once", "--weekly"},
                   2,
                   "",
                   "--once excludes --weekly",
                   {}}));

// The lines after the deleted one move up in number: without the rent the gym goes from 4 to 3 and
// the two events of 12 January from 5 and 6 to 4 and 5. Only a repeating event gets the count of
// what goes with it. The 624 are 52 years of 12 months, 2027 to 2078, since the rent of January
// 2027 is still to come on the 4th.
INSTANTIATE_TEST_SUITE_P(
    Delete, ChangeTable,
    ::testing::Values(
        ChangeCase{"AnEventOnce",
                   {"delete", "cafe@example.org"},
                   0,
                   "deleted 2027-01-12 Tue Caf\u00e9 \u00c9vora (Occasion)\n",
                   "",
                   {kNewYear,
                    "2458515,1,31,2019,2,\"Rent\",\"Misc.\xad"
                    "2\xadMonthly\xadid=rent@example.org\xad\"\r\n",
                    "Old once", std::string("2461403,12,28,2026,4,") + kGym,
                    std::string("2461418,1,12,2027,5,") + kDentist}},
        // Monthly from January 2019 to December 2078: 720 occurrences, and from today
        // (4 January 2027) on the 624 of January 2027 to December 2078.
        ChangeCase{"ARepeatingEventSaysHowManyGo",
                   {"delete", "rent@example.org"},
                   0,
                   "deleted 2019-01-31 Thu Rent (Misc.), monthly: 720 occurrences up to the end "
                   "of 2078 go, 624 of them from today on\n",
                   "",
                   {kNewYear, "Old once", std::string("2461403,12,28,2026,3,") + kGym,
                    std::string("2461418,1,12,2027,4,") + kDentist,
                    std::string("2461418,1,12,2027,5,") + kCafe}},
        ChangeCase{"NoSuchId",
                   {"delete", "nobody@example.org"},
                   1,
                   "",
                   "tallimo delete: no event has the id \"nobody@example.org\"",
                   {}}));

// Events added from the shell are where the agenda and the calendar program find them: each
// day the calendar's tables mark is a day the calendar command lists with the same titles,
// and the agenda lists those and, on the days after a month's end, the occurrences that roll
// over into them. Rules, skipped days and events over several days among them.
TEST_F(EventCommands, AddThenTheAgendaAndTheCalendarsTablesAgree) {
    // Only the first element names its type: the list's element type is deduced from it, and the
    // plain braces after it convert. The additions must leave no day with more than four events,
    // or add would refuse one and end the test.
    for (const std::vector<std::string>& add :
         {std::vector<std::string>{"add", "2027-01-31", "Pay", "--monthly"},
          {"add", "2028-02-29", "Leap", "--yearly"},
          {"add", "2027-03-03", "Choir", "--weekly"},
          {"add", "2027-06-15", "Trip", "--type", "Vacation"},
          // Times and rules beyond the four kinds, and events over several days.
          {"add", "2027-03-02", "18:30-19:30 Yoga", "--every", "2", "--on", "TU,TH", "--until",
           "2027-06-30"},
          {"add", "2027-01-31", "Pay", "--monthly", "--every", "2", "--time", "9:00"},
          {"add", "2027-03-07", "Clocks", "--yearly", "--on", "-1SU"},
          {"add", "2027-04-01", "Walk", "--daily", "--count", "10", "--skip", "2027-04-03"},
          {"add", "2027-07-30", "Fair", "--days-long", "4", "--weekly", "--count", "3"},
          {"add", "2027-02-26", "Ski", "--end", "2027-03-01"}}) {
        {
            // add[2] is the title, which tells in a failure which of the additions was refused.
            const Outcome added = Run(add);
            ASSERT_EQ(added.status, 0) << add[2] << added.err;
        }
    }
    calendar::OccurrenceTables tables;
    // This fills the tables directly from the file the commands saved, without going through the
    // command line, and so gives an independent view to compare with. The path is passed with its
    // closing slash.
    calendar::ExpandOccurrences(tables, data_.Path() + "/", 2027);
    // A multiset, so that two events with one title on a day count as two and a lost twin is
    // noticed.
    std::map<std::string, std::multiset<std::string>> calendarDays;
    for (int month = 1; month <= 12; ++month) {
        // The month needs its leading zero, as "2027-1" is refused.
        const Outcome shown =
            Run({"calendar", "2027-" + std::string(month < 10 ? "0" : "") + std::to_string(month)});
        ASSERT_EQ(shown.status, 0) << shown.err;
        for (const std::string& line : Lines(shown.out)) {
            // Picks the event lines out of the page by the hyphens of their date at 4 and 7;
            // headings and grid rows have none there. The title starts at 15: ten characters of
            // date, a blank, three of weekday and a blank.
            if (line.size() > 15 && line[4] == '-' && line[7] == '-') {
                calendarDays[line.substr(0, 10)].insert(line.substr(15));
            }
        }
    }
    // The same year as the tables and the twelve calendar pages, so all three cover the same days.
    const Outcome agenda = Run({"agenda", "--from", "2027-01-01", "--to", "2027-12-31"});
    ASSERT_EQ(agenda.status, 0) << agenda.err;
    std::map<std::string, std::multiset<std::string>> agendaDays;
    for (const std::string& line : Lines(agenda.out)) {
        // No filter is needed as on the calendar page: each line is taken as an entry with its
        // text from column 15, and a line shorter than that would make substr throw.
        agendaDays[line.substr(0, 10)].insert(line.substr(15));
    }
    // Serials run by one a day, so this visits all 365 days of 2027, including those without
    // events, where all three sides must be empty. Both dates are valid, so the results of
    // DateSerial can be dereferenced.
    for (std::int32_t serial = *DateSerial(2027, 1, 1); serial <= *DateSerial(2027, 12, 31);
         ++serial) {
        const CivilDate on = DateFromSerial(serial);
        char iso[16];
        // Builds the same key as the first ten characters of a printed line, zeros included:
        // 2027-03-07.
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", on.year, on.month, on.day);
        std::multiset<std::string> marked;
        // Slots count from 1, and an entry of 0 is a free slot. Any other entry is the index of
        // its title in eventTitles.
        for (int slot = 1; slot <= calendar::kSlotsPerDay; ++slot) {
            const std::int32_t entry = tables.SlotEntry(on.month, on.day, on.year, slot);
            if (entry != 0) {
                // The tables hold titles in code page 437 and the commands print UTF-8, so one
                // side must be converted before they can match.
                marked.insert(Cp437ToUtf8(tables.eventTitles[static_cast<std::size_t>(entry)]));
            }
        }
        std::multiset<std::string> shownTitles;
        // The map's operator[] makes an empty set for a day that printed nothing, which then
        // equals a day with no marks.
        for (const std::string& text : calendarDays[iso]) {
            // Cuts the type and any repeat text, which the tables' titles do not have. It cuts at
            // the first " (", so no title used in this test may contain one.
            shownTitles.insert(text.substr(0, text.find(" (")));
        }
        // Equality works both ways: an event the page leaves out fails as well as one it shows
        // without a mark.
        EXPECT_EQ(shownTitles, marked) << iso;
        std::multiset<std::string> listedTitles;
        // The agenda is held to the same marked set, so all three views must agree on each day of
        // the year.
        for (const std::string& text : agendaDays[iso]) {
            listedTitles.insert(text.substr(0, text.find(" (")));
        }
        // The monthly events on the 31st fall on the last day of the shorter months in both.
        EXPECT_EQ(listedTitles, marked) << iso;
    }
}

}  // namespace
}  // namespace tallimo::command_line
