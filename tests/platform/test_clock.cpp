// The clock, the frame timer's wait on the virtual clock, random numbers.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

using namespace platform;
namespace hl = platform::headless;

namespace {
class Clock : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetToStartValues();
    hl::Install();
    StartPlatform();
  }
};
}  // namespace

TEST_F(Clock, MillisecsFollowTheBackendClock) {
  EXPECT_EQ(Millisecs(), 0);
  hl::Advance(1234);
  EXPECT_EQ(Millisecs(), 1234);
}

TEST_F(Clock, TimerPeriodIsTruncated) {
  EXPECT_EQ(CreateTimer(0), nullptr);
  EXPECT_EQ(CreateTimer(-5), nullptr);
  struct Case {
    double hz;
    int period;
  } cases[] = {{65, 15}, {60, 16}, {1, 1000}, {3, 333}};
  for (const Case& c : cases) {
    hl::SetNow(1000);
    TTimer t = CreateTimer(c.hz);
    ASSERT_NE(t, nullptr);
    hl::SetNow(1000 + c.period - 1);
    EXPECT_EQ(TimerTicks(t), 0) << c.hz;
    hl::SetNow(1000 + c.period);
    EXPECT_EQ(TimerTicks(t), 1) << c.hz;
    hl::SetNow(1000 + 10 * c.period + c.period - 1);
    EXPECT_EQ(TimerTicks(t), 10) << c.hz;
  }
}

TEST_F(Clock, WaitSleepsToTheNextTickAndReturnsTheTicksSinceThePreviousWait) {
  TTimer t = CreateTimer(65);
  EXPECT_EQ(WaitTimer(t), 1);
  EXPECT_EQ(Millisecs(), 15);
  EXPECT_EQ(WaitTimer(t), 1);
  EXPECT_EQ(Millisecs(), 30);

  // A long frame: the ticks that arrived meanwhile are new events, so the
  // wait returns at once with all of them, and the next one waits a tick.
  hl::Advance(50);  // 80: ticks at 45, 60, 75
  const int waits = hl::WaitCount();
  EXPECT_EQ(WaitTimer(t), 3);
  EXPECT_EQ(Millisecs(), 80);
  EXPECT_EQ(hl::WaitCount(), waits) << "no sleep when ticks arrived since the previous wait";
  EXPECT_EQ(WaitTimer(t), 1);
  EXPECT_EQ(Millisecs(), 90);

  // The same long frame with an input query after it: the ticks were taken by
  // that query, so the wait sleeps until the next one.
  hl::Advance(50);  // 140
  (void)KeyHit(KEY_ESCAPE);
  EXPECT_EQ(WaitTimer(t), 4);  // ticks at 105, 120, 135, 150
  EXPECT_EQ(Millisecs(), 150);
}

TEST_F(Clock, LongFramesCauseNoCatchUpFrames) {
  TTimer t = CreateTimer(65);
  std::vector<int> starts;
  for (int frame = 0; frame < 8; ++frame) {
    starts.push_back(Millisecs());
    if (frame == 2) hl::Advance(100);  // one slow frame
    WaitTimer(t);
  }
  // 0, 15, 30 (slow until 130), 130 (the ticks of the slow frame, at once),
  // then one frame per tick again.
  EXPECT_EQ(starts, (std::vector<int>{0, 15, 30, 130, 135, 150, 165, 180}));
}

TEST_F(Clock, InputWakesTheWaitButOnlyATickEndsIt) {
  TTimer t = CreateTimer(65);
  EXPECT_EQ(WaitTimer(t), 1);  // 15
  hl::At(20, hl::KeyDownEv(KEY_SPACE));
  hl::At(22, hl::WheelEv(1));
  const int waits = hl::WaitCount();
  EXPECT_EQ(WaitTimer(t), 1);
  EXPECT_EQ(Millisecs(), 30);
  EXPECT_EQ(hl::WaitCount() - waits, 3) << "woken at 20 and 22, then the tick at 30";
  EXPECT_EQ(KeyHit(KEY_SPACE), 1) << "the wait gathered the input";
  EXPECT_EQ(MouseZ(), 1);

  // An event pending at the call is new: it wakes the wait at once.
  hl::Push(hl::KeyDownEv(KEY_TAB));
  EXPECT_EQ(WaitTimer(t), 1);
  EXPECT_EQ(Millisecs(), 45);
  EXPECT_EQ(KeyHit(KEY_TAB), 1);
}

// The clock is a 32-bit count that wraps around after 2^31 ms (24.8 days
// of running); the timer's wait goes on across the wrap, a tick every 15 ms,
// and wakes for input as at any other time.
TEST_F(Clock, TimerWaitGoesOnAcrossTheClocksWrap) {
  const auto wrapped = [](int64_t ms) { return static_cast<int>(static_cast<uint32_t>(ms)); };
  for (const int64_t start : {int64_t{INT32_MAX} - 40, int64_t{INT32_MAX} - 15, int64_t{INT32_MAX}}) {
    SCOPED_TRACE(start);
    hl::Install();
    StartPlatform();
    hl::SetNow(static_cast<int>(start));
    TTimer t = CreateTimer(65);
    for (int tick = 1; tick <= 6; ++tick) {
      EXPECT_EQ(WaitTimer(t), 1) << tick;
      EXPECT_EQ(Millisecs(), wrapped(start + 15 * tick)) << tick;
    }
    EXPECT_EQ(TimerTicks(t), 6);
    // A long frame across the wrap: its ticks at once, then one per tick.
    hl::Advance(50);
    EXPECT_EQ(WaitTimer(t), 3);
    EXPECT_EQ(WaitTimer(t), 1);
    EXPECT_EQ(Millisecs(), wrapped(start + 150));
    // Input arriving meanwhile wakes the wait, but only a tick ends it.
    const int wheel = MouseZ();
    hl::Push(hl::WheelEv(1));
    const int waits = hl::WaitCount();
    EXPECT_EQ(WaitTimer(t), 1);
    EXPECT_EQ(Millisecs(), wrapped(start + 165));
    EXPECT_EQ(hl::WaitCount() - waits, 2) << "woken by the input, then by the tick";
    EXPECT_EQ(MouseZ(), wheel + 1);
  }
}

TEST_F(Clock, RandomNumbers) {
  SeedRnd(1234);
  std::vector<int> first;
  for (int i = 0; i < 50; ++i) first.push_back(Rand(0, 1000000));
  SeedRnd(1234);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(Rand(0, 1000000), first[static_cast<size_t>(i)]);
  SeedRnd(1235);
  int same = 0;
  for (int i = 0; i < 50; ++i) same += Rand(0, 1000000) == first[static_cast<size_t>(i)];
  EXPECT_LT(same, 3);

  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int r = Rand(2, 5);
    ASSERT_GE(r, 2);
    ASSERT_LE(r, 5);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 4u) << "both ends included";
  EXPECT_EQ(Rand(7, 7), 7);
  const int wide = Rand(-2147483647 - 1, 2147483647);
  (void)wide;

  int counts[4] = {};
  for (int i = 0; i < 40000; ++i) {
    const double r = Rnd(0, 4);
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 4.0);
    ++counts[static_cast<int>(r)];
  }
  for (int c : counts) EXPECT_NEAR(c, 10000, 600);
  // A range so narrow that rounding would reach the top: never the top.
  const double lo = 1.0, hi = 1.0000000000000002;
  for (int i = 0; i < 1000; ++i) ASSERT_LT(Rnd(lo, hi), hi);
}
