// The play screen's frame: panel background and preview, the hint-level key,
// and the ways out (Esc, the close button).
#include <gtest/gtest.h>

#include "core_fixtures.h"
#include "game/board.h"
#include "game/embedded_assets.h"
#include "game/frame.h"
#include "game/select.h"
#include "game/startup.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "scenario.h"
#include "tests/support/start_values.h"

using namespace core_test;
namespace hl = platform::headless;

namespace {

constexpr uint32_t kPanel = 0x646464;  // (100, 100, 100)
constexpr uint32_t kGrey = 0x323232;   // (50, 50, 50)

// Quadrants red, green, blue, white; a transparent block at the picture's
// bottom-right corner and a half-transparent white block above it.
uint32_t PreviewPixel(int x, int y) {
  if (x >= 448 && y >= 448) return 0x00000000u;
  if (x >= 448 && y >= 384) return 0x80FFFFFFu;
  if (x < 256) return y < 256 ? 0xFFFF0000u : 0xFF0000FFu;
  return y < 256 ? 0xFF00FF00u : 0xFFFFFFFFu;
}

class PlayLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetToStartValues();
    hl::Install();
    platform::StartPlatform();
    ASSERT_TRUE(platform::OpenWindow(800, 600, true, 60));
    StandingState();
    hl::SetNow(1000);
    NowMs = 1000;
    FrameTimer = platform::CreateTimer(65);
    BuildTestBoard(12, MakePicture(512, 512, PreviewPixel));
    NewRound();
    // The cursor stays over the board, away from every probe.
    hl::MoveMouse(200, 200);
    hl::SetPresentLimit(500);
  }
};

// The play frame with a cursor and the small font, to see which of its
// steps draws over which and which reads whose input and clock.
class PlayFrameOrder : public PlayLoop {
 protected:
  void SetUp() override {
    PlayLoop::SetUp();
    for (size_t i = 0; i < kEmbeddedAssetCount; ++i)
      platform::RegisterAsset(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
    FontSmall = platform::LoadImageFont("incbin::Fonts\\CONTF___.ttf", 20, true);
    ASSERT_TRUE(FontSmall);
    CursorImg = MakePicture(20, 20, [](int, int) { return 0xFF000000u | kCursor; });
  }
  static constexpr uint32_t kCursor = 0xF0F000;

  static int CentreX(int x) { return static_cast<int>(CellLeft(x)) + 21; }
  static int CentreY(int y) { return static_cast<int>(CellTop(y)) + 21; }
};

}  // namespace

TEST_F(PlayLoop, PanelBackgroundAndPreview) {
  ASSERT_FALSE(PlayFrame());
  ASSERT_EQ(hl::PresentCount(), 1);
  const hl::Frame& f = hl::LastFrame();
  // The panel strip from x 590 to the right edge, down to the bottom.
  EXPECT_EQ(f.Pixel(589, 300), kGrey);
  for (int y : {0, 230, 470, 599}) {
    EXPECT_EQ(f.Pixel(590, y), kPanel) << y;
    EXPECT_EQ(f.Pixel(594, y), kPanel) << y;
    EXPECT_EQ(f.Pixel(799, y), kPanel) << y;
  }
  // The preview at (595, 5), 0.39 of 512: up to about (794.7, 204.7).
  EXPECT_EQ(f.Pixel(595, 5), 0xFF0000u);
  EXPECT_EQ(f.Pixel(594, 5), kPanel);
  EXPECT_EQ(f.Pixel(595, 4), kPanel);
  EXPECT_EQ(f.Pixel(694, 104), 0xFF0000u);  // texel (255.1, 255.1)
  EXPECT_EQ(f.Pixel(695, 104), 0x00FF00u);  // texel (257.7, 255.1)
  EXPECT_EQ(f.Pixel(694, 105), 0x0000FFu);
  EXPECT_EQ(f.Pixel(700, 140), 0xFFFFFFu);
  EXPECT_EQ(f.Pixel(794, 5), 0x00FF00u);
  EXPECT_EQ(f.Pixel(795, 5), kPanel);
  EXPECT_EQ(f.Pixel(600, 204), 0x0000FFu);
  EXPECT_EQ(f.Pixel(600, 205), kPanel);
  // Drawn with alpha blending: transparent parts show the panel's grey,
  // half-transparent ones mix with it.
  EXPECT_EQ(f.Pixel(790, 200), kPanel);
  const int mixed = (255 * 0x80 + 100 * (255 - 0x80) + 127) / 255;
  EXPECT_EQ(f.Pixel(790, 160), static_cast<uint32_t>(mixed << 16 | mixed << 8 | mixed));
  // Every frame ends in the standing drawing state.
  EXPECT_EQ(platform::GetScaleX(), 1.0f);
  EXPECT_EQ(platform::GetScaleY(), 1.0f);
  EXPECT_EQ(platform::GetColor(), (platform::Rgb{255, 255, 255}));
  EXPECT_EQ(platform::GetBlend(), platform::ALPHABLEND);
}

TEST_F(PlayLoop, FramesArePacedByTheFrameTimer) {
  for (int i = 0; i < 4; ++i) ASSERT_FALSE(PlayFrame());
  const auto& frames = hl::Frames();
  ASSERT_EQ(frames.size(), 4u);
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].time - frames[i - 1].time, 15);
  // The frame clock is sampled once per frame.
  EXPECT_EQ(NowMs, frames.back().time);
}

TEST_F(PlayLoop, TabStepsTheHintLevelOncePerFrame) {
  const int expected[] = {1, 2, 3, 0, 1};
  for (int level : expected) {
    hl::PressKey(platform::KEY_TAB);
    PlayFrame();
    EXPECT_EQ(Difficulty, level);
  }
  // Three hits within one frame: one step.
  hl::PressKey(platform::KEY_TAB);
  hl::PressKey(platform::KEY_TAB);
  hl::PressKey(platform::KEY_TAB);
  PlayFrame();
  EXPECT_EQ(Difficulty, 2);
  PlayFrame();
  EXPECT_EQ(Difficulty, 2);
}

TEST_F(PlayLoop, TabHitsWaitWhileTheRoundIsNotPlayed) {
  Difficulty = 1;
  for (uint8_t state : {1, 2}) {
    GameState = state;  // won or solved
    hl::PressKey(platform::KEY_TAB);
    PlayFrame();
    EXPECT_EQ(Difficulty, 1);
    EXPECT_EQ(GameState, state);
  }
  // The first frame that begins with GameState 0 counts the kept hits once.
  GameState = 0;
  PlayFrame();
  EXPECT_EQ(Difficulty, 2);
  PlayFrame();
  EXPECT_EQ(Difficulty, 2);
}

TEST_F(PlayLoop, EscEndsAfterTheFrameWasPresentedAndItsTickWaitedFor) {
  scenario::PressAfterFrame(2, platform::KEY_ESCAPE);
  const int code = scenario::RunUntilExit([] { ::PlayLoop(); });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(hl::PresentCount(), 3);
  // The wait of the last frame has reached the next tick.
  EXPECT_EQ(hl::Now(), hl::LastFrame().time + 15);
  EXPECT_EQ(platform::TimerTicks(FrameTimer), (hl::Now() - 1000) / 15);
}

TEST_F(PlayLoop, CloseRequestEndsTheProgram) {
  hl::AtFrame(1, hl::CloseEv());
  EXPECT_EQ(scenario::RunUntilExit([] { ::PlayLoop(); }), 0);
  EXPECT_EQ(hl::PresentCount(), 2);
  EXPECT_EQ(hl::Now(), hl::LastFrame().time + 15);
}

TEST_F(PlayLoop, EscIsQueriedBeforeTheCloseRequest) {
  hl::AtFrame(0, hl::CloseEv());
  scenario::PressAfterFrame(0, platform::KEY_ESCAPE);
  EXPECT_EQ(scenario::RunUntilExit([] { ::PlayLoop(); }), 0);
  EXPECT_EQ(hl::PresentCount(), 1);
  // Esc ended it, so the close request was never queried.
  EXPECT_TRUE(platform::CloseRequested());
  EXPECT_EQ(platform::KeyHit(platform::KEY_ESCAPE), 0);
}

TEST_F(PlayLoop, WithoutEscOrCloseTheLoopGoesOn) {
  hl::AtFrame(3, hl::KeyDownEv('Q'));
  hl::SetPresentLimit(6);
  EXPECT_EQ(scenario::RunUntilExit([] { ::PlayLoop(); }), -1);  // the test's safety stop
  EXPECT_EQ(hl::PresentCount(), 6);
}

TEST_F(PlayLoop, EscEndsEvenWhileAPieceIsHeldOrFlying) {
  Picked = 1;
  PickX = 2;
  PickY = 3;
  PickID = CurrentID(2, 3);
  PickImg = PieceImg(2, 3);
  scenario::PressAfterFrame(0, platform::KEY_ESCAPE);
  EXPECT_EQ(scenario::RunUntilExit([] { ::PlayLoop(); }), 0);
  EXPECT_EQ(hl::PresentCount(), 1);

  hl::Reset();
  hl::SetNow(2000);
  NowMs = 2000;
  Picked = 0;
  SwapState = 2;
  SwapEnd = 2360;
  DropX = 5;
  DropY = 5;
  scenario::PressAfterFrame(1, platform::KEY_ESCAPE);
  EXPECT_EQ(scenario::RunUntilExit([] { ::PlayLoop(); }), 0);
  EXPECT_EQ(hl::PresentCount(), 2);
}

// The input is sampled before the board is drawn: the light follows the
// mouse of the same frame.
TEST_F(PlayFrameOrder, TheHoverLightFollowsThisFramesMouse) {
  PieceImg(1, 1) = MakePicture(42, 42, [](int, int) { return 0xFF204060u; });
  PieceImg(5, 2) = MakePicture(42, 42, [](int, int) { return 0xFF604020u; });
  const uint32_t plainA = 0x204060, litA = 0x537393;  // + 0.2 of white, light blended
  const uint32_t plainB = 0x604020, litB = 0x937353;
  // Probes at the cells' top-left corners, away from the cursor at the centre.
  const auto corner = [](const hl::Frame& f, int x, int y) {
    return f.Pixel(static_cast<int>(CellLeft(x)) + 2, static_cast<int>(CellTop(y)) + 2);
  };
  const auto a = [&](const hl::Frame& f) { return corner(f, 1, 1); };
  const auto b = [&](const hl::Frame& f) { return corner(f, 5, 2); };
  const std::pair<int, int> mouse[] = {{1, 1}, {5, 2}, {1, 1}};
  for (const auto& [x, y] : mouse) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    hl::MoveMouse(CentreX(x), CentreY(y));
    ASSERT_FALSE(PlayFrame());
    EXPECT_EQ(a(hl::LastFrame()), x == 1 ? litA : plainA);
    EXPECT_EQ(b(hl::LastFrame()), x == 5 ? litB : plainB);
  }
}

// The frame clock and the frame rate come before the side panel and the
// board mouse: the cursor covers the frame rate.
TEST_F(PlayFrameOrder, TheCursorLiesOverTheFrameRate) {
  hl::PressKey(platform::KEY_F);
  hl::MoveMouse(2, 579);
  ASSERT_FALSE(PlayFrame());
  ASSERT_EQ(ShowFPS, 1);
  const hl::Frame& covered = hl::LastFrame();
  for (int y = 579; y < 599; ++y)
    for (int x = 2; x < 22; ++x) ASSERT_EQ(covered.Pixel(x, y), kCursor) << x << "," << y;

  // With the cursor away the frame rate shows in that block.
  hl::MoveMouse(200, 200);
  ASSERT_FALSE(PlayFrame());
  int ink = 0;
  for (int y = 579; y < 599; ++y)
    for (int x = 2; x < 22; ++x) ink += hl::LastFrame().Pixel(x, y) != kGrey;
  EXPECT_GT(ink, 10);
}

// The board mouse acts on this frame's clock: after a frame that took long,
// the flight still lasts 360 ms from the drop frame.
TEST_F(PlayFrameOrder, TheBoardMouseReadsThisFramesClock) {
  Difficulty = 3;  // every piece moves
  hl::Click(CentreX(1), CentreY(1));
  ASSERT_FALSE(PlayFrame());
  ASSERT_EQ(Picked, 1);
  hl::Advance(100);
  hl::Click(CentreX(2), CentreY(1));
  ASSERT_FALSE(PlayFrame());
  ASSERT_EQ(SwapState, 2);
  const int drop = hl::LastFrame().time;
  EXPECT_EQ(SwapEnd, drop + 360);
  // In the air while the frame clock is at most the end, landed in the
  // first frame after it.
  hl::MoveMouse(700, 580);
  for (int frame = 0; frame < 40; ++frame) {
    ASSERT_FALSE(PlayFrame());
    const int now = hl::LastFrame().time;
    ASSERT_EQ(NowMs, now);
    if (now <= drop + 360) {
      ASSERT_EQ(SwapState, 2) << now - drop;
    } else {
      EXPECT_EQ(SwapState, 0) << now - drop;
      EXPECT_EQ(SwapCount, 1);
      return;
    }
  }
  ADD_FAILURE() << "the flight never landed";
}

// While neither the picture nor the drawing state changes, the panel's plate
// and preview are copied from the frame before. Every frame must equal the
// one drawn directly, whatever was drawn over the panel in between.
class PanelPlateCopy : public PlayLoop {
 protected:
  // What the frame draws over the panel after the plate, as the side panel does.
  static void Over(int step) {
    platform::SetColor(200, 0, 0);
    platform::DrawRect(static_cast<float>(600 + 20 * (step % 5)), static_cast<float>(40 + 60 * (step % 7)), 30, 12);
    platform::SetColor(255, 255, 255);
  }
  // Half on the panel, drawn before the plate.
  static void Under() {
    platform::SetColor(0, 200, 0);
    platform::DrawRect(580, 300, 100, 50);
    platform::SetColor(255, 255, 255);
  }
  static std::vector<uint32_t> Kept(int step, bool under = false) {
    platform::Clear();
    if (under) Under();
    DrawPanelPlate();
    Over(step);
    platform::Present();
    return hl::LastFrame().pixels;
  }
  static std::vector<uint32_t> Direct(int step, bool under = false) {
    platform::Clear();
    if (under) Under();
    platform::SetColor(100, 100, 100);
    platform::DrawRect(590, 0, 210, 600);
    platform::SetColor(255, 255, 255);
    platform::SetScale(PreviewScale.x, PreviewScale.y);
    platform::DrawImage(SelectedMotive, 595, 5);
    platform::SetScale(1, 1);
    Over(step);
    platform::Present();
    return hl::LastFrame().pixels;
  }
};

struct PanelChange {
  const char* name;
  void (*apply)();
  bool shows;
};

const PanelChange kPanelChanges[] = {
    {"nothing", [] {}, false},
    {"another picture", [] { SelectedMotive = MakePicture(512, 512, [](int x, int y) { return PreviewPixel(y, x); }); },
     true},
    {"another clear colour", [] { platform::SetClearColor(10, 60, 90); }, true},
    {"another preview scale", [] { PreviewScale = {0.5f, 0.3f}; }, true},
    {"half alpha", [] { platform::SetAlpha(0.5); }, true},
    {"full alpha and no picture",
     [] {
       platform::SetAlpha(1);
       SelectedMotive = nullptr;
     },
     true},
};

TEST_F(PanelPlateCopy, EveryFrameEqualsThePanelDrawnDirectly) {
  int step = 0;
  for (const PanelChange& change : kPanelChanges) {
    SCOPED_TRACE(change.name);
    const std::vector<uint32_t> before = Kept(step++);
    Kept(step++);  // the copy is of this state now
    change.apply();
    const std::vector<uint32_t> first = Kept(step);
    if (change.shows) {
      EXPECT_NE(first, before) << "the change shows";
    }
    EXPECT_EQ(first, Direct(step)) << "first frame after the change";
    ++step;
    for (int i = 0; i < 3; ++i, ++step) EXPECT_EQ(Kept(step), Direct(step)) << "frame " << i << " after it";
  }
}

TEST_F(PanelPlateCopy, WhatIsDrawnThereBeforeThePlateIsCoveredAsDirectly) {
  Kept(0);
  Kept(1);
  for (int step = 2; step < 5; ++step) EXPECT_EQ(Kept(step, true), Direct(step, true)) << step;
  EXPECT_EQ(Kept(5), Direct(5)) << "and after it";
}
