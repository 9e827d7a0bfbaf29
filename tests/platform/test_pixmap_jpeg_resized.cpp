// The JPEG reader that resizes row by row as it decodes: the very same
// pixels as reading the whole picture and resizing it, and the same refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_fixtures.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

using namespace platform;
using imgfix::Bytes;

namespace {

// Noise over a gradient: every row and column differs from its neighbours,
// so a row sampled one off or weighted wrongly shows.
Bytes PhotoLike(int width, int height, int components, uint32_t seed) {
  // The cast comes first so that the whole product is computed in size_t and not in int.
  Bytes s(static_cast<size_t>(width) * height * components);
  uint32_t state = seed;
  for (size_t i = 0; i < s.size(); ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so a given seed produces the same picture on every
    // run.
    state = state * 1664525u + 1013904223u;
    const size_t pixel = i / static_cast<size_t>(components);
    const int x = static_cast<int>(pixel % static_cast<size_t>(width)), y = static_cast<int>(pixel / static_cast<size_t>(width));
    // The top six bits of the state add noise of 0 to 63; the low bits of such a generator repeat
    // quickly and are not used. The sum is wrapped to a byte, which also makes sharp jumps in the
    // gradient.
    s[i] = static_cast<uint8_t>((x * 7 + y * 3 + static_cast<int>(i % 3) * 60 + static_cast<int>(state >> 26)) & 255);
  }
  return s;
}

// One picture and the size it is resized to. The number of components, 1 or 3 here, also selects
// grey or colour.
struct Case {
  int width, height, components;
  bool progressive;
  int targetWidth, targetHeight;
};

}  // namespace

using PixmapJPEGResized = support::StartValuesTest;

TEST_F(PixmapJPEGResized, SameBytesAsResizingTheWholePicture) {
  const Case cases[] = {
      {4000, 3000, 3, false, 512, 512},  // a camera photograph
      {1024, 768, 3, true, 512, 512},    // progressive
      {513, 100, 3, false, 512, 512},    // one column over, and enlarged in height
      {100, 513, 1, false, 512, 512},
      {512, 512, 3, false, 512, 512},  // same size
      {300, 200, 3, false, 512, 512},  // enlarged both ways
      {17, 9, 1, false, 512, 512},
      {1, 1, 3, false, 512, 512},
      {1, 1, 1, false, 512, 512},
      {2, 1000, 3, false, 512, 512},
      {640, 480, 3, false, 7, 300},
      {640, 480, 1, false, 33, 1},
  };
  imgfix::TempDir dir;
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.components) +
                 " to " + std::to_string(c.targetWidth) + "x" + std::to_string(c.targetHeight));
    const std::string file = dir / "picture.jpg";
    // The same file name is overwritten on each round, and the rising seed gives each case
    // different noise.
    imgfix::WriteFile(file, imgfix::EncodeJPEG(c.width, c.height, c.components,
                                               PhotoLike(c.width, c.height, c.components, seed++), 90, c.progressive));
    const TPixmap whole = LoadPixmapJPEG(file);
    ASSERT_NE(whole, nullptr);
    // Decoding whole and then resizing is the reference; the streaming reader has to arrive at the
    // same bytes without that intermediate picture.
    const TPixmap expected = ResizePixmap(whole, c.targetWidth, c.targetHeight);
    ASSERT_NE(expected, nullptr);

    // Zero is no valid picture size, so if the callback is never called the checks below fail.
    int seenWidth = 0, seenHeight = 0;
    // The callback receives the size of the stored picture, not the target, and returning true
    // lets decoding go on.
    const TPixmap streamed = LoadPixmapJPEGResized(file, c.targetWidth, c.targetHeight, [&](int w, int h) {
      seenWidth = w, seenHeight = h;
      return true;
    });
    ASSERT_NE(streamed, nullptr);
    EXPECT_EQ(seenWidth, c.width);
    EXPECT_EQ(seenHeight, c.height);
    EXPECT_EQ(streamed->width, c.targetWidth);
    EXPECT_EQ(streamed->height, c.targetHeight);
    EXPECT_EQ(streamed->format, whole->format);
    // Equality is exact, with no tolerance. The streaming path and ResizePixmap must therefore
    // agree in weights and rounding, and a change to the arithmetic of one has to be matched in
    // the other.
    EXPECT_TRUE(streamed->pixels == expected->pixels);
    // Without a question asked, the same.
    const TPixmap unasked = LoadPixmapJPEGResized(file, c.targetWidth, c.targetHeight);
    ASSERT_NE(unasked, nullptr);
    EXPECT_TRUE(unasked->pixels == expected->pixels);
  }
}

TEST_F(PixmapJPEGResized, DeclinedFromTheHeaderGivesNothing) {
  imgfix::TempDir dir;
  imgfix::WriteFile(dir / "a.jpg", imgfix::EncodeJPEG(40, 30, 3, PhotoLike(40, 30, 3, 7)));
  int asked = 0;
  // The file is good and the target size acceptable, so the null result can only come from the
  // callback returning false.
  EXPECT_EQ(LoadPixmapJPEGResized(dir / "a.jpg", 512, 512, [&](int w, int h) {
              ++asked;
              EXPECT_EQ(w, 40);
              EXPECT_EQ(h, 30);
              return false;
            }),
            nullptr);
  // The question is put exactly once, not repeated for each row or asked again after the refusal.
  EXPECT_EQ(asked, 1);
}

TEST_F(PixmapJPEGResized, RefusesWhatTheWholeReaderRefuses) {
  const Bytes good = imgfix::EncodeJPEG(64, 48, 3, PhotoLike(64, 48, 3, 3));
  const Bytes progressive = imgfix::EncodeJPEG(64, 48, 3, PhotoLike(64, 48, 3, 4), 90, true);
  struct Refused {
    const char* what;
    Bytes bytes;
  };
  // At a premature end of data libjpeg by itself merely warns and fills in the missing part, so
  // the readers have to turn that into a failure. The progressive case matters separately because
  // its scans each cover the picture, and a cut file could still yield a coarse image.
  const std::vector<Refused> refused = {
      {"cut short", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3))},
      {"progressive, cut short",
       Bytes(progressive.begin(), progressive.begin() + static_cast<long>(progressive.size() * 2 / 3))},
      {"header only", Bytes(good.begin(), good.begin() + 200)},
      {"CMYK", imgfix::EncodeJPEG(16, 16, 4, imgfix::Gradient(16, 16, 4))},
      {"PNG", imgfix::RgbPNG(2, 1, {0x102030, 0x405060})},
      {"empty", Bytes()},
  };
  imgfix::TempDir dir;
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    imgfix::WriteFile(dir / "bad.jpg", r.bytes);
    // Confirms first that the whole reader refuses these bytes. If it ever accepts one, the test
    // stops here, since the comparison would no longer mean anything.
    ASSERT_EQ(LoadPixmapJPEG(dir / "bad.jpg"), nullptr);
    EXPECT_EQ(LoadPixmapJPEGResized(dir / "bad.jpg", 512, 512), nullptr);
  }
  EXPECT_EQ(LoadPixmapJPEGResized(dir / "missing.jpg", 512, 512), nullptr);
  // From here on the file is valid, so the target size is the sole reason for refusal: zero width,
  // then a height of 20000.
  imgfix::WriteFile(dir / "good.jpg", good);
  EXPECT_EQ(LoadPixmapJPEGResized(dir / "good.jpg", 0, 512), nullptr);
  EXPECT_EQ(LoadPixmapJPEGResized(dir / "good.jpg", 512, 20000), nullptr);
}

TEST_F(PixmapJPEGResized, PanoramasBeyondTheWholePictureLimit) {
  const Case cases[] = {
      {20000, 300, 3, false, 512, 512},
      {300, 20000, 1, false, 512, 512},
      {65500, 16, 3, false, 512, 512},  // libjpeg's widest
      {16, 65500, 1, false, 512, 512},
  };
  imgfix::TempDir dir;
  uint32_t seed = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.components));
    const std::string file = dir / "panorama.jpg";
    imgfix::WriteFile(file, imgfix::EncodeJPEG(c.width, c.height, c.components,
                                               PhotoLike(c.width, c.height, c.components, seed++), 90));
    // Too large to be held whole.
    EXPECT_EQ(LoadPixmapJPEG(file), nullptr);
    // The whole picture as plain libjpeg decodes it, resized.
    const imgfix::JpegInfo reference = imgfix::DecodeJPEGRef(imgfix::ReadFile(file));
    ASSERT_TRUE(reference.ok);
    // The pixmap is filled in by hand; ResizePixmap reads it by its width, height and format, so
    // these must match the tightly packed samples.
    const auto whole = std::make_shared<Pixmap>();
    whole->width = c.width;
    whole->height = c.height;
    // The cast relies on the format values being equal to the component counts, 1 for PF_I8 and 3
    // for PF_RGB888. Renumbering the enum would break this.
    whole->format = static_cast<PixelFormat>(c.components);
    whole->pixels = reference.samples;
    const TPixmap expected = ResizePixmap(whole, c.targetWidth, c.targetHeight);
    ASSERT_NE(expected, nullptr);

    const TPixmap streamed = LoadPixmapJPEGResized(file, c.targetWidth, c.targetHeight);
    ASSERT_NE(streamed, nullptr);
    EXPECT_EQ(streamed->format, whole->format);
    EXPECT_TRUE(streamed->pixels == expected->pixels);
  }

  // A progressive file is held whole by libjpeg before its first row comes
  // out, so the whole-picture limit stays.
  imgfix::WriteFile(dir / "progressive.jpg",
                    imgfix::EncodeJPEG(20000, 300, 3, PhotoLike(20000, 300, 3, 99), 90, true));
  // The size equals the first case above, which succeeded as a baseline file, so progressive
  // coding alone makes the difference.
  EXPECT_EQ(LoadPixmapJPEGResized(dir / "progressive.jpg", 512, 512), nullptr);
}
