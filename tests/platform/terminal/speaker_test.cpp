#include "platform/terminal/speaker.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace tallimo {
namespace {

// Each sample as '+' (high) or '-' (low), so the wave's shape reads at a glance.
std::string Shape(const std::vector<std::int16_t>& samples) {
    std::string shape;
    for (std::int16_t sample : samples) {
        shape += sample > 0 ? '+' : '-';
    }
    return shape;
}

TEST(SquareWave, HalfOfEachPeriodHighHalfLow) {
    struct Case {
        int frequencyHz;
        int milliseconds;
        int rate;
        std::string shape;
    };
    const std::vector<Case> cases = {
        {1000, 2, 8000, "++++----++++----"},
        {2000, 2, 8000, "++--++--++--++--"},
        {4000, 1, 8000, "+-+-+-+-"},  // the highest the rate carries
        {8000, 1, 8000, ""},          // above half the rate: nothing rather than noise
        {1000, 0, 8000, ""},
        {0, 10, 8000, ""},
        {3000, 1, 8000, "++-+--+-"},  // half periods of 1 1/3 samples
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shape(SquareWave(c.frequencyHz, c.milliseconds, c.rate)), c.shape)
            << c.frequencyHz << " Hz for " << c.milliseconds << " ms at " << c.rate;
    }
}

TEST(SquareWave, LastsItsLength) {
    EXPECT_EQ(SquareWave(1200, 55, 22050).size(), 22050u * 55 / 1000);
}

// The sound library's null device swallows samples: enough to run the whole path of
// loading the library, opening a device, setting it up and writing a tone. The library reads
// its configuration once per process, so each case runs in a child process of its own.
TEST(SoundCardSpeaker, PlaysThroughADeviceAndGivesUpWithoutOne) {
    if (!SoundCardSpeaker().LibraryLoaded()) {
        GTEST_SKIP() << "no sound library on this machine";
    }
    const tallimo::testing::TempDirectory directory;
    const std::string config = directory.File("asound.conf");
    struct Case {
        std::string devices;
        bool plays;
    };
    const std::vector<Case> cases = {
        {"pcm.!default { type null }\n", true},
        {"pcm.!default { type hw card 99 }\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.devices);
        std::ofstream(config) << c.devices;
        EXPECT_EXIT(
            {
                setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
                SoundCardSpeaker speaker;
                bool right = speaker.Play(440, 30) == c.plays;
                // Once the device has failed, the speaker does not keep trying.
                if (!c.plays) {
                    const auto started = std::chrono::steady_clock::now();
                    right =
                        right && !speaker.Play(440, 30) &&
                        std::chrono::steady_clock::now() - started < std::chrono::milliseconds(5);
                }
                std::_Exit(right ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The library keeps its parsed configuration (its own alsa.conf, about 100 KB) until told to
// free it; a speaker that is gone must leave nothing behind, or every program that beeped
// ends with a leak. The system's configuration, with or without a device.
TEST(SoundCardSpeaker, LeavesNoConfigurationBehindWhenItGoes) {
    if (!SoundCardSpeaker().LibraryLoaded()) {
        GTEST_SKIP() << "no sound library on this machine";
    }
    EXPECT_EXIT(
        {
            unsetenv("ALSA_CONFIG_PATH");
            const std::size_t before = mallinfo2().uordblks;
            {
                SoundCardSpeaker speaker;
                speaker.Play(440, 30);
            }
            const std::size_t after = mallinfo2().uordblks;
            // A normal exit, so that a leak checker in the build gets its say.
            std::exit(after < before + 8 * 1024 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tallimo
