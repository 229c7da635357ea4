/*
 * Reads the text of a recurrence rule into a RepeatRule and walks the days it falls on, as day
 * serials. ParseRepeatRule refuses, with a reason, parts it does not know and combinations it
 * rules out. RuleWalk works one period at a time, a day, week, month or year by FREQ: FillPeriod
 * gathers the period's days in ascending order, Next hands them out and moves on by the interval,
 * and SkipBefore jumps over whole periods. For a rule with COUNT such a jump must still count what
 * it passes, which is possible when OccurrencesPerPeriod finds a fixed number.
 */
#include "core/repeat_rule.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <utility>

namespace tallimo::core {
namespace {

constexpr std::int32_t kFirstSerial = SerialOfDate(kFirstSerialYear, 1, 1);
constexpr std::int32_t kLastSerial = SerialOfDate(kLastSerialYear, 12, 31);
constexpr std::array<std::string_view, 7> kWeekdayNames{"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// 0 = Sunday.
int WeekdayOf(std::int32_t serial) {
    return WeekdayOfSerial(serial) - 1;
}

Failure Refused(std::string_view text, const std::string& why) {
    return Failure{"the repeat rule \"" + std::string(text) + "\" " + why};
}

// Reads a whole number that must fill the text to its end; empty text, trailing characters and
// overflow give nothing. from_chars takes a minus but not a plus, so a leading plus is removed
// first, and `end` stays valid because only the front moves.
std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || last != end) {
        return std::nullopt;
    }
    return value;
}

// The pieces of `text` between separators, for a range-for, in place: every scheduled line
// of a large file has its rule read on each start.
class Split {
  public:
    // Empty text gives one empty piece, and a separator at the end gives an empty last piece, so a
    // rule ending in ';' reaches the parser as a part without a value.
    Split(std::string_view text, char separator) : text_(text), separator_(separator) {}
    class Iterator {
      public:
        Iterator(std::string_view rest, char separator, bool done)
            : rest_(rest), separator_(separator), done_(done) {}
        std::string_view operator*() const { return rest_.substr(0, rest_.find(separator_)); }
        Iterator& operator++() {
            const std::size_t at = rest_.find(separator_);
            if (at == std::string_view::npos) {
                // The last piece has no separator after it, so the end is marked by a flag; an
                // empty rest_ may still be a piece to give out.
                done_ = true;
            } else {
                rest_.remove_prefix(at + 1);
            }
            return *this;
        }
        // Compares the flags alone, which is enough for a range-for against end() but does not
        // tell two positions apart.
        bool operator!=(const Iterator& other) const { return done_ != other.done_; }

      private:
        std::string_view rest_;
        char separator_;
        bool done_;
    };
    Iterator begin() const { return {text_, separator_, false}; }
    Iterator end() const { return {{}, separator_, true}; }

  private:
    std::string_view text_;
    char separator_;
};

std::optional<int> WeekdayNamed(std::string_view name) {
    for (std::size_t i = 0; i < kWeekdayNames.size(); ++i) {
        if (name == kWeekdayNames[i]) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// A list of whole numbers within ±limit, none 0 unless allowed.
std::optional<std::vector<int>> NumberList(std::string_view value, int lowest, int highest,
                                           bool negativeToo) {
    std::vector<int> numbers;
    for (std::string_view piece : Split(value, ',')) {
        const auto number = WholeNumber(piece);
        // One bad number refuses the whole list, so that no rule is kept with part of its days.
        if (!number) {
            return std::nullopt;
        }
        const int magnitude = *number < 0 ? -*number : *number;
        // The limits apply to the size without its sign: with 1 to 31 and negatives allowed, -31
        // passes while 0 and 32 do not.
        if ((*number < 0 && !negativeToo) || magnitude < lowest || magnitude > highest) {
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    return numbers;
}

std::optional<CivilDate> UntilDate(std::string_view value) {
    // A date, or a date and time (local or UTC) of which the date is what counts here.
    if (value.size() != 8 && !(value.size() >= 15 && value[8] == 'T')) {
        return std::nullopt;
    }
    const auto year = WholeNumber(value.substr(0, 4));
    const auto month = WholeNumber(value.substr(4, 2));
    const auto day = WholeNumber(value.substr(6, 2));
    // The month is checked before DaysInMonth is asked about it. 20240229 is taken and 20230229
    // refused.
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 ||
        *day > DaysInMonth(*year, Month{*month})) {
        return std::nullopt;
    }
    return CivilDate{*year, *month, *day};
}

// Keeps the positions BYSETPOS names of a period's days, in order.
void ApplySetPositions(const std::vector<int>& positions, std::vector<std::int32_t>& days) {
    if (positions.empty() || days.empty()) {
        return;
    }
    std::vector<std::int32_t> kept;
    const int size = static_cast<int>(days.size());
    for (const int position : positions) {
        // Position 1 is index 0 and -1 is the last: of 22 days, -1 gives index 21. A position the
        // period does not reach is passed over.
        const int index = position > 0 ? position - 1 : size + position;
        if (index >= 0 && index < size) {
            kept.push_back(days[static_cast<std::size_t>(index)]);
        }
    }
    // Positions may come in any order, and two may name the same day (1 and -1 in a period of one
    // day), so order and uniqueness are restored here.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    days = std::move(kept);
}

// The days of a month the BY parts pick (BYMONTHDAY and BYDAY, one limiting the other), or
// `defaultDay` when there are neither; ordinals count within the month.
void PickInMonth(const RepeatRule& rule, int year, int month, int defaultDay,
                 std::vector<std::int32_t>& out) {
    const int length = DaysInMonth(year, Month{month});
    const std::int32_t first = SerialOfDate(year, month, 1);
    std::array<bool, 32> picked{};
    for (const int monthDay : rule.monthDays) {
        // Negative days count from the month's end: in a month of 30 days -1 is the 30th, and -31
        // gives 0, which the range check drops.
        const int day = monthDay > 0 ? monthDay : length + monthDay + 1;
        if (day >= 1 && day <= length) {
            picked[static_cast<std::size_t>(day)] = true;
        }
    }
    if (!rule.weekdays.empty()) {
        std::array<bool, 32> byDay{};
        const int firstWeekday = WeekdayOf(first);
        for (const RuleWeekday& entry : rule.weekdays) {
            // In a 31-day month that begins on a Wednesday (3), Monday (1) first falls on 1 + (1 -
            // 3 + 7) % 7 = 6, and there are (31 - 6) / 7 + 1 = 4 of them.
            const int firstDay = 1 + (entry.weekday - firstWeekday + 7) % 7;
            const int many = (length - firstDay) / 7 + 1;
            if (entry.ordinal == 0) {
                for (int day = firstDay; day <= length; day += 7) {
                    byDay[static_cast<std::size_t>(day)] = true;
                }
            } else {
                // With four Mondays, -1 becomes the 4th and -4 the 1st; a 5th does not exist and
                // picks nothing.
                const int nth = entry.ordinal > 0 ? entry.ordinal : many + entry.ordinal + 1;
                if (nth >= 1 && nth <= many) {
                    byDay[static_cast<std::size_t>(firstDay + 7 * (nth - 1))] = true;
                }
            }
        }
        for (int day = 1; day <= length; ++day) {
            const auto d = static_cast<std::size_t>(day);
            // With both parts given a day must be in both, as for a Friday the 13th.
            picked[d] = rule.monthDays.empty() ? byDay[d] : picked[d] && byDay[d];
        }
    } else if (rule.monthDays.empty() && defaultDay <= length) {
        // A start day the month lacks picks nothing: a rule from the 31st has no day in April,
        // unlike the plain monthly kind, which falls back to the 30th.
        picked[static_cast<std::size_t>(defaultDay)] = true;
    }
    // Reading the marks in day order gives ascending days without repeats. They are appended,
    // because a yearly rule calls this for several months in a row.
    for (int day = 1; day <= length; ++day) {
        if (picked[static_cast<std::size_t>(day)]) {
            out.push_back(first + day - 1);
        }
    }
}

// BYDAY over a whole year: ordinals count within the year.
void PickInYear(const RepeatRule& rule, int year, std::vector<std::int32_t>& out) {
    const std::int32_t first = SerialOfDate(year, 1, 1);
    const int length = IsLeapYear(year) ? 366 : 365;
    const int firstWeekday = WeekdayOf(first);
    for (const RuleWeekday& entry : rule.weekdays) {
        // Days are counted from 0 here. If the year begins on a Monday, Sunday has offset 6 (7
        // January) and a common year holds (365 - 1 - 6) / 7 + 1 = 52 of them, so a 53rd Sunday
        // picks nothing.
        const int offset = (entry.weekday - firstWeekday + 7) % 7;
        const int many = (length - 1 - offset) / 7 + 1;
        if (entry.ordinal == 0) {
            for (int day = offset; day < length; day += 7) {
                // The days come out grouped by BYDAY entry, not in date order; FillPeriod sorts
                // them and drops repeats.
                out.push_back(first + day);
            }
        } else {
            const int nth = entry.ordinal > 0 ? entry.ordinal : many + entry.ordinal + 1;
            if (nth >= 1 && nth <= many) {
                out.push_back(first + offset + 7 * (nth - 1));
            }
        }
    }
}

bool InMonths(const RepeatRule& rule, int month) {
    // Bit m stands for month m, so March is 1 << 3; no bits at all means no limit by month.
    return rule.months == 0 || (rule.months >> month & 1) != 0;
}

// A day passes the BY parts that limit a DAILY rule.
bool DailyKeeps(const RepeatRule& rule, std::int32_t serial) {
    const CivilDate date = DateFromSerial(serial);
    if (!InMonths(rule, date.month)) {
        return false;
    }
    if (!rule.monthDays.empty()) {
        const int length = DaysInMonth(date.year, Month{date.month});
        const bool listed = std::any_of(rule.monthDays.begin(), rule.monthDays.end(), [&](int d) {
            return (d > 0 ? d : length + d + 1) == date.day;
        });
        if (!listed) {
            return false;
        }
    }
    if (!rule.weekdays.empty()) {
        const int weekday = WeekdayOf(serial);
        // Ordinals are not looked at, which holds because ParseRepeatRule refuses them in a daily
        // rule.
        return std::any_of(rule.weekdays.begin(), rule.weekdays.end(),
                           [weekday](const RuleWeekday& w) { return w.weekday == weekday; });
    }
    return true;
}

}  // namespace

// Parts may come in any order, so the checks that involve more than one of them wait until the
// loop has ended. Names and values are matched exactly, in capitals. An unknown part fails the
// whole rule, since leaving it out would change the dates.
Result<RepeatRule> ParseRepeatRule(std::string_view text) {
    RepeatRule rule;
    bool frequencyGiven = false;
    std::array<std::string_view, 16> seen;  // the names so far; more are refused below
    std::size_t seenCount = 0;
    for (std::string_view part : Split(text, ';')) {
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos) {
            return Refused(text, "has a part without a value");
        }
        const std::string_view name = part.substr(0, equals);
        const std::string_view value = part.substr(equals + 1);
        // The search stops at seenCount, so the unused empty slots are not compared.
        if (std::find(seen.begin(), seen.begin() + seenCount, name) != seen.begin() + seenCount) {
            return Refused(text, "names " + std::string(name) + " twice");
        }
        if (seenCount == seen.size()) {
            return Refused(text, "has too many parts");
        }
        seen[seenCount++] = name;
        if (name == "FREQ") {
            if (value == "DAILY") {
                rule.frequency = Frequency::Daily;
            } else if (value == "WEEKLY") {
                rule.frequency = Frequency::Weekly;
            } else if (value == "MONTHLY") {
                rule.frequency = Frequency::Monthly;
            } else if (value == "YEARLY") {
                rule.frequency = Frequency::Yearly;
            } else {
                return Refused(text, "repeats more often than daily");
            }
            frequencyGiven = true;
        } else if (name == "INTERVAL" || name == "COUNT") {
            const auto number = WholeNumber(value);
            // An interval of 0 would keep the walk on one period without end and make SkipBefore
            // divide by zero. A COUNT of 0 is refused because 0 in rule.count means there is no
            // COUNT.
            if (!number || *number < 1 || *number > 99999) {
                return Refused(text, "has a bad " + std::string(name));
            }
            (name == "INTERVAL" ? rule.interval : rule.count) = *number;
        } else if (name == "UNTIL") {
            rule.until = UntilDate(value);
            if (!rule.until) {
                return Refused(text, "has a bad UNTIL");
            }
        } else if (name == "BYMONTH") {
            const auto months = NumberList(value, 1, 12, false);
            if (!months) {
                return Refused(text, "has a bad BYMONTH");
            }
            for (const int month : *months) {
                // BYMONTH=3,9 sets bits 3 and 9, which is 8 + 512 = 520; a month named twice sets
                // its bit once.
                rule.months = static_cast<std::uint16_t>(rule.months | 1u << month);
            }
        } else if (name == "BYMONTHDAY") {
            const auto days = NumberList(value, 1, 31, true);
            if (!days) {
                return Refused(text, "has a bad BYMONTHDAY");
            }
            rule.monthDays = *days;
        } else if (name == "BYSETPOS") {
            const auto positions = NumberList(value, 1, 366, true);
            if (!positions) {
                return Refused(text, "has a bad BYSETPOS");
            }
            rule.setPositions = *positions;
        } else if (name == "BYDAY") {
            for (std::string_view piece : Split(value, ',')) {
                if (piece.size() < 2) {
                    return Refused(text, "has a bad BYDAY");
                }
                // The last two letters are the weekday and whatever stands before them is the
                // ordinal: "-1FR" gives -1 and 5.
                const auto weekday = WeekdayNamed(piece.substr(piece.size() - 2));
                const std::string_view ordinalText = piece.substr(0, piece.size() - 2);
                const auto ordinal =
                    ordinalText.empty() ? std::optional<int>(0) : WholeNumber(ordinalText);
                // A written 0 is refused because 0 is kept for an entry without an ordinal,
                // meaning every such weekday. No weekday comes more than 53 times in a year.
                if (!weekday || !ordinal || (!ordinalText.empty() && *ordinal == 0) ||
                    *ordinal > 53 || *ordinal < -53) {
                    return Refused(text, "has a bad BYDAY");
                }
                rule.weekdays.push_back({*ordinal, *weekday});
            }
        } else if (name == "WKST") {
            const auto weekday = WeekdayNamed(value);
            if (!weekday) {
                return Refused(text, "has a bad WKST");
            }
            rule.weekStart = *weekday;
        } else {
            return Refused(text, "repeats by " + std::string(name) + ", which is not kept");
        }
    }
    if (!frequencyGiven) {
        return Refused(text, "has no FREQ");
    }
    if (rule.count > 0 && rule.until) {
        return Refused(text, "has both COUNT and UNTIL");
    }
    const bool ordinals = std::any_of(rule.weekdays.begin(), rule.weekdays.end(),
                                      [](const RuleWeekday& w) { return w.ordinal != 0; });
    // Daily and weekly periods compare the weekday alone and would lose the ordinal. A month has
    // at most five of a weekday, and beside BYMONTHDAY a yearly ordinal would be counted within a
    // month instead of the year.
    if (ordinals &&
        (rule.frequency == Frequency::Daily || rule.frequency == Frequency::Weekly ||
         (rule.frequency == Frequency::Monthly &&
          std::any_of(rule.weekdays.begin(), rule.weekdays.end(),
                      [](const RuleWeekday& w) { return w.ordinal > 5 || w.ordinal < -5; })) ||
         (rule.frequency == Frequency::Yearly && !rule.monthDays.empty()))) {
        return Refused(text, "counts weekdays where it cannot");
    }
    // The weekly branch of FillPeriod does not look at monthDays, so taking the rule would lose
    // that limit unnoticed.
    if (rule.frequency == Frequency::Weekly && !rule.monthDays.empty()) {
        return Refused(text, "has BYMONTHDAY in a weekly rule");
    }
    if (!rule.setPositions.empty() && rule.months == 0 && rule.monthDays.empty() &&
        rule.weekdays.empty()) {
        return Refused(text, "has BYSETPOS alone");
    }
    return rule;
}

namespace {

// The occurrences of each period after the first (see RuleWalk::perPeriod_), or 0 when
// they may differ from period to period: a day past some months' end, a fifth weekday,
// days that fall together in some months, BYSETPOS.
int OccurrencesPerPeriod(const RepeatRule& rule, int startDay) {
    // Positions may point past the end of some periods or meet on one day in others, so no fixed
    // number is claimed.
    if (!rule.setPositions.empty()) {
        return 0;
    }
    // The days one month gives by PickInMonth.
    const auto perMonth = [&rule, startDay]() -> int {
        if (!rule.monthDays.empty() && !rule.weekdays.empty()) {
            return 0;
        }
        if (!rule.monthDays.empty()) {
            const bool forward = rule.monthDays.front() > 0;
            for (const int day : rule.monthDays) {
                // Days up to 28 from either end exist in every month. Mixed signs can meet: 28 and
                // -1 are one day in a February of 28 days and two days elsewhere.
                if ((day > 0) != forward || day > 28 || day < -28) {
                    return 0;
                }
            }
            std::vector<int> days = rule.monthDays;
            std::sort(days.begin(), days.end());
            // Repeats are dropped because PickInMonth marks a day once: 1,15,15 counts as 2.
            return static_cast<int>(std::unique(days.begin(), days.end()) - days.begin());
        }
        if (!rule.weekdays.empty()) {
            const bool forward = rule.weekdays.front().ordinal > 0;
            std::vector<std::pair<int, int>> entries;
            for (const RuleWeekday& entry : rule.weekdays) {
                // Without an ordinal a weekday comes four or five times a month. Up to the 4th
                // from one end it is always there, but 4FR and -1FR are the same day in a month
                // with four Fridays.
                if (entry.ordinal == 0 || (entry.ordinal > 0) != forward || entry.ordinal > 4 ||
                    entry.ordinal < -4) {
                    return 0;
                }
                entries.emplace_back(entry.ordinal, entry.weekday);
            }
            std::sort(entries.begin(), entries.end());
            return static_cast<int>(std::unique(entries.begin(), entries.end()) - entries.begin());
        }
        // A start on the 29th or later is missing from some months.
        return startDay <= 28 ? 1 : 0;
    };
    switch (rule.frequency) {
        case Frequency::Daily:
            // Any BY part can leave a day out, so a limited daily rule gives 1 on some days and 0
            // on others.
            return rule.months == 0 && rule.monthDays.empty() && rule.weekdays.empty() ? 1 : 0;
        case Frequency::Weekly: {
            if (rule.months != 0) {
                return 0;
            }
            // Marking the weekdays makes MO,MO count once, as FillPeriod gives that day once.
            std::array<bool, 7> days{};
            for (const RuleWeekday& entry : rule.weekdays) {
                days[static_cast<std::size_t>(entry.weekday)] = true;
            }
            return rule.weekdays.empty()
                       ? 1
                       : static_cast<int>(std::count(days.begin(), days.end(), true));
        }
        case Frequency::Monthly:
            return rule.months == 0 ? perMonth() : 0;
        case Frequency::Yearly:
            if (rule.months == 0) {
                return rule.weekdays.empty() ? perMonth() : 0;
            }
            // BYMONTH=3,9 with BYMONTHDAY=1,15 gives 2 * 2 = 4 a year; a perMonth() of 0 keeps the
            // product 0, still meaning not fixed.
            return perMonth() * static_cast<int>(std::bitset<16>(rule.months).count());
    }
    return 0;
}

}  // namespace

RuleWalk::RuleWalk(RepeatRule rule, const CivilDate& start)
    : rule_(std::move(rule)), start_(start) {
    startSerial_ = SerialOfDate(start.year, start.month, start.day);
    lastSerial_ = kLastSerial;
    if (rule_.until) {
        // The last day is inclusive and is the earlier of UNTIL and the end of the serial years.
        lastSerial_ = std::min(
            lastSerial_, SerialOfDate(rule_.until->year, rule_.until->month, rule_.until->day));
    }
    // A start outside the serial years ends the walk before any period is filled, so Next gives
    // nothing from the first call.
    if (startSerial_ < kFirstSerial || startSerial_ > kLastSerial) {
        ended_ = true;
        return;
    }
    if (rule_.count > 0) {
        // Worked out for COUNT rules alone, because other rules can jump without knowing how many
        // occurrences they pass.
        perPeriod_ = OccurrencesPerPeriod(rule_, start.day);
    }
    FillPeriod();
}

// Replaces days_ with the days of period number period_, counted from 0 at the start's own period.
// The first period may hold days before the start, which Next drops. days_ may stay empty, and
// then Next goes on to the following period.
void RuleWalk::FillPeriod() {
    days_.clear();
    next_ = 0;
    std::int32_t periodStart = 0;
    switch (rule_.frequency) {
        case Frequency::Daily:
            periodStart = startSerial_ + static_cast<std::int32_t>(period_);
            // The bound is tested first, so DailyKeeps is not asked about a day past the last one.
            if (periodStart <= lastSerial_ && DailyKeeps(rule_, periodStart)) {
                days_.push_back(periodStart);
            }
            break;
        case Frequency::Weekly: {
            // Goes back to the day the start's week begins: a Wednesday start (3) with weeks from
            // Monday (1) goes back 2 days, a Sunday start (0) goes back 6. With an interval of 2
            // or more this decides which days share a week.
            const std::int32_t weekOrigin =
                startSerial_ - (WeekdayOf(startSerial_) - rule_.weekStart + 7) % 7;
            periodStart = weekOrigin + static_cast<std::int32_t>(period_ * 7);
            for (std::int32_t serial = periodStart; serial < periodStart + 7; ++serial) {
                const int weekday = WeekdayOf(serial);
                const bool picked = rule_.weekdays.empty()
                                        ? weekday == WeekdayOf(startSerial_)
                                        : std::any_of(rule_.weekdays.begin(), rule_.weekdays.end(),
                                                      [weekday](const RuleWeekday& w) {
                                                          return w.weekday == weekday;
                                                      });
                if (picked &&
                    (rule_.months == 0 || InMonths(rule_, DateFromSerial(serial).month))) {
                    days_.push_back(serial);
                }
            }
            break;
        }
        case Frequency::Monthly: {
            // Months are numbered straight through, so years carry over by division: November 2024
            // plus 3 is 2024 * 12 + 10 + 3 = 24301, which is year 2025, remainder 1, so February.
            const std::int64_t index = start_.year * 12LL + start_.month - 1 + period_;
            const int year = static_cast<int>(index / 12);
            const int month = static_cast<int>(index % 12) + 1;
            // Leaves before a serial is asked for outside the serial years; days_ is already
            // empty.
            if (year > kLastSerialYear) {
                ended_ = true;
                return;
            }
            periodStart = SerialOfDate(year, month, 1);
            if (InMonths(rule_, month)) {
                PickInMonth(rule_, year, month, start_.day, days_);
            }
            break;
        }
        case Frequency::Yearly: {
            const std::int64_t year64 = start_.year + period_;
            // Compared while still 64 bits wide, so the narrowing below cannot overflow.
            if (year64 > kLastSerialYear) {
                ended_ = true;
                return;
            }
            const int year = static_cast<int>(year64);
            periodStart = SerialOfDate(year, 1, 1);
            if (rule_.months != 0) {
                for (int month = 1; month <= 12; ++month) {
                    if (InMonths(rule_, month)) {
                        PickInMonth(rule_, year, month, start_.day, days_);
                    }
                }
            } else if (!rule_.weekdays.empty() && rule_.monthDays.empty()) {
                // Without BYMONTH an ordinal counts within the year: -1MO is the year's last
                // Monday, while with BYMONTH=5 the branch above gives the last Monday of May.
                PickInYear(rule_, year, days_);
            } else {
                PickInMonth(rule_, year, start_.month, start_.day, days_);
            }
            // Both the set positions and Next rely on ascending days; a late day in front would
            // make Next end the walk too early.
            std::sort(days_.begin(), days_.end());
            days_.erase(std::unique(days_.begin(), days_.end()), days_.end());
            break;
        }
    }
    // Also ends a rule that picks no day at all, which would otherwise keep Next looping through
    // empty periods.
    if (periodStart > lastSerial_) {
        ended_ = true;
        return;
    }
    // Positions count over the whole period, days before the start included. With a start on the
    // 15th, BYDAY=MO;BYSETPOS=1 gives nothing in that month once its first Monday is past, not the
    // first Monday after the 15th.
    ApplySetPositions(rule_.setPositions, days_);
}

// Gives the next day, or nothing once the walk has ended, and stays ended after that. The start
// itself is given and counted only if the rule picks it.
std::optional<std::int32_t> RuleWalk::Next() {
    while (!ended_) {
        while (next_ < days_.size()) {
            const std::int32_t serial = days_[next_++];
            // Comes before the count, so days ahead of the start do not use up COUNT.
            if (serial < startSerial_) {
                continue;
            }
            if (serial > lastSerial_) {
                ended_ = true;
                return std::nullopt;
            }
            // counted_ goes up with each day given out: with COUNT=3 the fourth day makes it 4 and
            // ends the walk.
            if (rule_.count > 0 && ++counted_ > rule_.count) {
                ended_ = true;
                return std::nullopt;
            }
            return serial;
        }
        // Period numbers stay multiples of the interval, which SkipBefore relies on when it
        // divides.
        period_ += rule_.interval;
        FillPeriod();
    }
    return std::nullopt;
}

// Jumps to the last period of the rule that begins on or before `serial`. That period may still
// hold days before `serial`, so the caller has to pass over those itself.
void RuleWalk::SkipBefore(std::int32_t serial) {
    // With COUNT and no fixed number per period the jump cannot tell how many occurrences it
    // passes, so the walk stays put and has to be stepped.
    if (ended_ || (rule_.count > 0 && perPeriod_ == 0)) {
        return;
    }
    if (serial <= startSerial_) {
        return;
    }
    // The period that holds `serial`: every one before it ends before `serial`.
    std::int64_t periods = 0;
    switch (rule_.frequency) {
        case Frequency::Daily:
            periods = serial - startSerial_;
            break;
        case Frequency::Weekly: {
            const std::int32_t weekOrigin =
                startSerial_ - (WeekdayOf(startSerial_) - rule_.weekStart + 7) % 7;
            periods = (serial - weekOrigin) / 7;
            break;
        }
        case Frequency::Monthly: {
            const CivilDate date = DateFromSerial(serial);
            periods = (date.year * 12LL + date.month) - (start_.year * 12LL + start_.month);
            break;
        }
        case Frequency::Yearly:
            periods = DateFromSerial(serial).year - start_.year;
            break;
    }
    // Rounds down to a period the interval keeps: with an interval of 3, 10 becomes 9.
    periods -= periods % rule_.interval;
    // Filling the current period again would reset next_ and give out its days a second time.
    if (periods <= period_) {
        return;
    }
    if (rule_.count > 0) {
        // The occurrences passed over count: the rest of this period's, then as many in each
        // whole period.
        std::int64_t passed = 0;
        for (std::size_t i = next_; i < days_.size(); ++i) {
            // The last day falls within this period, so there is nothing to jump to, and Next will
            // end the walk here.
            if (days_[i] > lastSerial_) {
                return;
            }
            passed += days_[i] >= startSerial_ ? 1 : 0;
        }
        // The current period is counted above and the target is still to be walked, hence the - 1:
        // from period 0 to 9 at an interval of 3 with 2 days each, periods 3 and 6 add (9 / 3 - 1)
        // * 2 = 4.
        passed += ((periods - period_) / rule_.interval - 1) * perPeriod_;
        if (counted_ + passed >= rule_.count) {
            ended_ = true;  // every occurrence lies before `serial`
            return;
        }
        counted_ += static_cast<int>(passed);
    }
    period_ = periods;
    FillPeriod();
}

// The days of the rule from `first` to `last`, both included, ascending; empty when there are
// none.
std::vector<std::int32_t> RuleOccurrences(const RepeatRule& rule, const CivilDate& start,
                                          std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> found;
    RuleWalk walk(rule, start);
    walk.SkipBefore(first);
    for (auto serial = walk.Next(); serial && *serial <= last; serial = walk.Next()) {
        // Needed because SkipBefore may stop in a period that begins before `first`, or not move
        // at all.
        if (*serial >= first) {
            found.push_back(*serial);
        }
    }
    return found;
}

}  // namespace tallimo::core
