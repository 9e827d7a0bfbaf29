// Fixtures shared by the start-up, frame and board tests: hand-made pictures,
// the standing drawing state and a board built the way the selection does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "game/board.h"
#include "game/select.h"
#include "platform/platform.h"

namespace core_test {

// A picture with the pixels argb(x, y) (0xAARRGGBB), loaded masked only as
// the catalogue loads its pictures.
inline platform::TImage MakePicture(int w, int h, const std::function<uint32_t(int, int)>& argb) {
  auto pm = std::make_shared<platform::Pixmap>();
  pm->width = w;
  pm->height = h;
  pm->format = platform::PF_RGBA8888;
  pm->pixels.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = argb(x, y);
      uint8_t* d = pm->Row(y) + x * 4;
      d[0] = static_cast<uint8_t>(p >> 16);
      d[1] = static_cast<uint8_t>(p >> 8);
      d[2] = static_cast<uint8_t>(p);
      d[3] = static_cast<uint8_t>(p >> 24);
    }
  }
  auto img = std::make_shared<platform::Image>();
  img->width = w;
  img->height = h;
  img->flags = platform::MASKEDIMAGE;
  img->frames.push_back(pm);
  return img;
}

// Every pixel of a 512x512 picture differs, so each tells where it came
// from: red and green are x and y modulo 256, blue carries the high bits.
inline uint32_t UniquePixel(int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>((x & 255) << 16 | (y & 255) << 8 | ((x >> 8) | (y >> 8) << 1));
}
inline int UniqueX(uint32_t rgb) { return static_cast<int>(((rgb >> 16) & 255) | ((rgb & 1) << 8)); }
inline int UniqueY(uint32_t rgb) { return static_cast<int>(((rgb >> 8) & 255) | (((rgb >> 1) & 1) << 8)); }

// Pixel (x, y) of an image's first frame as 0xAARRGGBB.
inline uint32_t ImagePixel(const platform::TImage& image, int x, int y) {
  const uint8_t* s = image->frames[0]->Row(y) + x * 4;
  return static_cast<uint32_t>(s[3]) << 24 | static_cast<uint32_t>(s[0]) << 16 | static_cast<uint32_t>(s[1]) << 8 | s[2];
}

// The drawing state that start-up leaves for every screen.
inline void StandingState() {
  platform::SetClearColor(50, 50, 50);
  platform::SetMaskColor(255, 0, 255);
  platform::SetColor(255, 255, 255);
  platform::SetAlpha(1);
  platform::SetBlend(platform::ALPHABLEND);
  platform::SetScale(1, 1);
}

// A new board of n x n cut from the picture by the selection's own
// construction, as the grid-size slider and a confirmation leave it.
inline void BuildTestBoard(int n, const platform::TImage& picture) {
  PiecesX = n;
  PiecesY = n;
  SelectedMotive = picture;
  BuildBoard();
}

}  // namespace core_test
