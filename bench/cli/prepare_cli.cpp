// The start-up passes on their own, for bench/compare-prepare:
//   tessaro_prepare_cli prepare DIR
//       runs the preparation pass over DIR/Motives once, as start-up does,
//       and prints the pictures it saw and the seconds it took;
//   tessaro_prepare_cli catalogue DIR [ROUNDS]
//       builds the catalogue of DIR/Motives on the headless backend in
//       start-up's drawing state, alternating with reading and decoding the
//       same files alone, and prints the median milliseconds per picture of
//       both and their ratio;
//   tessaro_prepare_cli halving DIR
//       for every JPEG in DIR that the preparation reads halved, the mean
//       absolute difference per channel between its 512x512 result and the
//       resize of the full picture; prints the largest of them.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/motives.h"
#include "game/prepare.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

int Usage() {
  std::fprintf(stderr, "usage: tessaro_prepare_cli prepare DIR | catalogue DIR [ROUNDS] | halving DIR\n");
  return 2;
}

int Halving() {
  double worst = 0;
  int halved = 0;
  for (const std::string& name : platform::ReadDir(".")) {
    int w = 0, h = 0;
    const platform::TPixmap half = platform::LoadPixmapJPEGForSize(name, 512, 512, &w, &h);
    if (!half || half->width == w) continue;
    const platform::TPixmap a = platform::ResizePixmap(half, 512, 512);
    const platform::TPixmap b = platform::ResizePixmap(platform::LoadPixmapJPEG(name), 512, 512);
    if (!a || !b || a->format != b->format) return 1;
    const int channels = static_cast<int>(a->format);
    std::vector<double> sum(static_cast<size_t>(channels), 0.0);
    for (size_t i = 0; i < a->pixels.size(); ++i) sum[i % channels] += std::abs(a->pixels[i] - b->pixels[i]);
    for (double s : sum) worst = std::max(worst, s / (512.0 * 512.0));
    ++halved;
  }
  std::printf("halved %d worst_mae %.3f\n", halved, worst);
  return 0;
}

int Prepare() {
  int pictures = 0;
  for (const std::string& name : platform::ReadDir("Motives/")) pictures += IsPictureFile(name) ? 1 : 0;
  const auto t = Clock::now();
  PreparePictureFolder();
  std::printf("pictures %d seconds %.6f\n", pictures, Since(t));
  return 0;
}

int Catalogue(int rounds) {
  namespace hl = platform::headless;
  hl::Install();
  hl::SetFramesKept(0);
  platform::StartPlatform();
  if (!platform::OpenWindow(800, 600, true, 60)) return 1;
  platform::SetMaskColor(255, 0, 255);  // start-up's state for the pass

  std::vector<std::string> names;
  for (const std::string& name : platform::ReadDir("Motives/"))
    if (IsPictureFile(name)) names.push_back("Motives/" + name);
  if (names.empty()) {
    std::fprintf(stderr, "no pictures in Motives/\n");
    return 1;
  }
  std::vector<double> catalogue, decode;
  for (int r = 0; r < rounds; ++r) {
    auto t = Clock::now();
    BuildCatalogue();
    catalogue.push_back(Since(t) / std::max<int>(MotiveCount, 1));
    t = Clock::now();
    std::vector<uint8_t> bytes;
    for (const std::string& name : names) {
      if (platform::ReadSource(name, bytes)) {
        platform::TPixmap pm = platform::LoadPixmapAnyFromMemory(bytes.data(), bytes.size());
        if (!pm) std::fprintf(stderr, "cannot decode %s\n", name.c_str());
      }
    }
    decode.push_back(Since(t) / static_cast<double>(names.size()));
  }
  const double c = Median(catalogue) * 1000, d = Median(decode) * 1000;
  std::printf("pictures %d catalogue_ms %.3f decode_ms %.3f ratio %.3f\n", MotiveCount, c, d, d > 0 ? c / d : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  if (chdir(argv[2]) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  if (mode == "prepare") return Prepare();
  if (mode == "catalogue") return Catalogue(argc > 3 ? std::max(1, std::atoi(argv[3])) : 5);
  if (mode == "halving") return Halving();
  return Usage();
}
