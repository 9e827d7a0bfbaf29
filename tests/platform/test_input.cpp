// The input state as the game queries it, fed by scripted backend events.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

using namespace platform;
namespace hl = platform::headless;

namespace {
// Gives every test start values, the headless backend, a started platform and an open window, in
// that order. The assertion sits in the set-up, so if the window does not open the test body is
// not run.
class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetToStartValues();
    hl::Install();
    StartPlatform();
    ASSERT_TRUE(OpenWindow(800, 600, true, 60));
  }
};
}  // namespace

TEST_F(Input, KeyHitsCountDownsAndTheQueryResets) {
  hl::PressKey(KEY_TAB);
  hl::PressKey(KEY_TAB);
  hl::PressKey(KEY_TAB);
  // The query returns the presses gathered since the last one and sets the count back to zero, so
  // the second call finds nothing.
  EXPECT_EQ(KeyHit(KEY_TAB), 3);
  EXPECT_EQ(KeyHit(KEY_TAB), 0);

  // A held key counts once, however many downs the system repeats.
  hl::Push(hl::KeyDownEv(KEY_F));
  hl::Push(hl::KeyDownEv(KEY_F));
  hl::Push(hl::KeyDownEv(KEY_F));
  EXPECT_EQ(KeyDown(KEY_F), 1);
  EXPECT_EQ(KeyHit(KEY_F), 1);
  hl::Push(hl::KeyUpEv(KEY_F));
  EXPECT_EQ(KeyDown(KEY_F), 0);
  // The hit was already taken by the query above, and a release does not add one.
  EXPECT_EQ(KeyHit(KEY_F), 0);

  // Keys count apart; a query of one leaves the others.
  hl::PressKey(KEY_ESCAPE);
  hl::PressKey(KEY_ENTER);
  EXPECT_EQ(KeyHit(KEY_ESCAPE), 1);
  EXPECT_EQ(KeyHit(KEY_ENTER), 1);
  // Codes outside the key range answer 0 instead of failing.
  EXPECT_EQ(KeyHit(-1), 0);
  EXPECT_EQ(KeyHit(100000), 0);
}

TEST_F(Input, MouseHitsButtonsAndPosition) {
  hl::Click(120, 80);
  hl::Click(120, 80);
  EXPECT_EQ(MouseX(), 120);
  EXPECT_EQ(MouseY(), 80);
  EXPECT_EQ(MouseHit(1), 2);
  EXPECT_EQ(MouseHit(1), 0);
  // A click includes the release, so it leaves hits behind but no button held.
  EXPECT_EQ(MouseDown(1), 0);
  hl::Push(hl::ButtonDownEv(2));
  EXPECT_EQ(MouseDown(2), 1);
  EXPECT_EQ(MouseDown(1), 0);
  EXPECT_EQ(MouseHit(1), 0);
  EXPECT_EQ(MouseHit(2), 1);
  // Held and dragged outside the window: the position follows.
  hl::MoveMouse(-30, 900);
  EXPECT_EQ(MouseX(), -30);
  EXPECT_EQ(MouseY(), 900);
}

TEST_F(Input, WheelSumsNotchesAndFocusChangesResetEverything) {
  hl::Push(hl::WheelEv(2));
  hl::Push(hl::WheelEv(-5));
  hl::Push(hl::WheelEv(6));
  // 2 - 5 + 6 = 3: notches add up with their sign.
  EXPECT_EQ(MouseZ(), 3);
  EXPECT_EQ(MouseZ(), 3) << "reading the wheel does not reset it";

  // Losing and gaining focus must each clear the state, so both go through the same steps.
  for (auto focus : {hl::FocusLostEv(), hl::FocusGainedEv()}) {
    hl::Push(hl::WheelEv(4));
    hl::MoveMouse(300, 200);
    hl::PressKey(KEY_TAB);
    // No release is ever sent for this key or for the button below, so the focus change itself has
    // to let them go.
    hl::Push(hl::KeyDownEv(KEY_SPACE));
    hl::Click(10, 10);
    hl::Push(hl::ButtonDownEv(1));
    hl::Push(focus);
    EXPECT_EQ(MouseZ(), 0);
    EXPECT_EQ(KeyHit(KEY_TAB), 0);
    EXPECT_EQ(KeyHit(KEY_SPACE), 0);
    EXPECT_EQ(KeyDown(KEY_SPACE), 0);
    EXPECT_EQ(MouseHit(1), 0);
    EXPECT_EQ(MouseDown(1), 0);
    EXPECT_EQ(MouseX(), 10) << "the position is no hit and stays";
    // Events after the reset count again.
    hl::Push(hl::WheelEv(1));
    hl::PressKey(KEY_TAB);
    EXPECT_EQ(MouseZ(), 1);
    EXPECT_EQ(KeyHit(KEY_TAB), 1);
    // In the first round this is a second loss with no gain in between, and it must still reset.
    hl::Push(hl::FocusLostEv());
    EXPECT_EQ(MouseZ(), 0);
  }
}

TEST_F(Input, CloseRequestIsClearedByItsQuery) {
  EXPECT_FALSE(CloseRequested());
  hl::Push(hl::CloseEv());
  // Two requests before one query still count as one: the query reads a flag, not a counter.
  hl::Push(hl::CloseEv());
  EXPECT_TRUE(CloseRequested());
  EXPECT_FALSE(CloseRequested());
}

TEST_F(Input, FlushInputResetsHitsButtonsAndWheel) {
  hl::PressKey(KEY_LEFT);
  hl::Push(hl::ButtonDownEv(1));
  hl::Push(hl::WheelEv(3));
  // Nothing is queried between the pushes and the flush, so input that no query has seen yet must
  // be dropped too.
  FlushInput();
  EXPECT_EQ(KeyHit(KEY_LEFT), 0);
  EXPECT_EQ(MouseHit(1), 0);
  EXPECT_EQ(MouseDown(1), 0);
  EXPECT_EQ(MouseZ(), 0);
}

TEST_F(Input, ScriptedEventsArriveAtTheirTimeAndFrame) {
  hl::At(100, hl::KeyDownEv(KEY_RIGHT));
  hl::AtFrame(1, hl::KeyDownEv(KEY_LEFT));
  EXPECT_EQ(KeyDown(KEY_RIGHT), 0);
  // One short of the scheduled time, so the event must not have arrived; the next step of 1
  // reaches 100 exactly.
  hl::Advance(99);
  EXPECT_EQ(KeyDown(KEY_RIGHT), 0);
  hl::Advance(1);
  EXPECT_EQ(KeyDown(KEY_RIGHT), 1);

  Present();  // frame 0
  // Frames count from 0, so an event for frame 1 needs the second Present.
  EXPECT_EQ(KeyDown(KEY_LEFT), 0);
  Present();  // frame 1: the event follows it
  EXPECT_EQ(KeyDown(KEY_LEFT), 1);
  EXPECT_EQ(KeyHit(KEY_LEFT), 1);
}

TEST_F(Input, StartingThePlatformKeepsScriptedInput) {
  // Drops what the fixture set up, so that the input below is scripted before the platform starts.
  hl::Reset();
  hl::PressKey(KEY_ENTER);
  hl::At(5, hl::KeyDownEv(KEY_ESCAPE));
  StartPlatform();
  EXPECT_EQ(KeyHit(KEY_ENTER), 1);
  // The timed event must survive the start as well as the press already made, and still be due at
  // time 5.
  hl::Advance(5);
  EXPECT_EQ(KeyHit(KEY_ESCAPE), 1);
}
