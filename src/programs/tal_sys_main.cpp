// Tal_Sys [DATADIR]: the notice program. Shows the events due today and in their notice
// days, and hosts the Options window; the calendar's Options command reaches it through
// the tallimo launcher.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/data_directory.h"
#include "notice/notice_program.h"
#include "notice/usage_text.h"
#include "platform/terminal/run_with_terminal.h"

namespace {

// The command tail: every argument, joined by blanks as a shell would have passed them.
std::string CommandTail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            tail += ' ';
        }
        tail += argv[i];
    }
    return tail;
}

// The calendar program is installed beside this one.
std::string CalendarProgram(const char* argv0) {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof self) {
        const std::string_view path(self, static_cast<std::size_t>(length));
        return std::string(path.substr(0, path.rfind('/') + 1)) + "TAL_CAL";
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(argv0, error);
    return (absolute.parent_path() / "TAL_CAL").string();
}

// Where tallimo keeps its data without an argument, so that a login start without one finds
// it too.
std::string DefaultDataDirectory() {
    std::map<std::string, std::string> environment;
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
        if (const char* value = std::getenv(name)) {
            environment.emplace(name, value);
        }
    }
    auto directory = tallimo::launcher::DefaultDataDirectory(environment);
    return directory ? *directory : std::string();
}

constexpr const char* kUsage =
    "Usage: Tal_Sys [DATADIR]\n"
    "       Tal_Sys --help | --version\n"
    "\n"
    "The notice program of Tallimo: shows the events due today or within their notice\n"
    "days, one at a time, and hosts the Options window and the help viewer; its\n"
    "Calendar button starts the calendar. Meant to be run at login.\n"
    "DATADIR is the data directory; without it the current directory, then the\n"
    "default data directory of tallimo ($XDG_DATA_HOME/tallimo, usually\n"
    "~/.local/share/tallimo) and then / are tried. A data directory named like an\n"
    "option is written with a slash: Tal_Sys ./--help. See tallimo(1).\n";

// --help and --version, alone, are answered without the terminal; anything else is the data
// directory.
std::optional<std::string> OwnAnswer(int argc, char** argv) {
    if (argc != 2) {
        return std::nullopt;
    }
    const std::string_view argument = argv[1];
    if (argument == "--help" || argument == "-h") {
        return kUsage;
    }
    if (argument == "--version") {
        return std::string("Tal_Sys ") + TALLIMO_VERSION + "\n";
    }
    return std::nullopt;
}

bool ColourTerminal() {
    const char* noColour = std::getenv("NO_COLOR");
    return ::isatty(STDOUT_FILENO) == 1 && (noColour == nullptr || *noColour == '\0');
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<std::string> answer = OwnAnswer(argc, argv)) {
        std::fwrite(answer->data(), 1, answer->size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const tallimo::notice::NoticeSettings settings{
        CommandTail(argc, argv),
        tallimo::notice::LazyPath([argv0 = argv[0]] { return CalendarProgram(argv0); }),
        tallimo::notice::LazyPath(DefaultDataDirectory)};
    std::optional<tallimo::notice::UsageExit> usage;
    const int status = tallimo::RunWithTerminal([&](tallimo::Platform& platform) {
        tallimo::notice::NoticeProgram program(platform, settings);
        try {
            program.Run();
        } catch (const tallimo::notice::UsageExit& exit) {
            // Printed below, in its colours, once the terminal is the shell's again.
            usage = exit;
        }
    });
    if (usage) {
        const std::string text = tallimo::notice::UsageTextForTerminal(ColourTerminal());
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return usage->status;
    }
    return status;
}
