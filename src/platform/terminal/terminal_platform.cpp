#include "platform/terminal/terminal_platform.h"

// The library's macros (timeout, clear, erase ...) stay out of our code.
#define NCURSES_NOMACROS
#include <curses.h>

#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <stdexcept>
#include <thread>

#include "platform/key_pause.h"
#include "platform/program_exit.h"
#include "platform/terminal/clipboard.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/mouse_tracker.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/speaker.h"
#include "platform/terminal/terminal_restore.h"
#include "platform/today_override.h"

namespace tallimo {
namespace {

constexpr char kMotionOn[] = "\033[?1003h";
constexpr char kSgrMouseOn[] = "\033[?1006h";
constexpr char kMouseOff[] = "\033[?1006l\033[?1003l\033[?1002l\033[?1000l";
constexpr int kEscapeDelayMilliseconds = 25;
// A terminal bell for every refused key of a fast typist is noise; keep them apart.
constexpr auto kBellSpacing = std::chrono::milliseconds(250);
// Programs run from the speaker's frequencies: the PC timer's input clock.
constexpr int kPitClockHz = 1193180;
constexpr int kLowestFrequencyHz = kPitClockHz / 0xFFFF + 1;

std::int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool EnvironmentSays(const char* name, const char* value) {
    const char* set = std::getenv(name);
    return set != nullptr && strcasecmp(set, value) == 0;
}

bool EnvironmentSet(const char* name) {
    const char* set = std::getenv(name);
    return set != nullptr && *set != '\0';
}

std::string Capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return value;
}

void SetUpLocale() {
    // Only the character set matters to the library's wide characters; loading every
    // category costs a dozen file reads at each start, and a user's number format must not
    // reach the files' number texts.
    std::setlocale(LC_CTYPE, "");
    const char* codeSet = nl_langinfo(CODESET);
    if (codeSet == nullptr || std::strcmp(codeSet, "UTF-8") != 0) {
        // Without a UTF-8 character set the library draws box characters as blanks.
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

struct TerminalPlatform::State {
    SCREEN* terminal = nullptr;
    int outputFd = STDOUT_FILENO;
    int inputFd = STDIN_FILENO;
    termios originalModes{};
    TextScreen screen;
    std::unique_ptr<Presenter> presenter;
    std::unique_ptr<KeyDecoder> decoder;
    ColourMode colourMode = ColourMode::Monochrome;
    bool monochrome = true;
    bool mouseEnabled = false;
    bool sgrMouse = false;
    MouseTracker mouseTracker;
    VirtualPointer pointer;
    bool pointerVisible = false;
    std::deque<InputEvent> queue;
    std::uint8_t shift = 0;
    std::chrono::steady_clock::time_point lastBell{};
    SoundCardSpeaker speaker;
    std::optional<DayOfYear> today;  // TALLIMO_TODAY
    bool released = false;

    void Raw(std::string_view bytes) {
        std::fflush(stdout);
        WriteAll(outputFd, bytes);
    }
    std::string ResetBytes() const {
        std::string bytes = kMouseOff;
        bytes += Capability("Se");
        bytes += Capability("sgr0");
        bytes += Capability("cnorm");
        bytes += Capability("rmkx");
        bytes += Capability("rmcup");
        return bytes;
    }
    void MouseReportingOn() {
        if (!mouseEnabled) {
            return;
        }
        // Sent with the next frame rather than in a write of its own.
        presenter->SendWithNextFrame(sgrMouse ? std::string(kMotionOn) + kSgrMouseOn
                                              : std::string(kMotionOn));
    }
    KeyCodeTable BuildKeyCodes();
    bool ReadOne(int waitMilliseconds);
    void Drain();
    void Pump(int timeoutMilliseconds);
    bool InputGone() const;
    void Push(const std::vector<KeyEvent>& keys) {
        for (const KeyEvent& key : keys) {
            Queue(key);
        }
    }
    void Queue(const InputEvent& event) {
        if (presenter->TerminalTooSmall() && !ReachesHiddenScreen(event)) {
            return;
        }
        queue.push_back(event);
    }
    void Repaint() {
        presenter->Invalidate();
        presenter->Present(screen);
    }
    // The library draws nothing itself, but it must have sent its own set-up (after a start,
    // a resize or a child) and must not find its screen touched, or its next key read would
    // draw that blank screen over ours.
    void SyncLibrary() {
        wnoutrefresh(stdscr);
        doupdate();
        int rows = 0;
        int columns = 0;
        getmaxyx(stdscr, rows, columns);
        presenter->SetTerminalSize(rows, columns);
    }
    // Leaves the terminal's colours and cursor as a shell expects them.
    void PlainTerminal() { Raw(WithoutPadding(Capability("sgr0") + Capability("cnorm"))); }
    void RingBell() {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastBell < kBellSpacing) {
            return;
        }
        lastBell = now;
        beep();
    }
};

KeyCodeTable TerminalPlatform::State::BuildKeyCodes() {
    KeyCodeTable table = StandardKeyCodes();
    // Codes for keys the library knows only by name; our own from here on.
    int nextOwnCode = KEY_MAX + 0x400;
    for (const NamedKey& named : NamedKeys()) {
        int code = 0;
        if (named.terminfoName != nullptr) {
            const std::string sequence = Capability(named.terminfoName);
            if (!sequence.empty()) {
                code = key_defined(sequence.c_str());
            }
        }
        if (code <= 0) {
            code = key_defined(named.xtermSequence);
        }
        if (code <= 0) {
            code = nextOwnCode++;
            define_key(named.xtermSequence, code);
        }
        table.emplace(code, named.key);  // a code the table knows keeps its meaning
    }
    return table;
}

bool TerminalPlatform::State::ReadOne(int waitMilliseconds) {
    wtimeout(stdscr, waitMilliseconds);
    wint_t value = 0;
    const int result = wget_wch(stdscr, &value);
    if (result == ERR) {
        return false;
    }
    const std::int64_t now = SteadyMilliseconds();
    if (result == KEY_CODE_YES && value == KEY_RESIZE) {
        SyncLibrary();
        Repaint();
        return true;
    }
    if (result == KEY_CODE_YES && value == KEY_MOUSE) {
        MEVENT event{};
        if (getmouse(&event) == OK) {
            for (const MouseEvent& e : mouseTracker.Translate(event.bstate, event.y, event.x)) {
                Queue(e);
            }
        }
        return true;
    }
    const TerminalInput input = result == KEY_CODE_YES
                                    ? TerminalInput::KeyCode(static_cast<int>(value))
                                    : TerminalInput::Character(static_cast<char32_t>(value));
    Push(decoder->Feed(input, now));
    return true;
}

void TerminalPlatform::State::Drain() {
    while (ReadOne(0)) {
    }
    while (const auto deadline = decoder->EscapeDeadline()) {
        const int wait =
            static_cast<int>(std::max<std::int64_t>(0, *deadline - SteadyMilliseconds()));
        if (!ReadOne(wait)) {
            Push(decoder->Expire(std::max(*deadline, SteadyMilliseconds())));
        }
    }
}

void TerminalPlatform::State::Pump(int timeoutMilliseconds) {
    if (!queue.empty() || timeoutMilliseconds == 0) {
        Drain();
        return;
    }
    const std::int64_t deadline = SteadyMilliseconds() + timeoutMilliseconds;
    while (queue.empty()) {
        int wait = -1;
        if (timeoutMilliseconds >= 0) {
            wait = static_cast<int>(std::max<std::int64_t>(0, deadline - SteadyMilliseconds()));
        }
        const std::int64_t waitStarted = SteadyMilliseconds();
        if (ReadOne(wait)) {
            Drain();
        } else {
            // A wait that ends early with nothing read may mean the terminal has gone; a
            // program that kept polling it would spin for ever.
            const bool early = wait < 0 || SteadyMilliseconds() - waitStarted + 2 < wait;
            if (early && InputGone()) {
                throw ProgramExit{1, "the terminal has gone away"};
            }
            if (timeoutMilliseconds >= 0) {
                return;
            }
        }
        if (timeoutMilliseconds >= 0 && SteadyMilliseconds() >= deadline) {
            return;
        }
    }
}

bool TerminalPlatform::State::InputGone() const {
    pollfd input{inputFd, POLLIN, 0};
    if (poll(&input, 1, 0) < 0) {
        return errno != EINTR;
    }
    return (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

TerminalPlatform::TerminalPlatform() : state_(std::make_unique<State>()) {
    State& s = *state_;
    // A bad date is reported before the terminal is taken over, so the message stays readable.
    auto today = ParseTodayOverride(std::getenv(kTodayVariable));
    if (!today) {
        throw std::runtime_error(today.Error());
    }
    s.today = *today;
    if (!isatty(s.inputFd) || !isatty(s.outputFd)) {
        throw std::runtime_error("no terminal: standard input and output must be a terminal");
    }
    SetUpLocale();
    tcgetattr(s.inputFd, &s.originalModes);
    const char* type = std::getenv("TERM");
    if (type != nullptr && *type != '\0') {
        s.terminal = newterm(type, stdout, stdin);
        if (s.terminal != nullptr) {
            set_term(s.terminal);
            if (Capability("cup").empty()) {
                // A type that cannot place the cursor (dumb) would show nothing at all.
                endwin();
                delscreen(s.terminal);
                s.terminal = nullptr;
            }
        }
    }
    if (s.terminal == nullptr) {
        s.terminal = newterm("xterm-256color", stdout, stdin);
    }
    if (s.terminal == nullptr) {
        throw std::runtime_error("cannot start the terminal (TERM is not known)");
    }
    set_term(s.terminal);
    ArmTerminalRestore(s.outputFd, s.originalModes, s.ResetBytes());
    try {
        TakeOver();
    } catch (...) {
        // No destructor runs for a half-built object: give the terminal back here.
        Release();
        throw;
    }
}

void TerminalPlatform::TakeOver() {
    State& s = *state_;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(kEscapeDelayMilliseconds);
    leaveok(stdscr, TRUE);

    // The presenter sends its own colour sequences, so the library's colour set-up (its
    // tables, its own colour resets) is skipped: only what the terminal can show is asked.
    const bool noColour = EnvironmentSet("NO_COLOR");
    const int colours = tigetnum("colors");
    const int pairs = tigetnum("pairs");
    s.monochrome = noColour || !has_colors() || colours < 8;
    if (!s.monochrome) {
        s.colourMode = colours >= 16 && pairs > 128 ? ColourMode::Sixteen : ColourMode::Eight;
    }
    s.presenter = std::make_unique<Presenter>(s.colourMode, TerminalStrings::FromTerminal(),
                                              [&s](std::string_view bytes) { s.Raw(bytes); });
    s.decoder = std::make_unique<KeyDecoder>(s.BuildKeyCodes());

    if (!EnvironmentSays("TALLIMO_MOUSE", "off")) {
        mouseinterval(0);
        mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
        s.mouseEnabled = has_mouse();
        s.sgrMouse = Capability("kmous") == "\033[<";
        if (!s.mouseEnabled) {
            mousemask(0, nullptr);
        }
    }
    // The library's own set-up (its mouse set-up among it) goes first.
    s.SyncLibrary();
    s.MouseReportingOn();
    // The first frame is the program's own, not the blank screen it starts from.
    s.presenter->Invalidate();
}

TerminalPlatform::~TerminalPlatform() {
    Release();
}

void TerminalPlatform::Release() {
    State& s = *state_;
    if (s.released) {
        return;
    }
    s.released = true;
    if (s.mouseEnabled) {
        s.Raw(kMouseOff);
    }
    if (s.presenter) {
        s.presenter->ResetCursorShape();
    }
    s.PlainTerminal();
    curs_set(1);
    endwin();
    delscreen(s.terminal);
    s.terminal = nullptr;
    tcsetattr(s.inputFd, TCSAFLUSH, &s.originalModes);
    DisarmTerminalRestore();
}

TextScreen& TerminalPlatform::Screen() {
    return state_->screen;
}

void TerminalPlatform::Present() {
    state_->presenter->Present(state_->screen);
}

std::optional<KeyEvent> TerminalPlatform::PeekKey() {
    State& s = *state_;
    s.Pump(0);
    if (s.queue.empty() || !std::holds_alternative<KeyEvent>(s.queue.front())) {
        return std::nullopt;
    }
    return std::get<KeyEvent>(s.queue.front());
}

std::optional<KeyEvent> TerminalPlatform::TakeKey() {
    std::optional<KeyEvent> key = PeekKey();
    if (key) {
        state_->queue.pop_front();
        state_->shift = key->shift;
    }
    return key;
}

std::uint8_t TerminalPlatform::ShiftFlags() {
    return state_->shift;
}

bool TerminalPlatform::MousePresent() {
    return state_->mouseEnabled;
}

MouseState TerminalPlatform::ReadMouse() {
    State& s = *state_;
    s.Pump(0);
    s.pointer.ClearWheel();
    if (!s.queue.empty() && std::holds_alternative<MouseEvent>(s.queue.front())) {
        const MouseEvent first = std::get<MouseEvent>(s.queue.front());
        s.queue.pop_front();
        s.pointer.Apply(first);
        if (first.action == MouseAction::Move) {
            while (!s.queue.empty() && std::holds_alternative<MouseEvent>(s.queue.front()) &&
                   std::get<MouseEvent>(s.queue.front()).action == MouseAction::Move) {
                s.pointer.Apply(std::get<MouseEvent>(s.queue.front()));
                s.queue.pop_front();
            }
        }
    }
    return s.pointer.State();
}

void TerminalPlatform::MovePointer(int row, int column) {
    state_->pointer.MoveTo(row, column);
}

void TerminalPlatform::LimitPointer(int top, int left, int bottom, int right) {
    state_->pointer.Limit(top, left, bottom, right);
}

void TerminalPlatform::ShowPointer(bool visible) {
    state_->pointerVisible = visible;
}

void TerminalPlatform::WaitForInput(int timeoutMilliseconds) {
    Present();
    state_->Pump(timeoutMilliseconds);
}

std::optional<InputEvent> TerminalPlatform::NextEvent(int timeoutMilliseconds) {
    State& s = *state_;
    Present();
    s.Pump(timeoutMilliseconds);
    if (s.queue.empty()) {
        return std::nullopt;
    }
    InputEvent event = s.queue.front();
    s.queue.pop_front();
    if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
        s.pointer.Apply(*mouse);
    } else {
        s.shift = std::get<KeyEvent>(event).shift;
    }
    return event;
}

void TerminalPlatform::Delay(double ticks) {
    Present();
    if (ticks > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(ticks * kTickSeconds));
    }
}

bool TerminalPlatform::Monochrome() {
    return state_->monochrome;
}

void TerminalPlatform::Tone(int frequencyHz, double ticks) {
    State& s = *state_;
    Present();
    const auto length = std::chrono::round<std::chrono::milliseconds>(
        std::chrono::duration<double, std::milli>(std::max(0.0, ticks) * 1000.0 * kTickSeconds));
    const auto started = std::chrono::steady_clock::now();
    // The PC timer could not go below about 18.2 Hz; lower requests stay silent.
    if (frequencyHz >= kLowestFrequencyHz && length.count() > 0) {
        if (!s.speaker.Play(frequencyHz, static_cast<int>(length.count()))) {
            // The Linux console plays the tone itself; elsewhere only the bell is left.
            const unsigned long period = static_cast<unsigned long>(kPitClockHz / frequencyHz);
            const unsigned long request =
                (static_cast<unsigned long>(length.count()) << 16) | (period & 0xFFFF);
            if (ioctl(s.outputFd, KDMKTONE, request) != 0) {
                s.RingBell();
            }
        }
    }
    // The tone takes its time whatever played it, as the PC speaker's did.
    std::this_thread::sleep_until(started + length);
}

void TerminalPlatform::Bell() {
    state_->RingBell();
}

std::int64_t TerminalPlatform::Milliseconds() {
    return SteadyMilliseconds();
}

LocalDateTime TerminalPlatform::Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    LocalDateTime clock{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour,        local.tm_min,     local.tm_sec};
    if (state_->today) {
        clock.year = state_->today->year;
        clock.month = state_->today->month;
        clock.day = state_->today->day;
    }
    return clock;
}

namespace {

// The line under a failed child's last words, naming it and how it ended.
std::string ChildEndedPrompt(const std::string& program, const ChildResult& ended) {
    const std::string name = program.substr(program.find_last_of('/') + 1);
    std::string how = ended.signal != 0 ? "was ended by signal " + std::to_string(ended.signal)
                                        : "ended with status " + std::to_string(ended.exitStatus);
    return "\r\n" + name + " " + how + ". Press any key to go back. ";
}

}  // namespace

ChildResult TerminalPlatform::RunChild(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::string& workingDirectory) {
    State& s = *state_;
    if (program.empty()) {
        return RunChildProgram(program, arguments, workingDirectory);
    }
    Present();
    if (s.mouseEnabled) {
        s.Raw(kMouseOff);
    }
    s.presenter->ResetCursorShape();
    s.PlainTerminal();
    def_prog_mode();
    endwin();

    const ChildResult result = RunChildProgram(program, arguments, workingDirectory);
    if (result.started && result.exitStatus != 0) {
        // Whatever the child said as it failed would vanish under the repaint.
        PauseForKey(ChildEndedPrompt(program, result));
    }

    reset_prog_mode();
    s.SyncLibrary();
    s.mouseTracker.Reset();
    s.MouseReportingOn();
    s.Repaint();
    return result;
}

void TerminalPlatform::SetTerminalClipboard(std::string_view text) {
    const auto sequence = ClipboardSequence(text, std::getenv(kClipboardVariable));
    if (!sequence) {
        return;
    }
    Present();
    state_->Raw(*sequence);
}

}  // namespace tallimo
