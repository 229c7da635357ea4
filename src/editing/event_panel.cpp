// The event panel's layout and its display mode.

#include "editing/event_panel.h"

#include <string_view>

#include "common/dates.h"
#include "common/event_record.h"

namespace tallimo::editing {

namespace {

using calendar::ScreenContext;

struct ColumnTitle {
    int column;
    const char* text;
};

// " Event " fills columns 3 to 9, so that "for: " and the date can follow from column 10 on the
// same row.
constexpr std::array<ColumnTitle, 4> kColumnTitles{
    {{3, " Event "}, {48, "Event Type"}, {63, "Days"}, {70, "Notify"}}};

// The frame's top and bottom rows; the four event rows are 20 to 23 between them.
constexpr int kTopRow = 19;
constexpr int kBottomRow = 24;

void PrintAtCursor(ScreenContext& ctx, int row, int column, std::string_view text) {
    calendar::Locate(ctx, row, column);
    calendar::Print(ctx, text);
}

// Cut or padded with blanks to exactly length characters.
std::string Fitted(const std::string& text, int length) {
    std::string fitted = text.substr(0, static_cast<std::size_t>(length));
    fitted.resize(static_cast<std::size_t>(length), ' ');
    return fitted;
}

}  // namespace

// The values are matched by position to the members of PanelColours, so their order must follow
// the struct.
PanelColours DisplayColours() {
    return {4, 7, 0, 8, 7, 14};
}

PanelColours EditingColours() {
    return {4, 3, 15, 14, 3, 14};
}

// Clearing all 16 values first keeps a slot without an event from showing the text of the day
// loaded before. exitCode and eventsChanged are left as they are.
void LoadPanelValues(EventPanelState& state, const DayEventLists& lists) {
    state.values.assign(kPanelFields, std::string());
    state.more = lists.more;
    for (int slot = 0; slot < kPanelSlots; ++slot) {
        // slot counts from 0 here: slot 2, the third row, starts at index 8, which is field 9.
        const std::size_t first = static_cast<std::size_t>(slot) * 4;
        state.values[first] = lists.titles[static_cast<std::size_t>(slot)];
        const std::string& detail = lists.details[static_cast<std::size_t>(slot)];
        std::size_t start = 0;
        // With | standing for the separator, "Party|3|Once|12|" gives "Party", "3" and "Once";
        // what follows the third separator is not used. If a separator is missing, the rest of the
        // text goes into the current piece and the later ones stay empty.
        for (std::size_t piece = 1; piece <= 3 && start <= detail.size(); ++piece) {
            const std::size_t end = detail.find(kDetailSeparator, start);
            if (end == std::string::npos) {
                state.values[first + piece] = detail.substr(start);
                break;
            }
            state.values[first + piece] = detail.substr(start, end - start);
            start = end + 1;
        }
    }
}

// Zero and negative counts give an empty text, which DrawPanel takes as nothing to print.
std::string MoreEventsText(int more) {
    return more > 0 ? " +" + std::to_string(more) + " more " : std::string();
}

std::string PanelDateText(int month, int day, int year) {
    const int weekday = WeekdayOfJulianDayNumber(JulianDayNumber(year, month, day));
    return WeekdayName(weekday) + ", " + MonthName(month) + " " + std::to_string(day) + ", " +
           std::to_string(year) + " ";
}

// field counts from 1 and is not checked. Filling the value to the field's length wipes the end of
// a longer value shown there before.
void DrawPanelField(ScreenContext& ctx, const EventPanelState& state, int field, int foreground,
                    int background) {
    const auto index = static_cast<std::size_t>(field - 1);
    const FieldLayout& layout = EventFieldLayout()[index];
    calendar::SetColour(ctx, foreground, background);
    PrintAtCursor(ctx, layout.row, layout.col,
                  EventFieldLabels()[index] + Fitted(state.values[index], layout.Lgth));
}

// The box has to come first, since the titles, separators and date are printed over its frame.
void DrawPanel(ScreenContext& ctx, const EventPanelState& state, const PanelColours& colours) {
    int back = colours.frameBackground;
    calendar::DrawBox(ctx, kTopRow, 1, kBottomRow, 80, 1, 1, 0, colours.frameForeground, back);

    calendar::SetColour(ctx, colours.titleForeground, colours.frameBackground);
    for (const ColumnTitle& title : kColumnTitles) {
        PrintAtCursor(ctx, kTopRow, title.column, title.text);
    }

    calendar::SetColour(ctx, colours.frameForeground, colours.frameBackground);
    // Before the type, days and notify columns of the first row.
    for (int field = 2; field <= 4; ++field) {
        // Each separator stands one column left of its field. The columns are taken from fields 2
        // to 4 of the first row and used for all four rows, so the layout must keep the same
        // columns in each row.
        const int separatorColumn = EventFieldLayout()[static_cast<std::size_t>(field - 1)].col - 1;
        PrintAtCursor(ctx, kTopRow, separatorColumn, "\xC2");
        for (int row = kTopRow + 1; row < kBottomRow; ++row) {
            PrintAtCursor(ctx, row, separatorColumn, "\xB3");
        }
        PrintAtCursor(ctx, kBottomRow, separatorColumn, "\xC1");
    }

    calendar::SetColour(ctx, colours.titleForeground, colours.frameBackground);
    PrintAtCursor(ctx, kTopRow, 10, "for: ");
    calendar::SetColour(ctx, colours.dateForeground, colours.frameBackground);
    // Prints where "for: " left the cursor, at column 15; "Tuesday, October 25, 1994 " then ends
    // in column 40, well before the next title at 48.
    calendar::Print(ctx, PanelDateText(ctx.month, ctx.day, ctx.year));

    for (int field = 1; field <= kPanelFields; ++field) {
        DrawPanelField(ctx, state, field, colours.valueForeground, colours.valueBackground);
    }

    // At the end of the title column's bottom line: the events the rows leave out.
    const std::string more = MoreEventsText(state.more);
    if (!more.empty()) {
        calendar::SetColour(ctx, colours.titleForeground, colours.frameBackground);
        // The text is set so that it ends in column 45 whatever its length: " +2 more " has 9
        // characters and starts in column 37.
        PrintAtCursor(ctx, kBottomRow, 46 - static_cast<int>(more.size()), more);
    }
}

void ShowEventPanel(ScreenContext& ctx, EventPanelState& state, const DayEventLists& lists,
                    bool redrawAll) {
    // Resetting menuForm has to come before DrawMenu, because the repainted desktop has wiped the
    // menu box.
    if (redrawAll) {
        calendar::DrawDesktop(ctx, false);
        ctx.menuForm = 0;
    }
    LoadPanelValues(state, lists);
    calendar::DrawMenu(ctx, true);
    DrawPanel(ctx, state, DisplayColours());
}

}  // namespace tallimo::editing
