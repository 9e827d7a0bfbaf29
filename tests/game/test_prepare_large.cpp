// Large photographs in the picture folder come out of the preparation
// 512x512, showing the whole picture up to its edges.
#include <gtest/gtest.h>

#include "game/prepare.h"
#include "picture_fixtures.h"
#include "tests/support/start_values.h"

namespace {

using namespace fixtures;
namespace pf = platform;

// Four flat quadrants inside a white frame a 32nd of the picture wide, so
// a resize that lost or shifted rows or columns would show.
uint32_t Framed(int x, int y, int w, int h) {
  const int fx = w / 32, fy = h / 32;
  if (x < fx || y < fy || x >= w - fx || y >= h - fy) return 0xFFFFFFFFu;
  const bool right = x >= w / 2, bottom = y >= h / 2;
  if (!bottom) return right ? 0xFF00C800u : 0xFFC80000u;
  return right ? 0xFFC8C800u : 0xFF0000C8u;
}

bool Near(uint32_t a, uint32_t b, int tolerance = 24) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance) return false;
  return true;
}

using PrepareLarge = support::StartValuesTest;

TEST_F(PrepareLarge, LargePicturesBecomeTheWholePictureAt512) {
  TempDir dir;
  fs::create_directory("Motives");
  const struct {
    const char* name;
    int w, h;
  } pictures[] = {{"Puzzle_huge.jpg", 2048, 2048}, {"photo.jpg", 4096, 3072}, {"Puzzle_almost.jpeg", 2047, 2100}};
  for (const auto& p : pictures) {
    const int w = p.w, h = p.h;
    WriteJpeg(std::string("Motives/") + p.name, w, h, [w, h](int x, int y) { return Framed(x, y, w, h); });
  }

  PreparePictureFolder();

  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    const JpegInfo info = ReadJpegInfo(std::string("Motives/") + p.name);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.width, 512);
    EXPECT_EQ(info.height, 512);
    const pf::TPixmap pixels = pf::LoadPixmapJPEG(std::string("Motives/") + p.name);
    ASSERT_NE(pixels, nullptr);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{60, 60}, {450, 60}, {60, 450}, {450, 450}, {4, 4},
                                                               {507, 507}, {4, 300}, {507, 200}}) {
      EXPECT_TRUE(Near(pf::ReadPixel(pixels, x, y), Framed(x, y, 512, 512) | 0xFF000000u)) << x << ", " << y;
    }
  }
}

}  // namespace
