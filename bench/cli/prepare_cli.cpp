// The start-up passes on their own, for bench/compare-prepare:
//   tessaro_prepare_cli prepare DIR
//       runs the preparation pass over DIR/Motives once, as start-up does,
//       and prints the pictures it saw and the seconds it took;
//   tessaro_prepare_cli catalogue DIR [ROUNDS]
//       builds the catalogue of DIR/Motives on the headless backend in
//       start-up's drawing state, alternating with reading and decoding the
//       same files alone, and prints the median milliseconds per picture of
//       both and their ratio.
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
  std::fprintf(stderr, "usage: tessaro_prepare_cli prepare DIR | catalogue DIR [ROUNDS]\n");
  return 2;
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
  return Usage();
}
