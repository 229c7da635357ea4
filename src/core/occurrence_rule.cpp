/*
 * Walks an event's dates from its start and answers whether, or when next, it falls on a given
 * day. The constructor settles on the first occurrence, and Next and SkipBefore move on from
 * there; an empty serial_ means the walk has ended. An event with schedule items hands its
 * stepping to a ScheduledWalk, while the plain notify kinds step date_ here and let Settle work
 * out the serial. NextOccurrence skips close to the wanted day and then steps, and OccursOn builds
 * on it.
 */
#include "core/occurrence_rule.h"

#include <algorithm>

#include "common/dates.h"

namespace tallimo::core {
namespace {

// A year below 100 is 1900 + year, for month lengths as for serials.
int FullYear(int year) {
    return year < 100 ? 1900 + year : year;
}

void StepMonth(WalkDate& date) {
    if (++date.month > 12) {
        date.month = 1;
        ++date.year;
    }
}

bool IsCalendarDay(const EventRecord& event) {
    return event.month >= 1 && event.month <= 12 && event.day >= 1 && event.day <= 31;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const WalkDate& date) {
    return os << date.year << '-' << date.month << '-' << date.day;
}

OccurrenceWalk::OccurrenceWalk(const EventRecord& event)
    : kind_(event.notifyKind), date_{event.year, event.month, event.day} {
    if (HasScheduleItems(event.extras)) {
        scheduled_ =
            ScheduledWalkOf(event.notifyKind, event.year, event.month, event.day, event.extras);
        if (scheduled_) {
            SettleScheduled(scheduled_->Next());
        }
        return;
    }
    if (IsCalendarDay(event)) {
        Settle();
        // Weekly steps are seven days from the day the start falls on.
        if (kind_ == NotifyKind::Weekly) {
            // A weekly start on 31 April becomes the 30th here, so the next step gives 37, less
            // 30, which is 7 May. Settle has to run first, as it sets length_.
            date_.day = std::min(date_.day, length_);
        }
    }
}

void OccurrenceWalk::Settle() {
    length_ = DaysInMonth(FullYear(date_.year), Month{date_.month});
    serial_ = DateSerial(date_.year, date_.month, std::min(date_.day, length_));
}

void OccurrenceWalk::SettleScheduled(std::optional<std::int32_t> serial) {
    serial_ = serial;
    if (serial_) {
        const CivilDate date = DateFromSerial(*serial_);
        date_ = {date.year, date.month, date.day};
        // The schedule's dates are real days already, so 31 keeps Date() from cutting them short.
        length_ = 31;
    }
}

void OccurrenceWalk::Next() {
    if (AtEnd()) {
        return;
    }
    atStart_ = false;
    if (scheduled_) {
        SettleScheduled(scheduled_->Next());
        return;
    }
    switch (kind_) {
        case NotifyKind::Once:
            serial_.reset();
            return;
        case NotifyKind::Yearly:
            ++date_.year;
            break;
        case NotifyKind::Monthly:
            StepMonth(date_);
            break;
        case NotifyKind::Weekly:
            date_.day += 7;
            if (date_.day > length_) {
                // The length of the month being left is taken off before the month steps: 28
                // January plus 7 is 35, less 31 gives 4 February.
                date_.day -= length_;
                StepMonth(date_);
            }
            break;
    }
    Settle();
}

void OccurrenceWalk::SkipBefore(std::int32_t serial) {
    if (scheduled_) {
        if (AtEnd() || *serial_ >= serial - 7) {
            return;
        }
        // The rule skips whole periods; a skip that would land at or after `serial` is not
        // taken, so the current occurrence stays one before it.
        ScheduledWalk skipped = *scheduled_;
        skipped.SkipBefore(serial);
        const std::optional<std::int32_t> landed = skipped.Next();
        // A landing is taken if it moves forward and still lies before `serial`; otherwise the
        // copy is dropped and the walk stays where it was.
        if (landed && *landed > *serial_ && *landed < serial) {
            *scheduled_ = std::move(skipped);
            atStart_ = false;
            SettleScheduled(landed);
        }
        return;
    }
    // Only four-digit years move: a two-digit year leaves the serial range at 100 and must
    // reach that step.
    if (AtEnd() || kind_ == NotifyKind::Once || date_.year < kFirstSerialYear) {
        return;
    }
    const int targetYear = DateFromSerial(serial).year;
    switch (kind_) {
        case NotifyKind::Yearly:
        case NotifyKind::Monthly:
            // Landing two years back keeps even a 31 December start before the target: for a day
            // in 2024 a walk at 1990 moves to 2022.
            if (targetYear - 2 > date_.year) {
                date_.year = targetYear - 2;
                atStart_ = false;
                Settle();
            }
            break;
        case NotifyKind::Weekly: {
            // Leaves 8 to 14 days to go: from 30 days before, (30 - 8) / 7 is 3 weeks, which lands
            // 9 days before.
            const std::int32_t weeks = (serial - 8 - *serial_) / 7;
            if (weeks >= 1) {
                const CivilDate landed = DateFromSerial(*serial_ + weeks * 7);
                date_ = {landed.year, landed.month, landed.day};
                atStart_ = false;
                Settle();
            }
            break;
        }
        case NotifyKind::Once:
            break;
    }
}

std::optional<std::int32_t> NextOccurrence(const EventRecord& event, std::int32_t serial) {
    OccurrenceWalk walk(event);
    walk.SkipBefore(serial);
    while (!walk.AtEnd() && walk.Serial() < serial) {
        walk.Next();
    }
    if (walk.AtEnd()) {
        return std::nullopt;
    }
    return walk.Serial();
}

bool OccursOn(const EventRecord& event, std::int32_t serial) {
    // An empty result compares unequal to any serial, so an ended walk gives false.
    return NextOccurrence(event, serial) == serial;
}

}  // namespace tallimo::core
