#pragma once
// From the start of the notice program to its first window, and the ways it ends.

#include <string>

#include "notice/notice_state.h"
#include "platform/input.h"

namespace tallimo::notice {

class NoticeProgram;

// The data directory of a command tail: the tail without its leading and trailing blanks.
std::string DataDirectoryOfTail(const std::string& commandTail);

// The data directory to load and save with: the command tail's; without one, the current
// directory of the start (state.workingDirectory) when it holds an options file, else the
// default data directory with its final "/" when that one does. An empty result falls back
// on "/" through the retry.
std::string DataDirectoryToUse(const NoticeState& state);

// Runs as the today's events window loads: options, Once a Day, the command words, the
// scan, and then the window, the banner or the end.
void StartUp(NoticeProgram& program);

// The OK button was clicked.
void DismissWithOk(NoticeProgram& program);
// A key reached the OK button.
void OkKeyPressed(NoticeProgram& program, const KeyEvent& key);
// Hides the window, records today, clears the selected date, saves, removes the hold file
// and ends the program.
[[noreturn]] void LeaveNoticeProgram(NoticeProgram& program);
// The Calendar button: hands the date to show to the calendar program and runs it.
void StartCalendarProgram(NoticeProgram& program);

// Clears the screen, sounds the refusal tone, prints the usage text and ends the program.
[[noreturn]] void EndWithUsage(NoticeProgram& program);

}  // namespace tallimo::notice
