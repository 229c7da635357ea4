#pragma once
// Event files with the mix a long-time user's file has: about 40% yearly, 30% once, 20%
// monthly and 10% weekly events, starting over the 15 years before a reference day and the 2
// after it, with 1 to 14 notice days and CP437 titles of 5 to 60 characters. The same seed
// gives the same file, so figures from different runs compare.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/dates.h"
#include "common/event_file.h"
#include "platform/cp437.h"
#include "support/event_lines.h"

namespace tallimo::bench {

// The reference day the benchmarks fix the clock to.
inline constexpr CivilDate kBenchToday{2026, 12, 22};

// A small deterministic generator, so the files do not depend on the library's engines.
class MixRandom {
  public:
    explicit MixRandom(std::uint64_t seed) : state_(seed * 2654435761u + 1) {}
    std::uint32_t Below(std::uint32_t range) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>((state_ >> 33) % range);
    }

  private:
    std::uint64_t state_;
};

inline std::string MixTitle(MixRandom& random) {
    // Words with the accented letters of CP437 (0x81 u-umlaut, 0x82 e-acute, 0x84 a-umlaut,
    // 0x94 o-umlaut, 0xA4 n-tilde), as typed titles have them.
    static const char* const kWords[] = {
        "Birthday", "of",     "Anna",    "Jos\xA4", "M\x81ller", "Ren\x82",   "dentist",
        "meeting",  "with",   "the",     "team",    "car",       "service",   "J\x94rg",
        "wedding",  "day",    "Caf\x82", "dinner",  "at",        "H\x84nsel", "rent",
        "due",      "garden", "club",    "review",  "flight",    "to",        "Z\x81rich",
        "call",     "mother", "school",  "concert", "holiday",   "begins",    "insurance"};
    constexpr std::uint32_t kWordCount = sizeof kWords / sizeof kWords[0];
    const std::size_t length = 5 + random.Below(56);
    std::string title;
    while (title.size() < length) {
        if (!title.empty()) {
            title += ' ';
        }
        title += kWords[random.Below(kWordCount)];
    }
    title.resize(length);
    if (title.back() == ' ') {
        title.back() = '.';
    }
    return title;
}

// `count` events in start-day order, numbered as the calendar numbers them (the 16-bit
// number wraps beyond 32767 lines; neither program needs it to be unique).
inline std::vector<EventRecord> MakeEventMix(int count, std::uint64_t seed = 1) {
    static const char* const kTypes[] = {"Birthday",    "Anniversary", "Holiday", "Vacation",
                                         "Occasion",    "Personal",    "Work",    "Soiree",
                                         "Maintenance", "Misc."};
    MixRandom random(seed);
    const std::int32_t today =
        JulianDayNumber(kBenchToday.year, kBenchToday.month, kBenchToday.day);
    const std::int32_t first = today - 15 * 365 - 4;
    const std::int32_t span = today + 2 * 365 - first;
    std::vector<EventRecord> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::int32_t startDay =
            first + static_cast<std::int32_t>(random.Below(static_cast<std::uint32_t>(span + 1)));
        const CivilDate start = DateFromJulianDayNumber(startDay);
        // Drawn one after another, so the same seed gives the same events.
        std::string title = MixTitle(random);
        std::string type = kTypes[random.Below(10)];
        std::string noticeDays = std::to_string(1 + random.Below(14));
        const std::uint32_t kind = random.Below(100);
        std::string notify = kind < 40   ? "Yearly"
                             : kind < 70 ? "Once"
                             : kind < 90 ? "Monthly"
                                         : "Weekly";
        // Numbered below, once in start-day order.
        records.push_back(
            test::EventOf({startDay, start.month, start.day, start.year, 0, std::move(title),
                           std::move(type), std::move(noticeDays), std::move(notify)}));
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const EventRecord& a, const EventRecord& b) {
                         return a.startDayNumber < b.startDayNumber;
                     });
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].number = static_cast<std::int16_t>(i % 32767 + 1);
    }
    return records;
}

// The same events for the peer program: one REM line each, its advance warning the notice
// days less one (an event with notice days N is announced on the N days ending with it).
inline std::string PeerReminders(const std::vector<EventRecord>& records) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string out;
    for (const EventRecord& record : records) {
        const std::string month = kMonths[record.month - 1];
        const std::string warning = " +" + std::to_string(static_cast<int>(record.noticeDays) - 1);
        std::string when;
        switch (record.notifyKind) {
            case NotifyKind::Once:
                when = std::to_string(record.day) + " " + month + " " + std::to_string(record.year);
                break;
            case NotifyKind::Yearly:
                when = std::to_string(record.day) + " " + month;
                break;
            case NotifyKind::Monthly:
                when = std::to_string(record.day);
                break;
            case NotifyKind::Weekly:
                when = std::to_string(record.day) + " " + month + " " +
                       std::to_string(record.year) + " *7";
                break;
        }
        out += "REM " + when + warning + " MSG " + record.title + "\n";
    }
    return out;
}

// The same events for calcurse's data directory (its apts file): an all-day event each, the
// repeating ones with their rule, the titles in UTF-8.
inline std::string CalcurseItems(const std::vector<EventRecord>& records) {
    std::string out;
    char date[32];
    for (const EventRecord& record : records) {
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", record.month, record.day, record.year);
        const char* rule = record.notifyKind == NotifyKind::Yearly    ? " {1Y}"
                           : record.notifyKind == NotifyKind::Monthly ? " {1M}"
                           : record.notifyKind == NotifyKind::Weekly  ? " {1W}"
                                                                      : "";
        out += std::string(date) + " [1]" + rule + " " + Cp437ToUtf8(record.title) + "\n";
    }
    return out;
}

}  // namespace tallimo::bench
