/*
 * Drives the event editor of the calendar's panel through a headless platform and checks the
 * screen, the panel's values, the beeps and the bytes of the event file. A test loads the file
 * into the tables and the panel, sets the input that opened the editor, queues the further keys
 * and clicks, and then runs the editor. A run ends when the editor leaves, or with ScriptExhausted
 * when the queue is empty, which lets a test look at a state in the middle of editing. Rows and
 * columns count from 1, and the panel's sixteen fields stand in four rows of four.
 */
#include "editing/event_editor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "calendar/tables/occurrences.h"
#include "editing/day_events.h"
#include "editing/editing_test_support.h"
#include "editing/panel_changes.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "platform/program_exit.h"
#include "support/event_lines.h"
#include "support/keys.h"
#include "support/screen_text.h"
#include "support/temp_directory.h"

namespace tallimo::editing {
namespace {

namespace fs = std::filesystem;
using test::Key;
using test::Push;
using test::from_one::AttributeAt;
using test::from_one::RowBytes;
using testing_support::Click;

// The event number of these lines is their place in a file that holds all four. A save numbers the
// lines anew from 1, so a test that loads fewer of them expects other numbers afterwards: the
// review has number 4 here and comes back as 3 when one line for 9 May and one for 10 May stand
// before it.
const std::string kMay9 =
    test::EventLine({2461170, 5, 9, 2026, 1, "Dentist", "Personal", "1", "Once"});
const std::string kMay10Ann =
    test::EventLine({2461171, 5, 10, 2026, 2, "Ann", "Birthday", "7", "Yearly"});
const std::string kMay10Fair =
    test::EventLine({2461171, 5, 10, 2026, 3, "Fair", "Misc.", "1", "Once"});
const std::string kMay11 =
    test::EventLine({2461172, 5, 11, 2026, 4, "Review", "Work", "2", "Once"});

// Eighty bytes, one for each column of row 25, compared byte for byte. The items stand at columns
// 4-13, 18-31, 36-51, 56-64 and 69-77, and the click tests count on these places.
const std::string kKeyLine =
    "   <F10=Save>    <Esc=Calender>    <F4=Delete Line>    <F2=List>    <F1=Help>   ";
const std::string kClearedKeyLine(80, '\xB1');
// The panel's bottom row in editing mode: the box's line with the column separators.
const std::string kEditingBottomRow = "\xC0" + std::string(44, '\xC4') + "\xC1" +
                                      std::string(14, '\xC4') + "\xC1" + std::string(6, '\xC4') +
                                      "\xC1" + std::string(11, '\xC4') + "\xD9";

// The order of calls matters: Start loads file, tables and panel, a LastInput helper sets what
// opened the editor, the queue gets the rest, and Edit or EditUntilDry runs it. The panel, the
// context and the platform live on between runs in one test, so a second run in the same test
// begins with Start when it needs the rows as the file has them.
class EventEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        directory = temp.Path();
        // The same path in two forms: the calendar's functions are handed it as text that ends in
        // a slash, while the helpers here join the file's name to the path object.
        dataDirectory = directory.string() + "/";
        ctx = testing_support::MakeContext(platform);
        ctx.baseYear = 2026;
        SelectDay(5, 10);
    }

    // The year stays at 2026 because Start expands the tables for that year. To show another day
    // the panel has to be loaded after this call, which Start or ShowDay does.
    void SelectDay(int month, int day) {
        ctx.month = static_cast<std::int16_t>(month);
        ctx.day = static_cast<std::int16_t>(day);
        ctx.year = 2026;
    }

    // Binary mode keeps the lines' CR LF and high bytes as given. The stream is a temporary, so
    // the file is closed and complete when the statement ends, and a reader on the next line sees
    // all of it.
    void WriteEventFile(const std::string& bytes) {
        std::ofstream(directory / "Tal_Evnt.dat", std::ios::binary) << bytes;
    }
    // The event file without the ids a save gives its lines (see EventIds).
    std::string EventFile() { return test::WithoutEventIds(RawEventFile()); }
    // A file that is not there reads as an empty string, the same as an empty file. Tests that
    // care about the difference ask EventFileExists.
    std::string RawEventFile() {
        std::ifstream in(directory / "Tal_Evnt.dat", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool EventFileExists() { return fs::exists(directory / "Tal_Evnt.dat"); }

    // The calendar's start: the tables from the file, then the display call that loads the
    // selected day's events into the panel.
    void Start(const std::string& file) {
        // An empty argument writes nothing and removes nothing, so a file left by an earlier run
        // in the same test is read again. A test that wants an empty calendar after a save has to
        // remove the file itself.
        if (!file.empty()) {
            WriteEventFile(file);
        }
        // The tables come first, because ShowDay takes the day's events out of them.
        calendar::ExpandOccurrences(tables, dataDirectory, 2026);
        ShowDay();
    }
    // As the month view loads the panel.
    void ShowDay() {
        ShowEventPanel(ctx, panel, EventsOfDay(tables, ctx.month, ctx.day, ctx.year).lists, false);
    }

    // The month view's last input before the editor was called.
    void LastInputEnter() {
        // The editor gets its first input from the context and lastKey, not from the platform's
        // queue. Keys pushed to the platform come after it.
        ctx.scan = 28;
        ctx.ascii = 13;
        lastKey = "\r";
    }
    // The scan code is looked up from the character, so context and lastKey describe the same key.
    // The editor puts this letter into the first free title.
    void LastInputTyped(char character) {
        ctx.scan = ScanCodeForCharacter(static_cast<unsigned char>(character));
        ctx.ascii = static_cast<unsigned char>(character);
        lastKey = std::string(1, character);
    }
    // For a click the context's ascii holds the row and its scan the column, both from 1. lastKey
    // is emptied, since otherwise the text of an earlier key would still stand there.
    void LastInputClick(int row, int column) {
        ctx.leftButton = 1;
        ctx.ascii = static_cast<std::int16_t>(row);
        ctx.scan = static_cast<std::int16_t>(column);
        lastKey.clear();
    }

    // Each call enters the editor anew with the input last set, even after a run that ended
    // because the queue was empty. The cursor is then back on the field that input picks, not
    // where the run before left it.
    void Edit() { EditEvents(ctx, panel, fieldEditor, {tables, dataDirectory}, lastKey); }
    // Runs the editor until the script is used up, to look at it while it edits.
    void EditUntilDry() { EXPECT_THROW(Edit(), ScriptExhausted); }

    // Counts all error tones since the platform was made or its tones were cleared. Tests that run
    // the editor more than once either clear them or compare with the count before.
    int Beeps() const { return testing_support::BeepCount(platform); }
    int CursorRow() { return platform.Screen().CursorRow() + 1; }
    int CursorColumn() { return platform.Screen().CursorColumn() + 1; }
    // Fields count from 1 along the rows: title, type, notice days and notify word of row 1 are 1
    // to 4, so the titles are fields 1, 5, 9 and 13. The result refers into the panel and changes
    // with it.
    const std::string& Value(int field) {
        return panel.values[static_cast<std::size_t>(field - 1)];
    }

    tallimo::testing::TempDirectory temp;
    fs::path directory;
    std::string dataDirectory;
    HeadlessPlatform platform;
    // Holds a pointer to the platform member above. When a test replaces the platform, the object
    // stays at the same address but its screen is new, so the context has to be made again to draw
    // it.
    calendar::ScreenContext ctx;
    calendar::OccurrenceTables tables;
    EventPanelState panel;
    FieldEditorState fieldEditor;
    std::string lastKey;
};

// Where the cursor of each field's empty window stands.
struct FieldPosition {
    int row;
    int column;
};
// The text begins two columns to the right of the layout's column. For the titles that is column
// 4, so the cursor stands at 7 behind "Ann"; the notify word begins at 71, with its marker at 69.
FieldPosition WindowOf(int field) {
    const FieldLayout& layout = EventFieldLayout()[static_cast<std::size_t>(field - 1)];
    return {layout.row, layout.col + 2};
}

// One start by click, the keys after it, and the field where the cursor has to end up. The name
// becomes part of the test's name, so it holds letters and digits without blanks.
struct MoveCase {
    const char* name;
    int startRow;  // a click on the panel picks the starting field
    int startColumn;
    std::vector<KeyEvent> keys;
    int expectedField;
};

// GoogleTest finds this function by the argument's type and prints the case's name with a failure,
// instead of the bytes of the structure.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class EventEditorMoveTest : public EventEditorTest,
                            public ::testing::WithParamInterface<MoveCase> {};

// No event file is written, so the fields are empty and the cursor stands right at the start of a
// window. That makes the cursor's place enough to tell which field is being edited.
TEST_P(EventEditorMoveTest, GridMovesWrapAround) {
    Start("");
    LastInputClick(GetParam().startRow, GetParam().startColumn);
    for (const auto& key : GetParam().keys) {
        Push(platform, {key});
    }
    EditUntilDry();
    const FieldPosition expected = WindowOf(GetParam().expectedField);
    EXPECT_EQ(CursorRow(), expected.row);
    EXPECT_EQ(CursorColumn(), expected.column);
}

// A field's number is four times the panel row, counted from 0, plus its place in the row. A click
// at row 23, column 75 is the fourth field of the last row: 4 * 3 + 4 = 16. Down from field 14
// there wraps to field 2 in the same column, and Up from field 3 wraps to 15. Columns 68 and 69
// pin the border between the notice days and the notify word.
INSTANTIATE_TEST_SUITE_P(
    Moves, EventEditorMoveTest,
    ::testing::Values(MoveCase{"ClickPicksField16", 23, 75, {}, 16},
                      MoveCase{"TabOnField16GoesToField1", 23, 75, {Key::Tab()}, 1},
                      MoveCase{"ShiftTabOnField1GoesToField16", 20, 10, {Key::ShiftTab()}, 16},
                      MoveCase{"DownOnRow4GoesToRow1", 23, 50, {Key::Down()}, 2},
                      MoveCase{"UpOnRow1GoesToRow4", 20, 63, {Key::Up()}, 15},
                      MoveCase{"EnterGoesToNextField", 21, 2, {Key::Enter()}, 6},
                      MoveCase{"ClickOnTheFrameStartsOnField1", 24, 30, {}, 1},
                      MoveCase{"ClickOnColumnSixtyEightIsTheDaysField", 22, 68, {}, 11},
                      MoveCase{"ClickOnColumnSixtyNineIsTheNotifyField", 22, 69, {}, 12}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The two events fill rows 1 and 2, so the first free title is field 9 on screen row 22. Its text
// starts at column 4, which puts the cursor at 5 behind one letter.
TEST_F(EventEditorTest, TypedLetterStartsOnTheFirstFreeTitleWithTheCursorBehindIt) {
    Start(kMay10Ann + kMay10Fair);
    LastInputTyped('L');
    EditUntilDry();
    EXPECT_EQ(Value(9), "L");
    EXPECT_EQ(CursorRow(), 22);
    EXPECT_EQ(CursorColumn(), 5);
}

// With fields 1, 5, 9 and 13 all filled the letter has no place to go. The editor then opens on
// field 1 as it is, with the cursor behind the stored title.
TEST_F(EventEditorTest, TypedLetterIsDroppedWhenAllFourTitlesAreTaken) {
    Start(kMay10Ann + kMay10Fair + test::EventLine({2461171, 5, 10, 2026, 4, "C", "", "", ""}) +
          test::EventLine({2461171, 5, 10, 2026, 5, "D", "", "", ""}));
    LastInputTyped('7');
    EditUntilDry();
    EXPECT_EQ(Value(1), "Ann");
    EXPECT_EQ(CursorRow(), 20);
    EXPECT_EQ(CursorColumn(), 7);  // behind "Ann" in field 1
}

TEST_F(EventEditorTest, EditingModeColoursKeyLineAndHint) {
    Start(kMay10Ann);
    LastInputEnter();
    Push(platform, {Key::Tab()});  // to the type field: the hint lights up
    EditUntilDry();
    EXPECT_EQ(AttributeAt(platform.Screen(), 19, 1), MakeAttribute(4, 3));
    EXPECT_EQ(AttributeAt(platform.Screen(), 19, 48), MakeAttribute(15, 3));
    EXPECT_EQ(AttributeAt(platform.Screen(), 21, 2), MakeAttribute(14, 3));
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 80), kKeyLine);
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(AttributeAt(platform.Screen(), 25, column), MakeAttribute(15, 9)) << column;
    }
    EXPECT_EQ(RowBytes(platform.Screen(), 24, 1, 80), kEditingBottomRow);
    // The menu box is greyed.
    EXPECT_EQ(AttributeAt(platform.Screen(), 4, 67), MakeAttribute(7, 9));

    // The run before has ended, and the next one starts again on field 1 because the last input is
    // still Enter. Two Tabs therefore reach field 3, not field 4.
    Push(platform, {Key::Tab(), Key::Tab()});  // to the days field: the hint dims
    EditUntilDry();
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 80), kKeyLine);
    for (int column = 1; column <= 80; ++column) {
        // Columns 56 to 64 are the <F2=List> item. It dims on the days field, which has no list to
        // offer, while the rest of the line keeps its colour.
        const bool hint = column >= 56 && column <= 64;
        EXPECT_EQ(AttributeAt(platform.Screen(), 25, column), MakeAttribute(hint ? 7 : 15, 9))
            << column;
    }
}

TEST_F(EventEditorTest, EscWithoutChangesLeavesWithoutTheQuestion) {
    Start(kMay10Ann);
    LastInputEnter();
    Push(platform, {Key::Esc()});
    Edit();
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 80), kClearedKeyLine);
    // The exit code tells the caller how the editor was left. The tests here see 1 for Esc, 15 for
    // a click on <Esc=Calender>, 13 for Page Down, 14 for Page Up, 6 after a delete with F4 and 11
    // after F8.
    EXPECT_EQ(panel.exitCode, 1);
    EXPECT_FALSE(platform.Screen().CursorVisible());
}

// The letter that opened the editor does not count as a change by itself, so Esc drops it without
// the question. Text typed after the editor has opened does count, as the tests below show.
TEST_F(EventEditorTest, TypedLetterAloneIsNoChangeToAskAbout) {
    Start("");
    LastInputTyped('L');
    Push(platform, {Key::Esc()});
    Edit();
    EXPECT_EQ(Beeps(), 0);
    EXPECT_FALSE(EventFileExists());
}

TEST_F(EventEditorTest, YesTypedInLowerCaseSaves) {
    Start(kMay9 + kMay11);
    LastInputEnter();
    platform.PushText("Lunch");
    Push(platform, {Key::Esc()});
    platform.PushText("y");
    Edit();
    // The new event goes between the days around it, and the lines are numbered anew: lunch
    // becomes 2 and the review moves from 4 to 3. The fields left empty are saved with their
    // defaults, None, 1 and Once.
    EXPECT_EQ(EventFile(),
              kMay9 + test::EventLine({2461171, 5, 10, 2026, 2, "Lunch", "None", "1", "Once"}) +
                  test::EventLine({2461172, 5, 11, 2026, 3, "Review", "Work", "2", "Once"}));
    // The tables were read again: 10 May now carries an event.
    EXPECT_TRUE(tables.HasEvents(5, 10, 2026));
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 80), kClearedKeyLine);
}

TEST_F(EventEditorTest, SaveQuestionKeepsAskingUntilYesOrNo) {
    Start(kMay9);
    LastInputEnter();
    platform.PushText("Lunch");
    Push(platform, {Key::Esc()});
    EditUntilDry();
    // The question covers columns 20 to 65, 46 in all. <Yes> begins at 53 and <No> at 59, so the
    // brighter letters checked below are the Y at 54 and the N at 60.
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 20, 46),
              "   Do you wish to save changes?  <Yes> <No>   ");
    EXPECT_EQ(AttributeAt(platform.Screen(), 25, 20), MakeAttribute(14, 4));
    EXPECT_EQ(AttributeAt(platform.Screen(), 25, 54), MakeAttribute(15, 4));
    EXPECT_EQ(AttributeAt(platform.Screen(), 25, 60), MakeAttribute(15, 4));
    EXPECT_EQ(Beeps(), 1);

    // Esc in the question beeps and the question stays; N leaves without saving.
    platform.ClearTones();
    Start(kMay9);
    LastInputEnter();
    platform.PushText("Lunch");
    // The first Esc opens the question and the second one is typed into it. Were the second taken
    // for No, the editor would leave with one beep and the n would stay in the queue.
    Push(platform, {Key::Esc(), Key::Esc()});
    platform.PushText("n");
    Edit();
    EXPECT_EQ(Beeps(), 2);  // the question, then the Esc in it
    EXPECT_EQ(EventFile(), kMay9);
}

TEST_F(EventEditorTest, ClicksOnTheQuestionsYesAndNo) {
    struct Case {
        int column;
        bool saved;
    };
    for (const Case& c : {Case{55, true}, Case{61, false}}) {
        WriteEventFile(kMay9);
        Start(kMay9);
        LastInputEnter();
        platform.PushText("Lunch");
        Push(platform, {Key::Esc()});
        // Column 55 lies within <Yes> at 53-57, column 61 within <No> at 59-62.
        Click(platform, 25, c.column);
        Edit();
        EXPECT_EQ(EventFile() != kMay9, c.saved) << c.column;
    }
}

// A click's column shares the scan field with the Y and N keys' scan codes: a right click
// at column 21 or 49 is a click, not a Y or N.
TEST_F(EventEditorTest, RightClickInTheQuestionIsNotTakenForYesOrNo) {
    for (int column : {21, 49}) {
        platform.ClearTones();
        WriteEventFile(kMay9);
        Start(kMay9);
        LastInputEnter();
        platform.PushText("Lunch");
        Push(platform, {Key::Esc()});
        Click(platform, 10, column, kButtonRight);
        platform.PushText("n");
        Edit();
        EXPECT_EQ(EventFile(), kMay9) << column;
        // The file alone would not show a click at column 49 that was taken for N, since that also
        // leaves without saving. The second beep does, because it sounds only when the question
        // refuses the input and stays.
        EXPECT_EQ(Beeps(), 2) << column;  // the question, then the click in it
    }
}

// Paging leaves at once: no question sounds its beep, and the typed title is dropped with the file
// as it was.
TEST_F(EventEditorTest, PageDownAfterTypingLeavesWithoutAskingOrSaving) {
    Start(kMay9);
    LastInputEnter();
    platform.PushText("Lunch");
    Push(platform, {Key::PageDown()});
    Edit();
    EXPECT_EQ(panel.exitCode, 13);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(EventFile(), kMay9);

    Start(kMay9);
    Push(platform, {Key::PageUp()});
    Edit();
    EXPECT_EQ(panel.exitCode, 14);
}

TEST_F(EventEditorTest, F10SavesAllRowsAndLeaves) {
    Start(kMay9 + kMay10Ann + kMay11);
    LastInputEnter();
    Push(platform, {Key::Down()});  // row 2, below Ann
    platform.PushText("Lunch");
    Push(platform, {Key::Tab()});
    platform.PushText("Work");
    Push(platform, {Key::Tab()});
    platform.PushText("2");
    Push(platform, {Key::F(10)});
    Edit();
    EXPECT_EQ(EventFile(),
              kMay9 + test::EventLine({2461171, 5, 10, 2026, 2, "Ann", "Birthday", "7", "Yearly"}) +
                  test::EventLine({2461171, 5, 10, 2026, 3, "Lunch", "Work", "2", "Once"}) +
                  test::EventLine({2461172, 5, 11, 2026, 4, "Review", "Work", "2", "Once"}));
    // The notify field of row 2 was not visited before F10. The save fills in its default and
    // writes it back to the panel, not just to the file.
    EXPECT_EQ(Value(8), "Once");  // the default went into the grid too
}

TEST_F(EventEditorTest, NoControlKeyReachesTheEventFile) {
    Start("");
    LastInputEnter();
    platform.PushText("Te");
    // Every control key a terminal sends, as the key decoder hands it on, bar those the
    // editor uses: Ctrl+D (leave the field as it was), Ctrl+H, Ctrl+I, Ctrl+M and Ctrl+[.
    std::vector<KeyEvent> keys;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (std::string("CDHIM").find(letter) == std::string::npos) {
            keys.push_back(Key::Ctrl(letter));
        }
    }
    keys.push_back({28, 10, kShiftCtrl});  // Ctrl+Enter
    keys.push_back({43, 28, kShiftCtrl});  // Ctrl+backslash
    keys.push_back({27, 29, kShiftCtrl});  // Ctrl+]
    keys.push_back({7, 30, kShiftCtrl});   // Ctrl+^
    keys.push_back({12, 31, kShiftCtrl});  // Ctrl+_
    for (const KeyEvent key : keys) {
        Push(platform, {key});
    }
    // Each pushed key has to beep exactly once, and neither the typing nor the F10 may add a beep,
    // so the two counts have to agree. The letter typed afterwards completes "Tea", which shows
    // that the refused keys moved neither the text nor the cursor.
    const int refused = static_cast<int>(keys.size());
    platform.PushText("a");
    Push(platform, {Key::F(10)});
    Edit();
    EXPECT_EQ(EventFile(), test::EventLine({2461171, 5, 10, 2026, 1, "Tea", "None", "1", "Once"}));
    EXPECT_EQ(Beeps(), refused);
}

TEST_F(EventEditorTest, TheNotifyFieldTakesTheFourWordsOrTheirLettersAndRefusesTheRest) {
    struct Case {
        const char* typed;
        const char* saved;  // nullptr: refused
    };
    for (const Case& c : std::vector<Case>{{"Y", "Yearly"},
                                           {"W", "Weekly"},
                                           {"m", "Monthly"},
                                           {"yearly", "Yearly"},
                                           {"WEEKLY", "Weekly"},
                                           {"", "Once"},
                                           {"Daily", nullptr},
                                           {"Yes", nullptr},
                                           {"D", nullptr}}) {
        SCOPED_TRACE(c.typed);
        // Every case begins with a fresh screen, queue and tone list. A refused case ends in the
        // middle of editing, and its leftovers would otherwise reach the next one.
        platform = HeadlessPlatform();
        ctx = testing_support::MakeContext(platform);
        ctx.baseYear = 2026;
        SelectDay(5, 10);
        // Start with an empty text writes no file, so the one saved by the case before has to go
        // first.
        fs::remove(directory / "Tal_Evnt.dat");
        Start("");
        LastInputEnter();
        platform.PushText("Gym");
        Push(platform, {Key::Tab(), Key::Tab(), Key::Tab()});
        platform.PushText(c.typed);
        Push(platform, {Key::F(10)});
        if (c.saved != nullptr) {
            Edit();
            EXPECT_EQ(EventFile(),
                      test::EventLine({2461171, 5, 10, 2026, 1, "Gym", "None", "1", c.saved}));
            continue;
        }
        std::string keyLine;
        // The action runs when the queue reaches it, after F10 and before the Enter that takes the
        // message away. That is the moment when the refusal can be read from the screen.
        platform.PushAction([&] { keyLine = RowBytes(platform.Screen(), 25, 1, 80); });
        // Once the refusal is read, the cursor is on the word to mend.
        Push(platform, {Key::Enter(), Key::End()});
        // F10 on a refused word does not leave the editor, so the run ends on the empty queue and
        // no file has been made.
        EditUntilDry();
        EXPECT_FALSE(EventFileExists());
        EXPECT_EQ(keyLine,
                  "\xB1\xB1\xB1\xB1\xB1  Notify takes Once, Yearly, Monthly or Weekly (F2 lists "
                  "them).  <Ok>  \xB1\xB1\xB1\xB1");
        const FieldPosition notify = WindowOf(4);
        EXPECT_EQ(CursorRow(), notify.row);
        // End puts the cursor behind the refused word, which stays in the field: "Daily" has five
        // letters, so it stands five columns right of the window's start.
        EXPECT_EQ(CursorColumn(), notify.column + static_cast<int>(std::strlen(c.typed)));
    }
}

// The panel's edits of title, type, notice days and kind keep the line's id and every other
// item after the three pieces of its detail field; the line of the day it did not edit
// keeps its own.
TEST_F(EventEditorTest, AnEditInThePanelKeepsTheIdAndEveryItem) {
    const std::string items =
        "id=ann%40phone.example\xAD"
        "x-phone=keep me\xAD"
        "odd piece\xAD";
    std::string ann = kMay10Ann;
    // A line ends in a closing quote, CR and LF. Inserting three bytes before the end puts the
    // items inside the quotes, behind the pieces that the detail field already has.
    ann.insert(ann.size() - 3, items);
    std::string fair = kMay10Fair;
    fair.insert(fair.size() - 3, "id=fair\xAD");
    Start(kMay9 + ann + fair);
    LastInputEnter();
    platform.PushText(" and Tom");
    Push(platform, {Key::Tab(), Key::End()});
    platform.PushText("s");
    Push(platform, {Key::Tab(), Key::End()});
    platform.PushText("0");
    Push(platform, {Key::Tab()});
    // The list opens on its first entry whatever the field holds. Two steps down give Monthly
    // although the field says Yearly, and three give Weekly in the tests below.
    Push(platform, {Key::F(2), Key::Down(), Key::Down(), Key::Enter()});
    Push(platform, {Key::F(10)});
    Edit();
    const std::string saved = RawEventFile();
    const std::string expectedAnn =
        test::EventLine({2461171, 5, 10, 2026, 2, "Ann and Tom", "Birthdays", "70", "Monthly"});
    EXPECT_NE(saved.find(expectedAnn.substr(0, expectedAnn.size() - 3) + items + "\"\r\n"),
              std::string::npos)
        << saved;
    // The literal is split before the 1 because a hexadecimal escape takes every hex digit that
    // follows: written in one piece, \xAD and 1 would be read as a single character too large for
    // a byte.
    EXPECT_NE(saved.find("\"Fair\",\"Misc.\xAD"
                         "1\xADOnce\xADid=fair\xAD\"\r\n"),
              std::string::npos)
        << saved;
    EXPECT_EQ(test::MadeUpEventIds(saved), 1);  // the line before, saved for the first time
}

TEST_F(EventEditorTest, WeeklyFromTheListKeepsItsBlanksUntilTheFieldIsLeft) {
    Start("");
    LastInputEnter();
    platform.PushText("Yoga");
    Push(platform, {Key::Tab(), Key::Tab(), Key::Tab()});
    Push(platform, {Key::F(2), Key::Down(), Key::Down(), Key::Down(), Key::Enter()});
    EditUntilDry();
    // The list hands over its entry padded to eight characters, and the blanks stay while the
    // field is being edited. The second half shows that F10 takes them off before the line is
    // written.
    EXPECT_EQ(Value(4), "Weekly  ");
    EXPECT_EQ(RowBytes(platform.Screen(), 20, 69, 10), "\x04 Weekly  ");
    EXPECT_EQ(AttributeAt(platform.Screen(), 20, 71), MakeAttribute(0, 3));  // being edited again

    Start("");
    LastInputEnter();
    platform.PushText("Yoga");
    Push(platform, {Key::Tab(), Key::Tab(), Key::Tab()});
    Push(platform, {Key::F(2), Key::Down(), Key::Down(), Key::Down(), Key::Enter()});
    Push(platform, {Key::F(10)});
    Edit();
    EXPECT_EQ(EventFile(),
              test::EventLine({2461171, 5, 10, 2026, 1, "Yoga", "None", "1", "Weekly"}));
}

TEST_F(EventEditorTest, TypeListChoiceGoesIntoTheTypeField) {
    Start("");
    LastInputEnter();
    platform.PushText("Ann");
    Push(platform, {Key::Tab(), Key::F(2), Key::Enter(), Key::F(10)});
    Edit();
    EXPECT_EQ(EventFile(),
              test::EventLine({2461171, 5, 10, 2026, 1, "Ann", "Birthday", "1", "Once"}));
}

TEST_F(EventEditorTest, EscInTheListKeepsTheFieldAndCountsAsNoChange) {
    Start(kMay10Ann);
    LastInputEnter();
    Push(platform, {Key::Tab(), Key::F(2), Key::Esc(), Key::Esc()});
    Edit();
    EXPECT_EQ(Value(2), "Birthday");
    EXPECT_EQ(Beeps(), 0);  // no save question
    // The file's single line carries number 2. A save would have numbered it 1, so the equal bytes
    // also show that none was made.
    EXPECT_EQ(EventFile(), kMay10Ann);
}

// Ctrl+D gives up what was typed in the field without moving on, so "Tea" goes into the same title
// that held "Lunch". The right button then brings up the save question wherever the pointer is;
// here it lies outside the panel.
TEST_F(EventEditorTest, RightButtonAsksLikeEscAndCtrlDStaysOnTheField) {
    Start(kMay9);
    LastInputEnter();
    platform.PushText("Lunch");
    Push(platform, {Key::Ctrl('d')});  // abandons the typing, same field again
    platform.PushText("Tea");
    Click(platform, 12, 10, kButtonRight);
    platform.PushText("y");
    Edit();
    EXPECT_EQ(EventFile(),
              kMay9 + test::EventLine({2461171, 5, 10, 2026, 2, "Tea", "None", "1", "Once"}));
}

TEST_F(EventEditorTest, ListOnTitleOrDaysFieldBeeps) {
    struct Case {
        const char* how;
        bool click;
    };
    for (const Case& c : {Case{"F2", false}, Case{"a click on <F2=List>", true}}) {
        platform.ClearTones();
        Start("");
        LastInputEnter();
        if (c.click) {
            Click(platform, 25, 60);
        } else {
            Push(platform, {Key::F(2)});
        }
        EditUntilDry();
        EXPECT_EQ(Beeps(), 1) << c.how;
        EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 80), kKeyLine) << c.how;
    }
}

TEST_F(EventEditorTest, ClickOnTheTypeFieldThenOnTheListItemOpensThePicker) {
    Start("");
    LastInputEnter();
    // Row 20, column 50 is the type field of the first row. The click on it has to move the cursor
    // there first, because on a title the same list item would beep.
    Click(platform, 20, 50);
    Click(platform, 25, 58);
    EditUntilDry();
    EXPECT_EQ(RowBytes(platform.Screen(), 6, 63, 6), " TYPE ");
}

TEST_F(EventEditorTest, ClicksOutsideThePanelBeepExceptOnTheEventsItem) {
    Start("");
    LastInputEnter();
    Click(platform, 4, 70);
    EditUntilDry();
    EXPECT_EQ(Beeps(), 0);
    Click(platform, 10, 40);
    EditUntilDry();
    EXPECT_EQ(Beeps(), 1);
}

// Each item of the key line answers a click on every one of its columns; a click on the
// blanks around them does nothing.
TEST_F(EventEditorTest, KeyLineClicksActAsTheirKeysWithinEachItemsColumns) {
    const std::string saveQuestion = "   Do you wish to save changes?  <Yes> <No>   ";
    const std::string deleteRefusal =
        "  Events must be saved first, before they are deleted  <Ok>  ";
    // What the click did, on a row typed and not saved, with the cursor on its title.
    auto outcome = [&](int column) -> std::string {
        // Each column gets a screen, a queue and a file of its own, so what one click does cannot
        // show in the next one's outcome.
        platform = HeadlessPlatform();
        ctx = testing_support::MakeContext(platform);
        ctx.baseYear = 2026;
        SelectDay(5, 10);
        Start(kMay9);
        LastInputEnter();
        platform.PushText("Lunch");
        Click(platform, 25, column);
        bool left = true;
        // Either ending is allowed here, so the run is not wrapped in EditUntilDry: a normal
        // return means that the click left the editor, ScriptExhausted that it went on editing.
        try {
            Edit();
        } catch (const ScriptExhausted&) {
            left = false;
        }
        if (left) {
            return EventFile() != kMay9 ? "saved" : "left";
        }
        // Reached only when the editor did not leave: a file written without leaving gets a name
        // that no case expects.
        if (EventFile() != kMay9) {
            return "written";
        }
        if (RowBytes(platform.Screen(), 25, 20, 46) == saveQuestion) {
            return "save question";
        }
        if (RowBytes(platform.Screen(), 25, 12, 61) == deleteRefusal) {
            return "delete refused";
        }
        if (RowBytes(platform.Screen(), 19, 35, 19) == " Event Editor Help ") {
            return "help";
        }
        if (RowBytes(platform.Screen(), 25, 1, 80) != kKeyLine) {
            return "key line changed";
        }
        // Beeps are counted last, because the save question and the refusal sound one too and
        // would pass for a plain beep. What is left is a click that changed nothing on the key
        // line.
        return Beeps() == 1 ? "beep" : Beeps() == 0 ? "nothing" : "beeps";
    };
    struct Case {
        int first;
        int last;
        const char* outcome;
    };
    const Case cases[] = {
        {1, 3, "nothing"},         {4, 13, "saved"},    {14, 17, "nothing"},
        {18, 31, "save question"}, {32, 35, "nothing"}, {36, 51, "delete refused"},
        {52, 55, "nothing"},       {56, 64, "beep"},  // <F2=List> on a title field
        {65, 68, "nothing"},       {69, 77, "help"},    {78, 80, "nothing"},
    };
    // The cases cover all 80 columns without a gap, so both edges of every item are tried along
    // with the blanks beside them.
    for (const Case& c : cases) {
        for (int column = c.first; column <= c.last; ++column) {
            EXPECT_EQ(outcome(column), c.outcome) << "column " << column;
        }
    }
    // With nothing changed, <Esc=Calender> leaves at once.
    platform = HeadlessPlatform();
    ctx = testing_support::MakeContext(platform);
    ctx.baseYear = 2026;
    SelectDay(5, 10);
    Start(kMay9);
    LastInputEnter();
    Click(platform, 25, 20);
    Edit();
    EXPECT_EQ(panel.exitCode, 15);
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 80), kClearedKeyLine);
}

// F4 goes by the field under the cursor. With the notify word emptied that field holds nothing,
// and the delete is refused although the row does have a stored event.
TEST_F(EventEditorTest, F4OnAnEmptyFieldOfARowWithAnEventGivesTheFirstRefusal) {
    Start(kMay10Ann);
    LastInputEnter();
    Push(platform, {Key::Tab(), Key::Tab(), Key::Tab()});  // field 4 holds "Yearly"
    Push(platform, {Key::Delete()});                       // nothing behind the cursor
    Push(platform, {Key::Home(), Key::CtrlEnd()});         // the notify word emptied
    Push(platform, {Key::F(4)});
    EditUntilDry();
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 8, 66),
              "  Please place the cursor on the event you wish to delete.  <Ok>  ");
    EXPECT_EQ(AttributeAt(platform.Screen(), 25, 8), MakeAttribute(14, 4));
    EXPECT_EQ(AttributeAt(platform.Screen(), 25, 70), MakeAttribute(15, 4));
    EXPECT_EQ(EventFile(), kMay10Ann);
}

// The row has text but no stored event behind it, which brings the other message. The first run
// takes the message away with a key and finds the typed title still there; the second stops while
// it is shown.
TEST_F(EventEditorTest, F4OnATypedRowGivesTheSecondRefusalThenGoesOnEditing) {
    Start(kMay10Ann);
    LastInputEnter();
    Push(platform, {Key::Down()});
    platform.PushText("Lunch");
    Push(platform, {Key::F(4), Key::Enter()});  // the refusal, then any key
    EditUntilDry();
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 80), kKeyLine);
    EXPECT_EQ(Value(5), "Lunch");

    Start(kMay10Ann);
    LastInputEnter();
    Push(platform, {Key::Down()});
    platform.PushText("Lunch");
    Push(platform, {Key::F(4)});
    EditUntilDry();
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 12, 61),
              "  Events must be saved first, before they are deleted  <Ok>  ");
}

TEST_F(EventEditorTest, F4DeletesTheRowsStoredEventAndLeaves) {
    Start(kMay9 + kMay10Ann + kMay11);
    LastInputEnter();
    Push(platform, {Key::F(4)});
    Edit();
    // The review moves up from number 4 to 2. The tables are read again after the delete, so the
    // day counts as empty without another Start.
    EXPECT_EQ(EventFile(),
              kMay9 + test::EventLine({2461172, 5, 11, 2026, 2, "Review", "Work", "2", "Once"}));
    EXPECT_FALSE(tables.HasEvents(5, 10, 2026));
    EXPECT_EQ(panel.exitCode, 6);
}

// The panel shows the day in time order; each row still edits and deletes its own event,
// and the file keeps its order.
const std::string kMay10Concert =
    test::EventLine({2461171, 5, 10, 2026, 2, "19:00-21:30 Concert", "Soiree", "2", "Once"});
const std::string kMay10Lunch =
    test::EventLine({2461171, 5, 10, 2026, 3, "Lunch", "Work", "1", "Once"});
const std::string kMay10Dentist =
    test::EventLine({2461171, 5, 10, 2026, 4, "10:30 Dentist", "Personal", "1", "Once"});

// The file has concert, lunch, dentist, while the panel shows lunch, dentist, concert. Typing at
// the start of a field writes over what is there, so "11" turns 10:30 into 11:30. Both edits have
// to land in the lines of their own events, at their old places in the file.
TEST_F(EventEditorTest, RowsInTimeOrderEditTheirOwnEvents) {
    Start(kMay9 + kMay10Concert + kMay10Lunch + kMay10Dentist + kMay11);
    EXPECT_EQ(Value(1), "Lunch");
    EXPECT_EQ(Value(5), "10:30 Dentist");
    EXPECT_EQ(Value(9), "19:00-21:30 Concert");
    EXPECT_EQ(RowBytes(platform.Screen(), 22, 4, 19), "19:00-21:30 Concert");
    LastInputEnter();
    Push(platform, {Key::Down(), Key::Home()});
    platform.PushText("11");  // over "10": the dentist moves to 11:30
    Push(platform, {Key::Down(), Key::Tab(), Key::Tab(), Key::End()});
    platform.PushText("0");  // the concert's notice days 2 -> 20
    Push(platform, {Key::F(10)});
    Edit();
    EXPECT_EQ(
        EventFile(),
        kMay9 +
            test::EventLine(
                {2461171, 5, 10, 2026, 2, "19:00-21:30 Concert", "Soiree", "20", "Once"}) +
            kMay10Lunch +
            test::EventLine({2461171, 5, 10, 2026, 4, "11:30 Dentist", "Personal", "1", "Once"}) +
            test::EventLine({2461172, 5, 11, 2026, 5, "Review", "Work", "2", "Once"}));
}

TEST_F(EventEditorTest, F4OnARowInTimeOrderDeletesThatRowsEvent) {
    Start(kMay10Concert + kMay10Lunch + kMay10Dentist);
    LastInputEnter();
    // The dentist is row 2 of the panel but the third line of the file. A delete that went by the
    // row's number would remove the lunch instead.
    Push(platform, {Key::Down(), Key::F(4)});  // row 2: the dentist
    Edit();
    EXPECT_EQ(
        EventFile(),
        test::EventLine({2461171, 5, 10, 2026, 1, "19:00-21:30 Concert", "Soiree", "2", "Once"}) +
            test::EventLine({2461171, 5, 10, 2026, 2, "Lunch", "Work", "1", "Once"}));
}

// A Sunday choir every second week with a skipped date, a zone and an item of another
// program, first in the file; a whole day's lunch beside it shows above it in the panel.
const std::string kChoirItems =
    "id=choir@phone.example\xAD"
    "rule=FREQ=WEEKLY;INTERVAL=2;BYDAY=SU\xAD"
    "skip=20260524\xAD"
    "tz=Europe/Berlin\xAD"
    "x-other=kept\xAD";
// The items go before the closing quote, CR and LF. The number is fixed at 1, so a line made here
// has to stand first in its file for the comparisons with the start of the saved file to hold.
std::string ChoirLine(const std::string& title, const std::string& type, const std::string& days,
                      const std::string& notify, const std::string& items) {
    std::string line = test::EventLine({2461171, 5, 10, 2026, 1, title, type, days, notify});
    line.insert(line.size() - 3, items);
    return line;
}
// Uses kChoirItems, which has to stay above it: constants of one file are set up in the order in
// which they are written.
const std::string kChoir = ChoirLine("18:00 Choir", "Misc.", "1", "Weekly", kChoirItems);

struct CarryCase {
    const char* name;
    std::vector<test::Input> keys;  // from field 1 (row 1: the lunch, row 2: the choir)
    std::string choirAfter;         // "" for the choir's line as it was, byte for byte
};

// In the two list cases the first Enter takes the entry and the second one clears the message
// about the rule. A change to Monthly drops the rule= item and keeps the others; a change back to
// Weekly before the save leaves the line as it was, rule included.
TEST_F(EventEditorTest, EditsKeepTheRuleSkippedDatesAndZoneAndAKindChangeReplacesTheRule) {
    const std::vector<CarryCase> cases = {
        {"title",
         {Key::Down(), test::Input(" practice"), Key::F(10)},
         ChoirLine("18:00 Choir practice", "Misc.", "1", "Weekly", kChoirItems)},
        {"notice days",
         {Key::Down(), Key::Tab(), Key::Tab(), test::Input("4"), Key::F(10)},
         ChoirLine("18:00 Choir", "Misc.", "14", "Weekly", kChoirItems)},
        {"type",
         {Key::Down(), Key::Tab(), Key::Backspace(), test::Input("!"), Key::F(10)},
         ChoirLine("18:00 Choir", "Misc!", "1", "Weekly", kChoirItems)},
        {"delete of the other event", {Key::F(4)}, ""},
        {"kind from the list: told, then saved without the rule",
         {Key::Down(), Key::Tab(), Key::Tab(), Key::Tab(), Key::F(2), Key::Down(), Key::Down(),
          Key::Enter(), Key::Enter(), Key::F(10)},
         ChoirLine("18:00 Choir", "Misc.", "1", "Monthly",
                   "id=choir@phone.example\xAD"
                   "skip=20260524\xAD"
                   "tz=Europe/Berlin\xAD"
                   "x-other=kept\xAD")},
        {"kind changed and back",
         {Key::Down(), Key::Tab(), Key::Tab(), Key::Tab(), Key::F(2), Key::Down(), Key::Down(),
          Key::Enter(), Key::Enter(), Key::F(2), Key::Down(), Key::Down(), Key::Down(),
          Key::Enter(), Key::F(10)},
         ""},
    };
    for (const CarryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(kChoir + kMay10Lunch);
        ASSERT_EQ(Value(5), "18:00 Choir");
        LastInputEnter();
        test::PushInputs(platform, c.keys);
        Edit();
        const std::string saved = RawEventFile();
        const std::string choir = c.choirAfter.empty() ? kChoir : c.choirAfter;
        // Compares just as many bytes as the expected line has, because the lunch may follow it.
        // The choir already carries an id, so the save adds none and the bytes can be compared
        // without taking ids out.
        EXPECT_EQ(saved.substr(0, choir.size()), choir) << saved;
    }
}

TEST_F(EventEditorTest, KindChangeOfARuledEventIsToldBeforeTheSave) {
    Start(kChoir + kMay10Lunch);
    LastInputEnter();
    // Home puts the cursor at the start, and "Yearly" then covers "Weekly" exactly, as both have
    // six letters. The shorter "Once" below leaves "ly" behind it, which the two Deletes remove.
    Push(platform, {Key::Down(), Key::Tab(), Key::Tab(), Key::Tab(), Key::Home()});
    platform.PushText("Yearly");
    Push(platform, {Key::Tab()});
    EditUntilDry();
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 5, 71),
              "  Yearly replaces its repeat rule at the save; Weekly keeps it.  <Ok>  ");
    // Nothing has been saved up to here, so this is the file as Start wrote it. The next run
    // starts from the same lines and has to leave the same bytes after its first F10.
    const std::string unsaved = RawEventFile();

    // Left by F10 at once, the field tells first and saves nothing; the next F10 saves.
    const std::vector<test::Input> toOnce = {Key::Down(),   Key::Tab(),    Key::Tab(),
                                             Key::Tab(),    Key::Home(),   test::Input("Once"),
                                             Key::Delete(), Key::Delete(), Key::F(10)};
    Start(kChoir + kMay10Lunch);
    LastInputEnter();
    test::PushInputs(platform, toOnce);
    EditUntilDry();
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 6, 61),
              "  Once replaces its repeat rule at the save; Weekly keeps it.");
    EXPECT_EQ(RawEventFile(), unsaved);

    Start(kChoir + kMay10Lunch);
    LastInputEnter();
    test::PushInputs(platform, toOnce);
    // Enter takes the message away and the second F10 saves. The warning is not given a second
    // time for the same change.
    Push(platform, {Key::Enter(), Key::F(10)});
    Edit();
    // The length reaches 13 bytes into the items. Without them the Once line is two bytes shorter
    // than the Weekly one, and its last three bytes are the quote, CR and LF, so the items begin
    // five bytes before that length; five and eight make 13, which ends within the id.
    EXPECT_EQ(RawEventFile().substr(0, kChoir.size() - kChoirItems.size() + 8),
              ChoirLine("18:00 Choir", "Misc.", "1", "Once",
                        "id=choir@phone.example\xAD"
                        "skip=20260524\xAD"
                        "tz=Europe/Berlin\xAD"
                        "x-other=kept\xAD")
                  .substr(0, kChoir.size() - kChoirItems.size() + 8));
    EXPECT_EQ(RawEventFile().find("rule="), std::string::npos);
    EXPECT_NE(RawEventFile().find("skip=20260524\xADtz=Europe/Berlin\xADx-other=kept\xAD"),
              std::string::npos);
}

// F8 leaves the shown date out of a repeating event: a skip= date, through the save.
TEST_F(EventEditorTest, F8AddsTheShownDateToTheSkippedDatesOfARepeatingEvent) {
    struct Case {
        const char* name;
        std::string items;     // of the weekly choir on 10 May, before
        std::string expected;  // after
    };
    // The shown date is 10 May. It opens a new skip= item behind the others when there is none,
    // and joins an existing one in the order of the dates, before 24 May.
    const std::vector<Case> cases = {
        {"no skipped dates yet", "id=choir\xAD", "id=choir\xADskip=20260510\xAD"},
        {"a later one",
         "id=choir\xAD"
         "skip=20260524\xAD"
         "x-other=kept\xAD",
         "id=choir\xAD"
         "skip=20260510,20260524\xAD"
         "x-other=kept\xAD"},
        {"a rule and a zone",
         "rule=FREQ=WEEKLY;BYDAY=SU,TU\xAD"
         "tz=Europe/Berlin\xAD",
         "rule=FREQ=WEEKLY;BYDAY=SU,TU\xAD"
         "tz=Europe/Berlin\xAD"
         "skip=20260510\xAD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(ChoirLine("18:00 Choir", "Misc.", "1", "Weekly", c.items) + kMay10Lunch);
        LastInputEnter();
        Push(platform, {Key::Down(), Key::F(8)});
        Edit();
        // The third case has no id and gets one in the save. Ids are therefore taken out of the
        // expected line just as EventFile takes them out of the saved one.
        const std::string expected =
            test::WithoutEventIds(ChoirLine("18:00 Choir", "Misc.", "1", "Weekly", c.expected));
        EXPECT_EQ(EventFile().substr(0, expected.size()), expected);
        EXPECT_EQ(panel.exitCode, 11);
    }
}

TEST_F(EventEditorTest, F8OnTheLastDayOfAWeekendEventSkipsThatWholeWeekend) {
    std::string camp = test::EventLine({2461169, 5, 8, 2026, 1, "Camp", "Misc.", "1", "Weekly"});
    camp.insert(camp.size() - 3,
                "id=camp\xAD"
                "end=20260510\xAD");
    Start(camp);
    ASSERT_EQ(Value(1), "Camp");  // Sunday 10 May, the third day of the first weekend
    LastInputEnter();
    Push(platform, {Key::F(8)});
    Edit();
    // The event runs from Friday 8 May to Sunday 10 May. The skipped date is the day on which that
    // occurrence begins, not the day shown in the panel, and it takes all three days out while the
    // next weekend stays.
    EXPECT_NE(RawEventFile().find("id=camp\xAD"
                                  "end=20260510\xAD"
                                  "skip=20260508\xAD"),
              std::string::npos)
        << RawEventFile();
    for (int day = 8; day <= 10; ++day) {
        EXPECT_FALSE(tables.HasEvents(5, day, 2026)) << day;
    }
    EXPECT_TRUE(tables.HasEvents(5, 15, 2026));
    EXPECT_TRUE(tables.HasEvents(5, 17, 2026));
}

TEST_F(EventEditorTest, F8SavesTheOtherRowsAlong) {
    Start(ChoirLine("18:00 Choir", "Misc.", "1", "Weekly", "id=choir\xAD") + kMay10Lunch);
    LastInputEnter();
    // Typed into row 1, before F8 is pressed on row 2. F8 goes through the ordinary save, so this
    // unsaved text is written along with the skipped date.
    platform.PushText(" break");
    Push(platform, {Key::Down(), Key::F(8)});
    Edit();
    const std::string saved = RawEventFile();
    // The part up to the first line end, with its CR and LF, is the choir's whole line, since the
    // choir stands first in the file.
    EXPECT_EQ(saved.substr(0, saved.find("\r\n") + 2),
              ChoirLine("18:00 Choir", "Misc.", "1", "Weekly", "id=choir\xADskip=20260510\xAD"));
    EXPECT_NE(saved.find("\"Lunch break\",\"Work\xAD"), std::string::npos) << saved;
}

TEST_F(EventEditorTest, F8IsRefusedOnAOneTimeEventAndOnARowWithoutASavedEvent) {
    struct Case {
        const char* name;
        std::vector<test::Input> keys;  // from field 1: the lunch, then the dentist
        int column;
        std::string told;
    };
    // Three rows of different kinds: one with a stored one-time event, one with text that is not
    // saved yet, and one that is empty. The last is reached by Up from row 1, which wraps to row
    // 4.
    const std::vector<Case> cases = {
        {"one-time",
         {Key::Down(), Key::F(8)},
         12,
         "  A one-time event has no other dates: F4 deletes it.  <Ok>  "},
        {"typed, not saved",
         {Key::Down(), Key::Down(), test::Input("New"), Key::F(8)},
         12,
         "  Events must be saved first, before they are deleted  <Ok>  "},
        {"no event",
         {Key::Up(), Key::F(8)},
         8,
         "  Please place the cursor on the event you wish to delete.  <Ok>  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(kMay10Lunch + kMay10Dentist);
        const std::string before = RawEventFile();
        // The platform is shared by the cases, so the tones of earlier ones are still counted.
        // Only the difference belongs to this case.
        const int beeps = Beeps();
        LastInputEnter();
        test::PushInputs(platform, c.keys);
        EditUntilDry();
        EXPECT_EQ(RowBytes(platform.Screen(), 25, c.column, static_cast<int>(c.told.size())),
                  c.told);
        EXPECT_EQ(Beeps(), beeps + 1);
        EXPECT_EQ(RawEventFile(), before);
        // The message goes with the next key; the key line comes back as it was.
        Push(platform, {Key::Enter()});
        EditUntilDry();
        EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 80), kKeyLine);
    }
}

// F8 is a key only: on a repeating event's row the panel's bottom row is the box's line, and
// a click on it moves nothing and skips nothing.
TEST_F(EventEditorTest, OnARepeatingEventsRowTheBottomRowIsTheFrameAndAClickThereDoesNothing) {
    Start(ChoirLine("18:00 Choir", "Misc.", "1", "Weekly", "id=choir\xAD") + kMay10Lunch);
    const std::string before = RawEventFile();
    LastInputEnter();
    Push(platform, {Key::Down()});
    for (int column : {3, 10, 28}) {
        Click(platform, 24, column);
    }
    EditUntilDry();
    EXPECT_EQ(RowBytes(platform.Screen(), 24, 1, 80), kEditingBottomRow);
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(AttributeAt(platform.Screen(), 24, column), MakeAttribute(4, 3)) << column;
    }
    EXPECT_EQ(RawEventFile(), before);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(CursorRow(), 21);  // still on the choir's title
}

// The panel shows Ann, Mother's day, the run and the lunch; the concert and the choir are just
// counted. The opening letter finds no free title, so row 1 stays as it was, and two Downs lead to
// the run on row 3.
TEST_F(EventEditorTest, OnADayOfSixEventsEachRowEditsItsOwnAndAFifthIsStillRefused) {
    const std::vector<test::LineFields> six = {
        {2461171, 5, 10, 2026, 1, "19:00 Concert", "Soiree", "1", "Once"},
        {2461171, 5, 10, 2026, 2, "Ann", "Birthday", "7", "Yearly"},
        {2461171, 5, 10, 2026, 3, "12:00 Lunch", "Work", "1", "Once"},
        {2461171, 5, 10, 2026, 4, "18:00 Choir", "Misc.", "1", "Weekly"},
        {2461171, 5, 10, 2026, 5, "07:00 Run", "Personal", "1", "Once"},
        {2461171, 5, 10, 2026, 6, "Mother's day", "Holiday", "1", "Yearly"},
    };
    Start(test::EventLines(six));
    EXPECT_EQ(RowBytes(platform.Screen(), 24, 37, 9), " +2 more ");
    LastInputTyped('X');  // no free row: the letter goes nowhere
    Push(platform, {Key::Down(), Key::Down(), Key::Home()});
    platform.PushText("06");  // the run, which the table has no slot for, to 06:00
    Push(platform, {Key::F(10)});
    Edit();
    std::vector<test::LineFields> expected = six;
    // The run is the fifth line of the file although it is the panel's third row. The two events
    // that the panel does not show have to come through the save unchanged.
    expected[4].title = "06:00 Run";
    EXPECT_EQ(EventFile(), test::EventLines(expected));
    EXPECT_EQ(Value(1), "Ann");
}

TEST_F(EventEditorTest, DeletingTheOnlyEventLeavesNoEventFile) {
    Start(kMay10Ann);
    LastInputEnter();
    Push(platform, {Key::F(4)});
    Edit();
    // The save does not leave an empty file behind, nor the temporary one it works with.
    EXPECT_FALSE(EventFileExists());
    EXPECT_FALSE(fs::exists(directory / "Tal_Evnt.Tmp"));
}

TEST_F(EventEditorTest, HelpScreenShowsTheKeysAndGoesBackToTheSameField) {
    Start("");
    LastInputEnter();
    Push(platform, {Key::Tab(), Key::F(1)});
    EditUntilDry();
    EXPECT_EQ(RowBytes(platform.Screen(), 19, 1, 80), "\xC9" + std::string(33, '\xCD') +
                                                          " Event Editor Help " +
                                                          std::string(26, '\xCD') + "\xBB");
    const std::string lines[] = {
        "[Esc]=Exit                [Tab]=Next Column     [Shft]+[Tab]=Previous Column",
        "[Ins]=Insert On/Off       [Ctrl] \xC4\x10=Next Word   [Ctrl] \x11\xC4 =Previous Word",
        "[Home]=First Character    [End]=Last Character  [Crtl]+[End]=Delete to End",
        "\x11- -\x10=Move one character  [F10]=Save            \x18 \x19 =Cursor Up/Down one line",
    };
    for (int row = 20; row <= 23; ++row) {
        const std::string& line = lines[row - 20];
        // Two bytes of frame and blank, 77 of padded text and one of frame fill the 80 columns.
        const std::string inside = "\xBA " + line + std::string(77 - line.size(), ' ') + "\xBA";
        EXPECT_EQ(RowBytes(platform.Screen(), row, 1, 80), inside) << row;
        EXPECT_EQ(AttributeAt(platform.Screen(), row, 3), MakeAttribute(0, 7)) << row;
    }
    EXPECT_EQ(RowBytes(platform.Screen(), 24, 1, 80), "\xC8" + std::string(78, '\xCD') + "\xBC");
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 80),
              std::string(35, '\xB1') + "  <Ok>  " + std::string(37, '\xB1'));
    EXPECT_EQ(AttributeAt(platform.Screen(), 25, 36), MakeAttribute(14, 4));
    EXPECT_EQ(AttributeAt(platform.Screen(), 25, 39), MakeAttribute(15, 4));

    // A new run that starts on field 1 again. Esc closes the help and not the editor, so the run
    // ends on the empty queue with the panel drawn once more.
    Push(platform, {Key::Tab(), Key::F(1), Key::Esc()});
    EditUntilDry();
    EXPECT_EQ(RowBytes(platform.Screen(), 19, 3, 7), " Event ");
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 80), kKeyLine);
    EXPECT_EQ(CursorRow(), 20);
    EXPECT_EQ(CursorColumn(), 49);  // field 2 again
}

TEST_F(EventEditorTest, FileSavedElsewhereIsReadAgainInsteadOfOverwritten) {
    Start(kMay9);
    // Another calendar saves meanwhile.
    const std::string other = kMay9 + kMay11;
    // Written after Start, so the file on disk is no longer the one the tables were read from. The
    // F10 below has to notice this before it writes anything.
    WriteEventFile(other);
    LastInputEnter();
    platform.PushText("Lunch");
    Push(platform, {Key::F(10)});
    EditUntilDry();
    EXPECT_EQ(EventFile(), other);
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 2, 70),
              "  Events were changed elsewhere and are read again; check, then save. ");
    EXPECT_TRUE(tables.HasEvents(5, 11, 2026));  // the tables show the other save now

    // The typed row stays; saving again merges it into the other calendar's file.
    WriteEventFile(kMay9);
    Start(kMay9);
    WriteEventFile(other);
    LastInputEnter();
    platform.PushText("Lunch");
    // The first F10 reads the changed file, Enter takes the message away, and the second F10
    // saves. By then the tables match the file, and the typed lunch is numbered between the two
    // lines of the other save.
    Push(platform, {Key::F(10), Key::Enter(), Key::F(10)});
    Edit();
    EXPECT_EQ(EventFile(),
              kMay9 + test::EventLine({2461171, 5, 10, 2026, 2, "Lunch", "None", "1", "Once"}) +
                  test::EventLine({2461172, 5, 11, 2026, 3, "Review", "Work", "2", "Once"}));
}

TEST_F(EventEditorTest, FailedSaveOrDeleteSaysWhyAndKeepsTheRowsForAnotherTry) {
    for (const KeyEvent key : {Key::F(10), Key::F(4)}) {
        SCOPED_TRACE(key.scan);
        SelectDay(5, 9);
        Start(kMay9 + kMay11);
        // A directory with the name of the temporary file keeps the save from creating that file,
        // whatever rights the test runs with.
        fs::create_directory(directory / "Tal_Evnt.Tmp");  // the temporary cannot be made
        LastInputEnter();
        platform.PushText(" at 9");
        Push(platform, {key});
        std::string reason;
        std::string kept;
        std::string row;
        // Runs while the message stands in the panel. It reads the screen first and then takes the
        // obstacle away, so the F10 at the end of the queue can succeed.
        platform.PushAction([&] {
            for (int line = 20; line <= 22; ++line) {
                std::string text = RowBytes(platform.Screen(), line, 3, 76);
                // Cuts the padding off each row. In a row of blanks nothing is found, and the
                // result plus one wraps round to 0, so the whole text goes.
                reason += text.erase(text.find_last_not_of(' ') + 1);
            }
            kept = RowBytes(platform.Screen(), 23, 3, 73);
            fs::remove(directory / "Tal_Evnt.Tmp");  // the user mends the cause
        });
        Push(platform, {Key::Enter()});
        platform.PushAction([&] { row = RowBytes(platform.Screen(), 20, 4, 12); });
        // Saves in both cases: after the failed F4 as well, the row with its typed text is still
        // there and is written like any other edit.
        Push(platform, {Key::F(10)});
        Edit();
        EXPECT_NE(reason.find("Tal_Evnt.Tmp"), std::string::npos) << reason;
        EXPECT_EQ(kept,
                  "Nothing was changed; your rows stay here. Mend the cause, then try again.");
        EXPECT_EQ(row, "Dentist at 9");
        EXPECT_EQ(
            EventFile(),
            test::EventLine({2461170, 5, 9, 2026, 1, "Dentist at 9", "Personal", "1", "Once"}) +
                test::EventLine({2461172, 5, 11, 2026, 2, "Review", "Work", "2", "Once"}));
    }
}

// Every step of the save failing with each error a disk gives: the reason is shown, the old
// file stays and no temporary is left while the rows wait, and F10 once the fault is gone
// saves them.
TEST_F(EventEditorTest, EachStepOfASaveFailingWithEachErrorKeepsTheRows) {
    // Five steps and four errors give twenty saves, each with a fault at one step alone.
    const FileStep steps[] = {FileStep::Open, FileStep::Write, FileStep::Fsync, FileStep::Close,
                              FileStep::Rename};
    for (const FileStep step : steps) {
        for (const int error : {ENOSPC, EIO, EROFS, EACCES}) {
            SCOPED_TRACE(std::string(FileStepName(step)) + " " + std::strerror(error));
            SelectDay(5, 9);
            Start(kMay9 + kMay11);
            LastInputEnter();
            platform.PushText(" at 9");
            Push(platform, {Key::F(10)});
            std::string reason;
            std::string fileWhileShown;
            // Starts as true, so the check below fails if the action did not run.
            bool temporaryWhileShown = true;
            platform.PushAction([&] {
                for (int line = 20; line <= 22; ++line) {
                    std::string text = RowBytes(platform.Screen(), line, 3, 76);
                    reason += " " + text.erase(text.find_last_not_of(' ') + 1);
                }
                fileWhileShown = EventFile();
                temporaryWhileShown = fs::exists(directory / "Tal_Evnt.Tmp");
                SetFileFaultHook(nullptr);  // the fault is mended
            });
            Push(platform, {Key::Enter(), Key::F(10)});
            // Set after Start has written and read the file, so the fault meets just the save. The
            // hook returns an error number to make a step fail and 0 to let it pass; it refers to
            // the loop's variables, so it is taken out before they go.
            SetFileFaultHook(
                [&](FileStep at, const std::string&) { return at == step ? error : 0; });
            Edit();
            SetFileFaultHook(nullptr);
            EXPECT_NE(reason.find(std::strerror(error)), std::string::npos) << reason;
            EXPECT_EQ(fileWhileShown, kMay9 + kMay11);
            EXPECT_FALSE(temporaryWhileShown);
            EXPECT_EQ(
                EventFile(),
                test::EventLine({2461170, 5, 9, 2026, 1, "Dentist at 9", "Personal", "1", "Once"}) +
                    test::EventLine({2461172, 5, 11, 2026, 2, "Review", "Work", "2", "Once"}));
        }
    }
}

}  // namespace
}  // namespace tallimo::editing
