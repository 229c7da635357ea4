// Any bytes as the Tal_Temp.bat a calendar run leaves: the launcher runs nothing but the
// notice program with the data directory as its one argument, goes round at most as often
// as the calendar asks, and says what it refused without a control byte.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "launcher/launcher.h"

using fuzz_support::Check;
using fuzz_support::HasControlByte;

namespace {

// A data directory and a program directory of their own, made once per process.
struct Scratch {
    std::string data;
    std::string programs;
    Scratch() {
        char dataPattern[] = "/tmp/tallimo-fuzz-data-XXXXXX";
        char programsPattern[] = "/tmp/tallimo-fuzz-programs-XXXXXX";
        Check(::mkdtemp(dataPattern) != nullptr && ::mkdtemp(programsPattern) != nullptr);
        data = dataPattern;
        programs = programsPattern;
        for (const char* name : {"/TAL_CAL", "/Tal_Sys"}) {
            std::ofstream(programs + name) << "";
            ::chmod((programs + name).c_str(), 0755);
        }
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
        std::filesystem::remove_all(programs, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallimo::launcher;
    static const Scratch scratch;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    int calendarRuns = 0;
    LauncherSettings settings;
    settings.dataDirectory = scratch.data;
    settings.programDirectory = scratch.programs;
    settings.runChild = [&](const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& workingDirectory) {
        Check(workingDirectory == scratch.data);
        if (program == scratch.programs + "/TAL_CAL") {
            Check(arguments.empty());
            // The fuzzed file on the first run; the quit form on the next.
            const std::string path = scratch.data + "/Tal_Temp.bat";
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                << (++calendarRuns == 1 ? bytes : std::string("\r\n"));
            ::chmod(path.c_str(), 0644);
        } else {
            Check(program == scratch.programs + "/Tal_Sys");
            Check(arguments.size() == 1 && arguments[0] == scratch.data + "/");
        }
        tallimo::ChildResult ran;
        ran.started = true;
        return ran;
    };
    const LoopResult result = RunLauncherLoop(settings);
    Check(calendarRuns <= 2);
    for (const std::string& message : result.messages) {
        Check(!HasControlByte(message) && message.size() < 1000);
    }
    return 0;
}
