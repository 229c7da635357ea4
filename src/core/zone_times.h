#pragma once
// Times of day across time zones, for the iCalendar mapping alone (it is the one place that
// loads libical). An event's own zone is named by its TZID: the calendar's own VTIMEZONE of
// that name first, else the system's zone database (libical's built-in zones, which it reads
// from /usr/share/zoneinfo). The user's zone is the C library's: TZ, else /etc/localtime.

#include <libical/ical.h>

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tallimo::core {

// A reading of a wall clock: a date and a time of day to the second.
struct WallTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    friend bool operator==(const WallTime&, const WallTime&) = default;
    friend auto operator<=>(const WallTime&, const WallTime&) = default;
};

// The zones one calendar (or one vdir item) names.
class ZoneTable {
  public:
    ZoneTable() = default;
    ~ZoneTable();
    ZoneTable(const ZoneTable&) = delete;
    ZoneTable& operator=(const ZoneTable&) = delete;

    // A VTIMEZONE of the calendar: from now on its TZID names that zone, before the system's
    // zone of the same name. One without a TZID, or with rules libical cannot read, is passed
    // over.
    void Define(icalcomponent* vtimezone);
    // The zone a TZID names: the calendar's, else the system's ("America/New_York", also as
    // libical spells its own, "UTC"); nullptr when neither knows it.
    icaltimezone* Find(std::string_view tzid) const;
    bool Defines(std::string_view tzid) const { return defined_.count(tzid) != 0; }

  private:
    std::map<std::string, icaltimezone*, std::less<>> defined_;
};

// The system's zone of that name, or nullptr.
icaltimezone* SystemZone(std::string_view tzid);

// Seconds since 1970 (UTC) of a wall time in `zone`; a time a change of clocks skips or
// repeats is taken as libical takes it.
std::int64_t InstantIn(const WallTime& time, icaltimezone* zone);
// The wall time in `zone` at an instant.
WallTime WallTimeIn(std::int64_t instant, icaltimezone* zone);

// The user's wall clock at an instant, and the instant of a reading of it (a time the change
// of clocks skips or repeats as the C library's mktime takes it); nothing out of range.
std::optional<WallTime> UserWallTime(std::int64_t instant);
std::optional<std::int64_t> UserInstant(const WallTime& time);

// A VTIMEZONE of the system's zone for writing beside events that name it by `tzid`; nullptr
// when the system does not know it. The caller owns it.
icalcomponent* NewZoneDefinition(std::string_view tzid);

// "20240109T093000": the form of a DATE-TIME value without its zone; and back.
std::string WallTimeText(const WallTime& time);
std::optional<WallTime> ParseWallTime(std::string_view text);

}  // namespace tallimo::core
