// The key sequences real terminal descriptions give, looked up the way the platform does
// (every CapabilityKeys name, then the fallbacks), each decode whole to its capability's key:
// none is shadowed by another, by the Alt and Esc rules, or dropped as an unknown sequence;
// and the input modes each description offers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/input_decoder.h"
#include "platform/terminal/input_modes.h"
#include "platform/terminal/terminfo.h"

namespace tallimo {
namespace {

struct Found {
    const char* capability;
    std::string bytes;
    KeyEvent key;
};

// The installed description's key sequences.
std::vector<Found> KeysOf(const char* type) {
    const auto description = LoadTerminalDescription(type);
    if (!description) {
        ADD_FAILURE() << description.Error();
        return {};
    }
    std::vector<Found> found;
    for (const CapabilityKey& key : CapabilityKeys()) {
        const auto value = description->String(key.capability);
        if (value && !value->empty()) {
            found.push_back({key.capability, std::string(*value), key.key});
        }
    }
    return found;
}

TEST(TerminfoKeys, EveryKeyOfRealDescriptionsDecodesToItsKey) {
    // The base set's first, then terminals ncurses-term describes, where it is installed.
    const std::vector<std::string> base = {"tmux-256color", "xterm-256color",
                                           "linux",         "screen-256color",
                                           "vt100",         "rxvt-unicode-256color"};
    std::vector<std::string> types = base;
    for (const char* more : {"st-256color", "putty-256color", "alacritty", "konsole-256color",
                             "mlterm-256color", "foot", "xterm-kitty", "vte-256color"}) {
        if (LoadTerminalDescription(more).Ok()) {
            types.emplace_back(more);
        }
    }
    for (const std::string& typeName : types) {
        const char* type = typeName.c_str();
        SCOPED_TRACE(type);
        const std::vector<Found> keys = KeysOf(type);
        ASSERT_GT(keys.size(), 20u);
        std::vector<KeySequence> sequences;
        for (const Found& f : keys) {
            sequences.push_back({f.bytes, f.key});
        }
        for (const KeySequence& fallback : FallbackKeySequences()) {
            sequences.push_back(fallback);
        }
        for (const Found& f : keys) {
            SCOPED_TRACE(f.capability);
            // Of two capabilities with one sequence (kri and kUP), the first names the key.
            KeyEvent expected = f.key;
            for (const Found& earlier : keys) {
                if (earlier.bytes == f.bytes) {
                    expected = earlier.key;
                    break;
                }
            }
            InputDecoder decoder(sequences);
            std::vector<InputEvent> got = decoder.Feed(f.bytes, 0);
            for (const InputEvent& event : decoder.Expire(1000)) {
                got.push_back(event);
            }
            EXPECT_EQ(got, (std::vector<InputEvent>{expected}));
        }
    }
}

TEST(InputModes, AskedOnlyOfTerminalsWhoseDescriptionOffersThem) {
    struct Case {
        const char* type;
        const char* on;
        const char* off;
    };
    const Case cases[] = {
        {"xterm-256color", "\033[?1036;1039s\033[?1036;1039h\033[?2004h",
         "\033[?2004l\033[?1036;1039r"},
        {"xterm", "\033[?1036;1039s\033[?1036;1039h\033[?2004h", "\033[?2004l\033[?1036;1039r"},
        {"tmux-256color", "\033[?2004h", "\033[?2004l"},
        {"screen-256color", "", ""},
        {"linux", "", ""},
        {"vt100", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto description = LoadTerminalDescription(c.type);
        ASSERT_TRUE(description.Ok()) << description.Error();
        const InputModes modes = InputModesOf(*description);
        EXPECT_EQ(modes.on, c.on);
        EXPECT_EQ(modes.off, c.off);
    }
}

TEST(InputModes, EightBitMetaOnlyWhereTheLocaleIsAscii) {
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        bool ascii;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true},
        {nullptr, nullptr, "C", true},
        {nullptr, nullptr, "POSIX", true},
        {"", "", "", true},
        {nullptr, nullptr, "C.UTF-8", false},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, nullptr, "de_DE", false},  // ISO-8859-1: é is a byte above 127
        {nullptr, "fr_FR.ISO-8859-15", "C", false},
        {"C", "en_US.UTF-8", "en_US.UTF-8", true},
        {"", "C", "en_US.UTF-8", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleIsAscii(c.lcAll, c.lcCtype, c.lang), c.ascii)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

}  // namespace
}  // namespace tallimo
