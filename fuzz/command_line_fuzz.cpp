// Any bytes as the words of a tallimo command line (split at NUL bytes): parsing must
// neither crash nor hang, gives 0, 1 or 2, and what it prints carries no control bytes
// but line ends. The commands themselves do not run: each is parsed and then stands in
// for itself, and TALLIMO_TODAY is set to a value the launcher refuses before it starts.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/command_line.h"
#include "fuzz_support.h"

using fuzz_support::Check;
using fuzz_support::HasControlByte;

namespace {

bool Clean(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (HasControlByte(line)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallimo::command_line;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    for (std::size_t start = 0; start <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        words.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    std::vector<Subcommand> subcommands = TallimoSubcommands();
    for (Subcommand& subcommand : subcommands) {
        if (subcommand.define) {
            subcommand.define = [define = subcommand.define](CLI::App& app) -> CommandRunner {
                // The runner owns what the options are bound to: kept, never called.
                CommandRunner runner = define(app);
                return [runner](const CommandContext&) { return 0; };
            };
        }
    }
    std::ostringstream out, err;
    CommandContext context;
    context.environment = {{"HOME", "/nonexistent"}, {"TALLIMO_TODAY", "not a date"}};
    context.out = &out;
    context.err = &err;
    const int status = RunTallimo(words, subcommands, context);
    Check(status == 0 || status == 1 || status == 2);
    Check(Clean(err.str()));
    return 0;
}
