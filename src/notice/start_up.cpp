/*
 * Decides what a start of the program does and how it ends: leave at once when the day was already
 * shown, serve a command word, or scan for due events and open the window on them. NoticeState
 * carries the outcome to the later handlers, with heldCount choosing between the paths for held
 * events and for an empty window. Endings are thrown as ProgramExit, so LeaveNoticeProgram and
 * EndWithUsage do not return and the code after a call to them belongs to the other case.
 */
#include "notice/start_up.h"

#include <filesystem>

#include "common/dates.h"
#include "common/options_file.h"
#include "notice/due_scan.h"
#include "notice/event_texts.h"
#include "notice/notice_program.h"
#include "notice/usage_text.h"
#include "platform/files.h"

namespace tallimo::notice {
namespace {

constexpr std::uint8_t kEscape = 27;

void RemoveHeld(NoticeState& state) {
    if (state.holdFile) {
        // A copy, because Path() returns a reference into the object that reset() destroys. For a
        // deferred file never created, the removal finds nothing and that is ignored.
        const std::string path = state.holdFile->Path();
        state.holdFile->Close();
        state.holdFile.reset();
        RemoveHoldFile(path);
    }
}

void RunScan(NoticeProgram& program) {
    NoticeState& state = program.state;
    // Zeroed before the early return, so StartUp takes a date out of range as nothing due.
    state.heldCount = 0;
    state.total = 0;
    const std::optional<std::int32_t> today = TodaySerial(program.platform.Now());
    if (!today) {
        // A clock outside the years the dates cover: nothing can be due.
        return;
    }
    Result<ScanResult> result = ScanDueEvents(state.dataDirectory, *today);
    if (!result) {
        program.app.MsgBox(result.Error(), "Tallimo");
        throw ProgramExit{1, result.Error()};
    }
    // Neither case stops the run: the hold file and its count are still taken over below. When
    // both texts are set, the read error is the one shown.
    if (!result->eventFileError.empty()) {
        program.app.MsgBox("The events could not be read: " + result->eventFileError, "Tallimo");
    } else if (!result->skippedNotice.empty()) {
        program.app.MsgBox(result->skippedNotice, "Tallimo");
    }
    // Must precede ReadRecord, which reads through state.holdFile. The first record may still be
    // in memory, and Read finds it there.
    state.holdFile.emplace(std::move(result->holdFile));
    state.heldCount = result->heldCount;
    if (state.heldCount > 0) {
        state.total = state.heldCount;
        state.current = 1;
        state.currentRecord = program.ReadRecord(1);
        program.frmSetUp.ShowSingleEvent();
    }
}

std::string ChildWorkingDirectory(const std::string& dataDirectory) {
    return dataDirectory.empty() ? "." : dataDirectory;
}

}  // namespace

// Trims blanks and tabs at the ends but keeps those inside: for " /my data " first is 1 and last
// is 8, giving the 8 characters "/my data".
std::string DataDirectoryOfTail(const std::string& commandTail) {
    const std::size_t first = commandTail.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    const std::size_t last = commandTail.find_last_not_of(" \t");
    return commandTail.substr(first, last - first + 1);
}

namespace {

// With the error_code form of exists, a directory that cannot be examined counts as having no
// options file instead of throwing.
bool HasOptionsFile(const std::string& prefix) {
    std::error_code error;
    return std::filesystem::exists(FindDataFile(prefix, kOptionsFileName), error);
}

}  // namespace

// Tries the given directory, the current one, then the default. A given directory is returned
// without looking for an options file in it, so a missing file shows up when the options are
// loaded.
std::string DataDirectoryToUse(const NoticeState& state) {
    std::string given = DataDirectoryOfTail(state.commandTail);
    if (!given.empty()) {
        return given;
    }
    if (HasOptionsFile(state.workingDirectory)) {
        return state.workingDirectory;
    }
    if (state.defaultDataDirectory().empty()) {
        return given;  // the root directory is tried next
    }
    std::string fallback = state.defaultDataDirectory();
    // Gives the fallback the same form as state.workingDirectory, which ends with a slash.
    if (!fallback.ends_with('/')) {
        fallback += '/';
    }
    return HasOptionsFile(fallback) ? fallback : given;
}

namespace {

void PresentFirstFrame(NoticeProgram& program) {
    program.app.Refresh();
    program.platform.Present();
}

// Callers clear state.commandWord first; this save carries the empty word to the file, so the next
// start does not serve it again.
void SaveAfterFirstFrame(NoticeProgram& program) {
    PresentFirstFrame(program);
    program.SaveLoad("Save");
}

// The held records reach the file once the window is on the screen; until then they are
// read from memory.
void WriteHeldAfterFirstFrame(NoticeProgram& program) {
    PresentFirstFrame(program);
    NoticeState& state = program.state;
    if (const Status written = state.holdFile->Flush(); !written) {
        // Done here because this exit bypasses LeaveNoticeProgram, which otherwise removes the
        // file.
        RemoveHeld(state);
        program.app.MsgBox(written.Error(), "Tallimo");
        throw ProgramExit{1, written.Error()};
    }
}

}  // namespace

void StartUp(NoticeProgram& program) {
    NoticeState& state = program.state;
    FrmSetUp& window = program.frmSetUp;
    program.SaveLoad("Load");
    // A waiting command word is served even when today's events were already shown. Both dates
    // come from TodayText, so equal texts mean the same day.
    if (program.frmOptions.OptDisplayOnceADay.Value() != 0 && state.commandWord.empty() &&
        state.lastShownDate == program.TodayText()) {
        throw ProgramExit{};
    }
    state.commandWordRun = false;
    // The word is served: cleared in the file once the window is on the screen, so the
    // save (with its flush to disk) does not hold up the first frame.
    if (state.commandWord == "OPTIONS") {
        state.commandWord.clear();
        state.commandWordRun = true;
        program.frmOptions.form.Show();
        SaveAfterFirstFrame(program);
        return;
    }
    if (state.commandWord == "HELP") {
        state.commandWord.clear();
        state.commandWordRun = true;
        program.HelpStart();
        SaveAfterFirstFrame(program);
        return;
    }
    // The window opens on record 1, which has none before it.
    window.CmdPrevious.Enabled = false;
    RunScan(program);
    if (state.heldCount == 0) {
        // A scan that finds nothing still hands over a hold file. It is removed here because
        // LeaveNoticeProgram does so just when events are held.
        RemoveHeld(state);
        if (program.frmOptions.OptExitBannerYes.Value() == 0) {
            LeaveNoticeProgram(program);
        }
        window.EnterBannerState();
        window.ShowSingleEvent();
        window.form.Show();
        return;
    }
    if (state.heldCount == 1) {
        window.CmdNext.Enabled = false;
    }
    window.CmdOptions.Caption = "&List";
    window.form.Show();
    WriteHeldAfterFirstFrame(program);
}

// With events held, leaving records the day and saves by itself: saving here as well would
// write the same day twice and, when the save fails, say so twice for one key.
void DismissWithOk(NoticeProgram& program) {
    if (program.state.heldCount > 0) {
        LeaveNoticeProgram(program);
    }
    // Reached with nothing held, as LeaveNoticeProgram throws. Unlike that routine, this path
    // leaves selectedDate as it was.
    program.state.lastShownDate = program.TodayText();
    program.SaveLoad("Save");
    program.frmSetUp.form.Hide();
    throw ProgramExit{};
}

// With events held, Escape leaves the program and another key records the day but keeps the window
// open. With none held, any key records the day and ends the program.
void OkKeyPressed(NoticeProgram& program, const KeyEvent& key) {
    if (program.state.heldCount > 0 && key.ascii == kEscape) {
        LeaveNoticeProgram(program);
    }
    program.state.lastShownDate = program.TodayText();
    program.SaveLoad("Save");
    if (program.state.heldCount == 0) {
        program.frmSetUp.form.Hide();
        throw ProgramExit{};
    }
}

void LeaveNoticeProgram(NoticeProgram& program) {
    NoticeState& state = program.state;
    program.frmSetUp.form.Hide();
    state.lastShownDate = program.TodayText();
    // Cleared before the save, so a date picked for the calendar does not stay in the options
    // file.
    state.selectedDate.clear();
    program.SaveLoad("Save");
    if (state.heldCount > 0) {
        RemoveHeld(state);
    }
    throw ProgramExit{};
}

void StartCalendarProgram(NoticeProgram& program) {
    NoticeState& state = program.state;
    // Chooses the date handed to the calendar: today with nothing held, the shown event's date in
    // single mode, and none for a list, where no one event is current.
    if (state.heldCount == 0) {
        state.selectedDate = program.TodayText();
    } else if (state.displayMode == DisplayMode::Single) {
        const std::int32_t serial = SerialOfDateText(state.currentRecord.dateText).value_or(0);
        state.selectedDate = DateTextShort(DateFromSerial(serial));
    } else {
        state.selectedDate.clear();
    }
    // Must come before RunChild, since the calendar reads the options file when it runs.
    program.SaveLoad("Save");
    program.app.Refresh();
    const ChildResult child = program.platform.RunChild(state.calendarProgram(), {},
                                                        ChildWorkingDirectory(state.dataDirectory));
    if (!child.started) {
        program.app.MsgBox("The calendar program could not be started: " + child.error, "Tallimo");
    }
    // Written once RunChild has returned, so the next start finds no command word. The save puts
    // this program's own copy of the options back in the file.
    state.commandWord.clear();
    program.SaveLoad("Save");
}

// SaveLoad counts on this throwing: if it returned, a load would go on to its plain ProgramExit,
// and a save to its message box.
void EndWithUsage(NoticeProgram& program) {
    TextScreen& screen = program.platform.Screen();
    screen.SetColour(7, 0);
    screen.Clear();
    program.platform.Present();
    program.platform.Tone(1200, 1);
    DrawUsageText(screen);
    program.platform.Present();
    UsageExit usage;
    usage.status = 1;
    usage.message = UsageTextForTerminal(false);
    throw usage;
}

}  // namespace tallimo::notice
