/*
 * Runs the program against event files and a set clock and checks the main window that shows
 * today's events, one at a time or as a list. Each test writes settings, events and the time
 * first, because the run reads them at its start, then plays clicks and keys and compares control
 * properties, screen cells and recorded tones. Control texts hold raw line bytes and carriage
 * returns, while screen rows show the same lines as Unicode characters, so the two kinds of check
 * use different literals. Except where a test sets another clock, today is December 22, 2026.
 */
#include <gtest/gtest.h>

#include "notice_fixture.h"

namespace tallimo::notice::test {
namespace {

using Tone = HeadlessPlatform::ToneRecord;
using TodaysEvents = NoticeTest;

// Screen text of columns first..last of a row: ASCII where the window shows ASCII.
std::string Cells(TextScreen& screen, int row, int first, int last) {
    return tallimo::test::RowText(screen, row, first, last);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix simply compares unequal, so a short row fails the check
    // without reading past its end.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The event box's text lines on the screen: the box lies at interior row 1, column 4, so
// its first text line is screen row 3 from screen column 6.
std::string EventBoxLine(TextScreen& screen, int line) {
    // Both ends are included, so columns 6 to 73 give 68 cells, the full width of the list's
    // rules.
    return Cells(screen, 3 + line, 6, 6 + 67);
}

TEST_F(TodaysEvents, OneEventDisablesNextAndPreviousAndListsOneRow) {
    // The number after the title goes with the date in these tests: 1 for an event today, 2 for
    // tomorrow, 3 for the day after.
    WriteEvents({EventLine(12, 22, 2026, "Dentist", "1", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    // With a single record the first event is also the last, so there is nowhere to step in either
    // direction.
    EXPECT_FALSE(SetUpWindow().CmdNext.Enabled);
    EXPECT_FALSE(SetUpWindow().CmdPrevious.Enabled);
    EXPECT_EQ(SetUpWindow().CmdOptions.Caption, "&List");
    EXPECT_EQ(SetUpWindow().TxtNumberOfEvents.Text(), " Event: 1 of 1");
    EXPECT_EQ(SetUpWindow().TxtEventType.Text(), " Type: Birthday   ");
    EXPECT_EQ(SetUpWindow().TxtEventType.Width, 18);

    // The caption names the mode a press would switch to: it reads List while one event is shown
    // and Single while the list is up.
    SetUpWindow().CmdOptions.Press();
    ASSERT_EQ(Continue(), Ending::Waiting);
    EXPECT_EQ(SetUpWindow().CmdOptions.Caption, "&Single");
    EXPECT_FALSE(SetUpWindow().TxtEventTitle.Visible);
    EXPECT_TRUE(StartsWith(EventBoxLine(Screen(), 0), "  #\u2502 Events")) << Dump();
    EXPECT_TRUE(StartsWith(EventBoxLine(Screen(), 2), "  1\u2502 Dentist ")) << Dump();
    EXPECT_TRUE(StartsWith(EventBoxLine(Screen(), 3), "\u2550\u2550\u2550\u2567\u2550")) << Dump();
}

TEST_F(TodaysEvents, AnEventDueTodayReadsTodayAndSoundsTwoTones) {
    options_.settings.ChkSoundTodayEvent = 1;
    WriteEvents({EventLine(12, 22, 2026, "Dentist", "1", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    // The box has 68 text columns: 24 blanks, the 25 characters of the sentence, and 19 blanks to
    // fill the row.
    EXPECT_EQ(EventBoxLine(Screen(), 4),
              std::string(24, ' ') + "This event happens TODAY!" + std::string(68 - 24 - 25, ' '))
        << Dump();
    // No other sound setting is changed here, so the check box alone is enough to get both tones,
    // in this order.
    EXPECT_EQ(platform_.Tones(), (std::vector<Tone>{{2000, 3, false}, {500, 4, false}}));
}

// Titles longer than the interior get two lines of the title box; a word longer than a line
// is cut at the box's width instead of being pushed onto a line nobody sees.
TEST_F(TodaysEvents, ALongTitleShowsWholeOnTwoLinesAboveTheSentence) {
    const std::string url = "https://example.org/" + std::string(80, 'u');
    std::string words;
    // Each turn adds six characters, so 16 words reach 96 and dropping the last blank leaves 95.
    // With two leading blanks that is 97, more than the 76 columns of one line.
    while (words.size() < 96) {
        words += "word" + std::to_string(words.size() % 10) + " ";
    }
    words.pop_back();
    for (const std::string& title : {url, words}) {
        SCOPED_TRACE(title);
        WriteEvents({EventLine(12, 22, 2026, title, "1", "Once")});
        // The second title needs a platform with no leftover screen or input. Replacing it also
        // drops the clock, so the time must be set again, to the event's own date, or the sentence
        // would not say TODAY.
        platform_ = HeadlessPlatform();
        platform_.SetNow({2026, 12, 22, 9, 5, 0});
        ASSERT_EQ(Run(), Ending::Waiting);
        std::string shown;
        for (int row = 4; row <= 5; ++row) {
            std::string line = Cells(Screen(), row, 2, 77);
            // Trailing blanks go, and one blank is put back after the first row for the one lost
            // at a break. An empty row is handled as well, since npos + 1 wraps to 0 and erases it
            // all.
            shown += line.erase(line.find_last_not_of(' ') + 1) + (row == 4 ? " " : "");
        }
        // Every word, in order (a line broken at a blank loses only that blank).
        std::string expected = "  " + title;
        if (title == url) {
            // The address has no blank to break at: the first row holds two blanks and 74 of its
            // 100 characters, and the blank added after those 76 has to come out again.
            shown.erase(76, 1);
        }
        EXPECT_EQ(shown, expected) << Dump();
        // Two text lines and two border rows. The box then covers screen rows 3 to 6, and the
        // sentence follows on row 7.
        EXPECT_EQ(SetUpWindow().TxtEventTitle.Height, 4);
        EXPECT_NE(EventBoxLine(Screen(), 4).find("This event happens TODAY!"), std::string::npos)
            << Dump();
    }
}

TEST_F(TodaysEvents, AnEventDueTodayIsSilentWithoutTheOption) {
    WriteEvents({EventLine(12, 22, 2026, "Dentist", "1", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_TRUE(platform_.Tones().empty());
}

TEST_F(TodaysEvents, TomorrowsSentenceAndItsListRow) {
    WriteEvents({EventLine(12, 23, 2026, "Dentist", "2", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    const std::string sentence = "This event will occur in 1 day on Wednesday, December 23, 2026";
    // The sentence has 62 characters, so the indent is 18 / 4 = 4 blanks, and the 66 columns still
    // fit the box's 68.
    EXPECT_EQ(SetUpWindow().TxtDisplayEvent.Text(),
              "\r\r\r\r" + std::string((80 - sentence.size()) / 4, ' ') + sentence + "\r");
    EXPECT_NE(EventBoxLine(Screen(), 4).find(sentence), std::string::npos) << Dump();
    SetUpWindow().CmdOptions.Press();
    ASSERT_EQ(Continue(), Ending::Waiting);
    EXPECT_NE(EventBoxLine(Screen(), 2).find("\u2502  1 Day    \u2502 Wed, Dec 23"),
              std::string::npos)
        << Dump();
}

TEST_F(TodaysEvents, AFortyCharacterTitleIsCentredInABoxFortySixWide) {
    const std::string title(40, 'T');
    WriteEvents({EventLine(12, 22, 2026, title, "1", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_EQ(SetUpWindow().TxtEventTitle.Left, 16);
    EXPECT_EQ(SetUpWindow().TxtEventTitle.Width, 46);
    // Interior row 2 is the box's border; its text row is screen row 4, from column 18.
    EXPECT_EQ(Cells(Screen(), 4, 18, 18 + 41), "  " + title) << Dump();
}

TEST_F(TodaysEvents, UpperCaseListHeaderWhileTheDateLineKeepsItsLetters) {
    // Both values are written because the old choice is not cleared by setting the new one; only a
    // click on the form does that.
    options_.settings.OptAsEntered = 0;
    options_.settings.OptUpperCase = -1;
    options_.settings.ChkDisplayDate = 1;
    WriteEvents({EventLine(12, 23, 2026, "Dentist", "2", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_EQ(SetUpWindow().TxtEventTitle.Text(), "  DENTIST");
    // The letter case reaches the title and the list, but neither the type box nor the date line
    // further down.
    EXPECT_EQ(SetUpWindow().TxtEventType.Text(), " Type: Birthday   ");
    SetUpWindow().CmdOptions.Press();
    ASSERT_EQ(Continue(), Ending::Waiting);
    const std::string header = EventBoxLine(Screen(), 0);
    EXPECT_NE(header.find("EVENTS"), std::string::npos) << Dump();
    EXPECT_NE(header.find("DUE IN"), std::string::npos);
    EXPECT_NE(header.find("EVENT DATE"), std::string::npos);
    EXPECT_NE(EventBoxLine(Screen(), 2).find("DENTIST"), std::string::npos);
    // The date line shows the clock's day, December 22, not the event's day, which is the 23rd.
    EXPECT_EQ(SetUpWindow().TxtDisplayDate.Text(), " Tuesday, December  22, 2026");
    EXPECT_TRUE(SetUpWindow().TxtDisplayDate.Visible);
    EXPECT_TRUE(OnScreen("Tuesday, December  22, 2026"));
}

TEST_F(TodaysEvents, ListCutsTitlesToThirtySevenAndNumbersRowsToTheRight) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 10; ++i) {
        lines.push_back(
            EventLine(12, 23, 2026,
                      "Event number " + std::to_string(i) + " with a title longer than the column",
                      "2", "Once"));
    }
    WriteEvents(lines);
    ASSERT_EQ(Run(), Ending::Waiting);
    SetUpWindow().CmdOptions.Press();
    ASSERT_EQ(Continue(), Ending::Waiting);
    const std::string& text = SetUpWindow().TxtDisplayEvent.Text();
    // Exactly 37 characters survive: with the one-digit number the cut leaves "th", and the extra
    // digit of record 10 costs one more letter.
    EXPECT_NE(text.find("\r  9\xB3 Event number 9 with a title longer th\xB3"), std::string::npos);
    EXPECT_NE(text.find("\r 10\xB3 Event number 10 with a title longer t\xB3"), std::string::npos);
    // Record 1 follows the rule with no carriage return before it, so it is checked on the screen
    // instead.
    EXPECT_TRUE(StartsWith(EventBoxLine(Screen(), 2),
                           "  1\u2502 Event number 1 with a title longer th\u2502"))
        << Dump();
}

TEST_F(TodaysEvents, NextOntoTheLastEventSoundsAndMovesTheFocusToPrevious) {
    // Sound Off and Sound On are stored apart, so turning the tones on means changing both.
    options_.settings.OptSoundOff = 0;
    options_.settings.OptSoundOn = -1;
    WriteEvents({EventLine(12, 22, 2026, "One", "1", "Once"),
                 EventLine(12, 23, 2026, "Two", "2", "Once"),
                 EventLine(12, 24, 2026, "Three", "3", "Once")});
    Build();
    Click(SetUpWindow().CmdNext);
    ASSERT_EQ(Start(), Ending::Waiting);
    EXPECT_EQ(SetUpWindow().TxtNumberOfEvents.Text(), " Event: 2 of 3");
    EXPECT_TRUE(SetUpWindow().CmdPrevious.Enabled);
    // Neither the first event at the start nor the step onto the middle one makes a sound; only a
    // step that arrives at an end does.
    EXPECT_TRUE(platform_.Tones().empty());
    Click(SetUpWindow().CmdNext);
    ASSERT_EQ(Continue(), Ending::Waiting);
    EXPECT_EQ(SetUpWindow().TxtNumberOfEvents.Text(), " Event: 3 of 3");
    EXPECT_EQ(SetUpWindow().TxtEventTitle.Text(), "  Three");
    EXPECT_EQ(platform_.Tones(), (std::vector<Tone>{{1900, 1, false}}));
    EXPECT_FALSE(SetUpWindow().CmdNext.Enabled);
    // Next was just disabled and cannot keep the focus, so it passes to the button that still
    // works.
    EXPECT_EQ(SetUpWindow().form.ActiveControl(), &SetUpWindow().CmdPrevious);

    // Without this the tone from the last event would still be in the record and hide how many the
    // way back makes.
    platform_.ClearTones();
    Click(SetUpWindow().CmdPrevious);
    Click(SetUpWindow().CmdPrevious);
    ASSERT_EQ(Continue(), Ending::Waiting);
    EXPECT_EQ(SetUpWindow().TxtNumberOfEvents.Text(), " Event: 1 of 3");
    // Two steps back give one tone, for arriving at event 1. The focus then goes the other way, to
    // Next.
    EXPECT_EQ(platform_.Tones(), (std::vector<Tone>{{1900, 1, false}}));
    EXPECT_FALSE(SetUpWindow().CmdPrevious.Enabled);
    EXPECT_EQ(SetUpWindow().form.ActiveControl(), &SetUpWindow().CmdNext);
}

TEST_F(TodaysEvents, SwitchingBackToSingleShowsRecordOne) {
    WriteEvents(
        {EventLine(12, 22, 2026, "One", "1", "Once"), EventLine(12, 23, 2026, "Two", "2", "Once")});
    Build();
    // Leaves the first event on purpose: the trip through the list must drop this position. A trip
    // through the Options window keeps it.
    Click(SetUpWindow().CmdNext);
    Click(SetUpWindow().CmdOptions);
    Click(SetUpWindow().CmdOptions);
    ASSERT_EQ(Start(), Ending::Waiting);
    EXPECT_EQ(SetUpWindow().CmdOptions.Caption, "&List");
    EXPECT_EQ(SetUpWindow().TxtNumberOfEvents.Text(), " Event: 1 of 2");
    EXPECT_TRUE(SetUpWindow().TxtEventTitle.Visible);
    EXPECT_TRUE(SetUpWindow().CmdNext.Enabled);
    EXPECT_FALSE(SetUpWindow().CmdPrevious.Enabled);
    EXPECT_EQ(SetUpWindow().form.ActiveControl(), &SetUpWindow().CmdOptions);
}

TEST_F(TodaysEvents, AClickIntoTheEventBoxSoundsAndExplains) {
    WriteEvents({EventLine(12, 22, 2026, "Dentist", "1", "Once")});
    Build();
    // Interior row 10 of the event box lies below the boxes on top of it.
    platform_.PushClick(11, 40);
    ASSERT_EQ(Start(), Ending::Waiting);
    EXPECT_EQ(platform_.Tones(), (std::vector<Tone>{{2000, 0.1, false}}));
    EXPECT_TRUE(OnScreen("To edit event, select the [Calendar] Button")) << Dump();
}

TEST_F(TodaysEvents, AfterTheExplanationTheFocusIsOnCalendar) {
    WriteEvents({EventLine(12, 22, 2026, "Dentist", "1", "Once")});
    Build();
    platform_.PushClick(11, 40);
    // Queued behind the click, so the key reaches the explanation and closes it. The focus then
    // lands on Calendar, the button it points to.
    platform_.PushKey(Key::Enter());
    ASSERT_EQ(Start(), Ending::Waiting);
    EXPECT_FALSE(OnScreen("To edit event, select the [Calendar] Button")) << Dump();
    EXPECT_EQ(SetUpWindow().form.ActiveControl(), &SetUpWindow().CmdCalendar);
}

TEST_F(TodaysEvents, TheBoxesOnTopPassTheFocusOn) {
    WriteEvents({EventLine(12, 22, 2026, "Dentist", "1", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    SetUpWindow().TxtEventType.SetFocus();
    EXPECT_EQ(SetUpWindow().form.ActiveControl(), &SetUpWindow().CmdCalendar);
    // Takes the focus away from Calendar first; otherwise the last check would pass even if the
    // title box passed nothing on.
    SetUpWindow().CmdHelp.SetFocus();
    SetUpWindow().TxtEventTitle.SetFocus();
    EXPECT_EQ(SetUpWindow().form.ActiveControl(), &SetUpWindow().CmdCalendar);
}

TEST_F(TodaysEvents, HelpOpensOverTheWindowAndLeavesItAsItWas) {
    WriteEvents({EventLine(12, 22, 2026, "Dentist", "1", "Once")});
    WriteHelp();
    Build();
    Click(SetUpWindow().CmdHelp);
    ASSERT_EQ(Start(), Ending::Waiting);
    EXPECT_TRUE(HelpShown());
    EXPECT_TRUE(SetUpWindow().form.IsVisible());
    EXPECT_TRUE(OnScreen("Help: Contents")) << Dump();
    // Alt+H is the window's own access key: the viewer comes back after Quit.
    for (const KeyEvent& key : {Key::Alt('q'), Key::Alt('h'), Key::Esc()}) {
        platform_.PushKey(key);
    }
    ASSERT_EQ(Continue(), Ending::Waiting);
    EXPECT_FALSE(HelpShown());
    EXPECT_TRUE(SetUpWindow().form.IsVisible());
    EXPECT_EQ(Program().app.ActiveForm(), &SetUpWindow().form);
    // The color belongs to the whole application, not to one form, so it is checked again once the
    // viewer is gone.
    EXPECT_EQ(Program().app.AccessKeyColor, 15);
    EXPECT_TRUE(OnScreen("Dentist")) << Dump();
}

TEST_F(TodaysEvents, TabOrder) {
    // Two events keep Next enabled; with only one it would be greyed and drop out of the order.
    WriteEvents(
        {EventLine(12, 22, 2026, "One", "1", "Once"), EventLine(12, 23, 2026, "Two", "2", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    FrmSetUp& window = SetUpWindow();
    // Previous is disabled at the start, so Tab passes over it.
    const std::vector<forms::Control*> expected = {
        &window.CmdOK,      &window.CmdCalendar, &window.CmdOptionsButton,
        &window.CmdOptions, &window.CmdHelp,     &window.CmdNext};
    // Next has the focus at the start, so the six Tabs below go once around and end on it.
    ASSERT_EQ(window.form.ActiveControl(), &window.CmdNext);
    for (forms::Control* control : expected) {
        platform_.PushKey(Key::Tab());
        ASSERT_EQ(Continue(), Ending::Waiting);
        EXPECT_EQ(window.form.ActiveControl(), control) << control->Name();
    }
}

// One form of the date line. The long format flag is stored as the button value, -1 or 0, the time
// flag as a check box value, 1 or 0, and the text leaves out the blank that the box puts in front.
struct DateLineCase {
    std::string name;
    int longFormat;
    int showTime;
    std::string text;
    int left;
};

// Lets the test framework print a failing case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const DateLineCase& c) {
    return os << c.name;
}

// TEST_P needs both bases: the fixture to run the program and the interface that supplies
// GetParam.
class DateLine : public NoticeTest, public ::testing::WithParamInterface<DateLineCase> {};

TEST_P(DateLine, OnTheSixthOfJanuary1995) {
    const DateLineCase& c = GetParam();
    platform_.SetNow({1995, 1, 6, 9, 5, 0});
    options_.settings.ChkDisplayDate = 1;
    options_.settings.OptLongFormat = c.longFormat;
    // The short format is always the opposite of the long one, so a case cannot choose both or
    // neither.
    options_.settings.OptShortFormat = c.longFormat ? 0 : -1;
    options_.settings.ChkDisplayTime = c.showTime;
    ASSERT_EQ(Run(), Ending::Waiting);
    FrmSetUp& window = SetUpWindow();
    EXPECT_EQ(window.TxtDisplayDate.Text(), " " + c.text);
    EXPECT_EQ(window.TxtDisplayDate.Left, c.left);
    // For the long form, 24 characters give a width of 28 at column 30, with the label at 17. The
    // label keeps its distance of 13 however long the date is.
    EXPECT_EQ(window.TxtDisplayDate.Width, static_cast<int>(c.text.size()) + 4);
    EXPECT_EQ(window.Label1.Left, c.left - 13);
    EXPECT_TRUE(window.Label1.Visible);
    EXPECT_TRUE(OnScreen(c.text)) << Dump();
    EXPECT_TRUE(OnScreen("Today is:")) << Dump();
}

// The case name becomes the end of the test's name, so it must be unique and made of letters and
// digits, without blanks.
INSTANTIATE_TEST_SUITE_P(
    Forms, DateLine,
    ::testing::Values(DateLineCase{"Long", -1, 0, "Friday, January  6, 1995", 30},
                      DateLineCase{"Short", 0, 0, "Fri, Jan. 6, 1995", 34},
                      DateLineCase{"ShortWithTime", 0, 1, "Fri, Jan. 6, 1995 - 9:05 am", 29}),
    [](const ::testing::TestParamInfo<DateLineCase>& testInfo) { return testInfo.param.name; });

TEST_F(TodaysEvents, WithoutDisplayDateTheDateLineIsHidden) {
    // No event is written here, and the run still gets as far as waiting for input.
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_FALSE(SetUpWindow().Label1.Visible);
    EXPECT_FALSE(SetUpWindow().TxtDisplayDate.Visible);
    EXPECT_FALSE(OnScreen("Today is:"));
}

TEST_F(TodaysEvents, WindowFrame) {
    WriteEvents({EventLine(12, 22, 2026, "Dentist", "1", "Once")});
    ASSERT_EQ(Run(), Ending::Waiting);
    EXPECT_NE(Row(0).find("Tallimo System 2.0"), std::string::npos) << Dump();
    // Blue on white inside the window.
    EXPECT_EQ(tallimo::test::AttributeAt(Screen(), 23, 40) & 0x7F, 0x71);
}

}  // namespace
}  // namespace tallimo::notice::test
