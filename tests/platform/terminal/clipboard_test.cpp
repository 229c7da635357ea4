/*
 * Checks the escape sequence that hands text to the terminal's clipboard: the text goes from CP437
 * to UTF-8, then to Base64, and is wrapped in an OSC 52 sequence. A setting can turn the whole
 * thing off, in which case there is no sequence at all.
 */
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
    // Byte 0x81 is ü in CP437 and becomes two bytes in UTF-8. The carriage return is dropped and
    // the line feed kept.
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
        EXPECT_EQ(ClipboardSequence(text, nullptr), "\033]52;c;" + payload + "\a") << text;
    }
}

TEST(ClipboardSequence, OnlyOffInAnyLetterCaseTurnsItOff) {
    // The setting is compared whole: "off " with a trailing space does not match, so the text is
    // still sent.
    const std::vector<std::pair<const char*, bool>> cases = {
        {nullptr, true}, {"", true},     {"on", true},   {"0", true},
        {"off ", true},  {"off", false}, {"OFF", false}, {"Off", false},
    };
    for (const auto& [setting, sent] : cases) {
        EXPECT_EQ(ClipboardSequence("text", setting).has_value(), sent)
            << (setting == nullptr ? "unset" : setting);
    }
}

}  // namespace
}  // namespace tallimo
