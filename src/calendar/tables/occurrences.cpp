#include "calendar/tables/occurrences.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "common/dates.h"
#include "common/event_file.h"
#include "core/event_reader.h"
#include "core/event_schedule.h"
#include "core/occurrence_rule.h"

namespace tallimo::calendar {

// Looked for without splitting the extras, since every placed event is asked.
bool HasRuleItem(std::string_view extras) {
    constexpr std::string_view kRule = "rule=";
    for (std::size_t at = extras.find(kRule); at != std::string_view::npos;
         at = extras.find(kRule, at + 1)) {
        if (at == 0 || extras[at - 1] == kDetailSeparator) {
            return true;
        }
    }
    return false;
}

namespace {

constexpr int kYearsInWindow = kHighestYearOffset - kLowestYearOffset + 1;
constexpr std::size_t kDayTableSize = 12 * 31 * kYearsInWindow * kSlotsPerDay;

// Index of a day cell, or nothing when the day lies outside the table. A year's days lie
// together, month by month, so a month is drawn from one run and a walk through the window
// moves forward through the table.
std::optional<std::size_t> DayCell(int baseYear, int month, int day, int year) {
    const int offset = year - baseYear;
    if (offset < kLowestYearOffset || offset > kHighestYearOffset || month < 1 || month > 12 ||
        day < 1 || day > 31) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(((offset - kLowestYearOffset) * 12 + (month - 1)) * 31 +
                                    (day - 1));
}

// Places the occurrences of one event; the event gets its entry with its first occurrence.
class Placer {
  public:
    Placer(OccurrenceTables& tables, const EventLineView& record)
        : tables_(tables), record_(record) {}

    // `day` lies inside its month.
    void Place(int month, int day, int year) {
        const auto cell = DayCell(tables_.baseYear, month, day, year);
        if (!cell) {
            return;
        }
        if (tables_.dayFill[*cell] == kSlotsPerDay) {
            return;
        }
        std::uint8_t& fill = tables_.dayFill.Write(*cell);
        tables_.dayTable.Write(*cell * kSlotsPerDay + fill) = Entry();
        ++fill;
        --tables_.freeCalendarDaySlots;
        --tables_.monthDayFreeSlots[static_cast<std::size_t>(day)];
        const std::size_t monthIndex = *cell / 31;
        --tables_.weekdayFreeSlots[(tables_.firstWeekdays[monthIndex] + day - 1) % 7];
    }

  private:
    std::int32_t Entry() {
        if (entry_ == 0) {
            entry_ = static_cast<std::int32_t>(tables_.eventTitles.size());
            tables_.eventTitles.emplace_back(record_.title);
            std::string detail =
                BuildDetailField(record_.eventType, record_.noticeDaysText, record_.notifyWord);
            detail += std::to_string(record_.number);
            detail += kDetailSeparator;
            tables_.eventDetails.push_back(std::move(detail));
            tables_.eventNumbers.push_back(record_.number);
            tables_.eventStarts.push_back(CivilDate{record_.year, record_.month, record_.day});
            tables_.eventKinds.push_back(record_.notifyKind);
            tables_.eventHasRule.push_back(HasRuleItem(record_.extras) ? 1 : 0);
        }
        return entry_;
    }

    OccurrenceTables& tables_;
    const EventLineView& record_;
    std::int32_t entry_ = 0;
};

// A monthly or weekly event whose possible days (that day of every month, that weekday) are
// all full places nothing: it is passed over without going through its dates.
bool AllItsDaysAreFull(const OccurrenceTables& tables, const EventLineView& record) {
    if (record.month < 1 || record.month > 12 || record.day < 1 || record.day > 31) {
        return false;
    }
    switch (record.notifyKind) {
        case NotifyKind::Monthly:
            // A day past 28 also falls on the last day of the shorter months.
            return record.day <= 28 &&
                   tables.monthDayFreeSlots[static_cast<std::size_t>(record.day)] == 0;
        case NotifyKind::Weekly: {
            const auto serial = DateSerial(
                record.year, record.month,
                std::min<int>(record.day, DaysInMonth(record.year, Month{record.month})));
            return serial && tables.weekdayFreeSlots[static_cast<std::size_t>(
                                 WeekdayOfSerial(*serial) - 1)] == 0;
        }
        case NotifyKind::Once:
        case NotifyKind::Yearly:
            break;
    }
    return false;
}

// An event whose extras change its dates: each of its occurrences from `first` to `last`,
// on each of its days there.
template <typename OnDate>
void ForEachScheduledDay(const EventLineView& record, std::int32_t first, std::int32_t last,
                         OnDate onDate) {
    std::optional<core::ScheduledWalk> walk = core::ScheduledWalkOf(
        record.notifyKind, record.year, record.month, record.day, record.extras);
    if (!walk) {
        return;
    }
    walk->SkipBefore(first - walk->Days());
    for (auto serial = walk->Next(); serial && *serial <= last; serial = walk->Next()) {
        for (std::int32_t day = std::max(*serial, first);
             day < *serial + walk->Days() && day <= last; ++day) {
            onDate(DateFromSerial(day));
        }
    }
}

void PlaceScheduled(Placer& placer, const EventLineView& record, std::int32_t first,
                    std::int32_t last) {
    ForEachScheduledDay(record, first, last, [&](const CivilDate& date) {
        placer.Place(date.month, date.day, date.year);
    });
}

bool IsScheduled(const EventLineView& record) {
    return !record.extras.empty() && core::HasScheduleItems(record.extras);
}

// Places the rule's dates in the window. A start whose year lies outside the serial years (a
// year written with two digits among them: the calendar takes the year as written) has none.
void PlaceInWindow(const OccurrenceTables& tables, Placer& placer, const EventLineView& record,
                   int firstYear, int lastYear) {
    if (IsScheduled(record)) {
        PlaceScheduled(placer, record, SerialOfDate(std::max(firstYear, kFirstSerialYear), 1, 1),
                       SerialOfDate(std::min(lastYear, kLastSerialYear), 12, 31));
        return;
    }
    if (AllItsDaysAreFull(tables, record)) {
        return;
    }
    // Inlined into each of the rule's loops: a call for every date made the placing three
    // times slower.
    core::ForEachOccurrenceInYears(
        record.notifyKind, {record.year, record.month, record.day}, firstYear,
        lastYear, [&](core::WalkDate date) __attribute__((always_inline)) {
            placer.Place(date.month, date.day, date.year);
        });
}

// The days of one month on which the event falls, as the window's placing finds them.
template <typename OnDay>
void ForEachDayInMonth(const EventLineView& record, int year, int month, OnDay onDay) {
    if (IsScheduled(record)) {
        if (year >= kFirstSerialYear && year <= kLastSerialYear) {
            ForEachScheduledDay(record, SerialOfDate(year, month, 1),
                                SerialOfDate(year, month, DaysInMonth(year, Month{month})),
                                [&](const CivilDate& date) { onDay(date.day); });
        }
        return;
    }
    core::ForEachOccurrenceInMonth(
        record.notifyKind, {record.year, record.month, record.day}, year,
        month, [&](core::WalkDate date) __attribute__((always_inline)) { onDay(date.day); });
}

// The event falls on the day, as the placing finds it.
bool FallsOn(const EventLineView& record, const CivilDate& date) {
    bool falls = false;
    if (IsScheduled(record)) {
        // Every line comes through here on the calendar's start: a scheduled one is walked
        // to that day only, not through its month.
        if (date.year < kFirstSerialYear || date.year > kLastSerialYear) {
            return false;
        }
        const std::int32_t serial = SerialOfDate(date.year, date.month, date.day);
        ForEachScheduledDay(record, serial, serial, [&](const CivilDate&) { falls = true; });
        return falls;
    }
    ForEachDayInMonth(record, date.year, date.month,
                      [&](int day) { falls = falls || day == date.day; });
    return falls;
}

// The same for one month of the window only: the first month view waits for this on every
// start.
void PlaceInMonth(const OccurrenceTables& tables, Placer& placer, const EventLineView& record,
                  int year, int month) {
    if (!IsScheduled(record) && AllItsDaysAreFull(tables, record)) {
        return;
    }
    ForEachDayInMonth(
        record, year,
        month, [&](int day) __attribute__((always_inline)) { placer.Place(month, day, year); });
}

}  // namespace

OccurrenceTables::OccurrenceTables() {
    ClearTables(*this, 0);
}

std::int32_t OccurrenceTables::SlotEntry(int month, int day, int year, int slot) const {
    const auto cell = DayCell(baseYear, month, day, year);
    if (!cell || slot < 1 || slot > kSlotsPerDay) {
        return 0;
    }
    return dayTable[*cell * kSlotsPerDay + static_cast<std::size_t>(slot - 1)];
}

bool OccurrenceTables::HasEvents(int month, int day, int year) const {
    return SlotEntry(month, day, year, 1) != 0;
}

int OccurrenceTables::EventCount(int month, int day, int year) const {
    int count = 0;
    while (count < kSlotsPerDay && SlotEntry(month, day, year, count + 1) != 0) {
        ++count;
    }
    return count;
}

void ClearTables(OccurrenceTables& tables, int baseYear) {
    tables.baseYear = baseYear;
    tables.dayTable.Clear(kDayTableSize);
    tables.dayFill.Clear(kDayTableSize / kSlotsPerDay);
    tables.freeCalendarDaySlots = 0;
    tables.weekdayFreeSlots.fill(0);
    tables.monthDayFreeSlots.fill(0);
    // Counted month by month rather than day by day: this runs before the first frame.
    std::array<int, 32> monthsOfLength{};
    for (int offset = kLowestYearOffset; offset <= kHighestYearOffset; ++offset) {
        const int year = baseYear + offset;
        int first = WeekdayOfJulianDayNumber(JulianDayNumber(year, 1, 1)) - 1;
        for (int month = 1; month <= 12; ++month) {
            tables.firstWeekdays[static_cast<std::size_t>(
                (offset - kLowestYearOffset) * 12 + month - 1)] = static_cast<std::uint8_t>(first);
            const int length = DaysInMonth(year, Month{month});
            tables.freeCalendarDaySlots += length * kSlotsPerDay;
            ++monthsOfLength[static_cast<std::size_t>(length)];
            // Four weeks give each weekday four days; the days past the 28th follow on from
            // the weekday of the 1st.
            for (int weekday = 0; weekday < 7; ++weekday) {
                tables.weekdayFreeSlots[static_cast<std::size_t>(weekday)] += 4 * kSlotsPerDay;
            }
            for (int day = 29; day <= length; ++day) {
                tables.weekdayFreeSlots[static_cast<std::size_t>((first + day - 1) % 7)] +=
                    kSlotsPerDay;
            }
            first = (first + length) % 7;
        }
    }
    int monthsWithDay = 0;
    for (int day = 31; day >= 1; --day) {
        monthsWithDay += monthsOfLength[static_cast<std::size_t>(day)];
        tables.monthDayFreeSlots[static_cast<std::size_t>(day)] = monthsWithDay * kSlotsPerDay;
    }
    tables.eventTitles.assign(1, std::string());
    tables.eventDetails.assign(1, std::string());
    tables.eventNumbers.assign(1, 0);
    tables.eventStarts.assign(1, CivilDate{});
    tables.eventKinds.assign(1, NotifyKind::Once);
    tables.eventHasRule.assign(1, 0);
    tables.source = core::EventFileSnapshot{};
    tables.dataDirectory.clear();
    tables.wholeDay = {};
}

void PlaceEvent(OccurrenceTables& tables, const EventRecord& record) {
    PlaceEvent(tables, EventLineView{record.startDayNumber, record.month, record.day, record.year,
                                     record.number, record.title, record.eventType,
                                     record.noticeDaysText, record.notifyWord, record.noticeDays,
                                     record.notifyKind, record.extras});
}

void PlaceEvent(OccurrenceTables& tables, const EventLineView& record) {
    // Once every slot of every day is taken, an event places nothing (and gets no entry, as
    // when each of its days is full), so a large file's later events cost only their reading.
    if (tables.freeCalendarDaySlots == 0) {
        return;
    }
    Placer placer(tables, record);
    PlaceInWindow(tables, placer, record, tables.baseYear + kLowestYearOffset,
                  tables.baseYear + kHighestYearOffset);
}

void PlaceEventInMonth(OccurrenceTables& tables, const EventLineView& record, int year, int month) {
    if (year < tables.baseYear + kLowestYearOffset || year > tables.baseYear + kHighestYearOffset ||
        month < 1 || month > 12) {
        return;
    }
    Placer placer(tables, record);
    PlaceInMonth(tables, placer, record, year, month);
}

namespace {

// Up to this size placing one month first pays: past it, placing the file's lines a second
// time costs more than the placing it puts off.
constexpr std::uint64_t kFirstMonthEarlyBytes = 128 * 1024;

}  // namespace

const std::vector<EventRecord>* WholeDayOf(const OccurrenceTables& tables, int month, int day,
                                           int year) {
    OccurrenceTables::WholeDay& whole = tables.wholeDay;
    if (whole.read && whole.date == CivilDate{year, month, day}) {
        return &whole.events;
    }
    if (!tables.source.exists || tables.dataDirectory.empty() ||
        !DayCell(tables.baseYear, month, day, year)) {
        return nullptr;
    }
    std::vector<EventRecord> events;
    const CivilDate date{year, month, day};
    core::EventFileReading reading;
    reading.snapshot = true;
    reading.onEvent = [&](std::size_t, const EventLineView& view) {
        if (FallsOn(view, date)) {
            events.push_back(view.ToRecord());
        }
    };
    const Result<core::EventFile> file = core::ReadEventFile(tables.dataDirectory, reading);
    if (!file || file->source != tables.source) {
        return nullptr;
    }
    whole = {true, date, std::move(events)};
    return &whole.events;
}

ExpansionReport ExpandOccurrences(OccurrenceTables& tables, const std::string& dataDirectory,
                                  int baseYear, const FirstMonth* first,
                                  std::optional<CivilDate> wholeDay) {
    ClearTables(tables, baseYear);
    ExpansionReport report;
    // A small file's bytes are kept: its month is placed as it is read, and the whole window
    // from the same bytes afterwards.
    bool monthFirst = false;
    core::EventFileReading reading;
    reading.snapshot = true;
    if (first != nullptr) {
        reading.keepBytes = [&monthFirst](std::uint64_t size) {
            monthFirst = size <= kFirstMonthEarlyBytes;
            return monthFirst;
        };
    }
    // Line by line: only the texts of events the window shows are copied.
    std::vector<EventRecord> dayEvents;
    reading.onEvent = [&](std::size_t, const EventLineView& view) {
        if (monthFirst) {
            PlaceEventInMonth(tables, view, first->year, first->month);
        } else {
            PlaceEvent(tables, view);
        }
        if (wholeDay && FallsOn(view, *wholeDay)) {
            dayEvents.push_back(view.ToRecord());
        }
    };
    const Result<core::EventFile> file = core::ReadEventFile(dataDirectory, reading);
    if (!file) {
        ClearTables(tables, baseYear);
        report.error = file.Error();
        return report;
    }
    if (!file->exists) {
        return report;
    }
    report.fileFound = true;
    report.linesSkipped = file->skippedLines.size();
    report.skippedNotice = SkippedLinesNotice(file->path, file->skippedLines);
    if (monthFirst) {
        if (report.skippedNotice.empty() && first->placed) {
            first->placed();
        }
        ClearTables(tables, baseYear);
        ForEachEventLine(
            file->bytes, [&tables](const EventLineView& view) { PlaceEvent(tables, view); },
            [](const SkippedLine&) {});
    }
    tables.source = file->source;
    tables.dataDirectory = dataDirectory;
    if (wholeDay) {
        tables.wholeDay = {true, *wholeDay, std::move(dayEvents)};
    }
    return report;
}

}  // namespace tallimo::calendar
