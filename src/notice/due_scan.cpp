#include "notice/due_scan.h"

#include <cmath>
#include <limits>

#include "platform/files.h"

#include "common/dates.h"
#include "common/event_file.h"
#include "common/number_text.h"

namespace tallimo::notice {
namespace {

// The walk's own copy of the date; monthly and yearly steps keep a day the month may lack.
struct WalkDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

std::string UpperCaseAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::int16_t ClampToInt16(long long value) {
    if (value < std::numeric_limits<std::int16_t>::min()) {
        return std::numeric_limits<std::int16_t>::min();
    }
    if (value > std::numeric_limits<std::int16_t>::max()) {
        return std::numeric_limits<std::int16_t>::max();
    }
    return static_cast<std::int16_t>(value);
}

// Month lengths of the weekly step; a year below 100 is 1900 + year as everywhere else.
int WalkMonthLength(int year, int month) {
    return DaysInMonth(year < 100 ? 1900 + year : year, month);
}

void StepMonth(WalkDate& date) {
    if (++date.month > 12) {
        date.month = 1;
        ++date.year;
    }
}

void Step(NotifyKind kind, WalkDate& date) {
    switch (kind) {
        case NotifyKind::Yearly:
            ++date.year;
            break;
        case NotifyKind::Monthly:
            StepMonth(date);
            break;
        case NotifyKind::Weekly: {
            date.day += 7;
            const int length = WalkMonthLength(date.year, date.month);
            if (date.day > length) {
                date.day -= length;
                StepMonth(date);
            }
            break;
        }
        case NotifyKind::Once:
            break;
    }
}

// Moves the walk over steps that all lie more than a week before today, landing on a step
// the step-by-step walk would also reach, so that events begun decades ago cost no more than
// recent ones. Only four-digit years are moved: a two-digit year leaves the serial range at
// 100 and must reach that step.
void SkipPastSteps(NotifyKind kind, std::int32_t startSerial, std::int32_t today, WalkDate& date) {
    if (date.year < kFirstSerialYear) {
        return;
    }
    const int todayYear = DateFromSerial(today).year;
    switch (kind) {
        case NotifyKind::Yearly:
        case NotifyKind::Monthly:
            if (todayYear - 2 > date.year) {
                date.year = todayYear - 2;
            }
            break;
        case NotifyKind::Weekly: {
            // Once the day lies inside its month, each weekly step is the date seven days on.
            if (date.day > DaysInMonth(date.year, date.month)) {
                return;
            }
            const std::int32_t weeks = (today - 8 - startSerial) / 7;
            if (weeks >= 1) {
                const CivilDate landed = DateFromSerial(startSerial + weeks * 7);
                date = {landed.year, landed.month, landed.day};
            }
            break;
        }
        case NotifyKind::Once:
            break;
    }
}

class DueCheck {
  public:
    DueCheck(const EventRecord& event, std::int32_t today, std::vector<HeldEvent>& out)
        : event_(event), today_(today), out_(out) {}

    enum class Outcome { Held, Before, Within, After, OutOfRange };

    Outcome Check(const WalkDate& date) {
        const std::optional<std::int32_t> serial = DateSerial(date.year, date.month, date.day);
        if (!serial) {
            return Outcome::OutOfRange;
        }
        const double difference = static_cast<double>(*serial - today_);
        if (difference >= 0 && difference <= event_.noticeDays - 1) {
            Hold(date, *serial);
            return Outcome::Held;
        }
        if (difference < 0) {
            return Outcome::Before;
        }
        return difference > 1 ? Outcome::After : Outcome::Within;
    }

  private:
    void Hold(const WalkDate& date, std::int32_t serial) {
        HeldEvent held;
        held.dateText = NumberText(serial);
        held.month = ClampToInt16(date.month);
        held.day = ClampToInt16(date.day);
        held.year = ClampToInt16(date.year);
        held.daysUntil = ClampToInt16(serial - today_);
        held.title = event_.title.substr(0, 100);
        held.eventType = event_.eventType.substr(0, 11);
        held.noticeDays = RoundNoticeDays(event_.noticeDays);
        held.notifyWord = UpperCaseAscii(event_.notifyWord).substr(0, 8);
        out_.push_back(std::move(held));
    }

    const EventRecord& event_;
    std::int32_t today_;
    std::vector<HeldEvent>& out_;
};

bool IsCalendarDay(const EventRecord& event) {
    return event.month >= 1 && event.month <= 12 && event.day >= 1 && event.day <= 31;
}

}  // namespace

std::optional<std::int32_t> TodaySerial(const LocalDateTime& now) {
    return DateSerial(now.year, now.month, now.day);
}

std::int16_t RoundNoticeDays(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    double rounded = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5) {
        rounded = 2.0 * std::round(value / 2.0);
    }
    if (rounded <= std::numeric_limits<std::int16_t>::min()) {
        return std::numeric_limits<std::int16_t>::min();
    }
    if (rounded >= std::numeric_limits<std::int16_t>::max()) {
        return std::numeric_limits<std::int16_t>::max();
    }
    return static_cast<std::int16_t>(rounded);
}

void AppendDueOccurrences(const EventRecord& event, std::int32_t today,
                          std::vector<HeldEvent>& out) {
    if (!IsCalendarDay(event)) {
        return;
    }
    DueCheck check(event, today, out);
    WalkDate date{event.year, event.month, event.day};
    const std::optional<std::int32_t> startSerial = DateSerial(date.year, date.month, date.day);
    if (!startSerial || check.Check(date) == DueCheck::Outcome::OutOfRange) {
        return;
    }
    if (event.notifyKind == NotifyKind::Once) {
        return;
    }
    SkipPastSteps(event.notifyKind, *startSerial, today, date);
    for (;;) {
        Step(event.notifyKind, date);
        const DueCheck::Outcome outcome = check.Check(date);
        if (outcome != DueCheck::Outcome::Before && outcome != DueCheck::Outcome::Within) {
            return;
        }
    }
}

ScanResult ScanDueEvents(const std::string& dataDirectory, std::int32_t today) {
    ScanResult result{HoldFile::Create(FindDataFile(dataDirectory, kHoldFileName)), 0, 0, {}, {}};
    const std::string eventFile = FindDataFile(dataDirectory, kEventFileName);
    Result<EventFileContents> contents = ReadEventFile(eventFile);
    if (!contents) {
        result.eventFileError = contents.Error();
        return result;
    }
    result.skippedLines = static_cast<int>(contents->skippedLines.size());
    result.skippedNotice = SkippedLinesNotice(eventFile, contents->skippedLines);
    std::vector<HeldEvent> due;
    try {
        for (const EventRecord& event : contents->records) {
            due.clear();
            AppendDueOccurrences(event, today, due);
            for (const HeldEvent& held : due) {
                result.holdFile.Append(held);
            }
        }
        result.holdFile.Flush();
    } catch (const HoldFileError&) {
        // A hold file cut short would page through a part of the due events as if complete.
        const std::string path = result.holdFile.Path();
        result.holdFile.Close();
        RemoveHoldFile(path);
        throw;
    }
    result.heldCount = result.holdFile.Count();
    return result;
}

}  // namespace tallimo::notice
