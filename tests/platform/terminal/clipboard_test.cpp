#include "platform/terminal/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallimo {
namespace {

TEST(Base64, EncodesWithPadding) {
    // Three bytes make four digits, so one byte left over needs two padding signs and two bytes
    // need one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe", "//4="},
        {"\xfb\xef\xbe", "++++"},  // digits 62 and 63 are not swapped
        {std::string("\0", 1), "AA=="},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(Base64(in), out) << in;
    }
}

TEST(ClipboardSequence, CarriesTheTextAsTheTerminalsUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // "Tallimo über 1°"
        {"Tallimo \x81"
         "ber 1\xF8",
         "VGFsbGltbyDDvGJlciAxwrA="},
        // "a\n←]0;x•": a planted sequence arrives as glyphs, never as a control
        {"a\r\n\x1b]0;x\x07", "YQrihpBdMDt44oCi"},
        {"", ""},
    };
    for (const auto& [text, payload] : cases) {
        EXPECT_EQ(ClipboardSequence(text, nullptr, true), "\033]52;c;" + payload + "\a") << text;
    }
}

// Sent where the description says the terminal takes it; the setting turns it off there
// (only "off", in any letter case) and on elsewhere (only "on").
TEST(ClipboardSequence, SentWhereTheTerminalTakesItOrTheSettingSaysSo) {
    struct Case {
        const char* setting;
        bool terminalTakesIt;
        bool sent;
    };
    const std::vector<Case> cases = {
        {nullptr, true, true},   {"", true, true},     {"on", true, true},    {"0", true, true},
        {"off ", true, true},    {"off", true, false}, {"OFF", true, false},  {"Off", true, false},
        {nullptr, false, false}, {"", false, false},   {"off", false, false}, {"yes", false, false},
        {"on", false, true},     {"ON", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClipboardSequence("text", c.setting, c.terminalTakesIt).has_value(), c.sent)
            << (c.setting == nullptr ? "unset" : c.setting) << " " << c.terminalTakesIt;
    }
}

}  // namespace
}  // namespace tallimo
