// The millisecond clock, periodic timers and their wait, random numbers.
//
// Timer ticks are not queued events of their own: a timer's tick count is
// derived from the clock (elapsed time / period), and a tick counts as a new
// event for the wait when it fell after the latest drain of the event queue.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "backend.h"
#include "core_internal.h"
#include "platform.h"
#include "testing_hooks.h"

namespace platform {

struct Timer {
  int periodMs = 1;
  int startMs = 0;
  int ticksAtLastWait = 0;
};

namespace {

// The clock is a 32-bit count that wraps around after 2^31 ms (24.8 days of
// running): times are told apart by their 32-bit difference, a - b.
int32_t Difference(int a, int b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Counted on the wrapping clock, so the count goes on across the wrap; only
// after 2^32 ms (49.7 days) from the timer's start does it begin again from
// 0, which one wait takes as a change like any other.
int TicksAt(const Timer& t, int nowMs) {
  const uint32_t elapsed = static_cast<uint32_t>(nowMs) - static_cast<uint32_t>(t.startMs);
  return static_cast<int>(elapsed / static_cast<uint32_t>(t.periodMs));
}

// Time of the first tick after the given moment.
int NextTickAfter(const Timer& t, int ms) {
  const uint64_t k = uint64_t{static_cast<uint32_t>(TicksAt(t, ms))} + 1;
  return static_cast<int>(static_cast<uint32_t>(t.startMs) + static_cast<uint32_t>(k * static_cast<uint64_t>(t.periodMs)));
}

}  // namespace

int Millisecs() { return backend::Current().Millis(); }

TTimer CreateTimer(double hertz) {
  if (!(hertz > 0)) return nullptr;
  auto timer = std::make_shared<Timer>();
  const double period = std::trunc(1000.0 / hertz);
  timer->periodMs = period < 1 ? 1 : (period > 1e9 ? 1000000000 : static_cast<int>(period));
  timer->startMs = backend::Current().Millis();
  return timer;
}

int TimerTicks(const TTimer& timer) {
  if (!timer) return 0;
  return TicksAt(*timer, backend::Current().Millis());
}

int WaitTimer(const TTimer& timer) {
  if (!timer) return 0;
  backend::Backend& be = backend::Current();
  for (;;) {
    // Sleep until something new: an event, or a tick after the latest drain.
    // (A clock set back by a test counts as drained now.)
    const int now = be.Millis();
    const int next = NextTickAfter(*timer, Difference(detail::LastDrainMs(), now) < 0 ? detail::LastDrainMs() : now);
    if (Difference(next, now) > 0) be.WaitEvent(next);
    detail::DrainEvents();
    const int ticks = TicksAt(*timer, be.Millis());
    if (ticks != timer->ticksAtLastWait) {
      // Everything since the previous wait is taken at once: no catching up.
      const int n = ticks - timer->ticksAtLastWait;
      timer->ticksAtLastWait = ticks;
      return n;
    }
  }
}

// ---------------------------------------------------------------- random

namespace {

// PCG32 (XSH RR): small, fast and the same sequence for the same seed.
struct Pcg32 {
  uint64_t state = 0x853c49e6748fea9bULL;
  uint64_t inc = 0xda3e39cb94b95bdbULL;

  void Seed(uint64_t seed) {
    state = 0;
    inc = (0x14057b7ef767814fULL << 1u) | 1u;
    Next();
    state += seed;
    Next();
  }
  uint32_t Next() {
    const uint64_t old = state;
    state = old * 6364136223846793005ULL + inc;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
  }
  // Uniform in [0, bound), bound >= 1, without modulo bias.
  uint64_t Below(uint64_t bound) {
    if (bound <= 0x100000000ULL) {
      const uint64_t limit = 0x100000000ULL - (0x100000000ULL % bound);
      for (;;) {
        const uint64_t r = Next();
        if (r < limit) return r % bound;
      }
    }
    return 0;
  }
  // Uniform in [0, 1) with 53 random bits.
  double Unit() {
    const uint64_t hi = Next() >> 5;  // 27 bits
    const uint64_t lo = Next() >> 6;  // 26 bits
    return static_cast<double>((hi << 26) | lo) * (1.0 / 9007199254740992.0);
  }
};

Pcg32 g_rng;

}  // namespace

void SeedRnd(int seed) { g_rng.Seed(static_cast<uint64_t>(static_cast<uint32_t>(seed))); }

int Rand(int lo, int hi) {
  if (lo > hi) std::swap(lo, hi);
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;  // 1 .. 2^32
  return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(g_rng.Below(span)));
}

double Rnd(double lo, double hi) {
  if (!(lo < hi)) return lo;
  for (;;) {
    const double r = lo + (hi - lo) * g_rng.Unit();
    if (r < hi) return r;  // rounding can reach hi; draw again
  }
}

namespace testing {
void ResetRandom() { g_rng = Pcg32{}; }
}  // namespace testing

}  // namespace platform
