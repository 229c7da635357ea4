/*
 * Feeds a decoder the inputs a curses terminal would deliver, each at a pretend time, and compares
 * the keys that come out with a table of expected scan code, character and shift values. The
 * decoder works from the standard key codes plus made-up codes for the named keys, and the cases
 * find those codes by the same index rule. Keys are gathered from Feed as the steps go in and then
 * from a single Expire after the last step, so their order counts as well as their values.
 */
#include "platform/terminal/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tallimo {

// Found by the test output, by argument-dependent lookup.
void PrintTo(const KeyEvent& key, std::ostream* os);

// The casts print the fields as numbers. A character-sized field would otherwise be written raw,
// so Enter's 13 would put a carriage return into the failure message.
void PrintTo(const KeyEvent& key, std::ostream* os) {
    *os << "{scan " << int(key.scan) << ", ascii " << int(key.ascii) << ", shift " << int(key.shift)
        << "}";
}

namespace {

// Run-time codes the backend would get for the named keys: any distinct numbers will do.
constexpr int kFirstNamedCode = 2000;

// Finds a key by its terminfo name or its xterm sequence and returns the code TableWithNamedKeys
// gives it; the first match wins. An unknown name records a failure and yields -1, and the run
// goes on.
int NamedCode(const char* nameOrSequence) {
    const auto& keys = NamedKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The terminfo name may be null, so it is tested before strcmp reads it. The xterm
        // sequence gets no such test and must be present.
        const bool byName =
            keys[i].terminfoName && std::strcmp(keys[i].terminfoName, nameOrSequence) == 0;
        if (byName || std::strcmp(keys[i].xtermSequence, nameOrSequence) == 0) {
            return kFirstNamedCode + static_cast<int>(i);
        }
    }
    ADD_FAILURE() << "no named key " << nameOrSequence;
    return -1;
}

// The sum of 2000 and the index must stay the same as in NamedCode: the key at index 2 sits at
// 2002 in both. Curses' own KEY_ codes lie below that range, so their entries are not overwritten.
KeyCodeTable TableWithNamedKeys() {
    KeyCodeTable table = StandardKeyCodes();
    const auto& keys = NamedKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        table[kFirstNamedCode + static_cast<int>(i)] = keys[i].key;
    }
    return table;
}

struct Step {
    TerminalInput input;
    int gapBefore = 0;  // milliseconds since the previous step
};
// The default gap of 1 ms is short enough for Esc and the next character to count as one Alt key;
// a case that wants two keys passes a longer gap, such as 30.
Step Ch(char32_t c, int gap = 1) {
    return {TerminalInput::Character(c), gap};
}
Step Code(int code, int gap = 1) {
    return {TerminalInput::KeyCode(code), gap};
}
Step Named(const char* name) {
    return {TerminalInput::KeyCode(NamedCode(name)), 1};
}

// A row that leaves out the last field waits a full second, enough for a lone Esc to come out. The
// row for a waiting Esc stops one millisecond short of the timeout and expects nothing.
struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<KeyEvent> expected;
    int quietAfter = 1000;  // how long after the last step Expire is asked
};

constexpr std::uint8_t kNone = 0, kShift = kShiftLeft, kCtrl = kShiftCtrl, kAlt = kShiftAlt;

// Function keys are numbered in blocks of twelve: KEY_F(13) is 12 + 1, Shift+F1; KEY_F(34) is 24 +
// 10, Ctrl+F10; KEY_F(52) is 48 + 4, Alt+F4. Alt keys expect character 0, while Ctrl+D keeps its
// control code 4. An unknown control sequence must swallow its own characters: after Esc [ 1 ; 2
// P, the a that follows is the one key expected.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"Enter", {Ch('\r')}, {{28, 13, kNone}}},
        {"keypad Enter", {Code(KEY_ENTER)}, {{28, 13, kNone}}},
        {"keypad Enter by its xterm sequence", {Named("\033OM")}, {{28, 13, kNone}}},
        {"Ctrl+Enter", {Ch('\n')}, {{28, 10, kCtrl}}},
        {"lone Esc once its time is up", {Ch(27)}, {{1, 27, kNone}}},
        {"Esc still waiting", {Ch(27)}, {}, KeyDecoder::kEscapeTimeoutMilliseconds - 1},
        {"two lone Escs", {Ch(27), Ch(27, 50)}, {{1, 27, kNone}, {1, 27, kNone}}},
        {"Esc then a late letter is two keys",
         {Ch(27), Ch('e', 30)},
         {{1, 27, kNone}, {18, 'e', kNone}}},
        {"Esc then a key without an Alt form",
         {Ch(27), Code(KEY_LEFT)},
         {{1, 27, kNone}, {75, 0, kNone}}},
        {"Tab", {Ch('\t')}, {{15, 9, kNone}}},
        {"Shift+Tab", {Code(KEY_BTAB)}, {{15, 0, kShift}}},
        {"Backspace as DEL", {Ch(127)}, {{14, 8, kNone}}},
        {"Backspace as BS", {Ch(8)}, {{14, 8, kNone}}},
        {"Backspace as key code", {Code(KEY_BACKSPACE)}, {{14, 8, kNone}}},
        {"Space", {Ch(' ')}, {{57, 32, kNone}}},
        {"Up", {Code(KEY_UP)}, {{72, 0, kNone}}},
        {"Left", {Code(KEY_LEFT)}, {{75, 0, kNone}}},
        {"Right", {Code(KEY_RIGHT)}, {{77, 0, kNone}}},
        {"Down", {Code(KEY_DOWN)}, {{80, 0, kNone}}},
        {"PgUp", {Code(KEY_PPAGE)}, {{73, 0, kNone}}},
        {"PgDn", {Code(KEY_NPAGE)}, {{81, 0, kNone}}},
        {"Home", {Code(KEY_HOME)}, {{71, 0, kNone}}},
        {"End", {Code(KEY_END)}, {{79, 0, kNone}}},
        {"Ins", {Code(KEY_IC)}, {{82, 0, kNone}}},
        {"Del", {Code(KEY_DC)}, {{83, 0, kNone}}},
        {"Shift+Right", {Code(KEY_SRIGHT)}, {{77, 0, kShift}}},
        {"Ctrl+PgUp", {Named("kPRV5")}, {{132, 0, kCtrl}}},
        {"Ctrl+PgDn", {Named("kNXT5")}, {{118, 0, kCtrl}}},
        {"Ctrl+Left", {Named("kLFT5")}, {{115, 0, kCtrl}}},
        {"Ctrl+Right", {Named("kRIT5")}, {{116, 0, kCtrl}}},
        {"Ctrl+End", {Named("kEND5")}, {{117, 0, kCtrl}}},
        {"Ctrl+Home", {Named("kHOM5")}, {{119, 0, kCtrl}}},
        {"F1", {Code(KEY_F(1))}, {{59, 0, kNone}}},
        {"F2", {Code(KEY_F(2))}, {{60, 0, kNone}}},
        {"F10", {Code(KEY_F(10))}, {{68, 0, kNone}}},
        {"F12", {Code(KEY_F(12))}, {{134, 0, kNone}}},
        {"Shift+F1", {Code(KEY_F(13))}, {{84, 0, kShift}}},
        {"Ctrl+F10", {Code(KEY_F(34))}, {{103, 0, kCtrl}}},
        {"Alt+F4 as its own code", {Code(KEY_F(52))}, {{107, 0, kAlt}}},
        {"Alt+F1 as Esc then F1", {Ch(27), Code(KEY_F(1))}, {{104, 0, kAlt}}},
        {"Alt+E", {Ch(27), Ch('e')}, {{18, 0, kAlt}}},
        {"Alt+B", {Ch(27), Ch('b')}, {{48, 0, kAlt}}},
        {"Alt+O", {Ch(27), Ch('o')}, {{24, 0, kAlt}}},
        {"Alt+T", {Ch(27), Ch('t')}, {{20, 0, kAlt}}},
        {"Alt+H", {Ch(27), Ch('h')}, {{35, 0, kAlt}}},
        {"Alt+L", {Ch(27), Ch('l')}, {{38, 0, kAlt}}},
        {"Alt+Q", {Ch(27), Ch('q')}, {{16, 0, kAlt}}},
        {"Alt+Z, bottom row", {Ch(27), Ch('z')}, {{44, 0, kAlt}}},
        {"Alt+Shift+E", {Ch(27), Ch('E')}, {{18, 0, kAlt | kShift}}},
        {"Alt+1", {Ch(27), Ch('1')}, {{120, 0, kAlt}}},
        {"Alt+3", {Ch(27), Ch('3')}, {{122, 0, kAlt}}},
        {"Alt+9", {Ch(27), Ch('9')}, {{128, 0, kAlt}}},
        {"Alt+0", {Ch(27), Ch('0')}, {{129, 0, kAlt}}},
        {"Alt+minus", {Ch(27), Ch('-')}, {{130, 0, kAlt}}},
        {"Alt+Enter", {Ch(27), Ch('\r')}, {{28, 0, kAlt}}},
        {"Ctrl+D", {Ch(4)}, {{32, 4, kCtrl}}},
        {"Ctrl+A", {Ch(1)}, {{30, 1, kCtrl}}},
        {"Ctrl+Z", {Ch(26)}, {{44, 26, kCtrl}}},
        {"Ctrl+C stands for Ctrl+Break", {Ch(3)}, {{70, 0, kCtrl}}},
        {"y", {Ch('y')}, {{21, 'y', kNone}}},
        {"Y needs Shift", {Ch('Y')}, {{21, 'Y', kShift}}},
        {"N", {Ch('N')}, {{49, 'N', kShift}}},
        {"q", {Ch('q')}, {{16, 'q', kNone}}},
        {"digit 1", {Ch('1')}, {{2, '1', kNone}}},
        {"digit 0", {Ch('0')}, {{11, '0', kNone}}},
        {"exclamation mark", {Ch('!')}, {{2, '!', kShift}}},
        {"slash", {Ch('/')}, {{53, '/', kNone}}},
        {"backslash", {Ch('\\')}, {{43, '\\', kNone}}},
        {"e acute arrives as its CP437 code", {Ch(U'\u00e9')}, {{scan::kNationalKey, 130, kNone}}},
        {"pound sign", {Ch(U'\u00a3')}, {{scan::kNationalKey, 156, kNone}}},
        {"medium shade", {Ch(U'\u2592')}, {{scan::kNationalKey, 177, kNone}}},
        // Characters CP437 lacks carry no character code, but still say a key was typed.
        {"euro sign is not in CP437", {Ch(U'\u20ac')}, {{scan::kUnmappedCharacter, 0, kNone}}},
        {"CJK character is not in CP437", {Ch(U'\u4e2d')}, {{scan::kUnmappedCharacter, 0, kNone}}},
        {"emoji is not in CP437", {Ch(U'\U0001F600')}, {{scan::kUnmappedCharacter, 0, kNone}}},
        {"unknown key code", {Code(KEY_MAX - 1)}, {}},
        {"mouse and resize codes are not keys", {Code(KEY_MOUSE), Code(KEY_RESIZE)}, {}},
        {"Up outside keypad mode", {Named("\033[A")}, {{72, 0, kNone}}},
        {"Esc [ alone is Alt+[", {Ch(27), Ch('[')}, {{26, 0, kAlt}}},
        {"an unknown control sequence gives no key",
         {Ch(27), Ch('['), Ch('1'), Ch(';'), Ch('2'), Ch('P'), Ch('a')},
         {{30, 'a', kNone}}},
        {"a mouse report in another encoding gives no key",
         {Ch(27), Ch('['), Ch('<'), Ch('0'), Ch(';'), Ch('1'), Ch('0'), Ch(';'), Ch('5'), Ch('M')},
         {}},
        {"a sequence cut off by its time gives no key", {Ch(27), Ch('['), Ch('2')}, {}},
        {"a sequence cut short by a key keeps the key",
         {Ch(27), Ch('['), Ch('1'), Code(KEY_UP)},
         {{72, 0, kNone}}},
        {"a burst of keys keeps its order",
         {Ch('a'), Code(KEY_UP), Ch(27), Ch('x'), Ch('\r')},
         {{30, 'a', kNone}, {72, 0, kNone}, {45, 0, kAlt}, {28, 13, kNone}}},
    };
    return cases;
}

TEST(KeyDecoder, DecodesEachKeyToItsPcCodes) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new decoder for each case keeps a waiting Esc or a half-read sequence from leaking
        // into the next one.
        KeyDecoder decoder(TableWithNamedKeys());
        std::vector<KeyEvent> got;
        std::int64_t now = 1000;
        for (const Step& step : c.steps) {
            now += step.gapBefore;
            for (const KeyEvent& key : decoder.Feed(step.input, now)) {
                got.push_back(key);
            }
        }
        // Brings out what is still held back: a lone Esc fed at 1001 is asked for at 2001. Nothing
        // calls Expire between steps, so a gap inside a case reaches the decoder through the times
        // given to Feed.
        for (const KeyEvent& key : decoder.Expire(now + c.quietAfter)) {
            got.push_back(key);
        }
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
}  // namespace tallimo
