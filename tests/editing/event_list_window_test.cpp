#include "editing/event_list_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calendar/screen/screen.h"
#include "common/dates.h"
#include "platform/headless/headless_platform.h"
#include "support/event_lines.h"
#include "support/keys.h"
#include "support/screen_text.h"

namespace tallimo::editing {
namespace {

using calendar::InitScreen;
using calendar::ScreenContext;
using test::Key;
using test::Mouse;

EventRecord MakeEvent(int year, int month, int day, std::string title, std::string type = "Holiday",
                      std::string days = "1", std::string notify = "Yearly") {
    return test::EventOf({JulianDayNumber(year, month, day), month, day, year, 0, std::move(title),
                          std::move(type), std::move(days), std::move(notify)});
}

// Events titled "Event 1" .. "Event n", all on 1 January 2026.
std::vector<EventRecord> ManyEvents(int count) {
    std::vector<EventRecord> events;
    for (int i = 1; i <= count; ++i) {
        events.push_back(MakeEvent(2026, 1, 1, "Event " + std::to_string(i)));
    }
    return events;
}

class EventListTest : public ::testing::Test {
  protected:
    void SetUp() override { InitScreen(ctx, platform); }

    // Screen text and attributes with 1-based rows and columns, as the list counts them.
    std::string Text(int row, int first, int last) const {
        return test::from_one::RowText(platform.Screen(), row, first, last - first + 1);
    }
    unsigned char Attribute(int row, int column) const {
        return test::from_one::AttributeAt(platform.Screen(), row, column);
    }
    // The row showing the highlight (black on light grey), 0 when none does.
    int HighlightRow() const {
        for (int row = 2; row <= 24; ++row) {
            if (Text(row, 1, 1) == "║" && Attribute(row, 10) == 0x70) {
                return row;
            }
        }
        return 0;
    }
    // The title shown on a list row.
    std::string TitleOnRow(int row) const { return Text(row, 20, 29); }
    int EndClicks() const {
        return static_cast<int>(std::count_if(
            platform.Tones().begin(), platform.Tones().end(),
            [](const HeadlessPlatform::ToneRecord& tone) { return tone.frequencyHz == 2600; }));
    }
    // Runs the list until it waits for input the script does not hold.
    void RunUntilIdle(const std::vector<EventRecord>& events) {
        EXPECT_THROW(EventList(ctx, events), ScriptExhausted)
            << test::ScreenDump(platform.Screen());
    }

    mutable HeadlessPlatform platform;
    ScreenContext ctx;
};

TEST(EventListLine, ColumnsOfOneEvent) {
    const EventRecord record = MakeEvent(1995, 1, 5, "New Year party", "Occasion", "7", "Once");
    const std::string line = EventListLine(record);
    EXPECT_EQ(line.substr(0, 15), "Thu. Jan 5  '95");
    EXPECT_EQ(line.substr(15, 2), " \xB3");
    EXPECT_EQ(line.substr(17, 35), "New Year party                    \xB3");
    EXPECT_EQ(line.substr(52, 12), "Occasion   \xB3");
    EXPECT_EQ(line.substr(64, 5), "7   \xB3");
    EXPECT_EQ(line.substr(69, 9), "Once     ");
    EXPECT_EQ(line.substr(78), " " + std::to_string(JulianDayNumber(1995, 1, 5)));
}

TEST(EventListLine, LongPiecesAreCutToTheirColumns) {
    const EventRecord record =
        MakeEvent(2026, 10, 25, std::string(33, 'T'), "Anniversary!", "12345", "Fortnightly");
    const std::string line = EventListLine(record);
    EXPECT_EQ(line.substr(0, 15), "Sun. Oct 25 '26");
    EXPECT_EQ(line.substr(17, 34), std::string(32, 'T') + "..");
    EXPECT_EQ(line.substr(52, 11), "Anniversary");
    EXPECT_EQ(line.substr(64, 4), "1234");
    EXPECT_EQ(line.substr(69, 9), "Fortnight");
}

TEST(EventListLine, WeekdayComesFromTheFullYear) {
    // A two-digit year read in 1950-2049 would make 1 January 1900 a Saturday (as in 2000).
    EXPECT_EQ(EventListLine(MakeEvent(1900, 1, 1, "x")).substr(0, 15), "Mon. Jan 1  '00");
    EXPECT_EQ(EventListLine(MakeEvent(2100, 1, 1, "x")).substr(0, 15), "Fri. Jan 1  '00");
}

TEST_F(EventListTest, FrameRowsFollowTheNumberOfEvents) {
    struct Case {
        int events;
        int frameTop;
        int frameBottom;
        int visible;
    };
    for (const Case c :
         {Case{1, 10, 14, 1}, Case{18, 2, 23, 18}, Case{19, 2, 24, 19}, Case{40, 2, 24, 19}}) {
        SCOPED_TRACE(c.events);
        RunUntilIdle(ManyEvents(c.events));
        EXPECT_EQ(Text(c.frameTop, 1, 1), "╔");
        EXPECT_EQ(Text(c.frameTop, 80, 80), "╗");
        EXPECT_EQ(Text(c.frameBottom, 1, 1), "╚");
        EXPECT_EQ(Text(c.frameTop + 1, 3, 19), "Start Date      │");
        EXPECT_EQ(Text(c.frameTop + 2, 3, 20), "────────────────┼─");
        EXPECT_EQ(HighlightRow(), c.frameTop + 3);
        EXPECT_EQ(TitleOnRow(c.frameTop + 3), "Event 1   ");
        EXPECT_EQ(TitleOnRow(c.frameTop + 2 + c.visible),
                  ("Event " + std::to_string(c.visible) + "   ").substr(0, 10));
        EXPECT_EQ(Attribute(c.frameTop + 4, 1), 0x3E);  // yellow on cyan
    }
}

TEST_F(EventListTest, KeyLineHeaderAndRule) {
    RunUntilIdle(ManyEvents(1));
    EXPECT_EQ(Text(25, 1, 80),
              " ◄┘=Choose Event    [Esc]=Exit    Move Commands: ↓ ↑ [PgDn] [PgUp] [Home] [End] ");
    EXPECT_EQ(Attribute(25, 1), 0x1F);
    EXPECT_EQ(Text(11, 3, 77),
              "Start Date      │Events                            │Type       │Days│Notify");
    EXPECT_EQ(Text(12, 3, 77),
              "────────────────┼──────────────────────────────────┼───────────┼────┼──────");
}

TEST_F(EventListTest, PageDownTwiceWithFortyEvents) {
    platform.PushKey(Key::PageDown());
    RunUntilIdle(ManyEvents(40));
    EXPECT_EQ(HighlightRow(), 23);
    EXPECT_EQ(TitleOnRow(23), "Event 19  ");
    EXPECT_EQ(TitleOnRow(5), "Event 1   ");

    platform.PushKey(Key::PageDown());
    platform.PushKey(Key::PageDown());
    RunUntilIdle(ManyEvents(40));
    EXPECT_EQ(HighlightRow(), 23);
    EXPECT_EQ(TitleOnRow(23), "Event 37  ");
    EXPECT_EQ(TitleOnRow(5), "Event 19  ");
    EXPECT_EQ(EndClicks(), 0);
}

TEST_F(EventListTest, EitherEndClicksOnceAndKeepsTheHighlight) {
    platform.PushKey(Key::Home());
    RunUntilIdle(ManyEvents(5));
    EXPECT_EQ(EndClicks(), 1);
    EXPECT_EQ(TitleOnRow(HighlightRow()), "Event 1   ");

    platform.ClearTones();
    platform.PushKey(Key::End());
    platform.PushKey(Key::End());
    RunUntilIdle(ManyEvents(5));
    EXPECT_EQ(EndClicks(), 1);
    EXPECT_EQ(TitleOnRow(HighlightRow()), "Event 5   ");

    platform.ClearTones();
    // A page of five lines is four steps: from line 1 to the last line, without a click.
    platform.PushKey(Key::PageDown());
    RunUntilIdle(ManyEvents(5));
    EXPECT_EQ(EndClicks(), 0);
    EXPECT_EQ(TitleOnRow(HighlightRow()), "Event 5   ");
}

TEST_F(EventListTest, ChoosingReturnsTheStartDate) {
    const std::vector<EventRecord> events = {MakeEvent(1994, 10, 25, "first"),
                                             MakeEvent(1995, 1, 5, "second")};
    platform.PushKey(Key::Down());
    platform.PushKey(Key::Enter());
    EXPECT_EQ(EventList(ctx, events), "01-05-1995");
    // The table is blanked and the desktop with its title bar painted again.
    EXPECT_EQ(Text(12, 1, 3), "▒▒▒");
    EXPECT_EQ(Attribute(1, 1), 0x5F);

    platform.PushKey(Key::Esc());
    EXPECT_EQ(EventList(ctx, events), "");
}

TEST_F(EventListTest, NoEventsReturnsAtOnce) {
    EXPECT_EQ(EventList(ctx, {}), "");
    EXPECT_TRUE(platform.ScriptEmpty());
}

TEST_F(EventListTest, PointerMotionStepsAndButtonsChooseOrLeave) {
    const std::vector<EventRecord> events = {MakeEvent(2026, 3, 1, "a"), MakeEvent(2026, 3, 2, "b"),
                                             MakeEvent(2026, 3, 3, "c")};
    // Motion down by three rows is one step; the left button then chooses line 2.
    platform.PushPause();
    platform.PushMouse(Mouse::Move(3, 40));
    platform.PushPause();
    platform.PushMouse(Mouse::Press(3, 40));
    platform.PushMouse(Mouse::Release(3, 40));
    EXPECT_EQ(EventList(ctx, events), "03-02-2026");

    platform.PushPause();
    platform.PushMouse(Mouse::Press(10, 10, kButtonRight));
    platform.PushMouse(Mouse::Release(10, 10, kButtonRight));
    EXPECT_EQ(EventList(ctx, events), "");
}

// The wheel moves the highlight a line a notch, scrolling at the ends of the view, with the
// end click past either end of the list; it never chooses.
TEST_F(EventListTest, TheWheelMovesTheHighlight) {
    platform.PushPause();
    platform.PushWheel(12, 30, 3);
    platform.PushPause();
    RunUntilIdle(ManyEvents(40));
    EXPECT_EQ(HighlightRow(), 8);
    EXPECT_EQ(TitleOnRow(8), "Event 4   ");

    platform.PushPause();
    platform.PushWheel(12, 30, 22);  // past the last visible row: the view scrolls
    platform.PushPause();
    RunUntilIdle(ManyEvents(40));
    EXPECT_EQ(HighlightRow(), 23);
    EXPECT_EQ(TitleOnRow(23), "Event 23  ");

    platform.PushPause();
    platform.PushWheel(12, 30, -2);  // before the first line: a click a notch
    platform.PushPause();
    RunUntilIdle(ManyEvents(3));
    EXPECT_EQ(EndClicks(), 2);
    EXPECT_EQ(TitleOnRow(HighlightRow()), "Event 1   ");
}

// "/" searches the titles from the line after the highlight, without regard to letter case
// or accents (the accented CP437 letters too); Enter keeps the highlight there and n and N go on to
// the next and previous match; Esc leaves the search with the highlight where it was. The result is
// the date of the line that Enter then chooses.
TEST_F(EventListTest, SearchingTheTitles) {
    const std::vector<EventRecord> events = {
        MakeEvent(2026, 1, 1, "New Year"),
        MakeEvent(2026, 5, 30, "Rent"),
        MakeEvent(2026, 2, 14,
                  ""
                  "rzte Treffen"),  // Ärzte, with a capital A umlaut
        MakeEvent(2026, 6, 1, "Car rental"),
        MakeEvent(2026, 7, 4, "Fireworks"),
        MakeEvent(2026, 8, 30, "RENT again"),
    };
    struct Case {
        const char* name;
        std::string typed;  // each byte a key; \r Enter, \x1B Esc, \b Backspace
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"first match after the highlight", "/rEnt\r\r", "05-30-2026"},
        {"n goes on to the next match", "/rent\rn\r", "06-01-2026"},
        {"n wraps around", "/rent\rnnn\r", "05-30-2026"},
        {"N goes back, around the start", "/rent\rN\r", "08-30-2026"},
        {"a CP437 letter in the other case", "/\x84rz\r\r", "02-14-2026"},
        {"a plain letter finds the accented one", "/arzte\r\r", "02-14-2026"},
        {"Esc leaves the highlight where it was", "/fire\x1B\r", "01-01-2026"},
        {"Backspace takes a letter back", "/rex\b\r\r", "05-30-2026"},
        {"the list's keys keep their meaning after a search", "/fire\r\x01\r", "08-30-2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char character : c.typed) {
            if (character == '\x01') {
                platform.PushKey(Key::Down());
            } else {
                platform.PushKey(KeyForCharacter(static_cast<unsigned char>(character)));
            }
        }
        EXPECT_EQ(EventList(ctx, events), c.expected);
    }
}

TEST_F(EventListTest, TheSearchLineTakesRowTwentyFiveAndANoMatchBeeps) {
    std::vector<EventRecord> events = ManyEvents(30);
    events[25].title = "Dentist";
    platform.PushText("/den");
    RunUntilIdle(events);
    EXPECT_EQ(Text(25, 1, 6), " /den ");
    EXPECT_EQ(Attribute(25, 3), 0x1F);
    // Line 26 lies below the view: it scrolled into the last row.
    EXPECT_EQ(HighlightRow(), 23);
    EXPECT_EQ(TitleOnRow(23), "Dentist   ");

    platform.ClearTones();
    platform.PushText("/zzz");
    RunUntilIdle(events);
    EXPECT_EQ(platform.Tones().size(), 3u);  // one for each letter that finds nothing
    EXPECT_EQ(HighlightRow(), 5);

    platform.PushText("/den");
    platform.PushKey(Key::Enter());
    RunUntilIdle(events);
    EXPECT_EQ(Text(25, 2, 16), "◄┘=Choose Event");  // the key line is back
}

// A click on a line chooses that line, wherever the highlight is; the list returns only
// once the button is up again, so the click cannot reach the month view under the list.
TEST_F(EventListTest, AClickOnALineChoosesThatLineAndEndsWithTheButtonUp) {
    struct Case {
        const char* name;
        int events;
        std::vector<KeyEvent> keys;  // before the click
        int row;                     // 1-based
        std::string expected;
    };
    std::vector<EventRecord> three = {MakeEvent(2026, 3, 1, "a"), MakeEvent(2026, 5, 30, "Rent"),
                                      MakeEvent(2026, 3, 3, "c")};
    std::vector<EventRecord> forty;
    for (int i = 1; i <= 40; ++i) {
        forty.push_back(MakeEvent(2000 + i, 1, 1, "Event " + std::to_string(i)));
    }
    for (const Case& c : {
             Case{"second of three", 3, {}, 13, "05-30-2026"},
             Case{"highlight below", 3, {Key::Down(), Key::Down()}, 13, "05-30-2026"},
             // Two pages down the view starts at line 19: its top row is line 19.
             Case{"scrolled", 40, {Key::PageDown(), Key::PageDown()}, 5, "01-01-2019"},
         }) {
        SCOPED_TRACE(c.name);
        for (const KeyEvent& key : c.keys) {
            platform.PushKey(key);
        }
        platform.PushPause();
        platform.PushMouse(Mouse::Press(c.row - 1, 30));
        platform.PushPause(3);
        platform.PushMouse(Mouse::Release(c.row - 1, 30));
        EXPECT_EQ(EventList(ctx, c.events == 3 ? three : forty), c.expected);
        EXPECT_TRUE(platform.ScriptEmpty());
        EXPECT_EQ(platform.Pointer().buttons, 0);
    }
}

TEST_F(EventListTest, ARightClickThatLeavesEndsWithTheButtonUp) {
    platform.PushPause();
    platform.PushMouse(Mouse::Press(12, 30, kButtonRight));
    platform.PushPause(2);
    platform.PushMouse(Mouse::Release(12, 30, kButtonRight));
    EXPECT_EQ(EventList(ctx, ManyEvents(3)), "");
    EXPECT_TRUE(platform.ScriptEmpty());
}

}  // namespace
}  // namespace tallimo::editing
