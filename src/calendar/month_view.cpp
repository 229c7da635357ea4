// The month view: layout, selection, keys and clicks.

#include "calendar/month_view.h"

#include <string_view>

#include "calendar/calendar_rules.h"
#include "editing/day_events.h"
#include "editing/event_editor.h"

namespace tallimo::calendar {

namespace {

// Twelve names padded with blanks to nine characters, so MonthTitle can cut one out by position; a
// changed name must keep that width or the names after it shift.
constexpr std::string_view kMonthNames =
    "January  February March    April    May      June     July     August   September"
    "October  November December ";

// Largest year the four-character title field holds.
constexpr int kLastYear = 9999;

// F5 asks for a date to go to, on the bottom row.
constexpr std::uint8_t kF5Scan = 63;

// How long a button must stay down on an arrow field before it steps again.
constexpr std::int64_t kArrowRepeatDelayMilliseconds = 400;

// Direct writes move ctx's window; the view keeps it on the calendar frame between uses.
class WindowGuard {
  public:
    // Takes the window as it is at construction; the destructor puts it back on leaving the scope,
    // by return or by exception. Guards may nest, as when Start calls TextAt under its own guard.
    explicit WindowGuard(ScreenContext& ctx)
        : ctx_(ctx), top_(ctx.top), left_(ctx.left), bottom_(ctx.bottom), right_(ctx.right) {}
    ~WindowGuard() {
        ctx_.top = top_;
        ctx_.left = left_;
        ctx_.bottom = bottom_;
        ctx_.right = right_;
    }
    // A copy would write the saved window back a second time, at the end of its own life.
    WindowGuard(const WindowGuard&) = delete;
    WindowGuard& operator=(const WindowGuard&) = delete;

  private:
    ScreenContext& ctx_;
    std::int16_t top_, left_, bottom_, right_;
};

// Leaves the new window in ctx, so callers hold a WindowGuard when the old one has to come back.
void SetWindow(ScreenContext& ctx, int top, int left, int bottom, int right) {
    ctx.top = static_cast<std::int16_t>(top);
    ctx.left = static_cast<std::int16_t>(left);
    ctx.bottom = static_cast<std::int16_t>(bottom);
    ctx.right = static_cast<std::int16_t>(right);
}

void TextAt(ScreenContext& ctx, int row, int column, std::string_view text,
            unsigned char attribute) {
    WindowGuard guard(ctx);
    SetWindow(ctx, row, column, row, column);
    PrintAt(ctx, text, attribute);
}

// Builds a 24-character line, two ends and 22 middles, the width of the frame from left to left +
// 23.
std::string Joint(char leftEnd, char middle, char rightEnd) {
    return leftEnd + std::string(22, middle) + rightEnd;
}

// One run of the month view. Poll turns an input into a navigation step or a menu command,
// Navigate changes the date in ctx_, and Redraw brings the screen into line with it. What has to
// last is kept in ctx_ and view_, held by reference, so both must outlive the run.
class MonthViewRun {
  public:
    MonthViewRun(ScreenContext& ctx, const OccurrenceTables& tables,
                 editing::EventPanelState& panel, MonthViewState& view)
        : ctx_(ctx), tables_(tables), panel_(panel), view_(view) {}

    void Start();
    // Waits for one input and acts on it; a command's outcome is returned, nothing for
    // navigation and other input.
    std::optional<MenuCommand> Poll();
    void AfterCommand(CommandOutcome outcome);

  private:
    enum class Step {
        NextDay,
        PreviousDay,
        NextWeek,
        PreviousWeek,
        NextMonth,
        PreviousMonth,
        NextYear,
        PreviousYear,
        Home,
        End
    };

    void DrawFrame();
    void Redraw(bool wholeMonth);
    void DrawDay(int day);
    void RebuildHitList();
    void Navigate(Step step);
    std::optional<MenuCommand> OnLeftButton();
    std::optional<MenuCommand> OnKey();

    ScreenContext& ctx_;
    // Read only here: when another year comes up, Redraw calls view_.showingYear and the program
    // places the tables, which this reference then sees.
    const OccurrenceTables& tables_;
    editing::EventPanelState& panel_;
    MonthViewState& view_;
};

void MonthViewRun::Start() {
    const int top = view_.top;
    const int left = view_.left;
    {
        WindowGuard guard(ctx_);
        ctx_.frameStyle = 2;
        HidePointer(ctx_);
        SetWindow(ctx_, top, left, top + 11, left + 23);
        FrameWindow(ctx_);
        TextAt(ctx_, top + 2, left, Joint('\xCC', '\xCD', '\xB9'), ctx_.frameColour);
        TextAt(ctx_, top + 3, left + 1, " SU MO TU WD TH FR SA", ctx_.normalColour);
        TextAt(ctx_, top + 4, left, Joint('\xC7', '\xC4', '\xB6'), ctx_.frameColour);
        // The arrow box shares row top + 11 with the calendar's bottom edge, so the joint is
        // written over that row after the second frame has been drawn.
        if (ctx_.mousePresent) {
            SetWindow(ctx_, top + 11, left, top + 13, left + 23);
            FrameWindow(ctx_);
            TextAt(ctx_, top + 11, left, Joint('\xCC', '\xCD', '\xB9'), ctx_.frameColour);
            TextAt(ctx_, top + 12, left + 1, "\x11\x11 Month \x10\x10 \x11\x11 Year \x10\x10",
                   ctx_.frameColour);
        }
    }
    // No real month or year is 0, so the Redraw below takes its new-month branch and works out
    // title, month length and hit list afresh.
    view_.shownMonth = 0;
    view_.shownYear = 0;
    view_.heldDay = 0;
    view_.heldArrow = 0;
    view_.panelFlag = true;
    Redraw(true);
}

// The order is a contract with OnLeftButton, which reads a hit as a position counted from 1. In a
// 30-day month 1 to 30 are the days, 31 to 34 the arrow fields and 35 the whole screen. It depends
// on daysInMonth and firstWeekday, so Redraw sets those first.
void MonthViewRun::RebuildHitList() {
    const int top = view_.top;
    const int left = view_.left;
    view_.hitList.clear();
    for (int day = 1; day <= view_.daysInMonth; ++day) {
        const DayCell cell = DayCellOf(day, view_.firstWeekday, top, left);
        view_.hitList.push_back({cell.row, cell.row, cell.column, cell.column + 1});
    }
    const int arrowRow = top + 12;
    // Each arrow field covers its two arrow characters and the blank beside them; the order is
    // previous month, next month, previous year, next year, as in kArrowSteps.
    view_.hitList.push_back({arrowRow, arrowRow, left + 1, left + 3});
    view_.hitList.push_back({arrowRow, arrowRow, left + 9, left + 11});
    view_.hitList.push_back({arrowRow, arrowRow, left + 13, left + 15});
    view_.hitList.push_back({arrowRow, arrowRow, left + 20, left + 22});
    view_.hitList.push_back({1, 25, 1, 80});
}

void MonthViewRun::DrawDay(int day) {
    if (day < 1 || day > view_.daysInMonth) {
        return;
    }
    const bool selected = day == ctx_.day;
    unsigned char colour = ctx_.normalColour;
    // The selection colour wins over the event colour, so a selected day with events shows as
    // selected.
    if (selected) {
        colour = ctx_.selectedColour;
    } else if (tables_.HasEvents(ctx_.month, day, ctx_.year)) {
        colour = ctx_.eventDayColour;
    }
    const std::string number = (day < 10 ? " " : "") + std::to_string(day);
    const DayCell cell = DayCellOf(day, view_.firstWeekday, view_.top, view_.left);
    TextAt(ctx_, cell.row, cell.column, number, colour);
    if (selected) {
        // Drawing the selected day also loads its events, so Redraw has to draw ctx_.day before it
        // shows the panel.
        view_.panelLists = editing::EventsOfDay(tables_, ctx_.month, day, ctx_.year).lists;
    }
}

// Brings the screen into line with the date in ctx_, which may arrive with a day outside its
// month. The order matters: the year is limited, then a new month's length is found, then the day
// is fitted to that length, and the cells are drawn last.
void MonthViewRun::Redraw(bool wholeMonth) {
    HidePointer(ctx_);
    if (ctx_.year < 1) {
        ctx_.year = 1;
    }
    if (ctx_.year > kLastYear) {
        ctx_.year = kLastYear;
    }
    const int top = view_.top;
    const int left = view_.left;
    if (ctx_.month != view_.shownMonth || ctx_.year != view_.shownYear) {
        wholeMonth = true;
        // Comes before any day is drawn, because DrawDay asks the tables for events of the new
        // year. A month change within the same year skips the call.
        if (view_.showingYear && ctx_.year != view_.shownYear) {
            view_.showingYear(ctx_.year);
        }
        TextAt(ctx_, top + 1, left + 3, MonthTitle(ctx_.month), ctx_.normalColour);
        // Padded, so a shorter year leaves no digit of the last one behind.
        std::string year = std::to_string(ctx_.year);
        year.resize(4, ' ');
        TextAt(ctx_, top + 1, left + 17, year, ctx_.normalColour);
        view_.daysInMonth = DaysInMonth(ctx_.year, Month{ctx_.month});
        view_.firstWeekday = FirstWeekday(ctx_.month, ctx_.year);
        RebuildHitList();
        view_.shownMonth = ctx_.month;
        view_.shownYear = ctx_.year;
    }
    if (ctx_.day < 1) {
        // A backward step leaves a day of 0 or less, counted back from the end of the month now
        // shown. From 3 March a week back gives 3 - 7 = -4, and with a 28-day February -4 + 28 =
        // 24 February.
        ctx_.day = static_cast<std::int16_t>(ctx_.day + view_.daysInMonth);
        if (ctx_.day < 1) {
            ctx_.day = 1;
        }
    }
    // Month and year steps keep the day number, so 31 January stepped to a 28-day February lands
    // on the 28th.
    if (ctx_.day > view_.daysInMonth) {
        ctx_.day = static_cast<std::int16_t>(view_.daysInMonth);
    }
    if (wholeMonth) {
        WindowGuard guard(ctx_);
        // Six rows of days, the most a month can need; they are blanked first because the next
        // month's days fall in other cells.
        SetWindow(ctx_, top + 5, left + 1, top + 10, left + 22);
        ctx_.fillChar = ' ';
        FillWindow(ctx_);
        for (int day = 1; day <= view_.daysInMonth; ++day) {
            DrawDay(day);
        }
    } else {
        // ctx_.day already holds the new selection, so the old cell goes back to its event or
        // normal colour, and the second call marks the new one.
        DrawDay(view_.selectedDrawn);
        DrawDay(ctx_.day);
    }
    view_.selectedDrawn = ctx_.day;
    if (view_.panelFlag) {
        editing::ShowEventPanel(ctx_, panel_, view_.panelLists, false);
    }
}

// Changes the date by one step and leaves the drawing to Redraw. Forward steps carry over here
// with the old month's length; backward steps leave the day at 0 or less, since the length of the
// month before is not known until Redraw finds it.
void MonthViewRun::Navigate(Step step) {
    const int days = view_.daysInMonth;
    const std::int16_t month = ctx_.month;
    const std::int16_t day = ctx_.day;
    const std::int16_t year = ctx_.year;
    bool wholeMonth = false;
    switch (step) {
        case Step::NextDay:
            if (++ctx_.day > days) {
                ctx_.day = 1;
                ++ctx_.month;
            }
            break;
        case Step::PreviousDay:
            if (--ctx_.day < 1) {
                --ctx_.month;  // day 0 becomes the new month's last day
            }
            break;
        case Step::NextWeek:
            ctx_.day = static_cast<std::int16_t>(ctx_.day + 7);
            if (ctx_.day > days) {
                // With 31 days, the 28th plus 7 is 35, and 35 - 31 gives the 4th of the next
                // month.
                ctx_.day = static_cast<std::int16_t>(ctx_.day - days);
                ++ctx_.month;
            }
            break;
        case Step::PreviousWeek:
            ctx_.day = static_cast<std::int16_t>(ctx_.day - 7);
            if (ctx_.day < 1) {
                --ctx_.month;
            }
            break;
        case Step::NextMonth:
            ++ctx_.month;
            break;
        case Step::PreviousMonth:
            --ctx_.month;
            break;
        case Step::NextYear:
            ++ctx_.year;
            break;
        case Step::PreviousYear:
            --ctx_.year;
            break;
        case Step::Home:
            ctx_.month = 1;
            ctx_.day = 1;
            ctx_.year = ctx_.baseYear;
            wholeMonth = true;
            break;
        case Step::End:
            ctx_.month = 12;
            ctx_.day = 31;
            ctx_.year = static_cast<std::int16_t>(ctx_.baseYear + 5);
            wholeMonth = true;
            break;
    }
    // Has to run before the year check: a day past 31 December 9999 is month 13 until this turns
    // it into January of 10000, which the check then refuses.
    WrapMonth(ctx_);
    if (ctx_.year < 1 || ctx_.year > kLastYear) {
        // The dates end there: a step past 31 December 9999 or before 1 January of year 1
        // stays where it was, as a year step already did.
        ctx_.month = month;
        ctx_.day = day;
        ctx_.year = year;
    }
    view_.panelFlag = true;
    Redraw(wholeMonth);
}

// Sorts a press by its hit number: a day is selected, an arrow field steps the month or year, and
// anything else is looked up by row and column as a menu command or the event panel.
std::optional<MenuCommand> MonthViewRun::OnLeftButton() {
    const int hit = HitTest(ctx_, view_.hitList);
    const int days = view_.daysInMonth;
    if (hit >= 1 && hit <= days) {
        // A button held on the same cell selects it once; dragging selects each day reached.
        if (hit != view_.heldDay) {
            view_.heldDay = hit;
            ctx_.day = static_cast<std::int16_t>(hit);
            view_.panelFlag = true;
            Redraw(false);
        }
        return std::nullopt;
    }
    // Leaving the days forgets the held cell, so dragging back onto the same day selects it again.
    view_.heldDay = 0;
    if (hit >= days + 1 && hit <= days + 4) {
        static constexpr Step kArrowSteps[] = {Step::PreviousMonth, Step::NextMonth,
                                               Step::PreviousYear, Step::NextYear};
        // A click of any length steps once; a hold repeats after a delay, as a keyboard
        // does. Stepping on every poll made a quick click move two to four months.
        const std::int64_t now = ctx_.platform->Milliseconds();
        // Kept as 1 to 4 rather than as the raw hit, because a step can change the month's length.
        // Next month is hit 33 in a 31-day month and 30 in a 28-day one, yet arrow 2 in both, so
        // the hold goes on repeating.
        const int arrow = hit - days;
        if (arrow != view_.heldArrow) {
            view_.heldArrow = arrow;
            view_.arrowPressedAt = now;
            view_.arrowSteppedAt = now;
            Navigate(kArrowSteps[arrow - 1]);
        } else if (now - view_.arrowPressedAt >= kArrowRepeatDelayMilliseconds &&
                   now - view_.arrowSteppedAt >= kTickMilliseconds) {
            view_.arrowSteppedAt = now;
            Navigate(kArrowSteps[arrow - 1]);
        }
        return std::nullopt;
    }
    view_.heldArrow = 0;
    view_.panelFlag = false;
    // For a button press, ascii and scan are read as the pointer's row and column, not as a key.
    const int row = ctx_.ascii;
    const int column = ctx_.scan;
    if (row >= 19 && row <= 24) {
        return MenuCommand::Events;
    }
    if (column >= 66 && column <= 76) {
        switch (row) {
            case 4:
                return MenuCommand::Events;
            case 5:
                return MenuCommand::BigCal;
            case 6:
                return MenuCommand::Options;
            case 7:
                return MenuCommand::Today;
            case 8:
                return MenuCommand::Help;
            case 9:
                return MenuCommand::List;
            case 12:
                return MenuCommand::Quit;
            default:
                break;
        }
    }
    return std::nullopt;
}

// The order of the tests decides the meaning: letters and digits start an event at once, then the
// navigation keys go by scan code, and the command keys come last.
std::optional<MenuCommand> MonthViewRun::OnKey() {
    const int ascii = ctx_.ascii;
    if ((ascii >= 'A' && ascii <= 'Z') || (ascii >= 'a' && ascii <= 'z') ||
        (ascii >= '0' && ascii <= '9')) {
        return MenuCommand::EventsTyped;
    }
    switch (ctx_.scan) {
        case scan::kRight:
        case scan::kSpace:
            Navigate(Step::NextDay);
            return std::nullopt;
        case scan::kLeft:
            Navigate(Step::PreviousDay);
            return std::nullopt;
        case scan::kDown:
            Navigate(Step::NextWeek);
            return std::nullopt;
        case scan::kUp:
            Navigate(Step::PreviousWeek);
            return std::nullopt;
        case scan::kPageDown:
            Navigate(Step::NextMonth);
            return std::nullopt;
        case scan::kPageUp:
            Navigate(Step::PreviousMonth);
            return std::nullopt;
        case scan::kCtrlPageDown:
            Navigate(Step::NextYear);
            return std::nullopt;
        case scan::kCtrlPageUp:
            Navigate(Step::PreviousYear);
            return std::nullopt;
        case scan::kHome:
            Navigate(Step::Home);
            return std::nullopt;
        case scan::kEnd:
            Navigate(Step::End);
            return std::nullopt;
        case scan::kEnter:
            return MenuCommand::EventsTyped;
        case scan::kEsc:
            return MenuCommand::Quit;
        default:
            break;
    }
    view_.panelFlag = false;
    // The scan codes below count only when the key gave no character, as with Alt+E; a key that
    // gave some other character is dropped here.
    if (ascii != 0) {
        return std::nullopt;
    }
    switch (ctx_.scan) {
        case 18:
            return MenuCommand::Events;
        case 48:
            return MenuCommand::BigCal;
        case 24:
            return MenuCommand::Options;
        case 20:
            return MenuCommand::Today;
        case 35:
            return MenuCommand::Help;
        case 38:
            return MenuCommand::List;
        case 16:
            return MenuCommand::Quit;
        case kF5Scan:
            return MenuCommand::GoTo;
        default:
            return std::nullopt;
    }
}

std::optional<MenuCommand> MonthViewRun::Poll() {
    ShowPointer(ctx_);
    do {
        GetKey(ctx_, view_.lastKey);
        // Checked on each pass, even one without input, so a release is noticed while waiting and
        // the next press on the same day or arrow counts as new.
        if (ctx_.leftButton == 0) {
            view_.heldDay = 0;
            view_.heldArrow = 0;
        }
    } while (ctx_.scan == 0 && ctx_.wheel == 0);
    if (view_.noticeOnBottomRow) {
        // The notice was there to be read until now.
        view_.noticeOnBottomRow = false;
        editing::ClearKeyLine(ctx_);
    }

    if (ctx_.wheel != 0) {
        Navigate(ctx_.wheel < 0 ? Step::PreviousMonth : Step::NextMonth);
        return std::nullopt;
    }
    if (ctx_.leftButton != 0) {
        return OnLeftButton();
    }
    if (ctx_.rightButton != 0) {
        view_.panelFlag = false;
        // Waits the press out, so that one right click is not taken as a series of inputs.
        WaitButtonRelease(ctx_);
        return std::nullopt;
    }
    return OnKey();
}

// The command may have changed the date in ctx_ as well as the events, so the whole month is drawn
// again even after Navigate, which within a month redraws just two days.
void MonthViewRun::AfterCommand(CommandOutcome outcome) {
    view_.panelFlag = true;
    switch (outcome) {
        case CommandOutcome::NextDay:
            Navigate(Step::NextDay);
            break;
        case CommandOutcome::PreviousDay:
            Navigate(Step::PreviousDay);
            break;
        case CommandOutcome::Refresh:
        case CommandOutcome::Restart:
            break;
    }
    // A save may have changed which days carry events.
    Redraw(true);
}

}  // namespace

// Corrects a single step past either end: 13 becomes January and 0 December. A month further out
// would lose the extra months, so callers move it by one at a time.
void WrapMonth(ScreenContext& ctx) {
    if (ctx.month > 12) {
        ctx.month = 1;
        ++ctx.year;
    } else if (ctx.month < 1) {
        ctx.month = 12;
        --ctx.year;
    }
}

std::string MonthTitle(int month) {
    if (month < 1 || month > 12) {
        return std::string(9, ' ');
    }
    // Month 3 starts at offset (3 - 1) * 9 = 18 and gives "March" with four blanks, which
    // overwrite a longer name left in the title.
    return std::string(kMonthNames.substr(static_cast<std::size_t>(month - 1) * 9, 9));
}

DayCell DayCellOf(int day, int firstWeekday, int top, int left) {
    // Counts cells from 0 at the first row's Sunday. With day 1 on a Wednesday (4), day 10 is cell
    // 4 + 10 - 2 = 12: second row, sixth column, so row top + 6 and column left + 17. The largest,
    // 7 + 31 - 2 = 36, falls in the sixth row.
    const int position = firstWeekday + day - 2;
    return {top + 5 + position / 7, left + 2 + 3 * (position % 7)};
}

void DrawMonthView(ScreenContext& ctx, const OccurrenceTables& tables,
                   editing::EventPanelState& panel, MonthViewState& view) {
    view.top = ctx.top;
    view.left = ctx.left;
    MonthViewRun(ctx, tables, panel, view).Start();
}

void MonthView(ScreenContext& ctx, const OccurrenceTables& tables, editing::EventPanelState& panel,
               MonthViewState& view, const CommandHandler& handleCommand) {
    // The corner is read once, before the loop, so a restart draws the calendar in the same place
    // wherever a command left ctx's window.
    view.top = ctx.top;
    view.left = ctx.left;
    MonthViewRun run(ctx, tables, panel, view);
    // Neither loop has a way out of the function: the inner one breaks just to restart, and the
    // view ends when an exception such as the handler's ProgramExit passes through.
    for (;;) {
        run.Start();
        for (;;) {
            const std::optional<MenuCommand> command = run.Poll();
            if (!command) {
                continue;
            }
            HidePointer(ctx);
            const CommandOutcome outcome = handleCommand(*command);
            if (outcome == CommandOutcome::Restart) {
                break;
            }
            run.AfterCommand(outcome);
        }
    }
}

}  // namespace tallimo::calendar
