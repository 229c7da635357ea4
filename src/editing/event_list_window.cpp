/*
 * Draws a scrolling table of events, runs the input loop over it and turns the line the user picks
 * into a date. EventList formats the records into a ListState, which the drawing and moving
 * helpers share, then repeats Poll and acts on the Input it returns until a line is chosen or the
 * user leaves. The highlight moves through Step for single steps and through MoveHighlightTo for
 * search hits; both repaint the old line in the normal colours first and paint the highlight last.
 * Rows and columns count from 1, except in the pointer calls to the platform, which count from 0.
 */
#include "editing/event_list_window.h"

#include <algorithm>
#include <string_view>

#include "calendar/screen/screen.h"
#include "common/dates.h"
#include "platform/cp437.h"

namespace tallimo::editing {
namespace {

using calendar::ScreenContext;

// From column 3 this reaches column 78, which leaves a blank column inside each side of the
// 80-column box.
constexpr int kPrintedWidth = 76;
constexpr int kFirstColumn = 3;

// The result has exactly width characters, so a shorter text wipes what stood there before and the
// separators after it stay in line.
std::string Fit(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// % keeps the sign of a negative value, so the sign is dropped before the digits are made: 1994
// gives "94", 7 gives "07" and -5 gives "05".
std::string TwoDigits(int value) {
    value %= 100;
    if (value < 0) {
        value = -value;
    }
    return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// Fifteen characters: "Tue. Oct 25 '94" fills them exactly. A day below 10 gets a blank after it
// so that the years line up.
std::string DatePart(const EventRecord& record) {
    // The weekday comes from the full year, so events outside 1950-2049 show the right day;
    // a year written with two digits is read in the window 1950 to 2049.
    int year = record.year;
    // A stored 49 is read as 2049 and a stored 50 as 1950; a negative year or one from 100 up is
    // used as it stands.
    if (year >= 0 && year < 100) {
        year += year < 50 ? 2000 : 1900;
    }
    const int weekday = WeekdayOfJulianDayNumber(JulianDayNumber(year, record.month, record.day));
    std::string text = WeekdayName(weekday).substr(0, 3) + ". ";
    text += record.month >= 1 && record.month <= 12 ? MonthName(record.month).substr(0, 3)
                                                    : std::string("???");
    text += ' ' + std::to_string(record.day);
    if (record.day >= 0 && record.day < 10) {
        text += ' ';
    }
    text += " '" + TwoDigits(record.year);
    return Fit(text, 15);
}

// The result is 34 characters either way: a title of 33 or more keeps its first 32 and ends in
// "..", a shorter one is filled with blanks.
std::string TitlePart(const std::string& title) {
    if (title.size() > 32) {
        return title.substr(0, 32) + "..";
    }
    return Fit(title, 34);
}

struct Geometry {
    int top = 0;
    int bottom = 0;  // list rows are top .. bottom - 1
};

// Leaves room for the box, which runs from top - 3 to bottom, above the key line on row 25. From
// 19 events up the view is fixed at rows 5 to 23 and scrolls. Below that each event has its row
// and the block is centred: 10 events give top (25 - 10 + 3) / 2 = 9 and rows 9 to 18.
Geometry ListGeometry(int count) {
    if (count >= 19) {
        return {5, 24};
    }
    const int top = (25 - count + 3) / 2;
    return {top, top + count};
}

struct ListState {
    std::vector<std::string> lines;
    std::vector<std::string> titles;  // whole, for the search
    std::vector<std::int32_t> dayNumbers;
    Geometry geometry;
    int offset = 0;      // lines above the first visible one
    int current = 1;     // highlighted line, from 1
    int currentRow = 0;  // its screen row
    int lastRow = 1;     // pointer row seen last
};

// lineNumber counts from 1 and must name an existing line; it is used as an index without a check.
void PrintLine(ScreenContext& ctx, const ListState& list, int lineNumber, int row, int fore,
               int back) {
    Locate(ctx, row, kFirstColumn);
    SetColour(ctx, fore, back);
    Print(ctx, Fit(list.lines[static_cast<std::size_t>(lineNumber - 1)], kPrintedWidth));
}

void PrintNormal(ScreenContext& ctx, const ListState& list, int lineNumber, int row) {
    PrintLine(ctx, list, lineNumber, row, 14, 3);
}

void PrintHighlight(ScreenContext& ctx, const ListState& list) {
    PrintLine(ctx, list, list.current, list.currentRow, 0, 15);
}

// Leaves every list row in the normal colours, so the caller has to paint the highlight again.
// offset must not exceed the number of lines less the rows shown.
void RedrawVisible(ScreenContext& ctx, const ListState& list) {
    for (int row = list.geometry.top; row < list.geometry.bottom; ++row) {
        PrintNormal(ctx, list, list.offset + row - list.geometry.top + 1, row);
    }
}

// The text is exactly 80 characters long, so it also covers whatever the search line left on row
// 25.
void DrawKeyLine(ScreenContext& ctx) {
    std::string line = " \x11\xD9=Choose Event    [Esc]=Exit    Move Commands: \x19\x20\x18";
    line += " [PgDn] [PgUp] [Home] [End] ";
    Locate(ctx, 25, 1);
    SetColour(ctx, 15, 9);
    Print(ctx, line);
}

// The three rows above the list hold the box's top edge, the column titles and the rule below
// them. The titles are padded to the column widths EventListLine uses, so a change of width there
// has to be made here too.
void DrawTable(ScreenContext& ctx, ListState& list) {
    const Geometry& g = list.geometry;
    int back = 3;
    DrawBox(ctx, g.top - 3, 1, g.bottom, 80, 2, 1, 0, 14, back);
    Locate(ctx, g.top - 2, kFirstColumn);
    Print(ctx,
          "Start Date      \xB3"
          "Events                            \xB3"
          "Type       \xB3"
          "Days\xB3"
          "Notify");
    Locate(ctx, g.top - 1, kFirstColumn);
    Print(ctx,
          "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5"
          "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
          "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5"
          "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5"
          "\xC4\xC4\xC4\xC4\xC5"
          "\xC4\xC4\xC4\xC4\xC4\xC4");
    const int visible = std::min<int>(static_cast<int>(list.lines.size()), g.bottom - g.top);
    for (int i = 0; i < visible; ++i) {
        PrintNormal(ctx, list, i + 1, g.top + i);
    }
    list.current = 1;
    list.currentRow = g.top;
    PrintHighlight(ctx, list);
}

void CloseTable(ScreenContext& ctx, const ListState& list) {
    int back = 0;
    DrawBox(ctx, list.geometry.top - 3, 1, list.geometry.bottom, 80, 5, 1, 0, 7, back);
    DrawDesktop(ctx, false);
}

// The 2600 Hz click at either end of the list.
void EndClick(ScreenContext& ctx) {
    ctx.platform->Tone(2600, 0.1);
}

// Moves the highlight one line; false when that would leave the list. A wheel step does not
// wait for the buttons: reading the mouse for them would take the next notch of the wheel.
bool Step(ScreenContext& ctx, ListState& list, int step, bool byWheel) {
    // The old line loses its highlight before the target is tested, which is why the branch for
    // the end of the list paints it again.
    PrintNormal(ctx, list, list.current, list.currentRow);
    if (!byWheel) {
        WaitButtonRelease(ctx);
    }
    const int target = list.current + step;
    if (target < 1 || target > static_cast<int>(list.lines.size())) {
        EndClick(ctx);
        PrintHighlight(ctx, list);
        return false;
    }
    list.current = target;
    list.currentRow += step;
    const Geometry& g = list.geometry;
    if (list.currentRow < g.top) {
        --list.offset;
        list.currentRow = g.top;
        RedrawVisible(ctx, list);
    } else if (list.currentRow > g.bottom - 1) {
        ++list.offset;
        list.currentRow = g.bottom - 1;
        RedrawVisible(ctx, list);
    }
    PrintHighlight(ctx, list);
    return true;
}

// October 25, 1994 gives "10-25-1994", and a year 987 is filled up to "0987". The date comes from
// the day number, not from the month, day and year fields the line displays.
std::string DateResult(std::int32_t dayNumber) {
    const CivilDate date = DateFromJulianDayNumber(dayNumber);
    std::string year = std::to_string(date.year);
    if (year.size() < 4) {
        year.insert(0, 4 - year.size(), '0');
    }
    return TwoDigits(date.month) + "-" + TwoDigits(date.day) + "-" + year;
}

// Puts the highlight on line `target`, scrolling the view just far enough to show it.
void MoveHighlightTo(ScreenContext& ctx, ListState& list, int target) {
    PrintNormal(ctx, list, list.current, list.currentRow);
    const Geometry& g = list.geometry;
    const int rows = g.bottom - g.top;
    // With 19 rows and offset 0, target 25 lies below the view: the offset becomes 6 and the
    // highlight lands on the bottom row. From there target 3 lies above the view: the offset
    // becomes 2 and the highlight lands on the top row.
    int offset = list.offset;
    if (target <= offset) {
        offset = target - 1;
    } else if (target > offset + rows) {
        offset = target - rows;
    }
    list.current = target;
    list.currentRow = g.top + target - offset - 1;
    if (offset != list.offset) {
        list.offset = offset;
        RedrawVisible(ctx, list);
    }
    PrintHighlight(ctx, list);
}

// Folds byte by byte, so the length stays the same. The cast to unsigned char keeps bytes from 128
// up from reaching the fold as negative numbers where char is signed.
std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        c = static_cast<char>(Cp437SearchFold(static_cast<unsigned char>(c)));
    }
    return folded;
}

// The next line (direction 1) or previous one (-1) after `from` whose title holds the text,
// going round the list and ending at `from` itself; 0 when none does.
int FindTitle(const ListState& list, const std::string& text, int from, int direction) {
    const int count = static_cast<int>(list.titles.size());
    // An empty text would match every title, so both callers test for it first.
    const std::string wanted = Folded(text);
    for (int i = 1; i <= count; ++i) {
        const int line = ((from - 1 + direction * i) % count + count) % count + 1;
        if (Folded(list.titles[static_cast<std::size_t>(line - 1)]).find(wanted) !=
            std::string::npos) {
            return line;
        }
    }
    return 0;
}

// Shows the first 77 characters of the text, while the search uses all of it. Filling to 80 clears
// characters that Backspace removed.
void DrawSearchLine(ScreenContext& ctx, const std::string& text) {
    std::string line = " /" + text.substr(0, 77);
    line.resize(80, ' ');
    Locate(ctx, 25, 1);
    SetColour(ctx, 15, 9);
    Print(ctx, line);
}

// The search line on row 25: each change of the text moves the highlight to the next line
// after where the search began whose title holds it. Enter keeps that line and the text for
// n and N; Esc puts the highlight back. The key line is drawn again either way.
void Search(ScreenContext& ctx, ListState& list, std::string& lastSearch) {
    const int started = list.current;
    std::string text;
    DrawSearchLine(ctx, text);
    std::string keyString;
    for (;;) {
        GetKey(ctx, keyString);
        // With a button down, ctx.ascii and ctx.scan hold a screen position instead of a key, as
        // Poll shows; read here, they would put stray characters into the text.
        if (ctx.scan == 0 || ctx.leftButton != 0 || ctx.rightButton != 0) {
            continue;
        }
        if (ctx.scan == scan::kEsc) {
            MoveHighlightTo(ctx, list, started);
            break;
        }
        if (ctx.scan == scan::kEnter) {
            // Enter on an empty text keeps the earlier search for n and N.
            if (!text.empty()) {
                lastSearch = text;
            }
            break;
        }
        if (ctx.scan == scan::kBackspace) {
            if (!text.empty()) {
                text.pop_back();
            }
        } else if (ctx.ascii >= 32 && ctx.ascii != 127) {
            text += static_cast<char>(ctx.ascii);
        } else {
            continue;
        }
        DrawSearchLine(ctx, text);
        // Each search begins at the line where the search was opened, not at the current match, so
        // a longer text can stay on the same line and Backspace can bring back an earlier match.
        // When nothing matches, the text is kept and the highlight stays where it is.
        const int found = text.empty() ? started : FindTitle(list, text, started, 1);
        if (found == 0) {
            Beep(ctx);
        } else if (found != list.current) {
            MoveHighlightTo(ctx, list, found);
        }
    }
    DrawKeyLine(ctx);
}

enum class Outcome { None, Choose, Leave, Search, NextMatch, PreviousMatch };

// EventList looks at outcome before step, so a press that comes with pointer motion chooses or
// leaves without also moving the highlight.
struct Input {
    Outcome outcome = Outcome::None;
    int step = 0;
    int repeatScan = 0;    // Home, End, PgUp or PgDn, whose step repeats
    bool byMouse = false;  // chosen or left by a button, which is still down
    bool byWheel = false;
    int clickedRow = 0;  // the row of a left click
};

// One poll of keyboard and pointer. A button reported by GetKey is used as it is; otherwise
// the pointer is read once more for its motion, the way the list picker follows it.
Input Poll(ScreenContext& ctx, ListState& list) {
    Input input;
    std::string keyString;
    GetKey(ctx, keyString);
    if (ctx.wheel != 0) {
        input.step = ctx.wheel;
        input.byWheel = true;
        return input;
    }
    // A press puts the pointer's row in ctx.ascii and its column in ctx.scan, so keys are looked
    // at only with no button down; a click position could otherwise pass for a key.
    const bool buttonDown = ctx.leftButton != 0 || ctx.rightButton != 0;
    if (!buttonDown) {
        switch (ctx.ascii) {
            case '/':
                input.outcome = Outcome::Search;
                return input;
            case 'n':
                input.outcome = Outcome::NextMatch;
                return input;
            case 'N':
                input.outcome = Outcome::PreviousMatch;
                return input;
            default:
                break;
        }
        switch (ctx.scan) {
            case scan::kEsc:
                input.outcome = Outcome::Leave;
                return input;
            case scan::kEnter:
                input.outcome = Outcome::Choose;
                return input;
            case scan::kHome:
            case scan::kPageUp:
                // The key falls through to a single step; repeatScan is what makes EventList
                // repeat it.
                input.repeatScan = ctx.scan;
                [[fallthrough]];
            case scan::kUp:
                input.step = -1;
                return input;
            case scan::kEnd:
            case scan::kPageDown:
                input.repeatScan = ctx.scan;
                [[fallthrough]];
            case scan::kDown:
                input.step = 1;
                return input;
            default:
                break;
        }
    }
    if (!ctx.mousePresent) {
        return input;
    }
    int row = 0;
    int column = 0;
    bool left = ctx.leftButton != 0;
    bool right = ctx.rightButton != 0;
    if (buttonDown) {
        row = ctx.ascii;
        column = ctx.scan;
    } else {
        const MouseState pointer = ctx.platform->ReadMouse();
        // This second read can pick up a wheel movement that GetKey did not report, so it is
        // handled here too instead of being lost.
        if (pointer.wheel != 0) {
            input.step = pointer.wheel;
            input.byWheel = true;
            return input;
        }
        row = pointer.row + 1;
        column = pointer.column + 1;
        left = (pointer.buttons & kButtonLeft) != 0;
        right = (pointer.buttons & kButtonRight) != 0;
    }
    // Any distance counts as one line: a pointer that went from row 10 to row 13 between two polls
    // gives one step down.
    if (row > list.lastRow) {
        input.step = 1;
    } else if (row < list.lastRow) {
        input.step = -1;
    }
    list.lastRow = row;
    // On the edge rows the pointer is set back, from row 25 to row 2 and from row 1 to row 24, so
    // that the user can go on moving the same way. lastRow takes the new row as well; otherwise
    // the jump itself would count as a step in the opposite direction.
    if (row == 25) {
        ctx.platform->MovePointer(1, column - 1);
        list.lastRow = 2;
    } else if (row == 1) {
        ctx.platform->MovePointer(23, column - 1);
        list.lastRow = 24;
    }
    if (left) {
        input.outcome = Outcome::Choose;
        input.clickedRow = row;
    } else if (right) {
        input.outcome = Outcome::Leave;
    }
    input.byMouse = left || right;
    return input;
}

}  // namespace

// The columns before the notify word take 15 + 2 + 34 + 1 + 11 + 1 + 4 + 1 = 69 characters. That
// leaves 7 of the 76 printed ones, so the last two characters of the 9-wide notify column stay off
// the screen.
std::string EventListLine(const EventRecord& record) {
    std::string line = DatePart(record);
    line += " \xB3";
    line += TitlePart(record.title);
    line += '\xB3';
    line += Fit(record.eventType, 11);
    line += '\xB3';
    line += Fit(record.noticeDaysText, 4);
    line += '\xB3';
    line += Fit(record.notifyWord, 9);
    line += ' ';
    line += std::to_string(record.startDayNumber);
    return line;
}

std::string EventList(ScreenContext& ctx, const std::vector<EventRecord>& events) {
    DrawDesktop(ctx, false);
    DrawKeyLine(ctx);
    HidePointer(ctx);
    if (events.empty()) {
        return "";
    }
    ListState list;
    list.lines.reserve(events.size());
    for (const EventRecord& record : events) {
        list.lines.push_back(EventListLine(record));
        list.titles.push_back(record.title);
        list.dayNumbers.push_back(record.startDayNumber);
    }
    list.geometry = ListGeometry(static_cast<int>(list.lines.size()));
    DrawTable(ctx, list);
    // Starts from the pointer's real row, so that the first poll does not take its position for a
    // move.
    if (ctx.mousePresent) {
        list.lastRow = ctx.platform->ReadMouse().row + 1;
    }
    // A button still down from before the list opened would otherwise choose or leave at once.
    WaitButtonRelease(ctx);

    const int pageSteps = list.geometry.bottom - list.geometry.top - 1;
    std::string lastSearch;
    for (;;) {
        const Input input = Poll(ctx, list);
        if (input.outcome == Outcome::Search) {
            Search(ctx, list, lastSearch);
            continue;
        }
        if (input.outcome == Outcome::NextMatch || input.outcome == Outcome::PreviousMatch) {
            const int found = lastSearch.empty()
                                  ? 0
                                  : FindTitle(list, lastSearch, list.current,
                                              input.outcome == Outcome::NextMatch ? 1 : -1);
            // Beeps before the first search as well as when no title holds the text. If the
            // current line is the only match, FindTitle comes back to it and the highlight stays.
            if (found == 0) {
                Beep(ctx);
            } else {
                MoveHighlightTo(ctx, list, found);
            }
            continue;
        }
        if (input.byMouse) {
            // The list closes on the press; its release must not reach the month view.
            WaitButtonRelease(ctx);
        }
        // A click outside the list rows, such as on the frame or the column titles, takes the
        // highlighted line.
        if (input.outcome == Outcome::Choose && input.clickedRow >= list.geometry.top &&
            input.clickedRow < list.geometry.bottom) {
            // A click on a line chooses that line, not the highlighted one.
            list.current = list.offset + input.clickedRow - list.geometry.top + 1;
        }
        if (input.outcome == Outcome::Leave) {
            CloseTable(ctx, list);
            return "";
        }
        if (input.outcome == Outcome::Choose) {
            const std::int32_t dayNumber =
                list.dayNumbers[static_cast<std::size_t>(list.current - 1)];
            CloseTable(ctx, list);
            return DateResult(dayNumber);
        }
        if (input.step == 0) {
            continue;
        }
        int taken = 0;
        while (Step(ctx, list, input.step, input.byWheel)) {
            ++taken;
            const bool more =
                (input.repeatScan == scan::kHome && list.current > 1) ||
                (input.repeatScan == scan::kEnd &&
                 list.current < static_cast<int>(list.lines.size())) ||
                ((input.repeatScan == scan::kPageUp || input.repeatScan == scan::kPageDown) &&
                 taken < pageSteps);
            if (!more) {
                break;
            }
        }
    }
}

}  // namespace tallimo::editing
