#include "core/due_walk.h"

#include <algorithm>

#include "common/dates.h"

namespace tallimo::core {
namespace {

constexpr std::int32_t kLastSerialOfTwoDigitYears = SerialOfDate(1999, 12, 31);
constexpr std::int32_t kLastSerial = SerialOfDate(kLastSerialYear, 12, 31);

// The day `day` falls on in a month of a full year: a day the month lacks is its last.
int DayInMonth(int year, int month, int day) {
    return day <= 28 ? day : std::min(day, DaysInMonth(year, Month{month}));
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const DueOccurrence& due) {
    return os << due.date << " on " << DateFromSerial(due.serial) << " in " << due.daysUntil;
}

DueCheck::DueCheck(std::int32_t today) : today_(today) {
    const CivilDate date = DateFromSerial(today);
    todayYear_ = date.year;
    todayMonthIndex_ = date.year * 12 + date.month - 1;
}

DueOccurrences DueCheck::OfScheduled(NotifyKind kind, int year, int month, int day,
                                     double noticeDays, std::string_view extras) const {
    DueOccurrences due;
    // No occurrence comes before the start: one that starts after the notice days is not
    // due, and its items need not be read.
    if (noticeDays < 1 || month < 1 || month > 12 || day < 1 || day > 31 ||
        year < kFirstSerialYear || year > kLastSerialYear ||
        SerialOfDate(year, month, std::min(day, DaysInMonth(year, Month{month}))) - today_ >
            noticeDays - 1) {
        return due;
    }
    std::optional<ScheduledWalk> walk = ScheduledWalkOf(kind, year, month, day, extras);
    if (!walk) {
        return due;
    }
    const auto hold = [&](std::int32_t serial) {
        const std::int32_t difference = serial - today_;
        if (difference >= 0 && difference <= noticeDays - 1) {
            const CivilDate date = DateFromSerial(serial);
            due.items[due.count++] = {{date.year, date.month, date.day}, serial, difference};
        }
    };
    std::optional<std::int32_t> serial = walk->Next();
    if (!serial) {
        return due;
    }
    hold(*serial);
    // The skip only passes periods that end before today, after the first occurrence.
    walk->SkipBefore(today_);
    do {
        serial = walk->Next();
    } while (serial && *serial < today_);
    if (serial) {
        hold(*serial);
    }
    return due;
}

DueOccurrences DueCheck::Of(NotifyKind kind, int year, int month, int day, double noticeDays,
                            std::string_view extras) const {
    if (!extras.empty() && HasScheduleItems(extras)) {
        return OfScheduled(kind, year, month, day, noticeDays, extras);
    }
    DueOccurrences due;
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        return due;
    }
    // A year below 100 is 1900 + year; its walk keeps the year as read and leaves the serial
    // years when that reaches 100, so its steps end with 1999.
    const bool twoDigitYear = year < 100;
    const int fullYear = twoDigitYear ? 1900 + year : year;
    if (fullYear < kFirstSerialYear || fullYear > kLastSerialYear) {
        return due;
    }
    const int yearShift = year - fullYear;
    const int lastYear = twoDigitYear ? 1999 : kLastSerialYear;
    // Notice days compare unrounded: 2.6 days announce on two days, as 2 do.
    const auto hold = [&](WalkDate date, std::int32_t serial) {
        const std::int32_t difference = serial - today_;
        if (difference >= 0 && difference <= noticeDays - 1) {
            due.items[due.count++] = {date, serial, difference};
        }
    };
    const int startDay = DayInMonth(fullYear, month, day);
    const std::int32_t start = SerialOfDate(fullYear, month, startDay);
    hold({year, month, startDay}, start);
    // The first step after the start on or after today; steps before it are not due, and
    // none after it can be when it is not (it lies at least a week further on).
    switch (kind) {
        case NotifyKind::Once:
            break;
        case NotifyKind::Yearly: {
            int stepYear = std::max(fullYear + 1, todayYear_);
            std::int32_t serial = SerialOfDate(stepYear, month, DayInMonth(stepYear, month, day));
            if (serial < today_) {
                ++stepYear;
                serial = SerialOfDate(stepYear, month, DayInMonth(stepYear, month, day));
            }
            if (stepYear <= lastYear) {
                hold({stepYear + yearShift, month, DayInMonth(stepYear, month, day)}, serial);
            }
            break;
        }
        case NotifyKind::Monthly: {
            // From the month before today's on, the third month at the latest falls after it.
            int index = std::max(fullYear * 12 + month, todayMonthIndex_ - 1);
            const auto serialAt = [day](int monthIndex) {
                const int y = monthIndex / 12;
                const int m = monthIndex % 12 + 1;
                return SerialOfDate(y, m, DayInMonth(y, m, day));
            };
            std::int32_t serial = serialAt(index);
            while (serial < today_) {
                serial = serialAt(++index);
            }
            if (index / 12 <= lastYear) {
                const int y = index / 12;
                const int m = index % 12 + 1;
                hold({y + yearShift, m, DayInMonth(y, m, day)}, serial);
            }
            break;
        }
        case NotifyKind::Weekly: {
            // Each weekly step falls seven days after the one before; from the first step on,
            // the walked date is the calendar date of its day.
            const std::int32_t weeks = today_ <= start ? 1 : (today_ - start + 6) / 7;
            const std::int32_t serial = start + 7 * weeks;
            if (serial <= (twoDigitYear ? kLastSerialOfTwoDigitYears : kLastSerial)) {
                const std::int32_t difference = serial - today_;
                if (difference >= 0 && difference <= noticeDays - 1) {
                    const CivilDate date = DateFromSerial(serial);
                    hold({date.year + yearShift, date.month, date.day}, serial);
                }
            }
            break;
        }
    }
    return due;
}

std::vector<DueOccurrence> DueOccurrencesOf(const EventRecord& event, std::int32_t today) {
    const DueOccurrences due = DueCheck(today).Of(event);
    return {due.begin(), due.end()};
}

std::vector<DueEvent> DueEvents(const std::vector<EventRecord>& records, std::int32_t today) {
    const DueCheck check(today);
    std::vector<DueEvent> due;
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (const DueOccurrence& occurrence : check.Of(records[i])) {
            due.push_back({i, occurrence});
        }
    }
    return due;
}

}  // namespace tallimo::core
