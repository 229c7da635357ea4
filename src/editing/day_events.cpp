/*
 * Builds the rows of the event panel for one day, ordered by the time of day found in each title,
 * with untimed events first. Usually the rows come from the occurrence tables through their slots.
 * When all the slots are taken, the day may hold more than the tables do, so the rows are built
 * from the whole day's records if these can be had, with a count of those left out. Either way,
 * row n of the displayed texts and row n of the stored events are the same event.
 */
#include "editing/day_events.h"

#include <algorithm>

#include "common/due_texts.h"
#include "common/event_file.h"

namespace tallimo::editing {
namespace {

// A whole day's event before any time of day.
int TimeKey(const std::string& title) {
    const std::optional<TitleTime> time = TimeOfTitle(title);
    return time ? time->start : -1;
}

}  // namespace

std::vector<std::int32_t> PanelOrderOfDay(const calendar::OccurrenceTables& tables, int month,
                                          int day, int year) {
    struct Keyed {
        int key;
        std::int32_t entry;
    };
    std::vector<Keyed> keyed;
    for (int slot = 1; slot <= kPanelSlots; ++slot) {
        const std::int32_t entry = tables.SlotEntry(month, day, year, slot);
        // The first slot without a usable entry ends the day, so later slots are not looked at.
        // The upper bound also guards the index into the titles below.
        if (entry <= 0 || static_cast<std::size_t>(entry) >= tables.eventTitles.size()) {
            break;
        }
        keyed.push_back({TimeKey(tables.eventTitles[static_cast<std::size_t>(entry)]), entry});
    }
    // Stable, so events at the same time, and all those without one, stay in slot order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::vector<std::int32_t> entries;
    for (const Keyed& k : keyed) {
        entries.push_back(k.entry);
    }
    return entries;
}

namespace {

// The rows of a full day from the whole of it as the file has it.
DayEvents RowsOfWholeDay(const calendar::OccurrenceTables& tables,
                         const std::vector<EventRecord>& whole, int month, int day, int year) {
    // Each title's time read once: a full day of a large file has thousands of events.
    std::vector<std::pair<int, std::size_t>> order;
    order.reserve(whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        order.emplace_back(TimeKey(whole[i].title), i);
    }
    const auto shown = std::min<std::size_t>(order.size(), kPanelSlots);
    // Only the rows that fit are put in order, which spares sorting the rest of a large day. The
    // pairs compare by time and then by index, so equal times keep the file's order without a
    // stable sort.
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown),
                      order.end());
    DayEvents events;
    for (std::size_t row = 0; row < shown; ++row) {
        const EventRecord& record = whole[order[row].second];
        events.lists.titles[row] = record.title;
        events.lists.details[row] =
            BuildDetailField(record.eventType, record.noticeDaysText, record.notifyWord) +
            std::to_string(record.number) + kDetailSeparator;
        StoredEvent& stored = events.stored[row];
        // The table's entry when the event has one on this day; else one of its own, so
        // that each row's event is told apart from the others.
        stored.entry = -static_cast<std::int32_t>(row + 1);
        stored.number = record.number;
        stored.start = CivilDate{record.year, record.month, record.day};
        stored.title = record.title;
        stored.kind = record.notifyKind;
        stored.hasRule = calendar::HasRuleItem(record.extras);
        // Looks for the slot holding the same event, by number, title, kind and start together.
        // When found, its entry replaces the negative one, which for the first row is -1 and
        // cannot equal a table entry, as those are above zero.
        for (int slot = 1; slot <= kPanelSlots; ++slot) {
            const StoredEvent inSlot =
                StoredEventOfEntry(tables, tables.SlotEntry(month, day, year, slot));
            if (inSlot.Exists() && inSlot.number == stored.number && inSlot.title == stored.title &&
                inSlot.kind == stored.kind && inSlot.start == stored.start) {
                stored.entry = inSlot.entry;
            }
        }
    }
    // The events that got no row; the floor of 0 covers a day with fewer records than slots.
    events.lists.more = std::max(0, static_cast<int>(whole.size()) - kPanelSlots);
    return events;
}

}  // namespace

DayEvents EventsOfDay(const calendar::OccurrenceTables& tables, int month, int day, int year) {
    // Fewer events than slots means the tables hold the whole day. With every slot taken the full
    // records are asked for, and if there are none the slots are shown as they are.
    if (tables.EventCount(month, day, year) == kPanelSlots) {
        if (const auto* whole = calendar::WholeDayOf(tables, month, day, year)) {
            return RowsOfWholeDay(tables, *whole, month, day, year);
        }
    }
    DayEvents events;
    const std::vector<std::int32_t> entries = PanelOrderOfDay(tables, month, day, year);
    for (std::size_t row = 0; row < entries.size(); ++row) {
        const auto entry = static_cast<std::size_t>(entries[row]);
        events.lists.titles[row] = tables.eventTitles[entry];
        events.lists.details[row] = tables.eventDetails[entry];
        events.stored[row] = StoredEventOfEntry(tables, entries[row]);
    }
    return events;
}

}  // namespace tallimo::editing
