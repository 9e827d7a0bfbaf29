// The board's set-up (cutting, shuffling) and the start-up passes: the
// reflection maker, the catalogue pass and the preparation pass per picture.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "game/board.h"
#include "game/motives.h"
#include "game/prepare.h"
#include "game/select.h"
#include "game/startup.h"
#include "platform/headless.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

void BM_CutPieces(benchmark::State& state) {
  bench::NewBoard(static_cast<int>(state.range(0)));
  for (auto _ : state) CutPieces();
}
BENCHMARK(BM_CutPieces)->Arg(32)->Unit(benchmark::kMicrosecond);

// A seed whose shuffle draws the largest count: 9999 + 1 = 10000 exchanges.
int SeedForFullShuffle() {
  for (int seed = 1;; ++seed) {
    SeedRnd(seed);
    if (Rand(2000, 9999) == 9999) return seed;
  }
}

void BM_NewRound(benchmark::State& state) {
  bench::NewBoard(static_cast<int>(state.range(0)));
  const int seed = SeedForFullShuffle();
  for (auto _ : state) {
    SeedRnd(seed);
    NewRound();
  }
  state.counters["exchanges"] = 10000;
}
BENCHMARK(BM_NewRound)->Arg(12)->Arg(32)->Unit(benchmark::kMicrosecond);

// In the drawing state of start-up's catalogue pass (blend mode mask).
void BM_MakeMirror(benchmark::State& state) {
  bench::StartGame();
  const TImage picture = MotiveList->front()->Motiv;
  SetBlend(MASKBLEND);
  for (auto _ : state) benchmark::DoNotOptimize(MakeMirror(picture));
  SetBlend(ALPHABLEND);
  state.counters["height"] = ImageHeight(picture);
}
BENCHMARK(BM_MakeMirror)->Unit(benchmark::kMicrosecond);

// Milliseconds per picture, measured by hand around the timed work.
struct PerPicture {
  double seconds = 0;
  long pictures = 0;
  void Report(benchmark::State& state) const {
    state.counters["ms_per_picture"] = pictures ? seconds * 1000.0 / static_cast<double>(pictures) : 0;
  }
};
using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The catalogue pass over start-up's prepared folder (512x512 JPEGs), as
// start-up runs it: mask colour magenta, blend mode mask.
void BM_CataloguePass(benchmark::State& state) {
  bench::StartGame();
  SetBlend(MASKBLEND);
  PerPicture per;
  for (auto _ : state) {
    const auto t = Clock::now();
    BuildCatalogue();
    per.seconds += Since(t);
    per.pictures += MotiveCount;
  }
  SetBlend(ALPHABLEND);
  per.Report(state);
}
BENCHMARK(BM_CataloguePass)->Unit(benchmark::kMillisecond);

// The decoding alone of the same files: reading and decoding to RGB, the
// floor of the catalogue pass.
void BM_CatalogueDecodeOnly(benchmark::State& state) {
  bench::StartGame();
  std::vector<std::string> names;
  for (const std::string& n : ReadDir("Motives")) names.push_back("Motives/" + n);
  PerPicture per;
  for (auto _ : state) {
    const auto t = Clock::now();
    for (const std::string& n : names) benchmark::DoNotOptimize(LoadPixmapJPEG(n));
    per.seconds += Since(t);
    per.pictures += static_cast<long>(names.size());
  }
  per.Report(state);
}
BENCHMARK(BM_CatalogueDecodeOnly)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- preparation

enum class Kind { Jpeg1024, Jpeg4000, Png800 };

struct Sample {
  std::string folder;  // holds Motives/ with the one picture
  std::string file;    // its path
  std::vector<char> original;
};

const Sample& SampleOf(Kind kind) {
  static Sample samples[3];
  Sample& s = samples[static_cast<int>(kind)];
  if (!s.original.empty()) return s;
  bench::StartGame();
  const char* name = kind == Kind::Jpeg1024 ? "jpeg1024" : kind == Kind::Jpeg4000 ? "jpeg4000" : "png800";
  s.folder = bench::WorkDir() + "/prepare-" + name;
  fs::create_directories(s.folder + "/Motives");
  switch (kind) {
    case Kind::Jpeg1024:
      s.file = s.folder + "/Motives/photo.jpg";
      SavePixmapJPEG(bench::PhotoPixmap(1024, 768, 71), s.file, 90);
      break;
    case Kind::Jpeg4000:
      s.file = s.folder + "/Motives/photo.jpg";
      SavePixmapJPEG(bench::PhotoPixmap(4000, 3000, 72), s.file, 90);
      break;
    case Kind::Png800:
      s.file = s.folder + "/Motives/photo.png";
      bench::SavePNG(bench::PhotoPixmap(800, 600, 73), s.file);
      break;
  }
  std::ifstream in(s.file, std::ios::binary);
  s.original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return s;
}

void Restore(const Sample& s) {
  std::ofstream out(s.file, std::ios::binary | std::ios::trunc);
  out.write(s.original.data(), static_cast<std::streamsize>(s.original.size()));
}

// The whole pass over a folder of one picture, put back before every run:
// listing, reading, decoding, resizing, encoding and the replacing write.
void BM_PreparePass(benchmark::State& state, Kind kind) {
  const Sample& s = SampleOf(kind);
  const std::string home = CurrentDir();
  if (chdir(s.folder.c_str()) != 0) {
    state.SkipWithError("chdir");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    Restore(s);
    state.ResumeTiming();
    PreparePictureFolder();
  }
  if (chdir(home.c_str()) != 0) state.SkipWithError("chdir back");
  TPixmap result = LoadPixmapJPEG(s.file);
  if (!result || result->width != 512 || result->height != 512) state.SkipWithError("not prepared");
  state.counters["file_kB"] = static_cast<double>(s.original.size()) / 1024.0;
}
BENCHMARK_CAPTURE(BM_PreparePass, jpeg_1024x768, Kind::Jpeg1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreparePass, jpeg_4000x3000, Kind::Jpeg4000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreparePass, png_800x600, Kind::Png800)->Unit(benchmark::kMillisecond);

// Its steps one by one, to see where the time goes.
void BM_PrepareDecode(benchmark::State& state, Kind kind) {
  const Sample& s = SampleOf(kind);
  Restore(s);
  const bool png = kind == Kind::Png800;
  for (auto _ : state) benchmark::DoNotOptimize(png ? LoadPixmapPNG(s.file) : LoadPixmapJPEG(s.file));
}
BENCHMARK_CAPTURE(BM_PrepareDecode, jpeg_1024x768, Kind::Jpeg1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareDecode, jpeg_4000x3000, Kind::Jpeg4000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareDecode, png_800x600, Kind::Png800)->Unit(benchmark::kMillisecond);

void BM_PrepareResize(benchmark::State& state, Kind kind) {
  const Sample& s = SampleOf(kind);
  Restore(s);
  const TPixmap full = kind == Kind::Png800 ? LoadPixmapPNG(s.file) : LoadPixmapJPEG(s.file);
  for (auto _ : state) benchmark::DoNotOptimize(ResizePixmap(full, 512, 512));
}
BENCHMARK_CAPTURE(BM_PrepareResize, jpeg_1024x768, Kind::Jpeg1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareResize, jpeg_4000x3000, Kind::Jpeg4000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareResize, png_800x600, Kind::Png800)->Unit(benchmark::kMillisecond);

void BM_PrepareEncode(benchmark::State& state) {
  const Sample& s = SampleOf(Kind::Jpeg1024);
  Restore(s);
  const TPixmap small = ResizePixmap(LoadPixmapJPEG(s.file), 512, 512);
  const std::string out = bench::WorkDir() + "/encoded.jpg";
  for (auto _ : state) SavePixmapJPEG(small, out, 75);
}
BENCHMARK(BM_PrepareEncode)->Unit(benchmark::kMillisecond);

}  // namespace
