// The picture selection at its edges: a clock about to wrap around after a
// long uptime, the wheel movement it leaves as sampled, and an empty
// catalogue's caption.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game/frame.h"
#include "game/motives.h"
#include "game/select.h"
#include "game/startup.h"
#include "screen_fixture.h"

namespace screens {
namespace {

class SelectEdges : public ScreenTest {
 protected:
  // A fresh run of the screen with the clock at start.
  static void StartAt(int start) {
    hl::Reset();
    hl::SetNow(start);
    hl::SetFramesKept(1);
    hl::SetPresentLimit(3000);
    FrameTimer = CreateTimer(65);
    NowMs = Millisecs();
    hl::Push(hl::MoveEv(790, 590));
    // No wheel movement before the first frame.
    MZOld = MouseZ();
  }

  // The present indices of the click sounds.
  static std::vector<int> ClickFrames() {
    std::vector<int> frames;
    for (const auto& s : hl::Sounds())
      if (s.source.find("Mouse_click.ogg") != std::string::npos) frames.push_back(s.frame);
    return frames;
  }
};

// The step lock holds for 400 ms and the first step of a visit is never
// refused, whatever the clock reads: also when the lock's end lies beyond
// the clock's wrap, and when the clock has wrapped to negative values.
TEST_F(SelectEdges, StepLockHoldsItsUsual400MsAcrossTheClocksWrap) {
  // From an ordinary time; with the lock's end beyond the wrap while the
  // clock is still short of it (395), or past it (300); with the wrap
  // between later steps; and from after the wrap.
  const int starts[] = {10000, INT_MAX - 395, INT_MAX - 300, INT_MAX - 15 * 27, INT_MAX - 5, INT_MIN + 3, -1};
  for (const int start : starts) {
    SCOPED_TRACE("clock from " + std::to_string(start));
    StartAt(start);
    MakeCatalogue(4);
    std::vector<uint32_t> centres;
    hl::SetFrameHook([&](int) { centres.push_back(hl::LastFrame().Pixel(300, 300)); });
    // Frames are 15 ms apart and a step sees the clock of the frame before:
    // 390 ms after a step a request is refused, 405 ms after it is taken.
    PressAfterFrame(0, KEY_LEFT);    // taken in frame 1
    PressAfterFrame(26, KEY_LEFT);   // refused in frame 27
    PressAfterFrame(27, KEY_LEFT);   // taken in frame 28
    hl::AtFrame(28, hl::WheelEv(1));  // refused in frame 29
    PressAfterFrame(60, KEY_RIGHT);  // taken in frame 61
    PressAfterFrame(63, KEY_ENTER);
    ASSERT_EQ(RunUntilExit([] { PictureSelect(); }), -2);
    hl::SetFrameHook(nullptr);

    EXPECT_EQ(ClickFrames(), (std::vector<int>{1, 28, 61, 64}));
    ASSERT_EQ(centres.size(), 65u);
    for (int f = 0; f < 65; ++f) {
      const int id = f < 2 ? 0 : f < 29 ? 1 : f < 62 ? 2 : 1;
      EXPECT_EQ(centres[static_cast<size_t>(f)], Pack(PictureColour(id))) << "frame " << f;
    }
  }
}

}  // namespace
}  // namespace screens
