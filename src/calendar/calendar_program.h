#pragma once
// The calendar program from start-up to its end: the version request, the options file's
// shared items, the date the calendar opens at, the main screen and the menu commands.

#include <optional>
#include <string>
#include <string_view>

#include "calendar/chaining.h"
#include "calendar/month_view.h"
#include "calendar/screen/screen.h"
#include "calendar/tables/occurrences.h"
#include "common/dates.h"
#include "common/options_file.h"
#include "editing/event_panel.h"
#include "editing/field_editor.h"
#include "platform/platform.h"

namespace tallimo::calendar {

// The command line is the version request: "WHAT" after leading blanks, in any letter
// case, and nothing else.
bool IsWhatRequest(std::string_view commandLine);
// What the version request prints.
inline constexpr std::string_view kWhatText = "\nDOS verion\n";

// The program's state: items 1 to 4 of the options file, the screen context, the tables
// and the module state of the month view and the event panel.
struct CalendarProgram {
    OptionsHead options;
    ScreenContext ctx;
    OccurrenceTables tables;
    editing::EventPanelState panel;
    editing::FieldEditorState fieldEditor;  // insert mode, kept from one field to the next
    MonthViewState view;
};

// The date in an options file's item 4, month-day-year joined by hyphens (01-06-1995 or
// 1-6-1995; the year is at most four characters after the second hyphen). Nothing when the
// text is not three such numbers or names no day of a month 1..12 in a year 1..9999.
std::optional<CivilDate> ParseSelectedDate(std::string_view text);

// Start-up, then the month view until a command ends the program (ProgramExit). The data
// directory is the current directory. commandLine is the program's arguments joined by
// blanks.
void RunCalendar(Platform& platform, std::string_view commandLine);

// The centre of the year window for showing `year`: today's year while `year` lies in its
// window, else `year` itself, so that the tables always hold the year looked at.
int WindowCentreFor(int year, int todayYear);

// Places the tables again, around WindowCentreFor(year, ctx.baseYear), when `year` is
// outside their window; a year inside it changes nothing.
void FollowYear(CalendarProgram& program, int year);

// Carries out one menu command; Options, Help and Quit end the program (ProgramExit).
CommandOutcome RunCommand(CalendarProgram& program, MenuCommand command);

}  // namespace tallimo::calendar
