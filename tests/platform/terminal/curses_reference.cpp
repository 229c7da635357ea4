/*
 * Runs the real curses library on a private pseudo-terminal and reads back the terminal modes it
 * sets. FreshModes gives a starting point, and RawModesFrom applies such modes to a new terminal,
 * lets the library change them and returns the result. Failure gives an empty optional, so a
 * caller can tell it from real modes.
 */
#include "platform/terminal/curses_reference.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace tallimo::testing::curses {
namespace {

// Owns both ends of a pseudo-terminal. If a step of opening fails, slave stays -1, which is what
// callers test; the destructor closes whatever was opened.
struct PseudoTerminal {
    int master = -1;
    int slave = -1;
    PseudoTerminal() {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process.
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            return;
        }
        const char* name = ptsname(master);
        if (name != nullptr) {
            slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
    }
    ~PseudoTerminal() {
        if (slave >= 0) {
            close(slave);
        }
        if (master >= 0) {
            close(master);
        }
    }
};

}  // namespace

std::optional<termios> FreshModes() {
    PseudoTerminal terminal;
    termios modes{};
    if (terminal.slave < 0 || tcgetattr(terminal.slave, &modes) != 0) {
        return std::nullopt;
    }
    return modes;
}

std::optional<termios> RawModesFrom(const termios& start) {
    PseudoTerminal terminal;
    if (terminal.slave < 0 || tcsetattr(terminal.slave, TCSANOW, &start) != 0) {
        return std::nullopt;
    }
    // The library's stream owns a descriptor of its own, so closing it leaves ours.
    std::FILE* stream = fdopen(dup(terminal.slave), "r+");
    if (stream == nullptr) {
        return std::nullopt;
    }
    SCREEN* screen = newterm("xterm-256color", stream, stream);
    std::optional<termios> result;
    if (screen != nullptr) {
        // The mode calls below act on the current screen, so it has to be chosen first.
        set_term(screen);
        raw();
        noecho();
        nonl();
        meta(stdscr, TRUE);
        intrflush(stdscr, FALSE);
        wrefresh(stdscr);
        termios modes{};
        // The modes are read while the library is still active, since endwin puts the earlier ones
        // back.
        if (tcgetattr(terminal.slave, &modes) == 0) {
            result = modes;
        }
        endwin();
        delscreen(screen);
    }
    // The screen uses this stream, so it is closed after the screen is gone.
    std::fclose(stream);
    return result;
}

}  // namespace tallimo::testing::curses
