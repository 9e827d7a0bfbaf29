// Plain 8-bit PNGs (grey, RGB, RGBA; not interlaced, no transparency chunk)
// are read without libpng's row-by-row inflating: every filter type, any
// width, image data split over many chunks and ancillary chunks between
// them must give back exactly the pixels written; damage still fails.
#include <gtest/gtest.h>

#include <string>

#include "image_fixtures.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

namespace {

using namespace platform;
using imgfix::Bytes;

Bytes Samples(int width, int height, int channels, uint32_t seed) {
  Bytes s(static_cast<size_t>(width) * height * channels);
  for (size_t i = 0; i < s.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    // Smooth ramps with noise, so every filter has something to predict.
    s[i] = static_cast<uint8_t>((i / channels) % 251 + ((seed >> 24) & 15));
  }
  return s;
}

// Written by libpng with one filter (or all), the image data in chunks of
// at most chunkBytes, a text chunk before and after it.
Bytes WritePNG(int width, int height, int colorType, int filter, size_t chunkBytes, const Bytes& samples) {
  imgfix::PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colorType = colorType;
  spec.rows = samples;
  spec.filters = filter;
  spec.idatBytes = chunkBytes;
  spec.comment = "made by the test";
  return imgfix::EncodePNG(spec);
}

using PlainPng = support::StartValuesTest;

TEST_F(PlainPng, EveryFilterAndWidthGivesBackThePixels) {
  const struct {
    int colorType, channels;
    PixelFormat format;
  } kinds[] = {{PNG_COLOR_TYPE_GRAY, 1, PF_I8}, {PNG_COLOR_TYPE_RGB, 3, PF_RGB888}, {PNG_COLOR_TYPE_RGB_ALPHA, 4, PF_RGBA8888}};
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH, PNG_ALL_FILTERS};
  for (const auto& kind : kinds)
    for (int filter : filters)
      for (int width : {1, 2, 17, 64})
        for (size_t chunk : {size_t{8192}, size_t{64}}) {
          SCOPED_TRACE("colour type " + std::to_string(kind.colorType) + ", filter " + std::to_string(filter) +
                       ", width " + std::to_string(width) + ", chunks of " + std::to_string(chunk));
          const int height = 9;
          const Bytes samples = Samples(width, height, kind.channels, static_cast<uint32_t>(width * 7 + filter));
          const Bytes file = WritePNG(width, height, kind.colorType, filter, chunk, samples);
          ASSERT_FALSE(file.empty());
          const TPixmap pm = LoadPixmapPNGFromMemory(file.data(), file.size());
          ASSERT_NE(pm, nullptr);
          EXPECT_EQ(pm->format, kind.format);
          EXPECT_EQ(pm->width, width);
          EXPECT_EQ(pm->height, height);
          EXPECT_EQ(pm->pixels, samples);
        }
}

TEST_F(PlainPng, DamageStillFails) {
  const Bytes samples = Samples(40, 30, 3, 5);
  const Bytes good = WritePNG(40, 30, PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, 8192, samples);
  ASSERT_NE(LoadPixmapPNGFromMemory(good.data(), good.size()), nullptr);
  // Where the first image data chunk's bytes begin.
  size_t idat = 0;
  for (size_t i = 8; i + 8 < good.size(); ++i)
    if (std::memcmp(&good[i + 4], "IDAT", 4) == 0) {
      idat = i + 8;
      break;
    }
  ASSERT_GT(idat, 0u);
  Bytes flipped = good;
  flipped[idat + 20] ^= 0x55;  // the chunk's CRC no longer matches
  EXPECT_EQ(LoadPixmapPNGFromMemory(flipped.data(), flipped.size()), nullptr);
  const Bytes cut(good.begin(), good.end() - 20);  // the end chunk and more missing
  EXPECT_EQ(LoadPixmapPNGFromMemory(cut.data(), cut.size()), nullptr);
}

}  // namespace
