/*
 * Starts a program with fork and execv, waits for it and tells a failed start apart from a program
 * that ran and failed. The parent opens a close-on-exec pipe before forking; the child sends a
 * record through it only when entering the directory or execv fails, so an end of file without a
 * record means the program took over. The interrupt signals are ignored in the parent from before
 * the fork until the child has been reaped, and the child restores their defaults itself.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/message_text.h"

namespace tallimo {
namespace {

// One system call closes the whole range where the kernel has close_range; otherwise each number
// is closed in turn, with 1024 as the bound when sysconf gives no limit. Closing a number that
// isn't open merely fails.
void CloseDescriptorsFrom(int first) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, first, ~0U, 0) == 0) {
        return;
    }
#endif
    const long limit = sysconf(_SC_OPEN_MAX);
    for (int fd = first; fd < (limit > 0 ? limit : 1024); ++fd) {
        close(fd);
    }
}

// Ignores the keyboard's interrupt signals while a child owns the terminal, as system() does.
class IgnoreInterrupts {
  public:
    // The old actions are saved here and put back by the destructor, so the scope of the object is
    // exactly the time the signals are ignored.
    IgnoreInterrupts() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &savedInt_);
        sigaction(SIGQUIT, &ignore, &savedQuit_);
    }
    ~IgnoreInterrupts() {
        sigaction(SIGINT, &savedInt_, nullptr);
        sigaction(SIGQUIT, &savedQuit_, nullptr);
    }
    // A copy would restore the saved actions a second time, possibly over newer ones.
    IgnoreInterrupts(const IgnoreInterrupts&) = delete;
    IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

  private:
    struct sigaction savedInt_ {};
    struct sigaction savedQuit_ {};
};

// What the child reports through the pipe when it cannot run the program.
struct StartFailure {
    int changingDirectory = 0;
    int error = 0;
};

// The child's side, between fork and exec: async-signal-safe calls only.
[[noreturn]] void BecomeChild(char* const argv[], const char* directory, int reportFd) {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    // An ignored signal stays ignored across exec, so without this reset the program would inherit
    // the parent's SIG_IGN and not react to Ctrl-C.
    for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
        sigaction(signalNumber, &defaultAction, nullptr);
    }
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    // The signal mask also survives exec and has to be emptied separately.
    sigprocmask(SIG_SETMASK, &noneBlocked, nullptr);
    StartFailure failure;
    if (directory != nullptr && chdir(directory) != 0) {
        failure = {1, errno};
    } else {
        // The report pipe moves to descriptor 3 so that everything above can go.
        if (reportFd != 3) {
            dup2(reportFd, 3);
            // dup2 clears close-on-exec on the copy. Unless it is set again, the running program
            // would hold the pipe open and the parent's read would last until that program ended.
            fcntl(3, F_SETFD, FD_CLOEXEC);
            reportFd = 3;
        }
        CloseDescriptorsFrom(4);
        execv(argv[0], argv);
        // Reached only when execv fails, since on success it doesn't return.
        failure = {0, errno};
    }
    [[maybe_unused]] const ssize_t ignored = write(reportFd, &failure, sizeof failure);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be written twice.
    _exit(127);
}

}  // namespace

ChildResult RunChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& workingDirectory) {
    ChildResult result;
    if (program.empty()) {
        result.error = "no program given";
        return result;
    }
    // Everything the child needs is built before fork.
    std::vector<std::string> argumentCopy;
    argumentCopy.push_back(program);
    argumentCopy.insert(argumentCopy.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer into argumentCopy, so it must be complete before this loop and unchanged
    // until the fork.
    for (std::string& argument : argumentCopy) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const char* directory = workingDirectory.empty() ? nullptr : workingDirectory.c_str();

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        result.error = "cannot start " + MessageText(program) + ": " + std::strerror(errno);
        return result;
    }
    int waitStatus = 0;
    StartFailure failure;
    {
        IgnoreInterrupts ignore;
        const pid_t pid = fork();
        if (pid == 0) {
            BecomeChild(argv.data(), directory, errorPipe[1]);
        }
        // The parent's write end has to go before the read below, or the end of file would never
        // come.
        close(errorPipe[1]);
        if (pid < 0) {
            failure.error = errno;
        } else {
            ssize_t n;
            do {
                n = read(errorPipe[0], &failure, sizeof failure);
            } while (n < 0 && errno == EINTR);
            // Anything but a full record, normally 0 bytes at end of file, counts as a successful
            // exec.
            if (n != static_cast<ssize_t>(sizeof failure)) {
                failure = {};
            }
            while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
            }
        }
        close(errorPipe[0]);
    }
    if (failure.error != 0) {
        result.error =
            failure.changingDirectory
                ? "cannot change to directory " + MessageText(workingDirectory) + ": " +
                      std::strerror(failure.error)
                : "cannot start " + MessageText(program) + ": " + std::strerror(failure.error);
        return result;
    }
    result.started = true;
    if (WIFEXITED(waitStatus)) {
        result.exitStatus = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        // For SIGTERM, number 15, this gives signal 15 and exit status 143.
        result.signal = WTERMSIG(waitStatus);
        result.exitStatus = 128 + result.signal;
    }
    return result;
}

}  // namespace tallimo
