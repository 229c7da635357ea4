// Any bytes as what the terminal library delivers, five bytes an item (kind, value, time
// step), and as mouse reports: the decoder never crashes or hangs, settles every Esc by its
// deadline, and the virtual pointer never leaves its limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/mouse_tracker.h"

using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallimo;
    static const KeyCodeTable keyCodes = StandardKeyCodes();
    KeyDecoder decoder(keyCodes);
    MouseTracker tracker;
    VirtualPointer pointer;
    std::int64_t now = 0;
    for (std::size_t at = 0; at + 5 <= size; at += 5) {
        const std::uint8_t kind = data[at];
        const auto value =
            static_cast<std::uint32_t>(data[at + 1] | (data[at + 2] << 8) | (data[at + 3] << 16));
        now += data[at + 4];
        if ((kind & 3) == 0) {
            decoder.Feed(TerminalInput::Character(value & 0x1FFFFF), now);
        } else if ((kind & 3) == 1) {
            decoder.Feed(TerminalInput::KeyCode(static_cast<int>(value & 0xFFFF)), now);
        } else if ((kind & 3) == 2) {
            const int row = static_cast<int>(data[at + 2]) - 100;
            const int column = static_cast<int>(data[at + 3]) - 100;
            for (const MouseEvent& event :
                 tracker.Translate(static_cast<unsigned long>(value) << (kind >> 5), row, column)) {
                pointer.Apply(event);
            }
            if (kind & 4) {
                pointer.Limit(data[at + 1] % 25, data[at + 2] % 80, data[at + 3] % 25,
                              data[at + 4] % 80);
            }
        } else {
            decoder.Expire(now);
        }
        const MouseState state = pointer.State();
        Check(state.row >= 0 && state.row < 25 && state.column >= 0 && state.column < 80);
    }
    if (const auto deadline = decoder.EscapeDeadline()) {
        decoder.Expire(*deadline);
        Check(!decoder.EscapeDeadline());
    }
    return 0;
}
