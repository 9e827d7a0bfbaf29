// A play screen on the headless backend without the title menu and the
// picture selection: a test picture whose pieces are told apart by colour,
// a board of any size, and play frames driven at exact clock values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/board_draw.h"
#include "game/board_mouse.h"
#include "game/embedded_assets.h"
#include "game/frame.h"
#include "game/select.h"
#include "game/side_panel.h"
#include "game/startup.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "scenario.h"

namespace boardtest {

namespace hl = platform::headless;
using scenario::B;
using scenario::G;
using scenario::R;

constexpr uint32_t kGrey = 0x323232;        // the clear colour (50, 50, 50)
constexpr uint32_t kCursorRgb = 0xF0F000;   // our test cursor: a yellow square

inline uint32_t Rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// The colour of the piece cut from cell (x, y) of the test picture.
inline uint32_t PieceColor(int x, int y) { return Rgb(10 + 7 * x, 10 + 7 * y, 100); }

inline platform::TImage SolidImage(int w, int h, uint32_t rgb, int flags = 0) {
  auto image = std::make_shared<platform::Image>();
  image->width = w;
  image->height = h;
  image->flags = flags;
  auto pm = std::make_shared<platform::Pixmap>();
  pm->width = w;
  pm->height = h;
  pm->format = platform::PF_RGBA8888;
  pm->pixels.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < pm->pixels.size(); i += 4) {
    pm->pixels[i] = static_cast<uint8_t>(rgb >> 16);
    pm->pixels[i + 1] = static_cast<uint8_t>(rgb >> 8);
    pm->pixels[i + 2] = static_cast<uint8_t>(rgb);
    pm->pixels[i + 3] = 255;
  }
  image->frames.push_back(pm);
  return image;
}

// A 512x512 picture in which every piece of an n x n cut is one flat colour.
inline platform::TImage TestPicture(int n) {
  const int size = 512 / n;
  platform::TImage image = SolidImage(512, 512, 0);
  platform::Pixmap& pm = *image->frames[0];
  for (int py = 0; py < 512; ++py) {
    for (int px = 0; px < 512; ++px) {
      const uint32_t c = PieceColor(px / size, py / size);
      uint8_t* p = pm.Row(py) + px * 4;
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
    }
  }
  return image;
}

inline platform::TSound TestSound(const std::string& name) {
  auto sound = std::make_shared<platform::Sound>();
  sound->channels = 1;
  sound->rate = 44100;
  sound->samples.assign(64, 0);
  sound->source = "test:" + name;
  return sound;
}

// The play screen's start-up, in short: window, drawing state, fonts from the
// embedded display font, our own cursor and sounds that the log can name.
inline void StartPlayScreen() {
  hl::Install();
  for (size_t i = 0; i < kEmbeddedAssetCount; ++i)
    platform::RegisterAsset(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
  platform::StartPlatform();
  platform::SetWindowTitle("Tessaro");
  ASSERT_TRUE(platform::OpenWindow(800, 600, true, 60));
  platform::SetMaskColor(255, 0, 255);
  FrameTimer = platform::CreateTimer(65);
  NowMs = platform::Millisecs();
  FontBig = platform::LoadImageFont("incbin::Fonts\\CONTF___.ttf", 30, true);
  FontSmall = platform::LoadImageFont("incbin::Fonts\\CONTF___.ttf", 20, true);
  CursorImg = SolidImage(20, 20, kCursorRgb, platform::MASKEDIMAGE);
  SndMove = TestSound("move");
  SndBell = TestSound("bell");
  SndClick = TestSound("click");
  SndShuffle = TestSound("shuffle");
  SndFanfare = TestSound("fanfare");
  platform::SetImageFont(FontBig);
  platform::SetClearColor(50, 50, 50);
  platform::SetBlend(platform::ALPHABLEND);
  platform::SetScale(1, 1);
}

// A board of grid size n cut from the test picture by the selection's own
// construction, unshuffled.
inline void MakeBoard(int n) {
  PiecesX = n;
  PiecesY = n;
  SelectedMotive = TestPicture(n);
  BuildBoard();
}

struct FrameOptions {
  bool sidePanel = false;  // run the real side panel between clock and mouse
};

// One play frame at the given clock, in the play screen's order (the wait is
// left out: the test sets the clock itself).
inline void PlayAt(int ms, FrameOptions options = {}) {
  hl::SetNow(ms);
  platform::Clear();
  ReadInput();
  DrawBoard();
  CountFPS();
  if (options.sidePanel) SidePanel();
  MouseBoard(0);
  platform::Present();
}

// Probe points. Pixel rows are exact at N = 12, where BoardY is whole; the
// columns start at half pixels, so probes along x stay well inside a piece.
inline int CellPy(int y) { return static_cast<int>(CellTop(y)); }
inline int CentreX(int x) { return static_cast<int>(CellLeft(x)) + PieceSize / 2; }
inline int CentreY(int y) { return static_cast<int>(CellTop(y)) + PieceSize / 2; }

inline uint32_t Shot(int x, int y) { return hl::LastFrame().Pixel(x, y); }

// Cell of the test picture whose colour a pixel shows (or -1, -1).
inline std::pair<int, int> PieceAt(uint32_t rgb) {
  if (B(rgb) != 100 || (R(rgb) - 10) % 7 || (G(rgb) - 10) % 7) return {-1, -1};
  return {(R(rgb) - 10) / 7, (G(rgb) - 10) / 7};
}

// Every id of the board exactly once, and every cell shows its id's image.
inline ::testing::AssertionResult BoardIntact() {
  std::vector<int> ids, solution;
  for (int x = 0; x < PiecesX; ++x) {
    for (int y = 0; y < PiecesY; ++y) {
      ids.push_back(CurrentID(x, y));
      solution.push_back(SolutionID(x, y));
    }
  }
  std::sort(ids.begin(), ids.end());
  std::sort(solution.begin(), solution.end());
  if (ids != solution) return ::testing::AssertionFailure() << "ids lost or doubled";
  for (int x = 0; x < PiecesX; ++x) {
    for (int y = 0; y < PiecesY; ++y) {
      bool found = false;
      for (int sx = 0; sx < PiecesX && !found; ++sx) {
        for (int sy = 0; sy < PiecesY && !found; ++sy) {
          if (SolutionID(sx, sy) != CurrentID(x, y)) continue;
          found = true;
          if (!PieceImg(x, y) || PieceImg(x, y)->frames[0]->pixels != OriginalImg(sx, sy)->frames[0]->pixels)
            return ::testing::AssertionFailure() << "cell " << x << "," << y << " shows another image";
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace boardtest

namespace boardtest {

struct PlacedText {
  std::string text;
  float x = 0;
  float y = 0;
};

// Left edge that centres a text of FontSmall on x.
inline float CentredOn(const std::string& text, int x) {
  platform::SetImageFont(FontSmall);
  const int w = platform::TextWidth(text);
  platform::SetImageFont(FontBig);
  return static_cast<float>(x - w / 2);
}
// Left edge that makes a text of FontSmall end at x.
inline float EndingAt(const std::string& text, int x) {
  platform::SetImageFont(FontSmall);
  const int w = platform::TextWidth(text);
  platform::SetImageFont(FontBig);
  return static_cast<float>(x - w);
}

// The block [x0, x1) x [y0, y1) of the last presented frame against the same
// texts drawn in FontSmall, white on the grey background, at the given places.
// Leaves the back buffer cleared.
inline ::testing::AssertionResult TextsMatch(int x0, int y0, int x1, int y1,
                                             const std::vector<PlacedText>& texts,
                                             uint32_t background = kGrey) {
  const hl::Frame& shot = hl::LastFrame();
  if (shot.pixels.empty()) return ::testing::AssertionFailure() << "no frame presented";
  platform::Clear();
  platform::SetColor(R(background), G(background), B(background));
  platform::DrawRect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                     static_cast<float>(y1 - y0));
  platform::SetColor(255, 255, 255);
  platform::SetImageFont(FontSmall);
  for (const PlacedText& t : texts) platform::DrawText(t.text, t.x, t.y);
  platform::SetImageFont(FontBig);
  int ink = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint32_t want = platform::BackBufferPixel(x, y);
      if (want != background) ++ink;
      if (shot.Pixel(x, y) != want)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex
                                             << shot.Pixel(x, y) << ", expected " << want;
    }
  }
  platform::Clear();
  if (ink == 0) return ::testing::AssertionFailure() << "the expected texts show nothing in the block";
  return ::testing::AssertionSuccess();
}

// The round status block below the preview; the play loop draws the panel
// grey (100, 100, 100) under it.
inline ::testing::AssertionResult StatusShows(const std::string& line1, uint16_t swaps,
                                              uint32_t background = kGrey) {
  const float x1 = line1 == "GEWONNEN" || line1 == "AUFGELÖST" ? 650.0f : 595.0f;
  return TextsMatch(590, 206, 800, 250,
                    {{line1, x1, 210}, {"Getauschte Teile: " + std::to_string(swaps), 595, 225}}, background);
}

}  // namespace boardtest
