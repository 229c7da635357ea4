// Any bytes as the data directory argument (or, after a first byte of 0, as XDG_DATA_HOME):
// the launcher's path is absolute, normal, without a final "/", and one that line 1 of the
// options file can hold; a refusal names it without a control byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/options_file.h"
#include "fuzz_support.h"
#include "launcher/data_directory.h"
#include "platform/message_text.h"

using fuzz_support::Check;
using fuzz_support::HasControlByte;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallimo;
    std::string text(reinterpret_cast<const char*>(data), size);
    const bool viaEnvironment = !text.empty() && text[0] == '\0';
    if (viaEnvironment) {
        text.erase(0, 1);
    }
    std::map<std::string, std::string> environment{{"HOME", "/home/ann"}};
    std::optional<std::string> argument;
    if (viaEnvironment) {
        environment["XDG_DATA_HOME"] = text;
    } else {
        argument = text.substr(0, text.find('\0'));  // a command line holds no NUL
    }
    const auto resolved = launcher::ResolveDataDirectory(argument, environment, "/work/cwd");
    if (resolved) {
        const std::string& path = *resolved;
        Check(path.starts_with('/'));
        Check(path == "/" || !path.ends_with('/'));
        Check(path.find("//") == std::string::npos);
        Check(path.find("/./") == std::string::npos && !path.ends_with("/."));
        Check(path.find("/../") == std::string::npos && !path.ends_with("/.."));
        Check(DirectoryNameProblem(path).empty());
    } else {
        Check(!HasControlByte(resolved.Error()));
    }
    const std::string shown = MessageText(text);
    Check(!HasControlByte(shown) && shown.size() <= kMessageTextLimit);
    return 0;
}
