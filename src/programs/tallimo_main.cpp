// tallimo [DATADIR] runs the calendar and hands over to the notice program when the
// calendar asks for it; tallimo COMMAND runs one of the commands (see tallimo --help).

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "command_line/command_line.h"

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

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    tallimo::command::CommandContext context;
    context.environment = Environment();
    context.executableDirectory = ExecutableDirectory(argv[0]);
    context.sourceDataDirectory = TALLIMO_SOURCE_DATA_DIR;
    context.out = &std::cout;
    context.err = &std::cerr;
    return tallimo::command::RunTallimo(arguments, tallimo::command::TallimoSubcommands(), context);
}
