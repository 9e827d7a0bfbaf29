// Pixmaps: the PNG and JPEG readers, pixels as 0xAARRGGBB, conversion,
// flipping and the bilinear resize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "image_fixtures.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

using namespace platform;
using imgfix::Bytes;

namespace {

// Checks the PNG and JPEG readers, the pixel operations and the resize on inputs small enough to
// work out by hand, comparing exact pixels. Encoded pictures are built in memory by imgfix, passed
// to a reader, and then read back through ReadPixel or compared as a whole byte buffer. The resize
// tests pass plain int lists through Grey and GreyValues, so expected rows can be written as
// numbers. Where hand calculation ends, the formula is evaluated again in double precision, or
// plain libjpeg supplies the samples.
TPixmap Grey(int width, int height, const std::vector<int>& values) {
  TPixmap pm = CreatePixmap(width, height, PF_I8);
  // The index is not checked against the buffer, so the list must hold no more than width * height
  // values, row by row from the top.
  for (size_t i = 0; i < values.size(); ++i) pm->pixels[i] = static_cast<uint8_t>(values[i]);
  return pm;
}

// Widens each byte to int, so a result can be compared directly with a vector of plain numbers.
std::vector<int> GreyValues(const TPixmap& pm) {
  std::vector<int> v;
  for (uint8_t p : pm->pixels) v.push_back(p);
  return v;
}

}  // namespace

// ---------------------------------------------------------------- PNG reader

using PixmapPNG = support::StartValuesTest;

TEST_F(PixmapPNG, NeedsTheSignature) {
  Bytes png = imgfix::RgbPNG(2, 1, {0x102030, 0x405060});
  TPixmap pm = LoadPixmapPNGFromMemory(png.data(), png.size());
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(pm->format, PF_RGB888);
  // The file stores no alpha, so the second colour 0x405060 comes back with 0xFF in the top byte.
  EXPECT_EQ(ReadPixel(pm, 1, 0), 0xFF405060u);

  Bytes damagedSignature = png;
  // Index 7 is the last of the eight signature bytes. With only one bit changed there, a check
  // that stopped earlier would not notice.
  damagedSignature[7] ^= 1;
  EXPECT_EQ(LoadPixmapPNGFromMemory(damagedSignature.data(), damagedSignature.size()), nullptr);
  // Seven bytes of a good file are one short of a signature, so the size has to be considered as
  // well as the contents.
  EXPECT_EQ(LoadPixmapPNGFromMemory(png.data(), 7), nullptr);
}

TEST_F(PixmapPNG, SixteenBitIsScaledToEightBits) {
  imgfix::PngSpec spec;
  spec.width = 3;
  spec.height = 1;
  spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  spec.bitDepth = 16;
  // R, G, B, A of three pixels, written big-endian.
  const uint16_t samples[12] = {0xFFFF, 0x0000, 0x8080, 0xFFFF, 0x0101, 0xFEFE, 0x1234, 0x0000,
                                0x0000, 0x0000, 0x0000, 0x8000};
  for (uint16_t s : samples) {
    // PNG stores 16-bit samples with the high byte first; the cast on the next line keeps only the
    // low byte.
    spec.rows.push_back(static_cast<uint8_t>(s >> 8));
    spec.rows.push_back(static_cast<uint8_t>(s));
  }
  Bytes png = imgfix::EncodePNG(spec);
  TPixmap pm = LoadPixmapPNGFromMemory(png.data(), png.size());
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(pm->format, PF_RGBA8888);
  // Scaling to eight bits is a division by 257 with rounding: 0x8080 is 128 * 257 and gives 0x80,
  // and 0x1234 is 4660, or 18.1, which gives 0x12. Taking just the high byte would give the same
  // results for these samples.
  EXPECT_EQ(ReadPixel(pm, 0, 0), 0xFFFF0080u);
  // Alpha is 0 here, yet red, green and blue keep their values: colours are not multiplied by
  // alpha.
  EXPECT_EQ(ReadPixel(pm, 1, 0), 0x0001FE12u);
  EXPECT_EQ(ReadPixel(pm, 2, 0), 0x80000000u);
}

TEST_F(PixmapPNG, PaletteWithTransparencyExpandsToRgba) {
  imgfix::PngSpec spec;
  spec.width = 4;
  spec.height = 1;
  spec.colorType = PNG_COLOR_TYPE_PALETTE;
  spec.bitDepth = 2;
  spec.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
  spec.trnsAlpha = {0, 128};  // entries 2 and 3 stay opaque
  // Two bits per pixel with the leftmost pixel in the highest bits: 00, 01, 10, 11 pick entries 0
  // to 3 in order.
  spec.rows = {0b00011011};
  Bytes png = imgfix::EncodePNG(spec);
  TPixmap pm = LoadPixmapPNGFromMemory(png.data(), png.size());
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(pm->format, PF_RGBA8888);
  // Entry 0 is fully transparent and still returns its red, so a reader that cleared hidden
  // colours would fail here.
  EXPECT_EQ(ReadPixel(pm, 0, 0), 0x00FF0000u);
  EXPECT_EQ(ReadPixel(pm, 1, 0), 0x8000FF00u);
  EXPECT_EQ(ReadPixel(pm, 2, 0), 0xFF0000FFu);
  EXPECT_EQ(ReadPixel(pm, 3, 0), 0xFF0A141Eu);
}

TEST_F(PixmapPNG, GreyVariants) {
  // 1-bit grey expands to 0 and 255.
  imgfix::PngSpec bits;
  bits.width = 3;
  bits.height = 1;
  bits.colorType = PNG_COLOR_TYPE_GRAY;
  bits.bitDepth = 1;
  // Only the top three bits are pixels (1, 0, 1); the other five pad the row to a whole byte.
  bits.rows = {0b10100000};
  Bytes png = imgfix::EncodePNG(bits);
  TPixmap pm = LoadPixmapPNGFromMemory(png.data(), png.size());
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(pm->format, PF_I8);
  EXPECT_EQ(GreyValues(pm), (std::vector<int>{255, 0, 255}));
  // A grey pixel is reported with its value in all three colours and full alpha.
  EXPECT_EQ(ReadPixel(pm, 0, 0), 0xFFFFFFFFu);

  // Grey with a tRNS colour: that grey becomes transparent.
  imgfix::PngSpec trns;
  trns.width = 2;
  trns.height = 1;
  trns.colorType = PNG_COLOR_TYPE_GRAY;
  trns.rows = {7, 9};
  trns.greyTrns = true;
  trns.trnsColour.gray = 9;
  png = imgfix::EncodePNG(trns);
  pm = LoadPixmapPNGFromMemory(png.data(), png.size());
  ASSERT_NE(pm, nullptr);
  // A one-byte grey pixmap has no room for alpha, so the transparent colour forces four channels
  // even though the file is grey.
  EXPECT_EQ(pm->format, PF_RGBA8888);
  EXPECT_EQ(ReadPixel(pm, 0, 0), 0xFF070707u);
  EXPECT_EQ(ReadPixel(pm, 1, 0), 0x00090909u);

  // Grey with alpha.
  imgfix::PngSpec ga;
  ga.width = 1;
  ga.height = 1;
  ga.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  ga.rows = {200, 50};
  png = imgfix::EncodePNG(ga);
  pm = LoadPixmapPNGFromMemory(png.data(), png.size());
  ASSERT_NE(pm, nullptr);
  // Grey 200 is 0xC8, repeated in three channels, and alpha 50 is 0x32.
  EXPECT_EQ(ReadPixel(pm, 0, 0), 0x32C8C8C8u);
}

TEST_F(PixmapPNG, InterlacedDecodesLikeProgressiveRows) {
  imgfix::PngSpec spec;
  // Nine by seven is no multiple of the 8x8 interlace pattern, so the passes have uneven widths
  // and heights and the edges are exercised too.
  spec.width = 9;
  spec.height = 7;
  spec.interlaced = true;
  for (int i = 0; i < 9 * 7; ++i) {
    spec.rows.push_back(static_cast<uint8_t>(i));
    spec.rows.push_back(static_cast<uint8_t>(i * 3));
    spec.rows.push_back(static_cast<uint8_t>(255 - i));
  }
  Bytes png = imgfix::EncodePNG(spec);
  TPixmap pm = LoadPixmapPNGFromMemory(png.data(), png.size());
  ASSERT_NE(pm, nullptr);
  // Comparing whole buffers also requires rows to be packed without padding: 9 * 3 = 27 bytes
  // each.
  EXPECT_EQ(pm->pixels, spec.rows);
}

// ---------------------------------------------------------------- JPEG reader

using PixmapJPEG = support::StartValuesTest;

TEST_F(PixmapJPEG, GreyAndColourAreRead) {
  // A flat picture is used because JPEG is lossy: with no detail to lose, 77 (0x4D) is expected
  // back exactly.
  Bytes grey = imgfix::EncodeJPEG(16, 16, 1, Bytes(256, 77));
  TPixmap g = LoadPixmapJPEGFromMemory(grey.data(), grey.size());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->format, PF_I8);
  EXPECT_EQ(ReadPixel(g, 5, 5), 0xFF4D4D4Du);

  Bytes colour = imgfix::EncodeJPEG(24, 10, 3, imgfix::Gradient(24, 10, 3));
  TPixmap c = LoadPixmapJPEGFromMemory(colour.data(), colour.size());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->format, PF_RGB888);
  EXPECT_EQ(PixmapWidth(c), 24);
  EXPECT_EQ(PixmapHeight(c), 10);
  // Same samples as plain libjpeg gives.
  EXPECT_EQ(c->pixels, imgfix::DecodeJPEGRef(colour).samples);

  Bytes progressive = imgfix::EncodeJPEG(40, 30, 3, imgfix::Gradient(40, 30, 3), 80, true);
  TPixmap p = LoadPixmapJPEGFromMemory(progressive.data(), progressive.size());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pixels, imgfix::DecodeJPEGRef(progressive).samples);
}

TEST_F(PixmapJPEG, CmykIsRefusedEverywhere) {
  Bytes cmyk = imgfix::EncodeJPEG(16, 16, 4, imgfix::Gradient(16, 16, 4));
  // Makes sure the fixture really is a decodable four-component file; otherwise the refusals below
  // could come from a broken picture instead of its colour model.
  ASSERT_EQ(imgfix::DecodeJPEGRef(cmyk).components, 4);
  EXPECT_EQ(LoadPixmapJPEGFromMemory(cmyk.data(), cmyk.size()), nullptr);
  // The more general loaders are tried as well, so that a picture refused by the JPEG reader does
  // not get in by another route.
  EXPECT_EQ(LoadPixmapAnyFromMemory(cmyk.data(), cmyk.size()), nullptr);
  EXPECT_EQ(LoadImageFromMemory(cmyk.data(), cmyk.size()), nullptr);
  imgfix::TempDir dir;
  imgfix::WriteFile(dir / "cmyk.jpg", cmyk);
  EXPECT_EQ(LoadPixmapJPEG(dir / "cmyk.jpg"), nullptr);
  EXPECT_EQ(LoadImage(dir / "cmyk.jpg"), nullptr);
}

TEST_F(PixmapJPEG, NeedsJpegData) {
  Bytes png = imgfix::RgbPNG(2, 2, {0, 0, 0, 0});
  EXPECT_EQ(LoadPixmapJPEGFromMemory(png.data(), png.size()), nullptr);
  EXPECT_EQ(LoadPixmapJPEG("/nonexistent/picture.jpg"), nullptr);
}

// ---------------------------------------------------------------- pixels

using PixmapPixels = support::StartValuesTest;

TEST_F(PixmapPixels, ReadAndWriteAsArgbInEveryFormat) {
  TPixmap rgba = CreatePixmap(2, 2, PF_RGBA8888);
  ASSERT_NE(rgba, nullptr);
  // A new pixmap starts out as zeros. The checks on out-of-range access further down rely on this.
  EXPECT_EQ(ReadPixel(rgba, 1, 1), 0u);
  // Pixel (1, 0) occupies bytes 4 to 7 of the buffer, the range examined below.
  WritePixel(rgba, 1, 0, 0x80C0FF10);
  EXPECT_EQ(ReadPixel(rgba, 1, 0), 0x80C0FF10u);
  // Memory order R, G, B, A.
  EXPECT_EQ(std::vector<uint8_t>(rgba->pixels.begin() + 4, rgba->pixels.begin() + 8),
            (std::vector<uint8_t>{0xC0, 0xFF, 0x10, 0x80}));

  TPixmap rgb = CreatePixmap(2, 2, PF_RGB888);
  WritePixel(rgb, 0, 1, 0x12345678);
  EXPECT_EQ(ReadPixel(rgb, 0, 1), 0xFF345678u);  // no alpha channel

  TPixmap grey = CreatePixmap(2, 2, PF_I8);
  // With equal channels the grey result is 0x64 however the three colours are weighted, so the
  // test does not fix the weights.
  WritePixel(grey, 0, 0, 0xFF646464);
  EXPECT_EQ(ReadPixel(grey, 0, 0), 0xFF646464u);

  // Outside the pixmap: nothing read, nothing written.
  WritePixel(rgba, 2, 0, 0xFFFFFFFF);
  // In a row-major buffer x = 2 in a row of two would be the first pixel of the next row, so each
  // coordinate needs its own range check; testing the final offset is not enough.
  WritePixel(rgba, -1, 0, 0xFFFFFFFF);
  EXPECT_EQ(ReadPixel(rgba, 0, 2), 0u);
  EXPECT_EQ(ReadPixel(rgba, 0, 0), 0u);
  EXPECT_EQ(ReadPixel(nullptr, 0, 0), 0u);
}

TEST_F(PixmapPixels, ConvertAndFlip) {
  TPixmap rgb = CreatePixmap(2, 3, PF_RGB888);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) WritePixel(rgb, x, y, 0xFF000000u | static_cast<uint32_t>(y * 0x10 + x) * 0x010101u);
  TPixmap rgba = ConvertPixmap(rgb, PF_RGBA8888);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->format, PF_RGBA8888);
  // Each pixel has its own grey, row in the high digit and column in the low one: (1, 2) is 0x21.
  // Any swapped row or column therefore shows.
  EXPECT_EQ(ReadPixel(rgba, 1, 2), 0xFF212121u);

  TPixmap flipped = YFlipPixmap(rgba);
  ASSERT_NE(flipped, nullptr);
  // TPixmap values compare by identity here, so this asks for a new object and not an in-place
  // flip.
  EXPECT_NE(flipped, rgba);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(ReadPixel(flipped, x, y), ReadPixel(rgba, x, 2 - y));
  EXPECT_EQ(ReadPixel(rgba, 0, 0), 0xFF000000u);  // the source is unchanged

  TPixmap grey = ConvertPixmap(rgba, PF_I8);
  EXPECT_EQ(ReadPixel(grey, 1, 1), 0xFF111111u);
  TPixmap back = ConvertPixmap(grey, PF_RGBA8888);
  EXPECT_EQ(ReadPixel(back, 1, 1), 0xFF111111u);
  // A copy even in the same format.
  TPixmap same = ConvertPixmap(rgba, PF_RGBA8888);
  EXPECT_NE(same, rgba);
  EXPECT_EQ(same->pixels, rgba->pixels);
}

// ---------------------------------------------------------------- resize

using PixmapResize = support::StartValuesTest;

TEST_F(PixmapResize, EnlargingAlignsPixelCentresAndClampsEdges) {
  // Source x of target d: (d + 0.5) * 2 / 4 - 0.5 = -0.25, 0.25, 0.75, 1.25.
  TPixmap out = ResizePixmap(Grey(2, 1, {0, 100}), 4, 1);
  ASSERT_NE(out, nullptr);
  // The outer two coordinates, -0.25 and 1.25, are clamped to 0 and 1, and the inner ones weight
  // 100 by 0.25 and 0.75.
  EXPECT_EQ(GreyValues(out), (std::vector<int>{0, 25, 75, 100}));

  // 2x2 to 3x3: source coordinates 0 (clamped), 0.5 and 1 (clamped).
  out = ResizePixmap(Grey(2, 2, {0, 100, 200, 40}), 3, 3);
  ASSERT_NE(out, nullptr);
  // The centre value is the mean of all four sources: (0 + 100 + 200 + 40) / 4 = 85. The edge
  // midpoints are means of two, such as (200 + 40) / 2 = 120.
  EXPECT_EQ(GreyValues(out), (std::vector<int>{0, 50, 100, 100, 85, 70, 200, 120, 40}));
}

TEST_F(PixmapResize, ShrinkingAveragesNeighbours) {
  // (d + 0.5) * 2 - 0.5 = 0.5 and 2.5.
  TPixmap out = ResizePixmap(Grey(4, 1, {10, 20, 50, 90}), 2, 1);
  EXPECT_EQ(GreyValues(out), (std::vector<int>{15, 70}));
  // 3 to 2: (d + 0.5) * 1.5 - 0.5 = 0.25 and 1.75.
  out = ResizePixmap(Grey(3, 1, {0, 40, 200}), 2, 1);
  // 0 * 0.75 + 40 * 0.25 = 10, and 40 * 0.25 + 200 * 0.75 = 160. Just two neighbours contribute
  // per axis, even when shrinking.
  EXPECT_EQ(GreyValues(out), (std::vector<int>{10, 160}));
}

TEST_F(PixmapResize, AxesAreScaledOnTheirOwn) {
  // Only the height changes: every column is resampled by itself.
  TPixmap out = ResizePixmap(Grey(2, 2, {0, 200, 100, 0}), 2, 4);
  ASSERT_NE(out, nullptr);
  // Rows are listed in order, so the left column reads 0, 25, 75, 100 and the right one 200, 150,
  // 50, 0.
  EXPECT_EQ(GreyValues(out), (std::vector<int>{0, 200, 25, 150, 75, 50, 100, 0}));
  // Same size: an exact copy.
  TPixmap src = Grey(3, 2, {1, 2, 3, 4, 5, 6});
  // At equal sizes the coordinate formula gives d itself, so the fraction is zero and nothing is
  // blended.
  EXPECT_EQ(GreyValues(ResizePixmap(src, 3, 2)), GreyValues(src));
}

TEST_F(PixmapResize, KeepsTheFormatAndResamplesEveryChannel) {
  TPixmap rgba = CreatePixmap(2, 1, PF_RGBA8888);
  WritePixel(rgba, 0, 0, 0x00000000);
  WritePixel(rgba, 1, 0, 0xC8644028);
  TPixmap out = ResizePixmap(rgba, 4, 1);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->format, PF_RGBA8888);
  // The left pixel is all zeros, so this is a quarter of the right one: 200, 100, 64, 40 become
  // 50, 25, 16, 10. Alpha is blended like a colour and does not weight the others.
  EXPECT_EQ(ReadPixel(out, 1, 0), 0x3219100Au);
  EXPECT_EQ(ReadPixel(out, 2, 0), 0x964B301Eu);

  TPixmap rgb = ConvertPixmap(rgba, PF_RGB888);
  out = ResizePixmap(rgb, 4, 1);
  EXPECT_EQ(out->format, PF_RGB888);
  EXPECT_EQ(ReadPixel(out, 2, 0), 0xFF4B301Eu);

  EXPECT_EQ(ResizePixmap(rgb, 0, 5), nullptr);
  EXPECT_EQ(ResizePixmap(nullptr, 5, 5), nullptr);
}

TEST_F(PixmapResize, MatchesTheFormulaOnALargerPicture) {
  // 7x5 to 512x512 against a double-precision evaluation of the formula.
  TPixmap src = CreatePixmap(7, 5, PF_RGB888);
  // 73 is odd, so the 7 * 5 * 3 = 105 bytes all differ and a wrong neighbour or channel changes
  // the result.
  for (size_t i = 0; i < src->pixels.size(); ++i) src->pixels[i] = static_cast<uint8_t>((i * 73 + 11) % 256);
  TPixmap out = ResizePixmap(src, 512, 512);
  ASSERT_NE(out, nullptr);
  auto coord = [](int d, int s, int t) {
    double c = (d + 0.5) * s / t - 0.5;
    // Clamping before the split into index and fraction keeps the index within the source; at the
    // last pixel the fraction is zero.
    return std::clamp(c, 0.0, static_cast<double>(s - 1));
  };
  int worst = 0;
  // The steps of 7 and 5 sample the grid to keep the test quick; 511 = 73 * 7, so the bottom row
  // is included.
  for (int y = 0; y < 512; y += 7) {
    double sy = coord(y, 5, 512);
    int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, 4);
    double fy = sy - y0;
    for (int x = 0; x < 512; x += 5) {
      double sx = coord(x, 7, 512);
      int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, 6);
      double fx = sx - x0;
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int xx, int yy) { return static_cast<double>(src->Row(yy)[xx * 3 + c]); };
        double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
        double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
        // Rounds once, after both blends, so that no error from an intermediate rounding enters
        // the reference.
        int want = static_cast<int>(std::lround(top * (1 - fy) + bottom * fy));
        worst = std::max(worst, std::abs(want - out->Row(y)[x * 3 + c]));
      }
    }
  }
  // One level of difference is allowed, which leaves room for a resize that computes with less
  // precision than double.
  EXPECT_LE(worst, 1);
}
