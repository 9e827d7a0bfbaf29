// Damaged and hostile pictures: every loader gives none, never a crash, an
// abort or a huge allocation.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <random>

#include "image_fixtures.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

using namespace platform;
using imgfix::Bytes;

namespace {

// Every entry point that decodes bytes gives none for them.
void ExpectUnreadable(const Bytes& bytes, const std::string& what) {
  imgfix::TempDir dir;
  imgfix::WriteFile(dir / "p.jpg", bytes);
  imgfix::WriteFile(dir / "p.png", bytes);
  // For an empty vector data() may be null, so the memory loaders must accept a null pointer with
  // size 0.
  EXPECT_EQ(LoadImageFromMemory(bytes.data(), bytes.size()), nullptr) << what;
  EXPECT_EQ(LoadPixmapAnyFromMemory(bytes.data(), bytes.size()), nullptr) << what;
  EXPECT_EQ(LoadPixmapPNGFromMemory(bytes.data(), bytes.size()), nullptr) << what;
  EXPECT_EQ(LoadPixmapJPEGFromMemory(bytes.data(), bytes.size()), nullptr) << what;
  EXPECT_EQ(LoadImage(dir / "p.jpg"), nullptr) << what;
  EXPECT_EQ(LoadPixmapJPEG(dir / "p.jpg"), nullptr) << what;
  EXPECT_EQ(LoadPixmapPNG(dir / "p.png"), nullptr) << what;
}

// A PNG chunk is length, type, data and checksum. The length counts the data alone, while the
// checksum covers type and data.
Bytes Chunk(const char* type, const Bytes& data) {
  Bytes out;
  uint32_t len = static_cast<uint32_t>(data.size());
  // Shifting by 24, 16, 8 and 0 writes the number high byte first: a length of 13 becomes 0, 0, 0,
  // 13.
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(len >> s));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  // The checksum is correct, so a loader cannot turn the file down for that and has to deal with
  // the declared size.
  uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(crc >> s));
  return out;
}

// A well-formed PNG header declaring width x height, followed by a small
// IDAT of zeros and IEND.
Bytes PngDeclaring(uint32_t width, uint32_t height, int colourType = 6) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  for (uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
  // The rest of the 13 header bytes: 8 bits per channel, the colour type (6 is RGBA), then
  // compression, filter and interlace methods, all 0.
  ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(colourType), 0, 0, 0});
  // Far too little for the large sizes: 16384x16384 in RGBA needs 16384 * (1 + 4 * 16384) bytes,
  // over a gigabyte, against these 4096.
  Bytes raw(4096, 0);
  Bytes packed(compressBound(static_cast<uLong>(raw.size())));
  uLongf packedSize = static_cast<uLongf>(packed.size());
  compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
  // compressBound gives the worst case, so the buffer is cut to what compress wrote; otherwise
  // padding would end up in the IDAT chunk.
  packed.resize(packedSize);
  for (const Bytes& c : {Chunk("IHDR", ihdr), Chunk("IDAT", packed), Chunk("IEND", {})})
    png.insert(png.end(), c.begin(), c.end());
  return png;
}

// A JPEG whose frame header claims width x height (the scan data is that
// of a small picture).
Bytes JpegDeclaring(uint16_t width, uint16_t height, bool progressive, bool arithmetic = false) {
  Bytes jpeg = imgfix::EncodeJPEG(16, 16, 3, imgfix::Gradient(16, 16, 3), 75, progressive, arithmetic);
  // The search starts behind the two-byte start marker, and the bound keeps i + 8 inside the data.
  for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
    // Start of frame: baseline, progressive, or either with arithmetic coding.
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2 || jpeg[i + 1] == 0xC9 || jpeg[i + 1] == 0xCA)) {
      // After the marker come two length bytes and one for precision, so height is at i + 5 and
      // width at i + 7, both high byte first. Stopping at the first match leaves the scan data
      // untouched.
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

}  // namespace

using HostileImages = support::StartValuesTest;

TEST_F(HostileImages, ZeroByteAndRandomBytes) {
  ExpectUnreadable(Bytes(), "zero bytes");
  // The fixed seed yields the same bytes on every run, so a failing round can be repeated.
  std::mt19937 rng(1234);
  for (int round = 0; round < 20; ++round) {
    // Lengths run from 1 to 3000, as the empty input has its own case above.
    Bytes noise(static_cast<size_t>(1 + rng() % 3000));
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    ExpectUnreadable(noise, "noise " + std::to_string(round));
  }
  // Random bytes behind each format's signature.
  for (Bytes magic : {Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Bytes{0xFF, 0xD8, 0xFF}, Bytes{'B', 'M'}}) {
    for (int round = 0; round < 20; ++round) {
      Bytes noise = magic;
      for (int i = 0; i < 200; ++i) noise.push_back(static_cast<uint8_t>(rng()));
      ExpectUnreadable(noise, "signature and noise");
    }
  }
}

TEST_F(HostileImages, TruncatedFilesOfEveryFormat) {
  std::vector<std::pair<std::string, Bytes>> files = {
      {"png", imgfix::RgbPNG(64, 64, std::vector<uint32_t>(64 * 64, 0x336699))},
      {"jpeg", imgfix::EncodeJPEG(64, 64, 3, imgfix::Gradient(64, 64, 3))},
      {"progressive jpeg", imgfix::EncodeJPEG(64, 64, 3, imgfix::Gradient(64, 64, 3), 75, true)},
      {"bmp", imgfix::BMP24(20, 20, std::vector<uint32_t>(400, 0xFF00FF))},
      {"tga", imgfix::TGA(20, 20, std::vector<uint32_t>(400, 0x12345678), true, false)},
      {"rle tga", imgfix::TGA(20, 20, std::vector<uint32_t>(400, 0x12345678), true, true)},
  };
  for (const auto& [name, whole] : files) {
    // The whole file has to load first, or the failures of its cut versions would prove nothing.
    ASSERT_NE(LoadImageFromMemory(whole.data(), whole.size()), nullptr) << name;
    // The cuts range from a lone byte to a file lacking just its last two, so a nearly complete
    // picture must be refused as well, not returned in part.
    for (size_t cut : {size_t{1}, size_t{5}, size_t{17}, whole.size() / 3, whole.size() / 2, whole.size() - 2}) {
      // Guards against a fixed cut that is no shorter than the file, which would leave nothing
      // truncated.
      if (cut >= whole.size()) continue;
      Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
      ExpectUnreadable(part, name + " cut at " + std::to_string(cut));
    }
  }
}

TEST_F(HostileImages, FlippedBytesNeverCrash) {
  // Damage inside the data may still decode to something; it must not crash.
  Bytes png = imgfix::RgbPNG(32, 32, std::vector<uint32_t>(32 * 32, 0x804020));
  Bytes jpeg = imgfix::EncodeJPEG(32, 32, 3, imgfix::Gradient(32, 32, 3));
  std::mt19937 rng(99);
  for (const Bytes& whole : {png, jpeg}) {
    for (int round = 0; round < 200; ++round) {
      Bytes damaged = whole;
      // The XOR value lies in 1..255 and is never 0, so every step changes the byte it hits.
      for (int i = 0; i < 4; ++i) damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
      TImage image = LoadImageFromMemory(damaged.data(), damaged.size());
      // Both outcomes are allowed, but an image that is returned must be consistent: one frame
      // with four bytes per pixel, 4096 for an intact 32x32.
      if (image) {
        EXPECT_EQ(image->frames.size(), 1u);
        EXPECT_EQ(image->frames[0]->pixels.size(),
                  static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4);
      }
    }
  }
}

TEST_F(HostileImages, AbsurdDimensionsAreRefusedQuickly) {
  // The steady clock is not moved by changes to the system time. The limit of five seconds covers
  // all cases together, including building the inputs.
  const auto start = std::chrono::steady_clock::now();
  ExpectUnreadable(PngDeclaring(100000, 100000), "png 100000x100000");
  ExpectUnreadable(PngDeclaring(16384, 16384), "png 16384x16384 with 4 KB of data");
  ExpectUnreadable(PngDeclaring(0x7FFFFFFF, 1), "png 2^31-1 wide");
  // A zero dimension is the opposite extreme: it needs no memory, yet it must give no picture.
  ExpectUnreadable(PngDeclaring(0, 10), "png 0 wide");
  ExpectUnreadable(JpegDeclaring(65000, 65000, false), "jpeg 65000x65000");
  ExpectUnreadable(JpegDeclaring(16000, 16000, false), "jpeg 16000x16000 of 16x16 data");
  ExpectUnreadable(JpegDeclaring(16000, 16000, true), "progressive jpeg 16000x16000");
  ExpectUnreadable(JpegDeclaring(4000, 3000, true), "progressive jpeg 4000x3000 of 16x16 data");
  // Arithmetic coding legally decodes zeros once its data ends.
  ExpectUnreadable(JpegDeclaring(12000, 9000, false, true), "arithmetic jpeg 12000x9000");
  ExpectUnreadable(JpegDeclaring(12000, 9000, true, true), "arithmetic progressive jpeg 12000x9000");

  Bytes bmp = imgfix::BMP24(2, 2, {0, 0, 0, 0});
  // The last pair has only the sign bit set. BMP dimensions are signed, so it reads as the lowest
  // 32-bit integer, which has no positive counterpart.
  for (auto [w, h] : {std::pair<uint32_t, uint32_t>{100000, 100000}, {16000, 16000}, {0x80000000u, 0x80000000u}}) {
    Bytes big = bmp;
    for (int i = 0; i < 4; ++i) {
      // Width is at offset 18 and height at 22, low byte first: 100000 is 0x186A0 and is stored as
      // A0 86 01 00.
      big[18 + i] = static_cast<uint8_t>(w >> (8 * i));
      big[22 + i] = static_cast<uint8_t>(h >> (8 * i));
    }
    ExpectUnreadable(big, "bmp " + std::to_string(w));
  }
  Bytes tga = imgfix::TGA(2, 2, {0, 0, 0, 0}, false, true);
  // TGA keeps width in bytes 12 and 13 and height in 14 and 15, low byte first, so 00 30 below
  // reads as 0x3000 = 12288.
  tga[12] = tga[13] = tga[14] = tga[15] = 0xFF;  // 65535 x 65535
  ExpectUnreadable(tga, "tga 65535x65535");
  tga[12] = tga[14] = 0x00;
  tga[13] = tga[15] = 0x30;  // 12288 x 12288, run-length, a few bytes
  ExpectUnreadable(tga, "tga 12288x12288");

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 5.0);
}

// The counterpart to the refusals above: real files with these codings must still load, so a
// loader cannot pass by rejecting the codings outright.
TEST_F(HostileImages, ArithmeticAndProgressiveJpegsStillDecode) {
  for (auto [progressive, arithmetic] : {std::pair{true, false}, {false, true}, {true, true}}) {
    Bytes jpeg = imgfix::EncodeJPEG(300, 200, 3, imgfix::Gradient(300, 200, 3), 85, progressive, arithmetic);
    TPixmap pm = LoadPixmapJPEGFromMemory(jpeg.data(), jpeg.size());
    ASSERT_NE(pm, nullptr) << progressive << arithmetic;
    // Samples must match the reference decoder exactly, all 300 * 200 * 3 = 180000 of them.
    EXPECT_EQ(pm->pixels, imgfix::DecodeJPEGRef(jpeg).samples);
  }
}

TEST_F(HostileImages, CreatedObjectsHaveLimitsToo) {
  // The product is 10^10 pixels, which does not fit in 32 bits, so a size computed in int would
  // overflow.
  EXPECT_EQ(CreatePixmap(100000, 100000), nullptr);
  EXPECT_EQ(CreatePixmap(0, 10), nullptr);
  EXPECT_EQ(CreatePixmap(-5, 10), nullptr);
  EXPECT_EQ(CreateImage(100000, 100000), nullptr);
  EXPECT_EQ(CreateImage(0, 0), nullptr);
  // The source is a small valid pixmap, so the null result below can only come from the target
  // size.
  TPixmap small = CreatePixmap(2, 2);
  EXPECT_EQ(ResizePixmap(small, 100000, 100000), nullptr);
}
