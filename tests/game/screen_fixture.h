// Shared set-up for the screen scenarios: a headless 800x600 window in the
// standing drawing state, plain one-colour stand-ins for the button images
// and the cursor (so probes read exact colours), named stand-in sounds for
// the sound log, the real display font, and a catalogue of one-colour
// pictures made here.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/embedded_assets.h"
#include "game/frame.h"
#include "game/motives.h"
#include "game/select.h"
#include "game/startup.h"
#include "scenario.h"
#include "tests/support/start_values.h"

namespace screens {

using namespace platform;
namespace hl = platform::headless;
using scenario::B;
using scenario::ClickAfterFrame;
using scenario::G;
using scenario::MoveAfterFrame;
using scenario::PressAfterFrame;
using scenario::R;
using scenario::RunUntilExit;

constexpr uint32_t kBackground = 0x323232;  // the clear colour (50, 50, 50)

// Stand-in colours of the shared images.
constexpr Rgb kPlate{120, 120, 120};
constexpr Rgb kArrowL{0, 90, 160};
constexpr Rgb kArrowR{160, 90, 0};
constexpr Rgb kArrowMirror{90, 0, 90};
constexpr Rgb kCursor{255, 255, 0};

inline uint32_t Pack(Rgb c) { return (static_cast<uint32_t>(c.r) << 16) | (c.g << 8) | c.b; }

// An opaque one-colour image, unfiltered, built straight from its pixels.
inline TImage SolidImage(int w, int h, Rgb c, int alpha = 255) {
  auto pm = std::make_shared<Pixmap>();
  pm->width = w;
  pm->height = h;
  pm->format = PF_RGBA8888;
  pm->pixels.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < pm->pixels.size(); i += 4) {
    pm->pixels[i] = static_cast<uint8_t>(c.r);
    pm->pixels[i + 1] = static_cast<uint8_t>(c.g);
    pm->pixels[i + 2] = static_cast<uint8_t>(c.b);
    pm->pixels[i + 3] = static_cast<uint8_t>(alpha);
  }
  auto image = std::make_shared<Image>();
  image->width = w;
  image->height = h;
  image->flags = DYNAMICIMAGE;
  image->frames.push_back(pm);
  return image;
}

// A silent sound under the name the game's sound would have, for the log.
inline TSound NamedSound(const std::string& name) {
  auto s = std::make_shared<Sound>();
  s->channels = 1;
  s->rate = 44100;
  s->samples.assign(64, 0);
  s->source = "incbin::Sounds\\" + name;
  return s;
}

// Result of one light-blended pass of a colour component at alpha a.
inline int Light(int d, int s, double alpha) {
  const int a = static_cast<int>(alpha * 255);
  return std::min(255, d + s * a / 255);
}

// Alpha blend of s over d at alpha a, as the renderer rounds it.
inline int Blend(int s, int d, double alpha) {
  const int a = static_cast<int>(alpha * 255);
  return (s * a + d * (255 - a) + 127) / 255;
}

inline bool Near(uint32_t px, Rgb c, int tolerance = 2) {
  return std::abs(R(px) - c.r) <= tolerance && std::abs(G(px) - c.g) <= tolerance &&
         std::abs(B(px) - c.b) <= tolerance;
}

// Picture colours of the test catalogue, by ID.
// The selection's caption as the screen draws it: its faint reflection
// under the upright text, both centred on x 400, in the big font.
inline void DrawSelectionCaption(const std::string& text) {
  SetImageFont(FontBig);
  const float x = static_cast<float>(400 - TextWidth(text) / 2);
  SetScale(1, -0.8f);
  SetAlpha(0.2);
  DrawText(text, x, 580);
  SetScale(1, 1);
  SetAlpha(1);
  DrawText(text, x, 535);
}

inline Rgb PictureColour(int id) {
  static const Rgb kColours[] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}, {0, 200, 200}, {200, 0, 200}};
  return kColours[id % 6];
}
inline Rgb MirrorColour(int id) {
  const Rgb c = PictureColour(id);
  return {c.r / 2 + 20, c.g / 2 + 20, c.b / 2 + 20};
}

// Forwards to the headless backend, and pushes the queued events the moment
// the next sound starts: input that arrives while a frame is being drawn.
class MidFrameBackend final : public backend::Backend {
 public:
  explicit MidFrameBackend(backend::Backend& headless) : inner(headless) {}
  backend::Backend& inner;
  std::vector<backend::Event> onNextSound;

  bool OpenWindow(const std::string& t, int w, int h, bool win) override { return inner.OpenWindow(t, w, h, win); }
  void HideCursor() override { inner.HideCursor(); }
  void Present(const uint32_t* px, int w, int h) override { inner.Present(px, w, h); }
  bool PollEvent(backend::Event& e) override { return inner.PollEvent(e); }
  void WaitEvent(int deadline) override { inner.WaitEvent(deadline); }
  int Millis() override { return inner.Millis(); }
  void StartAudio() override { inner.StartAudio(); }
  void SoundStarted(const std::string& source) override {
    inner.SoundStarted(source);
    for (const auto& e : onNextSound) hl::Push(e);
    onNextSound.clear();
  }
  void Shutdown() override { inner.Shutdown(); }
  [[noreturn]] void Exit(int code) override {
    inner.Exit(code);
    std::abort();
  }
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetToStartValues();
    hl::Install();
    hl::SetNow(1000);
    StartPlatform();
    SetWindowTitle("Tessaro");
    ASSERT_TRUE(OpenWindow(800, 600, true, 60));
    HideMouse();
    for (size_t i = 0; i < kEmbeddedAssetCount; ++i)
      RegisterAsset(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
    // The start-up's grid of 12.
    PiecesY = PiecesX;
    PieceSize = static_cast<uint16_t>(512 / PiecesX);
    PieceCount = static_cast<uint16_t>(PiecesX * PiecesY);
    NowMs = Millisecs();
    FrameTimer = CreateTimer(65);
    SetMaskColor(255, 0, 255);
    ButtonImg = SolidImage(200, 100, kPlate);
    CursorImg = SolidImage(4, 4, kCursor);
    ButtonLImg = SolidImage(120, 50, kArrowL);
    ButtonRImg = SolidImage(120, 50, kArrowR);
    ButtonLMirror = SolidImage(120, 50, kArrowMirror);
    ButtonRMirror = SolidImage(120, 50, kArrowMirror);
    SndMove = NamedSound("paper small movement.ogg");
    SndBell = NamedSound("Bell small jingle.ogg");
    SndClick = NamedSound("Mouse_click.ogg");
    SndShuffle = NamedSound("papper taidying.ogg");
    SndFanfare = NamedSound("trumpets fanfar.ogg");
    FontBig = LoadImageFont("incbin::Fonts\\CONTF___.ttf", 30, true);
    FontSmall = LoadImageFont("incbin::Fonts\\CONTF___.ttf", 20, true);
    SetImageFont(FontBig);
    SeedRnd(1234);
    SetClearColor(50, 50, 50);
    SetBlend(ALPHABLEND);
    Clear();
    // Park the pointer where no screen has a zone.
    hl::Push(hl::MoveEv(790, 590));
    hl::SetPresentLimit(3000);
  }

  void TearDown() override { hl::SetFrameHook(nullptr); }

  // Starts the next case of a table: fresh script, log and present count,
  // with the clock moving on (timers never see it run backwards).
  static void NewCase(int framesKept = 8) {
    const int t = hl::Now() + 10000;
    hl::Reset();
    hl::SetNow(t);
    hl::SetFramesKept(framesKept);
    hl::SetPresentLimit(3000);
    FrameTimer = CreateTimer(65);
    NowMs = Millisecs();
    hl::Push(hl::MoveEv(790, 590));
  }

  // n one-colour 512x512 pictures with 512x73 reflections, IDs 0..n-1.
  static void MakeCatalogue(int n) {
    MotiveList = std::make_shared<TList<TMotives>>();
    for (int id = 0; id < n; ++id) {
      auto m = std::make_shared<TMotives>();
      m->ID = static_cast<uint16_t>(id);
      m->Filename = "pic" + std::to_string(id) + ".jpg";
      m->Motiv = SolidImage(512, 512, PictureColour(id));
      m->Mirror = SolidImage(512, 73, MirrorColour(id));
      m->Motivwidth = m->Motivheight = 512;
      m->widthfaktor = m->heightfaktor = 1;
      MotiveList->push_back(m);
      Motive = m;
    }
    MotiveCount = static_cast<uint16_t>(n);
  }

  static int CountSounds(const std::string& suffix, int fromFrame = 0) {
    int n = 0;
    for (const auto& s : hl::Sounds())
      if (s.frame >= fromFrame && s.source.size() >= suffix.size() &&
          s.source.compare(s.source.size() - suffix.size(), suffix.size(), suffix) == 0)
        ++n;
    return n;
  }

  // The kept frame with this present index (fails the test when missing).
  static const hl::Frame& FrameAt(int index) {
    for (const auto& f : hl::Frames())
      if (f.index == index) return f;
    ADD_FAILURE() << "frame " << index << " not kept";
    static hl::Frame empty{0, 0, std::vector<uint32_t>(800 * 600, 0)};
    return empty;
  }
};

}  // namespace screens
