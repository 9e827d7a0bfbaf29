// The start-up passes on their own, for bench/compare-prepare:
//   tessaro_prepare_cli prepare DIR
//       runs the preparation pass over DIR/Motives once, as start-up does,
//       and prints the pictures it saw and the seconds it took;
//   tessaro_prepare_cli catalogue DIR
//       builds the catalogue of DIR/Motives once on the headless backend in
//       start-up's drawing state, then reads and decodes the same files alone
//       (keeping every picture, keeping it as an RGBA image, and dropping
//       each at once), and prints milliseconds, page faults and system
//       milliseconds per picture of the four;
//   tessaro_prepare_cli startup DIR
//       the preparation pass and then the catalogue pass in one process, as
//       start-up runs them;
#include <sys/resource.h>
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

// Minor page faults and system seconds of the process so far.
struct ProcessUsage {
  long faults;
  double system;
};
ProcessUsage Now() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return {u.ru_minflt, static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) * 1e-6};
}

int Usage() {
  std::fprintf(stderr, "usage: tessaro_prepare_cli prepare DIR | catalogue DIR | startup DIR\n");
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

// Start-up's two passes in one fresh process, as the game runs them: the
// preparation, then the catalogue; each timed once.
int Startup() {
  namespace hl = platform::headless;
  hl::Install();
  hl::SetFramesKept(0);
  platform::StartPlatform();
  if (!platform::OpenWindow(480, 320, true, 60)) return 1;
  ProcessUsage u0 = Now();
  auto t = Clock::now();
  PreparePictureFolder();
  const double prepare = Since(t);
  ProcessUsage u1 = Now();
  if (!platform::OpenWindow(800, 600, true, 60)) return 1;
  platform::SetMaskColor(255, 0, 255);
  t = Clock::now();
  BuildCatalogue();
  const double catalogue = Since(t);
  ProcessUsage u2 = Now();
  const double n = std::max<int>(MotiveCount, 1);
  std::printf("pictures %d prepare_ms %.3f catalogue_ms %.3f catalogue_faults %.0f catalogue_system_ms %.3f\n", MotiveCount,
              prepare * 1000 / n, catalogue * 1000 / n, static_cast<double>(u2.faults - u1.faults) / n,
              (u2.system - u1.system) * 1000 / n);
  (void)u0;
  return 0;
}

// One timed piece of work: wall milliseconds, minor page faults and system
// milliseconds per picture.
struct Measure {
  double ms = 0, faults = 0, systemMs = 0;
};
template <typename Work>
Measure Time(double pictures, Work work) {
  const ProcessUsage u0 = Now();
  const auto t = Clock::now();
  work();
  const double seconds = Since(t);
  const ProcessUsage u1 = Now();
  return {seconds * 1000 / pictures, static_cast<double>(u1.faults - u0.faults) / pictures,
          (u1.system - u0.system) * 1000 / pictures};
}

// The catalogue pass once, in a fresh process as at start-up, then reading
// and decoding the same files twice: keeping every picture (fresh memory for
// each, as a catalogue needs) and dropping each at once (one buffer reused).
int Catalogue() {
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
  const double n = static_cast<double>(names.size());
  const Measure catalogue = Time(n, [] { BuildCatalogue(); });
  if (MotiveCount != names.size()) std::fprintf(stderr, "catalogue holds %d of %zu\n", MotiveCount, names.size());
  std::vector<platform::TPixmap> kept;
  std::vector<platform::TImage> keptImages;
  auto decode = [&](bool keep) {
    std::vector<uint8_t> bytes;
    for (const std::string& name : names) {
      if (!platform::ReadSource(name, bytes)) continue;
      platform::TPixmap pm = platform::LoadPixmapAnyFromMemory(bytes.data(), bytes.size());
      if (!pm) std::fprintf(stderr, "cannot decode %s\n", name.c_str());
      if (keep) kept.push_back(std::move(pm));
    }
  };
  // Decoded to the RGBA that every image holds (no mask, no reflection).
  auto decodeImages = [&] {
    std::vector<uint8_t> bytes;
    for (const std::string& name : names) {
      if (!platform::ReadSource(name, bytes)) continue;
      keptImages.push_back(platform::LoadImageFromMemory(bytes.data(), bytes.size(), 0));
    }
  };
  const Measure keeping = Time(n, [&] { decode(true); });
  kept.clear();
  const Measure keepingRgba = Time(n, decodeImages);
  keptImages.clear();
  const Measure dropping = Time(n, [&] { decode(false); });
  for (const auto& [label, m] : {std::pair{"catalogue", catalogue}, {"decode_keep", keeping},
                                 {"decode_rgba_keep", keepingRgba}, {"decode_drop", dropping}})
    std::printf("%s_ms %.3f %s_faults %.0f %s_system_ms %.3f ", label, m.ms, label, m.faults, label, m.systemMs);
  std::printf("pictures %d\n", MotiveCount);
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
  if (mode == "catalogue") return Catalogue();
  if (mode == "startup") return Startup();
  return Usage();
}
