#pragma once
// The month of the selected date on the whole screen, one box per day with its number and
// the title of one of its events (line 1 to 4, chosen by the user).

#include <functional>
#include <string>

#include "calendar/screen/screen_context.h"

namespace tallimo::calendar {

struct BigCalendarResult {
    int monthStep = 0;  // -1 previous month, +1 next month, 0 none
    int chosenDay = 0;  // 0 when no day was chosen
};

// The title of the event in slot 1..4 of a day of the shown month, "" for an empty slot.
using DayTitleLookup = std::function<std::string(int day, int slot)>;

// Shows ctx's month and year; returns on a month step, a chosen day, or leaving. The month
// view carries out a step and shows the big calendar again.
BigCalendarResult BigCalendar(ScreenContext& ctx, const DayTitleLookup& titleOf);

}  // namespace tallimo::calendar
