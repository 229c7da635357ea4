/*
 * Checks, character for character, the texts and box sizes made for an event notice: date lines,
 * clock times, title and type boxes, the sentence on how soon an event comes, and the table of
 * events. Dates go in as a day serial or as a LocalDateTime. The tests keep no state between them;
 * they share one date constant, which the first test ties to DateSerial, and Record, which builds
 * the rows for the table.
 */
#include "notice/event_texts.h"

#include <gtest/gtest.h>

#include "common/dates.h"
#include "common/due_texts.h"
#include "common/number_text.h"

namespace tallimo::notice {
namespace {

// Serials count days, so adding 2 gives 8 January 1995; on this scale serial 2 is 1 January 1900.
const std::int32_t kSixthOfJanuary1995 = 34705;

TEST(EventTexts, SerialOfTheSixthOfJanuary1995) {
    ASSERT_EQ(DateSerial(1995, 1, 6), kSixthOfJanuary1995);
    // Blanks around the number are ignored and a minus sign is accepted. A blank field has no
    // serial, and one stray letter spoils the whole field: 12x gives nothing rather than 12.
    EXPECT_EQ(SerialOfDateText(" 34705"), kSixthOfJanuary1995);
    EXPECT_EQ(SerialOfDateText(" 2    "), 2);
    EXPECT_EQ(SerialOfDateText("-12   "), -12);
    EXPECT_EQ(SerialOfDateText("      "), std::nullopt);
    EXPECT_EQ(SerialOfDateText(" 12x  "), std::nullopt);
}

TEST(EventTexts, DatesOfARecord) {
    EXPECT_EQ(EventDateText(kSixthOfJanuary1995), "Friday, January 6, 1995");
    EXPECT_EQ(ListDateText(kSixthOfJanuary1995), "Fri, Jan 6");
    EXPECT_EQ(EventDateText(*DateSerial(2026, 12, 22)), "Tuesday, December 22, 2026");
    EXPECT_EQ(ListDateText(*DateSerial(2026, 9, 30)), "Wed, Sep 30");
}

// The two blanks before the day in the long form are fixed, not padding: December  22 has them as
// well as January  6. TimeText brings its own dash, so date and time are joined with nothing
// between them.
TEST(EventTexts, DateLineForms) {
    const LocalDateTime sixth{1995, 1, 6, 9, 5, 0};
    EXPECT_EQ(LongDateLine(sixth), "Friday, January  6, 1995");
    EXPECT_EQ(ShortDateLine(sixth), "Fri, Jan. 6, 1995");
    EXPECT_EQ(ShortDateLine(sixth) + TimeText(sixth), "Fri, Jan. 6, 1995 - 9:05 am");
    EXPECT_EQ(LongDateLine({2026, 12, 22, 0, 0, 0}), "Tuesday, December  22, 2026");
}

TEST(EventTexts, TimeOnTheTwelveHourClock) {
    struct Case {
        int hour;
        int minute;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{{0, 0, " - 12:00 am"},
                                           {9, 5, " - 9:05 am"},
                                           {11, 59, " - 11:59 am"},
                                           {12, 0, " - 12:00 pm"},
                                           {13, 7, " - 1:07 pm"},
                                           {23, 59, " - 11:59 pm"}}) {
        EXPECT_EQ(TimeText({2026, 1, 1, c.hour, c.minute, 0}), c.text) << c.hour << ":" << c.minute;
    }
}

// The box is four wider than the bare line, 17 + 4 = 21, while the text gains only one blank in
// front.
TEST(EventTexts, DateLineBoxIsCentred) {
    const BoxText box = DateLineBox("Fri, Jan. 6, 1995");  // 17 characters
    EXPECT_EQ(box.left, 34);
    EXPECT_EQ(box.width, 21);
    EXPECT_EQ(box.text, " Fri, Jan. 6, 1995");
}

// The width is the trimmed title plus 6, at most 78, and the box is centred in 78 columns,
// rounding down: 17 characters give a width of 23 and a left edge of (78 - 23) / 2 = 27.
TEST(EventTexts, TitleBox) {
    struct Case {
        std::string title;
        LetterCase letterCase;
        int left;
        int width;
        std::string text;
    };
    const std::string forty(40, 'T');
    // In the last case a row takes 76 characters. Broken at blanks, the c's could not join the
    // b's, since 74 + 1 + 23 is 98. Cut at the width, the first row is four characters and 72 b's,
    // and the two b's left over open the second.
    for (const Case& c : std::vector<Case>{
             {forty, LetterCase::AsEntered, 16, 46, "  " + forty},
             {"   Mother's Birthday    ", LetterCase::AsEntered, 27, 23, "  Mother's Birthday"},
             {"Mother's Birthday", LetterCase::Upper, 27, 23, "  MOTHER'S BIRTHDAY"},
             {"Mother's Birthday", LetterCase::Lower, 27, 23, "  mother's birthday"},
             {std::string(72, 'x'), LetterCase::AsEntered, 0, 78, "  " + std::string(72, 'x')},
             {std::string(100, 'x'), LetterCase::AsEntered, 0, 78, "  " + std::string(100, 'x')},
             // Broken at blanks it would take three lines: cut at the width instead.
             {"a " + std::string(74, 'b') + " " + std::string(23, 'c'), LetterCase::AsEntered, 0,
              78, "  a " + std::string(72, 'b') + "\rbb " + std::string(23, 'c')},
         }) {
        const BoxText box = TitleBox(c.title, c.letterCase);
        EXPECT_EQ(box.left, c.left) << c.title;
        EXPECT_EQ(box.width, c.width) << c.title;
        EXPECT_EQ(box.text, c.text);
    }
}

// The text keeps the field's trailing blanks, but the width counts only the letters: 8 + 10 = 18
// for Birthday, 11 + 10 = 21 for Maintenance.
TEST(EventTexts, TypeBoxKeepsTheWholeFieldAndItsLetters) {
    const BoxText box = TypeBox("Birthday   ");
    EXPECT_EQ(box.width, 18);
    EXPECT_EQ(box.text, " Type: Birthday   ");
    EXPECT_EQ(TypeBox("Maintenance").width, 21);
}

TEST(EventTexts, CountText) {
    EXPECT_EQ(CountText(2, 5), " Event: 2 of 5");
}

TEST(EventTexts, EventBoxSentences) {
    EXPECT_EQ(EventBoxText(0, kSixthOfJanuary1995),
              "\r\r\r\r" + std::string(24, ' ') + "This event happens TODAY!");
    const std::string tomorrow = "This event will occur in 1 day on Friday, January 6, 1995";
    // The indent is a quarter of the room left in 80 columns: this sentence has 57 characters, so
    // (80 - 57) / 4 gives 5 blanks. The TODAY sentence has a fixed indent of 24 and no closing
    // carriage return.
    EXPECT_EQ(EventBoxText(1, kSixthOfJanuary1995),
              "\r\r\r\r" + std::string((80 - tomorrow.size()) / 4, ' ') + tomorrow + "\r");
    const std::string later = "This event will occur in 12 days on Friday, January 6, 1995";
    EXPECT_EQ(EventBoxText(12, kSixthOfJanuary1995),
              "\r\r\r\r" + std::string((80 - later.size()) / 4, ' ') + later + "\r");
}

// An event at a time of day: its title begins with the time, and the sentence names it.
TEST(EventTexts, EventBoxSentencesNameTheTimeOfDay) {
    const std::int32_t eighthOfJanuary1995 = kSixthOfJanuary1995 + 2;
    EXPECT_EQ(EventBoxText(0, kSixthOfJanuary1995, "19:00 Concert"),
              "\r\r\r\r" + std::string(24, ' ') + "This event happens TODAY at 19:00!");
    const std::string later = "This event will occur in 2 days on Sunday, January 8, 1995 at 19:00";
    // Of a range only the start is named. The indent counts the time too: 67 characters leave (80
    // - 67) / 4 = 3 blanks.
    EXPECT_EQ(EventBoxText(2, eighthOfJanuary1995, "19:00-21:30 Concert"),
              "\r\r\r\r" + std::string((80 - later.size()) / 4, ' ') + later + "\r");
    EXPECT_EQ(EventBoxText(0, kSixthOfJanuary1995, "Birthday"),
              "\r\r\r\r" + std::string(24, ' ') + "This event happens TODAY!");
}

// Times are minutes since midnight: 10:30 is 10 * 60 + 30 = 630. A time counts only at the start
// of the title, after blanks at most, and needs two minute digits and a blank with a title behind
// it. A range with a broken end gives no time at all; it does not fall back to its start.
TEST(EventTexts, TimeOfTitle) {
    struct Case {
        const char* title;
        std::optional<TitleTime> time;
    };
    for (const Case& c :
         {Case{"10:30 Dentist", TitleTime{630, std::nullopt}},
          Case{"  9:05 Bus", TitleTime{545, std::nullopt}},
          Case{"19:00-21:30 Concert", TitleTime{1140, 1290}},
          Case{"0:00 Midnight", TitleTime{0, std::nullopt}},
          Case{"23:59 Last", TitleTime{1439, std::nullopt}}, Case{"24:00 Not a time", std::nullopt},
          Case{"10:60 Not a time", std::nullopt}, Case{"10:30", std::nullopt},  // no title after it
          Case{"10:30Dentist", std::nullopt}, Case{"10:3 Dentist", std::nullopt},
          Case{"123:00 Dentist", std::nullopt}, Case{"19:00- Concert", std::nullopt},
          Case{"19:00-21 Concert", std::nullopt}, Case{"Dentist at 10:30", std::nullopt},
          Case{"", std::nullopt}}) {
        EXPECT_EQ(TimeOfTitle(c.title), c.time) << c.title;
    }
    EXPECT_EQ(ClockText(545), "09:05");
}

// Fills the title with blanks to 100 characters, the width it has in the hold file, so the list
// must trim or cut it. Month, day and year stay unset, because the list takes its date from
// dateText.
HeldEvent Record(const std::string& title, int daysUntil, std::int32_t serial) {
    HeldEvent held;
    held.title = title;
    held.title.resize(100, ' ');
    held.daysUntil = static_cast<std::int16_t>(daysUntil);
    held.dateText = NumberText(serial);
    return held;
}

TEST(EventTexts, EventListRows) {
    const std::string longTitle = "A title well beyond thirty-seven characters in length";
    const std::vector<HeldEvent> records = {Record("Dentist", 0, kSixthOfJanuary1995),
                                            Record(longTitle, 1, kSixthOfJanuary1995 + 1),
                                            Record("Rent", 12, kSixthOfJanuary1995 + 12)};
    const std::string v = "\xB3";
    // A full row is 3 + 1 + 38 + 1 + 11 + 1 + 13 = 68 characters. The upper rule fills all 68 and
    // has no carriage return, so the first record follows it directly; the header and the records
    // stop short of the width and end in one. The title column holds a blank and 37 characters.
    const std::string expected =
        "  #" + v + " Events" + std::string(31, ' ') + v + " Due In    " + v + " Event Date\r" +
        "\xC4\xC4\xC4\xC5" + std::string(38, '\xC4') + "\xC5" + std::string(11, '\xC4') + "\xC5" +
        std::string(13, '\xC4') + "  1" + v + " Dentist" + std::string(30, ' ') + v +
        "  Today    " + v + " Fri, Jan 6\r" + "  2" + v + " " + longTitle.substr(0, 37) + v +
        "  1 Day    " + v + " Sat, Jan 7\r" + "  3" + v + " Rent" + std::string(33, ' ') + v +
        "  12 Days  " + v + " Wed, Jan 18\r" + "\xCD\xCD\xCD\xCF" + std::string(38, '\xCD') +
        "\xCF" + std::string(11, '\xCD') + "\xCF" + std::string(13, '\xCD') + "\r";
    EXPECT_EQ(EventListText(records, LetterCase::AsEntered), expected);
}

TEST(EventTexts, EventListRuleFillsTheBoxWidth) {
    const std::string text = EventListText({}, LetterCase::AsEntered);
    const std::size_t headerEnd = text.find('\r');
    // With no records the closing rule comes straight after the upper one. No carriage return
    // parts them, so a rule of another length would shift whatever follows it.
    const std::string rule = text.substr(headerEnd + 1, 68);
    EXPECT_EQ(rule.find_first_not_of("\xC4\xC5"), std::string::npos);
    EXPECT_EQ(text.substr(headerEnd + 1 + 68, 4), "\xCD\xCD\xCD\xCF");
}

TEST(EventTexts, EventListNumbersRowsToTheRight) {
    std::vector<HeldEvent> records(12, Record("x", 3, kSixthOfJanuary1995));
    const std::string text = EventListText(records, LetterCase::AsEntered);
    // Starting the search at the carriage return of the row before pins the number to the first
    // three columns.
    EXPECT_NE(text.find("\r  9\xB3 x"), std::string::npos);
    EXPECT_NE(text.find("\r 10\xB3 x"), std::string::npos);
    EXPECT_NE(text.find("\r 12\xB3 x"), std::string::npos);
}

TEST(EventTexts, EventListInUpperCaseIncludesTheHeader) {
    const std::string text =
        EventListText({Record("Dentist", 2, kSixthOfJanuary1995)}, LetterCase::Upper);
    // These 66 characters are the whole header up to its carriage return: 3 + 1 + 38 + 1 + 11 + 1
    // + 11.
    EXPECT_EQ(text.substr(0, 66),
              "  #\xB3 EVENTS" + std::string(31, ' ') + "\xB3 DUE IN    \xB3 EVENT DATE");
    EXPECT_NE(text.find(" DENTIST"), std::string::npos);
    EXPECT_NE(text.find(" 2 DAYS"), std::string::npos);
    EXPECT_NE(text.find(" FRI, JAN 6"), std::string::npos);
    const std::string lower =
        EventListText({Record("Dentist", 2, kSixthOfJanuary1995)}, LetterCase::Lower);
    EXPECT_EQ(lower.substr(0, 11), "  #\xB3 events");
}

}  // namespace
}  // namespace tallimo::notice
