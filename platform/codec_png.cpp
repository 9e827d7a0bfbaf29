// PNG decoding through libpng: 8 bits per channel, palette, grey and tRNS
// expanded, 16-bit samples scaled down. Errors come back by longjmp.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "platform/codec.h"

namespace platform::codec {

namespace {

struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void ReadCallback(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > reader->size - reader->pos) png_error(png, "truncated");
  std::memcpy(out, reader->data + reader->pos, length);
  reader->pos += length;
}

void ErrorCallback(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void WarningCallback(png_structp, png_const_charp) {}

// Everything the decode touches across a longjmp lives here, not in locals
// of the function that calls setjmp.
struct PngJob {
  MemoryReader reader{};
  png_structp png = nullptr;
  png_infop info = nullptr;
  TPixmap pixmap;
  std::vector<png_bytep> rows;
};

// deflate never expands more than 1032 to 1: raw image data beyond that
// bound cannot be in the file, so the file is truncated or hostile.
bool RawSizePlausible(uint64_t width, uint64_t height, int bitDepth, int colorType, size_t size) {
  int samples = 1;
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: samples = 1; break;
    case PNG_COLOR_TYPE_PALETTE: samples = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: samples = 2; break;
    case PNG_COLOR_TYPE_RGB: samples = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: samples = 4; break;
    default: return false;
  }
  uint64_t rowBytes = (width * static_cast<uint64_t>(samples) * static_cast<uint64_t>(bitDepth) + 7) / 8 + 1;
  return rowBytes * height <= static_cast<uint64_t>(size) * 1032 + 4096;
}

bool Allocate(PngJob* job, int width, int height, PixelFormat format) {
  try {
    auto pixmap = std::make_shared<Pixmap>();
    pixmap->width = width;
    pixmap->height = height;
    pixmap->format = format;
    pixmap->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * format);
    job->rows.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) job->rows[static_cast<size_t>(y)] = pixmap->Row(y);
    job->pixmap = std::move(pixmap);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Plain C-style body: between setjmp and a longjmp it creates no object with
// a destructor.
bool DecodeInto(PngJob* job) {
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
  if (!job->png) return false;
  job->info = png_create_info_struct(job->png);
  if (!job->info) return false;
  if (setjmp(png_jmpbuf(job->png))) return false;

  png_set_read_fn(job->png, &job->reader, ReadCallback);
  png_set_user_limits(job->png, kMaxSide, kMaxSide);
  png_read_info(job->png, job->info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(job->png, job->info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  if (!SizeAcceptable(width, height)) return false;
  if (!RawSizePlausible(width, height, bitDepth, colorType, job->reader.size)) return false;

  if (bitDepth == 16) {
#ifdef PNG_READ_SCALE_16_TO_8_SUPPORTED
    png_set_scale_16(job->png);
#else
    png_set_strip_16(job->png);
#endif
  }
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job->png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(job->png);
  bool tRNS = png_get_valid(job->png, job->info, PNG_INFO_tRNS) != 0;
  if (tRNS) png_set_tRNS_to_alpha(job->png);
  if ((colorType & PNG_COLOR_MASK_ALPHA) || tRNS) {
    if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(job->png);
  }
  png_set_interlace_handling(job->png);
  png_read_update_info(job->png, job->info);

  int channels = png_get_channels(job->png, job->info);
  PixelFormat format;
  switch (channels) {
    case 1: format = PF_I8; break;
    case 3: format = PF_RGB888; break;
    case 4: format = PF_RGBA8888; break;
    default: return false;
  }
  if (png_get_rowbytes(job->png, job->info) != static_cast<size_t>(width) * channels) return false;
  if (!Allocate(job, static_cast<int>(width), static_cast<int>(height), format)) return false;
  png_read_image(job->png, job->rows.data());
  // Reading to the end catches files cut off after the pixel data.
  png_read_end(job->png, nullptr);
  return true;
}

}  // namespace

bool IsPNG(const uint8_t* data, size_t size) {
  return data && size >= 8 && png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0;
}

TPixmap DecodePNG(const uint8_t* data, size_t size) {
  if (!IsPNG(data, size)) return nullptr;
  PngJob job;
  job.reader = MemoryReader{data, size, 0};
  bool ok = DecodeInto(&job);
  if (job.png) png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
  if (!ok) return nullptr;
  return std::move(job.pixmap);
}

}  // namespace platform::codec
