// Text: the built-in font, loaded fonts, glyph placement, mirroring, widths.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

using namespace platform;

namespace {

// The tests assert that this font loads, so they fail, not skip, on a machine without it.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The limits start inverted, so the first lit pixel replaces all four of them, and a box that met
// no pixel keeps x0 > x1 and counts as empty.
struct Box {
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;  // inclusive
  bool Empty() const { return x0 > x1; }
};

// Lit (non-black) pixels of the back buffer inside a search window.
Box LitBox(int x0 = 0, int y0 = 0, int x1 = 799, int y1 = 599) {
  Box b;
  // Both ends are included, so the windows 0..99 and 100..199 share no column.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (BackBufferPixel(x, y) != 0) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    // State is reset before the backend is installed and the platform started, so each test begins
    // with a new window. The fatal assertion on OpenWindow keeps the test body from running
    // without one.
    support::ResetToStartValues();
    headless::Install();
    StartPlatform();
    ASSERT_TRUE(OpenWindow(800, 600, true, 60));
    SetBlend(ALPHABLEND);
  }
};

}  // namespace

TEST_F(Text, BuiltInFontDrawsBelowTheLineTop) {
  ASSERT_EQ(GetImageFont(), nullptr);
  DrawText("Hallo Welt", 100, 100);
  const Box b = LitBox();
  ASSERT_FALSE(b.Empty());
  EXPECT_GE(b.y0, 100);
  EXPECT_LT(b.y1, 100 + 20);
  EXPECT_GE(b.x0, 100);
  EXPECT_LE(b.x1, 100 + TextWidth("Hallo Welt"));
  EXPECT_GT(TextWidth("Hallo Welt"), 40);
}

TEST_F(Text, GlyphsShareTheBaselineAndHangFromTheAscender) {
  TImageFont font = LoadImageFont(kDejaVu, 30, true);
  ASSERT_NE(font, nullptr);
  SetImageFont(font);
  EXPECT_EQ(GetImageFont(), font);
  // Each letter gets its own column of 100 pixels, so the three boxes can be measured without
  // clearing in between.
  DrawText("H", 10, 50);
  const Box h = LitBox(0, 0, 99, 599);
  DrawText("x", 110, 50);
  const Box x = LitBox(100, 0, 199, 599);
  DrawText("p", 210, 50);
  const Box p = LitBox(200, 0, 299, 599);
  EXPECT_EQ(h.y1, x.y1) << "both sit on the baseline";
  EXPECT_GT(p.y1, h.y1) << "the descender hangs below it";
  EXPECT_LT(h.y0, x.y0);
  EXPECT_GT(h.y0, 50) << "a capital starts a little below the ascender line";
  EXPECT_LT(h.y0, 50 + 10);
  // The same text one line lower is the same picture, moved.
  DrawText("H", 10, 57);
  const Box moved = LitBox(0, 0, 99, 599);
  // The first H is still on the screen, so the top of this box belongs to it and only the bottom
  // edge can show the shift of 7.
  EXPECT_EQ(moved.y1, h.y1 + 7);
}

TEST_F(Text, MirroredTextStandsUpsideDownAboveTheLine) {
  TImageFont font = LoadImageFont(kDejaVu, 20, true);
  ASSERT_NE(font, nullptr);
  SetImageFont(font);
  const std::string text = "Spiel starten";
  DrawText(text, 100, 100);
  // The pixels are copied because the Clear below wipes the back buffer. Rows are 800 wide, so
  // pixel (x, y) sits at y * 800 + x.
  std::vector<uint32_t> upright(BackBuffer(), BackBuffer() + 800 * 600);
  const Box up = LitBox();
  const int width = TextWidth(text);

  SetClearColor(0, 0, 0);
  Clear();
  SetScale(1, -1);
  DrawText(text, 100, 580);
  EXPECT_EQ(TextWidth(text), width) << "the scale does not change the measured width";
  SetScale(1, 1);
  const Box down = LitBox();
  ASSERT_FALSE(down.Empty());
  EXPECT_LT(down.y1, 580);
  // The top row of the upright text becomes the bottom row of the mirrored one. If the upright
  // text began at row 105, the mirrored text would end at 579 - 5 = 574.
  EXPECT_EQ(down.y1, 579 - (up.y0 - 100));
  EXPECT_EQ(down.x0, up.x0);
  EXPECT_EQ(down.x1, up.x1);
  // Row 100 + k upright is row 579 - k mirrored, pixel for pixel.
  for (int k = 0; k < 40; ++k)
    for (int x = 90; x < 110 + width; ++x)
      ASSERT_EQ(BackBufferPixel(x, 579 - k), upright[static_cast<size_t>(100 + k) * 800 + x]) << x << "," << k;
}

TEST_F(Text, WidthIsTheSumOfWholePixelAdvances) {
  TImageFont font = LoadImageFont(kDejaVu, 20, true);
  ASSERT_NE(font, nullptr);
  SetImageFont(font);
  // Equality with the single letters rules out kerning and fractional advances that are rounded
  // only once at the end.
  const int sum = TextWidth("G") + TextWidth("E") + TextWidth("W") + TextWidth("O") + TextWidth("N");
  EXPECT_EQ(TextWidth("GEWON"), sum);
  EXPECT_EQ(TextWidth(""), 0);
  SetScale(2, 3);
  EXPECT_EQ(TextWidth("GEWON"), sum);
  SetScale(1, 1);
  // A double scale moves the pen twice as far.
  DrawText("ii", 100, 100);
  const Box one = LitBox();
  SetClearColor(0, 0, 0);
  Clear();
  SetScale(2, 1);
  DrawText("ii", 100, 100);
  SetScale(1, 1);
  const Box two = LitBox();
  // Measured from the pen start at 100, the right edge must double: an offset of 9 would become
  // 18. The tolerance of 2 absorbs the rounding of glyph edges.
  EXPECT_NEAR(two.x1 - 100, 2 * (one.x1 - 100), 2);
}

TEST_F(Text, UmlautsDrawAndMissingGlyphsAreSkipped) {
  TImageFont font = LoadImageFont(kDejaVu, 20, true);
  ASSERT_NE(font, nullptr);
  SetImageFont(font);
  // These two bytes are one UTF-8 character, while a lone 0xC3 is a lead byte without its
  // continuation.
  EXPECT_GT(TextWidth("\xC3\xA4"), 0) << "ä";
  EXPECT_NE(TextWidth("\xC3\x9F"), TextWidth("\xC3"));  // ß versus a broken byte
  // U+E123 (private use) is not in the face: it adds nothing and draws nothing.
  EXPECT_EQ(TextWidth("A\xEE\x84\xA3" "B"), TextWidth("AB"));
  // The literal is split because a hex escape takes every hex digit that follows, and B is one.
  DrawText("A\xEE\x84\xA3" "B", 100, 100);
  std::vector<uint32_t> with(BackBuffer(), BackBuffer() + 800 * 600);
  SetClearColor(0, 0, 0);
  Clear();
  DrawText("AB", 100, 100);
  // Equal pictures show that the skipped character did not move the pen either, since a gap would
  // shift the B.
  EXPECT_TRUE(std::equal(with.begin(), with.end(), BackBuffer()));
  // "Ä" is not "A".
  Clear();
  DrawText("\xC3\x84", 100, 100);
  std::vector<uint32_t> umlaut(BackBuffer(), BackBuffer() + 800 * 600);
  Clear();
  DrawText("A", 100, 100);
  EXPECT_FALSE(std::equal(umlaut.begin(), umlaut.end(), BackBuffer()));
  EXPECT_LT(LitBox().y0, 100 + 20);
}

TEST_F(Text, ColourTintsAndSmoothingDecidesTheEdges) {
  for (bool smooth : {true, false}) {
    TImageFont font = LoadImageFont(kDejaVu, 30, smooth);
    ASSERT_NE(font, nullptr);
    SetImageFont(font);
    // Each pass clears first, or the glyphs of the smooth pass would be counted in the hard-edged
    // one.
    SetClearColor(0, 0, 0);
    Clear();
    SetColor(255, 0, 0);
    DrawText("Os", 100, 100);
    SetColor(255, 255, 255);
    int partial = 0, full = 0, other = 0;
    for (int y = 90; y < 150; ++y)
      for (int x = 90; x < 200; ++x) {
        const uint32_t p = BackBufferPixel(x, y);
        // A pixel is 0xRRGGBB: the low 16 bits are green and blue, and the shift leaves red. So
        // 0x800000 gives r = 128 and counts as partial.
        if (p & 0xFFFF) ++other;
        const uint32_t r = p >> 16;
        if (r == 255) ++full;
        else if (r > 0) ++partial;
      }
    EXPECT_EQ(other, 0) << "red text has no green or blue";
    EXPECT_GT(full, 50);
    if (smooth)
      EXPECT_GT(partial, 20) << "anti-aliased edges";
    else
      EXPECT_EQ(partial, 0) << "hard edges";
  }
}

TEST_F(Text, UnreadableFontsGiveNoneAndNoneSelectsTheBuiltInFont) {
  // The process id keeps test programs that run at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("tessaro_font_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string junk = (dir / "junk.ttf").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // loader opens the file.
  std::ofstream(junk) << "this is no font";
  const std::string empty = (dir / "empty.ttf").string();
  // Braces matter here: with parentheses the line would declare a stream variable called empty
  // instead of creating the file.
  std::ofstream{empty};
  EXPECT_EQ(LoadImageFont(junk, 20, true), nullptr);
  EXPECT_EQ(LoadImageFont(empty, 20, true), nullptr);
  EXPECT_EQ(LoadImageFont((dir / "missing.ttf").string(), 20, true), nullptr);
  // The face is good, so it is the size of zero that must be refused.
  EXPECT_EQ(LoadImageFont(kDejaVu, 0, true), nullptr);
  std::filesystem::remove_all(dir);

  // Measured before any font is selected, as the reference for the return to the built-in font
  // below.
  const int builtin = TextWidth("Tessaro");
  TImageFont big = LoadImageFont(kDejaVu, 40, true);
  ASSERT_NE(big, nullptr);
  SetImageFont(big);
  EXPECT_GT(TextWidth("Tessaro"), builtin);
  SetImageFont(nullptr);
  EXPECT_EQ(GetImageFont(), nullptr);
  EXPECT_EQ(TextWidth("Tessaro"), builtin);
}

TEST_F(Text, EmbeddedFontLoadsFromTheRegistry) {
  // The built-in font's bytes serve as an embedded asset here.
  extern const unsigned char kBuiltinFontData[];
  // Declarations inside a function refer to the enclosing namespace, here the global one, so this
  // test has to stay outside the anonymous namespace above.
  extern const size_t kBuiltinFontData_size;
  RegisterAsset("Fonts\\Test.ttf", kBuiltinFontData, kBuiltinFontData_size);
  TImageFont font = LoadImageFont("incbin::Fonts\\Test.ttf", 16, true);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(LoadImageFont("incbin::fonts\\test.ttf", 16, true), nullptr) << "names are case-sensitive";
  EXPECT_EQ(LoadImageFont("incbin::Fonts\\Missing.ttf", 16, true), nullptr);
  // This must be measured before SetImageFont, while the built-in font is still active.
  const int builtin = TextWidth("Züge: 12");
  SetImageFont(font);
  EXPECT_EQ(TextWidth("Züge: 12"), builtin) << "the same face at the same size";
}
