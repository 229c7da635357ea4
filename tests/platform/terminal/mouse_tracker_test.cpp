/*
 * Checks from tables how terminal mouse reports become events that carry the held buttons, and how
 * such events, direct moves and limits become a pointer state. The first test feeds a case's
 * reports to one MouseTracker and compares the joined event list; the second plays steps into one
 * VirtualPointer and compares the state after the last. The two are tested apart: the pointer's
 * events are built by hand, not taken from a tracker. Both classes carry state from call to call,
 * so the order of reports or steps within a case matters and each case starts with a new object.
 */
#include "platform/terminal/mouse_tracker.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace tallimo {

// Found by the test output, by argument-dependent lookup.
void PrintTo(const MouseEvent& e, std::ostream* os);
void PrintTo(const MouseState& s, std::ostream* os);

// The int() casts make the button fields print as numbers; a std::uint8_t sent to a stream comes
// out as a character. An action not named in the chain prints as "move".
void PrintTo(const MouseEvent& e, std::ostream* os) {
    const char* action = e.action == MouseAction::Press       ? "press"
                         : e.action == MouseAction::Release   ? "release"
                         : e.action == MouseAction::WheelUp   ? "wheel up"
                         : e.action == MouseAction::WheelDown ? "wheel down"
                                                              : "move";
    *os << "{" << action << " button " << int(e.button) << " held " << int(e.buttons) << " at "
        << e.row << "," << e.column << " shift " << int(e.shift) << "}";
}
void PrintTo(const MouseState& s, std::ostream* os) {
    *os << "{held " << int(s.buttons) << " at " << s.row << "," << s.column << " wheel " << s.wheel
        << "}";
}

namespace {

struct TrackerCase {
    std::string name;
    std::vector<MouseReport> reports;  // code, row, column, SGR release
    // The events of all reports joined in order, so an entry does not say which report it came
    // from; empty means that every report must be dropped.
    std::vector<MouseEvent> expected;
};

constexpr auto kPress = MouseAction::Press;
constexpr auto kRelease = MouseAction::Release;
constexpr auto kMove = MouseAction::Move;
constexpr auto kWheelUp = MouseAction::WheelUp;
constexpr auto kWheelDown = MouseAction::WheelDown;
// Names no button, so the tracker has to work out from its held buttons what was let go. Modifier
// bits add to it: 8 + 4 + 3 is such a release with two modifiers.
constexpr int kX10Release = 3;
// Added to a button code for motion: 32 is a drag with the left button, 32 + 3 motion with none.
constexpr int kMotion = 32;

TEST(MouseTracker, TurnsReportsIntoEventsWithHeldButtons) {
    // Expected events list action, button, buttons held after the event, row, column and shift.
    // With left and right held, code 3 gives two releases: left with right still held, then right
    // with nothing held.
    const std::vector<TrackerCase> cases = {
        {"click",
         {{0, 3, 10}, {kX10Release, 3, 10}},
         {{kPress, kButtonLeft, kButtonLeft, 3, 10, 0}, {kRelease, kButtonLeft, 0, 3, 10, 0}}},
        {"drag carries the held button on motion reports",
         {{0, 1, 1}, {kMotion, 2, 3}, {kX10Release, 4, 5}},
         {{kPress, kButtonLeft, kButtonLeft, 1, 1, 0},
          {kMove, 0, kButtonLeft, 2, 3, 0},
          {kRelease, kButtonLeft, 0, 4, 5, 0}}},
        {"plain motion", {{kMotion + 3, 7, 8}}, {{kMove, 0, 0, 7, 8, 0}}},
        {"middle and right buttons",
         {{1, 0, 0}, {2, 0, 0}},
         {{kPress, kButtonMiddle, kButtonMiddle, 0, 0, 0},
          {kPress, kButtonRight, kButtonMiddle | kButtonRight, 0, 0, 0}}},
        {"two buttons held, the named one let go",
         {{0, 0, 0}, {2, 0, 0}, {0, 0, 0, true}},
         {{kPress, kButtonLeft, kButtonLeft, 0, 0, 0},
          {kPress, kButtonRight, kButtonLeft | kButtonRight, 0, 0, 0},
          {kRelease, kButtonLeft, kButtonRight, 0, 0, 0}}},
        {"a release that names no button lets every held one go",
         {{0, 0, 0}, {2, 0, 0}, {kX10Release, 1, 1}},
         {{kPress, kButtonLeft, kButtonLeft, 0, 0, 0},
          {kPress, kButtonRight, kButtonLeft | kButtonRight, 0, 0, 0},
          {kRelease, kButtonLeft, kButtonRight, 1, 1, 0},
          {kRelease, kButtonRight, 0, 1, 1, 0}}},
        {"release of a button never pressed is dropped",
         {{0, 2, 2, true}, {kX10Release, 2, 2}, {2, 0, 0}, {0, 0, 0, true}},
         {{kPress, kButtonRight, kButtonRight, 0, 0, 0}}},
        // Codes 64 and 65 are the wheel: turns, never a press or a release.
        {"wheel up and down",
         {{64, 2, 2}, {65, 3, 4}},
         {{kWheelUp, 0, 0, 2, 2, 0}, {kWheelDown, 0, 0, 3, 4, 0}}},
        {"the wheel turned with the left button held keeps it held",
         {{0, 1, 1}, {65, 1, 1}, {kX10Release, 1, 1}},
         {{kPress, kButtonLeft, kButtonLeft, 1, 1, 0},
          {kWheelDown, 0, kButtonLeft, 1, 1, 0},
          {kRelease, kButtonLeft, 0, 1, 1, 0}}},
        {"the wheel's releases, motion and sideways turns give nothing",
         {{64, 2, 2, true}, {65 + kMotion, 2, 2}, {66, 2, 2}, {67, 2, 2}},
         {}},
        {"buttons past the third give nothing", {{128, 0, 0}, {129, 0, 0}}, {}},
        {"modifier keys with a click",
         {{16, 2, 2}, {8 + 4 + kX10Release, 2, 2}},
         {{kPress, kButtonLeft, kButtonLeft, 2, 2, kShiftCtrl},
          {kRelease, kButtonLeft, 0, 2, 2, kShiftAlt | kShiftLeft}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MouseTracker tracker;
        std::vector<MouseEvent> got;
        for (const auto& r : c.reports) {
            // One report can give no event, one or several, so the results are flattened before
            // comparing.
            for (const auto& e : tracker.Translate(r)) {
                got.push_back(e);
            }
        }
        EXPECT_EQ(got, c.expected);
    }
}

struct PointerStep {
    enum Kind { Event, MoveTo, Limit } kind;
    MouseEvent event{};
    // Row and column for MoveTo; top, left, bottom and right for Limit. An Event step leaves them
    // at 0.
    int a = 0, b = 0, c = 0, d = 0;
};
// The event's own button stays 0 even for a press; the held buttons expected in the state come
// from the buttons argument alone.
PointerStep On(MouseAction action, int row, int column, std::uint8_t buttons = 0) {
    return {PointerStep::Event, MouseEvent{action, 0, buttons, row, column, 0}};
}
PointerStep Set(int row, int column) {
    return {PointerStep::MoveTo, {}, row, column};
}
// Bottom and right are inclusive: with Bound(0, 0, 10, 40) a pointer at 20,70 ends at 10,40.
PointerStep Bound(int top, int left, int bottom, int right) {
    return {PointerStep::Limit, {}, top, left, bottom, right};
}

// Presses set the position, while motion adds the difference from the last reported position,
// which MoveTo leaves alone. After a release at 4,9 and Set(10, 10), motion to 5,12 adds 1 and 3
// and gives 11,13.
TEST(VirtualPointer, FollowsClicksMotionDeltasMovesAndLimits) {
    struct Case {
        std::string name;
        std::vector<PointerStep> steps;
        // Held buttons, row, column, wheel. Cases that leave the wheel out still require it to be
        // 0; a turn up is -1 and a turn down 1.
        MouseState expected;
    };
    const std::vector<Case> cases = {
        {"a press sets the pointer", {On(kPress, 4, 9, kButtonLeft)}, {kButtonLeft, 4, 9}},
        {"motion moves by its delta from the last report",
         {On(kPress, 4, 9), On(kRelease, 4, 9), Set(10, 10), On(kMove, 5, 12)},
         {0, 11, 13}},
        {"MovePointer sets", {On(kMove, 3, 3), Set(20, 70)}, {0, 20, 70}},
        {"limit clamps the pointer at once", {Set(20, 70), Bound(0, 0, 10, 40)}, {0, 10, 40}},
        {"limit holds motion in", {Bound(5, 5, 6, 6), On(kMove, 20, 20)}, {0, 6, 6}},
        {"a press outside the limit is clamped",
         {Bound(5, 5, 6, 6), On(kPress, 0, 0, 1)},
         {1, 5, 5}},
        {"pointer stays on the screen", {On(kMove, 100, 200)}, {0, 24, 79}},
        {"steps of any size never overflow",
         {On(kPress, INT_MIN, INT_MIN), On(kMove, INT_MAX, INT_MAX), On(kMove, INT_MIN, 0),
          On(kMove, INT_MAX, INT_MIN)},
         {0, 24, 0}},
        // A wheel turn is reported where the pointer is; it does not move the pointer, and
        // later motion counts from its report.
        {"a wheel turn is seen once, where the pointer stays",
         {On(kPress, 4, 9), On(kRelease, 4, 9), Set(10, 10), On(kWheelDown, 6, 9)},
         {0, 10, 10, 1}},
        {"a wheel turn upward", {On(kWheelUp, 6, 9)}, {0, 0, 0, -1}},
        {"motion after a wheel turn",
         {Set(10, 10), On(kWheelUp, 6, 9), On(kMove, 7, 9)},
         {0, 11, 10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pointer starts at 0,0 and counts its first motion from there, so a lone move to
        // 100,200 runs to the last cell, 24,79.
        VirtualPointer pointer;
        for (const auto& s : c.steps) {
            switch (s.kind) {
                case PointerStep::Event:
                    pointer.Apply(s.event);
                    break;
                case PointerStep::MoveTo:
                    pointer.MoveTo(s.a, s.b);
                    break;
                case PointerStep::Limit:
                    pointer.Limit(s.a, s.b, s.c, s.d);
                    break;
            }
        }
        // Read only after the last step, so a wrong position in between shows up only if it
        // changes the final one.
        EXPECT_EQ(pointer.State(), c.expected);
    }
}

}  // namespace
}  // namespace tallimo
