// The day table against a plain reference: every event walked one occurrence at a time by
// the core's rule, each occurrence put into the first free slot of its day. Random files
// with the awkward cases over-represented must give the same tables, cell for cell and
// entry for entry, for every month of the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calendar/tables/occurrences.h"
#include "common/dates.h"
#include "common/event_file.h"
#include "core/occurrence_rule.h"
#include "support/random_events.h"
#include "support/temp_directory.h"

namespace tallimo::calendar {
namespace {

constexpr int kYears = kHighestYearOffset - kLowestYearOffset + 1;

// Slots by (year offset, month, day): the index of the record in the file, -1 for empty.
struct ReferenceTables {
    std::vector<int> slots = std::vector<int>(kYears * 12 * 31 * kSlotsPerDay, -1);
    std::vector<std::size_t> entryRecords;  // entry e - 1 -> record index
    int freeCalendarDaySlots = 0;

    int* Day(int baseYear, int month, int day, int year) {
        const int offset = year - baseYear - kLowestYearOffset;
        return &slots[static_cast<std::size_t>(((offset * 12 + month - 1) * 31 + day - 1) *
                                               kSlotsPerDay)];
    }
};

// The day the calendar shows an occurrence on, as the rule walks it: nothing for a year
// written with two digits.
std::optional<CivilDate> ShownDay(const core::OccurrenceWalk& walk) {
    const core::WalkDate date = walk.Date();
    if (date.year < 100) {
        return std::nullopt;
    }
    return CivilDate{date.year, date.month, date.day};
}

ReferenceTables Reference(const std::vector<EventRecord>& records, int baseYear) {
    ReferenceTables reference;
    const int firstYear = baseYear + kLowestYearOffset;
    const int lastYear = baseYear + kHighestYearOffset;
    for (int year = firstYear; year <= lastYear; ++year) {
        reference.freeCalendarDaySlots += (IsLeapYear(year) ? 366 : 365) * kSlotsPerDay;
    }
    for (std::size_t index = 0; index < records.size(); ++index) {
        bool placed = false;
        // From the start, one step at a time: no skipping ahead to the window.
        for (core::OccurrenceWalk walk(records[index]); !walk.AtEnd(); walk.Next()) {
            const std::optional<CivilDate> day = ShownDay(walk);
            if (!day || day->year < firstYear) {
                continue;
            }
            if (day->year > lastYear) {
                break;
            }
            int* slots = reference.Day(baseYear, day->month, day->day, day->year);
            int* freeSlot = std::find(slots, slots + kSlotsPerDay, -1);
            if (freeSlot == slots + kSlotsPerDay) {
                continue;
            }
            *freeSlot = static_cast<int>(index);
            placed = true;
            --reference.freeCalendarDaySlots;
        }
        if (placed) {
            reference.entryRecords.push_back(index);
        }
    }
    return reference;
}

void ExpectSameTables(const OccurrenceTables& tables, const std::vector<EventRecord>& records,
                      int baseYear) {
    ReferenceTables reference = Reference(records, baseYear);
    ASSERT_EQ(tables.eventTitles.size(), reference.entryRecords.size() + 1);
    std::vector<int> entryOfRecord(records.size(), 0);
    for (std::size_t e = 1; e < tables.eventTitles.size(); ++e) {
        const EventRecord& record = records[reference.entryRecords[e - 1]];
        entryOfRecord[reference.entryRecords[e - 1]] = static_cast<int>(e);
        ASSERT_EQ(tables.eventTitles[e], record.title) << "entry " << e;
        ASSERT_EQ(tables.eventNumbers[e], record.number) << "entry " << e;
        ASSERT_EQ(tables.eventDetails[e],
                  BuildDetailField(record.eventType, record.noticeDaysText, record.notifyWord) +
                      std::to_string(record.number) + '\xAD')
            << "entry " << e;
        ASSERT_EQ(tables.eventStarts[e], (CivilDate{record.year, record.month, record.day}));
        ASSERT_EQ(tables.eventKinds[e], record.notifyKind);
    }
    for (int year = baseYear + kLowestYearOffset; year <= baseYear + kHighestYearOffset; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                const int* slots = reference.Day(baseYear, month, day, year);
                for (int slot = 1; slot <= kSlotsPerDay; ++slot) {
                    const int record = slots[slot - 1];
                    const int expected =
                        record < 0 ? 0 : entryOfRecord[static_cast<std::size_t>(record)];
                    ASSERT_EQ(tables.SlotEntry(month, day, year, slot), expected)
                        << CivilDate{year, month, day} << " slot " << slot << ", base year "
                        << baseYear;
                }
            }
        }
    }
    EXPECT_EQ(tables.freeCalendarDaySlots, reference.freeCalendarDaySlots);
}

OccurrenceTables Placed(const std::vector<EventRecord>& records, int baseYear) {
    OccurrenceTables tables;
    ClearTables(tables, baseYear);
    for (const EventRecord& record : records) {
        PlaceEvent(tables, record);
    }
    return tables;
}

TEST(ExpansionEquivalence, PlacingEventByEventGivesTheReferenceTables) {
    struct Case {
        int count;
        unsigned seed;
        int crowd;
    };
    // A few events (some days full, the table not), and enough to fill every calendar day.
    for (const Case& c : {Case{60, 1, 0}, Case{300, 2, 30}, Case{2500, 3, 5}}) {
        const std::vector<EventRecord> records = test::AwkwardRandomEvents(
            c.count, {.seed = c.seed, .crowdPercent = c.crowd, .scatterNumbers = true});
        // Windows around today, ending past the last serial year, starting before the first.
        for (const int baseYear : {2026, 1995, 2000, 2075, 1756}) {
            SCOPED_TRACE(::testing::Message() << c.count << " events, base year " << baseYear);
            ExpectSameTables(Placed(records, baseYear), records, baseYear);
        }
    }
}

// The same through the event file, as the program reads it at start and after each save.
TEST(ExpansionEquivalence, ReadingTheEventFileGivesTheReferenceTables) {
    const std::vector<EventRecord> records =
        test::AwkwardRandomEvents(2500, {.seed = 6, .crowdPercent = 5, .scatterNumbers = true});
    const testing::TempDirectory data;
    data.Write("Tal_Evnt.dat", FormatEventFile(records));
    OccurrenceTables tables;
    const ExpansionReport report = ExpandOccurrences(tables, data.Prefix(), 2026);
    ASSERT_TRUE(report.fileFound);
    ASSERT_EQ(report.linesSkipped, 0u);
    ExpectSameTables(tables, records, 2026);
}

// The first month view is drawn from one month's placing before the whole window is placed:
// each of its days must show the same events in the same slots, and no other day any; and
// the tables it goes on to from the same read are the whole window's. Few enough events that
// most days keep a free slot, so that a day placed twice would show.
TEST(ExpansionEquivalence, PlacingOneMonthGivesThatMonthOfTheWholeWindow) {
    const std::vector<EventRecord> records =
        test::AwkwardRandomEvents(60, {.seed = 7, .crowdPercent = 10, .scatterNumbers = true});
    const std::string bytes = FormatEventFile(records);
    ASSERT_LE(bytes.size(), 128u * 1024) << "a file the start places one month of first";
    const testing::TempDirectory data;
    data.Write("Tal_Evnt.dat", bytes);
    const int baseYear = 2026;
    OccurrenceTables whole;
    ASSERT_TRUE(ExpandOccurrences(whole, data.Prefix(), baseYear).fileFound);
    struct Shown {
        int year;
        int month;
    };
    // Every slot of the window as `whole` has it, or (with `shown`) only that month's.
    const auto expectSlots = [&](const OccurrenceTables& got, const Shown* shown, int& filled) {
        for (int year = baseYear + kLowestYearOffset; year <= baseYear + kHighestYearOffset;
             ++year) {
            for (int m = 1; m <= 12; ++m) {
                for (int day = 1; day <= 31; ++day) {
                    for (int slot = 1; slot <= kSlotsPerDay; ++slot) {
                        const std::int32_t entry = got.SlotEntry(m, day, year, slot);
                        if (shown != nullptr && (year != shown->year || m != shown->month)) {
                            ASSERT_EQ(entry, 0) << CivilDate{year, m, day} << " slot " << slot;
                            continue;
                        }
                        const std::int32_t expected = whole.SlotEntry(m, day, year, slot);
                        ASSERT_EQ(entry == 0, expected == 0)
                            << CivilDate{year, m, day} << " slot " << slot;
                        if (entry != 0) {
                            ++filled;
                            const auto g = static_cast<std::size_t>(entry);
                            const auto e = static_cast<std::size_t>(expected);
                            ASSERT_EQ(got.eventTitles[g], whole.eventTitles[e]);
                            ASSERT_EQ(got.eventDetails[g], whole.eventDetails[e]);
                            ASSERT_EQ(got.eventNumbers[g], whole.eventNumbers[e]);
                            ASSERT_EQ(got.eventStarts[g], whole.eventStarts[e]);
                        }
                    }
                }
            }
        }
    };
    // The window's edges, February of a leap and a common year, December, today's month, and
    // a month on either side of the window (nothing placed).
    for (const Shown shown : {Shown{2021, 1}, Shown{2031, 12}, Shown{2028, 2}, Shown{2027, 2},
                              Shown{2026, 12}, Shown{2026, 4}, Shown{2020, 6}, Shown{2032, 1}}) {
        SCOPED_TRACE(::testing::Message() << shown.month << "/" << shown.year);
        OccurrenceTables tables;
        int shownFilled = 0;
        int calls = 0;
        const FirstMonth first{shown.year, shown.month, [&] {
                                   ++calls;
                                   expectSlots(tables, &shown, shownFilled);
                               }};
        const ExpansionReport report = ExpandOccurrences(tables, data.Prefix(), baseYear, &first);
        ASSERT_TRUE(report.fileFound);
        EXPECT_EQ(report.linesSkipped, 0u);
        ASSERT_EQ(calls, 1);
        const bool inWindow = shown.year >= baseYear + kLowestYearOffset &&
                              shown.year <= baseYear + kHighestYearOffset;
        EXPECT_EQ(shownFilled > 0, inWindow) << shownFilled << " slots filled";
        int filled = 0;
        expectSlots(tables, nullptr, filled);
        EXPECT_LT(filled, (kHighestYearOffset - kLowestYearOffset + 1) * 365 * kSlotsPerDay / 2);
        EXPECT_EQ(tables.source, whole.source);
    }
}

}  // namespace
}  // namespace tallimo::calendar
