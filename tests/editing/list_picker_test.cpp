#include "editing/list_picker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/editing_test_support.h"
#include "editing/event_editor_layout.h"
#include "platform/headless/headless_platform.h"
#include "support/keys.h"
#include "support/screen_text.h"

namespace tallimo::editing {
namespace {

using test::Key;
using test::Push;
using test::from_one::AttributeAt;
using test::from_one::RowBytes;

const unsigned char kHighlight = MakeAttribute(0, 15);
const unsigned char kChoice = MakeAttribute(7, 9);
const unsigned char kDesktop = MakeAttribute(0, 7);

class ListPickerTest : public ::testing::Test {
  protected:
    ListPickerTest() { ctx = testing_support::MakeContext(platform); }

    std::string Pick(const std::vector<std::string>& items, int top) {
        std::string result = "unchanged";
        ListPicker(items, top, 59, result, ctx, 20, 47);
        return result;
    }

    // Opens the picker and stops when the script runs dry, to look at the open box.
    void OpenUntilDry(const std::vector<std::string>& items, int top) {
        std::string result;
        EXPECT_THROW(ListPicker(items, top, 59, result, ctx, 20, 47), ScriptExhausted);
    }

    // The choice (1-based) shown highlighted in a box at `top`, 0 when none is.
    int HighlightedChoice(int top, int count) {
        for (int k = 1; k <= count; ++k) {
            if (AttributeAt(platform.Screen(), top + k, 61) == kHighlight) {
                return k;
            }
        }
        return 0;
    }

    HeadlessPlatform platform;
    calendar::ScreenContext ctx;
};

TEST_F(ListPickerTest, TypeListBoxCoversRowsSixToSeventeenAndColumnsFiftyNineToSeventyThree) {
    OpenUntilDry(TypeList(), 6);
    EXPECT_EQ(RowBytes(platform.Screen(), 6, 59, 15), "\xDA\xC4\xC4\xC4 TYPE \xC4\xC4\xC4\xC4\xBF");
    EXPECT_EQ(RowBytes(platform.Screen(), 17, 59, 1), "\xC0");
    EXPECT_EQ(RowBytes(platform.Screen(), 17, 73, 1), "\xD9");
    EXPECT_EQ(RowBytes(platform.Screen(), 6, 63, 6), " TYPE ");
    EXPECT_EQ(RowBytes(platform.Screen(), 7, 61, 8), "Birthday");
    EXPECT_EQ(RowBytes(platform.Screen(), 15, 61, 11), "Maintenance");
    EXPECT_EQ(RowBytes(platform.Screen(), 16, 61, 5), "Misc.");
    EXPECT_EQ(AttributeAt(platform.Screen(), 6, 59), MakeAttribute(15, 9));
    EXPECT_EQ(HighlightedChoice(6, 10), 1);
    EXPECT_EQ(AttributeAt(platform.Screen(), 8, 61), kChoice);
    // Shadow right of the box and under it.
    EXPECT_EQ(RowBytes(platform.Screen(), 7, 74, 1), " ");
    EXPECT_EQ(AttributeAt(platform.Screen(), 7, 74), MakeAttribute(7, 0));
    EXPECT_EQ(AttributeAt(platform.Screen(), 18, 74), MakeAttribute(7, 0));
}

TEST_F(ListPickerTest, NotifyListBoxCoversRowsEightToThirteenAndColumnsFiftyNineToSeventy) {
    OpenUntilDry(NotifyList(), 8);
    EXPECT_EQ(RowBytes(platform.Screen(), 8, 59, 1), "\xDA");
    EXPECT_EQ(RowBytes(platform.Screen(), 8, 70, 1), "\xBF");
    EXPECT_EQ(RowBytes(platform.Screen(), 13, 59, 12), "\xC0" + std::string(10, '\xC4') + "\xD9");
    EXPECT_EQ(RowBytes(platform.Screen(), 8, 60, 8), " NOTIFY ");
    EXPECT_EQ(RowBytes(platform.Screen(), 12, 61, 8), "Weekly  ");
    // The key line.
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 15), "      \x11\xD9=Select");
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 33, 3), "\x18 \x19");
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 36, 42),
              "=Move Cursor   Home=Top    End=Bottom     ");
    EXPECT_EQ(AttributeAt(platform.Screen(), 25, 1), MakeAttribute(15, 9));
}

TEST_F(ListPickerTest, ChoosingYearlyReturnsItWithItsTwoBlanks) {
    Push(platform, {Key::Down(), Key::Enter()});
    EXPECT_EQ(Pick(NotifyList(), 8), "Yearly  ");
}

struct KeyCase {
    const char* name;
    std::vector<KeyEvent> keys;
    std::string expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class ListPickerKeyTest : public ListPickerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ListPickerKeyTest, KeysMoveTheHighlightWithinTheList) {
    platform.SetMousePresent(false);
    ctx = testing_support::MakeContext(platform);
    for (const auto& key : GetParam().keys) {
        Push(platform, {key});
    }
    EXPECT_EQ(Pick(TypeList(), 6), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ListPickerKeyTest,
    ::testing::Values(
        KeyCase{"DownDownEnter", {Key::Down(), Key::Down(), Key::Enter()}, "Holiday"},
        KeyCase{"EndThenDownStaysOnLast", {Key::End(), Key::Down(), Key::Enter()}, "Misc."},
        KeyCase{"UpOnFirstStays", {Key::Up(), Key::Enter()}, "Birthday"},
        KeyCase{
            "HomeAfterEnd", {Key::End(), Key::Home(), Key::Down(), Key::Enter()}, "Anniversary"},
        KeyCase{"OtherKeysAreIgnored", {Key::Right(), Key::Tab(), Key::Enter()}, "Birthday"},
        KeyCase{"EscQuits", {Key::Down(), Key::Esc()}, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ListPickerTest, ClosingRepaintsTheDesktopOverBoxShadowAndKeyLine) {
    Push(platform, {Key::Esc()});
    Pick(TypeList(), 6);
    for (int row = 6; row <= 18; ++row) {
        EXPECT_EQ(RowBytes(platform.Screen(), row, 59, 16), std::string(16, '\xB1')) << row;
        EXPECT_EQ(AttributeAt(platform.Screen(), row, 74), kDesktop) << row;
    }
    EXPECT_EQ(RowBytes(platform.Screen(), 25, 1, 80), std::string(80, ' '));
    EXPECT_EQ(AttributeAt(platform.Screen(), 25, 40), kDesktop);
    // The pointer goes back beside the field that opened the picker (row 20, column 46).
    EXPECT_EQ(platform.Pointer().row, 19);
    EXPECT_EQ(platform.Pointer().column, 45);
}

TEST_F(ListPickerTest, VerticalPointerMotionMovesTheHighlightOneChoicePerPoll) {
    // Opening puts the pointer on row 1, from where the first poll sends it to row 24. Each
    // motion report moves it by its delta.
    const std::vector<int> reports{1, 2, 3, 4, 3};
    for (int row : reports) {
        platform.PushPause();
        platform.PushMouse(test::Mouse::Move(row, 10));
    }
    platform.PushPause();
    OpenUntilDry(TypeList(), 6);
    // Down four times, up once.
    EXPECT_EQ(HighlightedChoice(6, 10), 4);
}

TEST_F(ListPickerTest, PointerMotionNeverStopsAtTheScreenEdges) {
    // Twelve reports of one row down each: the pointer passes row 25 and starts again at
    // row 2, and the highlight goes on down to the last choice and stays there.
    for (int row = 1; row <= 12; ++row) {
        platform.PushPause();
        platform.PushMouse(test::Mouse::Move(row, 10));
    }
    platform.PushPause();
    OpenUntilDry(TypeList(), 6);
    EXPECT_EQ(HighlightedChoice(6, 10), 10);
    EXPECT_GE(platform.Pointer().row, 1);
    EXPECT_LE(platform.Pointer().row, 23);
}

TEST_F(ListPickerTest, LeftClickChoosesTheHighlightAndRightClickQuits) {
    struct Case {
        std::uint8_t button;
        std::string expected;
    };
    for (const Case& c : {Case{kButtonLeft, "Anniversary"}, Case{kButtonRight, ""}}) {
        Push(platform, {Key::Down()});
        testing_support::Click(platform, 3, 3, c.button);
        EXPECT_EQ(Pick(TypeList(), 6), c.expected);
    }
}

// A click on a choice takes that choice; the picker returns with the button up, so the
// click does not go on to the event editor under it.
TEST_F(ListPickerTest, AClickOnAChoiceTakesItAndEndsWithTheButtonUp) {
    struct Case {
        int row;  // 1-based; the box's first choice is on row 7
        std::uint8_t button;
        std::string expected;
    };
    for (const Case& c : {Case{11, kButtonLeft, TypeList()[5]}, Case{7, kButtonLeft, "Birthday"},
                          Case{11, kButtonRight, ""}}) {
        SCOPED_TRACE(c.row);
        Push(platform, {Key::Down()});
        platform.PushPause();
        platform.PushMouse(test::Mouse::Press(c.row - 1, 63, c.button));
        platform.PushPause(2);
        platform.PushMouse(test::Mouse::Release(c.row - 1, 63, c.button));
        EXPECT_EQ(Pick(TypeList(), 6), c.expected);
        EXPECT_TRUE(platform.ScriptEmpty());
    }
}

}  // namespace
}  // namespace tallimo::editing
