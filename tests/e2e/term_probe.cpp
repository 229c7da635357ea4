// A small program for the end-to-end tests of the terminal backend. It draws what a test
// asks for and shows every decoded input on the screen, so a test in a real terminal can
// read back what the backend made of it.
//
//   term_probe keys                  report each key and mouse event (nothing else happens)
//   term_probe pointer               poll as the calendar does: keys, and the pointer and
//                                    buttons whenever they change; "m" moves the pointer to
//                                    10,10, "l" limits it to rows 5-15, columns 5-30
//   term_probe colours               the 128 colour combinations, and a blinking row
//   term_probe glyphs                all 256 CP437 bytes, 32 to a row
//   term_probe escape                terminal control bytes drawn as cells on a full pattern
//   term_probe cells R:C:BYTE:ATTR.. the given cells (decimal numbers)
//   term_probe child DIR PROG ARGS.. Enter runs PROG in DIR and shows how it ended
//
// In every mode but keys: "x" changes one cell, "k" hands text to the clipboard, "b" rings
// the bell, "t" plays a half-second tone (only the bell where no tone can sound), "s" a
// half-second silent one, "u"/"B"/"h" show the cursor as underline or block
// or hide it, "e" ends with a message; "E" throws an error, "X" calls exit(4), "T" calls
// std::terminate. Ctrl+X ends every mode with the message "PROBE ENDED".

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/platform.h"
#include "platform/program_exit.h"
#include "platform/terminal/run_with_terminal.h"

namespace tallimo {
namespace {

constexpr KeyEvent kQuitKey{45, 24, kShiftCtrl};  // Ctrl+X
constexpr int kLogTop = 13;
constexpr int kLogBottom = 22;
constexpr int kReportRow = 24;

struct Probe {
    Platform& platform;
    std::string mode;
    std::vector<std::string> arguments;
    int eventCount = 0;
    std::deque<std::string> log;
};

std::string Number(int value) {
    return std::to_string(value);
}

std::string DateTime(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    return text;
}

void ShowLine(Probe& probe, int row, const std::string& text, unsigned char attribute = 0x07) {
    TextScreen& screen = probe.platform.Screen();
    std::string padded = text;
    padded.resize(TextScreen::kColumns, ' ');
    screen.PutText(row, 0, padded, attribute);
}

void Report(Probe& probe, const std::string& text) {
    ++probe.eventCount;
    const std::string line = text + " #" + Number(probe.eventCount);
    probe.log.push_back(line);
    while (probe.log.size() > static_cast<std::size_t>(kLogBottom - kLogTop + 1)) {
        probe.log.pop_front();
    }
    for (int row = kLogTop; row <= kLogBottom; ++row) {
        const std::size_t index = static_cast<std::size_t>(row - kLogTop);
        ShowLine(probe, row, index < probe.log.size() ? probe.log[index] : "");
    }
    ShowLine(probe, kReportRow, line);
}

std::string Describe(const KeyEvent& key) {
    return "KEY scan=" + Number(key.scan) + " ascii=" + Number(key.ascii) +
           " shift=" + Number(key.shift);
}

std::string Describe(const MouseEvent& event) {
    const char* action = event.action == MouseAction::Press       ? "press"
                         : event.action == MouseAction::Release   ? "release"
                         : event.action == MouseAction::WheelUp   ? "wheel-up"
                         : event.action == MouseAction::WheelDown ? "wheel-down"
                                                                  : "move";
    return std::string("MOUSE ") + action + " button=" + Number(event.button) +
           " held=" + Number(event.buttons) + " cell=" + Number(event.row) + "," +
           Number(event.column);
}

std::string Describe(const MouseState& pointer) {
    return "POINTER held=" + Number(pointer.buttons) + " at=" + Number(pointer.row) + "," +
           Number(pointer.column);
}

void DrawColours(Probe& probe) {
    TextScreen& screen = probe.platform.Screen();
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < 16; ++foreground) {
            const auto attribute = static_cast<unsigned char>(background * 16 + foreground);
            screen.Put(2 + background, 4 + foreground * 3, 'X', attribute);
        }
    }
    for (int foreground = 0; foreground < 16; ++foreground) {
        screen.Put(11, 4 + foreground * 3, 'B',
                   static_cast<unsigned char>(0x80 | 0x10 | foreground));
    }
}

void DrawGlyphs(Probe& probe) {
    TextScreen& screen = probe.platform.Screen();
    for (int byte = 0; byte < 256; ++byte) {
        screen.Put(2 + byte / 32, 8 + byte % 32, static_cast<unsigned char>(byte), 0x07);
    }
}

void DrawEscape(Probe& probe) {
    TextScreen& screen = probe.platform.Screen();
    for (int row = 1; row < kLogTop; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            screen.Put(row, column, static_cast<unsigned char>('a' + (row + column) % 26), 0x1E);
        }
    }
    screen.PutText(4, 10, "\x1b[2J", 0x1E);
    screen.PutText(5, 10, "\x1b]52;c;SU5KRUNURUQ=\x07", 0x1E);
    screen.PutText(6, 10,
                   "\x07\x07\x1b[?1049l\x1b"
                   "c",
                   0x1E);
}

bool DrawCells(Probe& probe) {
    for (const std::string& spec : probe.arguments) {
        int row = 0, column = 0, byte = 0, attribute = 0;
        if (std::sscanf(spec.c_str(), "%d:%d:%d:%d", &row, &column, &byte, &attribute) != 4) {
            return false;
        }
        probe.platform.Screen().Put(row, column, static_cast<unsigned char>(byte),
                                    static_cast<unsigned char>(attribute));
    }
    return true;
}

void RunChildProgram(Probe& probe) {
    // An inheritable descriptor the child must not see, above the low numbers the backend
    // reuses on its own.
    constexpr int kStrayDescriptor = 20;
    const int opened = open("/dev/null", O_RDONLY);
    const int stray = opened >= 0 ? dup2(opened, kStrayDescriptor) : -1;
    if (opened >= 0) {
        close(opened);
    }
    const std::string directory = probe.arguments.at(0);
    const std::string program = probe.arguments.at(1);
    const std::vector<std::string> childArguments(probe.arguments.begin() + 2,
                                                  probe.arguments.end());
    const ChildResult result = probe.platform.RunChild(program, childArguments, directory);
    if (stray >= 0) {
        close(stray);
    }
    Report(probe, "CHILD started=" + Number(result.started) + " status=" +
                      Number(result.exitStatus) + (result.error.empty() ? "" : " " + result.error));
}

bool Action(Probe& probe, const KeyEvent& key) {
    TextScreen& screen = probe.platform.Screen();
    switch (key.ascii) {
        case 'x': {
            const Cell cell = screen.At(1, 40);
            screen.Put(1, 40, cell.character == 'Q' ? 'R' : 'Q', 0x07);
            return true;
        }
        case 'k':
            probe.platform.SetTerminalClipboard(
                "Tallimo \x81"
                "ber 1\xF8");
            Report(probe, "CLIPBOARD SENT");
            return true;
        case 'b':
            probe.platform.Bell();
            Report(probe, "BELL RUNG");
            return true;
        case 'u':
        case 'B':
            screen.SetCursorShape(key.ascii == 'B' ? CursorShape::Block : CursorShape::Underline);
            screen.SetCursorVisible(true);
            screen.Locate(7, 33);
            Report(probe, key.ascii == 'B' ? "CURSOR BLOCK" : "CURSOR UNDERLINE");
            return true;
        case 'h':
            screen.SetCursorVisible(false);
            Report(probe, "CURSOR HIDDEN");
            return true;
        case 't':
        case 's':
            // 10 Hz is below what the PC timer could play: a silent pause of the tone's length.
            probe.platform.Tone(key.ascii == 's' ? 10 : 440, 9.1);
            Report(probe, key.ascii == 's' ? "TONE SILENT DONE" : "TONE DONE");
            return true;
        case 'E':
            throw std::runtime_error("probe failure");
        case 'X':
            std::exit(4);
        case 'T':
            std::terminate();
        case 'e':
            throw ProgramExit{3,
                              "PROBE SAYS \x81"
                              "ber \x9C"
                              " 5\r\nSECOND LINE\r\n"};
        case '\r':
            if (probe.mode == "child") {
                RunChildProgram(probe);
                return true;
            }
            return false;
        default:
            return false;
    }
}

void PollPointer(Probe& probe) {
    Platform& platform = probe.platform;
    MouseState last = platform.ReadMouse();
    for (;;) {
        platform.WaitForInput();
        if (const std::optional<KeyEvent> key = platform.TakeKey()) {
            if (*key == kQuitKey) {
                throw ProgramExit{0, "PROBE ENDED"};
            }
            if (key->ascii == 'm') {
                platform.MovePointer(10, 10);
            } else if (key->ascii == 'l') {
                platform.LimitPointer(5, 5, 15, 30);
            } else {
                Report(probe, Describe(*key));
            }
        }
        const MouseState now = platform.ReadMouse();
        if (now != last) {
            Report(probe, Describe(now));
            last = now;
        }
    }
}

void Run(Probe& probe) {
    Platform& platform = probe.platform;
    platform.Screen().Clear();
    bool drawn = true;
    if (probe.mode == "colours") {
        DrawColours(probe);
    } else if (probe.mode == "glyphs") {
        DrawGlyphs(probe);
    } else if (probe.mode == "escape") {
        DrawEscape(probe);
    } else if (probe.mode == "cells") {
        drawn = DrawCells(probe);
    } else if (probe.mode == "child") {
        drawn = probe.arguments.size() >= 2;
        platform.Screen().PutText(3, 5, "PARENT SCREEN \xC9\xCD\xCD\xBB", 0x4F);
    } else if (probe.mode != "keys" && probe.mode != "pointer") {
        drawn = false;
    }
    if (!drawn) {
        throw ProgramExit{2,
                          "usage: term_probe keys|pointer|colours|glyphs|escape|cells SPEC..|child "
                          "DIR PROG ARGS.."};
    }
    ShowLine(probe, 0,
             "PROBE " + probe.mode + " READY pid=" + Number(static_cast<int>(getpid())) +
                 " mouse=" + Number(platform.MousePresent()) +
                 " mono=" + Number(platform.Monochrome()) + " now=" + DateTime(platform.Now()));
    if (probe.mode == "pointer") {
        PollPointer(probe);
    }
    for (;;) {
        const std::optional<InputEvent> event = platform.NextEvent();
        if (!event) {
            continue;
        }
        if (const auto* key = std::get_if<KeyEvent>(&*event)) {
            if (*key == kQuitKey) {
                throw ProgramExit{0, "PROBE ENDED"};
            }
            if (probe.mode != "keys" && Action(probe, *key)) {
                continue;
            }
            Report(probe, Describe(*key));
        } else {
            const auto& mouse = std::get<MouseEvent>(*event);
            Report(probe, Describe(mouse));
        }
    }
}

}  // namespace
}  // namespace tallimo

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string mode = arguments.empty() ? "keys" : arguments.front();
    if (!arguments.empty()) {
        arguments.erase(arguments.begin());
    }
    return tallimo::RunWithTerminal([&](tallimo::Platform& platform) {
        tallimo::Probe probe{platform, mode, arguments, 0, {}};
        tallimo::Run(probe);
    });
}
