#pragma once
// The list of all events: every event of the event file, one line each in file order, in a
// framed table across the screen. The user moves a highlight and chooses an event or leaves.

#include <cstdint>
#include <string>
#include <vector>

#include "calendar/screen/screen_context.h"
#include "common/event_record.h"

namespace tallimo::editing {

// The line shown for one event: date, title, type, notice days and notify word in their
// columns, followed by a blank and the start day number (beyond the 76 printed columns).
std::string EventListLine(const EventRecord& record);

// Shows the list of the given events and returns the chosen event's start date as
// MM-DD-YYYY, or "" when the user leaves or there are no events. The screen is left showing
// the desktop with its title bar; the caller rebuilds its own screen.
std::string EventList(calendar::ScreenContext& ctx, const std::vector<EventRecord>& events);

}  // namespace tallimo::editing
