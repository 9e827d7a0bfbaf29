// Large JPEGs read for a resize come out of the decoder halved: exactly when
// they are at least four times the target both ways, with their own size
// reported, and after the resize to the eye the same as the full picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "image_fixtures.h"
#include "platform/platform.h"

namespace {

using namespace platform;

// Grain of up to 4 levels either way, as in a photograph at a low ISO setting
// (pure grain of 8 levels either way would already differ by about 2.2).
constexpr int kGrain = 4;
// Photo-like: smooth colour fields, hard edges and per-pixel grain.
imgfix::Bytes Photo(int width, int height) {
  imgfix::Bytes s(static_cast<size_t>(width) * height * 3);
  uint32_t h = 99;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      h = h * 1103515245u + 12345u;
      const int grain = static_cast<int>((h >> 24) % (2 * kGrain + 1)) - kGrain;
      const double fx = x / static_cast<double>(width), fy = y / static_cast<double>(height);
      const int edge = (std::sin(fx * 17) + std::cos(fy * 13)) > 0.3 ? 50 : 0;
      uint8_t* p = &s[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(std::clamp(90 + 80 * std::sin(fx * 9 + fy * 4) + edge + grain, 0.0, 255.0));
      p[1] = static_cast<uint8_t>(std::clamp(110 + 70 * std::cos(fy * 11 - fx * 3) + grain, 0.0, 255.0));
      p[2] = static_cast<uint8_t>(std::clamp(120 + 60 * std::sin(fx * 5 * fy * 7) - edge + grain, 0.0, 255.0));
    }
  return s;
}

TEST(JpegForSize, HalvedOnlyFromFourTimesTheTargetBothWays) {
  imgfix::TempDir dir;
  struct Case {
    int width, height;
    bool halved;
  } cases[] = {{2048, 2048, true}, {2047, 2048, false}, {2048, 2047, false}, {4000, 3000, true}, {1024, 768, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::string path = dir / "p.jpg";
    imgfix::WriteFile(path, imgfix::EncodeJPEG(c.width, c.height, 3, imgfix::Gradient(c.width, c.height, 3), 80));
    int w = -1, h = -1;
    const TPixmap pm = LoadPixmapJPEGForSize(path, 512, 512, &w, &h);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(pm->width, c.halved ? (c.width + 1) / 2 : c.width);
    EXPECT_EQ(pm->height, c.halved ? (c.height + 1) / 2 : c.height);
    EXPECT_EQ(pm->format, PF_RGB888);
  }
  // A file its reader cannot read gives none and no size.
  const std::string bad = dir / "bad.jpg";
  imgfix::WriteFile(bad, imgfix::Bytes{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
  int w = -1, h = -1;
  EXPECT_EQ(LoadPixmapJPEGForSize(bad, 512, 512, &w, &h), nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST(JpegForSize, ResizedHalfPictureMatchesTheResizedFullPicture) {
  imgfix::TempDir dir;
  const int width = 2400, height = 2100;
  const std::string path = dir / "photo.jpg";
  imgfix::WriteFile(path, imgfix::EncodeJPEG(width, height, 3, Photo(width, height), 90));
  int w = 0, h = 0;
  const TPixmap half = LoadPixmapJPEGForSize(path, 512, 512, &w, &h);
  ASSERT_NE(half, nullptr);
  ASSERT_EQ(half->width, width / 2);
  const TPixmap a = ResizePixmap(half, 512, 512);
  const TPixmap b = ResizePixmap(LoadPixmapJPEG(path), 512, 512);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  double error[3] = {0, 0, 0};
  for (size_t i = 0; i < a->pixels.size(); ++i) error[i % 3] += std::abs(a->pixels[i] - b->pixels[i]);
  for (double e : error) EXPECT_LT(e / (512.0 * 512.0), 2.0);
}

}  // namespace
