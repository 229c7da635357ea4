/*
 * Joins the forms runtime, the two windows and the help viewer around one shared NoticeState, and
 * carries the options between that state, the Options window and the options file. The constructor
 * settles the directories that SaveLoad later searches. Failures that leave nothing to go on with
 * are thrown as ProgramExit, while a failed save that is not a missing file is shown in a message
 * and the run continues.
 */
#include "notice/notice_program.h"

#include "common/dates.h"
#include "common/due_texts.h"
#include "common/options_file.h"
#include "notice/start_up.h"
#include "platform/files.h"

namespace tallimo::notice {

// Members are built in the order the class declares them, so app and state exist before the
// windows. helpViewer comes last: the windows' constructors may keep the reference to *this but
// must not use the viewer through it.
NoticeProgram::NoticeProgram(Platform& platformToUse, NoticeSettings settings)
    : platform(platformToUse),
      app(platformToUse),
      frmOptions(app, *this),
      frmSetUp(app, *this),
      helpViewer(app) {
    // Leaving the viewer ends a HELP run, but returns to the Options window it was opened from.
    helpViewer.QuitEndsProgram = [this] { return state.commandWordRun && !state.helpFromOptions; };
    // The directory is named absolutely once, here: the calendar child runs inside it and
    // reads line 1 of the options file, so a relative name would point it elsewhere.
    const std::string given = DataDirectoryOfTail(settings.commandTail);
    // An empty tail stays empty, because DataDirectoryToUse reads that as no directory given and
    // goes on to search.
    state.commandTail = given.empty() ? given : AbsoluteDirectory(given);
    state.workingDirectory = AbsoluteDirectory("");
    state.calendarProgram = std::move(settings.calendarProgram);
    state.defaultDataDirectory = std::move(settings.defaultDataDirectory);
}

void NoticeProgram::Run() {
    forms::Load(frmSetUp.form);
    app.Run();
}

void NoticeProgram::SaveLoad(std::string_view word) {
    const std::string command = ApplyLetterCase(std::string(word), LetterCase::Upper);
    if (command == "LOAD") {
        const std::string directory = DataDirectoryToUse(state);
        if (!DirectoryNameProblem(directory).empty()) {
            throw ProgramExit{1, "Tal_Sys: " + RefusedDirectoryMessage(directory)};
        }
        Result<OptionsFile> loaded = LoadOptions(directory);
        if (!loaded) {
            // EndWithUsage throws, so the exit below serves the other problems.
            if (ProblemOf(loaded.GetFailure()) == OptionsProblem::NotFound) {
                EndWithUsage(*this);
            }
            throw ProgramExit{1, loaded.Error()};
        }
        state.dataDirectory = loaded->dataDirectory;
        state.commandWord = loaded->commandWord;
        state.lastShownDate = loaded->lastShownDate;
        state.selectedDate = loaded->selectedDate;
        forms::Load(frmOptions.form);
        frmOptions.SetSettings(loaded->settings);
    } else if (command == "SAVE") {
        // The directory is worked out afresh, not taken from state.dataDirectory.
        const OptionsFile options{DataDirectoryToUse(state), state.commandWord, state.lastShownDate,
                                  state.selectedDate, frmOptions.Settings()};
        const Status saved = SaveOptions(options);
        if (!saved) {
            if (ProblemOf(saved.GetFailure()) == OptionsProblem::NotFound) {
                EndWithUsage(*this);
            }
            app.MsgBox("The options were not saved: " + saved.Error(), "Options");
        }
    }
}

// Both failures end the program, so a caller that gets control back has a valid record.
HeldEvent NoticeProgram::ReadRecord(int number) {
    if (!state.holdFile) {
        throw ProgramExit{1, "The hold file is not open"};
    }
    Result<HeldEvent> held = state.holdFile->Read(number);
    if (!held) {
        throw ProgramExit{1, held.Error()};
    }
    return *held;
}

// Asks the clock at each call, so a run that passes midnight gets the new date.
std::string NoticeProgram::TodayText() {
    const LocalDateTime now = platform.Now();
    return DateTextTwoDigit(CivilDate{now.year, now.month, now.day});
}

void NoticeProgram::Redisplay() {
    if (state.displayMode == DisplayMode::List) {
        frmSetUp.ShowEventList();
    } else {
        frmSetUp.ShowSingleEvent();
    }
}

void NoticeProgram::ShowSetUp() {
    frmSetUp.form.Show();
}

// Relies on an earlier SaveLoad("Load") to have filled in state.dataDirectory.
void NoticeProgram::HelpStart() {
    helpViewer.HelpStart(state.dataDirectory);
}

}  // namespace tallimo::notice
