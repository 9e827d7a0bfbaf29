// Internal to the platform layer: the picture decoders and the JPEG encoder
// behind the image and pixmap operations of platform.h.
//
// Contract: every decoder takes bytes in memory and returns a new pixmap in
// its natural format (PF_I8, PF_RGB888 or PF_RGBA8888), or nullptr for
// anything it cannot read completely: wrong signature, damaged or truncated
// data, dimensions beyond the limits below, or an allocation that fails.
// Decoders never throw and never abort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace platform::codec {

// Largest picture we agree to decode, checked before any pixel memory is
// allocated: a hostile header must not make us reserve gigabytes.
constexpr int kMaxSide = 16384;
constexpr uint64_t kMaxPixels = uint64_t{1} << 28;  // 256 M pixels

inline bool SizeAcceptable(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

bool IsPNG(const uint8_t* data, size_t size);
bool IsJPEG(const uint8_t* data, size_t size);
bool IsBMP(const uint8_t* data, size_t size);
bool IsTGA(const uint8_t* data, size_t size);

TPixmap DecodePNG(const uint8_t* data, size_t size);
TPixmap DecodeJPEG(const uint8_t* data, size_t size);  // 1 or 3 components only
// The same picture as RGBA8888 with alpha 255, straight from the decoder
// (images want RGBA; this spares a second pass over the pixels); with
// keyed, pixels of the colour key (0x00BBGGRR, the RGBA bytes read as a
// word) get alpha 0 as the rows arrive.
TPixmap DecodeJPEGAsRGBA(const uint8_t* data, size_t size, bool keyed = false, uint32_t key = 0);

// Alpha 0 for the RGBA pixels whose colour is the key (0x00BBGGRR).
inline void KeyRgba(uint8_t* pixels, size_t count, uint32_t key) {
  for (size_t i = 0; i < count; ++i, pixels += 4) {
    uint32_t v;
    std::memcpy(&v, pixels, 4);
    v = (v & 0x00FFFFFFu) == key ? v & 0x00FFFFFFu : v;  // branch-free: vectorises
    std::memcpy(pixels, &v, 4);
  }
}
// Takes a JPEG's rows top to bottom as they are decoded, for callers that
// need not keep the whole picture.
class RowSink {
 public:
  // The size and natural format (PF_I8 or PF_RGB888), from the header
  // alone; false stops before any pixel is decoded.
  virtual bool Start(int width, int height, PixelFormat format) = 0;
  // One row of width * format bytes, readable for kRowSlack bytes past its
  // end; the pointer is valid only during the call.
  virtual void Row(const uint8_t* row) = 0;

 protected:
  ~RowSink() = default;
};
constexpr size_t kRowSlack = 4;

// The rows of a picture DecodeJPEG would read, to sink; false whenever
// DecodeJPEG would return nullptr, or when the sink declined it.
bool DecodeJPEGRows(const uint8_t* data, size_t size, RowSink& sink);

TPixmap DecodeBMP(const uint8_t* data, size_t size);
TPixmap DecodeTGA(const uint8_t* data, size_t size);

// By content: PNG, JPEG, BMP, then TGA (which has no signature).
TPixmap DecodeAny(const uint8_t* data, size_t size);

// Writes a baseline 3-component JPEG to an open file descriptor.
// False on any failure (the descriptor's content is then undefined).
bool EncodeJPEG(const Pixmap& pixmap, int quality, int fd);

}  // namespace platform::codec
