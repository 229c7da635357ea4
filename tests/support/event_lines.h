#pragma once
// Events and event-file lines for tests and benchmarks, made by the event file's own writer,
// so that a change of the line format is made in one place. Fixtures whose point is the
// exact bytes (the code page, the line ends, a malformed line) stay written out by hand.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/event_record.h"

namespace tallimo::test {

// The fields of one line, in the line's order. The day number is written as given (a test
// may make it disagree with the date); JulianDayNumber gives the date's own.
struct LineFields {
    std::int32_t dayNumber = 0;
    int month = 0;
    int day = 0;
    int year = 0;
    int number = 1;
    std::string title;
    std::string type;
    std::string noticeDays;  // the text, as written
    std::string notify;      // the word, as written
};

// The record the reader makes of such a line: the notice days' value and the notify kind
// come from their texts.
EventRecord EventOf(const LineFields& fields);

// The line with its CR LF, as the calendar writes it.
std::string EventLine(const LineFields& fields);
std::string EventLines(const std::vector<LineFields>& lines);

// Event-file bytes without their id= items: a save gives every line a random one, and a
// test that compares a saved file with the lines it expects compares the rest.
std::string WithoutEventIds(std::string_view fileBytes);
// How many lines hold an id= item in the form a save makes up (32 lower-case hex digits
// and "@tallimo").
int MadeUpEventIds(std::string_view fileBytes);

}  // namespace tallimo::test
