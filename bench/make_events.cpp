// make_events COUNT DIRECTORY [--real]: writes DIRECTORY/Tal_Evnt.dat with COUNT events of the
// usual mix (with the event file writer both programs read back), the same events as
// DIRECTORY/peer.rem for the peer program, DIRECTORY/calcurse/apts for calcurse, and an
// options file for the reference day. With --real the mix is a phone calendar's: a third of
// the titles begin with a time of day and a tenth of the events carry a repeat rule and a
// skipped date.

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
    const bool real = argc == 4 && std::string(argv[3]) == "--real";
    if ((argc != 3 && !real) || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: make_events COUNT DIRECTORY [--real]\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    // The options file names the data directory, which the calendar takes as it stands.
    std::string directory = std::filesystem::absolute(argv[2]).string();
    if (!directory.ends_with('/')) {
        directory += '/';
    }
    auto records = tallimo::bench::MakeEventMix(count);
    if (real) {
        static const char* const kRules[] = {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH",
                                             "FREQ=MONTHLY;BYDAY=-1FR", "FREQ=DAILY;INTERVAL=3",
                                             "FREQ=YEARLY;BYMONTH=5;BYDAY=2SU;COUNT=40"};
        for (std::size_t i = 0; i < records.size(); ++i) {
            tallimo::EventRecord& record = records[i];
            if (i % 3 == 0) {
                record.title = std::to_string(8 + i % 12) + ":" + (i % 2 ? "30" : "00") +
                               (i % 9 == 0 ? "-21:00 " : " ") + record.title;
            }
            if (i % 10 == 0) {
                record.extras =
                    std::string("rule=") + kRules[i / 10 % 4] + "\xAD" + "skip=20261229\xAD";
            }
        }
    }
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
