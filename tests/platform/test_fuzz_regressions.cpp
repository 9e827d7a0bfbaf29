// The inputs the fuzz targets once failed on, kept under
// tests/fuzz/regressions/<target>/, replayed against the loaders with the
// targets' own checks (under the sanitizers in the sanitizer build).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "image_fixtures.h"
#include "tests/support/start_values.h"

namespace fs = std::filesystem;
using imgfix::Bytes;

namespace {

struct Target {
  const char* name;
  fuzzcheck::Outcome (*check)(const uint8_t*, size_t);
};
const Target kTargets[] = {
    {"image", fuzzcheck::Image},
    {"png", fuzzcheck::Png},
    {"jpeg", fuzzcheck::Jpeg},
    {"sound", fuzzcheck::Sound},
};

fuzzcheck::Outcome Replay(const Target& target, const Bytes& bytes) { return target.check(bytes.data(), bytes.size()); }

}  // namespace

using FuzzRegressions = support::StartValuesTest;

TEST_F(FuzzRegressions, EveryKeptInputKeepsTheLoadersPromises) {
  const fs::path root = support::SourceDir();
  ASSERT_TRUE(fs::is_directory(root / "tests" / "fuzz" / "regressions"));
  int replayed = 0;
  for (const Target& target : kTargets) {
    const fs::path dir = root / "tests" / "fuzz" / "regressions" / target.name;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
      const Bytes bytes = imgfix::ReadFile(entry.path().string());
      // Every kept input is replayed by every loader: damage found in one
      // format is tried on the others too.
      for (const Target& other : kTargets) {
        const fuzzcheck::Outcome outcome = Replay(other, bytes);
        EXPECT_EQ(outcome.fault, "") << other.name << " on " << entry.path();
      }
      ++replayed;
    }
  }
  RecordProperty("replayed", replayed);
  EXPECT_GT(replayed, 0) << "no kept inputs found";
}

// The checks themselves: good files of each kind load and pass, noise and
// the other formats do not load.
TEST_F(FuzzRegressions, ChecksPassGoodFilesAndRefuseOthers) {
  const fs::path root = support::SourceDir();
  const Bytes png = imgfix::ReadFile((root / "assets" / "Archive" / "ButtonL.png").string());
  const Bytes bmp = imgfix::ReadFile((root / "assets" / "Cursor.bmp").string());
  const Bytes ogg = imgfix::ReadFile((root / "assets" / "Sounds" / "Mouse_click.ogg").string());
  const Bytes jpeg = imgfix::EncodeJPEG(40, 30, 3, imgfix::Gradient(40, 30, 3));
  const Bytes grey = imgfix::EncodeJPEG(40, 30, 1, imgfix::Gradient(40, 30, 1));
  const Bytes cmyk = imgfix::EncodeJPEG(40, 30, 4, imgfix::Gradient(40, 30, 4));
  ASSERT_FALSE(png.empty() || bmp.empty() || ogg.empty() || jpeg.empty());
  Bytes noise(3000);
  std::mt19937 rng(5);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());

  struct Case {
    const char* what;
    const Bytes& bytes;
    bool image, png, jpeg, sound;
  };
  const Case cases[] = {
      {"png", png, true, true, false, false},     {"bmp", bmp, true, false, false, false},
      {"jpeg", jpeg, true, false, true, false},   {"grey jpeg", grey, true, false, true, false},
      {"cmyk jpeg", cmyk, false, false, false, false}, {"ogg", ogg, false, false, false, true},
      {"noise", noise, false, false, false, false},
  };
  for (const Case& c : cases) {
    const bool expected[] = {c.image, c.png, c.jpeg, c.sound};
    for (size_t i = 0; i < std::size(kTargets); ++i) {
      const fuzzcheck::Outcome outcome = Replay(kTargets[i], c.bytes);
      EXPECT_EQ(outcome.loaded, expected[i]) << kTargets[i].name << " on " << c.what;
      EXPECT_EQ(outcome.fault, "") << kTargets[i].name << " on " << c.what;
    }
  }
}
