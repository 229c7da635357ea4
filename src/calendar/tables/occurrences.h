#pragma once
// The calendar's picture of the event file: every occurrence of every event inside the year
// window (eleven years around baseYear) placed on its day, so that drawing a month only
// reads a table and never the file.
//
// How to read the tables:
// - Which events fall on a date: SlotEntry(month, day, year, slot) for slot 1..4 gives 0
//   for an empty slot, otherwise the event's entry e (1-based). Slots are filled in order,
//   so the first 0 ends the day; the day's events stand in slots 1..4 in the order of the
//   event file's lines (its start-day order). HasEvents(month, day, year) is "slot 1 not
//   empty", the test for the event-day colour. A year outside the window reads as empty.
//   A day of more than four events keeps the first four of the file; WholeDayOf has them
//   all.
// - Entry e's texts: eventTitles[e] is the title; eventDetails[e] is the detail field as
//   read followed by the event's number in digits and one more detail separator (byte
//   173), e.g. "Birthday\xAD" "7\xAD" "Yearly\xAD" "12\xAD" for event 12.
// - Entry e's event in the file: eventNumbers[e] is the `number` field of its line, the key
//   by which a save or a delete finds the line. An entry is NOT the file's number: entries
//   are handed out in file order to the events that have an occurrence in the window, so
//   an event file with repeated or out-of-range numbers still shows every event's own text.
// - Entry e's start date and notify kind: eventStarts[e] and eventKinds[e]; with the title
//   they are what the user saw of the event, by which a save finds its line again.
//   eventHasRule[e] says whether it repeats by a rule= item rather than by its kind.
// - Entry 0 of each text table is empty, so an empty slot reads as empty texts.

#include <sys/mman.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dates.h"
#include "common/event_record.h"
#include "core/event_reader.h"

namespace tallimo::calendar {

inline constexpr int kLowestYearOffset = -5;
inline constexpr int kHighestYearOffset = 5;
inline constexpr int kSlotsPerDay = 4;

// The day table with the event title, detail and number tables.
// A table of zeros that costs nothing until it is written to: a fresh anonymous mapping is
// the system's zero pages, each faulted in only when a value lands on it, and a table
// nothing was written to since it was cleared needs no clearing again. (The heap would hand
// out memory it has to clear, page by page.) The month view's first frame writes the slots
// of one month; the day table is 64 KiB.
template <typename T>
class ZeroedTable {
  public:
    ZeroedTable() = default;
    ZeroedTable(const ZeroedTable& other) { *this = other; }
    ZeroedTable& operator=(const ZeroedTable& other) {
        if (this != &other) {
            Clear(other.size_);
            if (other.written_ && size_ > 0) {
                std::memcpy(data_.get(), other.data_.get(), size_ * sizeof(T));
                written_ = true;
            }
        }
        return *this;
    }

    // `size` zeros.
    void Clear(std::size_t size) {
        if (size != size_) {
            data_.reset();
            size_ = 0;
            if (size > 0) {
                void* mapped = ::mmap(nullptr, size * sizeof(T), PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (mapped == MAP_FAILED) {
                    throw std::bad_alloc();
                }
                data_ =
                    std::unique_ptr<T[], Unmap>(static_cast<T*>(mapped), Unmap{size * sizeof(T)});
                size_ = size;
            }
        } else if (written_) {
            std::memset(data_.get(), 0, size_ * sizeof(T));
        }
        written_ = false;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return data_.get(); }
    T operator[](std::size_t index) const { return data_[index]; }
    T& Write(std::size_t index) {
        written_ = true;
        return data_[index];
    }

  private:
    struct Unmap {
        std::size_t bytes = 0;
        void operator()(T* data) const { ::munmap(data, bytes); }
    };
    std::unique_ptr<T[], Unmap> data_;
    std::size_t size_ = 0;
    bool written_ = false;
};

struct OccurrenceTables {
    OccurrenceTables();

    int baseYear = 0;  // set by ClearTables, which fits the counts below to it
    // Slot values by (year offset, month, day, slot); read it through SlotEntry.
    ZeroedTable<std::int32_t> dayTable;
    std::vector<std::string> eventTitles;
    std::vector<std::string> eventDetails;
    std::vector<std::int16_t> eventNumbers;
    std::vector<CivilDate> eventStarts;  // as read: the year unchanged
    std::vector<NotifyKind> eventKinds;
    // Whether the event's extras hold a repeat rule of its own (rule=), which a change of
    // its notify kind replaces.
    std::vector<std::uint8_t> eventHasRule;
    core::EventFileSnapshot source;  // what the tables were built from, for a later save
    std::string dataDirectory;       // where that file is
    // The whole of the last full day asked for (WholeDayOf), kept until the tables are
    // filled again.
    struct WholeDay {
        bool read = false;
        CivilDate date;
        std::vector<EventRecord> events;
    };
    mutable WholeDay wholeDay;
    // Free slots on the window's days.
    int freeCalendarDaySlots = 0;
    // Kept for placing, so that full days are passed over without a look at their slots:
    // how many slots each day cell has taken, the free slots on the calendar days of each
    // weekday (0 = Sunday) and of each day of the month, and the weekday of each month's
    // first day, by (year offset, month).
    ZeroedTable<std::uint8_t> dayFill;
    std::array<int, 7> weekdayFreeSlots{};
    std::array<int, 32> monthDayFreeSlots{};
    std::array<std::uint8_t, (kHighestYearOffset - kLowestYearOffset + 1) * 12> firstWeekdays{};

    // 0 for an empty slot, a year outside the window or a month, day or slot out of range;
    // otherwise the entry (index into the three event tables) of the event in that slot.
    std::int32_t SlotEntry(int month, int day, int year, int slot) const;
    // Slot 1 of the day holds an event.
    bool HasEvents(int month, int day, int year) const;
    // Number of events on the day (0..4).
    int EventCount(int month, int day, int year) const;
};

// Empties all tables and sets the window's centre.
void ClearTables(OccurrenceTables& tables, int baseYear);

// Places the occurrences of one event that fall inside the window, by the core's occurrence
// rule (core/occurrence_rule.h): once on the start date, yearly on its month and day, monthly
// on its day (a day the month lacks on the month's last day), weekly every seventh day.
// A full day keeps its four events and this one is not added to it. The year is taken
// unchanged (95 is the year 95). Nothing is placed for a month outside 1..12 or a day
// outside 1..31.
void PlaceEvent(OccurrenceTables& tables, const EventRecord& record);
void PlaceEvent(OccurrenceTables& tables, const EventLineView& record);
// The same, for the day cells of one month only: those cells end up as the whole window's
// placing leaves them, since a day's slots go to its events in file order.
void PlaceEventInMonth(OccurrenceTables& tables, const EventLineView& record, int year, int month);

// Whether the extras hold a rule= item.
bool HasRuleItem(std::string_view extras);

// Every event that falls on one day, in file order, by the rule the tables are placed by:
// the whole of a day whose four slots are taken, read from the file the tables were built
// from. Nothing while the first month is placed alone, when the file cannot be read or when
// it is no longer the file the tables were built from.
const std::vector<EventRecord>* WholeDayOf(const OccurrenceTables& tables, int month, int day,
                                           int year);

// Outcome of reading the event file.
struct ExpansionReport {
    bool fileFound = false;
    std::size_t linesSkipped = 0;  // malformed lines, left out (the reader says why)
    std::string skippedNotice;     // SkippedLinesNotice of them, for the user
    std::string error;             // non-empty when the file exists but could not be read
};

// The month a start shows first, so that it can be on the screen before the whole window is
// placed.
struct FirstMonth {
    int year = 0;
    int month = 0;
    // Called once only that month's days are placed (see PlaceEventInMonth), on a small file
    // read without a skipped line; the tables then go on to the whole window.
    std::function<void()> placed;
};

// Clears the tables and refills them from dataDirectory + "Tal_Evnt.dat" (name matched
// without regard to case), read once. A missing file leaves them empty. dataDirectory ends
// with "/" (or is empty for the current directory).
// With `wholeDay`, every event of that day is kept on the way, for WholeDayOf, which then
// reads nothing more for it (the day the month view shows next).
ExpansionReport ExpandOccurrences(OccurrenceTables& tables, const std::string& dataDirectory,
                                  int baseYear, const FirstMonth* first = nullptr,
                                  std::optional<CivilDate> wholeDay = std::nullopt);

// The message shown once when core::RecoverInterruptedSave completed an interrupted save.
inline constexpr std::string_view kRecoveredSaveMessage =
    "The last save was interrupted; the saved events have been restored.";

}  // namespace tallimo::calendar
