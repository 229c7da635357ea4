// Any bytes as reads from the terminal, each read a header byte (its length in the low four
// bits, the time since the previous read in the high four) and its bytes: the decoder, with
// and without eight-bit meta, never crashes or hangs, settles whatever waits by its
// deadline, gives the same events however the bytes were split into reads that came in time,
// and the virtual pointer never leaves its limits.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/mouse_tracker.h"

using fuzz_support::Check;

namespace {

void Decode(std::string_view bytes, const tallimo::InputSettings& settings) {
    using namespace tallimo;
    static const std::vector<KeySequence> sequences = FallbackKeySequences();
    const int delay = settings.escapeDelayMilliseconds;

    InputDecoder split(sequences, settings);
    VirtualPointer pointer;
    std::vector<InputEvent> events;
    std::string all;
    std::int64_t now = 0;
    std::int64_t lastData = 0;
    bool inTime = true;  // every read came before the bytes ahead of it were settled
    for (std::size_t at = 0; at < bytes.size();) {
        const auto header = static_cast<std::uint8_t>(bytes[at++]);
        const std::string_view read = bytes.substr(at, header & 15);
        at += read.size();
        const int gap = header >> 4;  // 0..15 ms, or a long pause for 15
        now += gap == 15 ? 2000 : gap;
        inTime = inTime && now - lastData < delay;
        if (!read.empty()) {
            lastData = now;
        }
        all.append(read);
        for (const InputEvent& event : split.Feed(read, now)) {
            events.push_back(event);
            if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
                pointer.Apply(*mouse);
                pointer.Limit(mouse->row % 25, mouse->column % 80, 24 - now % 25, 79 - now % 80);
            }
        }
        const MouseState state = pointer.State();
        Check(state.row >= 0 && state.row < 25 && state.column >= 0 && state.column < 80);
    }
    if (const auto deadline = split.Deadline()) {
        for (const InputEvent& event : split.Expire(*deadline)) {
            events.push_back(event);
        }
        Check(!split.Deadline());
    }
    if (inTime) {
        InputDecoder whole(sequences, settings);
        std::vector<InputEvent> wholeEvents = whole.Feed(all, 0);
        for (const InputEvent& event : whole.Expire(delay)) {
            wholeEvents.push_back(event);
        }
        Check(wholeEvents == events);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Decode(bytes, {});
    Decode(bytes, {.escapeDelayMilliseconds = 20, .eightBitMeta = true});
    return 0;
}
