#pragma once
// Tones through the sound card where there is one. The sound library is loaded at run time,
// when the first tone plays (loading it costs more than drawing the first screen), so a
// machine without it (or without a sound device) still runs the programs: Play then says no
// and the caller falls back to the console's tone or the bell.

#include <cstdint>
#include <memory>
#include <vector>

namespace tallimo {

// A square wave of the given frequency and length: signed 16-bit mono samples at `rate`.
// Nothing for a frequency the rate cannot carry (above half of it).
std::vector<std::int16_t> SquareWave(int frequencyHz, int milliseconds, int rate);

class SoundCardSpeaker {
  public:
    SoundCardSpeaker();
    ~SoundCardSpeaker();
    SoundCardSpeaker(const SoundCardSpeaker&) = delete;
    SoundCardSpeaker& operator=(const SoundCardSpeaker&) = delete;

    // Plays the tone and returns once it has sounded; false (at once) when there is no sound
    // device. After a device has failed to open, later calls do not try again.
    bool Play(int frequencyHz, int milliseconds);
    // Whether the sound library could be loaded at all (loads it).
    bool LibraryLoaded();

  private:
    void Load();

    struct Library;
    std::unique_ptr<Library> library_;  // the loaded sound library's entry points
    bool unavailable_ = false;
};

}  // namespace tallimo
