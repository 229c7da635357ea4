// Times a program as a user at a terminal feels it: runs it on a pseudo-terminal of 80 x 25,
// waits until a text appears in its output (escape sequences stripped), types a key, and
// waits for it to end. Prints one line per run: milliseconds from the start to the text and
// to the end, the bytes and reads that reached the terminal before the text, the exit
// status, the peak resident size in KiB, the minor page faults and the CPU time (user and
// system) of the whole run, which varies less with the machine's load than the wall times.
//
//   pty_time [--text TEXT] [--key BYTES] [--runs N] [--timeout SECONDS] [--dump FILE] -- PROGRAM
//   ARGS...
//
// Without --text only the time to the end is measured. --key takes C escapes (\e, \r, \n,
// \xHH). The program inherits the environment and the working directory.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string text;
    std::string key;
    std::string dumpPath;  // the raw output of the last run, for checking a --text
    int runs = 1;
    double timeoutSeconds = 60;
    std::vector<char*> command;
};

std::string Unescape(const char* in) {
    std::string out;
    for (const char* p = in; *p != '\0'; ++p) {
        if (*p != '\\' || p[1] == '\0') {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
            case 'e':
                out += '\033';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                char digits[3] = {p[1], p[1] != '\0' ? p[2] : '\0', '\0'};
                out += static_cast<char>(std::strtol(digits, nullptr, 16));
                p += 2;
                break;
            }
            default:
                out += *p;
        }
    }
    return out;
}

// Keeps the printable part of a terminal stream: CSI, OSC and two-byte escapes are dropped
// as they arrive, even when a sequence is split between reads.
class TextFilter {
  public:
    void Feed(const char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            switch (state_) {
                case State::Text:
                    if (c == 0x1B) {
                        state_ = State::Escape;
                    } else if (c >= 0x20 || c == '\n') {
                        text_ += static_cast<char>(c);
                    }
                    break;
                case State::Escape:
                    state_ = c == '[' ? State::Csi : c == ']' ? State::Osc : State::Text;
                    if (c == '(' || c == ')') {
                        state_ = State::Charset;
                    }
                    break;
                case State::Charset:
                    state_ = State::Text;
                    break;
                case State::Csi:
                    if (c >= 0x40 && c <= 0x7E) {
                        state_ = State::Text;
                    }
                    break;
                case State::Osc:
                    if (c == 0x07) {
                        state_ = State::Text;
                    } else if (c == 0x1B) {
                        state_ = State::Escape;
                    }
                    break;
            }
        }
    }
    bool Contains(const std::string& needle) const {
        return text_.find(needle) != std::string::npos;
    }

  private:
    enum class State { Text, Escape, Charset, Csi, Osc };
    State state_ = State::Text;
    std::string text_;
};

struct RunResult {
    double toText = -1;
    double toExit = -1;
    long bytesBeforeText = 0;
    int readsBeforeText = 0;
    int status = 0;
    long peakKilobytes = 0;
    long minorFaults = 0;
    double cpuMilliseconds = 0;  // user and system time of the whole run
};

double CpuMilliseconds(const rusage& usage) {
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

RunResult RunOnce(const Options& options) {
    RunResult result;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const auto start = Clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        std::perror("forkpty");
        std::exit(2);
    }
    if (pid == 0) {
        execvp(options.command[0], options.command.data());
        std::perror(options.command[0]);
        _exit(127);
    }
    TextFilter filter;
    bool seen = options.text.empty();
    bool keySent = options.key.empty();
    if (seen) {
        result.toText = 0;
    }
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(options.timeoutSeconds));
    char buffer[65536];
    FILE* dump = options.dumpPath.empty() ? nullptr : std::fopen(options.dumpPath.c_str(), "wb");
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        const int ready = poll(&fd, 1, 20);
        if (ready > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                break;  // the slave side closed: the program has ended
            }
            if (dump != nullptr) {
                std::fwrite(buffer, 1, static_cast<std::size_t>(n), dump);
                std::fflush(dump);
            }
            if (!seen) {
                result.bytesBeforeText += n;
                ++result.readsBeforeText;
                filter.Feed(buffer, static_cast<std::size_t>(n));
                if (filter.Contains(options.text)) {
                    seen = true;
                    result.toText = Since(start);
                }
            }
        }
        if (seen && !keySent) {
            if (write(master, options.key.data(), options.key.size()) < 0) {
                std::perror("write");
            }
            keySent = true;
        }
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            result.toExit = Since(start);
            result.status = status;
            result.peakKilobytes = usage.ru_maxrss;
            result.minorFaults = usage.ru_minflt;
            result.cpuMilliseconds = CpuMilliseconds(usage);
            close(master);
            return result;
        }
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(master);
            std::fprintf(stderr, "pty_time: timed out (text %s)\n", seen ? "seen" : "not seen");
            std::exit(3);
        }
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.toExit = Since(start);
    result.status = status;
    result.peakKilobytes = usage.ru_maxrss;
    result.minorFaults = usage.ru_minflt;
    result.cpuMilliseconds = CpuMilliseconds(usage);
    close(master);
    if (!seen) {
        std::fprintf(stderr, "pty_time: the program ended without showing the text\n");
        std::exit(3);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "pty_time: %s needs a value\n", argv[i]);
            return 2;
        }
        if (arg == "--text") {
            options.text = argv[++i];
        } else if (arg == "--key") {
            options.key = Unescape(argv[++i]);
        } else if (arg == "--runs") {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--dump") {
            options.dumpPath = argv[++i];
        } else if (arg == "--timeout") {
            options.timeoutSeconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "pty_time: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    for (; i < argc; ++i) {
        options.command.push_back(argv[i]);
    }
    if (options.command.empty()) {
        std::fprintf(
            stderr,
            "usage: pty_time [--text T] [--key K] [--runs N] [--timeout S] -- PROGRAM...\n");
        return 2;
    }
    options.command.push_back(nullptr);
    std::printf(
        "# to_text_ms to_exit_ms bytes_before_text reads_before_text exit_status peak_kib "
        "minor_faults cpu_ms\n");
    for (int run = 0; run < options.runs; ++run) {
        const RunResult r = RunOnce(options);
        std::printf("%.3f %.3f %ld %d %d %ld %ld %.3f\n", r.toText, r.toExit, r.bytesBeforeText,
                    r.readsBeforeText, WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1,
                    r.peakKilobytes, r.minorFaults, r.cpuMilliseconds);
    }
    return 0;
}
