// make_events COUNT DIRECTORY: writes DIRECTORY/Tal_Evnt.dat with COUNT events of the usual
// mix (with the event file writer both programs read back), the same events as
// DIRECTORY/peer.rem for the peer program, DIRECTORY/calcurse/apts for calcurse, and an
// options file for the reference day.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/event_mix.h"
#include "common/options_file.h"

namespace {

bool Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_events: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: make_events COUNT DIRECTORY\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    // The options file names the data directory, which the calendar takes as it stands.
    std::string directory = std::filesystem::absolute(argv[2]).string();
    if (!directory.ends_with('/')) {
        directory += '/';
    }
    const auto records = tallimo::bench::MakeEventMix(count);
    tallimo::OptionsFile options;
    options.dataDirectory = directory;
    const bool written =
        Write(directory + tallimo::kEventFileName, tallimo::FormatEventFile(records)) &&
        Write(directory + "peer.rem", tallimo::bench::PeerReminders(records)) &&
        std::filesystem::create_directories(directory + "calcurse") &&
        Write(directory + "calcurse/apts", tallimo::bench::CalcurseItems(records)) &&
        Write(directory + "Tal_Opt.dat", tallimo::FormatOptions(options));
    return written ? 0 : 1;
}
