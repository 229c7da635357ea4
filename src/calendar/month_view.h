#pragma once
// The calendar's main screen and main loop: a framed month with one day selected, the
// selected day's events in the event panel, navigation by keyboard and mouse. Every other
// input is a menu command, handed to the program.

#include <functional>
#include <string>
#include <vector>

#include "calendar/screen/screen.h"
#include "calendar/tables/occurrences.h"
#include "editing/event_panel.h"

namespace tallimo::calendar {

enum class MenuCommand {
    Events,       // Alt+E, a click on its menu row or on the event panel
    EventsTyped,  // Enter, or a letter or digit: the key string is in lastKey
    BigCal,
    Options,
    Today,
    Help,
    List,
    Quit,  // also Esc
    GoTo,  // F5: a date typed on the bottom row
};

// What the month view does once a command returns to it.
enum class CommandOutcome {
    Refresh,      // the month and the event panel are drawn again
    NextDay,      // as Right arrow (the editor ended with Page Down)
    PreviousDay,  // as Left arrow (the editor ended with Page Up)
    Restart,      // the month view starts again from its first step
};

// State kept while the view runs, and between its restarts.
struct MonthViewState {
    int top = 3;  // the frame's top-left corner, taken from the context when the view starts
    int left = 28;
    int shownMonth = 0;  // the month and year last drawn; 0 forces a full redraw
    int shownYear = 0;
    int selectedDrawn = 0;  // the day last drawn as selected
    int daysInMonth = 31;
    int firstWeekday = 1;  // 1 = Sunday
    bool panelFlag = true;
    // Row 25 holds a notice for the user until the next input, which clears the row.
    bool noticeOnBottomRow = false;
    std::vector<HitRectangle> hitList;  // days 1..D, four arrow fields, the whole screen
    std::string lastKey;                // key string of the last poll, for the event editor
    editing::DayEventLists panelLists;
    // The day cell a held left button was last seen on, 0 when the button was up.
    int heldDay = 0;
    // The arrow field a held left button is on (1 to 4, 0 for none), when it
    // went down there and when it last stepped (Platform::Milliseconds).
    int heldArrow = 0;
    std::int64_t arrowPressedAt = 0;
    std::int64_t arrowSteppedAt = 0;
    // Called with the year before a month of it is drawn, so that the program can place the
    // tables around a year outside their window first.
    std::function<void(int year)> showingYear;
};

using CommandHandler = std::function<CommandOutcome(MenuCommand command)>;

// Runs the month view until a command ends the program (ProgramExit). The tables are read
// only; ctx's month, day and year are the selection it changes.
void MonthView(ScreenContext& ctx, const OccurrenceTables& tables, editing::EventPanelState& panel,
               MonthViewState& view, const CommandHandler& handleCommand);
// Draws the month view as MonthView opens it, without waiting for input.
void DrawMonthView(ScreenContext& ctx, const OccurrenceTables& tables,
                   editing::EventPanelState& panel, MonthViewState& view);

// A month stepped to 0 or 13 becomes December of the year before or January of the next.
void WrapMonth(ScreenContext& ctx);

// The 9-character month name of the title row ("September", "May      ").
std::string MonthTitle(int month);

// Row and first column of day d's cell in a month whose day 1 has weekday firstWeekday,
// for a calendar whose frame has its top-left corner at (top, left).
struct DayCell {
    int row = 0;
    int column = 0;
};
DayCell DayCellOf(int day, int firstWeekday, int top, int left);

}  // namespace tallimo::calendar
