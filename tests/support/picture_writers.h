// PNG and JPEG writers for test fixtures and fuzz seeds, straight on libpng
// and libjpeg so that the pictures do not depend on the code under test.
// Header only: everything is inline.
#pragma once

#include <png.h>
#include <stdio.h>  // jpeglib.h needs size_t and FILE declared first
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace picwrite {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- PNG

struct PngSpec {
  int width = 0, height = 0;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  Bytes rows;                 // packed rows as libpng expects them (big-endian 16-bit)
  std::vector<png_color> palette;
  Bytes trnsAlpha;            // palette alpha entries
  bool greyTrns = false;      // grey or RGB tRNS colour below
  png_color_16 trnsColour{};
  int filters = -1;           // png_set_filter mask; -1 leaves libpng's choice
  size_t idatBytes = 0;       // largest image data chunk; 0 leaves libpng's size
  int compressionLevel = -1;  // zlib level; -1 leaves libpng's level
  const char* comment = nullptr;  // a Comment text chunk before and after the image data
};

// Bytes per packed row of a PNG of this kind.
inline size_t PngRowBytes(int width, int colorType, int bitDepth) {
  const int channels = colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_PALETTE ? 1
                       : colorType == PNG_COLOR_TYPE_GRAY_ALPHA                                ? 2
                       : colorType == PNG_COLOR_TYPE_RGB                                       ? 3
                                                                                               : 4;
  return (static_cast<size_t>(width) * channels * bitDepth + 7) / 8;
}

inline void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
inline void PngFlush(png_structp) {}

// The whole file in memory; empty when libpng refuses the spec.
inline Bytes EncodePNG(const PngSpec& spec) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Bytes();
  }
  png_set_write_fn(png, &out, PngWriteData, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height), spec.bitDepth,
               spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (spec.filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, spec.filters);
  if (spec.idatBytes > 0) png_set_compression_buffer_size(png, spec.idatBytes);
  if (spec.compressionLevel >= 0) png_set_compression_level(png, spec.compressionLevel);
  if (!spec.palette.empty())
    png_set_PLTE(png, info, const_cast<png_colorp>(spec.palette.data()), static_cast<int>(spec.palette.size()));
  if (!spec.trnsAlpha.empty())
    png_set_tRNS(png, info, const_cast<png_bytep>(spec.trnsAlpha.data()), static_cast<int>(spec.trnsAlpha.size()),
                 nullptr);
  if (spec.greyTrns) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16p>(&spec.trnsColour));
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = const_cast<char*>("Comment");
  text.text = const_cast<char*>(spec.comment);
  if (spec.comment) png_set_text(png, info, &text, 1);
  png_write_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows(static_cast<size_t>(spec.height));
  for (int y = 0; y < spec.height; ++y)
    rows[static_cast<size_t>(y)] = const_cast<png_bytep>(spec.rows.data()) + static_cast<size_t>(y) * rowBytes;
  png_write_image(png, rows.data());
  if (spec.comment) {
    png_set_text(png, info, &text, 1);
    png_write_end(png, info);
  } else {
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

// ---------------------------------------------------------------- JPEG

// Encodes interleaved samples (components 1, 3 or 4; 4 is written as CMYK).
// fullChroma keeps colour at 4:4:4; restartRows sets a restart interval in
// MCU rows.
inline Bytes EncodeJPEG(int width, int height, int components, const Bytes& samples, int quality = 90,
                        bool progressive = false, bool arithmetic = false, bool fullChroma = false,
                        int restartRows = 0) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  if (fullChroma && components == 3) cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
  if (restartRows > 0) cinfo.restart_in_rows = restartRows;
  cinfo.arith_code = arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data()) +
                   static_cast<size_t>(cinfo.next_scanline) * static_cast<size_t>(width) * components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace picwrite
