// The help window and its dialog on the headless platform: registration and its messages,
// the page, scrolling, links, the back stack and history, Search, History and Copy, and
// how the viewer ends by kind of run.

#include "help/help_viewer.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/application.h"
#include "platform/headless/headless_platform.h"
#include "platform/program_exit.h"
#include "support/keys.h"
#include "support/screen_text.h"
#include "support/temp_directory.h"

namespace tallimo::help {
namespace {

using test::Key;

// "<" and ">" stand for the link markers.
std::string Marked(std::string text) {
    // One byte replaces one byte, so columns counted in the readable text stay right on the
    // screen.
    for (char& c : text) {
        if (c == '<') {
            c = '\x11';
        } else if (c == '>') {
            c = '\x10';
        }
    }
    return text;
}

// Gives one topic as file bytes: the marker line, the name line and the text, each closed by CR
// LF. Results can be joined to form a whole file. Only the text lines have their link markers
// converted; an empty list gives a topic that is just a name.
std::string Topic(const std::string& name, const std::vector<std::string>& lines) {
    std::string bytes = ".TOPIC:\r\n" + name + "\r\n";
    for (const std::string& line : lines) {
        bytes += Marked(line) + "\r\n";
    }
    return bytes;
}

// The numbers start at 1 like the viewer's top line, so the text in the first row tells directly
// how far the page is scrolled.
std::vector<std::string> Numbered(int count, const std::string& stem = "line ") {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        lines.push_back(stem + std::to_string(i));
    }
    return lines;
}

// Counts the entries of the process's descriptor directory. The figure includes "." and "..", and
// the descriptor opened for the reading itself, so it means something only when compared with
// another call's result. It is 0 if the directory cannot be opened.
int OpenDescriptors() {
    int count = 0;
    if (DIR* directory = ::opendir("/proc/self/fd")) {
        while (::readdir(directory) != nullptr) {
            ++count;
        }
        ::closedir(directory);
    }
    return count;
}

// Gives each test a viewer on a headless screen with its own help directory. Input is queued first
// and takes effect in Run, or inside a call that opens a message box; afterwards the tests look at
// the viewer's state and at the drawn screen.
class HelpViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The flag is read at the time of the call, so a test can change the kind of run between
        // two starts of the same viewer.
        viewer.QuitEndsProgram = [this] { return quitEndsProgram; };
    }

    // Replaces the earlier file of that name. HelpStart is given just the directory's prefix, so
    // the file must have exactly this name for Start to find it.
    void WriteHelp(const std::string& bytes) { directory.Write("Tal_Help.DOS", bytes); }
    // The usual file: Contents with two links on one line, and the topics they name.
    void WriteStandardHelp() {
        // Alpha leads back to Contents, while Beta and Gamma have no links. Contents has three
        // lines, the middle one blank, so moving from Beta to Gamma has to cross a line without
        // links.
        WriteHelp(Topic("Contents", {"Read <Alpha> or <Beta> first.", "", "Then <Gamma>."}) +
                  Topic("Alpha", {"About alpha.", "Back to <Contents>."}) +
                  Topic("Beta", {"About beta."}) + Topic("Gamma", {"About gamma."}));
    }

    // Runs the loop until the script is used up or no window is left; true when the program
    // was ended by ProgramExit.
    bool Run() {
        // Running out of script is the normal end here: the window stays as it is, and a test can
        // queue more input and call Run again to carry on from the same state.
        try {
            app.Run();
        } catch (const ScriptExhausted&) {
        } catch (const ProgramExit&) {
            return true;
        }
        return false;
    }
    // Starts the viewer; a message box it shows waits for the script.
    void Start() {
        // A message box waits for input inside HelpStart itself, not in Run, so the end of the
        // script can surface here. A key meant to answer such a box has to be queued before Start
        // is called.
        try {
            viewer.HelpStart(directory.Prefix());
        } catch (const ScriptExhausted&) {
        }
    }
    // Only queues the key; nothing changes until the loop reads it.
    void Press(KeyEvent key) { platform.PushKey(key); }
    // A click at a cell of the text area.
    void ClickText(int row, int column) {
        // Row and column count from 0 at the area's top left cell. The rectangle is looked up at
        // the time of the call, so the window must already be in its place: moving or resizing it
        // afterwards would leave the queued click on the wrong cell.
        const forms::CellRect area = viewer.frmHelpMain.pctBackground.ScreenRect();
        platform.PushClick(area.top + row, area.left + column);
    }
    void ClickButton(int index) {
        const forms::CellRect rect =
            viewer.frmHelpMain.cmdButtonBar[static_cast<std::size_t>(index)].ScreenRect();
        // Aims at a cell inside the button instead of its corner.
        platform.PushClick(rect.top + 1, rect.left + 2);
    }
    // A row of the text area as UTF-8 (the link markers are ◄ and ►).
    std::string TextRow(int row) {
        // The screen is brought up to date first, as a test may have called the viewer directly
        // without running the loop since the last drawing.
        app.Refresh();
        const forms::CellRect area = viewer.frmHelpMain.pctBackground.ScreenRect();
        return test::RowText(platform.Screen(), area.top + row, area.left, area.Right());
    }
    std::string Trimmed(std::string text) {
        // For a row of blanks find_last_not_of returns npos, and adding 1 wraps it to 0, so the
        // whole text is erased and an empty string comes back. Leading blanks stay, which the
        // tests of tabs rely on.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    // The screen's rows when the program next waits for input (a message box, a dialog).
    static void CaptureScreen(HeadlessPlatform& on, std::string& into) {
        // The action takes its place in the script among the keys, so it has to be queued after
        // the key that opens a box and before the key that closes it. It holds references: both
        // the platform and the string must still exist when it runs. The rows are appended to
        // whatever the string already contains.
        on.PushAction([&on, &into] {
            for (int row = 0; row < TextScreen::kRows; ++row) {
                into += test::RowText(on.Screen(), row) + "\n";
            }
        });
    }
    // This is a reference to the viewer's state, not a snapshot. A test that compares before and
    // after must copy the part it needs, as the Cancel test does with the history.
    const HelpState& State() const { return viewer.State(); }
    std::string Caption() const { return viewer.frmHelpMain.form.Caption; }
    const forms::CommandButton& Button(int index) const {
        return viewer.frmHelpMain.cmdButtonBar[static_cast<std::size_t>(index)];
    }

    // The order of these members matters: the application refers to the platform and the viewer to
    // the application, so each is built after what it uses and destroyed before it.
    tallimo::testing::TempDirectory directory;
    HeadlessPlatform platform;
    forms::Application app{platform};
    HelpViewer viewer{app};
    bool quitEndsProgram = false;
};

TEST_F(HelpViewerTest, StartShowsContentsInTheCentredWindow) {
    WriteStandardHelp();
    Start();
    const forms::Form& form = viewer.frmHelpMain.form;
    EXPECT_TRUE(form.IsVisible());
    // The frame takes one cell on each side, which leaves 17 rows by 58 columns inside. The button
    // bar uses the top three rows and the text area the other 14.
    EXPECT_EQ(form.OuterRect(), (forms::CellRect{3, 10, 19, 60}));
    EXPECT_EQ(Caption(), "Help: Contents");
    EXPECT_EQ(Trimmed(TextRow(0)), "Read ◄Alpha► or ◄Beta► first.");
    EXPECT_EQ(Trimmed(TextRow(2)), "Then ◄Gamma►.");
    // The text area: under the button bar, 14 by 58, the only Tab stop and focused.
    const forms::PictureBox& area = viewer.frmHelpMain.pctBackground;
    EXPECT_EQ((forms::CellRect{area.Top, area.Left, area.Height, area.Width}),
              (forms::CellRect{3, 0, 14, 58}));
    EXPECT_TRUE(area.HasFocus());
    std::vector<int> columns;
    for (const forms::CommandButton& button : viewer.frmHelpMain.cmdButtonBar) {
        columns.push_back(button.Left);
    }
    EXPECT_EQ(columns, (std::vector<int>{0, 10, 20, 30, 40, 50}));
    // Colours: cyan text area with black text, desktop blue, access keys red.
    app.Refresh();
    // The high half of an attribute is the background and the low half the text colour: 0x30 is
    // background 3 with text 0.
    EXPECT_EQ(test::AttributeAt(platform.Screen(), area.ScreenRect().top, area.ScreenRect().left),
              0x30);
    EXPECT_EQ(app.DesktopBackColor, 1);
    EXPECT_EQ(app.AccessKeyColor, 4);
    EXPECT_EQ(app.MinimizedBackColor, 5);
    EXPECT_TRUE(Button(kContents).Enabled);
    EXPECT_TRUE(Button(kSearch).Enabled);
    // Contents is the sole entry of the history at this point, so there is nothing to go back to
    // and nothing to choose from.
    EXPECT_FALSE(Button(kBack).Enabled);
    EXPECT_FALSE(Button(kHistory).Enabled);
}

TEST_F(HelpViewerTest, EveryButtonHiddenGivesTheWholeClientAreaToTheText) {
    WriteStandardHelp();
    // Registering and showing are done separately here, because the options have to be set between
    // the two: HelpSetOptions is refused before a file is registered.
    ASSERT_TRUE(viewer.HelpRegister(directory.File("Tal_Help.DOS")));
    // The last argument is a sum of powers of two, one for each option.
    viewer.HelpSetOptions(3, 0, 7, 0, 7, 11, 2 + 8 + 16 + 32 + 64 + 128 + 256);
    viewer.HelpShowTopic("Contents");
    // With no button left the three rows of the bar go to the text: the top moves from 3 to 0 and
    // the height grows from 14 to 17.
    const forms::PictureBox& area = viewer.frmHelpMain.pctBackground;
    EXPECT_EQ(area.Top, 0);
    EXPECT_EQ(area.Height, 17);
    EXPECT_EQ(area.Width, 58);
    for (const forms::CommandButton& button : viewer.frmHelpMain.cmdButtonBar) {
        EXPECT_FALSE(button.Visible);
    }
    app.Refresh();
    // The window's outer corner is at row 3, column 10, so its first inner cell is row 4, column
    // 11, and the 58 inner columns end at 68.
    EXPECT_EQ(Trimmed(test::RowText(platform.Screen(), 4, 11, 68)),
              "Read ◄Alpha► or ◄Beta► first.");
}

TEST_F(HelpViewerTest, HiddenButtonsCloseUpAndColoursOutOfRangeAreIgnored) {
    WriteStandardHelp();
    ASSERT_TRUE(viewer.HelpRegister(directory.File("Tal_Help.DOS")));
    // Sets a known value for each colour, so that the next call shows which ones it leaves alone.
    viewer.HelpSetOptions(2, 14, 7, 0, 7, 11, 2);
    // Each colour is judged by itself. The fourth, 7, is taken over, while 16, -1, 99, 300 and 20
    // are refused and leave the values of the call before. The refused colours do not stop the
    // button options from taking effect.
    viewer.HelpSetOptions(16, -1, 99, 7, 300, 20, 16 + 64);  // hide Search and History
    std::vector<int> columns;
    for (int index : {kContents, kBack, kCopy, kQuit}) {
        columns.push_back(Button(index).Left);
    }
    // The four remaining buttons stand ten columns apart from 0 on, with no gap where a hidden
    // button would have been.
    EXPECT_EQ(columns, (std::vector<int>{0, 10, 20, 30}));
    EXPECT_FALSE(Button(kSearch).Visible);
    EXPECT_FALSE(Button(kHistory).Visible);
    EXPECT_EQ(State().textBackColor, 2);
    EXPECT_EQ(State().textForeColor, 14);
    EXPECT_EQ(State().dialogBackColor, 7);
    EXPECT_EQ(State().dialogForeColor, 7);
    EXPECT_EQ(State().linkColor, 11);
    EXPECT_EQ(viewer.frmHelpMain.form.BackColor, 7);
    EXPECT_FALSE(State().closeOnUnload);
}

// The expected maximum of a bar is the last position that still fills the view: 40 lines in 14
// rows give 40 - 14 + 1 = 27, and 100 columns in 58 give 43. It does not fall below 1, so a topic
// that fits has a maximum of 1 and cannot be scrolled.
struct ScrollCase {
    const char* what;
    int lines;
    int width;  // of the one long line, 0 for none
    std::vector<KeyEvent> keys;
    int verticalMaximum;
    int horizontalMaximum;
    int top;
    int left;
};

// A page is 14 lines, so the first PgDn goes from 1 to 15. The second would reach 29 and is held
// at 27.
TEST_F(HelpViewerTest, ScrollBarsFollowTheTopicAndTheKeys) {
    const std::vector<ScrollCase> cases = {
        {"10 lines: nothing to scroll", 10, 0, {Key::PageDown(), Key::Down()}, 1, 1, 1, 1},
        {"40 lines: PgDn moves a page", 40, 0, {Key::PageDown()}, 27, 1, 15, 1},
        {"40 lines: PgDn twice stops at the last page",
         40,
         0,
         {Key::PageDown(), Key::PageDown()},
         27,
         1,
         27,
         1},
        {"40 lines: Ctrl+End to the last page", 40, 0, {Key::CtrlEnd()}, 27, 1, 27, 1},
        {"40 lines: Ctrl+Home back to the top",
         40,
         0,
         {Key::CtrlEnd(), {scan::kHome, 0, kShiftCtrl}},
         27,
         1,
         1,
         1},
        {"40 lines: Down, Down, Up, PgUp",
         40,
         0,
         {Key::Down(), Key::Down(), Key::Up(), Key::PageUp()},
         27,
         1,
         1,
         1},
        {"100 columns: End shows the last", 1, 100, {Key::End()}, 1, 43, 1, 43},
        {"100 columns: Right, Right, Left, Home",
         1,
         100,
         {Key::Right(), Key::Right(), Key::Left(), Key::Right(), Key::Home()},
         1,
         43,
         1,
         1},
        {"100 columns: Left at the first column does nothing", 1, 100, {Key::Left()}, 1, 43, 1, 1},
    };
    for (const ScrollCase& c : cases) {
        std::vector<std::string> lines = Numbered(c.lines);
        if (c.width > 0) {
            lines[0].clear();
            for (int i = 1; i <= c.width; ++i) {
                // Column n holds the last digit of n, so a row cut at the wrong column differs
                // from the expected text instead of looking the same.
                lines[0] += static_cast<char>('0' + i % 10);
            }
        }
        WriteHelp(Topic("Contents", lines));
        Start();
        for (const KeyEvent& key : c.keys) {
            Press(key);
        }
        Run();
        const HelpState& state = State();
        EXPECT_EQ(viewer.frmHelpMain.vscHelp.Max(), c.verticalMaximum) << c.what;
        EXPECT_EQ(viewer.frmHelpMain.hscHelp.Max(), c.horizontalMaximum) << c.what;
        EXPECT_EQ(state.topLine, c.top) << c.what;
        EXPECT_EQ(state.leftColumn, c.left) << c.what;
        // The bars and the state hold the position separately, and both have to follow the keys;
        // otherwise the next use of a bar would jump from an old place.
        EXPECT_EQ(viewer.frmHelpMain.vscHelp.Value(), c.top) << c.what;
        EXPECT_EQ(viewer.frmHelpMain.hscHelp.Value(), c.left) << c.what;
        if (c.width == 0) {
            EXPECT_EQ(Trimmed(TextRow(0)), "line " + std::to_string(c.top)) << c.what;
        } else {
            // The column is 1-based and the string 0-based. From column 43 exactly 58 characters
            // remain, so the row can be compared without trimming.
            EXPECT_EQ(TextRow(0), lines[0].substr(static_cast<std::size_t>(c.left - 1), 58))
                << c.what;
        }
    }
}

TEST_F(HelpViewerTest, TheWheelScrollsTheTextOverTheAreaAndTheBars) {
    std::vector<std::string> lines = Numbered(40);
    // One long line is enough to give the horizontal bar a range; the other lines are far shorter
    // than the view.
    lines[0] = std::string(100, 'x');
    WriteHelp(Topic("Contents", lines));
    Start();
    const forms::CellRect area = viewer.frmHelpMain.pctBackground.ScreenRect();
    // The scroll bars are attached to the form's frame and are not controls within it, so their
    // place is asked from the form.
    const forms::CellRect right =
        viewer.frmHelpMain.form.AttachedBarRect(viewer.frmHelpMain.vscHelp);
    const forms::CellRect bottom =
        viewer.frmHelpMain.form.AttachedBarRect(viewer.frmHelpMain.hscHelp);
    struct Case {
        const char* what;
        int row, column, notches;
        int top, left;
    };
    for (const Case& c : {
             Case{"down three over the text", area.top + 5, area.left + 5, 3, 4, 1},
             Case{"up one over the text", area.top, area.left, -1, 3, 1},
             Case{"down over the vertical bar", right.top + 4, right.left, 2, 5, 1},
             Case{"past the top stops at line 1", area.top, area.left, -9, 1, 1},
             Case{"past the end stops at the last page", area.top, area.left, 40, 27, 1},
             Case{"over the horizontal bar: sideways", bottom.top, bottom.left + 5, 2, 27, 3},
         }) {
        platform.PushWheel(c.row, c.column, c.notches);
        Run();
        EXPECT_EQ(State().topLine, c.top) << c.what;
        EXPECT_EQ(State().leftColumn, c.left) << c.what;
        EXPECT_EQ(viewer.frmHelpMain.vscHelp.Value(), c.top) << c.what;
    }
    EXPECT_EQ(Trimmed(TextRow(0)), "ne 27");  // line 27 from its third character
    // Turning the wheel over a bar must not take the focus from the text, or the keys would stop
    // scrolling it.
    EXPECT_TRUE(viewer.frmHelpMain.pctBackground.HasFocus());
}

TEST_F(HelpViewerTest, RowsBelowAShortTopicAreBlank) {
    WriteHelp(Topic("Contents", Numbered(10)) + Topic("Long", Numbered(14, "long ")));
    ASSERT_TRUE(viewer.HelpRegister(directory.File("Tal_Help.DOS")));
    viewer.HelpSetOptions(3, 0, 7, 0, 7, 11, 2);
    // The longer topic comes first and fills all 14 rows. The ten lines of the next one do not
    // reach rows 10 to 13, so these have to be cleared or text of the old page would remain.
    viewer.HelpShowTopic("Long");
    viewer.HelpShowTopic("Contents");
    EXPECT_EQ(Trimmed(TextRow(9)), "line 10");
    for (int row = 10; row < 14; ++row) {
        EXPECT_EQ(Trimmed(TextRow(row)), "") << row;
    }
}

TEST_F(HelpViewerTest, TopicNamesMatchWithoutCaseAndTheTitleShowsTheRequest) {
    // Both names match the request without regard to case; the text shown tells which of them was
    // taken.
    WriteHelp(Topic("Contents", {"first"}) + Topic("CONTENTS", {"second"}));
    ASSERT_TRUE(viewer.HelpRegister(directory.File("Tal_Help.DOS")));
    viewer.HelpShowTopic("contents");
    // The title repeats the request as it was given, whereas the history below records the name as
    // the file spells it.
    EXPECT_EQ(Caption(), "Help: contents");
    EXPECT_EQ(Trimmed(TextRow(0)), "first");
    EXPECT_EQ(State().helpHistory, std::vector<std::string>{"Contents"});
}

// The tabs are written as raw bytes into the file, and the columns on the screen must already be
// those of the expanded line.
TEST_F(HelpViewerTest, TabsAreExpandedOnThePage) {
    WriteHelp(".TOPIC:\r\nContents\r\n\tone\r\na\t\tb\r\n");
    Start();
    EXPECT_EQ(Trimmed(TextRow(0)), "   one");
    EXPECT_EQ(Trimmed(TextRow(1)), "a      b");
}

TEST_F(HelpViewerTest, EmptyTopicsAndAMarkerOnTheLastLineDoNotFail) {
    // The marker at the very end has no name line after it, yet it still counts as a topic, which
    // makes three in the index.
    WriteHelp(Topic("Contents", {"See <Empty>."}) + Topic("Empty", {}) + ".TOPIC:");
    Start();
    Press(Key::Tab());
    Press(Key::Enter());
    Run();
    EXPECT_EQ(Caption(), "Help: Empty");
    EXPECT_EQ(Trimmed(TextRow(0)), "");  // the page before it is gone
    // Tab, PgDn and End all meet a topic with no lines here and must leave everything as it is.
    Press(Key::Tab());
    Press(Key::PageDown());
    Press(Key::End());
    Run();
    EXPECT_EQ(State().selectedLink.line, 0);
    EXPECT_EQ(State().topicIndex.size(), 3u);
}

TEST_F(HelpViewerTest, TabAndShiftTabSelectLinksAndEnterFollows) {
    WriteStandardHelp();
    Start();
    Press(Key::ShiftTab());  // no link selected: the last of the topic
    Run();
    EXPECT_EQ(State().selectedLink.text, "Gamma");
    EXPECT_EQ(State().selectedLink.line, 3);
    // The link's start marker is in column 6; the state keeps the column of the first text
    // character, 7. On the screen, counted from 0, that same character is at offset 6.
    EXPECT_EQ(State().selectedLink.column, 7);
    // The selected link's text is drawn in the link colour on the text area's background.
    EXPECT_EQ(
        test::AttributeAt(platform.Screen(), viewer.frmHelpMain.pctBackground.ScreenRect().top + 2,
                          viewer.frmHelpMain.pctBackground.ScreenRect().left + 6),
        0x3B);
    Press(Key::Tab());  // on the last link: round to the first
    Run();
    EXPECT_EQ(State().selectedLink.text, "Alpha");
    Press(Key::Tab());
    Run();
    EXPECT_EQ(State().selectedLink.text, "Beta");
    Press(Key::Enter());
    Run();
    EXPECT_EQ(Caption(), "Help: Beta");
    // A newly shown topic begins with no link selected; a position kept from the old page would
    // point at text that is no longer there.
    EXPECT_EQ(State().selectedLink.line, 0);
    EXPECT_EQ(Trimmed(TextRow(0)), "About beta.");
}

TEST_F(HelpViewerTest, TabWithoutLinksDoesNothing) {
    WriteHelp(Topic("Contents", {"No links at all."}));
    Start();
    Press(Key::Tab());
    Press(Key::ShiftTab());
    // Tab found nothing to select, so Enter has no link to follow and the page must stay.
    Press(Key::Enter());
    Run();
    EXPECT_EQ(State().selectedLink.line, 0);
    EXPECT_EQ(Caption(), "Help: Contents");
}

TEST_F(HelpViewerTest, ALinkWithoutEndMarkerIsReportedOnTab) {
    WriteHelp(Topic("Contents", {"Broken <link", "<Fine>"}));
    Start();
    // The broken link is the first start marker on the page, so Tab stops at it and reports it
    // instead of passing on to the good link below.
    Press(Key::Tab());
    std::string shown;
    CaptureScreen(platform, shown);
    // This Enter answers the message box and is used up by it, so it does not act as the key that
    // follows a link.
    Press(Key::Enter());
    Run();
    EXPECT_NE(shown.find("No topic end marker found."), std::string::npos) << shown;
    // The failed step must not leave the broken link half selected.
    EXPECT_EQ(State().selectedLink.line, 0);
}

TEST_F(HelpViewerTest, TabScrollsTheLinkIntoView) {
    std::vector<std::string> lines = Numbered(30);
    lines[24] = "far down <Target> here";
    lines[25] = std::string(70, '.') + "<Wide>";
    WriteHelp(Topic("Contents", lines) + Topic("Target", {"t"}) + Topic("Wide", {"w"}));
    Start();
    Press(Key::Tab());
    Run();
    EXPECT_EQ(State().topLine, 12);  // line 25 at the bottom of 14 rows
    EXPECT_EQ(Trimmed(TextRow(13)), "far down ◄Target► here");
    Press(Key::Tab());
    Run();
    EXPECT_EQ(State().topLine, 13);
    EXPECT_EQ(State().leftColumn, 19);  // 72 + 4 - 58 + 1: the end marker in the last column
    // The end marker takes three bytes in UTF-8, so the last column of the row is its last three
    // bytes.
    EXPECT_EQ(TextRow(13).substr(TextRow(13).size() - 3), "►");
}

TEST_F(HelpViewerTest, ClicksFollowLinksFromTheirTextOrMarkersOnly) {
    struct Case {
        const char* what;
        int row;
        int column;
        const char* caption;
    };
    // "Read ◄Alpha► or ◄Beta► first." : ◄ at column 5, ► at 11, ◄ at 16.
    WriteStandardHelp();
    // Row and column count from 0 here. Start shows Contents again in each round, so a click that
    // followed a link does not affect the next case. Row 5 lies below the three lines of the
    // topic, and a click there must not look for a line that does not exist.
    for (const Case& c : {
             Case{"on the start marker", 0, 5, "Help: Alpha"},
             Case{"on the text", 0, 8, "Help: Alpha"},
             Case{"on the end marker", 0, 11, "Help: Alpha"},
             Case{"between two links", 0, 13, "Help: Contents"},
             Case{"before the first link", 0, 1, "Help: Contents"},
             Case{"after the last link", 0, 25, "Help: Contents"},
             Case{"below the last line", 5, 5, "Help: Contents"},
             Case{"on the second link", 0, 18, "Help: Beta"},
         }) {
        Start();
        ClickText(c.row, c.column);
        Run();
        EXPECT_EQ(Caption(), c.caption) << c.what;
    }
}

TEST_F(HelpViewerTest, ARightClickFollowsALinkToo) {
    WriteStandardHelp();
    Start();
    const forms::CellRect area = viewer.frmHelpMain.pctBackground.ScreenRect();
    // Column 7 from the left edge falls within the text of Alpha; the button used makes no
    // difference to the result.
    platform.PushClick(area.top, area.left + 7, kButtonRight);
    Run();
    EXPECT_EQ(Caption(), "Help: Alpha");
}

TEST_F(HelpViewerTest, HistoryKeepsTheLastTwentyAndBackStepsAlongIt) {
    std::string bytes = Topic("Contents", {"c"});
    for (int i = 1; i <= 25; ++i) {
        bytes += Topic("T" + std::to_string(i), {"topic " + std::to_string(i)});
    }
    WriteHelp(bytes);
    Start();
    // Contents and these 24 topics make 25 requests. With room for 20 the oldest five drop out,
    // Contents and T1 to T4, so the history begins with T5.
    for (int i = 1; i <= 24; ++i) {
        viewer.HelpShowTopic("t" + std::to_string(i));
    }
    std::vector<std::string> expected;
    for (int i = 5; i <= 24; ++i) {
        expected.push_back("T" + std::to_string(i));  // as written in the file
    }
    EXPECT_EQ(State().helpHistory, expected);
    EXPECT_TRUE(Button(kBack).Enabled);
    EXPECT_TRUE(Button(kHistory).Enabled);

    ClickButton(kBack);
    Run();
    EXPECT_EQ(Caption(), "Help: T23");
    // Going back drops the topic on show, T24, and ends the history with T23, which appears once.
    // The 20 entries become 19, and the ones that dropped out earlier do not return.
    expected.erase(expected.end() - 2, expected.end());
    expected.push_back("T23");
    EXPECT_EQ(State().helpHistory, expected);
}

TEST_F(HelpViewerTest, BackFromTwoTopicsLeavesOneAndDisablesBackAndHistory) {
    WriteStandardHelp();
    Start();
    viewer.HelpShowTopic("Alpha");
    // Back needs two topics in the history, the one on show and one before it. History needs more
    // than two, so it is still disabled here.
    EXPECT_TRUE(Button(kBack).Enabled);
    EXPECT_FALSE(Button(kHistory).Enabled);
    Press(Key::Char('b'));
    Run();
    EXPECT_EQ(Caption(), "Help: Contents");
    EXPECT_EQ(State().helpHistory, std::vector<std::string>{"Contents"});
    EXPECT_FALSE(Button(kBack).Enabled);
    EXPECT_FALSE(Button(kHistory).Enabled);
    // A letter must respect the disabled button just as a click would; going back from the last
    // remaining entry would leave the history empty.
    Press(Key::Char('B'));  // disabled: nothing
    Run();
    EXPECT_EQ(State().helpHistory, std::vector<std::string>{"Contents"});
}

TEST_F(HelpViewerTest, LettersPressTheButtonsAndContentsComesBack) {
    WriteStandardHelp();
    Start();
    viewer.HelpShowTopic("Alpha");
    // A plain letter is enough because the focus is on the text area, which takes no typing of its
    // own.
    Press(Key::Char('c'));
    Run();
    EXPECT_EQ(Caption(), "Help: Contents");
    Press(Key::Alt('c'));  // the access key does the same
    Run();
    // Each showing is recorded, even when the same topic is asked for twice in a row, so Contents
    // stands at the end twice.
    EXPECT_EQ(State().helpHistory,
              (std::vector<std::string>{"Contents", "Alpha", "Contents", "Contents"}));
}

TEST_F(HelpViewerTest, SearchListsEveryTopicSortedAndOkShowsTheFirst) {
    WriteHelp(Topic("Contents", {"c"}) + Topic("zebra", {"z"}) + Topic("Apple", {"a"}) +
              Topic("mango", {"m"}));
    Start();
    std::vector<std::string> listed;
    // Neither a list position nor the -1 for no selection, so the check fails if the action never
    // ran.
    int selected = -2;
    ClickButton(kSearch);
    // The list can be read only while the dialog is up, so this runs from the script, between the
    // click that opens it and the Enter that closes it. The captured locals are still alive, as
    // Run returns before the test ends.
    platform.PushAction([&] {
        const forms::ListBox& list = viewer.frmHelpUtils->lstSearch;
        for (int i = 0; i < list.ListCount(); ++i) {
            listed.push_back(list.List(i));
        }
        selected = list.ListIndex();
    });
    Press(Key::Enter());
    Run();
    EXPECT_EQ(listed, (std::vector<std::string>{"Apple", "Contents", "mango", "zebra"}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(Caption(), "Help: Apple");
    // The dialog's form is unloaded after OK, but the object remains and can still be asked.
    EXPECT_FALSE(viewer.frmHelpUtils->form.Loaded());
}

TEST_F(HelpViewerTest, SearchOfAHundredAndTwentyTopicsOffersThemAll) {
    std::string bytes = Topic("Contents", {"c"});
    // These 119 topics and Contents make 120.
    for (int i = 1; i < 120; ++i) {
        // Starting from 1001 gives each number four digits, so the order by text is the same as
        // the order by number.
        bytes += Topic("Topic " + std::to_string(1000 + i), {"x"});
    }
    WriteHelp(bytes);
    Start();
    int listed = 0;
    Press(Key::Char('s'));
    platform.PushAction([&] { listed = viewer.frmHelpUtils->lstSearch.ListCount(); });
    // Contents sorts before the topics and is selected at first; one step down reaches Topic 1001.
    Press(Key::Down());
    Press(Key::Enter());
    Run();
    EXPECT_EQ(listed, 120);
    EXPECT_EQ(Caption(), "Help: Topic 1001");
}

TEST_F(HelpViewerTest, HistoryListsNewestFirstWithThePreviousSelected) {
    WriteHelp(Topic("Contents", {"c"}) + Topic("A", {"a"}) + Topic("B", {"b"}) + Topic("C", {"c"}));
    // Start would show Contents and put it into the history. Registering by hand leaves exactly
    // the three topics below.
    ASSERT_TRUE(viewer.HelpRegister(directory.File("Tal_Help.DOS")));
    viewer.HelpSetOptions(3, 0, 7, 0, 7, 11, 2);
    for (const char* name : {"A", "B", "C"}) {
        viewer.HelpShowTopic(name);
    }
    std::vector<std::string> listed;
    int selected = -2;
    std::string caption;
    Press(Key::Char('t'));
    platform.PushAction([&] {
        const forms::ListBox& list = viewer.frmHelpUtils->lstHistory;
        for (int i = 0; i < list.ListCount(); ++i) {
            listed.push_back(list.List(i));
        }
        selected = list.ListIndex();
        caption = viewer.frmHelpUtils->form.Caption;
    });
    Press(Key::Enter());
    Run();
    EXPECT_EQ(caption, "History");
    EXPECT_EQ(listed, (std::vector<std::string>{"C", "B", "A"}));
    // Entry 0 is the topic already on show, so the selection begins at the one before it and Enter
    // alone goes back to B.
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(Caption(), "Help: B");
    // Choosing from the history adds to it like any other request; B stays at its old place and is
    // recorded once more at the end.
    EXPECT_EQ(State().helpHistory, (std::vector<std::string>{"A", "B", "C", "B"}));
}

TEST_F(HelpViewerTest, CancelShowsNothingAndKeepsTheHistory) {
    WriteStandardHelp();
    Start();
    viewer.HelpShowTopic("Alpha");
    viewer.HelpShowTopic("Beta");
    // A copy, since State refers to the history that the dialogs might change.
    const std::vector<std::string> before = State().helpHistory;
    // The letters open Search, History and Copy in turn.
    for (char letter : {'s', 't', 'p'}) {
        Press(Key::Char(letter));
        // The selection is moved before the dialog is cancelled, so that there is a new choice
        // which Cancel has to discard.
        platform.PushAction([this] {
            viewer.frmHelpUtils->lstSearch.SetListIndex(2);
            viewer.frmHelpUtils->lstHistory.SetListIndex(2);
        });
        Press(Key::Esc());
        Run();
        EXPECT_EQ(Caption(), "Help: Beta") << letter;
        EXPECT_EQ(State().helpHistory, before) << letter;
        // The dialog hands its result over in Tag; an empty one means that nothing was chosen.
        EXPECT_EQ(viewer.frmHelpUtils->form.Tag, "") << letter;
        EXPECT_EQ(app.ClipboardText(), "") << letter;
    }
}

TEST_F(HelpViewerTest, DoubleClickOnASearchEntryShowsIt) {
    WriteHelp(Topic("Contents", {"c"}) + Topic("Alpha", {"a"}) + Topic("Beta", {"b"}));
    Start();
    ClickButton(kSearch);
    // The script ends while the dialog waits, and Run catches the exception. The dialog keeps its
    // place on the screen, so its list can be measured for the clicks to come.
    Run();  // the dialog waits
    const forms::CellRect list = viewer.frmHelpUtils->lstSearch.ScreenRect();
    // The third entry (Contents) lies on the list's third inner row.
    platform.PushClick(list.top + 3, list.left + 3);
    // The second click on the same cell makes it a double click. Row 0 of the list is its border,
    // so row 3 is the third entry of Alpha, Beta and Contents.
    platform.PushClick(list.top + 3, list.left + 3);
    try {
        // The wait was broken off by the exception, so the dialog is shown again directly to take
        // the two clicks.
        viewer.frmHelpUtils->form.ShowModal();
    } catch (const ScriptExhausted&) {
    }
    // The code that had opened the dialog was left through the exception, so nothing follows up
    // the choice, and it can still be read here.
    EXPECT_EQ(viewer.frmHelpUtils->form.Tag, "Contents");
    EXPECT_FALSE(viewer.frmHelpUtils->form.IsVisible());
}

TEST_F(HelpViewerTest, CopyPutsTheTopicOrTheSelectionOnTheClipboard) {
    WriteHelp(Topic("Contents", {"First <Link> line", "\tsecond"}));
    Start();
    Press(Key::Char('p'));
    Press(Key::Enter());  // Copy, nothing selected: the whole text
    Run();
    // Each copied line ends with a CR alone, the last one too. The tab arrives as the three blanks
    // of the page, and the link markers are kept.
    EXPECT_EQ(app.ClipboardText(), Marked("First <Link> line\r   second\r"));

    Press(Key::Char('P'));
    platform.PushAction([this] {
        forms::TextBox& box = viewer.frmHelpUtils->txtCopyArea;
        // The start counts from 0, so 6 skips "First " and the next six characters are the link
        // with both its markers.
        box.SetSelStart(6);
        box.SetSelLength(6);
    });
    Press(Key::Enter());
    Run();
    EXPECT_EQ(app.ClipboardText(), Marked("<Link>"));
    EXPECT_EQ(viewer.frmHelpUtils->form.Tag, "");
    // After the dialog the keys have to reach the page again.
    EXPECT_TRUE(viewer.frmHelpMain.pctBackground.HasFocus());
}

TEST_F(HelpViewerTest, DialogsAreLaidOutByMode) {
    WriteStandardHelp();
    Start();
    // With Contents these make three topics, the fewest with which the History button is enabled.
    viewer.HelpShowTopic("Alpha");
    viewer.HelpShowTopic("Beta");
    struct Case {
        char key;
        forms::CellRect outer;
        int buttonColumn;
        const char* okCaption;
        bool listShown;
        bool textShown;
    };
    for (const Case& c : {
             Case{'s', {3, 12, 18, 55}, 40, "OK", true, false},
             Case{'t', {3, 12, 18, 55}, 40, "OK", false, false},
             Case{'p', {3, 10, 18, 63}, 48, "Copy", false, true},
         }) {
        forms::CellRect outer;
        // The values start out as ones that no case expects, so an action that did not run cannot
        // pass unnoticed.
        int okLeft = -1;
        int cancelLeft = -1;
        int cancelTop = -1;
        std::string okCaption;
        bool listShown = false;
        bool textShown = false;
        Press(Key::Char(c.key));
        // The layout is read while the dialog waits, because each mode arranges the same form anew
        // and Esc closes it straight after.
        platform.PushAction([&] {
            FrmHelpUtils& dialog = *viewer.frmHelpUtils;
            outer = dialog.form.OuterRect();
            okLeft = dialog.cmdOK.Left;
            cancelLeft = dialog.cmdCancel.Left;
            cancelTop = dialog.cmdCancel.Top;
            okCaption = dialog.cmdOK.Caption;
            listShown = dialog.lstSearch.Visible;
            // The copy mode shows the text box with its own label in place of the topic label. One
            // flag covers all three, so in the list modes it is enough for one of them to differ.
            textShown = dialog.txtCopyArea.Visible && dialog.lblSelectText.Visible &&
                        !dialog.lblSelectTopic.Visible;
        });
        Press(Key::Esc());
        Run();
        EXPECT_EQ(outer, c.outer) << c.key;
        EXPECT_EQ(okLeft, c.buttonColumn) << c.key;
        EXPECT_EQ(cancelLeft, c.buttonColumn) << c.key;
        EXPECT_EQ(cancelTop, 5) << c.key;
        EXPECT_EQ(okCaption, c.okCaption) << c.key;
        EXPECT_EQ(listShown, c.listShown) << c.key;
        EXPECT_EQ(textShown, c.textShown) << c.key;
    }
}

// Quit only hides the window in a normal run, so its file stays open for the next call, while Esc
// unloads the form and closes the file. In a command-word run both end the program.
TEST_F(HelpViewerTest, QuitAndEscByKindOfRun) {
    WriteStandardHelp();
    struct Case {
        const char* what;
        bool endsProgram;
        KeyEvent key;
        bool ended;
        bool loaded;
        bool fileOpen;
    };
    for (const Case& c : {
             Case{"normal run, Quit: hidden, file open", false, Key::Alt('q'), false, true, true},
             Case{"normal run, Esc: closed", false, Key::Esc(), false, false, false},
             Case{"command-word run, Quit: the end", true, Key::Alt('q'), true, true, true},
             Case{"command-word run, Esc: the end", true, Key::Esc(), true, true, true},
         }) {
        // Has to be set before the key is handled; the viewer asks for it through QuitEndsProgram.
        quitEndsProgram = c.endsProgram;
        Start();
        Press(c.key);
        // When ProgramExit is thrown it leaves the loop at once, so the form is still loaded and
        // the file still open in these cases, although the window is no longer visible.
        EXPECT_EQ(Run(), c.ended) << c.what;
        EXPECT_FALSE(viewer.frmHelpMain.form.IsVisible()) << c.what;
        EXPECT_EQ(viewer.frmHelpMain.form.Loaded(), c.loaded) << c.what;
        EXPECT_EQ(viewer.FileOpen(), c.fileOpen) << c.what;
        if (!c.ended) {
            // The viewer sets the access key colour to 4 while it is in use, and a normal end has
            // to give it back to the application. When the program ends there is nothing to
            // restore it for.
            EXPECT_EQ(app.AccessKeyColor, 15) << c.what;
        }
    }
}

TEST_F(HelpViewerTest, OpeningTheViewerAgainAndAgainKeepsOneFileOpen) {
    WriteStandardHelp();
    Start();
    Press(Key::Alt('q'));
    Run();
    // Taken after Quit, which leaves the help file open, so this number includes one descriptor
    // for it.
    const int open = OpenDescriptors();
    for (int i = 0; i < 50; ++i) {
        Start();
        // The rounds alternate between leaving the file open and closing it, so Start meets both
        // conditions. A start that opened a second file without closing the first would add a
        // descriptor each time.
        Press(i % 2 == 0 ? Key::Alt('q') : Key::Esc());
        Run();
    }
    EXPECT_LE(OpenDescriptors(), open);
    // A file without topics is not kept open either.
    WriteHelp("no topics\r\n");
    for (int i = 0; i < 20; ++i) {
        // The message about the invalid file waits inside Start, so its answer must be in the
        // queue beforehand.
        Press(Key::Enter());
        Start();
    }
    // Strictly less than before: the number to compare with includes one open help file, and now
    // there must be none.
    EXPECT_LT(OpenDescriptors(), open);
}

TEST_F(HelpViewerTest, AfterCloseTheWindowComesBackFresh) {
    WriteStandardHelp();
    Start();
    viewer.HelpShowTopic("Alpha");
    // The window is closed while maximized, so a size or state carried over to the next start
    // would be noticed.
    Press({113, 0, kShiftAlt});  // Alt+F10: maximized
    Press(Key::Esc());
    Run();
    EXPECT_FALSE(viewer.frmHelpMain.form.Loaded());
    Start();
    EXPECT_EQ(viewer.frmHelpMain.form.State(), forms::WindowState::Normal);
    EXPECT_EQ(viewer.frmHelpMain.form.OuterRect(), (forms::CellRect{3, 10, 19, 60}));
    // Alpha was shown before the window closed, but the new start begins a history of its own.
    EXPECT_EQ(State().helpHistory, std::vector<std::string>{"Contents"});
}

TEST_F(HelpViewerTest, MaximizeMinimizeAndRestoreResizeTheTextArea) {
    WriteHelp(Topic("Contents", Numbered(40)));
    Start();
    Press({113, 0, kShiftAlt});  // Alt+F10
    Run();
    // A reference, so the checks after each change of size read the current values.
    const forms::PictureBox& area = viewer.frmHelpMain.pctBackground;
    EXPECT_EQ(area.Width, 78);
    EXPECT_EQ(area.Height, 20);
    // 40 lines in 20 rows give 40 - 20 + 1 = 21. The page step has to grow with the height as
    // well, or PgDn would repeat lines that were already visible.
    EXPECT_EQ(viewer.frmHelpMain.vscHelp.Max(), 21);
    EXPECT_EQ(viewer.frmHelpMain.vscHelp.LargeChange, 20);
    EXPECT_EQ(Trimmed(TextRow(19)), "line 20");

    Press({112, 0, kShiftAlt});  // Alt+F9
    Run();
    EXPECT_EQ(viewer.frmHelpMain.form.State(), forms::WindowState::Minimized);
    viewer.HelpShowTopic("Contents");  // showing a topic restores the window
    EXPECT_EQ(viewer.frmHelpMain.form.State(), forms::WindowState::Normal);
    // Back at 14 rows the range must be worked out again, giving 27 as before; a maximum left at
    // 21 would keep the last six lines out of reach.
    EXPECT_EQ(area.Height, 14);
    EXPECT_EQ(viewer.frmHelpMain.vscHelp.Max(), 27);
}

// Since empty bytes mean that no file is written, a file that exists but is empty cannot be
// expressed as a case here.
struct MessageCase {
    const char* what;
    std::string fileBytes;  // empty: no file
    std::string message;
};

TEST_F(HelpViewerTest, RegistrationFailuresAreToldInAHelpBox) {
    for (const MessageCase& c : {
             MessageCase{"missing", "",
                         "Help file " + directory.File("Tal_Help.DOS") + " not found."},
             MessageCase{"no markers", "just text\r\n",
                         directory.File("Tal_Help.DOS") + " is not a valid Help file."},
         }) {
        // The result is ignored, because in the first round there is no file to remove.
        std::remove(directory.File("Tal_Help.DOS").c_str());
        if (!c.fileBytes.empty()) {
            WriteHelp(c.fileBytes);
        }
        // Each case has its own screen, application and viewer, so neither queued keys nor a file
        // registered earlier can reach it.
        HeadlessPlatform own;
        forms::Application ownApp{own};
        HelpViewer fresh{ownApp};
        std::string shown;
        // Both the capture and the Enter are queued before the call, because HelpRegister shows
        // its box and waits for the answer before it returns.
        CaptureScreen(own, shown);
        own.PushKey(Key::Enter());
        EXPECT_FALSE(fresh.HelpRegister(directory.File("Tal_Help.DOS"))) << c.what;
        EXPECT_NE(shown.find(c.message), std::string::npos) << c.what << "\n" << shown;
        EXPECT_NE(shown.find(" Help "), std::string::npos) << c.what;
        EXPECT_FALSE(fresh.FileOpen()) << c.what;
        EXPECT_FALSE(fresh.frmHelpMain.form.IsVisible()) << c.what;
    }
}

// Each call is made on a viewer that has no registered file. It has to show a message and return,
// with no window opened.
TEST_F(HelpViewerTest, CallsOutOfOrderAreToldAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(HelpViewer&)> call;
        // The message is looked for line by line, since the box breaks the text and the whole
        // sentence is nowhere on the screen in one piece.
        std::vector<const char*> lines;  // as the box wraps them
    };
    WriteStandardHelp();
    for (const Case& c : {
             Case{"options before registering",
                  [](HelpViewer& v) { v.HelpSetOptions(1, 1, 1, 1, 1, 1, 8); },
                  {"You must call the HelpRegister procedure before calling",
                   "HelpSetOptions.  Proposed settings ignored."}},
             Case{"a topic before registering",
                  [](HelpViewer& v) { v.HelpShowTopic("Contents"); },
                  {"You must call the HelpRegister procedure before calling", "HelpShowTopic."}},
             Case{"search before registering",
                  [](HelpViewer& v) { v.HelpSearch(); },
                  {"Help Search can only be used after registering a valid Help file."}},
         }) {
        HeadlessPlatform own;
        forms::Application ownApp{own};
        HelpViewer fresh{ownApp};
        std::string shown;
        CaptureScreen(own, shown);
        own.PushKey(Key::Enter());
        c.call(fresh);
        for (const char* line : c.lines) {
            EXPECT_NE(shown.find(line), std::string::npos) << c.what << "\n" << shown;
        }
        // Options proposed too early must not be kept, so the button is still there after the
        // refused call.
        EXPECT_TRUE(fresh.frmHelpMain.cmdButtonBar[kContents].Visible) << c.what;
        EXPECT_FALSE(fresh.frmHelpMain.form.IsVisible()) << c.what;
    }
}

TEST_F(HelpViewerTest, BadTopicRequestsLeaveThePageAsItWas) {
    // Counted from 0, the first link spans columns 6 to 14 and the empty one 19 to 20.
    WriteHelp(Topic("Contents", {"Go to <Nowhere> or <>."}));
    Start();
    for (const auto& [click, message] : std::vector<std::pair<int, std::string>>{
             {8, "Help topic 'Nowhere' not found."}, {20, "A Help topic must be supplied"}}) {
        std::string shown;
        // The click at 8 falls on the text of the first link and the one at 20 on the end marker
        // of the empty link, which yields a request without a name. Both open a message box, which
        // is captured and then closed by Enter.
        ClickText(0, click);
        CaptureScreen(platform, shown);
        Press(Key::Enter());
        Run();
        EXPECT_NE(shown.find(message), std::string::npos) << message << "\n" << shown;
        EXPECT_EQ(Caption(), "Help: Contents");
        // A failed request must not be recorded, or Back would later lead to a topic that cannot
        // be shown.
        EXPECT_EQ(State().helpHistory, std::vector<std::string>{"Contents"});
    }
}

TEST_F(HelpViewerTest, ATopicIsReadFromTheRegisteredFileAgainWhenItWasClosed) {
    WriteStandardHelp();
    Start();
    Press(Key::Esc());
    Run();
    ASSERT_FALSE(viewer.FileOpen());
    // No new call of HelpRegister is made: the viewer still knows the registered file, opens it
    // again for the topic and shows the window that Esc had closed.
    viewer.HelpShowTopic("Beta");
    EXPECT_TRUE(viewer.FileOpen());
    EXPECT_EQ(Caption(), "Help: Beta");
    EXPECT_TRUE(viewer.frmHelpMain.form.IsVisible());
}

}  // namespace
}  // namespace tallimo::help
