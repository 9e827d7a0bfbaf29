// Shared set-up of the benchmarks: the game started for real on the headless
// backend (embedded assets, preparation, catalogue, shared images and fonts),
// photo-like pictures made here, and a count of every operator new.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace bench {

// Allocations (operator new) and their bytes since the program started.
uint64_t AllocCount();
uint64_t AllocBytes();

// Records the allocations made between Start and Report as per-iteration
// counters "allocs" and "alloc_bytes".
class AllocMeter {
 public:
  void Start();
  void Report(benchmark::State& state) const;

 private:
  uint64_t count_ = 0;
  uint64_t bytes_ = 0;
};

// Runs the game's own start-up once per process, on a picture folder of
// photo-like pictures in a temporary directory, up to the first title-menu
// frame; afterwards the shared assets, the catalogue and the drawing state
// stand as every screen finds them. The headless backend keeps no frames.
void StartGame();
// The temporary directory StartGame works in (holds "Motives/").
const std::string& WorkDir();

// A photo-like RGB picture: smooth fractal colour fields with edges and
// fine grain, so codecs work as hard as on a photograph. Deterministic.
platform::TPixmap PhotoPixmap(int width, int height, uint32_t seed);
// The same as a picture image, loaded as the catalogue loads its pictures.
platform::TImage PhotoImage(int width, int height, uint32_t seed);
// Writes a PNG file (RGB or RGBA pixmaps); false on failure.
bool SavePNG(const platform::TPixmap& pixmap, const std::string& path);

// A new n x n board cut from a photo-like picture and shuffled, with the
// pointer parked at (x, y).
void NewBoard(int n);

// Thrown by frame hooks to leave a screen's loop.
struct LeaveScreen {};

}  // namespace bench
