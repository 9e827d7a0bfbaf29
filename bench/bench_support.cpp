/*
 * Counts heap use by replacing the global operator new and delete with versions over malloc and
 * free, draws repeatable noise pictures, and starts the game once per process for the benchmarks.
 * The counters are process-wide, so AllocMeter works with differences between two readings.
 * StartGame fills a temporary folder with pictures, makes it the current directory and runs
 * GameMain until the first present throws. NewBoard calls StartGame itself, so it can be the first
 * call of a benchmark.
 */
#include "bench/bench_support.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <thread>
#include <vector>

#include "game/board.h"
#include "game/frame.h"
#include "game/motives.h"
#include "game/select.h"
#include "game/startup.h"
#include "platform/headless.h"

// ---------------------------------------------------------------- counting allocator

namespace {
std::atomic<uint64_t> g_allocs{0};
std::atomic<uint64_t> g_allocBytes{0};

void* Counted(std::size_t n) {
  // Relaxed order is enough: the counters are plain tallies and publish no other memory.
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  g_allocBytes.fetch_add(n, std::memory_order_relaxed);
  // A request for 0 bytes must still yield a usable pointer, so 1 byte is taken; null then means
  // failure alone. The tally keeps the requested 0.
  return std::malloc(n ? n : 1);
}
void* CountedAligned(std::size_t n, std::align_val_t align) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  g_allocBytes.fetch_add(n, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 100 bytes at 64
  // become (100 + 63) / 64 * 64 = 128, while the tally above keeps 100.
  return std::aligned_alloc(a, (std::max<std::size_t>(n, 1) + a - 1) / a * a);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = Counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = Counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = CountedAligned(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = CountedAligned(n, a)) return p;
  throw std::bad_alloc();
}
// Memory from malloc and from aligned_alloc both goes back through free, so the size and alignment
// arguments of the other forms can be ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace bench {

using namespace platform;
namespace hl = platform::headless;

uint64_t AllocCount() { return g_allocs.load(std::memory_order_relaxed); }
uint64_t AllocBytes() { return g_allocBytes.load(std::memory_order_relaxed); }

void AllocMeter::Start() {
  count_ = AllocCount();
  bytes_ = AllocBytes();
}

void AllocMeter::Report(benchmark::State& state) const {
  // kAvgIterations divides the total by the iteration count. Allocations by other threads since
  // Start are included.
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(AllocCount() - count_), benchmark::Counter::kAvgIterations);
  state.counters["alloc_bytes"] =
      benchmark::Counter(static_cast<double>(AllocBytes() - bytes_), benchmark::Counter::kAvgIterations);
}

// ---------------------------------------------------------------- pictures

namespace {

inline uint32_t Hash(int x, int y, uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so large or negative coordinates are fine. The shifts
  // below fold high bits into the low ones, which Lattice and the grain use.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
inline float Lattice(int x, int y, uint32_t seed) { return static_cast<float>(Hash(x, y, seed) & 0xFFFF) / 65535.0f; }

// Smooth value noise at (x, y) in lattice units.
inline float Noise(float x, float y, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int xi = static_cast<int>(fx), yi = static_cast<int>(fy);
  float u = x - fx, v = y - fy;
  // Smoothstep: 0.25 becomes 0.0625 * 2.5 = 0.156. The slope is 0 at both ends, so neighbouring
  // lattice cells join without a crease.
  u = u * u * (3 - 2 * u);
  v = v * v * (3 - 2 * v);
  const float a = Lattice(xi, yi, seed), b = Lattice(xi + 1, yi, seed);
  const float c = Lattice(xi, yi + 1, seed), d = Lattice(xi + 1, yi + 1, seed);
  // Bilinear blend of the four corners; at u = v = 1 the terms cancel to d.
  return a + (b - a) * u + (c - a) * v + (a - b - c + d) * u * v;
}

// Fractal sum from a feature size of `cell` pixels down to about 2 pixels.
inline float Fractal(float x, float y, float cell, uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  // The frequency doubles per octave: a cell of 133.3 gives 0.0075, 0.015 and so on up to 0.48,
  // seven octaves, each with its own seed.
  for (float f = 1.0f / cell; f < 0.5f; f *= 2.0f) {
    sum += amp * Noise(x * f, y * f, seed++);
    norm += amp;
    amp *= 0.6f;
  }
  // Dividing by the summed weights keeps the result within 0 to 1. A cell of 2 or less runs no
  // octave and gives the middle value.
  return norm > 0 ? sum / norm : 0.5f;
}

// The clamp comes first because converting a float outside the byte's range is undefined.
inline uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

TPixmap PhotoPixmap(int width, int height, uint32_t seed) {
  TPixmap pm = CreatePixmap(width, height, PF_RGB888);
  if (!pm) return nullptr;
  // Feature sizes follow the picture, as a photograph's do.
  const float cell = static_cast<float>(std::max(width, height)) / 6.0f;
  // Each worker takes every step-th row from its own first one, so no two write the same row and
  // no lock is needed. A pixel depends only on its position and the seed, so the thread count does
  // not change the picture.
  auto rows = [&](int first, int step) {
    for (int y = first; y < height; y += step) {
      uint8_t* row = pm->Row(y);
      for (int x = 0; x < width; ++x) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float light = Fractal(fx, fy, cell, seed);
        const float hueA = Noise(fx / cell, fy / cell, seed + 101);
        const float hueB = Noise(fx / cell, fy / cell, seed + 202);
        // Hard edges where a coarse field crosses its middle, like objects.
        const float shape = Noise(fx / (cell * 0.7f), fy / (cell * 0.7f), seed + 303) > 0.55f ? 40.0f : 0.0f;
        // Grain runs from -7.5 to 7.5 and is shared by the three channels, so it alters
        // brightness, not hue.
        const float grain = static_cast<float>(Hash(x, y, seed + 404) & 15) - 7.5f;
        const float l = 30 + 170 * light + shape;
        row[3 * x + 0] = ToByte(l + 90 * (hueA - 0.5f) + grain);
        row[3 * x + 1] = ToByte(l + 40 * (hueB - hueA) + grain);
        row[3 * x + 2] = ToByte(l + 90 * (hueB - 0.5f) + grain);
      }
    }
  };
  // hardware_concurrency may return 0 when unknown; the clamp then gives one worker.
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) workers.emplace_back(rows, t, threads);
  for (std::thread& t : workers) t.join();
  return pm;
}

TImage PhotoImage(int width, int height, uint32_t seed) {
  return LoadImageFromPixmap(PhotoPixmap(width, height, seed), MASKEDIMAGE);
}

bool SavePNG(const TPixmap& pixmap, const std::string& path) {
  if (!pixmap || (pixmap->format != PF_RGB888 && pixmap->format != PF_RGBA8888)) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pixmap->width);
  image.height = static_cast<png_uint_32>(pixmap->height);
  image.format = pixmap->format == PF_RGB888 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, pixmap->pixels.data(), pixmap->Pitch(), nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// ---------------------------------------------------------------- the game

namespace {
std::string g_workDir;
}

const std::string& WorkDir() { return g_workDir; }

void StartGame() {
  static bool started = false;
  if (started) return;
  started = true;

  // mkdtemp replaces the X characters in place, so this must be a writable array.
  char dir[] = "/tmp/tessaro-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  g_workDir = dir;
  // The error_code overload keeps a failed removal from throwing inside an exit handler. g_workDir
  // was constructed before this registration, so it still exists when the handler runs.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_workDir, ignored);
  });
  std::filesystem::create_directory(g_workDir + "/Motives");
  // Larger than 512, so the start-up's preparation rewrites them as it
  // would a player's photographs.
  for (uint32_t i = 0; i < 6; ++i) {
    SavePixmapJPEG(PhotoPixmap(800, 600, 11 + i), g_workDir + "/Motives/photo" + std::to_string(i) + ".jpg", 90);
  }
  // From here on relative paths such as "Motives" resolve in the temporary folder, so this must
  // precede GameMain.
  if (chdir(g_workDir.c_str()) != 0) {
    std::perror("chdir");
    std::exit(1);
  }

  hl::Install();
  hl::SetNow(1000);
  hl::SetFramesKept(0);
  // The first present is the title menu's first frame: start-up is done.
  hl::SetFrameHook([](int) { throw LeaveScreen{}; });
  try {
    GameMain();
  } catch (const LeaveScreen&) {
  }
  // Without this, the next present would throw LeaveScreen where nothing may catch it.
  hl::SetFrameHook(nullptr);
  if (MotiveCount == 0 || !FontBig || !ButtonImg) {
    std::fprintf(stderr, "bench: start-up did not finish (catalogue %d)\n", MotiveCount);
    std::exit(1);
  }
}

void NewBoard(int n) {
  StartGame();
  // The picture and grid size must be set before the board is built, and NewRound draws its cells
  // from the same sizes.
  SelectedMotive = MotiveList->front()->Motiv;
  PiecesX = n;
  PiecesY = n;
  BuildBoard();
  NewRound();
  // Puts the drawing state back to a fixed start, whatever an earlier benchmark left.
  SetScale(1, 1);
  SetAlpha(1);
  SetColor(255, 255, 255);
  SetBlend(ALPHABLEND);
  SetImageFont(FontBig);
}

}  // namespace bench
