/*
 * Feeds terminal bytes with made-up clock times to the input decoder and compares the key and
 * mouse events it gives with written-out lists. Many tests go through RunCases, which makes a
 * fresh decoder for each case and has Decode pass the reads to Feed in order and then ask Expire
 * once, so no real time passes. Unfinished sequences, an open paste and held mouse buttons stay in
 * the decoder between reads. Tests of the deadline, the pasted mark and forgotten buttons
 * therefore call one decoder directly, step by step. The others check the escape delay setting and
 * the tables of fallback sequences and terminfo keys.
 */
#include "platform/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tallimo {
namespace {

// These flags are joined with |, as in Alt+Shift+E. A terminal does not say which Shift key was
// held, so Shift is expected as the left one.
constexpr std::uint8_t kNone = 0, kShift = kShiftLeft, kCtrl = kShiftCtrl, kAlt = kShiftAlt;
// Cases at a limit are written relative to this, as kTimeout - 1 and kTimeout. Others use fixed
// gaps and need it to be larger than those: the arrow whose bytes come 30 ms apart would fall into
// separate keys with a delay of 30 or less.
constexpr int kTimeout = kLocalEscapeDelayMilliseconds;

// Bytes that reach the decoder in one read, some milliseconds after the previous read.
struct Read {
    std::string bytes;
    // A read without a gap of its own comes 1 ms after the one before, so a sequence split over
    // such reads is still one sequence.
    int gapBefore = 1;
};

// The cases fill this by position, so the order of the fields matters: a case that gives settings
// has to write quietAfter before them, even when it only repeats 5000.
struct Case {
    std::string name;
    std::vector<Read> reads;
    std::vector<InputEvent> expected;
    // The default is longer than every escape delay the cases set, so whatever still waits is
    // settled by then. A case that wants to see the decoder still waiting gives kTimeout - 1
    // instead.
    int quietAfter = 5000;  // how long after the last read Expire is asked
    InputSettings settings{};
};

// A terminal description of the kind the platform reads: the Linux console's F1 and
// Back-Tab, and one sequence that a fallback gives another meaning (the first wins).
std::vector<KeySequence> TerminalSequences() {
    std::vector<KeySequence> sequences = {
        {"\033[[A", {scan::kF1, 0, kNone}},
        {"\033\t", {scan::kTab, 0, kShift}},
        {"\033[1~", {scan::kEnd, 0, kNone}},
        {"\177", {scan::kBackspace, 8, kNone}},
    };
    // The fallbacks have to come after the terminal's own entries, since the first of two equal
    // sequences wins. Placed before them, they would take ESC [ 1 ~ away from End, which a case
    // below expects as scan code 79.
    for (const KeySequence& fallback : FallbackKeySequences()) {
        sequences.push_back(fallback);
    }
    return sequences;
}

// Runs the reads on a clock that starts at 1000 and moves by each read's gap: Esc and then e with
// a gap of 20 are fed at 1001 and 1021. Expire is not called between reads, so Feed itself has to
// settle what ran out before the new bytes came, and give those events first.
std::vector<InputEvent> Decode(InputDecoder& decoder, const std::vector<Read>& reads,
                               int quietAfter) {
    std::vector<InputEvent> got;
    std::int64_t now = 1000;
    for (const Read& read : reads) {
        now += read.gapBefore;
        for (const InputEvent& event : decoder.Feed(read.bytes, now)) {
            got.push_back(event);
        }
    }
    // Asked once, after the last read, so events from bytes that were still waiting end up behind
    // all that Feed gave. The decoder is the caller's and keeps its state after this.
    for (const InputEvent& event : decoder.Expire(now + quietAfter)) {
        got.push_back(event);
    }
    return got;
}

// Each case gets its own decoder, so a button left held or a paste left open in one case cannot
// change the next. The trace adds the case's name to a failure, as the comparison alone would not
// tell which one it was.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputDecoder decoder(TerminalSequences(), c.settings);
        EXPECT_EQ(Decode(decoder, c.reads, c.quietAfter), c.expected);
    }
}

// Built by count, because a string made from the literal "\0" would end at its first zero byte and
// be empty.
std::string Nul() {
    return std::string(1, '\0');
}

// A KeyEvent is scan code, character code and shift flags. The character is 0 for keys that type
// none and for nearly every Alt key here; Alt+Space keeps its 32. Shift leaves an arrow's scan
// code alone, Right staying 77, while Ctrl changes it to 116. F1 to F10 count up from 59, with
// Shift from 84, with Ctrl from 94 and with Alt from 104, so Alt+F4 is 104 + 3 = 107. F11 and F12
// lie apart, from 133 on.
TEST(InputDecoder, DecodesKeysToTheirPcCodes) {
    // An octal escape takes at most three digits, so "\0331" is Esc and the digit 1. An Esc before
    // a whole key sequence makes it an Alt key only where the key has such a form: Esc and F1
    // become Alt+F1 (104), but Esc and Ctrl+Left stay two keys. A sequence's modifier number is
    // one more than its flags, Shift 1, Alt 2 and Ctrl 4, so ;2 is Shift, ;3 Alt and ;5 Ctrl.
    RunCases({
        {"Enter", {{"\r"}}, {KeyEvent{28, 13, kNone}}},
        {"keypad Enter", {{"\033OM"}}, {KeyEvent{28, 13, kNone}}},
        {"Ctrl+Enter", {{"\n"}}, {KeyEvent{28, 10, kCtrl}}},
        {"Tab", {{"\t"}}, {KeyEvent{15, 9, kNone}}},
        {"Shift+Tab", {{"\033[Z"}}, {KeyEvent{15, 0, kShift}}},
        {"Shift+Tab as the terminal's own Esc Tab", {{"\033\t"}}, {KeyEvent{15, 0, kShift}}},
        {"Backspace as DEL", {{"\177"}}, {KeyEvent{14, 8, kNone}}},
        {"Backspace as BS", {{"\b"}}, {KeyEvent{14, 8, kNone}}},
        {"Space", {{" "}}, {KeyEvent{57, 32, kNone}}},
        {"Up in keypad mode", {{"\033OA"}}, {KeyEvent{72, 0, kNone}}},
        {"Up outside keypad mode", {{"\033[A"}}, {KeyEvent{72, 0, kNone}}},
        {"Left", {{"\033OD"}}, {KeyEvent{75, 0, kNone}}},
        {"Right", {{"\033[C"}}, {KeyEvent{77, 0, kNone}}},
        {"Down", {{"\033OB"}}, {KeyEvent{80, 0, kNone}}},
        {"PgUp", {{"\033[5~"}}, {KeyEvent{73, 0, kNone}}},
        {"PgDn", {{"\033[6~"}}, {KeyEvent{81, 0, kNone}}},
        {"Home as SS3", {{"\033OH"}}, {KeyEvent{71, 0, kNone}}},
        {"Home as CSI", {{"\033[H"}}, {KeyEvent{71, 0, kNone}}},
        {"Home as 7~", {{"\033[7~"}}, {KeyEvent{71, 0, kNone}}},
        {"the terminal's own meaning of 1~ wins over the fallback's",
         {{"\033[1~"}},
         {KeyEvent{79, 0, kNone}}},
        {"End as 4~", {{"\033[4~"}}, {KeyEvent{79, 0, kNone}}},
        {"End as SS3", {{"\033OF"}}, {KeyEvent{79, 0, kNone}}},
        {"Ins", {{"\033[2~"}}, {KeyEvent{82, 0, kNone}}},
        {"Del", {{"\033[3~"}}, {KeyEvent{83, 0, kNone}}},
        {"Shift+Right", {{"\033[1;2C"}}, {KeyEvent{77, 0, kShift}}},
        {"Shift+Up", {{"\033[1;2A"}}, {KeyEvent{72, 0, kShift}}},
        {"Shift+Del", {{"\033[3;2~"}}, {KeyEvent{83, 0, kShift}}},
        {"Shift+PgDn", {{"\033[6;2~"}}, {KeyEvent{81, 0, kShift}}},
        {"Ctrl+PgUp", {{"\033[5;5~"}}, {KeyEvent{132, 0, kCtrl}}},
        {"Ctrl+PgDn", {{"\033[6;5~"}}, {KeyEvent{118, 0, kCtrl}}},
        {"Ctrl+Left", {{"\033[1;5D"}}, {KeyEvent{115, 0, kCtrl}}},
        {"Ctrl+Right", {{"\033[1;5C"}}, {KeyEvent{116, 0, kCtrl}}},
        {"Ctrl+End", {{"\033[1;5F"}}, {KeyEvent{117, 0, kCtrl}}},
        {"Ctrl+Home", {{"\033[1;5H"}}, {KeyEvent{119, 0, kCtrl}}},
        {"Alt+Up", {{"\033[1;3A"}}, {KeyEvent{152, 0, kAlt}}},
        {"Alt+Del", {{"\033[3;3~"}}, {KeyEvent{163, 0, kAlt}}},
        {"F1 as SS3", {{"\033OP"}}, {KeyEvent{59, 0, kNone}}},
        {"F1 as 11~", {{"\033[11~"}}, {KeyEvent{59, 0, kNone}}},
        {"F1 as the Linux console's", {{"\033[[A"}}, {KeyEvent{59, 0, kNone}}},
        {"F5 as the Linux console's", {{"\033[[E"}}, {KeyEvent{63, 0, kNone}}},
        {"F4", {{"\033OS"}}, {KeyEvent{62, 0, kNone}}},
        {"F5", {{"\033[15~"}}, {KeyEvent{63, 0, kNone}}},
        {"F6 after the gap at 16", {{"\033[17~"}}, {KeyEvent{64, 0, kNone}}},
        {"F10", {{"\033[21~"}}, {KeyEvent{68, 0, kNone}}},
        {"F11 after the gap at 22", {{"\033[23~"}}, {KeyEvent{133, 0, kNone}}},
        {"F12", {{"\033[24~"}}, {KeyEvent{134, 0, kNone}}},
        {"Shift+F1", {{"\033[1;2P"}}, {KeyEvent{84, 0, kShift}}},
        {"Shift+F5", {{"\033[15;2~"}}, {KeyEvent{88, 0, kShift}}},
        {"Shift+F12", {{"\033[24;2~"}}, {KeyEvent{136, 0, kShift}}},
        {"Ctrl+F3", {{"\033[1;5R"}}, {KeyEvent{96, 0, kCtrl}}},
        {"Ctrl+F10", {{"\033[21;5~"}}, {KeyEvent{103, 0, kCtrl}}},
        {"Ctrl+F11", {{"\033[23;5~"}}, {KeyEvent{137, 0, kCtrl}}},
        {"Alt+F4", {{"\033[1;3S"}}, {KeyEvent{107, 0, kAlt}}},
        {"Alt+F12", {{"\033[24;3~"}}, {KeyEvent{140, 0, kAlt}}},
        {"Alt+F1 as Esc then F1", {{"\033\033OP"}}, {KeyEvent{104, 0, kAlt}}},
        {"Alt+F10 as Esc then F10", {{"\033\033[21~"}}, {KeyEvent{113, 0, kAlt}}},
        {"Esc then a key without an Alt form",
         {{"\033\033[1;5D"}},
         {KeyEvent{1, 27, kNone}, KeyEvent{115, 0, kCtrl}}},
        {"Esc then a shifted F-key has no Alt form",
         {{"\033\033[1;2P"}},
         {KeyEvent{1, 27, kNone}, KeyEvent{84, 0, kShift}}},
        {"Alt+E", {{"\033e"}}, {KeyEvent{18, 0, kAlt}}},
        {"Alt+B", {{"\033b"}}, {KeyEvent{48, 0, kAlt}}},
        {"Alt+O", {{"\033o"}}, {KeyEvent{24, 0, kAlt}}},
        {"Alt+T", {{"\033t"}}, {KeyEvent{20, 0, kAlt}}},
        {"Alt+H", {{"\033h"}}, {KeyEvent{35, 0, kAlt}}},
        {"Alt+L", {{"\033l"}}, {KeyEvent{38, 0, kAlt}}},
        {"Alt+Q", {{"\033q"}}, {KeyEvent{16, 0, kAlt}}},
        {"Alt+Z, bottom row", {{"\033z"}}, {KeyEvent{44, 0, kAlt}}},
        {"Alt+Shift+E", {{"\033E"}}, {KeyEvent{18, 0, kAlt | kShift}}},
        // Esc O starts the keypad's sequences: alone, once its time is up, it is Alt+Shift+O.
        {"Alt+Shift+O", {{"\033O"}}, {KeyEvent{24, 0, kAlt | kShift}}},
        {"Alt+1", {{"\0331"}}, {KeyEvent{120, 0, kAlt}}},
        {"Alt+3", {{"\0333"}}, {KeyEvent{122, 0, kAlt}}},
        {"Alt+9", {{"\0339"}}, {KeyEvent{128, 0, kAlt}}},
        {"Alt+0", {{"\0330"}}, {KeyEvent{129, 0, kAlt}}},
        {"Alt+minus", {{"\033-"}}, {KeyEvent{130, 0, kAlt}}},
        {"Alt+equals", {{"\033="}}, {KeyEvent{131, 0, kAlt}}},
        {"Alt+Space", {{"\033 "}}, {KeyEvent{57, 32, kAlt}}},
        {"Alt+Enter", {{"\033\r"}}, {KeyEvent{28, 0, kAlt}}},
        {"Alt+Backspace", {{"\033\177"}}, {KeyEvent{14, 0, kAlt}}},
        {"Ctrl+Alt+D", {{"\033\004"}}, {KeyEvent{32, 0, kCtrl | kAlt}}},
        {"Ctrl+Alt+C", {{"\033\003"}}, {KeyEvent{70, 0, kCtrl | kAlt}}},
        {"Esc then a control character without an Alt form",
         {{"\033\034"}},
         {KeyEvent{1, 27, kNone}, KeyEvent{43, 28, kCtrl}}},
        {"Ctrl+D", {{"\004"}}, {KeyEvent{32, 4, kCtrl}}},
        {"Ctrl+A", {{"\001"}}, {KeyEvent{30, 1, kCtrl}}},
        {"Ctrl+Z", {{"\032"}}, {KeyEvent{44, 26, kCtrl}}},
        {"Ctrl+C stands for Ctrl+Break", {{"\003"}}, {KeyEvent{70, 0, kCtrl}}},
        {"Ctrl+Space", {{Nul()}}, {KeyEvent{3, 0, kCtrl}}},
        {"Ctrl+backslash", {{"\034"}}, {KeyEvent{43, 28, kCtrl}}},
        {"y", {{"y"}}, {KeyEvent{21, 'y', kNone}}},
        {"Y needs Shift", {{"Y"}}, {KeyEvent{21, 'Y', kShift}}},
        {"N", {{"N"}}, {KeyEvent{49, 'N', kShift}}},
        {"digit 1", {{"1"}}, {KeyEvent{2, '1', kNone}}},
        {"digit 0", {{"0"}}, {KeyEvent{11, '0', kNone}}},
        {"exclamation mark", {{"!"}}, {KeyEvent{2, '!', kShift}}},
        {"slash", {{"/"}}, {KeyEvent{53, '/', kNone}}},
        {"backslash", {{"\\"}}, {KeyEvent{43, '\\', kNone}}},
        {"a burst of keys keeps its order",
         {{"a\033OA\033x\r"}},
         {KeyEvent{30, 'a', kNone}, KeyEvent{72, 0, kNone}, KeyEvent{45, 0, kAlt},
          KeyEvent{28, 13, kNone}}},
        {"a pasted text",
         {{"Hi!"}},
         {KeyEvent{35, 'H', kShift}, KeyEvent{23, 'i', kNone}, KeyEvent{2, '!', kShift}}},
    });
}

// A dropped sequence must take exactly its own bytes with it, which the letter after it shows: of
// ESC [ 1 ; 6 P a only the a is left. ESC [ by itself can still be a typed Alt+[, but with a
// parameter after it, as in ESC [ 2, it can no longer be a key and gives nothing when its time is
// up.
TEST(InputDecoder, DropsControlSequencesNoTableKnows) {
    // An Esc or a control character inside an unfinished sequence ends it and is then read for
    // itself, so Up and Enter are not lost with the broken start. In the last case each byte comes
    // 20 ms after the one before and renews the wait, so ESC [ 1 ; 9 D is seen whole and none of
    // it is typed.
    RunCases({
        {"Esc [ alone is Alt+[", {{"\033["}}, {KeyEvent{26, 0, kAlt}}},
        {"Ctrl+Shift+F1 is no key of ours", {{"\033[1;6Pa"}}, {KeyEvent{30, 'a', kNone}}},
        {"a device attributes answer", {{"\033[?1;2cb"}}, {KeyEvent{48, 'b', kNone}}},
        {"a focus report", {{"\033[I"}}, {}},
        {"a sequence cut off by its time", {{"\033[2"}}, {}},
        {"a sequence cut short by a key keeps the key",
         {{"\033[1"}, {"\033OA"}},
         {KeyEvent{72, 0, kNone}}},
        {"a sequence cut short by a control character keeps it",
         {{"\033[12\r"}},
         {KeyEvent{28, 13, kNone}}},
        {"a sequence that ends after its time is still dropped, byte by byte in time",
         {{"\033["}, {"1", 20}, {";", 20}, {"9", 20}, {"D", 20}},
         {}},
    });
}

// Keys that several tests expect. The x is put behind sequences that have to vanish: if the
// decoder stopped too early, the rest of the sequence would appear as keys before it, and if it
// stopped too late, the x would be missing.
constexpr KeyEvent kUp{72, 0, kNone}, kDown{80, 0, kNone}, kLeft{75, 0, kNone},
    kRight{77, 0, kNone}, kX{45, 'x', kNone};

// Control sequences by their structure: introducer, parameter and intermediate bytes, one
// final byte. A known one is its key, any other is dropped whole, and one too long for any
// terminal is dropped to its end however it arrives.
TEST(InputDecoder, ReadsSequencesByTheirStructure) {
    // The 100 digits have to be dropped without the decoder losing its place. In the split case
    // the first read holds 72 bytes with the introducer, then come 30 digits, the final m and the
    // x in reads of their own, and only the x may be given.
    const std::string longRun = std::string(100, '1');
    // The keypad sends p to y for its digits 0 to 9, so x is 8 and means Up. After ESC O a
    // printable byte belongs to the sequence and goes with it, while Esc or Enter cannot, so
    // Alt+Shift+O is given first and then that key. Once a long run's time is up, dropping stops,
    // and the digits 12 that follow are typed. With an escape delay of 300 a gap of 250 still
    // makes Up; with 10 a gap of 15 leaves Esc, [ and A.
    RunCases({
        // urxvt's and st's keypad with NumLock off, tmux's keypad: the VT100 application
        // keypad, which xterm-256color and tmux-256color do not list.
        {"keypad 8 is Up", {{"\033Ox"}}, {kUp}},
        {"keypad 2 is Down", {{"\033Or"}}, {kDown}},
        {"keypad 4 is Left", {{"\033Ot"}}, {kLeft}},
        {"keypad 6 is Right", {{"\033Ov"}}, {kRight}},
        {"keypad 7 is Home", {{"\033Ow"}}, {KeyEvent{71, 0, kNone}}},
        {"keypad 1 is End", {{"\033Oq"}}, {KeyEvent{79, 0, kNone}}},
        {"keypad 9 is PgUp", {{"\033Oy"}}, {KeyEvent{73, 0, kNone}}},
        {"keypad 3 is PgDn", {{"\033Os"}}, {KeyEvent{81, 0, kNone}}},
        {"keypad 5 is the centre", {{"\033Ou"}}, {KeyEvent{76, 0, kNone}}},
        {"keypad 0 is Ins", {{"\033Op"}}, {KeyEvent{82, 0, kNone}}},
        {"keypad point is Del", {{"\033On"}}, {KeyEvent{83, 0, kNone}}},
        {"keypad plus", {{"\033Ok"}}, {KeyEvent{13, '+', kShift}}},
        {"keypad minus", {{"\033Om"}}, {KeyEvent{12, '-', kNone}}},
        {"keypad times", {{"\033Oj"}}, {KeyEvent{9, '*', kShift}}},
        {"keypad divide", {{"\033Oo"}}, {KeyEvent{53, '/', kNone}}},
        {"keypad comma", {{"\033Ol"}}, {KeyEvent{51, ',', kNone}}},
        {"keypad equals", {{"\033OX"}}, {KeyEvent{13, '=', kNone}}},
        {"keypad arrows in a burst", {{"\033Ox\033Ox\033Or"}}, {kUp, kUp, kDown}},
        // urxvt under TERM=xterm-256color.
        {"rxvt Ctrl+Up", {{"\033Oa"}}, {KeyEvent{141, 0, kCtrl}}},
        {"rxvt Ctrl+Right", {{"\033Oc"}}, {KeyEvent{116, 0, kCtrl}}},
        {"rxvt Ctrl+Left", {{"\033Od"}}, {KeyEvent{115, 0, kCtrl}}},
        {"rxvt Shift+Up", {{"\033[a"}}, {KeyEvent{72, 0, kShift}}},
        {"rxvt Ctrl+PgUp", {{"\033[5^"}}, {KeyEvent{132, 0, kCtrl}}},
        {"rxvt Shift+Home", {{"\033[7$"}}, {KeyEvent{71, 0, kShift}}},
        {"rxvt Ctrl+F1", {{"\033[11^"}}, {KeyEvent{94, 0, kCtrl}}},
        {"rxvt Alt+Up, Esc before the key", {{"\033\033[A"}}, {KeyEvent{152, 0, kAlt}}},
        {"rxvt Alt+Del", {{"\033\033[3~"}}, {KeyEvent{163, 0, kAlt}}},
        // Unknown ones give no key, and nothing of them is typed.
        {"an unknown SS3 is dropped whole", {{"\033OZx"}}, {kX}},
        {"an SS3 with a parameter", {{"\033O5Gx"}}, {kX}},
        {"Esc O then Esc",
         {{"\033O\033"}},
         {KeyEvent{24, 0, kAlt | kShift}, KeyEvent{1, 27, kNone}}},
        {"Esc O then Enter",
         {{"\033O\r"}},
         {KeyEvent{24, 0, kAlt | kShift}, KeyEvent{28, 13, kNone}}},
        {"a CSI with an intermediate byte", {{"\033[2 qx"}}, {kX}},
        {"a mode report", {{"\033[?1036;2$yx"}}, {kX}},
        {"an unknown Linux console key", {{"\033[[Zx"}}, {kX}},
        {"a window size report", {{"\033[8;25;80tx"}}, {kX}},
        // Long runs: dropped to their end, however they are split.
        {"a long run of parameters", {{"\033[" + longRun + "mx"}}, {kX}},
        {"a long run split across reads",
         {{"\033[" + longRun.substr(0, 70)}, {longRun.substr(70)}, {"m"}, {"x"}},
         {kX}},
        {"a long run ended by a key", {{"\033[" + longRun}, {"\033Ox"}}, {kUp}},
        {"a long run ended by its time",
         {{"\033[" + longRun}, {"12", kTimeout + 1}},
         {KeyEvent{2, '1', kNone}, KeyEvent{3, '2', kNone}}},
        {"a long SS3", {{"\033O" + longRun + "Ax"}}, {kX}},
        {"a long run of intermediates", {{"\033[" + std::string(80, ' ') + "qx"}}, {kX}},
        // The bytes of one key some tens of milliseconds apart (ssh, a loaded machine).
        {"an arrow whose bytes come 30 ms apart", {{"\033"}, {"[", 30}, {"A", 30}}, {kUp}},
        {"ESCDELAY gives a slow link its time",
         {{"\033"}, {"[A", 250}},
         {kUp},
         5000,
         {.escapeDelayMilliseconds = 300}},
        {"a short ESCDELAY",
         {{"\033"}, {"[A", 15}},
         {KeyEvent{1, 27, kNone}, KeyEvent{26, '[', kNone}, KeyEvent{30, 'A', kShift}},
         5000,
         {.escapeDelayMilliseconds = 10}},
    });
}

// Only this one setting differs from the defaults. The test's last two kinds of case need both
// forms: the byte 0xEC is Alt+L with it and an unmapped character without it.
constexpr InputSettings kMeta{.eightBitMeta = true};

// Meta as the eighth bit (a stock xterm outside UTF-8), only where asked.
TEST(InputDecoder, ReadsEightBitMetaWhereAsked) {
    constexpr KeyEvent kUnmapped{scan::kUnmappedCharacter, 0, kNone};
    // The key is the byte without its top bit: 0xEC is 0x6C, the letter l, and 0xC5 is 0x45, a
    // capital E, so Shift is added. UTF-8 comes first: 0xC3 0xA9 is one character and not two Alt
    // keys. 0xE1 could begin a character, but 0xE2 cannot continue it, so both become Alt keys.
    // 0x9C gives 0x1C, Ctrl+backslash, which has no Alt form and so stays unmapped.
    RunCases({
        {"Alt+L", {{"\xec"}}, {KeyEvent{38, 0, kAlt}}, 5000, kMeta},
        {"Alt+Q", {{"\xf1"}}, {KeyEvent{16, 0, kAlt}}, 5000, kMeta},
        {"Alt+Shift+E", {{"\xc5"}}, {KeyEvent{18, 0, kAlt | kShift}}, 5000, kMeta},
        {"Alt+A, Alt+B",
         {{"\xe1\xe2"}},
         {KeyEvent{30, 0, kAlt}, KeyEvent{48, 0, kAlt}},
         5000,
         kMeta},
        {"Alt+L then a letter", {{"\xecx"}}, {KeyEvent{38, 0, kAlt}, kX}, 5000, kMeta},
        {"a UTF-8 character stays one", {{"\xc3\xa9"}}, {KeyEvent{86, 130, kNone}}, 5000, kMeta},
        {"Alt+Backspace", {{"\xff"}}, {KeyEvent{14, 0, kAlt}}, 5000, kMeta},
        {"a byte with no Alt form", {{"\x9c"}}, {kUnmapped}, 5000, kMeta},
        {"not asked: no Alt", {{"\xec"}}, {kUnmapped}},
        {"pasted bytes are text, never Alt",
         {{"\033[200~\xec\033[201~"}},
         {kUnmapped},
         5000,
         kMeta},
    });
}

// A bracketed paste is text for the field it was pasted into: no line end, tab or control
// key of it moves the cursor elsewhere, and nothing after its end is pasted.
TEST(InputDecoder, ReadsABracketedPasteAsText) {
    constexpr KeyEvent kSpace{57, ' ', kNone}, kA{30, 'a', kNone}, kB{48, 'b', kNone};
    constexpr KeyEvent kEnter{28, 13, kNone};
    // A run of line ends gives one blank, whether it is CR LF, a lone CR or three LFs. The end
    // mark is found even when it is split after ESC [ 2 0. In the case without an end mark the
    // first CR is still pasted and becomes a blank; the second comes just past the idle time, when
    // the paste is over, and is the Enter key.
    RunCases({
        {"lines joined by one blank",
         {{"\033[200~a\r\nb\rb\n\n\na\033[201~"}},
         {kA, kSpace, kB, kSpace, kB, kSpace, kA}},
        {"a tab is a blank", {{"\033[200~a\tb\033[201~"}}, {kA, kSpace, kB}},
        {"control characters and Esc are dropped",
         {{"\033[200~a\032\003\033\bb\177\033[201~"}},
         {kA, kB}},
        {"a sequence inside is dropped whole", {{"\033[200~a\033[1;5Ab\033OA\033[201~"}}, {kA, kB}},
        {"keys after the end are keys again", {{"\033[200~a\033[201~\r"}}, {kA, kEnter}},
        {"the end split across reads", {{"\033[200~a\033[20"}, {"1~"}, {"\r"}}, {kA, kEnter}},
        {"a paste whose end never comes ends after a pause",
         {{"\033[200~a\r"}, {"\r", InputDecoder::kPasteIdleMilliseconds + 1}},
         {kA, kSpace, kEnter}},
        {"UTF-8 inside", {{"\033[200~\xc3\xa9\033[201~"}}, {KeyEvent{86, 130, kNone}}},
    });
}

// The open paste has to last from one call to the next: the first call gives x, a and b with the
// paste still open, and the second brings its end and then y. The marks of a and b must be set,
// those of x and y not.
TEST(InputDecoder, MarksPastedEvents) {
    InputDecoder decoder(FallbackKeySequences());
    std::vector<DecodedInput> got = decoder.FeedMarked("x\033[200~ab", 0);
    for (const DecodedInput& input : decoder.FeedMarked("\033[201~y", 1)) {
        got.push_back(input);
    }
    // An assertion that stops the test, since the lines below index four entries and would read
    // past the end of a shorter list.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].event, InputEvent(kX));
    EXPECT_FALSE(got[0].pasted);
    EXPECT_TRUE(got[1].pasted);
    EXPECT_TRUE(got[2].pasted);
    EXPECT_EQ(got[3].event, InputEvent(KeyEvent{21, 'y', kNone}));
    EXPECT_FALSE(got[3].pasted);
}

// A value counts only if all of it is a number from 0 to 10000; anything else gives the default,
// 100 for a local terminal and 250 for a remote one. So 10000 is taken and 10001 gives 100, "50ms"
// is not read as 50, and a number too long for any integer gives the default instead of a wrapped
// value.
TEST(EscapeDelay, FollowsEscdelayAsTheLibraryDoes) {
    struct Setting {
        const char* escdelay;
        // Decides the default alone: a valid "40" stays 40 on a remote terminal.
        bool remote;
        int expected;
    };
    const Setting cases[] = {
        {nullptr, false, 100},   {nullptr, true, 250},  {"", false, 100},
        {"0", false, 0},         {"40", true, 40},      {"1000", false, 1000},
        {"10000", false, 10000}, {"10001", false, 100}, {"-5", false, 100},
        {"50ms", true, 250},     {"abc", false, 100},   {"99999999999999999999", false, 100},
    };
    for (const Setting& c : cases) {
        // A null pointer must not be streamed as text, so an unset value is given a word.
        EXPECT_EQ(EscapeDelayMilliseconds(c.escdelay, c.remote), c.expected)
            << (c.escdelay ? c.escdelay : "unset") << " " << c.remote;
    }
}

// The limit belongs to the time being up: e after kTimeout - 1 makes Alt+E, and e after exactly
// kTimeout makes Esc and e. Where the second Esc of two begins something, the first is given alone
// and the second goes on waiting, so Esc Esc e is Esc and Alt+E.
TEST(InputDecoder, TimesEscOnce) {
    // Bytes that ran out are settled for good: after ESC O has become Alt+Shift+O, a late A is the
    // typed letter with Shift and not the Up that ESC O A would be. The wait counts from the last
    // byte, so ESC [ 2 ~ with gaps of 20 ms is still Ins.
    RunCases({
        {"lone Esc once its time is up", {{"\033"}}, {KeyEvent{1, 27, kNone}}},
        {"Esc still waiting", {{"\033"}}, {}, kTimeout - 1},
        {"two lone Escs",
         {{"\033"}, {"\033", 50}},
         {KeyEvent{1, 27, kNone}, KeyEvent{1, 27, kNone}}},
        {"Esc Esc in one read", {{"\033\033"}}, {KeyEvent{1, 27, kNone}, KeyEvent{1, 27, kNone}}},
        {"Esc Esc then a letter", {{"\033\033e"}}, {KeyEvent{1, 27, kNone}, KeyEvent{18, 0, kAlt}}},
        {"Esc then a letter just inside the time is Alt",
         {{"\033"}, {"e", kTimeout - 1}},
         {KeyEvent{18, 0, kAlt}}},
        {"Esc then a letter when the time is up is two keys",
         {{"\033"}, {"e", kTimeout}},
         {KeyEvent{1, 27, kNone}, KeyEvent{18, 'e', kNone}}},
        {"Alt+F1 split after the first Esc", {{"\033"}, {"\033OP", 10}}, {KeyEvent{104, 0, kAlt}}},
        {"each byte of a sequence gives it time again",
         {{"\033"}, {"[", 20}, {"2", 20}, {"~", 20}},
         {KeyEvent{82, 0, kNone}}},
        {"the keypad's start, then a late letter",
         {{"\033O"}, {"A", kTimeout + 5}},
         {KeyEvent{24, 0, kAlt | kShift}, KeyEvent{30, 'A', kShift}}},
        {"Esc [ then a late letter",
         {{"\033["}, {"A", kTimeout + 5}},
         {KeyEvent{26, 0, kAlt}, KeyEvent{30, 'A', kShift}}},
    });
}

// The number of unmapped keys follows how far the bytes were valid. A whole character that CP437
// lacks gives one, whatever its length. A good start that is cut short gives one as well: 0xE2
// 0x82 before z is one key and then z. Where the second byte already rules the character out, each
// byte counts for itself, so the surrogate gives three and the value past U+10FFFF four. A start
// whose time is up gives its key at once, and the byte that comes late gives another.
TEST(InputDecoder, DecodesUtf8Characters) {
    constexpr KeyEvent kUnmapped{scan::kUnmappedCharacter, 0, kNone};
    RunCases({
        {"e acute, two bytes, is its CP437 code",
         {{"\xc3\xa9"}},
         {KeyEvent{scan::kNationalKey, 130, kNone}}},
        {"pound sign", {{"\xc2\xa3"}}, {KeyEvent{scan::kNationalKey, 156, kNone}}},
        {"medium shade, three bytes",
         {{"\xe2\x96\x92"}},
         {KeyEvent{scan::kNationalKey, 177, kNone}}},
        // Characters CP437 lacks carry no character code, but still say a key was typed.
        {"euro sign is not in CP437", {{"\xe2\x82\xac"}}, {kUnmapped}},
        {"CJK character", {{"\xe4\xb8\xad"}}, {kUnmapped}},
        {"emoji, four bytes", {{"\xf0\x9f\x98\x80"}}, {kUnmapped}},
        {"a character split across reads",
         {{"\xe2\x96"}, {"\x92", 10}},
         {KeyEvent{scan::kNationalKey, 177, kNone}}},
        {"a stray continuation byte", {{"\x80z"}}, {kUnmapped, KeyEvent{44, 'z', kNone}}},
        {"a byte no UTF-8 holds", {{"\xff"}}, {kUnmapped}},
        {"an overlong slash is two broken bytes", {{"\xc0\xaf"}}, {kUnmapped, kUnmapped}},
        {"a surrogate is no character", {{"\xed\xa0\x80"}}, {kUnmapped, kUnmapped, kUnmapped}},
        {"past U+10FFFF", {{"\xf4\x90\x80\x80"}}, {kUnmapped, kUnmapped, kUnmapped, kUnmapped}},
        {"a character cut short by a letter keeps the letter",
         {{"\xe2\x82z"}},
         {kUnmapped, KeyEvent{44, 'z', kNone}}},
        {"a character cut short by a key keeps the key",
         {{"\xc3\033OA"}},
         {kUnmapped, KeyEvent{72, 0, kNone}}},
        {"an unfinished character once its time is up", {{"\xf0\x9f\x98"}}, {kUnmapped}},
        {"an unfinished character still waiting", {{"\xf0\x9f\x98"}}, {}, kTimeout - 1},
        {"the rest of a character after its time is broken",
         {{"\xc3"}, {"\xa9", kTimeout + 5}},
         {kUnmapped, kUnmapped}},
        {"Esc then a character without an Alt form",
         {{"\033\xc3\xa9"}},
         {KeyEvent{1, 27, kNone}, KeyEvent{scan::kNationalKey, 130, kNone}}},
    });
}

// In the lists below the action is followed by the button that changed, the buttons held
// afterwards, row, column and shift flags. A move or a wheel step changes no button, so its second
// field is 0.
constexpr auto kPress = MouseAction::Press;
constexpr auto kRelease = MouseAction::Release;
constexpr auto kMove = MouseAction::Move;
constexpr auto kWheelUp = MouseAction::WheelUp;
constexpr auto kWheelDown = MouseAction::WheelDown;

// An X10 report: button code, 0-based row and column, each sent as a byte offset by 32 from
// the 1-based value.
std::string X10(int code, int row, int column) {
    // The column goes out before the row, the other way round from the arguments. X10(0, 3, 10)
    // sends 32, 43 and 36, a space, + and $, the same bytes that the split case below writes by
    // hand. 222 is the last cell that fits, as 33 + 222 = 255.
    return std::string("\033[M") + char(32 + code) + char(33 + column) + char(33 + row);
}

// The button code is a sum: 4 is Shift, 8 Alt, 16 Ctrl, 32 motion and 64 the wheel, so 20 is a
// left press with Ctrl and Shift. An X10 release is code 3 and names no button, so the decoder has
// to fill in the one it knows to be held. SGR names it and ends in m: releasing button 2 leaves
// the left one held.
TEST(InputDecoder, ParsesMouseReports) {
    // Cells are counted from 1 in SGR, column first, so 11;4 is row 3, column 10. A column of
    // 65535 is still taken and 65536 is not. In the X10 case past the count, the column byte is a
    // space, 32 - 33 = -1, so the report is dropped with all three of its bytes and only a is
    // typed. In the case with a bad field the a is missing because it is the final byte that ends
    // the second sequence.
    RunCases({
        {"X10 press and release",
         {{X10(0, 3, 10)}, {X10(3, 3, 10)}},
         {MouseEvent{kPress, kButtonLeft, kButtonLeft, 3, 10, 0},
          MouseEvent{kRelease, kButtonLeft, 0, 3, 10, 0}}},
        {"X10 middle and right buttons",
         {{X10(1, 0, 0) + X10(2, 0, 1)}},
         {MouseEvent{kPress, kButtonMiddle, kButtonMiddle, 0, 0, 0},
          MouseEvent{kPress, kButtonRight, kButtonMiddle | kButtonRight, 0, 1, 0}}},
        {"X10 drag",
         {{X10(0, 1, 1) + X10(32, 2, 3) + X10(3, 4, 5)}},
         {MouseEvent{kPress, kButtonLeft, kButtonLeft, 1, 1, 0},
          MouseEvent{kMove, 0, kButtonLeft, 2, 3, 0},
          MouseEvent{kRelease, kButtonLeft, 0, 4, 5, 0}}},
        {"X10 motion without a button", {{X10(35, 7, 8)}}, {MouseEvent{kMove, 0, 0, 7, 8, 0}}},
        {"X10 wheel",
         {{X10(64, 2, 2) + X10(65, 3, 4)}},
         {MouseEvent{kWheelUp, 0, 0, 2, 2, 0}, MouseEvent{kWheelDown, 0, 0, 3, 4, 0}}},
        {"X10 modifiers",
         {{X10(4, 0, 0) + X10(8 + 16 + 3, 0, 0)}},
         {MouseEvent{kPress, kButtonLeft, kButtonLeft, 0, 0, kShift},
          MouseEvent{kRelease, kButtonLeft, 0, 0, 0, kAlt | kCtrl}}},
        {"X10's last cell",
         {{X10(0, 222, 222)}},
         {MouseEvent{kPress, kButtonLeft, kButtonLeft, 222, 222, 0}}},
        {"X10 cell past what it can count is dropped",
         {{"\033[M  !a"}},
         {KeyEvent{30, 'a', kNone}}},
        {"X10 report split inside its bytes",
         {{"\033[M"}, {" ", 5}, {"+$", 5}},
         {MouseEvent{kPress, kButtonLeft, kButtonLeft, 3, 10, 0}}},
        {"X10 report cut off by its time gives nothing", {{"\033[M !"}}, {}},
        {"SGR press and release",
         {{"\033[<0;11;4M"}, {"\033[<0;11;4m"}},
         {MouseEvent{kPress, kButtonLeft, kButtonLeft, 3, 10, 0},
          MouseEvent{kRelease, kButtonLeft, 0, 3, 10, 0}}},
        {"SGR right button release names it",
         {{"\033[<0;1;1M\033[<2;1;1M\033[<2;1;1m"}},
         {MouseEvent{kPress, kButtonLeft, kButtonLeft, 0, 0, 0},
          MouseEvent{kPress, kButtonRight, kButtonLeft | kButtonRight, 0, 0, 0},
          MouseEvent{kRelease, kButtonRight, kButtonLeft, 0, 0, 0}}},
        {"SGR drag and motion",
         {{"\033[<0;2;2M\033[<32;4;3M\033[<0;5;4m\033[<35;6;5M"}},
         {MouseEvent{kPress, kButtonLeft, kButtonLeft, 1, 1, 0},
          MouseEvent{kMove, 0, kButtonLeft, 2, 3, 0}, MouseEvent{kRelease, kButtonLeft, 0, 3, 4, 0},
          MouseEvent{kMove, 0, 0, 4, 5, 0}}},
        {"SGR wheel",
         {{"\033[<64;5;6M\033[<65;5;6M"}},
         {MouseEvent{kWheelUp, 0, 0, 5, 4, 0}, MouseEvent{kWheelDown, 0, 0, 5, 4, 0}}},
        {"SGR modifiers",
         {{"\033[<20;1;1M"}},
         {MouseEvent{kPress, kButtonLeft, kButtonLeft, 0, 0, kCtrl | kShift}}},
        {"SGR cells past 223",
         {{"\033[<0;300;100M"}},
         {MouseEvent{kPress, kButtonLeft, kButtonLeft, 99, 299, 0}}},
        {"SGR report split at every field",
         {{"\033[<"}, {"0;", 5}, {"11", 5}, {";4", 5}, {"M", 5}},
         {MouseEvent{kPress, kButtonLeft, kButtonLeft, 3, 10, 0}}},
        {"SGR report missing a field is dropped", {{"\033[<0;1Mx"}}, {KeyEvent{45, 'x', kNone}}},
        {"SGR report with a bad field is dropped", {{"\033[<0;;1M\033[<a"}}, {}},
        // Numbers past any terminal's, or signed, give nothing and overflow nothing.
        {"SGR report with the smallest int",
         {{"\033[<0;-2147483648;1Mx"}},
         {KeyEvent{45, 'x', kNone}}},
        {"SGR report with a negative button", {{"\033[<-1;1;1M"}}, {}},
        {"SGR report past int", {{"\033[<0;1;99999999999M\033[<0;2147483648;1M"}}, {}},
        {"SGR report past any screen", {{"\033[<0;65536;1M"}}, {}},
        {"SGR report at the largest cell",
         {{"\033[<0;65535;65535M"}},
         {MouseEvent{kPress, kButtonLeft, kButtonLeft, 65534, 65534, 0}}},
        {"SGR report of huge motion",
         {{"\033[<35;1;1M\033[<35;65535;65535M\033[<35;1;1M"}},
         {MouseEvent{kMove, 0, 0, 0, 0, 0}, MouseEvent{kMove, 0, 0, 65534, 65534, 0},
          MouseEvent{kMove, 0, 0, 0, 0, 0}}},
        {"mouse and keys keep their order",
         {{"a\033[<0;1;1Mb"}},
         {KeyEvent{30, 'a', kNone}, MouseEvent{kPress, kButtonLeft, kButtonLeft, 0, 0, 0},
          KeyEvent{48, 'b', kNone}}},
    });
}

// Once the buttons are forgotten, the motion report must show none held, and the left button's
// release, which no longer matches a held one, gives no event at all. The list with the single
// move checks both.
TEST(InputDecoder, ForgetsHeldButtons) {
    InputDecoder decoder(FallbackKeySequences());
    // Only the state this press leaves behind matters, so its event is not looked at.
    decoder.Feed("\033[<0;1;1M", 0);
    decoder.ForgetMouseButtons();
    EXPECT_EQ(decoder.Feed("\033[<35;2;2M\033[<0;2;2m", 1),
              (std::vector<InputEvent>{MouseEvent{kMove, 0, 0, 1, 1, 0}}));
}

// The deadline is the time of the last byte plus the delay, and there is none while nothing waits.
// A caller can sleep until then and call Expire.
TEST(InputDecoder, SaysWhenWhatWaitsIsSettled) {
    InputDecoder decoder(FallbackKeySequences());
    EXPECT_EQ(decoder.Deadline(), std::nullopt);
    EXPECT_TRUE(decoder.Feed("\033[", 100).empty());
    EXPECT_EQ(decoder.Deadline(), 100 + kTimeout);
    // The new byte moves the deadline from 100 + kTimeout to 110 + kTimeout.
    EXPECT_TRUE(decoder.Feed("1", 110).empty());
    EXPECT_EQ(decoder.Deadline(), 110 + kTimeout);
    // One millisecond early the sequence must go on waiting; no event shows that it does, so the
    // next lines matter too. Expire at the deadline itself settles it.
    EXPECT_TRUE(decoder.Expire(110 + kTimeout - 1).empty());
    EXPECT_TRUE(decoder.Expire(110 + kTimeout).empty());  // dropped, nothing left waiting
    EXPECT_EQ(decoder.Deadline(), std::nullopt);
    // Had anything of ESC [ 1 been left behind, the x would have ended that sequence and vanished
    // with it.
    EXPECT_EQ(decoder.Feed("x", 200), (std::vector<InputEvent>{KeyEvent{45, 'x', kNone}}));
    EXPECT_EQ(decoder.Deadline(), std::nullopt);
}

// Every sequence of the fallbacks and the fixture's terminal, a mouse report of each kind and
// the longest UTF-8 character give the same events whole, split at any byte, and byte by byte.
TEST(InputDecoder, DecodesTheSameWhereverAReadSplits) {
    // The two that start with Esc Esc are the delicate ones: split after the first Esc, they must
    // not give a lone Esc but wait on for Alt+F1 and Alt+F10.
    std::vector<std::string> inputs = {X10(32, 5, 6), "\033[<0;300;100M", "\xe2\x96\x92",
                                       "\033\033OP", "\033\033[21~"};
    for (const KeySequence& s : TerminalSequences()) {
        inputs.push_back(s.bytes);
    }
    for (const std::string& input : inputs) {
        // Printed with its control bytes escaped, since a raw sequence in the test's output would
        // act on the terminal that shows it.
        SCOPED_TRACE(testing::PrintToString(input));
        InputDecoder whole(TerminalSequences());
        const std::vector<InputEvent> expected = Decode(whole, {{input}}, 1000);
        // Without this an input that gives nothing would pass, as every split of it would give
        // nothing too.
        ASSERT_FALSE(expected.empty());
        // Both parts hold at least one byte. An input of a single byte, such as DEL, skips this
        // loop and is checked only by the run below.
        for (std::size_t at = 1; at < input.size(); ++at) {
            InputDecoder split(TerminalSequences());
            // The second part comes at the last millisecond that still belongs to the first. Each
            // split has a decoder of its own, so a mouse button pressed in one does not count as
            // held in the next.
            EXPECT_EQ(
                Decode(split, {{input.substr(0, at)}, {input.substr(at), kTimeout - 1}}, 1000),
                expected)
                << "split at " << at;
        }
        std::vector<Read> bytes;
        for (char c : input) {
            // Every byte uses up nearly the whole delay, which works only because each one starts
            // the wait anew: the SGR report has 13 bytes and takes 12 such gaps, far more than one
            // delay.
            bytes.push_back({std::string(1, c), kTimeout - 1});
        }
        InputDecoder byByte(TerminalSequences());
        EXPECT_EQ(Decode(byByte, bytes, 1000), expected);
    }
}

// Each fallback sequence is one key, and the one the first of its equals names.
TEST(InputDecoder, DecodesEveryFallbackSequenceWhole) {
    const auto& fallbacks = FallbackKeySequences();
    for (std::size_t i = 0; i < fallbacks.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(fallbacks[i].bytes));
        KeyEvent expected = fallbacks[i].key;
        // The table may hold the same bytes twice, and then the decoder goes by the earlier entry.
        // Looking only below i and stopping at the first match finds that one; without a match the
        // entry's own key stays expected.
        for (std::size_t j = 0; j < i; ++j) {
            if (fallbacks[j].bytes == fallbacks[i].bytes) {
                expected = fallbacks[j].key;
                break;
            }
        }
        // Given the fallbacks alone, because the fixture's own entries would override some of
        // them, as they do for ESC [ 1 ~.
        InputDecoder decoder(fallbacks);
        EXPECT_EQ(Decode(decoder, {{fallbacks[i].bytes}}, 1000),
                  (std::vector<InputEvent>{expected}));
    }
}

// Gives the first entry with that name, or null when the table has none. The pointer leads into
// the table that CapabilityKeys gives, so it holds only as long as that does.
const KeyEvent* KeyOfCapability(const char* name) {
    for (const CapabilityKey& key : CapabilityKeys()) {
        // Compared by content, as == on two C strings would compare their addresses.
        if (std::strcmp(key.capability, name) == 0) {
            return &key.key;
        }
    }
    return nullptr;
}

// Function keys are numbered on in twelves: kf1 to kf12 plain, from kf13 with Shift, from kf25
// with Ctrl, from kf49 with Alt. So kf34 is 24 + 10, Ctrl+F10, which is 94 + 9 = 103. A digit at
// the end of a name like kLFT5 is the modifier number of the sequences, 3 for Alt and 5 for Ctrl.
TEST(CapabilityKeys, NameThePcKeyOfEachTerminfoKey) {
    struct Expected {
        const char* capability;
        KeyEvent key;
    };
    // Several names may lead to one key: khome, kfnd and ka1 are all Home.
    const Expected cases[] = {
        {"kcuu1", {72, 0, kNone}},   {"kcud1", {80, 0, kNone}},  {"kcub1", {75, 0, kNone}},
        {"kcuf1", {77, 0, kNone}},   {"khome", {71, 0, kNone}},  {"kfnd", {71, 0, kNone}},
        {"ka1", {71, 0, kNone}},     {"kend", {79, 0, kNone}},   {"kslt", {79, 0, kNone}},
        {"kc1", {79, 0, kNone}},     {"kpp", {73, 0, kNone}},    {"ka3", {73, 0, kNone}},
        {"knp", {81, 0, kNone}},     {"kc3", {81, 0, kNone}},    {"kb2", {76, 0, kNone}},
        {"kich1", {82, 0, kNone}},   {"kdch1", {83, 0, kNone}},  {"kbs", {14, 8, kNone}},
        {"kent", {28, 13, kNone}},   {"kcbt", {15, 0, kShift}},  {"kri", {72, 0, kShift}},
        {"kind", {80, 0, kShift}},   {"kUP", {72, 0, kShift}},   {"kDN", {80, 0, kShift}},
        {"kLFT", {75, 0, kShift}},   {"kRIT", {77, 0, kShift}},  {"kHOM", {71, 0, kShift}},
        {"kEND", {79, 0, kShift}},   {"kPRV", {73, 0, kShift}},  {"kNXT", {81, 0, kShift}},
        {"kIC", {82, 0, kShift}},    {"kDC", {83, 0, kShift}},   {"kf1", {59, 0, kNone}},
        {"kf10", {68, 0, kNone}},    {"kf11", {133, 0, kNone}},  {"kf12", {134, 0, kNone}},
        {"kf13", {84, 0, kShift}},   {"kf22", {93, 0, kShift}},  {"kf24", {136, 0, kShift}},
        {"kf25", {94, 0, kCtrl}},    {"kf34", {103, 0, kCtrl}},  {"kf35", {137, 0, kCtrl}},
        {"kf49", {104, 0, kAlt}},    {"kf52", {107, 0, kAlt}},   {"kf60", {140, 0, kAlt}},
        {"kLFT5", {115, 0, kCtrl}},  {"kRIT5", {116, 0, kCtrl}}, {"kEND5", {117, 0, kCtrl}},
        {"kPRV5", {132, 0, kCtrl}},  {"kNXT5", {118, 0, kCtrl}}, {"kHOM5", {119, 0, kCtrl}},
        {"kUP3", {152, 0, kAlt}},    {"kDC3", {163, 0, kAlt}},   {"kpADD", {13, '+', kShift}},
        {"kpZRO", {11, '0', kNone}},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.capability);
        const KeyEvent* key = KeyOfCapability(c.capability);
        // Has to stop the test here, since the next line reads through the pointer.
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(*key, c.key);
    }
    // Ctrl+Shift and Alt+Shift F-keys are no keys of ours: their sequences are dropped.
    for (const char* absent : {"kf0", "kf37", "kf48", "kf61", "kLFT6", "kmous"}) {
        // kf37 and kf48 are the ends of the Ctrl+Shift twelve, kf61 is the first number after
        // Alt's, and the 6 of kLFT6 is Ctrl+Shift as well.
        EXPECT_EQ(KeyOfCapability(absent), nullptr) << absent;
    }
}

}  // namespace
}  // namespace tallimo
