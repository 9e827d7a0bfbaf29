// Truevision TGA: colour-mapped, true-colour and grey, raw or run-length
// encoded, 8/15/16/24/32 bits. TGA has no signature, so IsTGA judges the
// header's plausibility and the loader tries it last.
#include <algorithm>
#include <new>

#include "platform/codec.h"

namespace platform::codec {

namespace {

// Low byte first whatever the host's byte order: the bytes 34 12 (hex) give 0x1234.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Everything is widened to int, so later arithmetic such as a palette index minus mapFirst can go
// negative and be tested as such.
struct Header {
  int idLength, mapType, type;
  int mapFirst, mapLength, mapBits;
  int width, height, bits, descriptor;
};

// Reads up to d[17], so the caller must have checked for 18 bytes first. Bytes 8 to 11 are skipped
// and play no part in decoding.
Header ReadHeader(const uint8_t* d) {
  return Header{d[0], d[1], d[2], U16(d + 3), U16(d + 5), d[7], U16(d + 12), U16(d + 14), d[16], d[17]};
}

bool HeaderValid(const Header& h) {
  if (h.width <= 0 || h.height <= 0) return false;
  if (h.mapType > 1) return false;
  if (h.descriptor & 0xC0) return false;  // interleaving: obsolete, never written
  // Bit 3 of the type marks run-length encoding, so types 2 and 10 both have base 2 and share one
  // depth check.
  const int base = h.type & ~8;
  switch (base) {
    case 1:
      if (h.mapType != 1 || (h.bits != 8 && h.bits != 16)) return false;
      break;
    case 2:
      if (h.bits != 15 && h.bits != 16 && h.bits != 24 && h.bits != 32) return false;
      break;
    case 3:
      if (h.bits != 8 && h.bits != 16) return false;
      break;
    default:
      return false;
  }
  if (h.type != base && h.type != (base | 8)) return false;
  // Checked for every base type, because a true-colour or grey file may carry a map too, and
  // DecodeTGA has to compute its length to step over it.
  if (h.mapType == 1) {
    if (h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32) return false;
    if (h.mapLength == 0) return false;
  }
  return true;
}

// One pixel of the given depth as RGBA.
void Colour(const uint8_t* p, int bits, bool grey, uint8_t out[4]) {
  // Grey of 16 bits is a grey byte followed by an alpha byte, not a packed 5-5-5 colour.
  if (grey) {
    out[0] = out[1] = out[2] = p[0];
    out[3] = bits == 16 ? p[1] : 255;
    return;
  }
  switch (bits) {
    case 15:
    case 16: {
      // Five bits per channel are stretched so that 31 becomes 255; 16 gives 16 * 255 / 31 = 131.
      // The top bit is alpha, and counts only at 16 bits.
      uint16_t v = U16(p);
      out[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
      out[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
      out[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
      out[3] = (bits == 16 && !(v & 0x8000)) ? 0 : 255;
      break;
    }
    case 24:
      out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
      break;
    default:
      out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3];
      break;
  }
}

}  // namespace

bool IsTGA(const uint8_t* data, size_t size) {
  return data && size >= 18 && HeaderValid(ReadHeader(data));
}

TPixmap DecodeTGA(const uint8_t* data, size_t size) {
  if (!IsTGA(data, size)) return nullptr;
  const Header h = ReadHeader(data);
  if (!SizeAcceptable(static_cast<uint64_t>(h.width), static_cast<uint64_t>(h.height))) return nullptr;
  const int base = h.type & ~8;
  const bool rle = (h.type & 8) != 0;
  const bool mapped = base == 1, grey = base == 3;
  const int attrBits = h.descriptor & 15;
  // In a mapped picture the pixels are only indices, so the depth that decides on alpha is that of
  // the map entries.
  const int colourBits = mapped ? h.mapBits : h.bits;
  // Alpha only where the header says the pixels carry attribute bits.
  const bool hasAlpha = (colourBits == 32 && attrBits > 0) || (colourBits == 16 && !grey && attrBits > 0) ||
                        (grey && h.bits == 16);
  const bool topDown = (h.descriptor & 0x20) != 0, rightToLeft = (h.descriptor & 0x10) != 0;

  size_t pos = 18 + static_cast<size_t>(h.idLength);
  const int mapEntryBytes = (h.mapBits + 7) / 8;
  const uint8_t* map = nullptr;
  if (h.mapType == 1) {
    size_t mapBytes = static_cast<size_t>(h.mapLength) * static_cast<size_t>(mapEntryBytes);
    if (pos + mapBytes > size) return nullptr;
    map = data + pos;
    pos += mapBytes;
  }
  const int pixelBytes = (h.bits + 7) / 8;
  const uint64_t pixels = static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height);
  // Each run-length packet byte expands to at most 128 pixels.
  const uint64_t available = size - std::min(size, pos);
  // Tested before the pixels are allocated, so a short file cannot claim a large buffer. A
  // run-length picture of 1000 x 1000 needs at least 7813 bytes here.
  if (rle ? pixels > available * 128 : pixels * static_cast<uint64_t>(pixelBytes) > available) return nullptr;

  TPixmap pm;
  try {
    pm = std::make_shared<Pixmap>();
    pm->width = h.width;
    pm->height = h.height;
    pm->format = hasAlpha ? PF_RGBA8888 : (grey ? PF_I8 : PF_RGB888);
    pm->pixels.resize(static_cast<size_t>(pm->Pitch()) * static_cast<size_t>(h.height));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The format's numeric value doubles as its bytes per pixel, which the write below relies on.
  const int channels = static_cast<int>(pm->format);

  // Lives outside the loop because a repeat packet reads its colour once and later pixels of the
  // run reuse it. The run state also carries over from one row to the next.
  uint8_t rgba[4] = {0, 0, 0, 255};
  int runLeft = 0;
  bool runRepeat = false, runStart = false;
  for (uint64_t i = 0; i < pixels; ++i) {
    if (rle && runLeft == 0) {
      if (pos >= size) return nullptr;
      const uint8_t packet = data[pos++];
      // The low seven bits hold the count less one: 0x83 repeats one colour over 4 pixels, 0x03
      // introduces 4 separate pixels.
      runLeft = (packet & 127) + 1;
      runRepeat = (packet & 128) != 0;
      runStart = true;
    }
    // A repeat packet holds its colour once; a raw packet holds every pixel.
    if (!rle || !runRepeat || runStart) {
      if (pos + static_cast<size_t>(pixelBytes) > size) return nullptr;
      const uint8_t* src = data + pos;
      pos += static_cast<size_t>(pixelBytes);
      if (mapped) {
        // The file stores the map from entry mapFirst on: with mapFirst 16, pixel value 20 picks
        // stored entry 4. Values outside the stored range fail the decode.
        int index = (pixelBytes == 1 ? src[0] : U16(src)) - h.mapFirst;
        if (index < 0 || index >= h.mapLength) return nullptr;
        Colour(map + static_cast<size_t>(index) * static_cast<size_t>(mapEntryBytes), h.mapBits, false, rgba);
      } else {
        Colour(src, h.bits, grey, rgba);
      }
    }
    if (rle) {
      --runLeft;
      runStart = false;
    }
    // Pixels come in file order and are placed by the descriptor's direction bits. Without the
    // top-down bit, the first row read lands in the last row of the pixmap.
    int x = static_cast<int>(i % static_cast<uint64_t>(h.width));
    int y = static_cast<int>(i / static_cast<uint64_t>(h.width));
    if (rightToLeft) x = h.width - 1 - x;
    if (!topDown) y = h.height - 1 - y;
    uint8_t* dst = pm->Row(y) + static_cast<size_t>(x) * static_cast<size_t>(channels);
    if (channels == 1) {
      dst[0] = rgba[0];
    } else {
      dst[0] = rgba[0], dst[1] = rgba[1], dst[2] = rgba[2];
      if (channels == 4) dst[3] = rgba[3];
    }
  }
  return pm;
}

}  // namespace platform::codec
