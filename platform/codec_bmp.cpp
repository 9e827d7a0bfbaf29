// Windows bitmaps: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel,
// bit-field masks included. An alpha channel exists only where a bit-field
// header names an alpha mask; everything else decodes to RGB.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/codec.h"

namespace platform::codec {

namespace {

// Joining the bytes by shifts, lowest first, works at any alignment and on any host byte order.
// The caller must already have checked that the bytes exist.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

// One channel of a bit-field pixel scaled to 0..255.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  // Moves the mask's lowest set bit down to bit 0: 0x03E0 gives shift 5 and max 31. A zero mask
  // must return early, since its 32 trailing zeros would make the shift undefined.
  void Set(uint32_t m) {
    mask = m;
    if (!m) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  // Adding max / 2 rounds to nearest: 16 of 31 becomes (4080 + 15) / 31 = 132. The zero-mask test
  // also keeps max from being a zero divisor, and the 64-bit product leaves room for masks up to
  // 32 bits wide.
  uint8_t Get(uint32_t px) const {
    if (!mask) return 0;
    uint32_t v = (px & mask) >> shift;
    return static_cast<uint8_t>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
  }
};

}  // namespace

// 26 bytes hold the 14-byte file header and the smallest, 12-byte info header, so DecodeBMP can
// read the fields at 10 and 14 unchecked.
bool IsBMP(const uint8_t* data, size_t size) { return data && size >= 26 && data[0] == 'B' && data[1] == 'M'; }

TPixmap DecodeBMP(const uint8_t* data, size_t size) {
  if (!IsBMP(data, size)) return nullptr;
  const uint32_t offset = U32(data + 10);
  const uint32_t headerSize = U32(data + 14);
  // Summed in 64 bits so that a huge headerSize cannot wrap past the test.
  if (headerSize < 12 || 14 + static_cast<uint64_t>(headerSize) > size) return nullptr;
  const uint8_t* h = data + 14;

  int64_t width, height;
  int bpp;
  uint32_t compression = kBiRgb, colorsUsed = 0;
  if (headerSize == 12) {  // OS/2 core header
    width = U16(h + 4);
    height = static_cast<int16_t>(U16(h + 6));
    bpp = U16(h + 10);
  } else {
    if (headerSize < 40) return nullptr;
    width = static_cast<int32_t>(U32(h + 4));
    height = static_cast<int32_t>(U32(h + 8));
    bpp = U16(h + 14);
    compression = U32(h + 16);
    colorsUsed = U32(h + 32);
  }
  const bool topDown = height < 0;
  // The 64-bit type lets even -2^31 be negated; from here on height is a plain row count.
  if (topDown) height = -height;
  if (width <= 0 || !SizeAcceptable(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) return nullptr;

  Field red, green, blue, alpha;
  bool hasAlpha = false;
  if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
    if (bpp != 16 && bpp != 32) return nullptr;
    // Masks follow a 40-byte header, or sit inside the larger headers.
    const uint8_t* masks = h + 40;
    // Both layouts put the masks at h + 40, but after a 40-byte header they lie outside headerSize
    // and need their own bounds check.
    size_t maskBytes = (compression == kBiAlphaBitfields || headerSize >= 56) ? 16 : 12;
    if (static_cast<uint64_t>(masks - data) + maskBytes > size) return nullptr;
    red.Set(U32(masks));
    green.Set(U32(masks + 4));
    blue.Set(U32(masks + 8));
    if (maskBytes == 16) alpha.Set(U32(masks + 12));
    hasAlpha = alpha.mask != 0;
  } else if (compression == kBiRgb) {
    if (bpp == 16) {
      red.Set(0x7C00);
      green.Set(0x03E0);
      blue.Set(0x001F);
    } else if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
      return nullptr;
    }
  } else {
    return nullptr;  // RLE and embedded JPEG/PNG are not read
  }

  // Palette for the indexed depths.
  uint8_t palette[256][3] = {};
  int paletteSize = 0;
  if (bpp <= 8) {
    const int entryBytes = headerSize == 12 ? 3 : 4;
    // Zero means a full table, such as 16 entries at 4 bits. The cap keeps the loop inside
    // palette.
    paletteSize = colorsUsed ? static_cast<int>(std::min<uint32_t>(colorsUsed, 256)) : (1 << bpp);
    uint64_t start = 14 + static_cast<uint64_t>(headerSize);
    if (start + static_cast<uint64_t>(paletteSize) * entryBytes > size) return nullptr;
    for (int i = 0; i < paletteSize; ++i) {
      const uint8_t* e = data + start + static_cast<uint64_t>(i) * entryBytes;
      palette[i][0] = e[2];
      palette[i][1] = e[1];
      palette[i][2] = e[0];
    }
  }

  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, giving 4 words or 16
  // bytes.
  const uint64_t stride = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
  // Testing offset first keeps size - offset from wrapping. The pixel loop relies on this check
  // and does none of its own.
  if (offset > size || stride * static_cast<uint64_t>(height) > size - offset) return nullptr;

  TPixmap pm;
  try {
    pm = std::make_shared<Pixmap>();
    pm->width = static_cast<int>(width);
    pm->height = static_cast<int>(height);
    pm->format = hasAlpha ? PF_RGBA8888 : PF_RGB888;
    pm->pixels.resize(static_cast<size_t>(pm->Pitch()) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }

  const int channels = hasAlpha ? 4 : 3;
  for (int64_t y = 0; y < height; ++y) {
    // Rows are stored bottom-up unless the header's height was negative.
    const uint8_t* src = data + offset + stride * static_cast<uint64_t>(topDown ? y : height - 1 - y);
    uint8_t* dst = pm->Row(static_cast<int>(y));
    for (int64_t x = 0; x < width; ++x, dst += channels) {
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          uint64_t bit = static_cast<uint64_t>(x) * bpp;
          // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12, so
          // byte 1 is shifted by 0 and its low half taken.
          int index = (src[bit / 8] >> (8 - bpp - static_cast<int>(bit % 8))) & ((1 << bpp) - 1);
          if (index >= paletteSize) index = 0;
          std::memcpy(dst, palette[index], 3);
          break;
        }
        case 24: {
          const uint8_t* p = src + x * 3;
          dst[0] = p[2];
          dst[1] = p[1];
          dst[2] = p[0];
          break;
        }
        case 16:
        case 32: {
          uint32_t px = bpp == 16 ? U16(src + x * 2) : U32(src + x * 4);
          // No masks were set for this case, so Field::Get would return 0; the fourth byte is
          // dropped.
          if (bpp == 32 && compression == kBiRgb) {
            dst[0] = static_cast<uint8_t>(px >> 16);
            dst[1] = static_cast<uint8_t>(px >> 8);
            dst[2] = static_cast<uint8_t>(px);
          } else {
            dst[0] = red.Get(px);
            dst[1] = green.Get(px);
            dst[2] = blue.Get(px);
            if (hasAlpha) dst[3] = alpha.Get(px);
          }
          break;
        }
      }
    }
  }
  return pm;
}

}  // namespace platform::codec
