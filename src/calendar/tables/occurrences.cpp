#include "calendar/tables/occurrences.h"

#include <algorithm>
#include <optional>

#include "common/dates.h"
#include "common/event_file.h"
#include "core/event_list.h"

namespace tallimo::calendar {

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

    // `calendarDay`: the day exists in its month (not 31 April), so it counts as a free slot.
    void Place(int month, int day, int year, bool calendarDay) {
        const auto cell = DayCell(tables_.baseYear, month, day, year);
        if (!cell) {
            return;
        }
        std::uint8_t& fill = tables_.dayFill[*cell];
        if (fill == kSlotsPerDay) {
            return;
        }
        tables_.dayTable[*cell * kSlotsPerDay + fill] = Entry();
        ++fill;
        if (calendarDay) {
            --tables_.freeCalendarDaySlots;
            --tables_.monthDayFreeSlots[static_cast<std::size_t>(day)];
            const std::size_t monthIndex = *cell / 31;
            --tables_.weekdayFreeSlots[(tables_.firstWeekdays[monthIndex] + day - 1) % 7];
        }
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
        }
        return entry_;
    }

    OccurrenceTables& tables_;
    const EventLineView& record_;
    std::int32_t entry_ = 0;
};

// Whether every occurrence is a day of the calendar: a once or yearly date is shown as
// written, so 29 February and days past a month's end can land elsewhere.
bool LandsOnCalendarDaysOnly(const EventLineView& record) {
    switch (record.notifyKind) {
        case NotifyKind::Monthly:
        case NotifyKind::Weekly:
            return true;
        case NotifyKind::Once:
        case NotifyKind::Yearly:
            break;
    }
    return record.month >= 1 && record.month <= 12 && record.day >= 1 &&
           !(record.month == 2 && record.day == 29) &&
           record.day <= DaysInMonth(2001, Month{record.month});
}

// The occurrence rule's dates inside the window, worked out per kind instead of stepped
// through one by one (the walk's date arithmetic was most of the expansion's time). What it
// places is what the rule gives:
// - a start that is not a calendar day, or whose year lies outside the serial years (a year
//   written with two digits among them: the calendar takes the year as written), has none;
// - once and yearly fall on the date as written (29 February of a common year, 31 April);
// - monthly falls only in the months that have the day;
// - weekly falls every seventh day from the start, a start past its month's end rolling
//   over into the next month.
// Nothing falls after the last serial year.
void PlaceInWindow(const OccurrenceTables& tables, Placer& placer, const EventLineView& record,
                   int firstYear, int lastYear) {
    const int month = record.month;
    const int day = record.day;
    const int year = record.year;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < kFirstSerialYear ||
        year > kLastSerialYear) {
        return;
    }
    lastYear = std::min(lastYear, kLastSerialYear);
    switch (record.notifyKind) {
        case NotifyKind::Once:
            if (year >= firstYear && year <= lastYear) {
                placer.Place(month, day, year, day <= DaysInMonth(year, Month{month}));
            }
            return;
        case NotifyKind::Yearly:
            for (int shown = std::max(year, firstYear); shown <= lastYear; ++shown) {
                placer.Place(month, day, shown, day <= DaysInMonth(shown, Month{month}));
            }
            return;
        case NotifyKind::Monthly:
            if (tables.monthDayFreeSlots[static_cast<std::size_t>(day)] == 0) {
                return;
            }
            for (int shown = std::max(year, firstYear); shown <= lastYear; ++shown) {
                for (int m = shown == year ? month : 1; m <= 12; ++m) {
                    if (day <= DaysInMonth(shown, Month{m})) {
                        placer.Place(m, day, shown, true);
                    }
                }
            }
            return;
        case NotifyKind::Weekly:
            break;
    }
    std::int32_t serial = *DateSerial(year, month, day);
    if (firstYear >= kFirstSerialYear) {
        if (const auto windowStart = DateSerial(firstYear, 1, 1); serial < *windowStart) {
            serial += (*windowStart - serial + 6) / 7 * 7;
        }
    }
    if (tables.weekdayFreeSlots[static_cast<std::size_t>(WeekdayOfSerial(serial) - 1)] == 0) {
        return;
    }
    CivilDate date = DateFromSerial(serial);
    int length = DaysInMonth(date.year, Month{date.month});
    while (date.year <= lastYear) {
        placer.Place(date.month, date.day, date.year, true);
        date.day += 7;
        if (date.day > length) {
            date.day -= length;
            if (++date.month > 12) {
                date.month = 1;
                ++date.year;
            }
            length = DaysInMonth(date.year, Month{date.month});
        }
    }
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
    tables.dayTable.assign(kDayTableSize, 0);
    tables.dayFill.assign(kDayTableSize / kSlotsPerDay, 0);
    tables.freeCalendarDaySlots = 0;
    tables.weekdayFreeSlots.fill(0);
    tables.monthDayFreeSlots.fill(0);
    for (int offset = kLowestYearOffset; offset <= kHighestYearOffset; ++offset) {
        const int year = baseYear + offset;
        for (int month = 1; month <= 12; ++month) {
            const int first = WeekdayOfJulianDayNumber(JulianDayNumber(year, month, 1)) - 1;
            tables.firstWeekdays[static_cast<std::size_t>(
                (offset - kLowestYearOffset) * 12 + month - 1)] = static_cast<std::uint8_t>(first);
            const int length = DaysInMonth(year, Month{month});
            tables.freeCalendarDaySlots += length * kSlotsPerDay;
            for (int day = 1; day <= length; ++day) {
                tables.monthDayFreeSlots[static_cast<std::size_t>(day)] += kSlotsPerDay;
                tables.weekdayFreeSlots[static_cast<std::size_t>((first + day - 1) % 7)] +=
                    kSlotsPerDay;
            }
        }
    }
    tables.eventTitles.assign(1, std::string());
    tables.eventDetails.assign(1, std::string());
    tables.eventNumbers.assign(1, 0);
    tables.eventStarts.assign(1, CivilDate{});
    tables.eventKinds.assign(1, NotifyKind::Once);
    tables.source = core::EventFileSnapshot{};
}

void PlaceEvent(OccurrenceTables& tables, const EventRecord& record) {
    PlaceEvent(tables,
               EventLineView{record.startDayNumber, record.month, record.day, record.year,
                             record.number, record.title, record.eventType, record.noticeDaysText,
                             record.notifyWord, record.noticeDays, record.notifyKind});
}

void PlaceEvent(OccurrenceTables& tables, const EventLineView& record) {
    // Once every slot of every calendar day is taken, an event that can only land on
    // calendar days places nothing (and gets no entry, as when each of its days is full), so
    // a large file's later events cost only their reading.
    if (tables.freeCalendarDaySlots == 0 && LandsOnCalendarDaysOnly(record)) {
        return;
    }
    Placer placer(tables, record);
    PlaceInWindow(tables, placer, record, tables.baseYear + kLowestYearOffset,
                  tables.baseYear + kHighestYearOffset);
}

ExpansionReport ExpandOccurrences(OccurrenceTables& tables, const std::string& dataDirectory,
                                  int baseYear) {
    ClearTables(tables, baseYear);
    ExpansionReport report;
    // Line by line: only the texts of events the window shows are copied.
    const Result<core::EventFileRead> file = core::ReadEventLines(
        dataDirectory, [&tables](const EventLineView& view) { PlaceEvent(tables, view); });
    if (!file) {
        ClearTables(tables, baseYear);
        report.error = file.Error();
        return report;
    }
    if (!file->exists) {
        return report;
    }
    report.fileFound = true;
    tables.source = file->source;
    report.linesSkipped = file->skippedLines.size();
    report.skippedNotice = SkippedLinesNotice(file->path, file->skippedLines);
    return report;
}

}  // namespace tallimo::calendar
