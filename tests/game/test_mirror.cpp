// Reflection images: which rows, the fade of the alpha in single precision,
// transparency, and what the reflection leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "game/motives.h"
#include "picture_fixtures.h"
#include "tests/support/start_values.h"

namespace {

using namespace fixtures;
namespace pf = platform;

// An image as the catalogue loads a picture with alpha: masked only.
pf::TImage MakePicture(int w, int h, const PixelFn& pixel) {
  pf::TPixmap pixmap = pf::CreatePixmap(w, h, pf::PF_RGBA8888);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pf::WritePixel(pixmap, x, y, pixel(x, y));
  }
  return pf::LoadImageFromPixmap(pixmap, pf::MASKEDIMAGE);
}

std::vector<uint8_t> PixelsOf(const pf::TImage& image) {
  const pf::TPixmap pixels = pf::LockImage(image);
  std::vector<uint8_t> copy = pixels->pixels;
  pf::UnlockImage(image);
  return copy;
}

uint32_t PixelOf(const pf::TImage& image, int x, int y) { return pf::ReadPixel(pf::LockImage(image), x, y); }
int AlphaOf(const pf::TImage& image, int x, int y) { return static_cast<int>(PixelOf(image, x, y) >> 24); }
uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFFu; }

bool BackBufferIsClear() {
  const uint32_t* buffer = pf::BackBuffer();
  return std::all_of(buffer, buffer + 800 * 600, [](uint32_t p) { return p == 0; });
}

// Row y of the reflection shows row `source(y)` of the picture, colour for
// colour, at the alpha `alpha(y)`.
void ExpectReflection(const pf::TImage& picture, const pf::TImage& mirror, int rows,
                      const std::function<int(int)>& source, const std::function<int(int)>& alpha) {
  const int w = pf::ImageWidth(picture);
  ASSERT_EQ(pf::ImageWidth(mirror), w);
  ASSERT_EQ(pf::ImageHeight(mirror), rows);
  const pf::TPixmap from = pf::LockImage(picture);
  const pf::TPixmap to = pf::LockImage(mirror);
  int wrong = 0;
  for (int y = 0; y < rows && wrong < 10; ++y) {
    for (int x = 0; x < w && wrong < 10; ++x) {
      const uint32_t expected = Rgb(pf::ReadPixel(from, x, source(y))) | static_cast<uint32_t>(alpha(y)) << 24;
      const uint32_t got = pf::ReadPixel(to, x, y);
      if (got != expected) {
        ++wrong;
        ADD_FAILURE() << "reflection (" << x << ", " << y << ") is " << std::hex << got << ", expected " << expected;
      }
    }
  }
}

// The fade as an exact fraction, 80 * (H - y) / H truncated.
int ExactFade(int y, int rows) { return 80 * (rows - y) / rows; }

// The fade in single precision: the exact fraction, but one lower in the rows
// where the float steps land just below a whole number (worked out apart).
int SingleFade(int y, int rows) {
  static const std::map<int, std::set<int>> kLower = {
      {20, {12, 16, 17}}, {50, {30, 40}}, {100, {60, 80, 85}}, {620, {372, 496, 527}}};
  const auto it = kLower.find(rows);
  return ExactFade(y, rows) - (it != kLower.end() && it->second.count(y) ? 1 : 0);
}

using Reflection = support::StartValuesTest;

TEST_F(Reflection, SquarePictureGivesItsBottomSeventhFlipped) {
  OpenGameWindow();
  const pf::TImage picture = MakePicture(512, 512, Pattern);
  const std::vector<uint8_t> before = PixelsOf(picture);

  const pf::TImage mirror = MakeMirror(picture);

  ASSERT_NE(mirror, nullptr);
  // For 73 rows the fade in single precision equals the exact fraction.
  ExpectReflection(picture, mirror, 73, [](int y) { return 511 - y; }, [](int y) { return ExactFade(y, 73); });
  EXPECT_EQ(PixelOf(mirror, 5, 0), Rgb(Pattern(5, 511)) | 80u << 24);
  EXPECT_EQ(PixelOf(mirror, 5, 72), Rgb(Pattern(5, 439)) | 1u << 24);
  EXPECT_EQ(AlphaOf(mirror, 0, 1), 78);
  EXPECT_EQ(AlphaOf(mirror, 0, 2), 77);
  EXPECT_EQ(mirror->flags & (pf::MASKEDIMAGE | pf::FILTEREDIMAGE), pf::MASKEDIMAGE | pf::FILTEREDIMAGE);
  EXPECT_EQ(PixelsOf(picture), before);
  EXPECT_TRUE(BackBufferIsClear());
}

TEST_F(Reflection, ArrowButtonFadeShowsSinglePrecision) {
  OpenGameWindow();
  const pf::TImage arrow = MakePicture(120, 50, Pattern);

  const pf::TImage mirror = MakeMirror(arrow);

  // Single precision drops rows 30 and 40 one below the exact fraction.
  ExpectReflection(arrow, mirror, 50, [](int y) { return 49 - y; },
                   [](int y) { return SingleFade(y, 50); });
  EXPECT_EQ(AlphaOf(mirror, 0, 0), 80);
  EXPECT_EQ(AlphaOf(mirror, 0, 30), 31);
  EXPECT_EQ(AlphaOf(mirror, 0, 40), 15);
  EXPECT_EQ(AlphaOf(mirror, 0, 49), 1);
}

TEST_F(Reflection, LastRowFadesToOneBelowEightyRowsAndToZeroFrom) {
  OpenGameWindow();
  // Reflected whole (at most 100 tall) and as strips of 7 * H rows.
  for (int rows = 40; rows <= 100; ++rows) {
    const pf::TImage whole = MakePicture(3, rows, Pattern);
    EXPECT_EQ(AlphaOf(MakeMirror(whole), 1, rows - 1), rows < 80 ? 1 : 0) << "H = " << rows;
  }
  for (int rows = 40; rows <= 85; ++rows) {
    const pf::TImage tall = MakePicture(3, 7 * rows, Pattern);
    const pf::TImage mirror = MakeMirror(tall);
    ASSERT_EQ(pf::ImageHeight(mirror), rows);
    EXPECT_EQ(AlphaOf(mirror, 1, rows - 1), rows < 80 ? 1 : 0) << "H = " << rows;
  }
  // Two rows more keep 2.
  EXPECT_EQ(AlphaOf(MakeMirror(MakePicture(3, 39, Pattern)), 1, 38), 2);
}

TEST_F(Reflection, HundredRowsAreReflectedWholeAndHundredOneGiveFourteen) {
  OpenGameWindow();
  const pf::TImage tall = MakePicture(64, 101, Pattern);
  const std::vector<uint8_t> tallBefore = PixelsOf(tall);
  ExpectReflection(tall, MakeMirror(tall), 14, [](int y) { return 100 - y; },
                   [](int y) { return ExactFade(y, 14); });
  EXPECT_EQ(PixelsOf(tall), tallBefore);

  const pf::TImage hundred = MakePicture(64, 100, Pattern);
  const std::vector<uint8_t> hundredBefore = PixelsOf(hundred);
  ExpectReflection(hundred, MakeMirror(hundred), 100, [](int y) { return 99 - y; },
                   [](int y) { return SingleFade(y, 100); });
  EXPECT_EQ(PixelsOf(hundred), hundredBefore);
  EXPECT_TRUE(BackBufferIsClear());
}

TEST_F(Reflection, ArrowsKeepTheirFullyTransparentPixels) {
  OpenGameWindow();
  // Columns by alpha: 0, 1, 127, 128, 254, 255.
  const int alphas[6] = {0, 1, 127, 128, 254, 255};
  const pf::TImage arrow = MakePicture(120, 50, [&](int x, int y) {
    return static_cast<uint32_t>(alphas[x % 6]) << 24 | Rgb(Pattern(x, y));
  });

  const pf::TImage mirror = MakeMirror(arrow);

  ASSERT_EQ(pf::ImageHeight(mirror), 50);
  for (int y : {0, 10, 30, 49}) {
    const int fade = SingleFade(y, 50);
    for (int x = 0; x < 12; ++x) {
      const uint32_t p = PixelOf(mirror, x, y);
      EXPECT_EQ(static_cast<int>(p >> 24), alphas[x % 6] == 0 ? 0 : fade) << x << ", " << y;
      if (alphas[x % 6] != 0) {
        EXPECT_EQ(Rgb(p), Rgb(Pattern(x, 49 - y))) << x << ", " << y;
      }
    }
  }
}

TEST_F(Reflection, TransparentPartsOfATallPictureShowBlack) {
  OpenGameWindow();
  // 140 tall: the strip is the bottom 20 rows. Its columns by alpha; column
  // 6 is opaque magenta, the mask colour.
  const int alphas[6] = {0, 127, 128, 255, 60, 200};
  const pf::TImage picture = MakePicture(70, 140, [&](int x, int y) {
    if (x % 7 == 6) return 0xFFFF00FFu;
    return static_cast<uint32_t>(alphas[x % 7]) << 24 | Rgb(Pattern(x, y));
  });
  const std::vector<uint8_t> before = PixelsOf(picture);

  const pf::TImage mirror = MakeMirror(picture);

  ASSERT_EQ(pf::ImageHeight(mirror), 20);
  for (int y = 0; y < 20; ++y) {
    const int fade = SingleFade(y, 20);
    for (int x = 0; x < 14; ++x) {
      const uint32_t p = PixelOf(mirror, x, y);
      if (x % 7 == 6) {
        EXPECT_EQ(p >> 24, 0u) << "mask colour at " << x << ", " << y;
        continue;
      }
      const bool shows = alphas[x % 7] >= 128;
      EXPECT_EQ(p, (shows ? Rgb(Pattern(x, 139 - y)) : 0u) | static_cast<uint32_t>(fade) << 24) << x << ", " << y;
    }
  }
  EXPECT_EQ(PixelsOf(picture), before);
  EXPECT_TRUE(BackBufferIsClear());
}

TEST_F(Reflection, PicturesLargerThanTheBackBufferAreReflectedWhole) {
  OpenGameWindow();
  // Taller than the back buffer: the bottom rows still reach the reflection.
  const pf::TImage tall = MakePicture(300, 700, Pattern);
  ExpectReflection(tall, MakeMirror(tall), 100, [](int y) { return 699 - y; },
                   [](int y) { return SingleFade(y, 100); });
  // Wider than the back buffer: the columns past 800 as well.
  const pf::TImage wide = MakePicture(900, 140, Pattern);
  ExpectReflection(wide, MakeMirror(wide), 20, [](int y) { return 139 - y; },
                   [](int y) { return SingleFade(y, 20); });
  // So large that the strip itself does not fit: 1000 x 620.
  const pf::TImage huge = MakePicture(1000, 4340, Pattern);
  const std::vector<uint8_t> before = PixelsOf(huge);
  ExpectReflection(huge, MakeMirror(huge), 620, [](int y) { return 4339 - y; },
                   [](int y) { return SingleFade(y, 620); });
  EXPECT_EQ(PixelsOf(huge), before);
  EXPECT_TRUE(BackBufferIsClear());
}

}  // namespace
