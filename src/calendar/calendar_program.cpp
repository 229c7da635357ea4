// Start-up, the main screen and the menu commands of the calendar program.

#include "calendar/calendar_program.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "calendar/big_calendar.h"
#include "calendar/calendar_rules.h"
#include "core/event_reader.h"
#include "core/event_store.h"
#include "editing/date_field.h"
#include "editing/event_editor.h"
#include "editing/event_list_window.h"
#include "platform/files.h"
#include "platform/program_exit.h"

namespace tallimo::calendar {

namespace {

constexpr int kLastYear = 9999;

std::optional<int> DigitsValue(std::string_view text) {
    if (text.empty() || text.size() > 4) {
        return std::nullopt;
    }
    int value = 0;
    for (char character : text) {
        if (character < '0' || character > '9') {
            return std::nullopt;
        }
        value = value * 10 + (character - '0');
    }
    return value;
}

CivilDate Today(Platform& platform) {
    const LocalDateTime now = platform.Now();
    return {now.year, now.month, now.day};
}

void SelectDate(ScreenContext& ctx, const CivilDate& date) {
    ctx.month = static_cast<std::int16_t>(date.month);
    ctx.day = static_cast<std::int16_t>(date.day);
    ctx.year = static_cast<std::int16_t>(date.year);
}

// A one-line notice on the bottom row, kept there until the next input.
void ShowNotice(CalendarProgram& program, std::string_view text) {
    ScreenContext& ctx = program.ctx;
    program.view.noticeOnBottomRow = true;
    std::string line(text.substr(0, 80));
    line.resize(80, ' ');
    SetColour(ctx, 14, 4);
    Locate(ctx, 25, 1);
    Print(ctx, line);
}

// Editing mode on the selected day; after a typed start, Page Down and Page Up leave the
// editor and step the selection a day.
CommandOutcome EditDayEvents(CalendarProgram& program, MenuCommand command) {
    editing::EditEvents(program.ctx, program.panel, program.fieldEditor,
                        {program.tables, program.options.dataDirectory}, program.view.lastKey);
    if (command == MenuCommand::EventsTyped) {
        if (program.panel.exitCode == editing::exit_code::kPageDown) {
            return CommandOutcome::NextDay;
        }
        if (program.panel.exitCode == editing::exit_code::kPageUp) {
            return CommandOutcome::PreviousDay;
        }
    }
    return CommandOutcome::Refresh;
}

}  // namespace

bool IsWhatRequest(std::string_view commandLine) {
    const std::size_t start = commandLine.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return false;
    }
    std::string word(commandLine.substr(start));
    for (char& character : word) {
        if (character >= 'a' && character <= 'z') {
            character = static_cast<char>(character - 'a' + 'A');
        }
    }
    return word == "WHAT";
}

std::optional<CivilDate> ParseSelectedDate(std::string_view text) {
    const std::size_t firstHyphen = text.find('-');
    if (firstHyphen == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t secondHyphen = text.find('-', firstHyphen + 1);
    if (secondHyphen == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<int> month = DigitsValue(text.substr(0, firstHyphen));
    const std::optional<int> day =
        DigitsValue(text.substr(firstHyphen + 1, secondHyphen - firstHyphen - 1));
    const std::optional<int> year = DigitsValue(text.substr(secondHyphen + 1, 4));
    if (!month || !day || !year || *month < 1 || *month > 12 || *day < 1 || *day > 31 ||
        *year < 1 || *year > kLastYear) {
        return std::nullopt;
    }
    return CivilDate{*year, *month, *day};
}

int WindowCentreFor(int year, int todayYear) {
    if (year >= todayYear + kLowestYearOffset && year <= todayYear + kHighestYearOffset) {
        return todayYear;
    }
    return year;
}

void FollowYear(CalendarProgram& program, int year) {
    const int centre = program.tables.baseYear;
    if (year >= centre + kLowestYearOffset && year <= centre + kHighestYearOffset) {
        return;
    }
    const ExpansionReport report = ExpandOccurrences(program.tables, program.options.dataDirectory,
                                                     WindowCentreFor(year, program.ctx.baseYear));
    if (!report.error.empty()) {
        ShowNotice(program, report.error);
    }
}

namespace {

// Shows the big calendar until the user leaves it or picks a day; a month step is carried
// out as Page Up or Page Down would, and the big calendar shown again for the new month.
void ShowBigCalendar(CalendarProgram& program) {
    ScreenContext& ctx = program.ctx;
    const OccurrenceTables& tables = program.tables;
    FollowYear(program, ctx.year);
    for (;;) {
        const BigCalendarResult result = BigCalendar(ctx, [&](int day, int slot) {
            const std::int32_t entry = tables.SlotEntry(ctx.month, day, ctx.year, slot);
            return entry == 0 ? std::string() : tables.eventTitles[static_cast<std::size_t>(entry)];
        });
        if (result.monthStep == 0) {
            if (result.chosenDay != 0) {
                ctx.day = static_cast<std::int16_t>(result.chosenDay);
            }
            break;
        }
        const std::int16_t month = ctx.month;
        const std::int16_t year = ctx.year;
        ctx.month = static_cast<std::int16_t>(ctx.month + result.monthStep);
        WrapMonth(ctx);
        // As Page Up and Page Down do: no step before January of year 1 or past December
        // 9999 (the layouts and dates end there), and the day brought into each month
        // stepped to, so 31 January stays the 28th through February into March.
        if (ctx.year < 1 || ctx.year > kLastYear) {
            ctx.month = month;
            ctx.year = year;
        }
        ctx.day = static_cast<std::int16_t>(
            std::min<int>(ctx.day, DaysInMonth(ctx.year, Month{ctx.month})));
        FollowYear(program, ctx.year);
    }
    DrawDesktop(ctx, false);
}

// The date typed on the bottom row becomes the selection; the month view draws it. The row
// gets its desktop pattern back.
CommandOutcome GoToDate(CalendarProgram& program) {
    const editing::DateFormat format = editing::DateFormatIn(program.options.dataDirectory);
    const std::optional<CivilDate> date =
        editing::AskForDate(program.ctx, program.fieldEditor, " Go to date: ", format);
    editing::ClearKeyLine(program.ctx);
    if (date) {
        SelectDate(program.ctx, *date);
    }
    return CommandOutcome::Refresh;
}

CommandOutcome ShowEventList(CalendarProgram& program) {
    ScreenContext& ctx = program.ctx;
    Result<core::EventFile> contents =
        core::ReadEventFile(program.options.dataDirectory, {.records = true});
    if (!contents || !contents->exists) {
        WaitButtonRelease(ctx);
        Beep(ctx);
        return CommandOutcome::Restart;
    }
    const std::string chosen = editing::EventList(ctx, contents->records);
    if (const std::optional<CivilDate> date = ParseSelectedDate(chosen)) {
        SelectDate(ctx, *date);
    }
    DrawDesktop(ctx, false);
    return CommandOutcome::Restart;
}

}  // namespace

CommandOutcome RunCommand(CalendarProgram& program, MenuCommand command) {
    ScreenContext& ctx = program.ctx;
    switch (command) {
        case MenuCommand::Today:
            SelectDate(ctx, Today(*ctx.platform));
            return CommandOutcome::Restart;
        case MenuCommand::Options:
        case MenuCommand::Help:
            ChainToNoticeProgram(
                ctx, program.options,
                command == MenuCommand::Options ? kOptionsCommandWord : kHelpCommandWord);
        case MenuCommand::Quit:
            QuitCalendar(ctx, program.options);
        case MenuCommand::BigCal:
            ShowBigCalendar(program);
            return CommandOutcome::Restart;
        case MenuCommand::List:
            return ShowEventList(program);
        case MenuCommand::Events:
        case MenuCommand::EventsTyped:
            return EditDayEvents(program, command);
        case MenuCommand::GoTo:
            return GoToDate(program);
    }
    return CommandOutcome::Restart;
}

void RunCalendar(Platform& platform, std::string_view commandLine) {
    if (IsWhatRequest(commandLine)) {
        throw ProgramExit{0, std::string(kWhatText)};
    }
    CalendarProgram program;
    ScreenContext& ctx = program.ctx;
    InitScreen(ctx, platform);
    ClearScreen(ctx);
    Result<OptionsHead> options = ReadOptionsHead("");
    if (!options) {
        EndNotInDataDirectory(ctx);
    }
    program.options = std::move(*options);
    if (!program.options.dataDirectory.starts_with('/')) {
        // The options file was found here, so this is the data directory. A relative line 1
        // was meant from wherever the notice program started; here it would point elsewhere.
        program.options.dataDirectory = AbsoluteDirectory("");
    }
    if (!DirectoryNameProblem(program.options.dataDirectory).empty()) {
        // Every file name is made from line 1; with a NUL or a line break in it the saves
        // would write somewhere else.
        throw ProgramExit{1, "TAL_CAL: Tal_Opt.dat line 1: " +
                                 RefusedDirectoryMessage(program.options.dataDirectory)};
    }
    const CivilDate today = Today(platform);
    SelectDate(ctx, ParseSelectedDate(program.options.selectedDate).value_or(today));

    ctx.top = 3;
    ctx.left = 28;
    ctx.baseYear = static_cast<std::int16_t>(today.year);
    ctx.shadowDirection = 1;
    ctx.shadowWidth = 2;
    ctx.shadowHeight = 1;

    // The tables hold the year the calendar opens on, also one far from today's. On a small
    // file the first month goes out once its own days are placed; the whole window follows
    // before the first key is read, and the month view opens on it again (the same cells, so
    // nothing more reaches the terminal).
    const int centre = WindowCentreFor(ctx.year, ctx.baseYear);
    const FirstMonth first{ctx.year, ctx.month, [&] {
                               platform.Screen().ResetTextWindow();
                               DrawDesktop(ctx, false);
                               DrawMonthView(ctx, program.tables, program.panel, program.view);
                               platform.Present();
                           }};
    // The panel's day is kept whole on the way, in case it has more events than rows.
    const CivilDate shown{ctx.year, ctx.month, ctx.day};
    ExpansionReport expansion =
        ExpandOccurrences(program.tables, program.options.dataDirectory, centre, &first, shown);
    core::LeftoverReport leftover;
    if (!expansion.fileFound && expansion.error.empty()) {
        // Without an event file, a save that died at its rename left the whole file in the
        // temporary.
        leftover = core::RecoverInterruptedSave(program.options.dataDirectory);
        if (leftover.outcome == core::LeftoverOutcome::Recovered) {
            expansion = ExpandOccurrences(program.tables, program.options.dataDirectory, centre,
                                          nullptr, shown);
        }
    }

    platform.Screen().ResetTextWindow();
    DrawDesktop(ctx, false);
    if (leftover.outcome == core::LeftoverOutcome::Recovered) {
        ShowNotice(program, kRecoveredSaveMessage);
    } else if (leftover.outcome == core::LeftoverOutcome::Failed ||
               leftover.outcome == core::LeftoverOutcome::SetAside) {
        ShowNotice(program, leftover.error);
    } else if (!expansion.error.empty()) {
        ShowNotice(program, expansion.error);
    } else if (!expansion.skippedNotice.empty()) {
        // Once, at start-up; the lines stay in the file as they are through every save.
        ShowNotice(program, expansion.skippedNotice);
    }

    program.view.showingYear = [&program](int year) { FollowYear(program, year); };
    MonthView(ctx, program.tables, program.panel, program.view,
              [&program](MenuCommand command) { return RunCommand(program, command); });
}

}  // namespace tallimo::calendar
