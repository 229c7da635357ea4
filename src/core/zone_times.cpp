/*
 * Turns wall times into instants and back, through libical for an event's own zone and through the
 * C library for the user's, and reads and writes the DATE-TIME text form. A zone name is looked up
 * first among the definitions a ZoneTable was given, then with SystemZone. The zone pointer found
 * is what InstantIn and WallTimeIn take, so a calendar's definitions have to be in the table
 * before its names are looked up.
 */
#include "core/zone_times.h"

#include <cstdio>
#include <ctime>

namespace tallimo::core {

// The table owns the zones it defined, so a pointer Find took from defined_ ends with it;
// libical's built-in zones are not freed here.
ZoneTable::~ZoneTable() {
    for (auto& [tzid, zone] : defined_) {
        icaltimezone_free(zone, 1);
    }
}

void ZoneTable::Define(icalcomponent* vtimezone) {
    icalproperty* property = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY);
    const char* tzid = property == nullptr ? nullptr : icalproperty_get_tzid(property);
    if (tzid == nullptr || *tzid == '\0') {
        return;
    }
    icaltimezone* zone = icaltimezone_new();
    // The zone keeps the component it is given, so it gets a clone and the caller's calendar keeps
    // its own.
    if (icaltimezone_set_component(zone, icalcomponent_new_clone(vtimezone)) == 0) {
        icaltimezone_free(zone, 1);
        return;
    }
    auto [at, added] = defined_.emplace(tzid, zone);
    // A second definition of the same TZID wins. The older zone is freed here, so a pointer Find
    // gave out for it must no longer be in use.
    if (!added) {
        icaltimezone_free(at->second, 1);
        at->second = zone;
    }
}

icaltimezone* ZoneTable::Find(std::string_view tzid) const {
    if (const auto found = defined_.find(tzid); found != defined_.end()) {
        return found->second;
    }
    return SystemZone(tzid);
}

icaltimezone* SystemZone(std::string_view tzid) {
    if (tzid.empty() || tzid.size() > 200) {
        return nullptr;
    }
    const std::string name(tzid);
    // These names share libical's one UTC zone, which lets NewZoneDefinition recognise UTC by
    // comparing pointers.
    if (name == "UTC" || name == "Z" || name == "Etc/UTC" || name == "GMT") {
        return icaltimezone_get_utc_timezone();
    }
    if (name.front() == '/') {
        return icaltimezone_get_builtin_timezone_from_tzid(name.c_str());
    }
    return icaltimezone_get_builtin_timezone(name.c_str());
}

namespace {

icaltimetype TimeValue(const WallTime& time) {
    icaltimetype value = icaltime_null_time();
    value.year = time.year;
    value.month = time.month;
    value.day = time.day;
    value.hour = time.hour;
    value.minute = time.minute;
    value.second = time.second;
    return value;
}

}  // namespace

std::int64_t InstantIn(const WallTime& time, icaltimezone* zone) {
    return static_cast<std::int64_t>(icaltime_as_timet_with_zone(TimeValue(time), zone));
}

WallTime WallTimeIn(std::int64_t instant, icaltimezone* zone) {
    const icaltimetype value = icaltime_from_timet_with_zone(static_cast<time_t>(instant), 0, zone);
    return WallTime{value.year, value.month, value.day, value.hour, value.minute, value.second};
}

std::optional<WallTime> UserWallTime(std::int64_t instant) {
    const auto seconds = static_cast<time_t>(instant);
    std::tm fields{};
    if (localtime_r(&seconds, &fields) == nullptr) {
        return std::nullopt;
    }
    return WallTime{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                    fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

std::optional<std::int64_t> UserInstant(const WallTime& time) {
    std::tm fields{};
    fields.tm_year = time.year - 1900;
    fields.tm_mon = time.month - 1;
    fields.tm_mday = time.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    fields.tm_sec = time.second;
    // A negative value has mktime work out for itself whether summer time applies on that date.
    fields.tm_isdst = -1;
    const time_t instant = std::mktime(&fields);
    if (instant == static_cast<time_t>(-1) && fields.tm_year + 1900 != 1969) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(instant);
}

icalcomponent* NewZoneDefinition(std::string_view tzid) {
    icaltimezone* zone = SystemZone(tzid);
    // UTC gives nullptr just as an unknown name does, so the result alone does not tell a caller
    // which it was.
    if (zone == nullptr || zone == icaltimezone_get_utc_timezone()) {
        return nullptr;
    }
    icalcomponent* definition = icaltimezone_get_component(zone);
    if (definition == nullptr) {
        return nullptr;
    }
    // The definition belongs to libical's shared zone; renaming a clone leaves that zone as it is
    // for other lookups.
    icalcomponent* copy = icalcomponent_new_clone(definition);
    // libical names its zones with a prefix of its own; the events name it as they came.
    const std::string name(tzid);
    if (icalproperty* property = icalcomponent_get_first_property(copy, ICAL_TZID_PROPERTY)) {
        icalproperty_set_tzid(property, name.c_str());
    } else {
        icalcomponent_add_property(copy, icalproperty_new_tzid(name.c_str()));
    }
    return copy;
}

std::string WallTimeText(const WallTime& time) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second);
    return text;
}

std::optional<WallTime> ParseWallTime(std::string_view text) {
    // The length check keeps the indexes below in range and refuses a value with a trailing Z,
    // which has 16 characters. "20240109T093000" gives 2024, 1 and 9, skips the T at index 8, then
    // gives 9, 30 and 0.
    if (text.size() != 15 || text[8] != 'T') {
        return std::nullopt;
    }
    int value[6] = {};
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        if (i == 3) {
            ++at;  // the T
        }
        for (int k = 0; k < widths[i]; ++k, ++at) {
            if (text[at] < '0' || text[at] > '9') {
                return std::nullopt;
            }
            value[i] = value[i] * 10 + (text[at] - '0');
        }
    }
    const WallTime time{value[0], value[1], value[2], value[3], value[4], value[5]};
    // Digits alone cannot make a negative number, so only month and day need a lower bound; second
    // 60 is refused.
    if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 || time.hour > 23 ||
        time.minute > 59 || time.second > 59) {
        return std::nullopt;
    }
    return time;
}

}  // namespace tallimo::core
