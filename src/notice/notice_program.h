#pragma once
// The notice program: its state and its two windows on one forms runtime. main() builds it
// with the command line and a platform, and runs it until it ends by ProgramExit.

#include <string>
#include <string_view>

#include "forms/application.h"
#include "help/help_viewer.h"
#include "notice/frm_options.h"
#include "notice/frm_set_up.h"
#include "notice/notice_state.h"
#include "platform/platform.h"
#include "platform/program_exit.h"

namespace tallimo::notice {

// What main() hands the program.
struct NoticeSettings {
    // The whole command tail: the data directory as the user gave it.
    std::string commandTail;
    // Absolute path of the calendar program, started by the Calendar button.
    LazyPath calendarProgram;
    // The launcher's default data directory, tried without an argument after the current
    // directory and before "/"; empty when there is none.
    LazyPath defaultDataDirectory = {};
};

// The end with the usage text; `message` carries it for the terminal, and main() may print
// it in colour instead.
struct UsageExit : ProgramExit {};

class NoticeProgram {
  public:
    NoticeProgram(Platform& platform, NoticeSettings settings);
    NoticeProgram(const NoticeProgram&) = delete;
    NoticeProgram& operator=(const NoticeProgram&) = delete;

    // Start-up, then the windows until the program ends. Ends by throwing ProgramExit (or
    // UsageExit); returns only when no window is left to show.
    void Run();

    // The options-file routine: "Load" reads the file into the state and the Options
    // window, "Save" writes them; the word is compared in upper case, any other word does
    // nothing.
    void SaveLoad(std::string_view word);
    // The held record `number` (from 1).
    HeldEvent ReadRecord(int number);
    // Today's date text, mm-dd-yyyy.
    std::string TodayText();
    // The today's events window redrawn in its current mode.
    void Redisplay();
    void ShowSetUp();
    // Opens the help viewer on its contents (Tal_Help.DOS in the data directory).
    void HelpStart();

    Platform& platform;
    forms::Application app;
    NoticeState state;
    FrmOptions frmOptions;
    FrmSetUp frmSetUp;
    help::HelpViewer helpViewer;
};

}  // namespace tallimo::notice
