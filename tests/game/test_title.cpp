// The title menu: the scrolling credits, the two buttons and the ways out.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/frame.h"
#include "game/motives.h"
#include "game/select.h"
#include "game/startup.h"
#include "game/title.h"
#include "screen_fixture.h"

namespace screens {
namespace {

// Pixels in [x0, x1) x [y0, y1) that differ from the background.
int Ink(const hl::Frame& f, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += f.Pixel(x, y) != kBackground;
  return n;
}

bool InPlate(int x, int y) { return x >= 300 && x < 500 && ((y >= 100 && y < 200) || (y >= 400 && y < 500)); }

// Everything outside the two plates and the parked cursor.
int InkOutsidePlates(const hl::Frame& f) {
  int n = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (!InPlate(x, y) && !(x >= 790 && y >= 590)) n += f.Pixel(x, y) != kBackground;
  return n;
}

// The characters a credit entry may begin or end with.
const std::vector<std::string>& Characters() {
  static const std::vector<std::string> chars = [] {
    std::vector<std::string> v;
    for (char c = '!'; c <= '~'; ++c) v.emplace_back(1, c);
    for (const char* u : {"Ä", "Ö", "Ü", "ä", "ö", "ü", "ß"}) v.emplace_back(u);
    return v;
  }();
  return chars;
}

// Whether an upright credit text in FontSmall, drawn at alpha a on the line
// y, begins (or ends) its pen run at x: the entries are the game's own, so
// instead some single character drawn there must reproduce the frame exactly
// over that half of its advance and three columns beyond.
enum class Edge { Begins, Ends };
bool CreditEdgeAt(const hl::Frame& f, Edge edge, float x, float y, float a) {
  SetImageFont(FontSmall);
  bool found = false;
  for (size_t i = 0; i < Characters().size() && !found; ++i) {
    const std::string& c = Characters()[i];
    const int advance = TextWidth(c);
    const float pen = edge == Edge::Begins ? x : x - static_cast<float>(advance);
    const int first = static_cast<int>(std::floor(pen + 0.5f));  // the pixel the pen run starts on
    const int x0 = edge == Edge::Begins ? first - 3 : first + advance - advance / 2;
    const int x1 = edge == Edge::Begins ? first + advance / 2 : first + advance + 3;
    Clear();
    SetAlpha(a);
    DrawText(c, pen, y);
    SetAlpha(1);
    int ink = 0, differing = 0;
    const int top = static_cast<int>(y) - 2;
    for (int py = top; py < top + 34; ++py)
      for (int px = std::max(x0, 0); px < std::min(x1, 800); ++px) {
        ink += BackBufferPixel(px, py) != kBackground;
        differing += f.Pixel(px, py) != BackBufferPixel(px, py);
      }
    found = ink > 0 && differing == 0;
  }
  Clear();
  SetImageFont(FontBig);
  return found;
}

// The first column of the run of ink in rows [y0, y1) that reaches left from
// column `from` with no gap of `gap` empty columns.
int InkRunStart(const hl::Frame& f, int from, int y0, int y1, int gap) {
  int start = from, empty = 0;
  for (int x = from; x >= 0 && empty < gap; --x) {
    if (Ink(f, x, y0, x + 1, y1) > 0) {
      start = x;
      empty = 0;
    } else {
      ++empty;
    }
  }
  return start;
}

const Rgb kLitPlate{Light(kPlate.r, kPlate.r, 0.3), Light(kPlate.g, kPlate.g, 0.3), Light(kPlate.b, kPlate.b, 0.3)};

class TitleTest : public ScreenTest {
 protected:
  // Runs the menu; records ink in a band for the frames asked for.
  std::map<int, int> RunRecordingBand(int lastFrame, const std::vector<int>& frames, int x0, int y0, int x1, int y1) {
    std::map<int, int> ink;
    hl::SetFramesKept(1);
    hl::SetFrameHook([&](int index) {
      for (int f : frames)
        if (f == index) ink[index] = Ink(hl::LastFrame(), x0, y0, x1, y1);
      if (index == lastFrame) throw ProgramExit{-3};
    });
    EXPECT_EQ(RunUntilExit([] { TitleMenu(); }), -3);
    hl::SetFrameHook(nullptr);
    return ink;
  }
};

TEST_F(TitleTest, FirstFrameShowsOnlyThePlatesAndLabels) {
  hl::SetFramesKept(4);
  PressAfterFrame(0, KEY_ESCAPE);
  EXPECT_EQ(RunUntilExit([] { TitleMenu(); }), 0);
  EXPECT_EQ(hl::PresentCount(), 1);
  const hl::Frame& f = FrameAt(0);
  EXPECT_EQ(InkOutsidePlates(f), 0);
  EXPECT_TRUE(Near(f.Pixel(305, 105), kPlate, 0));
  EXPECT_TRUE(Near(f.Pixel(305, 405), kPlate, 0));
  // The black labels on the plates.
  int black = 0;
  for (int y = 130; y < 165; ++y)
    for (int x = 300; x < 500; ++x) black += R(f.Pixel(x, y)) < 40;
  EXPECT_GT(black, 100);
  // Each plate against the plate with its label rendered where it belongs:
  // centred on x 400 (half its width, truncated), 30 pixels below the top.
  struct Plate {
    const char* label;
    int top;
  };
  for (const Plate& plate : {Plate{"Spiel starten", 100}, Plate{"Raus hier", 400}}) {
    SCOPED_TRACE(plate.label);
    Clear();
    SetColor(kPlate.r, kPlate.g, kPlate.b);
    DrawRect(300, static_cast<float>(plate.top), 200, 100);
    SetColor(0, 0, 0);
    SetImageFont(FontBig);
    DrawText(plate.label, static_cast<float>(400 - TextWidth(plate.label) / 2), static_cast<float>(plate.top + 30));
    SetColor(255, 255, 255);
    int differing = 0;
    for (int y = plate.top; y < plate.top + 100; ++y)
      for (int x = 300; x < 500; ++x) differing += f.Pixel(x, y) != BackBufferPixel(x, y);
    Clear();
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(TitleTest, CreditsScrollInAndTheirMirrorImageMatches) {
  // Row 1 starts at -50; after 500 advances it stands at 300 (frame 500),
  // its mirror image hangs from 430 upwards: pixel row y pairs with 729 - y.
  hl::SetFramesKept(1);
  std::vector<uint32_t> pixels;
  hl::SetFrameHook([&](int index) {
    if (index == 500) {
      pixels = hl::LastFrame().pixels;
      throw ProgramExit{-3};
    }
  });
  EXPECT_EQ(RunUntilExit([] { TitleMenu(); }), -3);
  ASSERT_EQ(pixels.size(), 800u * 600u);
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 800 + x]; };
  const double upright = static_cast<int>(0.6f * 255) / 255.0;  // the alphas of p = 300
  const double mirror = static_cast<int>(0.3f * 255) / 255.0;
  // Per pixel row, the coverage summed along the row (the mirror image is
  // drawn scaled, so it is sampled smoothly across the fractional x).
  double total = 0;
  for (int y = 295; y < 335; ++y) {
    double up = 0, down = 0;
    for (int x = 0; x < 800; ++x) {
      if (x >= 300 && x < 500) continue;  // the lower plate covers the mirror image there
      up += (R(at(x, y)) - 50) / 205.0 / upright;
      down += (R(at(x, 729 - y)) - 50) / 205.0 / mirror;
    }
    total += up;
    EXPECT_NEAR(up, down, 1.0 + 0.06 * up) << "row " << y << " and " << 729 - y;
  }
  EXPECT_GT(total, 300) << "row 1 is visible";
}

TEST_F(TitleTest, CreditColumnsStandWhereTheirRowHasMoved) {
  // Frame 520: rows 1, 2 and 3 have advanced 520 times from -50, -100 and
  // -150, to about 314, 264 and 214, clear of the plates and of every mirror
  // image. The heading (column 0) begins at 130 - p / 4; column 2 ends at
  // 680 + p / 4 and, w2 wide, begins at (800 - w2 - 120) + p / 4; column 1
  // ends 30 + p / 8 before that.
  const int frame = 520;
  hl::SetFramesKept(1);
  hl::SetFrameHook([&](int index) {
    if (index == frame) throw ProgramExit{-3};
  });
  ASSERT_EQ(RunUntilExit([] { TitleMenu(); }), -3);
  hl::SetFrameHook(nullptr);
  const hl::Frame f = hl::LastFrame();
  ASSERT_EQ(f.index, frame);

  struct Row {
    int index;
    const char* heading;
  };
  const Row rows[] = {
      {1, "Programmierung und Motive:"},
      {2, "Grafik, Designberatung und Betatest:"},
      {3, "Test und Verschönerungstipps:"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.heading);
    float p = -50.0f * static_cast<float>(row.index);
    for (int i = 0; i < frame; ++i) {
      p = p + 0.7f;
      if (p > 350.0f) p = -20.0f;
    }
    ASSERT_GT(p, 205.0f);
    ASSERT_LT(p, 330.0f);
    const float a = p / 1000.0f * 2.0f;
    const int top = static_cast<int>(p) - 2;

    // The heading, whole, over the span of its advances and a little beyond.
    SetImageFont(FontSmall);
    const float x0 = 130.0f - p / 4.0f;
    const int w0 = TextWidth(row.heading);
    Clear();
    SetAlpha(a);
    DrawText(row.heading, x0, p);
    SetAlpha(1);
    int differing = 0, ink = 0;
    for (int y = top; y < top + 34; ++y)
      for (int x = static_cast<int>(x0) - 3; x < static_cast<int>(x0) + w0 + 4; ++x) {
        ink += BackBufferPixel(x, y) != kBackground;
        differing += f.Pixel(x, y) != BackBufferPixel(x, y);
      }
    Clear();
    SetImageFont(FontBig);
    EXPECT_GT(ink, 100);
    EXPECT_EQ(differing, 0) << "column 0";

    // Column 2, right-aligned.
    const float end2 = 680.0f + p / 4.0f;
    EXPECT_TRUE(CreditEdgeAt(f, Edge::Ends, end2, p, a)) << "column 2 ends at " << end2;
    // Its width, from the pixel its first glyph's ink starts on (a glyph's ink
    // starts at most a few pixels right of its pen, or one left of it).
    const int firstInk = InkRunStart(f, static_cast<int>(end2) + 2, top, top + 34, 20);
    int w2 = -1;
    for (int w = static_cast<int>(end2) - firstInk - 2; w <= static_cast<int>(end2) - firstInk + 8 && w2 < 0; ++w)
      if (CreditEdgeAt(f, Edge::Begins, static_cast<float>(800 - w - 120) + p / 4.0f, p, a)) w2 = w;
    ASSERT_GT(w2, 0) << "column 2 begins nowhere its width would put it";
    // Column 1 ends where column 2's width and the row's position put it.
    const float end1 = static_cast<float>(800 - w2 - 150) + p / 8.0f;
    EXPECT_TRUE(CreditEdgeAt(f, Edge::Ends, end1, p, a)) << "column 1 ends at " << end1;
  }
}

TEST_F(TitleTest, RowsWrapInSinglePrecision) {
  // A band that, in the frames probed, only row 1 or row 7 and their mirror
  // images can reach: from y 340 down to 395, left of the plates.
  const int x0 = 0, y0 = 340, x1 = 300, y1 = 395;
  // Row 1 (from -50) passes 350 on its 572nd advance, and again, from -20,
  // on its 529th (advance 1101); row 7 (from -350) on its 1000th, where
  // exact arithmetic would reach 350 exactly and not wrap.
  const auto ink = RunRecordingBand(1101, {571, 572, 999, 1000, 1100, 1101}, x0, y0, x1, y1);
  EXPECT_GT(ink.at(571), 50);
  EXPECT_EQ(ink.at(572), 0);
  EXPECT_GT(ink.at(999), 50);
  EXPECT_EQ(ink.at(1000), 0);
  EXPECT_GT(ink.at(1100), 50);
  EXPECT_EQ(ink.at(1101), 0);
}

TEST_F(TitleTest, ZonesIncludeTheRowBelowEachPlate) {
  struct Case {
    int x, y;
    bool upper, lower;
  };
  const Case cases[] = {
      {300, 100, true, false}, {499, 200, true, false}, {300, 500, false, true}, {499, 400, false, true},
      {299, 150, false, false}, {500, 150, false, false}, {400, 99, false, false}, {400, 201, false, false},
      {400, 399, false, false}, {400, 501, false, false}, {299, 450, false, false}, {500, 450, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    NewCase(4);
    MoveAfterFrame(0, c.x, c.y);
    PressAfterFrame(1, KEY_ESCAPE);
    EXPECT_EQ(RunUntilExit([] { TitleMenu(); }), 0);
    const hl::Frame& f = FrameAt(1);
    EXPECT_TRUE(Near(f.Pixel(310, 110), c.upper ? kLitPlate : kPlate, 1));
    EXPECT_TRUE(Near(f.Pixel(310, 410), c.lower ? kLitPlate : kPlate, 1));
    EXPECT_TRUE(Near(f.Pixel(c.x, c.y), kCursor, 0)) << "the plain cursor at the pointer";
  }
}

TEST_F(TitleTest, TwoClicksInOneFrameOnlyHighlight) {
  hl::SetFramesKept(4);
  for (int i = 0; i < 2; ++i) ClickAfterFrame(0, 400, 450);
  PressAfterFrame(2, KEY_ESCAPE);
  EXPECT_EQ(RunUntilExit([] { TitleMenu(); }), 0);
  EXPECT_EQ(hl::PresentCount(), 3);
  EXPECT_EQ(hl::Sounds().size(), 0u);
  EXPECT_TRUE(Near(FrameAt(1).Pixel(310, 410), kLitPlate, 1));
}

TEST_F(TitleTest, RausHierEndsRightAfterTheClickSound) {
  ClickAfterFrame(1, 400, 450);
  EXPECT_EQ(RunUntilExit([] { TitleMenu(); }), 0);
  EXPECT_EQ(hl::PresentCount(), 2) << "the frame of the click is not presented";
  ASSERT_EQ(hl::Sounds().size(), 1u);
  EXPECT_EQ(hl::Sounds()[0].source, "incbin::Sounds\\Mouse_click.ogg");
  EXPECT_EQ(hl::Sounds()[0].frame, 2);
}

TEST_F(TitleTest, EscOrCloseEndAfterTheFrameIsPresented) {
  const std::vector<backend::Event> esc = {hl::KeyDownEv(KEY_ESCAPE), hl::KeyUpEv(KEY_ESCAPE)};
  for (const auto& input : {esc, {hl::CloseEv()}}) {
    NewCase();
    for (const auto& e : input) hl::AtFrame(3, e);
    EXPECT_EQ(RunUntilExit([] { TitleMenu(); }), 0);
    EXPECT_EQ(hl::PresentCount(), 4);
    EXPECT_EQ(hl::Sounds().size(), 0u);
  }
}

TEST_F(TitleTest, SpielStartenLeavesItsFrameToTheSelection) {
  MakeCatalogue(1);  // one picture: the selection leaves its right side empty
  hl::SetFramesKept(4);
  ClickAfterFrame(199, 400, 150);
  MoveAfterFrame(200, 790, 590);
  PressAfterFrame(201, KEY_ENTER);
  EXPECT_EQ(RunUntilExit([] { TitleMenu(); }), -2) << "returns after the choice";
  ASSERT_GE(hl::Sounds().size(), 3u);
  EXPECT_EQ(hl::Sounds()[0].source, "incbin::Sounds\\Mouse_click.ogg");
  EXPECT_EQ(hl::Sounds()[0].frame, 200);
  EXPECT_EQ(CountSounds("papper taidying.ogg"), 1) << "NewRound after the selection";
  EXPECT_EQ(PieceImg.Columns(), PiecesX);
  // Present 199 is the title's; 200 is the selection's first frame, drawn
  // over the title's unfinished one, whose credits still show on the right.
  const hl::Frame& title = FrameAt(199);
  const hl::Frame& first = FrameAt(200);
  const hl::Frame& second = FrameAt(201);
  EXPECT_TRUE(Near(title.Pixel(305, 105), kPlate, 0));
  EXPECT_TRUE(Near(first.Pixel(20, 460), kArrowL));
  const Rgb pic = PictureColour(0);
  EXPECT_TRUE(Near(first.Pixel(300, 300), {Light(pic.r, pic.r, 0.3), Light(pic.g, pic.g, 0.3), Light(pic.b, pic.b, 0.3)}))
      << "the pointer still on the picture";
  const int titleInk = Ink(title, 660, 0, 800, 440);
  EXPECT_GT(titleInk, 100);
  EXPECT_GT(Ink(first, 660, 0, 800, 440), titleInk / 2);
  EXPECT_EQ(Ink(second, 660, 0, 800, 440), 0);
}

TEST_F(TitleTest, EveryEntryStartsTheCreditsAfresh) {
  MakeCatalogue(2);
  hl::SetFramesKept(4);
  ClickAfterFrame(299, 400, 150);  // into the selection at present 300
  MoveAfterFrame(300, 790, 590);
  PressAfterFrame(300, KEY_SPACE);  // back into a nested menu, present 301
  PressAfterFrame(301, KEY_ESCAPE);
  EXPECT_EQ(RunUntilExit([] { TitleMenu(); }), 0);
  EXPECT_EQ(hl::PresentCount(), 302);
  EXPECT_GT(InkOutsidePlates(FrameAt(299)), 500);
  EXPECT_EQ(InkOutsidePlates(FrameAt(301)), 0);
}

TEST_F(TitleTest, EntryDropsAHeldPiece) {
  Picked = 1;
  PickID = 7;
  PickX = 2;
  PickY = 3;
  const TImage held = SolidImage(42, 42, {255, 0, 0});
  PickImg = held;
  hl::SetFramesKept(4);
  MoveAfterFrame(0, 700, 300);
  PressAfterFrame(1, KEY_ESCAPE);
  EXPECT_EQ(RunUntilExit([] { TitleMenu(); }), 0);
  EXPECT_EQ(Picked, 0);
  EXPECT_EQ(PickID, -1);
  EXPECT_EQ(PickX, 0);
  EXPECT_EQ(PickY, 0);
  EXPECT_EQ(PickImg, held);
  const hl::Frame& f = FrameAt(1);
  EXPECT_TRUE(Near(f.Pixel(700, 300), kCursor, 0));
  EXPECT_EQ(f.Pixel(690, 290), kBackground) << "no piece hangs on the pointer";
}

TEST_F(TitleTest, LeavesTheStandingDrawingState) {
  MakeCatalogue(1);
  ClickAfterFrame(2, 400, 150);
  PressAfterFrame(3, KEY_ENTER);
  EXPECT_EQ(RunUntilExit([] { TitleMenu(); }), -2);
  EXPECT_EQ(GetColor(), (Rgb{255, 255, 255}));
  EXPECT_EQ(GetAlpha8(), 255);
  EXPECT_EQ(GetBlend(), ALPHABLEND);
  EXPECT_EQ(GetScaleX(), 1.0f);
  EXPECT_EQ(GetScaleY(), 1.0f);
  EXPECT_EQ(GetImageFont(), FontBig);
}

}  // namespace
}  // namespace screens
