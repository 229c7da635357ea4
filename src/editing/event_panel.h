#pragma once
// The event panel across the bottom of the calendar's main screen (rows 19 to 24): the
// selected day's events, up to four, each with its title, type, notice days and notify word.

#include <array>
#include <string>
#include <vector>

#include "calendar/screen/screen.h"
#include "editing/event_editor_layout.h"

namespace tallimo::editing {

inline constexpr int kPanelSlots = 4;

// The selected day's events as the month view hands them to the panel, slots 1..4 at
// index 0..3: the title and the detail entry (type, notice days, notify word and number,
// each followed by byte 173); both empty for a slot without an event.
struct DayEventLists {
    std::array<std::string, kPanelSlots> titles;
    std::array<std::string, kPanelSlots> details;
    int more = 0;  // the day's events beyond the four rows
};

// Module state of the event editor. Field f (1..16) is values[f - 1]: f = 4 x (slot - 1) +
// column, columns 1 title, 2 type, 3 notice days, 4 notify word. Editing works on the values
// the last display call loaded.
struct EventPanelState {
    std::vector<std::string> values = std::vector<std::string>(kPanelFields);
    int exitCode = 0;            // the last field's exit key, for the month view
    bool eventsChanged = false;  // the grid holds changes not yet saved
    int more = 0;                // the day's events beyond the four rows, told on row 24
};

// The colours of the panel in one mode, as (foreground, background) pairs.
struct PanelColours {
    int frameForeground = 4;
    int frameBackground = 7;
    int titleForeground = 0;  // column titles and "for: ", on the frame background
    int valueForeground = 8;  // labels and values
    int valueBackground = 7;
    int dateForeground = 14;  // the date after "for: ", on the frame background
};
PanelColours DisplayColours();
PanelColours EditingColours();

// The values from the day's lists: slot s's title into field 4s - 3, its detail entry cut
// at the first three separators into fields 4s - 2 (type), 4s - 1 (days) and 4s (notify).
void LoadPanelValues(EventPanelState& state, const DayEventLists& lists);

// "Tuesday, October 25, 1994 " for the selected date.
std::string PanelDateText(int month, int day, int year);

// " +2 more " for a day of six events; empty when all are shown.
std::string MoreEventsText(int more);

// Frame, column titles, separators, date line for ctx's selected date, the 16 fields and
// how many more events the day has.
void DrawPanel(calendar::ScreenContext& ctx, const EventPanelState& state,
               const PanelColours& colours);

// One field's label and value, cut or padded to its length, in the value colours.
void DrawPanelField(calendar::ScreenContext& ctx, const EventPanelState& state, int field,
                    int foreground, int background);

// Display mode: loads the values, draws the menu box in its active form and the panel in
// the display colours, and returns. Redraw-all first repaints the whole screen (desktop
// with title bar), so the menu box is drawn again too.
void ShowEventPanel(calendar::ScreenContext& ctx, EventPanelState& state,
                    const DayEventLists& lists, bool redrawAll);

}  // namespace tallimo::editing
