// PNG decoding through libpng: 8 bits per channel, palette, grey and tRNS
// expanded, 16-bit samples scaled down. Errors come back by longjmp.
#include <libdeflate.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__) && !defined(TESSARO_NO_SIMD)
#include <emmintrin.h>
#endif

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


// ---------------------------------------------------------------- plain pictures

// The common case without libpng: an 8-bit grey, RGB or RGBA picture, not
// interlaced, without a transparency chunk, every chunk whole and its CRC
// right. All its image data is inflated in one call by libdeflate (about
// twice zlib's speed) and the rows are unfiltered here, into the pixels
// libpng would give. Anything else, and any fault at all, returns none and
// leaves the file to libpng, which decides as it always has.

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

inline uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

#if defined(__SSE2__) && !defined(TESSARO_NO_SIMD)
// Four bytes from p in the low lanes, as 16-bit values: a pixel of 3 or 4
// bytes (a fourth lane of a 3-byte pixel is never stored). The caller makes
// sure four bytes can be read.
inline __m128i LoadPixel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), _mm_setzero_si128());
}
template <int Bpp>
inline void StorePixel(uint8_t* p, __m128i v) {
  const uint32_t w = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
  std::memcpy(p, &w, Bpp);
}
inline __m128i Abs16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

// Average and Paeth a pixel at a time (each needs the one before), all
// channels at once, from byte Bpp on while four bytes can be read of both
// rows; returns where the bytes loop goes on. prev must have four bytes
// readable past each pixel start below n.
template <int Bpp>
size_t AverageRow(uint8_t* out, const uint8_t* prev, size_t n) {
  __m128i left = LoadPixel(out);
  size_t i = Bpp;
  for (; i + 4 <= n; i += Bpp) {
    const __m128i avg = _mm_srli_epi16(_mm_add_epi16(left, LoadPixel(prev + i)), 1);
    left = _mm_and_si128(_mm_add_epi16(LoadPixel(out + i), avg), _mm_set1_epi16(0xFF));
    StorePixel<Bpp>(out + i, left);
  }
  return i;
}
template <int Bpp>
size_t PaethRow(uint8_t* out, const uint8_t* prev, size_t n) {
  __m128i a = LoadPixel(out), c = LoadPixel(prev);
  const __m128i one = _mm_set1_epi16(1);
  size_t i = Bpp;
  for (; i + 4 <= n; i += Bpp) {
    const __m128i b = LoadPixel(prev + i);
    // The predictor nearest to a + b - c; ties prefer a, then b.
    const __m128i pa = Abs16(_mm_sub_epi16(b, c)), pb = Abs16(_mm_sub_epi16(a, c));
    const __m128i pc = Abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
    const __m128i useA = _mm_and_si128(_mm_cmpgt_epi16(_mm_add_epi16(pb, one), pa), _mm_cmpgt_epi16(_mm_add_epi16(pc, one), pa));
    const __m128i useB = _mm_cmpgt_epi16(_mm_add_epi16(pc, one), pb);
    const __m128i pred =
        _mm_or_si128(_mm_and_si128(useA, a), _mm_andnot_si128(useA, _mm_or_si128(_mm_and_si128(useB, b), _mm_andnot_si128(useB, c))));
    a = _mm_and_si128(_mm_add_epi16(LoadPixel(out + i), pred), _mm_set1_epi16(0xFF));
    StorePixel<Bpp>(out + i, a);
    c = b;
  }
  return i;
}
#endif

// Undoes one row's filter in place of out (which holds the filtered bytes);
// prev is the row above, unfiltered (zeros for the first row).
bool Unfilter(int filter, uint8_t* out, const uint8_t* prev, size_t n, int bpp) {
  const size_t first = static_cast<size_t>(bpp) < n ? static_cast<size_t>(bpp) : n;
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (size_t i = first; i < n; ++i) out[i] = static_cast<uint8_t>(out[i] + out[i - bpp]);
      return true;
    case 2:
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(out[i] + prev[i]);
      return true;
    case 3: {
      for (size_t i = 0; i < first; ++i) out[i] = static_cast<uint8_t>(out[i] + (prev[i] >> 1));
      size_t i = first;
#if defined(__SSE2__) && !defined(TESSARO_NO_SIMD)
      if (bpp == 3 && n >= 4) i = AverageRow<3>(out, prev, n);
      if (bpp == 4 && n >= 4) i = AverageRow<4>(out, prev, n);
#endif
      for (; i < n; ++i) out[i] = static_cast<uint8_t>(out[i] + ((out[i - bpp] + prev[i]) >> 1));
      return true;
    }
    case 4: {
      for (size_t i = 0; i < first; ++i) out[i] = static_cast<uint8_t>(out[i] + prev[i]);
      size_t i = first;
#if defined(__SSE2__) && !defined(TESSARO_NO_SIMD)
      if (bpp == 3 && n >= 4) i = PaethRow<3>(out, prev, n);
      if (bpp == 4 && n >= 4) i = PaethRow<4>(out, prev, n);
#endif
      for (; i < n; ++i) out[i] = static_cast<uint8_t>(out[i] + Paeth(out[i - bpp], prev[i], prev[i - bpp]));
      return true;
    }
    default:
      return false;
  }
}

TPixmap DecodePlainPNG(const uint8_t* data, size_t size) {
  size_t pos = 8;
  uint32_t width = 0, height = 0;
  int channels = 0;
  bool header = false, end = false, idatDone = false, palette = false;
  std::vector<std::pair<const uint8_t*, size_t>> idat;
  size_t idatBytes = 0;
  while (!end) {
    if (size - pos < 12) return nullptr;
    const uint32_t length = Be32(data + pos);
    if (length > 0x7FFFFFFFu || size - pos - 12 < length) return nullptr;
    const uint8_t* type = data + pos + 4;
    const uint8_t* body = type + 4;
    if (libdeflate_crc32(0, type, length + 4) != Be32(body + length)) return nullptr;
    const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
    if (!header) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return nullptr;
      width = Be32(body);
      height = Be32(body + 4);
      const int depth = body[8], colour = body[9];
      if (depth != 8 || body[10] != 0 || body[11] != 0 || body[12] != 0) return nullptr;
      channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 6 ? 4 : 0;
      if (channels == 0 || !SizeAcceptable(width, height)) return nullptr;
      header = true;
    } else if (isIdat) {
      if (idatDone) return nullptr;
      idat.emplace_back(body, length);
      idatBytes += length;
    } else {
      if (!idat.empty()) idatDone = true;
      if (std::memcmp(type, "IEND", 4) == 0) {
        if (length != 0) return nullptr;
        end = true;
      } else if (std::memcmp(type, "tRNS", 4) == 0) {
        return nullptr;
      } else if (std::memcmp(type, "PLTE", 4) == 0) {
        // A suggested palette of a colour picture, once and in its place.
        if (channels < 3 || palette || !idat.empty()) return nullptr;
        palette = true;
      } else if (!(type[0] & 0x20)) {
        return nullptr;  // a critical chunk this path does not know
      }
    }
    pos += 12 + static_cast<size_t>(length);
  }
  if (idat.empty() || !RawSizePlausible(width, height, 8, channels == 1 ? 0 : channels == 3 ? 2 : 6, size))
    return nullptr;

  try {
    std::unique_ptr<uint8_t[]> joined;
    const uint8_t* stream = idat[0].first;
    if (idat.size() > 1) {
      joined = std::make_unique_for_overwrite<uint8_t[]>(idatBytes);
      size_t at = 0;
      for (const auto& [p, n] : idat) {
        std::memcpy(joined.get() + at, p, n);
        at += n;
      }
      stream = joined.get();
    }
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    const size_t rawSize = (stride + 1) * height;
    auto raw = std::make_unique_for_overwrite<uint8_t[]>(rawSize);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater) return nullptr;
    size_t usedIn = 0, gotOut = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(inflater, stream, idatBytes, raw.get(), rawSize, &usedIn, &gotOut);
    libdeflate_free_decompressor(inflater);
    if (result != LIBDEFLATE_SUCCESS || usedIn != idatBytes || gotOut != rawSize) return nullptr;

    auto pixmap = std::make_shared<Pixmap>();
    pixmap->width = static_cast<int>(width);
    pixmap->height = static_cast<int>(height);
    pixmap->format = channels == 1 ? PF_I8 : channels == 3 ? PF_RGB888 : PF_RGBA8888;
    pixmap->pixels.resize(stride * height);
    const std::vector<uint8_t> zeros(stride + 4, 0);  // the row above the first (readable past its end)
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t* row = pixmap->Row(static_cast<int>(y));
      const uint8_t* line = raw.get() + static_cast<size_t>(y) * (stride + 1);
      std::memcpy(row, line + 1, stride);
      const uint8_t* prev = y == 0 ? zeros.data() : pixmap->Row(static_cast<int>(y) - 1);
      if (!Unfilter(line[0], row, prev, stride, channels)) return nullptr;
    }
    return pixmap;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

bool IsPNG(const uint8_t* data, size_t size) {
  return data && size >= 8 && png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0;
}

TPixmap DecodePNG(const uint8_t* data, size_t size) {
  if (!IsPNG(data, size)) return nullptr;
  if (TPixmap plain = DecodePlainPNG(data, size)) return plain;
  PngJob job;
  job.reader = MemoryReader{data, size, 0};
  bool ok = DecodeInto(&job);
  if (job.png) png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
  if (!ok) return nullptr;
  return std::move(job.pixmap);
}

}  // namespace platform::codec
