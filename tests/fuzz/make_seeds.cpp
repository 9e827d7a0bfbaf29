// Writes the seed corpora of the fuzz targets: small valid files of every
// kind the loaders read, made here with libpng, libjpeg and libvorbisenc (BMP
// and TGA byte by byte), plus the game's own committed assets.
//   tessaro_fuzz_seeds OUTDIR ASSETDIR
// writes OUTDIR/image, OUTDIR/png, OUTDIR/jpeg and OUTDIR/sound.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ogg_writer.h"
#include "tests/support/picture_writers.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Ends the program with code 1 instead of reporting back, so a run that returns 0 has written
// every seed it tried. The empty check also catches an asset that Read could not open, since that
// comes back as no bytes at all.
void Write(const fs::path& path, const Bytes& bytes) {
  if (bytes.empty()) {
    std::fprintf(stderr, "seed %s came out empty\n", path.c_str());
    std::exit(1);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One test covers both a file that did not open and a write that failed: after a failed open the
  // stream is already in its fail state and the write does nothing.
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// A missing or unreadable file gives an empty vector, not an error; Write then refuses it.
Bytes Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fixed pattern, so the same arguments give the same byte. The sum wraps modulo 256: Sample(8,
// 6, 0) is 232 + 78 + 112 = 422, stored as 166.
uint8_t Sample(int x, int y, int c) { return static_cast<uint8_t>(x * 29 + y * 13 + c * 71 + ((x ^ y) << 3)); }

// ---------------------------------------------------------------- PNG

struct PngKind {
  const char* name;
  int colorType;
  int bitDepth;
  bool interlaced;
  // For palette images this asks for one alpha value per entry, for the other colour types for a
  // single transparent colour.
  bool trns;
};

Bytes MakePng(const PngKind& kind, int w, int h) {
  picwrite::PngSpec spec;
  spec.width = w;
  spec.height = h;
  spec.colorType = kind.colorType;
  spec.bitDepth = kind.bitDepth;
  spec.interlaced = kind.interlaced;
  if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
    // The palette has all 2^bitDepth entries because the rows below hold arbitrary bits: at depth
    // 4 an index can be anything from 0 to 15, and each needs an entry.
    const int entries = 1 << kind.bitDepth;
    for (int i = 0; i < entries; ++i) {
      spec.palette.push_back(png_color{Sample(i, 0, 0), Sample(i, 1, 1), Sample(i, 2, 2)});
      // Alpha climbs evenly from 0 to 255 over the palette. With 16 entries the step is 17, so
      // entry 1 gets 17 and entry 15 gets 255.
      if (kind.trns) spec.trnsAlpha.push_back(static_cast<uint8_t>(i * 255 / (entries > 1 ? entries - 1 : 1)));
    }
  } else if (kind.trns) {
    spec.greyTrns = true;
    // The grey key must be reachable at the image's depth; 3 fits the 4-bit grey kind, whose
    // samples end at 15.
    spec.trnsColour.gray = 3;
    spec.trnsColour.red = 10, spec.trnsColour.green = 20, spec.trnsColour.blue = 30;
  }
  const size_t rowBytes = picwrite::PngRowBytes(w, kind.colorType, kind.bitDepth);
  spec.rows.resize(rowBytes * static_cast<size_t>(h));
  // Filled by byte, not by pixel, so the same loop serves packed 1-bit rows and 16-bit samples
  // alike.
  for (size_t i = 0; i < spec.rows.size(); ++i)
    spec.rows[i] = Sample(static_cast<int>(i % rowBytes), static_cast<int>(i / rowBytes), 0);
  return picwrite::EncodePNG(spec);
}

// ---------------------------------------------------------------- JPEG

struct JpegKind {
  const char* name;
  int components;  // 1 grey, 3 colour, 4 CMYK
  bool progressive;
  bool fullChroma;  // 4:4:4 instead of libjpeg's 4:2:0
  int restart;      // restart interval in MCU rows, 0 none
  bool arithmetic;
};

Bytes MakeJpeg(const JpegKind& kind, int w, int h) {
  // Samples are interleaved by pixel without row padding. In a 20 wide colour picture, x = 2, y =
  // 1, c = 1 lands at (20 + 2) * 3 + 1 = 67.
  Bytes samples(static_cast<size_t>(w) * h * kind.components);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < kind.components; ++c)
        samples[(static_cast<size_t>(y) * w + x) * kind.components + c] = Sample(x, y, c);
  return picwrite::EncodeJPEG(w, h, kind.components, samples, 80, kind.progressive, kind.arithmetic, kind.fullChroma,
                              kind.restart);
}

// ---------------------------------------------------------------- BMP, TGA

void Put16(Bytes& b, uint32_t v) {
  // Low byte first, as both BMP and TGA store numbers. Bits above the sixteenth are dropped.
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  // Low half first, which keeps the whole value little endian: 0x12345678 becomes 78 56 34 12.
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Uncompressed (compression 0) or bit fields (3) with the given masks; a
// palette of 2^bpp entries for the indexed depths; negative h is top-down.
Bytes MakeBmp(int w, int h, int bpp, bool bitfields, const uint32_t masks[4]) {
  const int rows = h < 0 ? -h : h;
  // BMP rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits, (120 +
  // 31) / 32 gives 4 words, so 16 bytes for 15 of pixel data.
  const uint32_t stride = ((static_cast<uint32_t>(w) * bpp + 31) / 32) * 4;
  // Four bytes for each of the 2^bpp entries: depth 4 gives 4 << 4 = 64 bytes, 16 entries.
  const uint32_t paletteBytes = bpp <= 8 ? (4u << bpp) : 0;
  // The 56-byte header is the 40-byte one plus the four masks written below; the two must stay in
  // step or the pixel offset is wrong.
  const uint32_t headerSize = bitfields ? 56 : 40;
  const uint32_t offset = 14 + headerSize + paletteBytes;
  Bytes b = {'B', 'M'};
  Put32(b, offset + stride * rows);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, headerSize);
  Put32(b, static_cast<uint32_t>(w));
  // The sign survives the cast as two's complement, -3 being written as 0xFFFFFFFD; sizes use
  // rows, which is positive.
  Put32(b, static_cast<uint32_t>(h));
  Put16(b, 1);
  Put16(b, static_cast<uint32_t>(bpp));
  Put32(b, bitfields ? 3 : 0);
  Put32(b, stride * rows);
  Put32(b, 2835);
  Put32(b, 2835);
  // Zero colours used means the full palette for the depth, which is what paletteBytes counts.
  Put32(b, 0);
  Put32(b, 0);
  if (bitfields)
    for (int i = 0; i < 4; ++i) Put32(b, masks[i]);
  // Entries are stored blue, green, red and a reserved byte, hence the channels counting down.
  for (uint32_t i = 0; i < paletteBytes / 4; ++i) {
    b.push_back(Sample(static_cast<int>(i), 0, 2));
    b.push_back(Sample(static_cast<int>(i), 0, 1));
    b.push_back(Sample(static_cast<int>(i), 0, 0));
    b.push_back(0);
  }
  for (int y = 0; y < rows; ++y)
    for (uint32_t i = 0; i < stride; ++i) b.push_back(Sample(static_cast<int>(i), y, 3));
  return b;
}

// OS/2 bitmap with the 12-byte core header, 24 bits.
Bytes MakeCoreBmp(int w, int h) {
  const uint32_t stride = ((static_cast<uint32_t>(w) * 24 + 31) / 32) * 4;
  Bytes b = {'B', 'M'};
  // 26 is the 14-byte file header plus the 12-byte core header; there is no palette at 24 bits.
  Put32(b, 26 + stride * h);
  Put32(b, 0);
  Put32(b, 26);
  Put32(b, 12);
  Put16(b, static_cast<uint32_t>(w));
  Put16(b, static_cast<uint32_t>(h));
  Put16(b, 1);
  Put16(b, 24);
  for (int y = 0; y < h; ++y)
    for (uint32_t i = 0; i < stride; ++i) b.push_back(Sample(static_cast<int>(i), y, 1));
  return b;
}

// type 1 mapped, 2 true colour, 3 grey; +8 run-length.
Bytes MakeTga(int type, int w, int h, int bits, int mapBits, uint8_t descriptor) {
  // The low three bits give the kind without the run-length flag, so 9 counts as mapped just like
  // 1.
  const bool mapped = (type & 7) == 1;
  const int mapLength = mapped ? 16 : 0;
  // The leading 4 is the length of the identification text and must match the "seed" bytes
  // inserted after the 18-byte header.
  Bytes b = {4, static_cast<uint8_t>(mapped ? 1 : 0), static_cast<uint8_t>(type)};
  Put16(b, 0);
  Put16(b, static_cast<uint32_t>(mapLength));
  b.push_back(static_cast<uint8_t>(mapped ? mapBits : 0));
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, static_cast<uint32_t>(w));
  Put16(b, static_cast<uint32_t>(h));
  b.push_back(static_cast<uint8_t>(bits));
  b.push_back(descriptor);
  b.insert(b.end(), {'s', 'e', 'e', 'd'});
  const int mapBytes = (mapBits + 7) / 8;
  for (int i = 0; i < mapLength * mapBytes; ++i) b.push_back(Sample(i, 1, 2));
  const int pixelBytes = (bits + 7) / 8;
  auto pixel = [&](int x, int y) {
    // The remainder keeps every index inside the 16-entry map. It is evaluated for mapped images
    // only, as mapLength is 0 otherwise.
    for (int c = 0; c < pixelBytes; ++c) b.push_back(mapped ? static_cast<uint8_t>((x + y) % mapLength) : Sample(x, y, c));
  };
  const bool rle = (type & 8) != 0;
  for (int y = 0; y < h; ++y) {
    if (!rle) {
      for (int x = 0; x < w; ++x) pixel(x, y);
      continue;
    }
    // Half of each row one repeat packet, the rest raw packets of two.
    const int run = w / 2;
    // The high bit marks a repeat packet and the low seven hold the count less one: width 6 gives
    // a run of 3, byte 0x82, then one pixel. This needs a width from 2 to 257.
    b.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
    pixel(0, y);
    for (int x = run; x < w; x += 2) {
      const int n = x + 1 < w ? 2 : 1;
      // A raw packet also stores its count less one. At width 6 the rest of the row is a packet of
      // two (byte 1) and a packet of one (byte 0), so no packet crosses into the next row.
      b.push_back(static_cast<uint8_t>(n - 1));
      for (int i = 0; i < n; ++i) pixel(x + i, y);
    }
  }
  return b;
}

// ---------------------------------------------------------------- Ogg Vorbis

// A short chord; streams written one after the other make a chained file.
void AppendOgg(Bytes& out, int channels, int rate, int frames, int serial) {
  // Channel 0 carries 330 Hz and channel 1 440 Hz, so the two sides of a stereo file differ.
  const bool ok = oggwrite::AppendOggVorbis(
      out, channels, rate, frames, 0.1f, serial,
      [rate](int c, int i) { return 0.4 * std::sin(6.2831853 * (330.0 + 110.0 * c) * i / rate); }, "seed");
  if (!ok) {
    std::fprintf(stderr, "vorbisenc refuses %d channels at %d Hz\n", channels, rate);
    std::exit(1);
  }
}

Bytes MakeOgg(int channels, int rate, int frames) {
  Bytes out;
  AppendOgg(out, channels, rate, frames, 1000 + channels * 7 + rate);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTDIR ASSETDIR\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1], assets = argv[2];
  // The folders must exist before the first Write, because opening an output stream does not
  // create them.
  for (const char* dir : {"image", "png", "jpeg", "sound"}) fs::create_directories(out / dir);

  const PngKind pngs[] = {
      {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},         {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
      {"grey8", PNG_COLOR_TYPE_GRAY, 8, false, false},       {"grey1", PNG_COLOR_TYPE_GRAY, 1, false, false},
      {"grey4-key", PNG_COLOR_TYPE_GRAY, 4, false, true},    {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
      {"palette4-trns", PNG_COLOR_TYPE_PALETTE, 4, false, true}, {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false},
      {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},       {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
      {"rgb8-key", PNG_COLOR_TYPE_RGB, 8, false, true},      {"rgb8-interlaced", PNG_COLOR_TYPE_RGB, 8, true, false},
  };
  for (const PngKind& kind : pngs) {
    // With 9 pixels a row, the 1-bit and 4-bit kinds end partway through a byte.
    const Bytes png = MakePng(kind, 9, 7);
    Write(out / "png" / (std::string(kind.name) + ".png"), png);
    // The same bytes go to both corpora, since the image loader picks its format by content and
    // the PNG reader is fuzzed on its own.
    Write(out / "image" / (std::string(kind.name) + ".png"), png);
  }

  const JpegKind jpegs[] = {
      {"grey", 1, false, false, 0, false},      {"colour420", 3, false, false, 0, false},
      {"colour444", 3, false, true, 0, false},  {"progressive", 3, true, false, 0, false},
      {"restarts", 3, false, false, 1, false},  {"arithmetic", 3, false, false, 0, true},
      {"grey-progressive", 1, true, false, 0, false}, {"cmyk", 4, false, false, 0, false},
  };
  for (const JpegKind& kind : jpegs) {
    // 20 by 12 is no multiple of the 8 or 16 pixel JPEG blocks, so the edge blocks are only partly
    // used.
    const Bytes jpeg = MakeJpeg(kind, 20, 12);
    Write(out / "jpeg" / (std::string(kind.name) + ".jpg"), jpeg);
    Write(out / "image" / (std::string(kind.name) + ".jpg"), jpeg);
  }

  const uint32_t noMasks[4] = {0, 0, 0, 0};
  const uint32_t masks565[4] = {0xF800, 0x07E0, 0x001F, 0};
  const uint32_t masksArgb[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  Write(out / "image" / "rgb24.bmp", MakeBmp(5, 3, 24, false, noMasks));
  Write(out / "image" / "topdown24.bmp", MakeBmp(5, -3, 24, false, noMasks));
  Write(out / "image" / "index1.bmp", MakeBmp(9, 2, 1, false, noMasks));
  Write(out / "image" / "index4.bmp", MakeBmp(5, 3, 4, false, noMasks));
  Write(out / "image" / "index8.bmp", MakeBmp(5, 3, 8, false, noMasks));
  Write(out / "image" / "rgb555.bmp", MakeBmp(5, 3, 16, false, noMasks));
  Write(out / "image" / "rgb565.bmp", MakeBmp(5, 3, 16, true, masks565));
  Write(out / "image" / "xrgb32.bmp", MakeBmp(4, 3, 32, false, noMasks));
  Write(out / "image" / "argb32.bmp", MakeBmp(4, 3, 32, true, masksArgb));
  Write(out / "image" / "core24.bmp", MakeCoreBmp(4, 3));

  Write(out / "image" / "rgb24.tga", MakeTga(2, 6, 4, 24, 0, 0));
  // In the descriptor the low four bits count alpha bits and 0x20 puts the first row at the top;
  // 0x10, used further down, runs rows from right to left.
  Write(out / "image" / "rgba32-rle.tga", MakeTga(10, 6, 4, 32, 0, 8 | 0x20));
  Write(out / "image" / "rgb16.tga", MakeTga(2, 6, 4, 16, 0, 1));
  Write(out / "image" / "mapped8.tga", MakeTga(1, 6, 4, 8, 24, 0));
  Write(out / "image" / "mapped8-rle.tga", MakeTga(9, 6, 4, 8, 32, 0x10));
  Write(out / "image" / "grey8.tga", MakeTga(3, 6, 4, 8, 0, 0));
  Write(out / "image" / "greyalpha16-rle.tga", MakeTga(11, 6, 4, 16, 0, 8));

  Write(out / "sound" / "mono8k.ogg", MakeOgg(1, 8000, 400));
  Write(out / "sound" / "stereo22k.ogg", MakeOgg(2, 22050, 600));
  Write(out / "sound" / "mono44k.ogg", MakeOgg(1, 44100, 900));
  Bytes chained;
  // Two streams with different serials back to back. The second changes channels and rate, which
  // makes LoadSoundFromMemory stop there and keep the first part.
  AppendOgg(chained, 1, 44100, 500, 7);
  AppendOgg(chained, 2, 22050, 500, 8);
  Write(out / "sound" / "chained.ogg", chained);

  // The game's own assets, as they are embedded.
  for (const auto& entry : fs::recursive_directory_iterator(assets)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    // The prefix keeps an asset from overwriting a generated seed of the same name.
    const std::string name = "asset-" + entry.path().filename().string();
    const Bytes bytes = Read(entry.path());
    // Extensions are compared exactly, in lower case; files of other kinds are passed over.
    if (ext == ".png") {
      Write(out / "png" / name, bytes);
      Write(out / "image" / name, bytes);
    } else if (ext == ".bmp") {
      Write(out / "image" / name, bytes);
    } else if (ext == ".ogg") {
      Write(out / "sound" / name, bytes);
    }
  }
  return 0;
}
