// JPEG pictures load as images straight from the decoder in RGBA: the colours
// must be exactly those of the pixmap reader, and the mask colour must key
// out exactly the pixels of that colour.
#include <gtest/gtest.h>

#include <string>

#include "image_fixtures.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

namespace {

using namespace platform;

struct JpegCase {
  const char* name;
  int width, height, components;
  bool progressive;
};

// Busy content, so chroma subsampling and the IDCT have work to do.
imgfix::Bytes Busy(int width, int height, int components) {
  imgfix::Bytes s(static_cast<size_t>(width) * height * components);
  uint32_t h = 12345;
  for (auto& v : s) {
    h = h * 1103515245u + 12345u;
    v = static_cast<uint8_t>(h >> 24);
  }
  return s;
}

using ImageJpegRgba = support::StartValuesTest;

TEST_F(ImageJpegRgba, SameColoursAsThePixmapAndTheMaskKeysExactly) {
  const JpegCase cases[] = {
      {"colour", 64, 48, 3, false}, {"odd size", 37, 29, 3, false}, {"progressive", 40, 33, 3, true},
      {"grey", 35, 21, 1, false},
  };
  for (const JpegCase& c : cases) {
    SCOPED_TRACE(c.name);
    const imgfix::Bytes jpeg =
        imgfix::EncodeJPEG(c.width, c.height, c.components, Busy(c.width, c.height, c.components), 85, c.progressive);
    const TPixmap pm = LoadPixmapJPEGFromMemory(jpeg.data(), jpeg.size());
    ASSERT_NE(pm, nullptr);
    // Key on a colour the picture really has.
    const uint32_t keyed = ReadPixel(pm, 5, 5) & 0xFFFFFFu;
    SetMaskColor(static_cast<int>(keyed >> 16), static_cast<int>((keyed >> 8) & 255), static_cast<int>(keyed & 255));
    for (int flags : {0, static_cast<int>(MASKEDIMAGE)}) {
      const TImage image = LoadImageFromMemory(jpeg.data(), jpeg.size(), flags);
      ASSERT_NE(image, nullptr);
      const TPixmap frame = LockImage(image);
      ASSERT_EQ(frame->format, PF_RGBA8888);
      ASSERT_EQ(frame->width, c.width);
      ASSERT_EQ(frame->height, c.height);
      int mismatches = 0, keyedOut = 0;
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
          const uint32_t rgb = ReadPixel(pm, x, y) & 0xFFFFFFu;
          const bool transparent = flags == MASKEDIMAGE && rgb == keyed;
          keyedOut += transparent ? 1 : 0;
          if (ReadPixel(frame, x, y) != ((transparent ? 0u : 0xFF000000u) | rgb)) ++mismatches;
        }
      EXPECT_EQ(mismatches, 0) << "flags " << flags;
      if (flags == MASKEDIMAGE) {
        EXPECT_GE(keyedOut, 1);
      }
    }
  }
  SetMaskColor(0, 0, 0);
}

}  // namespace
