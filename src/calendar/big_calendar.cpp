/*
 * Draws one month as a full-screen table and turns keys and clicks into a month step, a chosen day
 * or leaving. GridFor works out the layout once per call, and both the drawing and DayAt use it,
 * so a click finds the day that was drawn there. Rows 2 to 24 hold the weeks and row 25 the status
 * line, whose click columns must match the text DrawStatus prints. Choosing another line redraws
 * only the titles and the status line; a month step returns to the caller, which changes the month
 * and calls again.
 */
#include "calendar/big_calendar.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "calendar/screen/screen.h"
#include "common/dates.h"

namespace tallimo::calendar {
namespace {

// First and last column of each weekday's box, Sunday first; titles start in the first.
constexpr std::array<int, 7> kBoxFirst = {2, 14, 25, 36, 47, 58, 69};
// The outer boxes are 11 columns wide and the others 10; with the eight vertical lines that makes
// 80. TableRow builds its rows to the same widths.
constexpr std::array<int, 7> kBoxLast = {12, 23, 34, 45, 56, 67, 79};
// Columns a click belongs to (a vertical line counts with the box on its left).
constexpr std::array<int, 7> kClickLast = {13, 24, 35, 46, 57, 68, 80};
constexpr std::array<int, 7> kWeekdayColumn = {6, 17, 28, 39, 50, 61, 72};
constexpr std::array<std::string_view, 7> kWeekdayLabel = {"Sun",  "Mon", "Tue", "Wed",
                                                           "Thur", "Fri", "Sat"};

// Days count from 1, but weeks and columns from 0. A band is a week's rows together with the
// separator under it.
struct MonthGrid {
    int firstWeekday = 1;  // 1 = Sunday
    int days = 31;
    int weeks = 5;
    int bandHeight = 5;

    // In a month that starts on a Saturday (firstWeekday 7), day 1 gives 6, so week 0 and column
    // 6; day 2 gives 7, so week 1 and column 0.
    int WeekOf(int day) const { return (firstWeekday + day - 2) / 7; }
    int ColumnOf(int day) const { return (firstWeekday + day - 2) % 7; }
    int BandTop(int week) const { return 2 + bandHeight * week; }
};

MonthGrid GridFor(int month, int year) {
    MonthGrid grid;
    grid.firstWeekday = WeekdayOfJulianDayNumber(JulianDayNumber(year, month, 1));
    grid.days = DaysInMonth(year, Month{month});
    // Rounds up to whole weeks: 31 days from a Saturday give (6 + 31 + 6) / 7 = 6, and 28 days
    // from a Sunday give 34 / 7 = 4.
    grid.weeks = (grid.firstWeekday - 1 + grid.days + 6) / 7;
    // The tallest bands that keep every week's number and two title rows above row 25. With five
    // weeks the last band starts on row 22 and has just rows 22 to 24.
    grid.bandHeight = grid.weeks == 4 ? 6 : grid.weeks == 5 ? 5 : 4;
    return grid;
}

std::string Repeat(unsigned char c, int count) {
    return std::string(count, static_cast<char>(c));
}

// One row of the table: left, then each box's filler joined by the middle character.
std::string TableRow(unsigned char left, unsigned char fill, unsigned char middle,
                     unsigned char right) {
    std::string row(1, static_cast<char>(left));
    for (int i = 0; i < 7; ++i) {
        row += Repeat(fill, i == 0 || i == 6 ? 11 : 10);
        row += static_cast<char>(i == 6 ? right : middle);
    }
    return row;
}

void PrintAtColour(ScreenContext& ctx, int row, int column, std::string_view text, int fore,
                   int back) {
    Locate(ctx, row, column);
    SetColour(ctx, fore, back);
    Print(ctx, text);
}

// Nine characters of the title and at least one blank. The padding to 10 wipes what another line's
// title left there and still fits the narrowest box; a start past the end gives all blanks.
std::string Piece(const std::string& title, std::size_t start) {
    std::string piece = start < title.size() ? title.substr(start, 9) : std::string();
    piece.resize(10, ' ');
    return piece;
}

void DrawTitles(ScreenContext& ctx, const MonthGrid& grid, int line,
                const DayTitleLookup& titleOf) {
    // Every year: the program places the tables around the year shown (an empty slot
    // gives an empty title).
    for (int day = 1; day <= grid.days; ++day) {
        const int week = grid.WeekOf(day);
        const int column = kBoxFirst[static_cast<std::size_t>(grid.ColumnOf(day))];
        const int row = grid.BandTop(week) + 1;
        const std::string title = titleOf(day, line);
        PrintAtColour(ctx, row, column, Piece(title, 0), 0, 3);
        PrintAtColour(ctx, row + 1, column, Piece(title, 9), 0, 3);
        // Only the five-week layout draws a third piece. In its last week that piece would land on
        // row 25, the status line, and with six weeks it would cover the separator.
        if (grid.weeks == 5 && week != grid.weeks - 1) {
            PrintAtColour(ctx, row + 2, column, Piece(title, 18), 0, 3);
        }
    }
}

void DrawStatus(ScreenContext& ctx, int line) {
    // Prints all four line numbers plain first, which clears the highlight of the line shown
    // before.
    PrintAtColour(ctx, 25, 5, " Line:<1><2><3><4>", 14, 4);
    PrintAtColour(ctx, 25, 58, "\x11\x11 Month \x10\x10  <Quit>", 14, 4);
    PrintAtColour(ctx, 25, 72, "Q", 15, 4);
    PrintAtColour(ctx, 25, 3 * line + 8, std::string("<") + static_cast<char>('0' + line) + ">", 15,
                  0);
}

// The order matters, as later parts overwrite earlier ones: blank rows, separators, status row,
// then labels, numbers and titles.
void DrawScreen(ScreenContext& ctx, const MonthGrid& grid, int line,
                const DayTitleLookup& titleOf) {
    SetColour(ctx, 15, 3);
    ClearScreen(ctx);
    Locate(ctx, 1, 1);
    Print(ctx, TableRow(0xDA, 0xC4, 0xC2, 0xBF));
    const std::string blankRow = TableRow(0xB3, ' ', 0xB3, 0xB3);
    for (int row = 2; row <= 24; ++row) {
        Locate(ctx, row, 1);
        Print(ctx, blankRow);
    }
    const std::string separator = TableRow(0xC3, 0xC4, 0xC5, 0xB4);
    for (int week = 1; week < grid.weeks; ++week) {
        // With five weeks the separators fall on rows 6, 11, 16 and 21.
        Locate(ctx, grid.BandTop(week) - 1, 1);
        Print(ctx, separator);
    }
    PrintAtColour(ctx, 25, 1, std::string(80, ' '), 14, 4);
    const std::string title = "   " + MonthName(ctx.month) + " " + std::to_string(ctx.year) + "   ";
    PrintAtColour(ctx, 25, (80 - static_cast<int>(title.size())) / 2 + 1, title, 14, 9);
    for (std::size_t i = 0; i < 7; ++i) {
        PrintAtColour(ctx, 1, kWeekdayColumn[i], kWeekdayLabel[i], 4, 3);
    }
    for (int day = 1; day <= grid.days; ++day) {
        const std::string number = std::to_string(day);
        // Numbers end at the box's right edge: in the Sunday box, day 9 goes to column 12 and day
        // 10 to columns 11 and 12.
        const int last = kBoxLast[static_cast<std::size_t>(grid.ColumnOf(day))];
        PrintAtColour(ctx, grid.BandTop(grid.WeekOf(day)),
                      last - static_cast<int>(number.size()) + 1, number, 14, 3);
    }
    DrawTitles(ctx, grid, line, titleOf);
    DrawStatus(ctx, line);
}

// The day under a click on rows 2 to 24, or 0 for a box outside the month.
int DayAt(const MonthGrid& grid, int row, int column) {
    int weekday = 0;
    while (weekday < 6 && column > kClickLast[static_cast<std::size_t>(weekday)]) {
        ++weekday;
    }
    // A separator counts with the week above it: with five weeks, row 6 gives 4 / 5 = 0 and row 7
    // gives week 1.
    const int week = std::min((row - 2) / grid.bandHeight, grid.weeks - 1);
    // The reverse of WeekOf and ColumnOf. In a month that starts on a Wednesday (firstWeekday 4),
    // the first week's Wednesday gives 3 - 4 + 2 = 1, and the Tuesday before it gives 0, outside
    // the month.
    const int day = 7 * week + weekday - grid.firstWeekday + 2;
    return day >= 1 && day <= grid.days ? day : 0;
}

}  // namespace

BigCalendarResult BigCalendar(ScreenContext& ctx, const DayTitleLookup& titleOf) {
    const MonthGrid grid = GridFor(ctx.month, ctx.year);
    int line = 1;
    HidePointer(ctx);
    DrawScreen(ctx, grid, line, titleOf);
    ShowPointer(ctx);
    // A button still held from before must not count as the first click here.
    WaitButtonRelease(ctx);

    // The pointer is hidden while cells under it change, and shown again afterwards.
    auto showLine = [&](int newLine) {
        line = newLine;
        HidePointer(ctx);
        DrawTitles(ctx, grid, line, titleOf);
        DrawStatus(ctx, line);
        ShowPointer(ctx);
    };
    // Every return goes through here, so the caller gets the screen back with the pointer hidden.
    auto finish = [&](BigCalendarResult result) {
        HidePointer(ctx);
        return result;
    };

    for (;;) {
        std::string keyString;
        do {
            GetKey(ctx, keyString);
        } while (ctx.scan == 0);
        const bool left = ctx.leftButton != 0;
        const bool right = ctx.rightButton != 0;
        // For a mouse button, scan holds the column and ascii the row. They are taken before the
        // wait for the release, so the position is that of the press.
        const int column = ctx.scan;
        const int row = ctx.ascii;
        WaitButtonRelease(ctx);

        if (right) {
            return finish({});
        }
        if (left) {
            if (row == 25) {
                if (column >= 11 && column <= 22) {
                    showLine((column - 11) / 3 + 1);
                } else if (column >= 58 && column <= 60) {
                    return finish({-1, 0});
                } else if (column >= 66 && column <= 68) {
                    return finish({1, 0});
                } else if (column >= 71 && column <= 76) {
                    return finish({});
                }
            } else if (row >= 2 && row <= 24) {
                if (const int day = DayAt(grid, row, column); day != 0) {
                    return finish({0, day});
                }
            }
            // A click must not reach the key tests below, where its position would pass for a key:
            // column 16, for example, would leave the calendar.
            continue;
        }
        if (ctx.ascii >= '1' && ctx.ascii <= '4') {
            showLine(ctx.ascii - '0');
        } else if (ctx.scan == scan::kPageUp) {
            return finish({-1, 0});
        } else if (ctx.scan == scan::kPageDown) {
            return finish({1, 0});
        } else if (ctx.ascii == 27 || ctx.scan == 16) {
            return finish({});
        }
    }
}

}  // namespace tallimo::calendar
