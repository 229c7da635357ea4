#include "calendar/tables/occurrences.h"

#include <algorithm>
#include <optional>

#include "common/dates.h"
#include "common/event_file.h"
#include "core/event_list.h"
#include "core/occurrence_rule.h"

namespace tallimo::calendar {

namespace {

constexpr int kYearsInWindow = kHighestYearOffset - kLowestYearOffset + 1;
constexpr std::size_t kDayTableSize = 12 * 31 * kYearsInWindow * kSlotsPerDay;

// Index of slot 1 of a day, or nothing when the day lies outside the table.
std::optional<std::size_t> DayIndex(int baseYear, int month, int day, int year) {
    const int offset = year - baseYear;
    if (offset < kLowestYearOffset || offset > kHighestYearOffset || month < 1 || month > 12 ||
        day < 1 || day > 31) {
        return std::nullopt;
    }
    const auto index =
        ((month - 1) * 31 + (day - 1)) * kYearsInWindow + (offset - kLowestYearOffset);
    return static_cast<std::size_t>(index) * kSlotsPerDay;
}

// Places the occurrences of one event; the event gets its entry with its first occurrence.
class Placer {
  public:
    Placer(OccurrenceTables& tables, const EventLineView& record)
        : tables_(tables), record_(record) {}

    void Place(int month, int day, int year) {
        const auto first = DayIndex(tables_.baseYear, month, day, year);
        if (!first) {
            return;
        }
        const auto slots = tables_.dayTable.begin() + static_cast<std::ptrdiff_t>(*first);
        const auto freeSlot = std::find(slots, slots + kSlotsPerDay, 0);
        if (freeSlot == slots + kSlotsPerDay) {
            return;
        }
        *freeSlot = Entry();
        if (day <= DaysInMonth(year, Month{month})) {
            --tables_.freeCalendarDaySlots;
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

// Where the calendar shows an occurrence: once and yearly on the date as walked (29 February
// of a common year lands on a day cell no month view shows), monthly only in a month that
// has the day, weekly on the day it falls on.
// A year written with two digits is shown nowhere: the calendar takes the year as written.
std::optional<CivilDate> ShownDay(NotifyKind kind, const core::OccurrenceWalk& walk) {
    const core::WalkDate& date = walk.Date();
    if (date.year < 100) {
        return std::nullopt;
    }
    switch (kind) {
        case NotifyKind::Monthly:
            if (date.day > DaysInMonth(date.year, Month{date.month})) {
                return std::nullopt;
            }
            break;
        case NotifyKind::Weekly:
            return DateFromSerial(walk.Serial());
        case NotifyKind::Once:
        case NotifyKind::Yearly:
            break;
    }
    return CivilDate{date.year, date.month, date.day};
}

// Whether every occurrence ShownDay gives is a day of the calendar: a once or yearly date
// is shown as written, so 29 February and days past a month's end can land elsewhere.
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

}  // namespace

OccurrenceTables::OccurrenceTables() {
    ClearTables(*this, 0);
}

std::int32_t OccurrenceTables::SlotEntry(int month, int day, int year, int slot) const {
    const auto first = DayIndex(baseYear, month, day, year);
    if (!first || slot < 1 || slot > kSlotsPerDay) {
        return 0;
    }
    return dayTable[*first + static_cast<std::size_t>(slot - 1)];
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
    tables.freeCalendarDaySlots = 0;
    for (int offset = kLowestYearOffset; offset <= kHighestYearOffset; ++offset) {
        tables.freeCalendarDaySlots +=
            (tallimo::IsLeapYear(baseYear + offset) ? 366 : 365) * kSlotsPerDay;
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
    // a large file's later events need no walk.
    if (tables.freeCalendarDaySlots == 0 && LandsOnCalendarDaysOnly(record)) {
        return;
    }
    const int firstYear = tables.baseYear + kLowestYearOffset;
    const int lastYear = tables.baseYear + kHighestYearOffset;
    core::OccurrenceWalk walk(record.Dates());
    if (const auto windowStart = DateSerial(firstYear, 1, 1)) {
        walk.SkipBefore(*windowStart);
    }
    Placer placer(tables, record);
    for (; !walk.AtEnd(); walk.Next()) {
        const std::optional<CivilDate> day = ShownDay(record.notifyKind, walk);
        if (day && day->year > lastYear) {
            break;
        }
        if (day && day->year >= firstYear) {
            placer.Place(day->month, day->day, day->year);
        }
    }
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
