// tallimo [DATADIR] runs the calendar and hands over to the notice program when the
// calendar asks for it; tallimo COMMAND runs one of the commands (see tallimo --help).
// Built twice: as tallimo, and as the program that runs the commands that read or write
// iCalendar (TALLIMO_ICALENDAR_PROGRAM), which tallimo hands those command lines to, and
// as the one that runs notify (TALLIMO_NOTIFY_PROGRAM).

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/command_line.h"
#ifdef TALLIMO_NOTIFY_PROGRAM
#include "desktop/notify_command.h"
#endif

extern char** environ;

namespace {

std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            environment.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return environment;
}

// The other programs are installed beside this one.
std::string ExecutableDirectory(const char* argv0) {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        self = std::filesystem::absolute(argv0, error);
    }
    return self.parent_path().string();
}

#if !defined(TALLIMO_ICALENDAR_PROGRAM) && !defined(TALLIMO_NOTIFY_PROGRAM)
// The program beside this one in place of this process, on the same environment.
int ExecuteBeside(const std::string& directory, const std::string& name,
                  const std::vector<std::string>& arguments) {
    const std::string path = directory + "/" + name;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::cout.flush();
    ::execv(path.c_str(), argv.data());
    std::cerr << "tallimo: cannot run " << path << ": " << std::strerror(errno) << "\n";
    return tallimo::command_line::kFailureStatus;
}
#endif

constexpr char kOutOfMemory[] = "tallimo: out of memory; nothing more was done\n";

// Out of memory in any thread (the event file's reader uses several): one line and status
// 1, not std::terminate. Every file is written to a temporary and renamed, so nothing is
// left half-written; a temporary in the making stays for the next run to replace.
[[noreturn]] void OutOfMemory() {
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (said.test_and_set()) {
        for (;;) {
            ::pause();  // another thread says it and ends the process
        }
    }
    [[maybe_unused]] const auto written = ::write(2, kOutOfMemory, sizeof kOutOfMemory - 1);
    ::_exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    std::set_new_handler(OutOfMemory);
    // A command's text goes out when it is complete, in as few writes as it takes, rather than
    // a write per line on a terminal: each write to a terminal costs a round through its
    // line discipline and the reader's wake-up.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    tallimo::command_line::CommandContext context;
    context.environment = Environment();
    context.executableDirectory = ExecutableDirectory(argv[0]);
    context.sourceDataDirectory = TALLIMO_SOURCE_DATA_DIR;
    context.out = &std::cout;
    context.err = &std::cerr;
    const char* term = std::getenv("TERM");
    context.outIsTerminal = ::isatty(STDOUT_FILENO) == 1 && term != nullptr && *term != '\0' &&
                            std::string_view(term) != "dumb";
#ifdef TALLIMO_ICALENDAR_PROGRAM
    const std::vector<tallimo::command_line::Subcommand> subcommands =
        tallimo::command_line::ICalendarProgramSubcommands();
#elif defined(TALLIMO_NOTIFY_PROGRAM)
    const std::vector<tallimo::command_line::Subcommand> subcommands =
        tallimo::desktop::NotifyProgramSubcommands();
#else
    const std::vector<tallimo::command_line::Subcommand> subcommands =
        tallimo::command_line::TallimoSubcommands();
    context.runProgram = [&context](const std::string& name, const std::vector<std::string>& line) {
        return ExecuteBeside(context.executableDirectory, name, line);
    };
#endif
    context.in = &std::cin;
    try {
        return tallimo::command_line::RunTallimo(arguments, subcommands, context);
    } catch (const std::bad_alloc&) {
        OutOfMemory();  // thrown without new, as a length too large for a container is
    }
}
