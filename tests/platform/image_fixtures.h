// Picture fixtures for the platform tests, made in memory or in a fresh
// temporary directory: PNG and JPEG written with libpng and libjpeg (the
// shared picture writers), BMP and TGA assembled byte by byte.
#pragma once

#include <png.h>
#include <stdio.h>
#include <jpeglib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/picture_writers.h"

namespace imgfix {

using Bytes = std::vector<uint8_t>;

// A fresh directory under /tmp, removed with everything in it.
class TempDir {
 public:
  // mkdtemp writes the generated name over the six X's, so the template has to be a writable local
  // array and not a pointer to a string literal.
  TempDir() {
    char name[] = "/tmp/tessaro_test_XXXXXX";
    if (mkdtemp(name)) path_ = name;
  }
  ~TempDir() {
    // The error_code overloads report failures through ec and do not throw; an exception leaving a
    // destructor would end the test program.
    std::error_code ec;
    // Write-protected files and folders must not keep the tree alive.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  // Two copies would share one directory, and the first to be destroyed would delete it under the
  // other. Deleting the copy operations also leaves the class without a move.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Lists bare names of the top level only, without descending into subdirectories. The order is
  // whatever the file system yields, so sort before comparing with a fixed list.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty result, just as an empty file does.
inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------- PNG

using picwrite::EncodePNG;
using picwrite::PngSpec;

// 8-bit RGBA PNG from 0xAARRGGBB pixels.
inline Bytes RgbaPNG(int width, int height, const std::vector<uint32_t>& argb) {
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  // Alpha moves from the top byte to the end of each pixel: 0x80FF0000 is stored as FF 00 00 80.
  for (uint32_t p : argb) {
    spec.rows.push_back(static_cast<uint8_t>(p >> 16));
    spec.rows.push_back(static_cast<uint8_t>(p >> 8));
    spec.rows.push_back(static_cast<uint8_t>(p));
    spec.rows.push_back(static_cast<uint8_t>(p >> 24));
  }
  return EncodePNG(spec);
}

// 8-bit RGB PNG from 0xRRGGBB pixels.
inline Bytes RgbPNG(int width, int height, const std::vector<uint32_t>& rgb) {
  // colorType keeps the PngSpec default here, and the three bytes per pixel pushed below have to
  // agree with it. The top byte of each value is ignored.
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  for (uint32_t p : rgb) {
    spec.rows.push_back(static_cast<uint8_t>(p >> 16));
    spec.rows.push_back(static_cast<uint8_t>(p >> 8));
    spec.rows.push_back(static_cast<uint8_t>(p));
  }
  return EncodePNG(spec);
}

// ---------------------------------------------------------------- JPEG

using picwrite::EncodeJPEG;

// A smooth colour gradient, easy on JPEG.
inline Bytes Gradient(int width, int height, int components) {
  // Component 0 rises from 0 to 255 across the width and component 1 down the height; later ones
  // are flat, 168 for c = 2 and 188 for c = 3. With width 5, x = 2 gives 2 * 255 / 4 = 127. A side
  // of one pixel divides by 1 instead of 0.
  Bytes s(static_cast<size_t>(width) * height * components);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c)
        s[(static_cast<size_t>(y) * width + x) * components + c] =
            static_cast<uint8_t>((c == 0 ? x * 255 / (width > 1 ? width - 1 : 1)
                                  : c == 1 ? y * 255 / (height > 1 ? height - 1 : 1)
                                           : 128 + c * 20) & 255);
  return s;
}

// components and colorSpace describe the file as stored, while samples holds libjpeg's default
// output, interleaved and without row padding. A YCbCr file therefore reports JCS_YCbCr but yields
// RGB samples.
struct JpegInfo {
  bool ok = false;
  int width = 0, height = 0, components = 0;
  bool progressive = false;
  J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
  Bytes samples;
};

// Decodes with plain libjpeg, independent of the code under test.
inline JpegInfo DecodeJPEGRef(const Bytes& data) {
  JpegInfo info;
  // libjpeg's standard error handler exits the process, so data without the FF D8 start marker is
  // turned away first, with ok still false.
  if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8) return info;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  // The error manager must be in place before jpeg_create_decompress, which already reports
  // through it.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  info.width = static_cast<int>(cinfo.image_width);
  info.height = static_cast<int>(cinfo.image_height);
  info.components = cinfo.num_components;
  info.progressive = cinfo.progressive_mode != 0;
  info.colorSpace = cinfo.jpeg_color_space;
  jpeg_start_decompress(&cinfo);
  // output_components is only settled by jpeg_start_decompress, so the buffer cannot be sized
  // earlier. No scaling is requested, so the output has the image's own width and height.
  info.samples.resize(static_cast<size_t>(info.width) * info.height * cinfo.output_components);
  // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the next
  // row.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = info.samples.data() +
                   static_cast<size_t>(cinfo.output_scanline) * info.width * cinfo.output_components;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  info.ok = true;
  return info;
}

// ---------------------------------------------------------------- BMP, TGA

inline void Put16(Bytes& b, uint32_t v) {
  // Low byte first, as BMP and TGA store numbers: 0x1234 becomes 34 12.
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// 24-bit bottom-up BMP from 0xRRGGBB pixels (rows top down).
inline Bytes BMP24(int width, int height, const std::vector<uint32_t>& rgb) {
  // BMP rows are padded to a multiple of four bytes: width 3 needs 9 and takes 12, width 5 needs
  // 15 and takes 16.
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  Bytes b;
  b.push_back('B');
  b.push_back('M');
  // The pixels start after 54 bytes, a 14-byte file header plus the 40-byte info header. A 3 x 2
  // picture makes 54 + 2 * 12 = 78 bytes.
  Put32(b, 54 + stride * height);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(height));
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, stride * height);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  // The positive height in the header means bottom-up storage, so the last row is written first.
  for (int y = height - 1; y >= 0; --y) {
    // Padding is counted from the row's own start, because the 54 header bytes are not a multiple
    // of four themselves.
    size_t start = b.size();
    for (int x = 0; x < width; ++x) {
      uint32_t p = rgb[static_cast<size_t>(y) * width + x];
      b.push_back(static_cast<uint8_t>(p));
      b.push_back(static_cast<uint8_t>(p >> 8));
      b.push_back(static_cast<uint8_t>(p >> 16));
    }
    while (b.size() - start < stride) b.push_back(0);
  }
  return b;
}

// Uncompressed or run-length 24/32-bit TGA from 0xAARRGGBB pixels (rows top
// down), stored bottom-up as most writers do.
inline Bytes TGA(int width, int height, const std::vector<uint32_t>& argb, bool alpha, bool rle) {
  // Byte 2 is the image type, 10 for run-length and 2 for plain true colour; the zeros mean no ID
  // text, no colour map and an origin of 0, 0.
  Bytes b = {0, 0, static_cast<uint8_t>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(b, static_cast<uint32_t>(width));
  Put16(b, static_cast<uint32_t>(height));
  b.push_back(alpha ? 32 : 24);
  // The low bits of the descriptor give the number of alpha bits; the origin bits stay clear,
  // which marks the rows as bottom-up.
  b.push_back(alpha ? 8 : 0);
  auto pixel = [&](uint32_t p) {
    b.push_back(static_cast<uint8_t>(p));
    b.push_back(static_cast<uint8_t>(p >> 8));
    b.push_back(static_cast<uint8_t>(p >> 16));
    if (alpha) b.push_back(static_cast<uint8_t>(p >> 24));
  };
  for (int y = height - 1; y >= 0; --y) {
    const uint32_t* row = argb.data() + static_cast<size_t>(y) * width;
    if (!rle) {
      for (int x = 0; x < width; ++x) pixel(row[x]);
      continue;
    }
    // Runs of equal pixels as repeat packets, single pixels as raw packets.
    for (int x = 0; x < width;) {
      // A packet stores run - 1 in seven bits, hence the limit of 128, and no run crosses a row
      // end. 300 equal pixels become runs of 128, 128 and 44, with headers FF, FF and AB. All 32
      // bits are compared, so a difference in alpha splits a run even when alpha is not written.
      int run = 1;
      while (x + run < width && run < 128 && row[x + run] == row[x]) ++run;
      if (run > 1) {
        b.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
        pixel(row[x]);
      } else {
        b.push_back(0);
        pixel(row[x]);
      }
      x += run;
    }
  }
  return b;
}

}  // namespace imgfix
