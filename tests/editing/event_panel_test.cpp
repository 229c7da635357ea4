// The event panel's display mode: values from the day's lists, the date line and the
// redraw-all repaint.

#include "editing/event_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "support/screen_text.h"

namespace tallimo::editing {
namespace {

// A day slot fills four neighbouring panel fields: title, type, days and notify. Slot index 2
// therefore starts at values[2 * 4] = values[8], which is field 9 counted from 1, and ends with
// field 12.
TEST(EventPanelValues, DetailEntriesAreCutAtTheirFirstThreeSeparators) {
    struct Case {
        const char* name;
        std::string detail;
        std::vector<std::string> fields;  // type, days, notify
    };
    // Byte 0xAD ends each piece of a detail entry. The fourth piece, the event number, must not
    // reach the panel values, and trailing blanks inside a piece stay as they are.
    const std::vector<Case> cases = {
        {"with the event number",
         "Birthday\xAD"
         "7\xAD"
         "Yearly\xAD"
         "12\xAD",
         {"Birthday", "7", "Yearly"}},
        {"empty pieces",
         "\xAD\xAD\xAD"
         "3\xAD",
         {"", "", ""}},
        {"notify word with blanks",
         "Work\xAD"
         "0\xAD"
         "Weekly  \xAD"
         "4\xAD",
         {"Work", "0", "Weekly  "}},
        {"an empty slot", "", {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayEventLists lists;
        lists.titles[2] = "Title three";
        lists.details[2] = c.detail;
        EventPanelState state;
        // Old text in each field shows that loading clears what it does not fill: the fields
        // outside 9 to 12 have to come back empty, not just untouched.
        state.values.assign(kPanelFields, "stale");
        LoadPanelValues(state, lists);
        ASSERT_EQ(state.values.size(), static_cast<std::size_t>(kPanelFields));
        EXPECT_EQ(state.values[8], "Title three");
        EXPECT_EQ(std::vector<std::string>(state.values.begin() + 9, state.values.begin() + 12),
                  c.fields);
        for (int field = 1; field <= kPanelFields; ++field) {
            if (field < 9 || field > 12) {
                EXPECT_EQ(state.values[static_cast<std::size_t>(field - 1)], "") << field;
            }
        }
    }
}

// The text ends in one blank and the day carries no padding, as in "May 7". The last case takes
// the leap day of a century year that divides by 400.
TEST(EventPanelDate, WeekdayMonthDayAndYear) {
    EXPECT_EQ(PanelDateText(10, 25, 1994), "Tuesday, October 25, 1994 ");
    EXPECT_EQ(PanelDateText(5, 7, 2026), "Thursday, May 7, 2026 ");
    EXPECT_EQ(PanelDateText(2, 29, 2000), "Tuesday, February 29, 2000 ");
}

TEST(EventPanelDisplay, RedrawAllRepaintsTheScreenAndTheMenuBox) {
    HeadlessPlatform platform;
    calendar::ScreenContext ctx;
    calendar::InitScreen(ctx, platform);
    ctx.month = 10;
    ctx.day = 25;
    ctx.year = 1994;
    calendar::DrawDesktop(ctx, false);
    EventPanelState state;
    DayEventLists lists;
    // The same state goes through all three calls, because what the panel does about the menu box
    // depends on what earlier calls recorded there.
    ShowEventPanel(ctx, state, lists, false);
    // Something else covered the screen, the menu box among it.
    platform.Screen().Clear();
    ShowEventPanel(ctx, state, lists, false);
    EXPECT_EQ(test::RowText(platform.Screen(), 3, 66, 73), "        ")
        << "display mode keeps an active menu box it believes shown";

    ShowEventPanel(ctx, state, lists, true);
    const TextScreen& screen = platform.Screen();
    EXPECT_EQ(test::RowText(screen, 0, 29, 46), "Tallimo System 2.0");
    EXPECT_EQ(test::CharacterAt(screen, 1, 0), 177);
    EXPECT_EQ(test::RowText(screen, 3, 66, 73), "<Events>");
    EXPECT_EQ(test::AttributeAt(screen, 3, 67), 0x1E);
    // Columns count from 0 and the last one is included: 9 to 39 makes 31 cells, the length of the
    // date line with its closing blank.
    EXPECT_EQ(test::RowText(screen, 18, 9, 39), "for: Tuesday, October 25, 1994 ");
}

TEST(EventPanelDisplay, ADayOfMoreEventsThanRowsSaysHowManyMore) {
    HeadlessPlatform platform;
    calendar::ScreenContext ctx;
    calendar::InitScreen(ctx, platform);
    ctx.month = 5;
    ctx.day = 10;
    ctx.year = 2026;
    EventPanelState state;
    DayEventLists lists;
    lists.more = 2;
    ShowEventPanel(ctx, state, lists, false);
    EXPECT_EQ(test::RowText(platform.Screen(), 23, 36, 44), " +2 more ");
    EXPECT_EQ(test::AttributeAt(platform.Screen(), 23, 37), 0x70);
    // The note fills columns 36 to 44 exactly; the border junction in column 45 must survive it.
    EXPECT_EQ(test::CharacterAt(platform.Screen(), 23, 45), 0xC1);
    // Back at zero, the panel has to paint the border over the nine cells itself, or the old count
    // would remain.
    lists.more = 0;
    ShowEventPanel(ctx, state, lists, false);
    EXPECT_EQ(test::RowText(platform.Screen(), 23, 36, 44), "─────────");
}

}  // namespace
}  // namespace tallimo::editing
