/*
 * Synthesises square-wave tones and plays them through a sound library found at run time. The
 * first call that needs the library looks up its functions once and keeps them; each tone then
 * opens the device, writes its samples, waits for them to sound and closes it again. One flag
 * remembers a failure at any of these stages, so later tones are refused at once.
 */
#include "platform/terminal/speaker.h"

#include <dlfcn.h>

#include <cstdarg>
#include <memory>

namespace tallimo {
namespace {

constexpr int kSampleRate = 22050;
constexpr std::int16_t kAmplitude = 6000;  // well below full scale: a PC speaker was not loud
// The sound library's constants, stable parts of its interface.
constexpr int kStreamPlayback = 0;
constexpr int kOpenNonBlocking = 1;
constexpr int kFormatSigned16LittleEndian = 2;
constexpr int kAccessInterleaved = 3;
constexpr unsigned kLatencyMicroseconds = 50000;

using Pcm = void;
using OpenFunction = int (*)(Pcm**, const char*, int, int);
using NonBlockFunction = int (*)(Pcm*, int);
using SetParamsFunction = int (*)(Pcm*, int, int, unsigned, unsigned, int, unsigned);
using WriteFunction = long (*)(Pcm*, const void*, unsigned long);
using RecoverFunction = int (*)(Pcm*, int, int);
using DrainFunction = int (*)(Pcm*);
using CloseFunction = int (*)(Pcm*);
using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorHandlerFunction = int (*)(ErrorHandler);
using FreeConfigurationFunction = int (*)();

// The library prints its complaints to standard error, on top of the screen.
void IgnoreSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

// Gives null for a name the library lacks, so each result needs a check before it is called.
template <typename Function>
Function Symbol(void* handle, const char* name) {
    return reinterpret_cast<Function>(dlsym(handle, name));
}

}  // namespace

struct SoundCardSpeaker::Library {
    void* handle = nullptr;
    OpenFunction open = nullptr;
    NonBlockFunction nonBlock = nullptr;
    SetParamsFunction setParams = nullptr;
    WriteFunction write = nullptr;
    RecoverFunction recover = nullptr;
    DrainFunction drain = nullptr;
    CloseFunction close = nullptr;
    FreeConfigurationFunction freeConfiguration = nullptr;

    ~Library() {
        // The first open parses the library's configuration into a global tree that lives
        // until this call.
        if (freeConfiguration != nullptr) {
            freeConfiguration();
        }
        // Last, because the function called above is itself part of the library being unloaded.
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
};

std::vector<std::int16_t> SquareWave(int frequencyHz, int milliseconds, int rate) {
    std::vector<std::int16_t> samples;
    if (frequencyHz <= 0 || milliseconds <= 0 || rate <= 0 || frequencyHz > rate / 2) {
        return samples;
    }
    // Widened before multiplying: at a rate of 22050, an int product would overflow past about 97
    // seconds. The division rounds down, so 10 ms gives 220 samples.
    const long count = static_cast<long>(rate) * milliseconds / 1000;
    samples.reserve(static_cast<std::size_t>(count));
    // Each sample's half-period is worked out from its index, so rounding never builds up into a
    // wrong pitch. For 1000 Hz at 22050, samples 0 to 11 are high, 12 to 22 low, and 23 starts the
    // next period.
    for (long i = 0; i < count; ++i) {
        // The first half of each period high, the second low.
        const bool high = (2L * frequencyHz * i / rate) % 2 == 0;
        samples.push_back(high ? kAmplitude : static_cast<std::int16_t>(-kAmplitude));
    }
    return samples;
}

SoundCardSpeaker::SoundCardSpeaker() = default;

void SoundCardSpeaker::Load() {
    if (library_ || unavailable_) {
        return;
    }
    void* handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        unavailable_ = true;
        return;
    }
    auto library = std::make_unique<Library>();
    // Owned from here on, so the early return below also unloads the library.
    library->handle = handle;
    library->open = Symbol<OpenFunction>(handle, "snd_pcm_open");
    library->nonBlock = Symbol<NonBlockFunction>(handle, "snd_pcm_nonblock");
    library->setParams = Symbol<SetParamsFunction>(handle, "snd_pcm_set_params");
    library->write = Symbol<WriteFunction>(handle, "snd_pcm_writei");
    library->recover = Symbol<RecoverFunction>(handle, "snd_pcm_recover");
    library->drain = Symbol<DrainFunction>(handle, "snd_pcm_drain");
    library->close = Symbol<CloseFunction>(handle, "snd_pcm_close");
    library->freeConfiguration =
        Symbol<FreeConfigurationFunction>(handle, "snd_config_update_free_global");
    const auto setErrorHandler =
        Symbol<SetErrorHandlerFunction>(handle, "snd_lib_error_set_handler");
    // The configuration cleanup is left out of this test, as the destructor copes without it.
    if (!library->open || !library->nonBlock || !library->setParams || !library->write ||
        !library->recover || !library->drain || !library->close || !setErrorHandler) {
        unavailable_ = true;
        return;
    }
    setErrorHandler(IgnoreSoundLibraryError);
    library_ = std::move(library);
}

// Defined here, where Library is complete, because unique_ptr must see the whole type to delete
// it.
SoundCardSpeaker::~SoundCardSpeaker() = default;

// Stays true after a device failure, which sets the flag but keeps the library.
bool SoundCardSpeaker::LibraryLoaded() {
    Load();
    return library_ != nullptr;
}

bool SoundCardSpeaker::Play(int frequencyHz, int milliseconds) {
    Load();
    if (unavailable_ || !library_) {
        return false;
    }
    Pcm* pcm = nullptr;
    // Opened without waiting, so a device another program holds cannot stall the program.
    if (library_->open(&pcm, "default", kStreamPlayback, kOpenNonBlocking) < 0) {
        unavailable_ = true;
        return false;
    }
    // Back to blocking once open, so that writes wait for room in the buffer instead of failing
    // when it is full.
    bool played = library_->nonBlock(pcm, 0) >= 0 &&
                  library_->setParams(pcm, kFormatSigned16LittleEndian, kAccessInterleaved, 1,
                                      kSampleRate, 1, kLatencyMicroseconds) >= 0;
    if (played) {
        const std::vector<std::int16_t> samples =
            SquareWave(frequencyHz, milliseconds, kSampleRate);
        std::size_t done = 0;
        while (played && done < samples.size()) {
            // The library counts in frames; with one channel a frame is one sample, so its count
            // can advance `done` directly.
            long n = library_->write(pcm, samples.data() + done, samples.size() - done);
            if (n < 0) {
                // Recovery handles errors such as an underrun; if it succeeds, the same remaining
                // samples are written again, otherwise the loop ends.
                n = library_->recover(pcm, static_cast<int>(n), 1);
                played = n >= 0;
                continue;
            }
            done += static_cast<std::size_t>(n);
        }
        // Waits for the samples still buffered, which closing straight away could cut off.
        library_->drain(pcm);
    }
    library_->close(pcm);
    if (!played) {
        unavailable_ = true;
    }
    return played;
}

}  // namespace tallimo
