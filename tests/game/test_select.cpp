// The picture selection: paging, neighbours, caption, slider, confirmation,
// leaving, and the board it builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board.h"
#include "game/frame.h"
#include "game/motives.h"
#include "game/select.h"
#include "game/startup.h"
#include "screen_fixture.h"

namespace screens {
namespace {

constexpr int kNone = -1;     // background: nothing drawn there
constexpr int kUnknown = -2;  // some other colour

Rgb Faded(Rgb c) { return {Blend(c.r, 50, 0.4), Blend(c.g, 50, 0.4), Blend(c.b, 50, 0.4)}; }
Rgb Lit(Rgb c, double a) { return {Light(c.r, c.r, a), Light(c.g, c.g, a), Light(c.b, c.b, a)}; }

// Which catalogue picture is shown faded at a probe of the side strips.
int FadedAt(const hl::Frame& f, int x, int y) {
  const uint32_t px = f.Pixel(x, y);
  if (px == kBackground) return kNone;
  for (int id = 0; id < MotiveCount; ++id)
    if (Near(px, Faded(PictureColour(id)))) return id;
  return kUnknown;
}
int LeftOf(const hl::Frame& f) { return FadedAt(f, 60, 200); }
int RightOf(const hl::Frame& f) { return FadedAt(f, 740, 200); }
int CentreOf(const hl::Frame& f) {
  const uint32_t px = f.Pixel(300, 300);
  for (int id = 0; id < MotiveCount; ++id)
    if (px == Pack(PictureColour(id))) return id;
  return kUnknown;
}

// The band under the centre picture (x 144 to 655, y 525 to the bottom)
// against the caption rendered where the game puts it over the centre
// reflection: upright at (400 - trunc(w / 2), 535), and its faint copy
// mirrored about y 580 at 0.8 times the height. Nothing else reaches there.
bool CaptionIs(const hl::Frame& f, const std::string& text, int centreId) {
  Clear();
  DrawImage(SolidImage(512, 73, MirrorColour(centreId)), 144, 525);
  DrawSelectionCaption(text);
  int differing = 0;
  for (int y = 525; y < 600; ++y)
    for (int x = 144; x < 656; ++x)
      if (f.Pixel(x, y) != BackBufferPixel(x, y)) ++differing;
  Clear();
  return differing == 0;
}

class SelectTest : public ScreenTest {
 protected:
  // Runs the screen as the title menu would; Enter after `lastFrame` ends it.
  int RunConfirmedAfter(int lastFrame) {
    PressAfterFrame(lastFrame, KEY_ENTER);
    return RunUntilExit([] { PictureSelect(); });
  }
};

TEST_F(SelectTest, NeighboursFollowTheCatalogueSize) {
  struct Case {
    int n;
    int steps;  // Left key steps taken from ID 0, or -1 for one Right step
    int centre, left, right;
  };
  const Case cases[] = {
      {1, 0, 0, 0, kNone},  // one picture: faded on the left only
      {2, 0, 0, 1, 1},      // two: the other one on both sides
      {2, -1, 1, 0, 0},
      {3, 0, 0, 1, 2},      // three or more: next left, previous right
      {3, -1, 2, 0, 1},
      {5, 0, 0, 1, 4},
      {5, -1, 4, 0, 3},
      {5, 2, 2, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + " steps " + std::to_string(c.steps));
    NewCase(200);
    MakeCatalogue(c.n);
    int frame = 0;
    if (c.steps < 0) {
      PressAfterFrame(frame, KEY_RIGHT);
      frame += 2;
    }
    for (int s = 0; s < c.steps; ++s) {
      PressAfterFrame(frame, KEY_LEFT);
      frame += 30;  // past the step lock
    }
    frame += 1;
    ASSERT_EQ(RunConfirmedAfter(frame), -2);
    const hl::Frame& f = FrameAt(frame);
    EXPECT_EQ(CentreOf(f), c.centre);
    EXPECT_EQ(LeftOf(f), c.left);
    EXPECT_EQ(RightOf(f), c.right);
    EXPECT_EQ(Pack(PictureColour(c.centre)), f.Pixel(400, 300));
    EXPECT_EQ(Pack(MirrorColour(c.centre)), f.Pixel(200, 560)) << "reflection under the picture";
    EXPECT_EQ(SelectedMotive.get(), [&] {
      for (const auto& m : *MotiveList)
        if (m->ID == c.centre) return m->Motiv.get();
      return static_cast<Image*>(nullptr);
    }());
  }
}

TEST_F(SelectTest, FadedNeighboursCoverTheirScaledSpans) {
  // At scale 0.8 a 512x512 picture spans 409.6 pixels: the left one from
  // (-70, -12) covers pixels x 0 to 339 and y 0 to 397, the right one from
  // (460.4, -12) covers x 460 to 799 (it runs on to 870) and the same rows.
  // The centre picture covers x 144 to 655, y 13 to 524.
  MakeCatalogue(3);  // ID 1 on the left, ID 2 on the right
  ASSERT_EQ(RunConfirmedAfter(1), -2);
  const hl::Frame& f = FrameAt(1);
  const uint32_t left = Pack(Faded(PictureColour(1)));
  const uint32_t right = Pack(Faded(PictureColour(2)));
  const uint32_t centre = Pack(PictureColour(0));
  struct Probe {
    int x, y;
    uint32_t expected;
  };
  const Probe probes[] = {
      // the left one: its corner, its right edge above the centre, its last row
      {0, 0, left}, {339, 0, left}, {339, 12, left}, {340, 12, kBackground},
      {0, 397, left}, {143, 397, left}, {0, 398, kBackground}, {143, 398, kBackground},
      // the right one, alike
      {460, 0, right}, {799, 0, right}, {460, 12, right}, {459, 12, kBackground},
      {656, 397, right}, {799, 397, right}, {656, 398, kBackground}, {799, 398, kBackground},
      // the gap between them above the centre, and the centre's corners
      {399, 5, kBackground}, {143, 13, left}, {144, 12, left}, {144, 13, centre},
      {656, 13, right}, {655, 12, right}, {655, 13, centre},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(f.Pixel(p.x, p.y), p.expected) << "at " << p.x << "," << p.y;
}

TEST_F(SelectTest, EveryWayOfPagingStepsOnceWithOneClickSound) {
  struct Case {
    const char* name;
    std::vector<backend::Event> input;
    int expectCentre;
  };
  const int n = 4;
  const Case cases[] = {
      {"left arrow", {hl::MoveEv(70, 470), hl::ButtonDownEv(), hl::ButtonUpEv()}, 1},
      {"Left key", {hl::KeyDownEv(KEY_LEFT), hl::KeyUpEv(KEY_LEFT)}, 1},
      {"wheel away", {hl::WheelEv(3)}, 1},
      {"right arrow", {hl::MoveEv(730, 470), hl::ButtonDownEv(), hl::ButtonUpEv()}, n - 1},
      {"Right key", {hl::KeyDownEv(KEY_RIGHT), hl::KeyUpEv(KEY_RIGHT)}, n - 1},
      {"wheel towards", {hl::WheelEv(-2)}, n - 1},
      {"Left and Right together", {hl::KeyDownEv(KEY_LEFT), hl::KeyUpEv(KEY_LEFT), hl::KeyDownEv(KEY_RIGHT),
                                   hl::KeyUpEv(KEY_RIGHT)},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewCase(10);
    MakeCatalogue(n);
    for (const auto& e : c.input) hl::AtFrame(1, e);
    MoveAfterFrame(3, 790, 590);  // off the arrows again
    ASSERT_EQ(RunConfirmedAfter(4), -2);
    // The step is taken in frame 2; the pictures follow from frame 3 on.
    EXPECT_EQ(CentreOf(FrameAt(1)), 0);
    EXPECT_EQ(CentreOf(FrameAt(2)), 0);
    EXPECT_EQ(CentreOf(FrameAt(3)), c.expectCentre);
    EXPECT_EQ(CountSounds("Mouse_click.ogg"), 2) << "the step and the Enter";
    ASSERT_GE(hl::Sounds().size(), 1u);
    EXPECT_EQ(hl::Sounds()[0].frame, 2);
  }
}

TEST_F(SelectTest, CaptionNamesThePositionAndWrapsOneFrameLater) {
  hl::SetFramesKept(10);
  MakeCatalogue(1);
  PressAfterFrame(0, KEY_LEFT);  // step in frame 1: 2/1, then 1/1
  ASSERT_EQ(RunConfirmedAfter(2), -2);
  EXPECT_TRUE(CaptionIs(FrameAt(0), "Auswahl: 1/1", 0));
  EXPECT_TRUE(CaptionIs(FrameAt(1), "Auswahl: 2/1", 0));
  EXPECT_FALSE(CaptionIs(FrameAt(1), "Auswahl: 1/1", 0));
  EXPECT_TRUE(CaptionIs(FrameAt(2), "Auswahl: 1/1", 0));
  EXPECT_EQ(CountSounds("Mouse_click.ogg"), 2);

  NewCase(10);
  MakeCatalogue(3);
  PressAfterFrame(0, KEY_RIGHT);  // 0/3 for one frame, then the last picture
  ASSERT_EQ(RunConfirmedAfter(2), -2);
  EXPECT_TRUE(CaptionIs(FrameAt(1), "Auswahl: 0/3", 0));
  EXPECT_EQ(CentreOf(FrameAt(1)), 0);
  EXPECT_TRUE(CaptionIs(FrameAt(2), "Auswahl: 3/3", 2));
  EXPECT_EQ(CentreOf(FrameAt(2)), 2);
}

TEST_F(SelectTest, StepLockRefusesRequestsSilentlyAndForgetsThem) {
  hl::SetFramesKept(80);
  MakeCatalogue(4);
  PressAfterFrame(0, KEY_LEFT);              // taken in frame 1
  PressAfterFrame(3, KEY_LEFT);              // refused
  hl::AtFrame(6, hl::WheelEv(1));            // refused
  ClickAfterFrame(9, 70, 470);               // refused
  MoveAfterFrame(10, 790, 590);
  MoveAfterFrame(15, 70, 470);               // back on the arrow,
  hl::AtFrame(15, hl::ButtonDownEv());       // held down: one refused click only
  PressAfterFrame(50, KEY_LEFT);             // long past the lock: taken in 51
  ASSERT_EQ(RunConfirmedAfter(53), -2);
  ASSERT_EQ(CountSounds("Mouse_click.ogg"), 3);
  EXPECT_EQ(hl::Sounds()[0].frame, 1);
  EXPECT_EQ(hl::Sounds()[1].frame, 51);
  for (int f = 2; f <= 51; ++f) EXPECT_EQ(CentreOf(FrameAt(f)), 1) << "frame " << f;
  EXPECT_EQ(CentreOf(FrameAt(52)), 2);
}

TEST_F(SelectTest, StepLockLastsFourHundredMillisecondsOfTheFrameClock) {
  // A hit of the key before every frame. Frame f steps with the clock that
  // frame f - 1 sampled; the first step, in frame 1 at clock T, locks until
  // T + 400. The clock is set so that frame 4 sees exactly T + 400 (refused:
  // the lock must lie below the clock) and frame 5 sees T + 405 (taken,
  // locked until T + 805); then frame 31 sees T + 795 and frame 32 T + 810.
  for (int key : {KEY_LEFT, KEY_RIGHT}) {
    SCOPED_TRACE(key == KEY_LEFT ? "Left" : "Right");
    NewCase(2);
    MakeCatalogue(4);
    const int last = 40;
    for (int f = 0; f < last; ++f) PressAfterFrame(f, key);
    std::vector<int> clock;  // NowMs as sampled in each frame
    hl::SetFrameHook([&](int index) {
      ASSERT_EQ(index, static_cast<int>(clock.size()));
      clock.push_back(NowMs);
      if (index == 2) hl::SetNow(clock[0] + 400);
    });
    ASSERT_EQ(RunConfirmedAfter(last), -2);
    hl::SetFrameHook(nullptr);
    ASSERT_GE(clock.size(), 32u);
    const int t = clock[0];
    ASSERT_EQ(clock[3], t + 400);
    ASSERT_EQ(clock[4], t + 405);
    ASSERT_EQ(clock[30], t + 795);
    ASSERT_EQ(clock[31], t + 810);
    std::vector<int> soundFrames;
    for (const auto& s : hl::Sounds()) soundFrames.push_back(s.frame);
    const std::vector<int> expected = {1, 5, 32, last + 1};  // the three steps, then the Enter
    EXPECT_EQ(soundFrames, expected);
  }
}

TEST_F(SelectTest, HeldButtonOnAnArrowStepsOnce) {
  hl::SetFramesKept(60);
  MakeCatalogue(4);
  MoveAfterFrame(0, 70, 470);
  hl::AtFrame(0, hl::ButtonDownEv());
  ASSERT_EQ(RunConfirmedAfter(55), -2);
  EXPECT_EQ(CountSounds("Mouse_click.ogg"), 2);
  EXPECT_EQ(CentreOf(FrameAt(55)), 1);
}

TEST_F(SelectTest, ArrowUnderThePointerIsLitExceptInItsStepFrame) {
  hl::SetFramesKept(20);
  MakeCatalogue(3);
  MoveAfterFrame(0, 70, 470);
  ClickAfterFrame(3, 70, 470);  // step in frame 4
  ClickAfterFrame(5, 70, 470);  // refused in frame 6, still a request
  PressAfterFrame(8, KEY_RIGHT);  // a request on the other side
  ASSERT_EQ(RunConfirmedAfter(9), -2);
  const Rgb lit = Lit(kArrowL, 0.3);
  EXPECT_TRUE(Near(FrameAt(0).Pixel(20, 460), kArrowL));
  for (int f : {1, 2, 3, 5, 7, 8, 9}) EXPECT_TRUE(Near(FrameAt(f).Pixel(20, 460), lit)) << "frame " << f;
  EXPECT_TRUE(Near(FrameAt(4).Pixel(20, 460), kArrowL));
  EXPECT_TRUE(Near(FrameAt(6).Pixel(20, 460), kArrowL));
  for (int f = 0; f <= 9; ++f) EXPECT_TRUE(Near(FrameAt(f).Pixel(700, 460), kArrowR)) << "frame " << f;
  // The reflections lie below the arrows.
  EXPECT_TRUE(Near(FrameAt(2).Pixel(20, 560), kArrowMirror));
  EXPECT_TRUE(Near(FrameAt(2).Pixel(700, 560), kArrowMirror));
}

TEST_F(SelectTest, OnlyTheUpperPictureConfirmsAndLightsUp) {
  hl::SetFramesKept(20);
  MakeCatalogue(2);
  ClickAfterFrame(0, 400, 475);  // the row between picture and slider
  ClickAfterFrame(2, 400, 500);  // the slider over the picture's lowest rows
  ClickAfterFrame(4, 145, 300);  // just inside the left edge
  bool returned = false;
  const int code = RunUntilExit([&] {
    PictureSelect();
    returned = true;
  });
  EXPECT_EQ(code, -2);
  EXPECT_TRUE(returned);
  EXPECT_EQ(hl::PresentCount(), 6) << "confirmed in frame 5, which is still presented";
  EXPECT_EQ(CountSounds("Mouse_click.ogg"), 1);
  EXPECT_EQ(hl::Sounds()[0].frame, 5);
  const Rgb pic = PictureColour(0);
  EXPECT_EQ(FrameAt(1).Pixel(300, 300), Pack(pic)) << "475 is in no zone";
  EXPECT_EQ(FrameAt(3).Pixel(300, 300), Pack(pic));
  EXPECT_TRUE(Near(FrameAt(5).Pixel(300, 300), Lit(pic, 0.3)));
  EXPECT_EQ(PieceImg.Columns(), PiecesX);
}

TEST_F(SelectTest, SliderFollowsTheHeldButton) {
  struct Case {
    int mx, n;
  };
  const Case cases[] = {{145, 4}, {218, 4}, {219, 5}, {233, 5}, {234, 6}, {324, 12},
                        {339, 13}, {623, 31}, {624, 32}, {655, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE("MX " + std::to_string(c.mx));
    NewCase();
    MakeCatalogue(1);
    PiecesX = PiecesY = 12;
    MoveAfterFrame(0, c.mx, 500);
    hl::AtFrame(0, hl::ButtonDownEv());
    hl::AtFrame(1, hl::ButtonUpEv());
    MoveAfterFrame(1, 790, 590);
    ASSERT_EQ(RunConfirmedAfter(2), -2);
    EXPECT_EQ(PiecesX, c.n);
    EXPECT_EQ(PiecesY, c.n);
  }

  // Dragging through the zone sets N in every frame inside it.
  NewCase();
  MakeCatalogue(1);
  std::vector<int> n;
  PiecesX = PiecesY = 12;
  hl::SetFrameHook([&](int) { n.push_back(PiecesX); });
  MoveAfterFrame(0, 150, 500);
  hl::AtFrame(0, hl::ButtonDownEv());
  MoveAfterFrame(1, 300, 500);
  MoveAfterFrame(2, 400, 476);
  MoveAfterFrame(3, 450, 524);
  MoveAfterFrame(4, 500, 525);  // below the zone
  MoveAfterFrame(5, 600, 475);  // above it
  hl::AtFrame(6, hl::ButtonUpEv());
  MoveAfterFrame(7, 200, 500);  // button up: no change
  ASSERT_EQ(RunConfirmedAfter(8), -2);
  const std::vector<int> expected = {12, 4, 10, 17, 20, 20, 20, 20, 20, 20};
  EXPECT_EQ(n, expected);
}

TEST_F(SelectTest, KnobAndLabelFollowN) {
  struct Case {
    int n, knob;
    const char* label;
  };
  const Case cases[] = {{4, 190, "16"}, {5, 190, "25"}, {12, 292, "144"}, {13, 292, "169"}, {32, 548, "1024"}};
  bool halfPixel = false;
  for (const Case& c : cases) {
    SCOPED_TRACE("N " + std::to_string(c.n));
    NewCase();
    MakeCatalogue(1);
    PiecesX = PiecesY = c.n;
    ASSERT_EQ(RunConfirmedAfter(0), -2);
    const hl::Frame& f = FrameAt(1);
    const Rgb knob{125, 125, 125};
    // The half-size arrows cover the knob's ends by 10 pixels each.
    EXPECT_TRUE(Near(f.Pixel(c.knob - 50, 504), kArrowL, 0));
    EXPECT_TRUE(Near(f.Pixel(c.knob + 9, 504), kArrowL, 0));
    EXPECT_TRUE(Near(f.Pixel(c.knob + 10, 504), knob, 0));
    EXPECT_TRUE(Near(f.Pixel(c.knob + 49, 504), knob, 0));
    EXPECT_TRUE(Near(f.Pixel(c.knob + 50, 504), kArrowR, 0));
    EXPECT_TRUE(Near(f.Pixel(c.knob + 109, 509), kArrowR, 0));
    // Rows 487 to 505, between the arrows.
    const auto knobPixels = [&](int y) {
      int n = 0;
      for (int x = c.knob + 10; x < c.knob + 50; ++x) n += Near(f.Pixel(x, y), knob, 0);
      return n;
    };
    EXPECT_EQ(knobPixels(486), 0);
    EXPECT_GT(knobPixels(487), 0);
    EXPECT_GT(knobPixels(505), 0);
    EXPECT_EQ(knobPixels(506), 0);
    // The label, white, centred on the knob without rounding: a label of odd
    // width stands at a half pixel, so its glyphs start on the pixel right of
    // it. Compared in the knob's rows against the label rendered there over
    // what lies below it: the left arrow, the knob, the right arrow.
    SetImageFont(FontSmall);
    const int w = TextWidth(c.label);
    halfPixel = halfPixel || w % 2 == 1;
    Clear();
    SetColor(kArrowL.r, kArrowL.g, kArrowL.b);
    DrawRect(static_cast<float>(c.knob - 50), 487, 60, 19);
    SetColor(knob.r, knob.g, knob.b);
    DrawRect(static_cast<float>(c.knob + 10), 487, 40, 19);
    SetColor(kArrowR.r, kArrowR.g, kArrowR.b);
    DrawRect(static_cast<float>(c.knob + 50), 487, 60, 19);
    SetColor(255, 255, 255);
    DrawText(c.label, static_cast<float>(c.knob + 30 - w / 2.0), 485);
    SetImageFont(FontBig);
    int differing = 0, ink = 0;
    for (int y = 487; y < 506; ++y)
      for (int x = c.knob - 50; x < c.knob + 110; ++x) {
        differing += f.Pixel(x, y) != BackBufferPixel(x, y);
        ink += R(BackBufferPixel(x, y)) > 200;
      }
    Clear();
    EXPECT_EQ(differing, 0);
    EXPECT_GT(ink, 20) << "the label lies in the rows compared";
  }
  EXPECT_TRUE(halfPixel) << "no label of odd width among the cases with this font";
}

TEST_F(SelectTest, LeavingBuildsTheBoardWheneverConfirmed) {
  struct Case {
    const char* name;
    std::vector<backend::Event> input;
    std::vector<backend::Event> atEnd;
    bool presented;  // whether the frame of the input is presented
  };
  const auto key = [](int k) { return std::vector<backend::Event>{hl::KeyDownEv(k), hl::KeyUpEv(k)}; };
  auto join = [](std::vector<backend::Event> a, const std::vector<backend::Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<backend::Event> pictureClick = {hl::MoveEv(400, 300), hl::ButtonDownEv(), hl::ButtonUpEv()};
  // Enter is counted in frame 2; Space there too, while Esc and the close
  // request that come with it reach the end test after frame 2's present.
  const Case cases[] = {
      {"Enter", key(KEY_ENTER), {}, true},
      {"Enter and Esc", key(KEY_ENTER), key(KEY_ESCAPE), true},
      {"Enter and Space", join(key(KEY_ENTER), key(KEY_SPACE)), {}, false},
      {"Enter and close", key(KEY_ENTER), {hl::CloseEv()}, true},
      {"picture click and Space", join(pictureClick, key(KEY_SPACE)), {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewCase();
    MakeCatalogue(2);
    PieceImg = {};
    for (const auto& e : c.input) hl::AtFrame(1, e);
    for (const auto& e : c.atEnd) hl::AtFrame(2, e);
    EXPECT_EQ(RunUntilExit([] { PictureSelect(); }), -2);
    EXPECT_EQ(hl::PresentCount(), c.presented ? 3 : 2);
    EXPECT_EQ(CountSounds("Mouse_click.ogg"), 1);
    EXPECT_EQ(PieceImg.Columns(), 12);
    EXPECT_EQ(PieceImg.Rows(), 12);
    EXPECT_EQ(SelectedMotive, MotiveList->front()->Motiv);
  }
}

TEST_F(SelectTest, BoardGeometryForTheConfirmedN) {
  struct Case {
    int n, size, gap;
  };
  const Case cases[] = {{4, 128, 3}, {12, 42, 3}, {27, 18, 3}, {28, 18, 2}, {32, 16, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("N " + std::to_string(c.n));
    NewCase();
    MakeCatalogue(1);
    MoveAfterFrame(0, 144 + c.n * 15, 500);
    hl::AtFrame(0, hl::ButtonDownEv());
    hl::AtFrame(1, hl::ButtonUpEv());
    ASSERT_EQ(RunConfirmedAfter(1), -2);
    EXPECT_EQ(PiecesX, c.n);
    EXPECT_EQ(PieceSize, c.size);
    EXPECT_EQ(PieceGap, c.gap);
    EXPECT_EQ(PieceCount, c.n * c.n);
    for (int w : {PieceImg.Columns(), PieceImg.Rows(), SolutionID.Columns(), SolutionID.Rows(),
                  CurrentID.Columns(), CurrentID.Rows(), OriginalImg.Columns(), OriginalImg.Rows()})
      EXPECT_EQ(w, c.n);
    EXPECT_EQ(hl::LastFrame().Pixel(300, 300), Pack(PictureColour(0)));
  }
}

TEST_F(SelectTest, ConfirmingAgainCutsANewBoardFromTheFirstPicture) {
  MakeCatalogue(3);
  PressAfterFrame(0, KEY_RIGHT);  // shows the last picture
  ASSERT_EQ(RunConfirmedAfter(2), -2);
  EXPECT_EQ(SelectedMotive, MotiveList->back()->Motiv);
  const TImage firstPiece = PieceImg(0, 0);
  const int firstId = SolutionID(0, 0);
  ASSERT_NE(firstPiece, nullptr);

  // Every visit starts at ID 0 again; same N, and still a new board.
  const int base = hl::PresentCount();
  ASSERT_EQ(RunConfirmedAfter(base), -2);
  EXPECT_EQ(SelectedMotive, MotiveList->front()->Motiv);
  EXPECT_EQ(PieceImg.Columns(), 12);
  EXPECT_NE(PieceImg(0, 0), firstPiece);
  EXPECT_NE(SolutionID(0, 0), firstId);
}

TEST_F(SelectTest, SpaceAloneLeavesSilentlyForTheTitleMenu) {
  hl::SetFramesKept(10);
  MakeCatalogue(2);
  PressAfterFrame(1, KEY_SPACE);  // frame 2 ends unpresented
  PressAfterFrame(3, KEY_ESCAPE);  // the nested title menu's fourth frame
  EXPECT_EQ(RunUntilExit([] { PictureSelect(); }), 0);
  EXPECT_EQ(hl::Sounds().size(), 0u);
  EXPECT_EQ(PieceImg.Columns(), 0) << "no board";
  EXPECT_EQ(hl::PresentCount(), 4);
  // Frames 2 and 3 are the title menu's: its plate at (300, 100).
  EXPECT_TRUE(Near(FrameAt(2).Pixel(305, 105), kPlate));
  EXPECT_EQ(SelectedMotive, MotiveList->front()->Motiv) << "the last picture shown stays chosen";
}

TEST_F(SelectTest, SpaceWithEscOrCloseLeavesThemToTheNestedMenu) {
  // Esc or the close button arriving while a frame is drawn, after the end
  // test of the frame before: here, as the page step's click sound starts.
  MidFrameBackend midFrame(backend::Current());
  backend::SetBackend(&midFrame);
  for (const auto& other : {hl::KeyDownEv(KEY_ESCAPE), hl::CloseEv()}) {
    NewCase();
    MakeCatalogue(2);
    PressAfterFrame(1, KEY_LEFT);
    PressAfterFrame(1, KEY_SPACE);
    midFrame.onNextSound = {other, hl::KeyUpEv(KEY_ESCAPE)};
    EXPECT_EQ(RunUntilExit([] { PictureSelect(); }), 0);
    EXPECT_EQ(CountSounds("Mouse_click.ogg"), 1);
    EXPECT_EQ(hl::PresentCount(), 3) << "the nested menu's first frame, then the end";
    EXPECT_TRUE(Near(hl::LastFrame().Pixel(305, 105), kPlate));
  }
  backend::SetBackend(&midFrame.inner);
}

TEST_F(SelectTest, EscOrCloseWithoutChoiceRunTheTitleMenu) {
  const std::vector<backend::Event> esc = {hl::KeyDownEv(KEY_ESCAPE), hl::KeyUpEv(KEY_ESCAPE)};
  for (const auto& leave : {esc, {hl::CloseEv()}}) {
    NewCase(10);
    MakeCatalogue(2);
    for (const auto& e : leave) hl::AtFrame(1, e);  // ends the selection after frame 1
    PressAfterFrame(4, KEY_ESCAPE);                 // then the menu
    EXPECT_EQ(RunUntilExit([] { PictureSelect(); }), 0);
    EXPECT_EQ(hl::PresentCount(), 5);
    EXPECT_EQ(CentreOf(FrameAt(1)), 0);
    EXPECT_TRUE(Near(FrameAt(2).Pixel(305, 105), kPlate));
    EXPECT_EQ(PieceImg.Columns(), 0);
  }
}

TEST_F(SelectTest, EmptyCatalogueDrawsWhatThereIsAndRefusesToConfirm) {
  for (bool noList : {false, true}) {
    SCOPED_TRACE(noList ? "no list" : "empty list");
    NewCase(20);
    MakeCatalogue(0);
    if (noList) MotiveList = nullptr;
    SelectedMotive = nullptr;
    PressAfterFrame(0, KEY_ENTER);
    ClickAfterFrame(1, 400, 300);
    MoveAfterFrame(2, 20, 300);
    PressAfterFrame(3, KEY_ENTER);
    hl::AtFrame(3, hl::CloseEv());  // leaves, into the title menu
    PressAfterFrame(5, KEY_ESCAPE);
    EXPECT_EQ(RunUntilExit([] { PictureSelect(); }), 0);
    EXPECT_EQ(CountSounds("Mouse_click.ogg"), 0);
    EXPECT_EQ(SelectedMotive, nullptr);
    EXPECT_EQ(PieceImg.Columns(), 0);
    EXPECT_EQ(hl::PresentCount(), 6);
    const hl::Frame& f = FrameAt(2);
    EXPECT_TRUE(Near(f.Pixel(20, 460), kArrowL));
    EXPECT_TRUE(Near(f.Pixel(700, 460), kArrowR));
    EXPECT_TRUE(Near(f.Pixel(20, 560), kArrowMirror));
    EXPECT_TRUE(Near(f.Pixel(302, 504), {125, 125, 125}, 0)) << "the knob for N = 12";
    EXPECT_EQ(f.Pixel(300, 300), kBackground) << "no picture";
    int captionPixels = 0;
    for (int y = 535; y < 556; ++y)
      for (int x = 250; x < 550; ++x) captionPixels += f.Pixel(x, y) != kBackground;
    EXPECT_GT(captionPixels, 100);
    EXPECT_TRUE(Near(FrameAt(4).Pixel(305, 105), kPlate)) << "the title menu";
  }
}

TEST_F(SelectTest, LeftWithoutChoiceAndConfirmedNestedShufflesTwice) {
  MakeCatalogue(2);
  PressAfterFrame(0, KEY_SPACE);         // present 1 is the nested title menu's first frame
  ClickAfterFrame(1, 400, 150);          // "Spiel starten" in its second frame
  MoveAfterFrame(2, 144 + 5 * 15, 500);  // the nested selection: N = 5
  hl::AtFrame(2, hl::ButtonDownEv());
  hl::AtFrame(3, hl::ButtonUpEv());
  PressAfterFrame(3, KEY_ENTER);
  EXPECT_EQ(RunUntilExit([] {
              PictureSelect();
              NewRound();  // as the caller does
            }),
            -2);
  EXPECT_EQ(CountSounds("papper taidying.ogg"), 2);
  EXPECT_EQ(PiecesX, 5);
  EXPECT_EQ(PieceImg.Columns(), 5);
  EXPECT_EQ(CurrentID.Rows(), 5);
  EXPECT_EQ(GameState, 0);
}

TEST_F(SelectTest, ReturnsInTheStandingDrawingState) {
  MakeCatalogue(3);
  ASSERT_EQ(RunConfirmedAfter(2), -2);
  EXPECT_EQ(GetColor(), (Rgb{255, 255, 255}));
  EXPECT_EQ(GetAlpha8(), 255);
  EXPECT_EQ(GetBlend(), ALPHABLEND);
  EXPECT_EQ(GetScaleX(), 1.0f);
  EXPECT_EQ(GetScaleY(), 1.0f);
  EXPECT_EQ(GetImageFont(), FontBig);
}

}  // namespace
}  // namespace screens
