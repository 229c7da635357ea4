/*
 * Keeps the reset bytes and terminal modes ready in one static record, so that exit,
 * std::terminate and fatal signals can all restore through RestoreTerminalNow. Arming fills the
 * record and sets its flag last; whichever path restores first clears the flag, and later ones
 * return at once. An ordinary shutdown disarms instead.
 */
#include "platform/terminal/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/terminal/input_modes.h"
#include "platform/terminal/presenter.h"

namespace tallimo {
namespace {

constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                 SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

// Signal handlers can reach nothing else: this is the one piece of process-wide state.
struct RestoreState {
    volatile sig_atomic_t armed = 0;
    int fd = -1;
    termios modes{};
    // Fixed storage, because a signal handler must not allocate.
    char resetBytes[512] = {};
    std::size_t resetLength = 0;
    bool handlersInstalled = false;
    std::terminate_handler previousTerminate = nullptr;
};
RestoreState restoreState;

void OnFatalSignal(int signalNumber) {
    RestoreTerminalNow();
    // The signal is blocked while its own handler runs, so the raise below stays pending and the
    // default action takes it once this returns.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    raise(signalNumber);
}

void OnTerminate() {
    RestoreTerminalNow();
    if (restoreState.previousTerminate != nullptr) {
        restoreState.previousTerminate();
    }
    std::abort();
}

void OnExit() {
    RestoreTerminalNow();
}

void InstallHandlers() {
    // Arming again must not install twice: set_terminate would then hand back OnTerminate as the
    // previous handler, and it would call itself without end.
    if (restoreState.handlersInstalled) {
        return;
    }
    restoreState.handlersInstalled = true;
    std::atexit(OnExit);
    restoreState.previousTerminate = std::set_terminate(OnTerminate);
    for (int signalNumber : kFatalSignals) {
        struct sigaction current {};
        sigaction(signalNumber, nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            continue;  // a signal the parent chose to ignore stays ignored
        }
        struct sigaction action {};
        action.sa_handler = OnFatalSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace

std::string ScreenResetBytes(const TerminalDescription& description, bool alternateSet) {
    std::string bytes = "\033[?1006l\033[?1003l\033[?1002l\033[?1000l";
    for (const char* name : {"Se", "sgr0", "rmacs", "cnorm"}) {
        if (std::string_view(name) != "rmacs" || alternateSet) {
            bytes += description.StringOrEmpty(name);
        }
    }
    bytes += InputModesOf(description).off;
    for (const char* name : {"rmkx", "rmcup"}) {
        bytes += description.StringOrEmpty(name);
    }
    return WithoutPadding(bytes);
}

void ArmTerminalRestore(int fd, const termios& modes, std::string_view resetBytes) {
    // Cleared before the fields change and set after them, so a signal landing midway skips the
    // restore instead of mixing old and new values.
    restoreState.armed = 0;
    restoreState.fd = fd;
    restoreState.modes = modes;
    restoreState.resetLength = std::min(resetBytes.size(), sizeof restoreState.resetBytes);
    if (restoreState.resetLength > 0) {  // an empty view may hold no pointer at all
        std::memcpy(restoreState.resetBytes, resetBytes.data(), restoreState.resetLength);
    }
    InstallHandlers();
    restoreState.armed = 1;
}

void DisarmTerminalRestore() {
    restoreState.armed = 0;
}

void RestoreTerminalNow() {
    if (!restoreState.armed) {
        return;
    }
    restoreState.armed = 0;
    std::size_t written = 0;
    while (written < restoreState.resetLength) {
        const ssize_t n = write(restoreState.fd, restoreState.resetBytes + written,
                                restoreState.resetLength - written);
        // A write interrupted by a signal is retried; any other failure ends the loop, and the
        // modes below are still set back.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // TCSAFLUSH also discards unread input, so leftover keys or mouse reports do not reach the
    // shell.
    tcsetattr(restoreState.fd, TCSAFLUSH, &restoreState.modes);
}

}  // namespace tallimo
