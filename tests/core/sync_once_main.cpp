// One sync of a data directory with a vdir, for the test that kills it at every step:
//   vdir_sync_once DATADIR/ VDIR STAMP
// Exit status 0 when it ran through, 1 with the reason on standard error when it did not.

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/vdir_sync.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vdir_sync_once DATADIR/ VDIR STAMP\n");
        return 2;
    }
    const auto report = tallimo::core::SyncWithVdir(
        argv[1], argv[2], static_cast<std::time_t>(std::strtoll(argv[3], nullptr, 10)));
    if (!report) {
        std::fprintf(stderr, "%s\n", report.Error().c_str());
        return 1;
    }
    return 0;
}
