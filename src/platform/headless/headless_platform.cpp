/*
 * Plays a script of keys, mouse events, pauses and actions to a program as if they came from a
 * terminal. The Push methods append to one queue; the reading methods look at its front item and
 * remove it through PopFront, which also clears both stall counters. Actions run from WaitForInput
 * and NextEvent alone, so a poll that meets an action or a pause finds nothing until the program
 * waits. Time is a sum of ticks that pauses, Delay and Tone add to, not real time. Waiting on an
 * empty script or looping without progress throws.
 */
#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <utility>

namespace tallimo {
namespace {

// A wait that returns on a pause lets this many ticks pass (a negative or zero timeout
// still counts as one poll of one tick).
// Far more than any honest loop needs between two steps of its script.
constexpr int kStallLimit = 100000;

double TicksForTimeout(int timeoutMilliseconds) {
    // Counted in whole-tick milliseconds, so that n waits of the default timeout are n ticks.
    if (timeoutMilliseconds <= 0) {
        return 1.0;
    }
    // The division is done in double, so 110 ms is 2 ticks and 22 ms is 0.4.
    return static_cast<double>(timeoutMilliseconds) / kTickMilliseconds;
}

}  // namespace

HeadlessPlatform::HeadlessPlatform() = default;

void HeadlessPlatform::PushKey(KeyEvent key) {
    script_.emplace_back(key);
}

void HeadlessPlatform::PushKey(std::uint8_t scan, std::uint8_t ascii, std::uint8_t shift) {
    PushKey(KeyEvent{scan, ascii, shift});
}

void HeadlessPlatform::PushText(std::string_view text) {
    for (const char byte : text) {
        PushKey(KeyForCharacter(static_cast<unsigned char>(byte)));
    }
}

void HeadlessPlatform::PushMouse(MouseEvent event) {
    script_.emplace_back(event);
}

void HeadlessPlatform::PushClick(int row, int column, std::uint8_t button) {
    PushMouse(MouseEvent{MouseAction::Press, button, button, row, column, 0});
    PushMouse(MouseEvent{MouseAction::Release, button, 0, row, column, 0});
}

void HeadlessPlatform::PushWheel(int row, int column, int notches) {
    // The buttons held are those after the last scripted mouse event.
    std::uint8_t held = mouse_.buttons;
    // The newest mouse event still queued decides; once all are consumed, mouse_ already holds the
    // same answer.
    for (auto it = script_.rbegin(); it != script_.rend(); ++it) {
        if (const auto* event = std::get_if<MouseEvent>(&*it)) {
            held = event->buttons;
            break;
        }
    }
    const MouseAction action = notches < 0 ? MouseAction::WheelUp : MouseAction::WheelDown;
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
        PushMouse(MouseEvent{action, 0, held, row, column, 0});
    }
}

void HeadlessPlatform::PushPause(int waits) {
    // A queued Pause must have at least one wait left: one of 0 would still use up a wait before
    // its removal.
    if (waits > 0) {
        script_.emplace_back(Pause{waits});
    }
}

void HeadlessPlatform::PushAction(std::function<void()> action) {
    script_.emplace_back(std::move(action));
}

void HeadlessPlatform::RunActions() {
    while (!script_.empty()) {
        auto* action = std::get_if<Action>(&script_.front());
        if (action == nullptr) {
            return;
        }
        // Moved out and removed before the call, so an action that waits for input or pushes more
        // items does not find itself at the front again.
        const Action run = std::move(*action);
        PopFront();
        run();
    }
}

std::optional<KeyEvent> HeadlessPlatform::PeekKey() {
    if (!script_.empty()) {
        if (const auto* key = std::get_if<KeyEvent>(&script_.front())) {
            return *key;
        }
    }
    // A mouse event, pause or action at the front counts as an empty poll too, so polling for keys
    // alone cannot spin on it for ever.
    CountEmptyPoll();
    return std::nullopt;
}

std::optional<KeyEvent> HeadlessPlatform::TakeKey() {
    auto key = PeekKey();
    if (key) {
        PopFront();
        shift_ = key->shift;
    }
    return key;
}

MouseState HeadlessPlatform::ReadMouse() {
    mouse_.wheel = 0;
    bool movedAlready = false;
    bool applied = false;
    // With Move, Move, Press queued, the first call applies both moves and stops; the second
    // applies the press alone.
    while (!script_.empty()) {
        const auto* event = std::get_if<MouseEvent>(&script_.front());
        if (event == nullptr) {
            break;
        }
        if (event->action != MouseAction::Move) {
            // A press or release stands alone, so the caller's next poll sees it; a run of
            // motion before it is applied first.
            if (!movedAlready) {
                ApplyMouse(*event);
                PopFront();
                applied = true;
            }
            break;
        }
        ApplyMouse(*event);
        PopFront();
        movedAlready = true;
    }
    if (!movedAlready && !applied) {
        CountEmptyPoll();
    }
    return mouse_;
}

void HeadlessPlatform::MovePointer(int row, int column) {
    // The last reported cell stays as it was: after a report at column 10 and a move here to 40,
    // motion to 12 puts the pointer at 42.
    mouse_.row = row;
    mouse_.column = column;
    ClampPointer();
}

void HeadlessPlatform::LimitPointer(int top, int left, int bottom, int right) {
    limitTop_ = std::min(top, bottom);
    limitBottom_ = std::max(top, bottom);
    limitLeft_ = std::min(left, right);
    limitRight_ = std::max(left, right);
    ClampPointer();
}

void HeadlessPlatform::WaitForInput(int timeoutMilliseconds) {
    Present();
    RunActions();
    if (script_.empty()) {
        throw ScriptExhausted();
    }
    emptyPolls_ = 0;
    auto* pause = std::get_if<Pause>(&script_.front());
    if (pause == nullptr) {
        // Input is ready, so no time passes; repeated waits that leave it in the queue add up to a
        // stall.
        CountIdleWait();
        return;
    }
    elapsedTicks_ += TicksForTimeout(timeoutMilliseconds);
    idleWaits_ = 0;
    if (--pause->waits <= 0) {
        PopFront();
    }
}

std::optional<InputEvent> HeadlessPlatform::NextEvent(int timeoutMilliseconds) {
    Present();
    emptyPolls_ = 0;
    for (;;) {
        RunActions();
        if (script_.empty()) {
            throw ScriptExhausted();
        }
        ScriptItem& front = script_.front();
        if (auto* pause = std::get_if<Pause>(&front)) {
            // With a negative timeout the loop runs through the whole pause, one tick per wait:
            // PushPause(3) before a key adds 3 ticks and then returns the key.
            elapsedTicks_ += TicksForTimeout(timeoutMilliseconds);
            if (--pause->waits <= 0) {
                PopFront();
            }
            if (timeoutMilliseconds >= 0) {
                return std::nullopt;
            }
            continue;
        }
        if (const auto* key = std::get_if<KeyEvent>(&front)) {
            const KeyEvent taken = *key;
            PopFront();
            shift_ = taken.shift;
            return taken;
        }
        // Only a mouse event can be left: RunActions removed the actions, and the branches above
        // took pauses and keys.
        const MouseEvent event = std::get<MouseEvent>(front);
        PopFront();
        ApplyMouse(event);
        return event;
    }
}

void HeadlessPlatform::Delay(double ticks) {
    Present();
    emptyPolls_ = 0;
    if (ticks > 0) {
        elapsedTicks_ += ticks;
    }
}

void HeadlessPlatform::Tone(int frequencyHz, double ticks) {
    tones_.push_back(ToneRecord{frequencyHz, ticks, false});
    if (ticks > 0) {
        elapsedTicks_ += ticks;
    }
}

void HeadlessPlatform::Bell() {
    tones_.push_back(ToneRecord{0, 0, true});
}

ChildResult HeadlessPlatform::RunChild(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::string& workingDirectory) {
    // The handler gets this local copy: a reference into children_ would dangle if the handler ran
    // another child and the vector grew.
    ChildRecord record{program, arguments, workingDirectory};
    children_.push_back(record);
    // The screen is handed over and repainted around a real child; presenting keeps the
    // count honest for tests that look at it.
    Present();
    if (childHandler_) {
        return childHandler_(record);
    }
    return ChildResult{true, 0, {}};
}

void HeadlessPlatform::PopFront() {
    script_.pop_front();
    idleWaits_ = 0;
    emptyPolls_ = 0;
}

void HeadlessPlatform::CountIdleWait() {
    if (++idleWaits_ > kStallLimit) {
        throw ScriptStalled(
            "headless input script stalled: the program keeps waiting but never takes the "
            "next scripted input");
    }
}

void HeadlessPlatform::CountEmptyPoll() {
    if (++emptyPolls_ > kStallLimit) {
        throw ScriptStalled(
            "headless input script stalled: the program polls for input over and over "
            "without waiting");
    }
}

void HeadlessPlatform::ApplyMouse(const MouseEvent& event) {
    mouse_.wheel = 0;
    if (event.action == MouseAction::WheelUp || event.action == MouseAction::WheelDown) {
        mouse_.wheel = event.action == MouseAction::WheelUp ? -1 : 1;
    } else if (event.action == MouseAction::Move) {
        // Motion is relative to the last reported cell: a report going from row 5 to row 7 adds 2
        // to wherever the pointer is.
        mouse_.row += event.row - lastReportRow_;
        mouse_.column += event.column - lastReportColumn_;
    } else {
        mouse_.row = event.row;
        mouse_.column = event.column;
    }
    // Wheel events leave the pointer in place, yet their cell becomes the base for the next
    // motion.
    lastReportRow_ = event.row;
    lastReportColumn_ = event.column;
    mouse_.buttons = event.buttons;
    ClampPointer();
}

void HeadlessPlatform::ClampPointer() {
    mouse_.row = std::clamp(mouse_.row, limitTop_, limitBottom_);
    mouse_.column = std::clamp(mouse_.column, limitLeft_, limitRight_);
}

}  // namespace tallimo
