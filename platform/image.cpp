// Images: RGBA frames loaded by content from files, embedded assets, memory
// or pixmaps, with the mask colour applied to sources without alpha.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/codec.h"
#include "platform/platform.h"

namespace platform {

namespace codec {

TPixmap DecodeAny(const uint8_t* data, size_t size) {
  if (!data || size == 0) return nullptr;
  if (IsPNG(data, size)) return DecodePNG(data, size);
  if (IsJPEG(data, size)) return DecodeJPEG(data, size);
  if (IsBMP(data, size)) return DecodeBMP(data, size);
  if (IsTGA(data, size)) return DecodeTGA(data, size);
  return nullptr;
}

}  // namespace codec

namespace {

int ResolveFlags(int flags) { return flags == AUTO_IMAGE_FLAGS ? (MASKEDIMAGE | FILTEREDIMAGE) : flags; }

// A new RGBA frame from any pixmap. Sources without alpha come out opaque,
// and with the masked flag their pixels of the mask colour transparent;
// a source's own alpha is never touched.
TPixmap ToFrame(const Pixmap& src, bool masked) {
  auto frame = std::make_shared<Pixmap>();
  frame->width = src.width;
  frame->height = src.height;
  frame->format = PF_RGBA8888;
  const size_t count = static_cast<size_t>(src.width) * static_cast<size_t>(src.height);
  frame->pixels.resize(count * 4);
  const uint8_t* s = src.pixels.data();
  uint8_t* d = frame->pixels.data();
  const Rgb mask = GetMaskColor();
  const int mr = mask.r, mg = mask.g, mb = mask.b;
  switch (src.format) {
    case PF_RGBA8888:
      std::copy(s, s + count * 4, d);
      break;
    case PF_RGB888:
      for (size_t i = 0; i < count; ++i, s += 3, d += 4) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
        d[3] = (masked && s[0] == mr && s[1] == mg && s[2] == mb) ? 0 : 255;
      }
      break;
    case PF_I8:
      for (size_t i = 0; i < count; ++i, ++s, d += 4) {
        d[0] = d[1] = d[2] = s[0];
        d[3] = (masked && s[0] == mr && s[0] == mg && s[0] == mb) ? 0 : 255;
      }
      break;
  }
  return frame;
}

TImage FromPixmap(const Pixmap& pixmap, int flags) {
  if (pixmap.width <= 0 || pixmap.height <= 0) return nullptr;
  if (pixmap.pixels.size() < static_cast<size_t>(pixmap.Pitch()) * static_cast<size_t>(pixmap.height)) return nullptr;
  flags = ResolveFlags(flags);
  try {
    auto image = std::make_shared<Image>();
    image->width = pixmap.width;
    image->height = pixmap.height;
    image->flags = flags;
    image->frames.push_back(ToFrame(pixmap, (flags & MASKEDIMAGE) != 0));
    return image;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The mask colour as a colour key for RGBA bytes read as one word.
uint32_t MaskKey() {
  const Rgb mask = GetMaskColor();
  return static_cast<uint32_t>(mask.r) | static_cast<uint32_t>(mask.g) << 8 | static_cast<uint32_t>(mask.b) << 16;
}

// A freshly decoded pixmap becomes the image's frame itself when it is
// RGBA already (its alpha its own, or keyed on the mask colour by the
// decoder).
TImage AdoptPixmap(TPixmap pixmap, int flags) {
  if (pixmap->format != PF_RGBA8888) return FromPixmap(*pixmap, flags);
  if (pixmap->width <= 0 || pixmap->height <= 0) return nullptr;
  if (pixmap->pixels.size() < static_cast<size_t>(pixmap->Pitch()) * static_cast<size_t>(pixmap->height)) return nullptr;
  flags = ResolveFlags(flags);
  try {
    auto image = std::make_shared<Image>();
    image->width = pixmap->width;
    image->height = pixmap->height;
    image->flags = flags;
    image->frames.push_back(std::move(pixmap));
    return image;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

TImage LoadImageFromMemory(const uint8_t* data, size_t size, int flags) {
  // JPEG pictures are decoded straight to RGBA (a source without alpha: the
  // mask colour applies), everything else in its own format; either way the
  // decoded pixels become the frame without a copy.
  const bool masked = (ResolveFlags(flags) & MASKEDIMAGE) != 0;
  TPixmap pixmap = codec::IsJPEG(data, size) ? codec::DecodeJPEGAsRGBA(data, size, masked, MaskKey())
                                             : codec::DecodeAny(data, size);
  if (!pixmap) return nullptr;
  return AdoptPixmap(std::move(pixmap), flags);
}

TImage LoadImage(const std::string& source, int flags) {
  if (source.rfind("incbin::", 0) == 0) {
    // Embedded bytes are decoded where they lie.
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!FindAsset(source, &data, &size)) return nullptr;
    return LoadImageFromMemory(data, size, flags);
  }
  std::vector<uint8_t> bytes;
  if (!ReadSource(source, bytes)) return nullptr;
  return LoadImageFromMemory(bytes.data(), bytes.size(), flags);
}

TImage LoadImageFromPixmap(const TPixmap& pixmap, int flags) {
  if (!pixmap) return nullptr;
  return FromPixmap(*pixmap, flags);
}

TImage CreateImage(int width, int height, int frames, int flags) {
  if (frames < 1) frames = 1;
  if (!codec::SizeAcceptable(static_cast<uint64_t>(width < 0 ? 0 : width), static_cast<uint64_t>(height < 0 ? 0 : height))) {
    return nullptr;
  }
  try {
    auto image = std::make_shared<Image>();
    image->width = width;
    image->height = height;
    image->flags = ResolveFlags(flags) | DYNAMICIMAGE;
    for (int i = 0; i < frames; ++i) {
      auto frame = std::make_shared<Pixmap>();
      frame->width = width;
      frame->height = height;
      frame->format = PF_RGBA8888;
      frame->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
      image->frames.push_back(std::move(frame));
    }
    return image;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

TPixmap LockImage(const TImage& image, int frame) {
  if (!image || frame < 0 || static_cast<size_t>(frame) >= image->frames.size()) return nullptr;
  return image->frames[static_cast<size_t>(frame)];
}

// Frames are the pixels drawn, so there is nothing to hand back.
void UnlockImage(const TImage&, int) {}

int ImageWidth(const TImage& image) { return image ? image->width : 0; }
int ImageHeight(const TImage& image) { return image ? image->height : 0; }

}  // namespace platform
