/*
 * Drives HeadlessPlatform from scripts: a test pushes keys, mouse events and pauses into one
 * ordered queue, then reads them back through the peek, take, read and wait calls. Key and mouse
 * calls share that queue, so an event of the other kind at the front hides what lies behind it.
 * Time is virtual and counted in ticks, which waits, delays and tones move on. A script that runs
 * dry, or a loop that gets nowhere, ends in an exception that the tests name.
 */
#include "platform/headless/headless_platform.h"

#include <gtest/gtest.h>

#include <variant>

#include "support/keys.h"

namespace tallimo {
namespace {

using test::Key;
using test::Mouse;

TEST(HeadlessPlatform, KeysWaitBehindAMouseEventThatCameFirst) {
    HeadlessPlatform platform;
    platform.PushKey(Key::Char('a'));
    // A click is queued as two events, a press and a release, so two mouse reads are needed before
    // Enter comes to the front.
    platform.PushClick(3, 66);
    platform.PushKey(Key::Enter());

    ASSERT_EQ(platform.PeekKey(), Key::Char('a'));
    EXPECT_EQ(platform.PeekKey(), Key::Char('a'));  // looking leaves it there
    EXPECT_EQ(platform.TakeKey(), Key::Char('a'));
    EXPECT_EQ(platform.PeekKey(), std::nullopt);  // the click is in front of Enter
    EXPECT_EQ(platform.TakeKey(), std::nullopt);

    EXPECT_EQ(platform.ReadMouse(), (MouseState{kButtonLeft, 3, 66}));
    // The release is still queued, so the key behind it stays hidden after the press has been
    // read.
    EXPECT_EQ(platform.PeekKey(), std::nullopt);
    EXPECT_EQ(platform.ReadMouse(), (MouseState{0, 3, 66}));
    EXPECT_EQ(platform.TakeKey(), Key::Enter());
    EXPECT_TRUE(platform.ScriptEmpty());
    // Reading the mouse with nothing queued keeps the last state.
    EXPECT_EQ(platform.ReadMouse(), (MouseState{0, 3, 66}));
}

TEST(HeadlessPlatform, ReadMouseAppliesARunOfMotionTogetherButEachButtonEventAlone) {
    HeadlessPlatform platform;
    platform.PushMouse(Mouse::Move(1, 1));
    platform.PushMouse(Mouse::Move(2, 2));
    platform.PushMouse(Mouse::Move(4, 5));
    platform.PushMouse(Mouse::Press(10, 20));
    platform.PushMouse(Mouse::Release(10, 20));
    platform.PushMouse(Mouse::Press(11, 21, kButtonRight));

    // The three moves collapse into the last one, but the run stops at the press. Merging a press
    // with its release would leave the buttons as they were, and a caller that polls would never
    // see the click.
    EXPECT_EQ(platform.ReadMouse(), (MouseState{0, 4, 5}));
    EXPECT_EQ(platform.ReadMouse(), (MouseState{kButtonLeft, 10, 20}));
    EXPECT_EQ(platform.ReadMouse(), (MouseState{0, 10, 20}));
    EXPECT_EQ(platform.ReadMouse(), (MouseState{kButtonRight, 11, 21}));
    EXPECT_TRUE(platform.ScriptEmpty());
}

TEST(HeadlessPlatform, MotionMovesTheVirtualPointerByItsDeltaWithinTheLimits) {
    HeadlessPlatform platform;
    // A press sets the pointer to its own cell. Later moves count from the last reported cell, not
    // from where the program has put the pointer since.
    platform.PushMouse(Mouse::Press(10, 10));
    platform.PushMouse(Mouse::Move(12, 15, kButtonLeft));  // a drag: +2 rows, +5 columns
    platform.PushMouse(Mouse::Release(12, 15));
    platform.PushMouse(Mouse::Move(12, 40));  // +25 columns, past the limit
    platform.PushMouse(Mouse::Move(2, 40));   // -10 rows, past the limit

    platform.ReadMouse();
    platform.MovePointer(5, 5);  // the program moves the pointer; the terminal's does not
    // The drag went from 10,10 to 12,15, so its +2 and +5 are added to the program's 5,5 and give
    // 7,10 instead of the reported 12,15.
    EXPECT_EQ(platform.ReadMouse(), (MouseState{kButtonLeft, 7, 10}));
    EXPECT_EQ(platform.ReadMouse(), (MouseState{0, 12, 15}));  // a release sets it again

    // The arguments are two corners, each a row and a column: rows 8 to 20 and columns 4 to 30.
    // The pointer at 12,15 is already inside.
    platform.LimitPointer(8, 4, 20, 30);
    // Both moves are taken in one read: column 15 + 25 = 40 is held at 30, and row 12 - 10 = 2 is
    // held at 8.
    EXPECT_EQ(platform.ReadMouse(), (MouseState{0, 8, 30}));
    // The limits bind the program's own moves as well as the mouse's.
    platform.MovePointer(0, 79);
    EXPECT_EQ(platform.Pointer(), (MouseState{0, 8, 30}));
}

TEST(HeadlessPlatform, LimitingThePointerPullsItInsideAtOnce) {
    HeadlessPlatform platform;
    platform.MovePointer(24, 79);
    // The corners 10,20 and 2,5 span rows 2 to 10 and columns 5 to 20, so 24,79 lands on 10,20
    // without waiting for a move.
    platform.LimitPointer(10, 20, 2, 5);  // corners in either order
    EXPECT_EQ(platform.Pointer(), (MouseState{0, 10, 20}));
}

TEST(HeadlessPlatform, ShiftFlagsAreThoseOfTheLastKeyTaken) {
    HeadlessPlatform platform;
    platform.PushKey(Key::Alt('e'));
    platform.PushKey(Key::Char('x'));
    EXPECT_EQ(platform.ShiftFlags(), 0);
    // Looking at Alt+E must not change the flags; they follow the key that was taken, not the one
    // in front.
    platform.PeekKey();
    EXPECT_EQ(platform.ShiftFlags(), 0);
    platform.TakeKey();
    EXPECT_EQ(platform.ShiftFlags(), kShiftAlt);
    // NextEvent counts as taking too: the plain x it removes clears the Alt flag. A timeout of
    // zero still delivers what is already queued.
    ASSERT_TRUE(platform.NextEvent(0).has_value());
    EXPECT_EQ(platform.ShiftFlags(), 0);
}

TEST(HeadlessPlatform, PushTextTypesEachByteAsItsKey) {
    HeadlessPlatform platform;
    platform.PushText("yN1 \r");
    // The fields are scan code, character and shift flags. The capital N carries a Shift flag, and
    // the carriage return comes out as Enter.
    const KeyEvent expected[] = {
        {21, 'y', 0}, {49, 'N', kShiftLeft}, {2, '1', 0}, {57, ' ', 0}, {28, 13, 0}};
    for (const KeyEvent& key : expected) {
        EXPECT_EQ(platform.TakeKey(), key);
    }
    EXPECT_TRUE(platform.ScriptEmpty());
}

TEST(HeadlessPlatform, ADryScriptThrowsInsteadOfWaitingForEver) {
    HeadlessPlatform platform;
    EXPECT_THROW(platform.WaitForInput(), ScriptExhausted);
    EXPECT_THROW(platform.NextEvent(), ScriptExhausted);
    // A timeout makes no difference on an empty script: the call throws instead of returning
    // empty.
    EXPECT_THROW(platform.NextEvent(100), ScriptExhausted);

    // A loop that polls without taking what is queued would spin; one that takes it ends.
    platform.PushKey(Key::Esc());
    platform.WaitForInput();
    // A wait returns while a key is queued and leaves it there, so a second wait returns as well.
    platform.WaitForInput();
    ASSERT_EQ(platform.TakeKey(), Key::Esc());
    EXPECT_THROW(platform.WaitForInput(), ScriptExhausted);
}

TEST(HeadlessPlatform, ALoopThatNeverTakesItsInputEndsInsteadOfHanging) {
    // Waiting for a button release while a key sits in front of it.
    HeadlessPlatform waiting;
    waiting.PushMouse(Mouse::Press(1, 1));
    waiting.PushKey(Key::Enter());
    waiting.PushMouse(Mouse::Release(1, 1));
    // The press is read first and leaves the button down. From then on Enter blocks the release
    // for ReadMouse, while the same Enter makes WaitForInput return, so no pass changes anything.
    EXPECT_THROW(
        {
            while (waiting.ReadMouse().buttons != 0) {
                waiting.WaitForInput();
            }
        },
        ScriptStalled);

    // Polling without ever waiting, with nothing queued.
    HeadlessPlatform spinning;
    // No wait is called here that could report an empty script, so the stall has to be noticed by
    // the peeks themselves.
    EXPECT_THROW(
        {
            while (!spinning.PeekKey()) {
            }
        },
        ScriptStalled);
}

TEST(HeadlessPlatform, LongHonestLoopsAreNotTakenForStalls) {
    HeadlessPlatform platform;
    platform.PushPause(250000);
    platform.PushKey(Key::Esc());
    std::optional<KeyEvent> key;
    // A quarter of a million passes come back empty before Esc, yet each wait uses up part of the
    // pause. That is progress, so the number of calls alone must not raise ScriptStalled.
    while (!(key = platform.TakeKey())) {
        platform.ReadMouse();
        platform.WaitForInput();
    }
    EXPECT_EQ(*key, Key::Esc());
    EXPECT_NEAR(platform.ElapsedTicks(), 250000.0, 1e-6);
}

TEST(HeadlessPlatform, PausesLetWaitsReturnEmptyAndTimePass) {
    HeadlessPlatform platform;
    // A pause is counted in waits, not in ticks: two waits come back empty before Enter can be
    // seen.
    platform.PushPause(2);
    platform.PushKey(Key::Enter());

    const int before = platform.PresentCount();
    platform.WaitForInput();  // one tick
    EXPECT_NEAR(platform.ElapsedTicks(), 1.0, 1e-9);
    EXPECT_EQ(platform.PeekKey(), std::nullopt);
    // At 55 milliseconds a tick, 550 make ten. The wait runs its full length and uses one unit of
    // the pause, so Enter does not cut it short, and the total is 1 + 10 = 11.
    EXPECT_EQ(platform.NextEvent(550), std::nullopt);  // ten ticks
    EXPECT_NEAR(platform.ElapsedTicks(), 11.0, 1e-9);
    // The two waits present the screen once each.
    EXPECT_EQ(platform.PresentCount(), before + 2);
    EXPECT_EQ(platform.TakeKey(), Key::Enter());
}

TEST(HeadlessPlatform, NextEventWithoutTimeoutWaitsThroughPausesAndTakesEitherKind) {
    HeadlessPlatform platform;
    platform.PushPause(3);
    platform.PushMouse(Mouse::Press(4, 7));
    platform.PushPause();
    platform.PushKey(Key::F(1));

    auto first = platform.NextEvent();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(std::holds_alternative<MouseEvent>(*first));
    EXPECT_EQ(std::get<MouseEvent>(*first), Mouse::Press(4, 7));
    // Taking a press through NextEvent updates the pointer and buttons just as ReadMouse does.
    EXPECT_EQ(platform.Pointer(), (MouseState{kButtonLeft, 4, 7}));
    EXPECT_GT(platform.ElapsedTicks(), 2.5);

    // The pause between the two events is waited through here as well, so a caller without a
    // timeout gets an event and not an empty result.
    auto second = platform.NextEvent();
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(std::holds_alternative<KeyEvent>(*second));
    EXPECT_EQ(std::get<KeyEvent>(*second), (KeyEvent{59, 0, 0}));
    EXPECT_THROW(platform.NextEvent(), ScriptExhausted);
}

TEST(HeadlessPlatform, DelaysAndTonesPassTimeAndTonesAreRecordedInOrder) {
    HeadlessPlatform platform;
    platform.Delay(2);
    platform.Tone(1200, 1);
    platform.Bell();
    platform.Tone(440, 0.5);
    // The delay gives 2 ticks and the tones 1 and 0.5; the bell takes no time.
    EXPECT_NEAR(platform.ElapsedTicks(), 3.5, 1e-9);
    // A record holds the pitch, the length in ticks and whether it was the bell, which leaves the
    // other two at zero.
    const std::vector<HeadlessPlatform::ToneRecord> expected = {
        {1200, 1, false}, {0, 0, true}, {440, 0.5, false}};
    EXPECT_EQ(platform.Tones(), expected);
    platform.ClearTones();
    EXPECT_TRUE(platform.Tones().empty());
}

TEST(HeadlessPlatform, ChildProgramsAreRecordedAndRunThroughTheHandler) {
    HeadlessPlatform platform;
    // Without a handler a child counts as started and ended with status 0.
    ChildResult result = platform.RunChild("/usr/bin/tallimo-notice", {"-x", "b c"}, "/data");
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0);

    // The handler runs inside RunChild and its result is handed back as it is. It holds the
    // platform by reference, so the platform has to outlive it.
    platform.SetChildHandler([&platform](const HeadlessPlatform::ChildRecord& child) {
        platform.Screen().PutText(0, 0, "child", 0x07);  // a child may leave things behind
        return ChildResult{false, 0, "cannot run " + child.program};
    });
    result = platform.RunChild("/missing", {}, "/tmp");
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.error, "cannot run /missing");

    // The child that failed to start is recorded too, and the records outlast the change of
    // handler.
    ASSERT_EQ(platform.Children().size(), 2u);
    EXPECT_EQ(platform.Children()[0].program, "/usr/bin/tallimo-notice");
    // An argument with a space in it stays one argument.
    EXPECT_EQ(platform.Children()[0].arguments, (std::vector<std::string>{"-x", "b c"}));
    EXPECT_EQ(platform.Children()[0].workingDirectory, "/data");
    EXPECT_EQ(platform.Children()[1].program, "/missing");
}

TEST(HeadlessPlatform, ClockAndSettingsAreWhatTheTestSets) {
    HeadlessPlatform platform;
    platform.SetNow({2027, 2, 28, 23, 59, 58});
    const LocalDateTime now = platform.Now();
    EXPECT_EQ(now.year, 2027);
    EXPECT_EQ(now.month, 2);
    EXPECT_EQ(now.day, 28);
    EXPECT_EQ(now.second, 58);
    platform.Delay(100);
    EXPECT_EQ(platform.Now().second, 58);  // the clock is fixed: delays do not move it

    platform.SetMousePresent(false);
    platform.SetMonochrome(true);
    EXPECT_FALSE(platform.MousePresent());
    EXPECT_TRUE(platform.Monochrome());
    platform.SetTerminalClipboard("copied");
    EXPECT_EQ(platform.Clipboard(), "copied");
}

}  // namespace
}  // namespace tallimo
