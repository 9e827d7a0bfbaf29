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

// The selection reads the wheel and leaves its movement as sampled, also
// after a step: the board is cut in the very frame of the step.
TEST_F(SelectEdges, WheelMovementIsLeftAsSampled) {
  for (const int notches : {2, -1}) {
    SCOPED_TRACE(notches);
    StartAt(20000);
    MakeCatalogue(3);
    hl::AtFrame(1, hl::WheelEv(notches));
    PressAfterFrame(1, KEY_ENTER);
    ASSERT_EQ(RunUntilExit([] { PictureSelect(); }), -2);
    EXPECT_EQ(ClickFrames(), (std::vector<int>{2, 2})) << "the step and the Enter";
    EXPECT_EQ(MZSpeed, notches);
    EXPECT_EQ(SelectedMotive, MotiveList->front()->Motiv) << "a step in the confirming frame changes the caption only";
  }
}

// The caption band (with its faint reflection) as the screen draws it over
// nothing, for an empty catalogue.
std::vector<uint32_t> CaptionBand(const std::string& text) {
  Clear();
  DrawSelectionCaption(text);
  std::vector<uint32_t> band;
  for (int y = 530; y < 600; ++y)
    for (int x0 = 144; x0 < 656; ++x0) band.push_back(BackBufferPixel(x0, y));
  Clear();
  return band;
}

std::vector<uint32_t> CaptionBandOf(const hl::Frame& f) {
  std::vector<uint32_t> band;
  for (int y = 530; y < 600; ++y)
    for (int x = 144; x < 656; ++x) band.push_back(f.Pixel(x, y));
  return band;
}

// With no picture the position stays at the first one: a step shows the
// position it goes to in its own frame, as with any catalogue, and then the
// caption is "Auswahl: 1/0" again, whichever way the step went.
TEST_F(SelectEdges, EmptyCatalogueCaptionKeepsItsForm) {
  const std::vector<std::string> captions = {"Auswahl: 1/0", "Auswahl: 2/0", "Auswahl: 0/0"};
  std::vector<std::vector<uint32_t>> bands;
  for (const std::string& c : captions) bands.push_back(CaptionBand(c));
  StartAt(30000);
  MakeCatalogue(0);
  SelectedMotive = nullptr;
  std::vector<int> shown;  // index into captions per frame, -1 for none of them
  hl::SetFrameHook([&](int) {
    const std::vector<uint32_t> band = CaptionBandOf(hl::LastFrame());
    int which = -1;
    for (size_t i = 0; i < bands.size(); ++i)
      if (band == bands[i]) which = static_cast<int>(i);
    shown.push_back(which);
  });
  PressAfterFrame(0, KEY_LEFT);    // frame 1
  PressAfterFrame(30, KEY_RIGHT);  // frame 31
  PressAfterFrame(60, KEY_RIGHT);  // frame 61
  PressAfterFrame(90, KEY_LEFT);   // frame 91
  hl::SetPresentLimit(100);
  EXPECT_EQ(RunUntilExit([] { PictureSelect(); }), -1);
  hl::SetFrameHook(nullptr);

  EXPECT_EQ(ClickFrames(), (std::vector<int>{1, 31, 61, 91}));
  ASSERT_EQ(shown.size(), 100u);
  for (int f = 0; f < 100; ++f) {
    const int expected = f == 1 || f == 91 ? 1 : f == 31 || f == 61 ? 2 : 0;
    EXPECT_EQ(shown[static_cast<size_t>(f)], expected) << "frame " << f;
  }
}

}  // namespace
}  // namespace screens
