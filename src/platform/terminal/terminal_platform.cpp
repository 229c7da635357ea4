#include "platform/terminal/terminal_platform.h"

#include <linux/kd.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/input_modes.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/speaker.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/terminal_restore.h"
#include "platform/terminal/terminfo.h"
#include "platform/today_override.h"

namespace tallimo {
namespace {

// Button presses and releases (1000) and all motion (1003); 1006 asks for SGR reports.
constexpr char kMouseOn[] = "\033[?1000h\033[?1003h";
constexpr char kSgrMouseOn[] = "\033[?1006h";
constexpr char kMouseOff[] = "\033[?1006l\033[?1003l\033[?1002l\033[?1000l";
constexpr char kSgrMouseCapability[] = "\033[<";
constexpr std::string_view kFallbackType = "xterm-256color";
// A terminal bell for every refused key of a fast typist is noise; keep them apart.
constexpr auto kBellSpacing = std::chrono::milliseconds(250);
// Programs run from the speaker's frequencies: the PC timer's input clock.
constexpr int kPitClockHz = 1193180;
constexpr int kLowestFrequencyHz = kPitClockHz / 0xFFFF + 1;

// What the resize signal's handler can reach: the one piece of process-wide state here.
struct ResizeSignal {
    volatile sig_atomic_t pending = 0;
};
ResizeSignal resizeSignal;

void OnResize(int) {
    resizeSignal.pending = 1;
}

// Job control: a stop request (SIGTSTP) is carried out by the loop, which gives the
// terminal back first; a continue (SIGCONT, after any stop) sets the screen up again.
struct JobSignals {
    volatile sig_atomic_t stop = 0;
    volatile sig_atomic_t continued = 0;
};
JobSignals jobSignals;

void OnStop(int) {
    jobSignals.stop = 1;
}

void OnContinue(int) {
    jobSignals.continued = 1;
}

// The signals the loop handles itself, let in only while it waits for input.
sigset_t LoopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signalNumber : {SIGWINCH, SIGTSTP, SIGCONT}) {
        sigaddset(&signals, signalNumber);
    }
    return signals;
}

// Takes what of `signals` is waiting, so that it does not act a second time.
void SpendWaiting(const sigset_t& signals) {
    const timespec noWait{0, 0};
    while (sigtimedwait(&signals, nullptr, &noWait) > 0) {
    }
}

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

// TERM as a line of text: whatever bytes it holds, none reaches the terminal as a control.
std::string Printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
    return out;
}

// The terminal's description: TERM's; xterm's, said in one line before the screen covers
// it, when TERM is unset or names a type this machine does not describe. A type that cannot
// place the cursor (dumb: an editor's shell buffer, a pipe-like pane) cannot show a screen.
TerminalDescription FindDescription() {
    const char* type = std::getenv("TERM");
    std::string notice;
    if (type == nullptr || *type == '\0') {
        notice = "TERM is not set";
    } else if (auto found = LoadTerminalDescription(type)) {
        if (!found->String("cup")) {
            throw std::runtime_error("the terminal (TERM=" + Printable(type) +
                                     ") cannot place the cursor; run this in a full-screen "
                                     "terminal of at least 80 x 25");
        }
        return std::move(*found);
    } else {
        notice = "TERM=" + Printable(type) + " is unknown here";
    }
    auto fallback = LoadTerminalDescription(kFallbackType);
    if (!fallback) {
        throw std::runtime_error("cannot start the terminal (" + notice + ")");
    }
    WriteAll(STDERR_FILENO, "note: " + notice + "; drawing for xterm-256color.\n");
    return std::move(*fallback);
}

// Direct colour where the description says so (RGB, or tmux's Tc) or the terminal's
// environment does (COLORTERM); 256 colours where it has them.
ColourValues VgaColourValues(const TerminalDescription& description, int colours) {
    const char* colourTerm = std::getenv("COLORTERM");
    const bool direct = description.Flag("RGB") || description.Flag("Tc") ||
                        description.Number("RGB").has_value() ||
                        (colourTerm != nullptr && (std::strcmp(colourTerm, "truecolor") == 0 ||
                                                   std::strcmp(colourTerm, "24bit") == 0));
    if (direct && colours >= 8) {
        return ColourValues::VgaDirect;
    }
    return colours >= 256 ? ColourValues::Vga256 : ColourValues::TerminalPalette;
}

// ESCDELAY, or a delay for a local or an ssh session; eight-bit meta where the locale
// leaves no other meaning to such bytes.
InputSettings InputSettingsFromEnvironment() {
    const bool remote = EnvironmentSet("SSH_CONNECTION") || EnvironmentSet("SSH_TTY");
    return {EscapeDelayMilliseconds(std::getenv("ESCDELAY"), remote),
            LocaleIsAscii(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))};
}

std::vector<KeySequence> KeySequences(const TerminalDescription& description) {
    std::vector<KeySequence> sequences;
    const auto& fallbacks = FallbackKeySequences();
    sequences.reserve(CapabilityKeys().size() + fallbacks.size());
    for (const CapabilityKey& key : CapabilityKeys()) {
        const auto bytes = description.String(key.capability);
        if (bytes && !bytes->empty()) {
            sequences.push_back({std::string(*bytes), key.key});
        }
    }
    sequences.insert(sequences.end(), fallbacks.begin(), fallbacks.end());
    return sequences;
}

}  // namespace

struct TerminalPlatform::State {
    int outputFd = STDOUT_FILENO;
    int inputFd = STDIN_FILENO;
    termios originalModes{};
    termios rawModes{};
    bool modesSet = false;
    sigset_t originalSignalMask{};
    sigset_t waitSignalMask{};  // the original one, which lets the resize signal in
    struct sigaction originalResizeAction {};
    struct sigaction originalStopAction {};
    struct sigaction originalContinueAction {};
    bool jobControl = false;       // SIGTSTP was not ignored: the shell can stop us
    unsigned char suspendKey = 0;  // the terminal's suspend character (Ctrl+Z), or 0
    bool signalsSet = false;
    std::optional<TerminalDescription> description;
    std::string enterBytes;  // alternate screen and keypad mode on
    std::string leaveBytes;  // and off again
    TextScreen screen;
    std::unique_ptr<Presenter> presenter;
    std::unique_ptr<InputDecoder> decoder;  // made at the first input: see Decoder()
    bool screenSetUp = false;         // a frame went out since the start or the last LeaveScreen
    CodeSet codeSet = CodeSet::Utf8;  // the locale's
    bool alternateSet = false;        // lines drawn from the terminal's alternate set
    // The size the terminal was asked to grow to, and the size it had then: given back at
    // the end if the terminal took the request.
    bool askedForRoom = false;
    int roomRows = 0, roomColumns = 0;
    int formerRows = 0, formerColumns = 0;
    int rows = TextScreen::kRows;
    int columns = TextScreen::kColumns;
    ColourMode colourMode = ColourMode::Monochrome;
    bool monochrome = true;
    bool mouseEnabled = false;
    bool sgrMouse = false;
    VirtualPointer pointer;
    bool pointerVisible = false;
    // Each event with the paste it came in (numbered from 1; 0 for one typed).
    struct Queued {
        InputEvent event;
        std::uint32_t paste = 0;
    };
    std::deque<Queued> queue;
    std::uint32_t pastes = 0;       // pastes begun so far
    bool lastPushedPasted = false;  // whether the last event decoded was pasted
    std::uint32_t takenPaste = 0;   // the paste of the key last taken, 0 for a typed one
    std::uint32_t tonedPaste = 0;   // the last paste whose refusal sounded
    std::uint8_t shift = 0;
    std::chrono::steady_clock::time_point lastBell{};
    std::string bell;
    SoundCardSpeaker speaker;
    std::optional<DayOfYear> today;  // TALLIMO_TODAY
    bool released = false;

    // The key table is looked up in the description at the first input rather than before
    // the first frame, which does not need it.
    InputDecoder& Decoder() {
        if (!decoder) {
            InputSettings settings = InputSettingsFromEnvironment();
            settings.codeSet = codeSet;
            decoder = std::make_unique<InputDecoder>(KeySequences(*description), settings);
        }
        return *decoder;
    }
    void Raw(std::string_view bytes) {
        std::fflush(stdout);
        WriteAll(outputFd, bytes);
    }
    std::string Capability(const char* name) const { return description->StringOrEmpty(name); }
    // Each frame's bytes. The first after the start or a child program sets the screen up,
    // and only from then on does an ending give it back.
    void WriteFrame(std::string_view bytes) {
        if (!screenSetUp) {
            screenSetUp = true;
            ArmRestore();
        }
        Raw(bytes);
    }
    // What a signal's end gives back: the screen, and the size if the terminal grew on request.
    void ArmRestore() {
        std::string bytes = ScreenResetBytes(*description, alternateSet);
        if (askedForRoom && rows == roomRows && columns == roomColumns) {
            bytes += ResizeRequest(formerRows, formerColumns);
        }
        ArmTerminalRestore(outputFd, originalModes, bytes);
    }
    // Sent with the next frame rather than in writes of their own.
    void EnterWithNextFrame() {
        std::string bytes = enterBytes;
        if (mouseEnabled) {
            bytes += kMouseOn;
            if (sgrMouse) {
                bytes += kSgrMouseOn;
            }
        }
        presenter->SendWithNextFrame(std::move(bytes));
    }
    // Gives the screen back as a shell expects it: mouse off, plain colours, the cursor
    // shown at the bottom left, keypad mode and the alternate screen off.
    void LeaveScreen() {
        if (!screenSetUp) {
            return;
        }
        if (presenter) {
            presenter->ResetCursorShape();
        }
        std::string bytes = mouseEnabled ? kMouseOff : "";
        bytes += WithoutPadding(Capability("sgr0") + (alternateSet ? Capability("rmacs") : "") +
                                Capability("cnorm"));
        const std::string cup = Capability("cup");
        if (!cup.empty()) {
            bytes += WithoutPadding(FormatCapability(cup, {std::max(0, rows - 1), 0}));
        }
        bytes += leaveBytes;
        if (askedForRoom) {
            askedForRoom = false;
            LearnSize();
            if (rows == roomRows && columns == roomColumns) {
                bytes += ResizeRequest(formerRows, formerColumns);
            }
        }
        Raw(bytes);
        screenSetUp = false;
        ArmTerminalRestore(outputFd, originalModes, {});
    }
    static std::string ResizeRequest(int rowCount, int columnCount) {
        return "\033[8;" + std::to_string(rowCount) + ';' + std::to_string(columnCount) + 't';
    }
    // Where the screen does not fit (most terminals open at 80 x 24), asks the terminal for
    // the room with xterm's window operation; one that does not take it keeps its size, and
    // the enlarge request shows. Only ECMA-48 terminals are asked: they pass over a control
    // sequence they do not know.
    void AskForRoom() {
        const bool ecma48 = WithoutPadding(Capability("cup")) == "\033[%i%p1%d;%p2%dH";
        if (askedForRoom || !ecma48 ||
            (rows >= TextScreen::kRows && columns >= TextScreen::kColumns)) {
            return;
        }
        askedForRoom = true;
        formerRows = rows;
        formerColumns = columns;
        roomRows = std::max(rows, TextScreen::kRows);
        roomColumns = std::max(columns, TextScreen::kColumns);
        presenter->SendWithNextFrame(ResizeRequest(roomRows, roomColumns));
    }
    void SetRawModes() {
        tcsetattr(inputFd, TCSADRAIN, &rawModes);
        modesSet = true;
    }
    void LearnSize() {
        winsize size{};
        if (ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
            rows = size.ws_row;
            columns = size.ws_col;
        } else {
            rows = description->Number("lines").value_or(TextScreen::kRows);
            columns = description->Number("cols").value_or(TextScreen::kColumns);
        }
        if (presenter) {
            presenter->SetTerminalSize(rows, columns);
        }
    }
    bool ReadOne(int waitMilliseconds);
    void Drain();
    void Pump(int timeoutMilliseconds);
    void Push(const std::vector<DecodedInput>& events) {
        for (const DecodedInput& input : events) {
            if (input.pasted && !lastPushedPasted) {
                ++pastes;
            }
            lastPushedPasted = input.pasted;
            Queue(input.event, input.pasted ? pastes : 0);
        }
    }
    void Suspend();
    void SetUpAgain();
    void Queue(const InputEvent& event, std::uint32_t paste) {
        // Raw mode reads the suspend character as a key; it stops the program as the
        // terminal would have.
        if (const auto* key = std::get_if<KeyEvent>(&event); key != nullptr && suspendKey != 0 &&
                                                             key->ascii == suspendKey &&
                                                             (key->shift & kShiftAlt) == 0) {
            Suspend();
            return;
        }
        // Reports of a mouse that was not asked for are dropped, not read as keys.
        if (!mouseEnabled && std::holds_alternative<MouseEvent>(event)) {
            return;
        }
        if (presenter->TerminalTooSmall()) {
            if (const auto reaching = ReachingHiddenScreen(event)) {
                queue.push_back({*reaching, 0});
            }
            return;
        }
        queue.push_back({event, paste});
    }
    void Repaint() {
        presenter->Invalidate();
        presenter->Present(screen);
    }
    void RingBell() {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastBell < kBellSpacing) {
            return;
        }
        lastBell = now;
        Raw(bell);
    }
};

// Waits up to `waitMilliseconds` (-1: without end) for input or a resize; true when either
// came. The resize signal is let in only while waiting here, so it cannot slip in between
// the check and the wait.
bool TerminalPlatform::State::ReadOne(int waitMilliseconds) {
    pollfd input{inputFd, POLLIN, 0};
    timespec wait{waitMilliseconds / 1000, (waitMilliseconds % 1000) * 1000000L};
    const int ready = ppoll(&input, 1, waitMilliseconds < 0 ? nullptr : &wait, &waitSignalMask);
    const int pollError = errno;
    if (jobSignals.stop) {
        Suspend();
        return true;
    }
    if (jobSignals.continued) {
        SetUpAgain();
        return true;
    }
    if (resizeSignal.pending) {
        resizeSignal.pending = 0;
        LearnSize();
        if (screenSetUp && askedForRoom) {
            ArmRestore();
        }
        Repaint();
        return true;
    }
    if (ready < 0) {
        if (pollError == EINTR || pollError == EAGAIN) {
            return false;
        }
        throw ProgramExit{1, "the terminal has gone away"};
    }
    if (ready == 0) {
        return false;
    }
    if ((input.revents & POLLIN) == 0) {
        // Hung up, or no longer a terminal: a program that kept polling it would spin.
        throw ProgramExit{1, "the terminal has gone away"};
    }
    char bytes[1024];
    const ssize_t n = read(inputFd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return false;
    }
    if (n <= 0) {
        throw ProgramExit{1, "the terminal has gone away"};
    }
    Push(Decoder().FeedMarked(std::string_view(bytes, static_cast<std::size_t>(n)),
                              SteadyMilliseconds()));
    return true;
}

// Gives the terminal back as on exit and stops the whole job, as the terminal's own Ctrl+Z
// would (a parent waiting for this program stops too, so the shell gets the terminal); on
// continuing, sets it up again.
void TerminalPlatform::State::Suspend() {
    jobSignals.stop = 0;
    if (!jobControl) {
        return;
    }
    LeaveScreen();
    tcsetattr(inputFd, TCSADRAIN, &originalModes);
    struct sigaction stopNow {};
    stopNow.sa_handler = SIG_DFL;
    sigemptyset(&stopNow.sa_mask);
    struct sigaction onStop {};
    sigaction(SIGTSTP, &stopNow, &onStop);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    kill(0, SIGTSTP);
    // Here again after fg (or at once, in a process group no shell controls).
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    sigaction(SIGTSTP, &onStop, nullptr);
    SetUpAgain();
}

void TerminalPlatform::State::SetUpAgain() {
    SpendWaiting(LoopSignals());
    jobSignals.stop = 0;
    jobSignals.continued = 0;
    resizeSignal.pending = 0;
    SetRawModes();
    LearnSize();
    if (decoder) {
        decoder->ForgetMouseButtons();
    }
    if (!screenSetUp) {
        EnterWithNextFrame();
        AskForRoom();
    }
    Repaint();
}

void TerminalPlatform::State::Drain() {
    while (ReadOne(0)) {
    }
    while (const auto deadline = Decoder().Deadline()) {
        const int wait =
            static_cast<int>(std::max<std::int64_t>(0, *deadline - SteadyMilliseconds()));
        if (!ReadOne(wait)) {
            Push(Decoder().ExpireMarked(std::max(*deadline, SteadyMilliseconds())));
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
        if (ReadOne(wait)) {
            Drain();
        } else if (timeoutMilliseconds >= 0) {
            return;
        }
        if (timeoutMilliseconds >= 0 && SteadyMilliseconds() >= deadline) {
            return;
        }
    }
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
    s.description = FindDescription();
    tcgetattr(s.inputFd, &s.originalModes);
    const InputModes inputModes = InputModesOf(*s.description);
    s.enterBytes = WithoutPadding(s.Capability("smcup") + s.Capability("smkx")) + inputModes.on;
    s.leaveBytes = inputModes.off + WithoutPadding(s.Capability("rmkx") + s.Capability("rmcup"));
    // Until the first frame there is no screen to give back: only the modes.
    ArmTerminalRestore(s.outputFd, s.originalModes, {});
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
    const TerminalDescription& description = *s.description;
    const sigset_t loopSignals = LoopSignals();
    pthread_sigmask(SIG_BLOCK, &loopSignals, &s.originalSignalMask);
    s.waitSignalMask = s.originalSignalMask;
    for (int signalNumber : {SIGWINCH, SIGTSTP, SIGCONT}) {
        sigdelset(&s.waitSignalMask, signalNumber);
    }
    const auto Handle = [](int signalNumber, void (*handler)(int), struct sigaction* original) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signalNumber, &action, original);
    };
    Handle(SIGWINCH, OnResize, &s.originalResizeAction);
    Handle(SIGCONT, OnContinue, &s.originalContinueAction);
    // A shell without job control starts its programs with the stop signal ignored.
    sigaction(SIGTSTP, nullptr, &s.originalStopAction);
    s.jobControl = s.originalStopAction.sa_handler != SIG_IGN;
    if (s.jobControl) {
        Handle(SIGTSTP, OnStop, nullptr);
        const cc_t suspend = s.originalModes.c_cc[VSUSP];
        if ((s.originalModes.c_lflag & ISIG) != 0 && suspend != _POSIX_VDISABLE) {
            s.suspendKey = static_cast<unsigned char>(suspend);
        }
    }
    s.signalsSet = true;
    resizeSignal.pending = 0;
    jobSignals = {};

    s.rawModes = RawTerminalModes(s.originalModes);
    s.SetRawModes();

    // The presenter sends its own colour sequences: only what the terminal can show is asked.
    const bool noColour = EnvironmentSet("NO_COLOR");
    const int colours = description.Number("colors").value_or(-1);
    const int pairs = description.Number("pairs").value_or(-1);
    const bool hasColours =
        colours >= 0 && pairs >= 0 && description.String("setaf") && description.String("setab");
    s.monochrome = noColour || !hasColours || colours < 8;
    if (!s.monochrome) {
        s.colourMode = colours >= 16 && pairs > 128 ? ColourMode::Sixteen : ColourMode::Eight;
    }
    s.bell = WithoutPadding(description.String("bel").value_or("\a"));
    s.presenter =
        std::make_unique<Presenter>(s.colourMode, TerminalStrings::FromDescription(description),
                                    [&s](std::string_view bytes) { s.WriteFrame(bytes); });
    s.presenter->SetColourValues(VgaColourValues(description, colours));
    s.codeSet = LocaleCodeSet();
    if (s.codeSet != CodeSet::Utf8) {
        s.presenter->SetCodeSet(s.codeSet);
        s.alternateSet = LineDrawingSetUsable(description);
        if (s.alternateSet) {
            // vt100's shift-out reaches the line drawing set only once it is chosen.
            s.enterBytes += WithoutPadding(s.Capability("enacs"));
        }
    }
    s.LearnSize();

    if (!EnvironmentSays("TALLIMO_MOUSE", "off")) {
        const auto mouse = description.String("kmous");
        s.mouseEnabled = mouse.has_value() && !mouse->empty();
        s.sgrMouse = mouse == std::string_view(kSgrMouseCapability);
    }
    s.EnterWithNextFrame();
    s.AskForRoom();
    // The first frame is the program's own, every cell of it.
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
    if (s.modesSet) {
        // Keys typed ahead of a program that never showed a screen are the shell's.
        const int when = s.screenSetUp ? TCSAFLUSH : TCSADRAIN;
        s.LeaveScreen();
        tcsetattr(s.inputFd, when, &s.originalModes);
    }
    if (s.signalsSet) {
        sigaction(SIGWINCH, &s.originalResizeAction, nullptr);
        sigaction(SIGCONT, &s.originalContinueAction, nullptr);
        if (s.jobControl) {
            sigaction(SIGTSTP, &s.originalStopAction, nullptr);
        }
        pthread_sigmask(SIG_SETMASK, &s.originalSignalMask, nullptr);
    }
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
    if (s.queue.empty() || !std::holds_alternative<KeyEvent>(s.queue.front().event)) {
        return std::nullopt;
    }
    return std::get<KeyEvent>(s.queue.front().event);
}

std::optional<KeyEvent> TerminalPlatform::TakeKey() {
    std::optional<KeyEvent> key = PeekKey();
    if (key) {
        state_->takenPaste = state_->queue.front().paste;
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
    if (!s.queue.empty() && std::holds_alternative<MouseEvent>(s.queue.front().event)) {
        const MouseEvent first = std::get<MouseEvent>(s.queue.front().event);
        s.queue.pop_front();
        s.takenPaste = 0;
        s.pointer.Apply(first);
        if (first.action == MouseAction::Move) {
            while (!s.queue.empty() && std::holds_alternative<MouseEvent>(s.queue.front().event) &&
                   std::get<MouseEvent>(s.queue.front().event).action == MouseAction::Move) {
                s.pointer.Apply(std::get<MouseEvent>(s.queue.front().event));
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
    const InputEvent event = s.queue.front().event;
    s.takenPaste = s.queue.front().paste;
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
    // A field refuses each character of a paste past its end: one tone says so, and the
    // rest of that paste is refused at once.
    if (s.takenPaste != 0) {
        if (s.tonedPaste == s.takenPaste) {
            return;
        }
        s.tonedPaste = s.takenPaste;
    }
    const auto length = std::chrono::round<std::chrono::milliseconds>(
        std::chrono::duration<double, std::milli>(std::max(0.0, ticks) * 1000.0 * kTickSeconds));
    const auto started = std::chrono::steady_clock::now();
    // The PC timer could not go below about 18.2 Hz; lower requests stay silent.
    if (frequencyHz >= kLowestFrequencyHz && length.count() > 0) {
        if (!s.speaker.Play(frequencyHz, static_cast<int>(length.count()))) {
            // The Linux console plays the tone itself; elsewhere only the bell is left, and
            // a bell takes no time: nothing waits for a tone nobody hears.
            const unsigned long period = static_cast<unsigned long>(kPitClockHz / frequencyHz);
            const unsigned long request =
                (static_cast<unsigned long>(length.count()) << 16) | (period & 0xFFFF);
            if (ioctl(s.outputFd, KDMKTONE, request) != 0) {
                s.RingBell();
                return;
            }
        }
    }
    // A tone takes its time whatever played it, as the PC speaker's did.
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
    s.LeaveScreen();
    tcsetattr(s.inputFd, TCSADRAIN, &s.originalModes);

    // The child owns the terminal: a stop of the job stops this program where it waits,
    // with nothing to give back.
    struct sigaction stopNow {};
    stopNow.sa_handler = SIG_DFL;
    sigemptyset(&stopNow.sa_mask);
    struct sigaction onStop {};
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    if (s.jobControl) {
        sigaction(SIGTSTP, &stopNow, &onStop);
        pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    }
    const ChildResult result = RunChildProgram(program, arguments, workingDirectory);
    if (s.jobControl) {
        pthread_sigmask(SIG_BLOCK, &stop, nullptr);
        sigaction(SIGTSTP, &onStop, nullptr);
    }
    if (result.started && result.exitStatus != 0) {
        // Whatever the child said as it failed would vanish under the repaint.
        PauseForKey(ChildEndedPrompt(program, result));
    }

    // A resize or a stop and continue while the child ran is learnt here.
    s.SetUpAgain();
    return result;
}

void TerminalPlatform::SetTerminalClipboard(std::string_view text) {
    const auto sequence = ClipboardSequence(text, std::getenv(kClipboardVariable),
                                            state_->description->String("Ms").has_value());
    if (!sequence) {
        return;
    }
    Present();
    state_->Raw(*sequence);
}

}  // namespace tallimo
