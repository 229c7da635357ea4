#pragma once
// The events of one day as the event panel shows them: by the time of day each title
// begins with ("10:30 Dentist"), events of the whole day first, events at the same time in
// the order of the event file. Only the panel's order: the file and the save keep theirs.

#include <array>
#include <cstdint>
#include <vector>

#include "calendar/tables/occurrences.h"
#include "editing/event_panel.h"
#include "editing/panel_changes.h"

namespace tallimo::editing {

// The panel's rows of a day: row r (index r - 1) shows `stored[r - 1]` with the texts of
// `lists`; rows past the day's events are empty. A day of more than four events (the
// table keeps four) is read whole from the file: the first four in the panel's order are
// the rows, and lists.more counts the others.
struct DayEvents {
    DayEventLists lists;
    std::array<StoredEvent, kPanelSlots> stored{};
};

// The table entries of the day's slots in the panel's order.
std::vector<std::int32_t> PanelOrderOfDay(const calendar::OccurrenceTables& tables, int month,
                                          int day, int year);

DayEvents EventsOfDay(const calendar::OccurrenceTables& tables, int month, int day, int year);

}  // namespace tallimo::editing
