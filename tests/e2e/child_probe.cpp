// Stands in for a program that another one starts: records how it was started (its
// arguments, its working directory and every descriptor it inherited) in probe.log beside
// itself, says so on the screen and ends. Built only for the end-to-end tests.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The bytes of a text as hexadecimal, so that any name survives the log's lines.
std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : text) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    // Listed before anything here opens a descriptor of its own.
    std::string descriptors;
    if (DIR* directory = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(directory);
        while (const dirent* entry = ::readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && std::stoi(name) != own) {
                descriptors += (descriptors.empty() ? "" : ",") + name;
            }
        }
        ::closedir(directory);
    }
    std::ofstream log(self.parent_path() / "probe.log", std::ios::app);
    log << self.filename().string() << " argc=" << argc;
    for (int i = 1; i < argc; ++i) {
        log << " arg=" << Hex(argv[i]);
    }
    log << " cwd=" << Hex(std::filesystem::current_path().string()) << " fds=" << descriptors
        << "\n";
    std::printf("PROBE %s RAN\n", self.filename().c_str());
    std::fflush(stdout);
    return 0;
}
