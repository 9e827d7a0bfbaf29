// The frame helpers every screen shares: input sampling, wheel movement, the
// frame clock with its frame-rate display, and playing sounds.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core_fixtures.h"
#include "game/frame.h"
#include "game/startup.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

namespace hl = platform::headless;

namespace {

const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetToStartValues();
    hl::Install();
    platform::StartPlatform();
    ASSERT_TRUE(platform::OpenWindow(800, 600, true, 60));
    core_test::StandingState();
    FontBig = platform::LoadImageFont(kFontFile, 30, true);
    FontSmall = platform::LoadImageFont(kFontFile, 20, true);
    ASSERT_TRUE(FontBig && FontSmall);
    platform::SetImageFont(FontBig);
  }

  // The bottom-left corner where the frame rate stands.
  static std::vector<uint32_t> Corner() {
    std::vector<uint32_t> px;
    for (int y = 575; y < 600; ++y)
      for (int x = 0; x < 80; ++x) px.push_back(platform::BackBufferPixel(x, y));
    return px;
  }
  // The corner as it looks with text drawn in FontSmall at (5, 582).
  static std::vector<uint32_t> CornerWith(const std::string& text) {
    platform::Clear();
    platform::SetImageFont(FontSmall);
    platform::DrawText(text, 5, 582);
    platform::SetImageFont(FontBig);
    std::vector<uint32_t> px = Corner();
    platform::Clear();
    return px;
  }
};

}  // namespace

TEST_F(Frame, ReadInputSamplesClicksWheelAndPosition) {
  hl::Click(120, 340);
  hl::Push(hl::WheelEv(3));
  ReadInput();
  EXPECT_EQ(MHit, 1);
  EXPECT_EQ(MZSpeed, 3);
  EXPECT_EQ(MX, 120);
  EXPECT_EQ(MY, 340);

  // Two clicks in one frame are two hits; the next sample starts from 0.
  hl::Click(130, 350);
  hl::Click(130, 350);
  hl::Push(hl::WheelEv(-5));
  ReadInput();
  EXPECT_EQ(MHit, 2);
  EXPECT_EQ(MZSpeed, -5);
  ReadInput();
  EXPECT_EQ(MHit, 0);
  EXPECT_EQ(MZSpeed, 0);
  EXPECT_EQ(MX, 130);

  // 256 clicks read as 0 (the low 8 bits).
  for (int i = 0; i < 256; ++i) hl::Click(1, 1);
  ReadInput();
  EXPECT_EQ(MHit, 0);
  hl::Click(1, 1);
  ReadInput();
  EXPECT_EQ(MHit, 1);
}

TEST_F(Frame, WheelDeltaIsTheMovementSinceTheLastCall) {
  EXPECT_EQ(WheelDelta(4), 4);
  EXPECT_EQ(WheelDelta(4), 0);
  EXPECT_EQ(WheelDelta(1), -3);
  EXPECT_EQ(MZOld, 1);
  // A 32-bit difference wraps around.
  MZOld = -1;
  EXPECT_EQ(WheelDelta(INT_MAX), INT_MIN);

  // Losing and regaining the focus resets the wheel: the old position
  // comes back as movement the other way.
  MZOld = 0;
  hl::Push(hl::WheelEv(6));
  ReadInput();
  EXPECT_EQ(MZSpeed, 6);
  hl::Push(hl::FocusLostEv());
  hl::Push(hl::FocusGainedEv());
  ReadInput();
  EXPECT_EQ(MZSpeed, -6);
}

TEST_F(Frame, FrameRateShowsZeroFirstThenSixtyEightAtFifteenMs) {
  const std::vector<uint32_t> zero = CornerWith("0"), sixtyEight = CornerWith("68");
  hl::SetNow(1000);
  NowMs = 1000;  // as start-up leaves it
  hl::PressKey(platform::KEY_F);
  platform::Clear();
  CountFPS();
  EXPECT_EQ(NowMs, 1000);
  EXPECT_EQ(ShowFPS, 1);
  EXPECT_EQ(FPS, 0);
  EXPECT_EQ(Corner(), zero);
  EXPECT_NE(zero, CornerWith(""));

  // 17 frames in a window of 255 ms, times 4.
  for (int frame = 1; frame <= 17; ++frame) {
    hl::Advance(15);
    platform::Clear();
    CountFPS();
    EXPECT_EQ(FPS, frame < 17 ? 0 : 68) << frame;
  }
  EXPECT_EQ(NowMs, 1255);
  EXPECT_EQ(FPSTime, 1505);
  EXPECT_EQ(Corner(), sixtyEight);
  EXPECT_EQ(platform::GetImageFont(), FontBig);

  // The sample window keeps running at 68.
  for (int frame = 0; frame < 17; ++frame) {
    hl::Advance(15);
    CountFPS();
  }
  EXPECT_EQ(FPS, 68);
}

// A sample is taken by the first frame whose clock lies more than 250 ms
// after the previous one; a frame exactly on the window's end still counts
// in the old window.
TEST_F(Frame, FrameRateSamplesTheFirstFrameBeyondTheWindow) {
  struct Case {
    int period;        // ms between frames
    int sampleFrame;   // the frame (0 = the first) that takes the second sample
  } cases[] = {{10, 26}, {15, 17}, {25, 11}, {125, 3}, {249, 2}, {250, 2}, {251, 1}};
  int start = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    start += 10000;
    hl::SetNow(start);
    FPSTime = 0;
    FPSFrames = 0;
    FPS = 0;
    CountFPS();
    ASSERT_EQ(FPSTime, start + 250);
    for (int frame = 1; frame <= c.sampleFrame; ++frame) {
      hl::Advance(c.period);
      CountFPS();
      if (frame < c.sampleFrame) {
        ASSERT_EQ(FPSTime, start + 250) << frame;
      }
    }
    // Every frame of the old window counts, the one on its end included.
    EXPECT_EQ(FPS, 4 * c.sampleFrame);
    EXPECT_EQ(FPSTime, start + c.sampleFrame * c.period + 250);
    EXPECT_EQ(FPSFrames, 1) << "the sampling frame counts in the new window";
  }
}

TEST_F(Frame, FTwiceInOneFrameTogglesOnce) {
  hl::PressKey(platform::KEY_F);
  hl::PressKey(platform::KEY_F);
  CountFPS();
  EXPECT_EQ(ShowFPS, 1);
  CountFPS();
  EXPECT_EQ(ShowFPS, 1);
  hl::PressKey(platform::KEY_F);
  CountFPS();
  EXPECT_EQ(ShowFPS, 0);
}

TEST_F(Frame, DisplayOffChangesNoDrawingState) {
  const auto other = platform::LoadImageFont(kFontFile, 12, false);
  platform::SetImageFont(other);
  platform::SetColor(10, 20, 30);
  platform::SetAlpha(0.5);
  platform::SetBlend(platform::LIGHTBLEND);
  platform::SetScale(2, -1);
  platform::Clear();
  hl::Advance(500);
  CountFPS();
  EXPECT_EQ(platform::GetImageFont(), other);
  EXPECT_EQ(platform::GetColor(), (platform::Rgb{10, 20, 30}));
  EXPECT_EQ(platform::GetAlpha8(), 127);
  EXPECT_EQ(platform::GetBlend(), platform::LIGHTBLEND);
  EXPECT_EQ(platform::GetScaleX(), 2.0f);
  EXPECT_EQ(platform::GetScaleY(), -1.0f);
  for (int y = 0; y < 600; y += 5)
    for (int x = 0; x < 800; x += 5) ASSERT_EQ(platform::BackBufferPixel(x, y), 0x323232u);
  EXPECT_EQ(NowMs, 500);
}

TEST_F(Frame, PlaySfxPlaysOnlyLoadedSounds) {
  PlaySfx(nullptr);
  EXPECT_TRUE(hl::Sounds().empty());
  auto sound = std::make_shared<platform::Sound>();
  sound->channels = 1;
  sound->rate = 44100;
  sound->samples.assign(32, 0);
  sound->source = "incbin::Sounds\\Mouse_click.ogg";
  hl::SetNow(70);
  PlaySfx(sound);
  PlaySfx(sound);  // plays overlap: every call is a new voice
  ASSERT_EQ(hl::Sounds().size(), 2u);
  EXPECT_EQ(hl::Sounds()[0].source, "incbin::Sounds\\Mouse_click.ogg");
  EXPECT_EQ(hl::Sounds()[0].time, 70);
}
