#pragma once
// The calendar program's screen, keyboard and mouse layer. Rows and columns here count
// from 1 (row 1..25, column 1..80); the layer converts to the platform's 0-based cells.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tallimo::calendar {

// The one shared record of the calendar program: the last input event, the screen facts,
// the drawing window with its colour roles, and the selected date.
struct ScreenContext {
    Platform* platform = nullptr;

    // Last input event. While a mouse button is down, scan is the pointer's column and
    // ascii its row (1-based).
    std::int16_t shift = 0;
    std::int16_t scan = 0;
    std::int16_t ascii = 0;
    std::int16_t leftButton = 0;
    std::int16_t rightButton = 0;
    // A wheel notch of this poll, -1 up or 1 down (scan then stays 0: it is not a click).
    std::int16_t wheel = 0;

    // Screen facts.
    bool monochrome = false;
    std::int16_t rows = 25;
    std::int16_t columns = 80;
    bool mousePresent = false;

    // The window PrintAt, FillWindow and FrameWindow work on (inclusive).
    std::int16_t top = 1;
    std::int16_t left = 1;
    std::int16_t bottom = 25;
    std::int16_t right = 80;
    unsigned char fillChar = 176;
    std::int16_t frameStyle = 1;

    // Colour roles (attribute bytes).
    unsigned char frameColour = 52;
    unsigned char normalColour = 48;
    unsigned char selectedColour = 79;
    unsigned char eventDayColour = 49;
    unsigned char shadowColour = 8;

    // Shadow of FrameWindow: direction 0 down-right, 1 down-left, 2 up-right, 3 up-left.
    std::int16_t shadowDirection = 0;
    std::int16_t shadowWidth = 2;
    std::int16_t shadowHeight = 1;

    // The date selected in the calendar, and the current year by the clock.
    std::int16_t month = 1;
    std::int16_t day = 1;
    std::int16_t year = 2000;
    std::int16_t baseYear = 2000;

    // Screen layer state: the menu form last drawn (0 none, 1 active, 2 inactive).
    int menuForm = 0;
};

// One numbered rectangle for HitTest (1-based, inclusive). An entry with row1 = 0 ends the
// list.
struct HitRectangle {
    int row1 = 0;
    int row2 = 0;
    int column1 = 0;
    int column2 = 0;
};

}  // namespace tallimo::calendar
