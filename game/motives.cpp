// The picture catalogue: one record per picture of "Motives/", each with its
// image and its reflection; the picture-file rule and the folder walk shared
// with the preparation pass; the reflection maker.
#include "game/motives.h"

#include <algorithm>
#include <bit>
#include <cstring>

using namespace platform;

// The record AddMotiv fills; after the catalogue pass the last one made.
TMotivesRef Motive;
// The catalogue in ID order; written by the catalogue pass only.
std::shared_ptr<TList<TMotives>> MotiveList;
// Number of records; set at the end of the catalogue pass.
uint16_t MotiveCount = 0;

namespace {
// IDs and the count are 16-bit: the catalogue ends at this many pictures.
constexpr int kMaxMotives = 65535;
}  // namespace

TMotives::TMotives()
    : link(nullptr), ID(0), Motivwidth(0), Motivheight(0), widthfaktor(0), heightfaktor(0) {}

TMotives::~TMotives() {
  Mirror.reset();
  Motiv.reset();
  Filename.clear();
  link.reset();
}

TMotivesRef TMotives::AddMotiv(uint16_t n, const std::string& filename) {
  if (!Motive) return nullptr;
  TMotives& m = *Motive;
  m.Filename = filename;
  m.Motiv = LoadImage(filename, MASKEDIMAGE);
  // The reflection is made from the picture itself: MakeMirror leaves its
  // source untouched, so a second decode of the file would give the same.
  m.Mirror = m.Motiv ? MakeMirror(m.Motiv) : nullptr;
  if (m.Motiv) {
    m.Motivwidth = static_cast<float>(ImageWidth(m.Motiv));
    m.Motivheight = static_cast<float>(ImageHeight(m.Motiv));
    m.widthfaktor = 512.0f / m.Motivwidth;
    m.heightfaktor = 512.0f / m.Motivheight;
  }
  m.ID = n;
  return nullptr;
}

TImage TMotives::getImage() { return Motive ? Motive->Motiv : nullptr; }
uint16_t TMotives::getID() { return Motive ? Motive->ID : 0; }

bool IsPictureFile(const std::string& name) {
  std::string tail = name.size() > 4 ? name.substr(name.size() - 4) : name;
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == ".png" || tail == ".jpg" || tail == "jpeg";
}

void WalkPictureFolder(const std::function<void(const std::string&)>& work) {
  const std::vector<std::string> names = ReadDir("Motives/");
  // Back to where we came from by name: ".." would lead elsewhere when
  // "Motives" is a link to a folder somewhere else.
  const std::string home = CurrentDir();
  // Not entered: the bare names would open files of the program's folder.
  if (!ChangeDir("Motives/")) return;
  for (const std::string& name : names) {
    if (IsPictureFile(name)) work(name);
  }
  if (home.empty() || !ChangeDir(home)) ChangeDir("..");
}

void BuildCatalogue() {
  MotiveList = std::make_shared<TList<TMotives>>();
  uint16_t n = 0;
  WalkPictureFolder([&n](const std::string& name) {
    if (n >= kMaxMotives) return;
    TMotivesRef previous = Motive;
    Motive = std::make_shared<TMotives>();
    TMotives::AddMotiv(n, name);
    if (!Motive->Motiv || !Motive->Mirror) {
      // No loader reads it: it stays out, so the IDs have no gaps and every
      // record has both images.
      Motive = previous;
      return;
    }
    MotiveList->push_back(Motive);
    ++n;
  });
  MotiveCount = n;
}

namespace {

// Alpha of reflection row y of H: 80 * (1 - y / H), every step in single
// precision, truncated.
int FadeAlpha(int y, int height) {
  const float part = static_cast<float>(y) / static_cast<float>(height);
  const float rest = 1.0f - part;
  const float alpha = 80.0f * rest;
  return static_cast<int>(alpha);
}

// Fills the strip with the bottom rows of the image as the current drawing
// state puts them on the cleared back buffer. Only the strip's rows are
// drawn, and a strip larger than the back buffer is done block by block, so
// the grab never reaches outside the back buffer. Leaves it cleared.
void GrabBottomRows(const TImage& image, const TImage& strip) {
  const int h = ImageHeight(image);
  const int sw = ImageWidth(strip), sh = ImageHeight(strip);
  if (sw <= kBackBufferWidth && sh <= kBackBufferHeight) {
    Clear();
    DrawImage(image, 0, static_cast<float>(sh - h));
    GrabImage(strip, 0, 0);
    Clear();
    return;
  }
  TPixmap dst = LockImage(strip);
  for (int by = 0; dst && by < sh; by += kBackBufferHeight) {
    for (int bx = 0; bx < sw; bx += kBackBufferWidth) {
      const int bw = std::min(kBackBufferWidth, sw - bx), bh = std::min(kBackBufferHeight, sh - by);
      TImage block = CreateImage(bw, bh, 1, strip->flags);
      if (!block) continue;
      Clear();
      DrawImage(image, static_cast<float>(-bx), static_cast<float>(sh - h - by));
      GrabImage(block, 0, 0);
      TPixmap src = LockImage(block);
      if (!src) continue;
      for (int y = 0; y < bh; ++y) {
        std::memcpy(dst->Row(by + y) + static_cast<size_t>(bx) * 4, src->Row(y), static_cast<size_t>(bw) * 4);
      }
      UnlockImage(block);
    }
  }
  if (dst) UnlockImage(strip);
  Clear();
}

}  // namespace

TImage MakeMirror(const TImage& image) {
  if (!image) return nullptr;
  const int w = ImageWidth(image), h = ImageHeight(image);
  if (w <= 0 || h <= 0) return nullptr;

  TImage source = image;
  int rows = h;
  if (h > 100) {
    rows = h / 7;
    source = CreateImage(w, rows, 1, AUTO_IMAGE_FLAGS);
    if (!source) return nullptr;
    GrabBottomRows(image, source);
  }
  TPixmap pixels = LockImage(source);
  if (!pixels) return nullptr;
  // An image's pixels are RGBA already; the flip alone makes the new pixmap.
  TPixmap flipped = YFlipPixmap(pixels->format == PF_RGBA8888 ? pixels : ConvertPixmap(pixels, PF_RGBA8888));
  UnlockImage(source);
  if (!flipped) return nullptr;

  // The new alpha of every pixel, straight on its RGBA bytes; colours stay.
  if (flipped->format != PF_RGBA8888 || flipped->width != w || flipped->height != rows) return nullptr;
  static_assert(std::endian::native == std::endian::little, "RGBA bytes read as words 0xAABBGGRR");
  for (int y = 0; y < rows; ++y) {
    const uint32_t alpha = static_cast<uint32_t>(FadeAlpha(y, rows)) << 24;
    uint8_t* row = flipped->Row(y);
    // Whole RGBA words, branch-free, so the loop vectorises.
    for (int x = 0; x < w; ++x) {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      v = (v >> 24) != 0 ? (v & 0x00FFFFFFu) | alpha : v;
      std::memcpy(row + 4 * x, &v, 4);
    }
  }
  return LoadImageFromPixmap(flipped, AUTO_IMAGE_FLAGS);
}
