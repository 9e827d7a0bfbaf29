// The headless backend itself: frames, sounds, windows, limits, the program end.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

using namespace platform;
namespace hl = platform::headless;

using Headless = support::StartValuesTest;

TEST_F(Headless, KeepsTheLatestFramesAndCountsEveryPresent) {
  hl::Install();
  StartPlatform();
  ASSERT_TRUE(OpenWindow(800, 600, true, 60));
  hl::SetFramesKept(3);
  hl::SetMsPerPresent(4);
  // Five presents with room for three leave frames 2, 3 and 4, and each frame carries its index as
  // its red value.
  for (int i = 0; i < 5; ++i) {
    SetClearColor(i, 0, 0);
    Clear();
    Present();
  }
  EXPECT_EQ(hl::PresentCount(), 5);
  ASSERT_EQ(hl::Frames().size(), 3u);
  EXPECT_EQ(hl::Frames()[0].index, 2);
  // A frame is stamped before its own step is added: frame 2 follows two steps of 4 ms and reads
  // 8, while the clock ends at 5 * 4 = 20.
  EXPECT_EQ(hl::Frames()[0].time, 8);
  EXPECT_EQ(hl::Frames()[0].Pixel(0, 0), 2u << 16);
  EXPECT_EQ(hl::LastFrame().Pixel(799, 599), 4u << 16);
  EXPECT_EQ(Millisecs(), 20);
}

TEST_F(Headless, FrameHookAndPresentLimitStopAScreen) {
  hl::Install();
  std::vector<int> seen;
  // The key is pushed during the second Present, so the loop can see it once frames is 2.
  hl::SetFrameHook([&](int frame) {
    seen.push_back(frame);
    if (frame == 1) hl::Push(hl::KeyDownEv(KEY_ESCAPE));
  });
  hl::SetPresentLimit(4);
  int code = 0;
  int frames = 0;
  try {
    for (;;) {
      Present();
      ++frames;
      if (frames == 2) {
        EXPECT_EQ(KeyHit(KEY_ESCAPE), 1);
      }
    }
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, -1);
  // The fourth Present still runs the hook with frame 3 but then throws, so the counter after it
  // stays at 3.
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(Headless, LogsWindowsPointerAndSounds) {
  hl::Install();
  StartPlatform();
  SetWindowTitle("Tessaro");
  ASSERT_TRUE(OpenWindow(480, 320, true, 60));
  EXPECT_FALSE(hl::MouseHidden());
  Present();
  ASSERT_TRUE(OpenWindow(800, 600, true, 60));
  HideMouse();
  EXPECT_TRUE(hl::MouseHidden());
  ASSERT_EQ(hl::Windows().size(), 2u);
  EXPECT_EQ(hl::Windows()[0].width, 480);
  EXPECT_EQ(hl::Windows()[0].height, 320);
  EXPECT_EQ(hl::Windows()[1].title, "Tessaro");
  // One Present lies between the two OpenWindow calls.
  EXPECT_EQ(hl::Windows()[1].atPresent, 1);

  hl::Advance(30);
  // The sounds are reported straight to the backend, so no audio file has to be loaded.
  backend::Current().SoundStarted("incbin::Sounds\\Mouse_click.ogg");
  backend::Current().SoundStarted("incbin::Sounds\\Bell small jingle.ogg");
  backend::Current().SoundStarted("incbin::Sounds\\Mouse_click.ogg");
  ASSERT_EQ(hl::Sounds().size(), 3u);
  EXPECT_EQ(hl::Sounds()[0].time, 30);
  EXPECT_EQ(hl::Sounds()[0].frame, 1);
  EXPECT_EQ(hl::CountSounds("Mouse_click.ogg"), 2);
  EXPECT_EQ(hl::CountSounds("fanfar.ogg"), 0);
}

TEST_F(Headless, EndProgramThrowsExitCodeZero) {
  hl::Install();
  StartPlatform();
  // The start value differs from the expected 0, so an EndProgram that merely returned would fail
  // the test.
  int code = -5;
  try {
    EndProgram();
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0);
}

TEST_F(Headless, IsTheDefaultBackend) {
  // No Install: a fresh process talks to the headless backend.
  hl::Advance(7);
  EXPECT_EQ(Millisecs(), 7);
  hl::PressKey(KEY_F);
  EXPECT_EQ(KeyHit(KEY_F), 1);
}
