// What the fuzz targets do with one input, shared with the test that replays
// the inputs kept under tests/fuzz/regressions/ in the ordinary builds.
//
// Each check runs a loader on the bytes and then holds its result to the
// loader's promises: none, or an object whose sizes and pixel buffers agree
// and that the rest of the platform can work with. A broken promise comes
// back as a text; a crash or a sanitizer report ends the process anyway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/codec.h"
#include "platform/platform.h"

namespace fuzzcheck {

struct Outcome {
  bool loaded = false;  // the loader gave an object
  std::string fault;    // empty while every promise holds
};

namespace detail {

inline Outcome Fail(Outcome out, const char* fault) {
  out.fault = fault;
  return out;
}

inline std::string PixmapFault(const platform::TPixmap& pm) {
  using namespace platform;
  if (pm->width <= 0 || pm->height <= 0) return "empty pixmap";
  if (!codec::SizeAcceptable(static_cast<uint64_t>(pm->width), static_cast<uint64_t>(pm->height)))
    return "pixmap beyond the size limits";
  if (pm->format != PF_I8 && pm->format != PF_RGB888 && pm->format != PF_RGBA8888) return "unknown pixel format";
  if (pm->pixels.size() != static_cast<size_t>(pm->Pitch()) * static_cast<size_t>(pm->height))
    return "pixel buffer does not match the size";
  // What the preparation pass does next with a picture, at a cheap size.
  TPixmap small = ResizePixmap(pm, 24, 24);
  if (!small || small->width != 24 || small->height != 24 || small->format != pm->format) return "resize failed";
  TPixmap rgba = ConvertPixmap(small, PF_RGBA8888);
  if (!rgba || rgba->pixels.size() != 24u * 24u * 4u) return "conversion failed";
  ReadPixel(pm, pm->width - 1, pm->height - 1);
  return std::string();
}

}  // namespace detail

// Loading an image by its content (PNG, JPEG, BMP, TGA), as the catalogue
// loads its pictures. Where the content is PNG or JPEG, the pixmap reader of
// that format must agree on whether it is a picture and on its size.
inline Outcome Image(const uint8_t* data, size_t size) {
  using namespace platform;
  Outcome out;
  TImage image = LoadImageFromMemory(data, size, MASKEDIMAGE);
  if (!image) {
    if (LoadPixmapAnyFromMemory(data, size)) out.fault = "pixmap read where the image was refused";
    return out;
  }
  out.loaded = true;
  if (image->width <= 0 || image->height <= 0) return detail::Fail(out, "empty image");
  if (image->frames.size() != 1 || !image->frames[0]) return detail::Fail(out, "not exactly one frame");
  const Pixmap& frame = *image->frames[0];
  if (frame.width != image->width || frame.height != image->height || frame.format != PF_RGBA8888 ||
      frame.pixels.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4)
    return detail::Fail(out, "frame does not match the image");
  TPixmap reader;
  bool haveReader = false;
  if (codec::IsPNG(data, size)) reader = LoadPixmapPNGFromMemory(data, size), haveReader = true;
  else if (codec::IsJPEG(data, size)) reader = LoadPixmapJPEGFromMemory(data, size), haveReader = true;
  if (haveReader && (!reader || reader->width != image->width || reader->height != image->height))
    return detail::Fail(out, "the format's own reader disagrees with the image loader");
  out.fault = detail::PixmapFault(image->frames[0]);
  return out;
}

// The PNG reader of the preparation pass.
inline Outcome Png(const uint8_t* data, size_t size) {
  Outcome out;
  platform::TPixmap pm = platform::LoadPixmapPNGFromMemory(data, size);
  if (!pm) return out;
  out.loaded = true;
  if (!platform::codec::IsPNG(data, size)) return detail::Fail(out, "read without the PNG signature");
  out.fault = detail::PixmapFault(pm);
  return out;
}

// The JPEG reader of the preparation pass: grey or colour only.
inline Outcome Jpeg(const uint8_t* data, size_t size) {
  Outcome out;
  platform::TPixmap pm = platform::LoadPixmapJPEGFromMemory(data, size);
  if (!pm) return out;
  out.loaded = true;
  if (pm->format != platform::PF_I8 && pm->format != platform::PF_RGB888)
    return detail::Fail(out, "JPEG pixmap neither grey nor colour");
  out.fault = detail::PixmapFault(pm);
  return out;
}

// The Ogg Vorbis loader of the sound effects.
inline Outcome Sound(const uint8_t* data, size_t size) {
  Outcome out;
  platform::TSound sound = platform::LoadSoundFromMemory(data, size);
  if (!sound) return out;
  out.loaded = true;
  if (sound->channels != 1 && sound->channels != 2) return detail::Fail(out, "neither mono nor stereo");
  if (sound->rate != platform::backend::kMixRate) return detail::Fail(out, "not at the mixer's rate");
  if (sound->samples.size() % static_cast<size_t>(sound->channels) != 0) return detail::Fail(out, "a frame cut in half");
  return out;
}

// For the fuzz targets: a broken promise is a crash, so libFuzzer keeps the input.
inline void Enforce(const Outcome& outcome) {
  if (outcome.fault.empty()) return;
  std::fprintf(stderr, "loader fault: %s\n", outcome.fault.c_str());
  std::abort();
}

}  // namespace fuzzcheck
