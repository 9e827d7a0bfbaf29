// One frame of every screen, on the headless backend (no frame copies kept),
// with the counted allocations per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <thread>

#include "bench/bench_support.h"
#include "game/board.h"
#include "game/frame.h"
#include "game/side_panel.h"
#include "game/select.h"
#include "game/startup.h"
#include "game/title.h"
#include "platform/headless.h"

namespace {

using namespace platform;
namespace hl = platform::headless;

// The middle of a cell on screen.
void PointAtCell(int x, int y) {
  const int h = PieceSize / 2;
  hl::MoveMouse(static_cast<int>(CellLeft(x)) + h, static_cast<int>(CellTop(y)) + h);
}

// A misplaced cell, searched from one corner or the other.
bool FindMisplaced(bool fromEnd, int& cx, int& cy) {
  for (int k = 0; k < PiecesX * PiecesY; ++k) {
    const int j = fromEnd ? PiecesX * PiecesY - 1 - k : k;
    const int x = j % PiecesX, y = j / PiecesX;
    if (CurrentID(x, y) != SolutionID(x, y)) {
      cx = x;
      cy = y;
      return true;
    }
  }
  return false;
}

// The cell a piece belongs in.
void TargetOf(int32_t id, int& tx, int& ty) {
  for (int x = 0; x < PiecesX; ++x)
    for (int y = 0; y < PiecesY; ++y)
      if (SolutionID(x, y) == id) {
        tx = x;
        ty = y;
        return;
      }
}

enum class Play { Held, Flight };

// A play frame at "Sehr Leicht" (level 2), so the held piece's target cell
// glows, with the pointer on that cell (hover light and the second glow).
// Held: the piece follows the pointer. Flight: two far-apart pieces are in
// the middle of their swap flight, at their largest. With a pause, the loop
// sleeps that long (untimed) before each frame, as the real one waits for
// its timer: the frame then finds its memory out of the caches.
void BM_PlayFrame(benchmark::State& state, Play mode, int pauseMs) {
  const int n = static_cast<int>(state.range(0));
  bench::NewBoard(n);
  Difficulty = 2;
  int px = 0, py = 0, dx = 0, dy = 0;
  if (!FindMisplaced(false, px, py) || !FindMisplaced(true, dx, dy)) {
    state.SkipWithError("no misplaced piece");
    return;
  }
  PickX = px;
  PickY = py;
  PickID = CurrentID(px, py);
  PickImg = PieceImg(px, py);
  int tx = 0, ty = 0;
  TargetOf(PickID, tx, ty);
  PointAtCell(tx, ty);
  if (mode == Play::Held) {
    Picked = 1;
  } else {
    Picked = 0;
    DropX = static_cast<uint16_t>(dx);
    DropY = static_cast<uint16_t>(dy);
  }
  PlayFrame();  // takes the pointer move
  bench::AllocMeter meter;
  meter.Start();
  for (auto _ : state) {
    if (mode == Play::Flight) {
      SwapState = 2;
      SwapEnd = Millisecs() + 180;  // half way: both pieces at twice their size
    }
    if (pauseMs > 0) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      state.ResumeTiming();
    }
    PlayFrame();
  }
  meter.Report(state);
  if (mode == Play::Flight && SwapState != 2) state.SkipWithError("the flight did not go on");
  if (mode == Play::Held && Picked != 1) state.SkipWithError("the piece was not held");
  SwapState = 0;
  Picked = 0;
  PickID = -1;
}
BENCHMARK_CAPTURE(BM_PlayFrame, held_glow, Play::Held, 0)->Arg(4)->Arg(12)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlayFrame, flight_glow, Play::Flight, 0)->Arg(4)->Arg(12)->Arg(32)->Unit(benchmark::kMicrosecond);
// 12 ms: the rest of a 15 ms tick after a frame.
BENCHMARK_CAPTURE(BM_PlayFrame, held_glow_after_12ms, Play::Held, 12)->Arg(32)->Unit(benchmark::kMicrosecond);

// Runs a screen's own loop and times the frames from present `first` to
// present `last` after each entry (one iteration per frame); the screen is
// left by a throw from the frame hook and entered again as often as needed,
// its entry and warm-up frames untimed. Allocations count in timed frames only.
void ScreenFrames(benchmark::State& state, const std::function<void()>& enter, int first, int last) {
  bool running = false;  // timing started at least once
  bool paused = false;
  bool done = false;
  uint64_t allocs = 0, bytes = 0, allocs0 = 0, bytes0 = 0;
  auto meterOn = [&] {
    allocs0 = bench::AllocCount();
    bytes0 = bench::AllocBytes();
  };
  auto meterOff = [&] {
    allocs += bench::AllocCount() - allocs0;
    bytes += bench::AllocBytes() - bytes0;
  };
  while (!done) {
    const int base = hl::PresentCount();
    hl::SetFrameHook([&](int index) {
      const int k = index - base;
      if (k < first) return;
      if (k == first && paused) {
        paused = false;
        meterOn();
        state.ResumeTiming();
        return;
      }
      if (!running) {
        running = true;
        meterOn();
      }
      meterOff();
      const bool more = state.KeepRunning();
      meterOn();
      if (!more) {
        done = true;
        throw bench::LeaveScreen{};
      }
      if (k >= last) {
        state.PauseTiming();
        meterOff();
        paused = true;
        throw bench::LeaveScreen{};
      }
    });
    try {
      enter();
    } catch (const bench::LeaveScreen&) {
    } catch (const ProgramExit&) {
      hl::SetFrameHook(nullptr);
      state.SkipWithError("the screen ended the program");
      return;
    }
  }
  hl::SetFrameHook(nullptr);
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs"] = frames > 0 ? static_cast<double>(allocs) / frames : 0;
  state.counters["alloc_bytes"] = frames > 0 ? static_cast<double>(bytes) / frames : 0;
}

// The picture selection over the catalogue of start-up, the pointer on the
// middle picture (its highlight draws), both neighbours and the slider shown.
void BM_SelectionFrame(benchmark::State& state) {
  bench::NewBoard(12);
  hl::MoveMouse(400, 250);
  ScreenFrames(state, [] { PictureSelect(); }, 2, 1 << 30);
}
BENCHMARK(BM_SelectionFrame)->Unit(benchmark::kMicrosecond);

// The title menu once every credit row has scrolled in (from frame 510 to
// 565 of each entry all seven rows and their mirror images show), the
// pointer on "Spiel starten".
void BM_TitleFrame(benchmark::State& state) {
  bench::NewBoard(12);
  hl::MoveMouse(400, 150);
  ScreenFrames(state, [] { TitleMenu(); }, 510, 565);
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond);

// The quit dialog (unpaced), the pointer on "Nee, weiter!".
void BM_QuitDialogFrame(benchmark::State& state) {
  bench::NewBoard(12);
  hl::MoveMouse(400, 350);
  ReadInput();
  ScreenFrames(state, [] { QuitDialog(); }, 2, 1 << 30);
}
BENCHMARK(BM_QuitDialogFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
