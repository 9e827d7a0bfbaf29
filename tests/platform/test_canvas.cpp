// The software renderer: blend modes, clamping, coverage, scaling, mirroring,
// sampling and grabbing, probed pixel by pixel on the back buffer.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

using namespace platform;

namespace {

// Packs three channels as 0xRRGGBB, the layout BackBufferPixel is compared against, so (200, 100,
// 50) becomes 0xC86432. Nothing is clamped: a channel above 255 spills into the byte above it.
uint32_t Rgb24(int r, int g, int b) { return static_cast<uint32_t>(r << 16 | g << 8 | b); }

// An image built by hand (the canvas draws any RGBA frame).
TImage MakeImage(int w, int h, int flags, const std::function<uint32_t(int x, int y)>& argb) {
  // Builds a fresh single-frame image on each call, so two images never share pixels, which
  // matters to the tests that grab into theirs.
  auto pm = std::make_shared<Pixmap>();
  pm->width = w;
  pm->height = h;
  pm->format = PF_RGBA8888;
  // Four bytes per pixel. The cast comes first, so the whole product is computed in size_t.
  pm->pixels.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = argb(x, y);
      uint8_t* d = pm->Row(y) + x * 4;
      // The callback gives 0xAARRGGBB while memory holds R, G, B, A: 0x80C86432 is stored as C8,
      // 64, 32, 80.
      d[0] = static_cast<uint8_t>(p >> 16);
      d[1] = static_cast<uint8_t>(p >> 8);
      d[2] = static_cast<uint8_t>(p);
      d[3] = static_cast<uint8_t>(p >> 24);
    }
  auto img = std::make_shared<Image>();
  img->width = w;
  img->height = h;
  img->flags = flags;
  img->frames.push_back(pm);
  return img;
}

// Distinct opaque texels, so a wrong texel shows.
uint32_t Pattern(int x, int y) { return 0xFF000000u | Rgb24(10 + x * 20, 10 + y * 20, (x * 7 + y * 13) % 256); }
// The pattern as the back buffer shows it, without alpha. From x or y = 13 on, 10 + 13 * 20 = 270
// passes 255 and spills upwards; the mask keeps such values within 24 bits.
uint32_t PatternRgb(int x, int y) { return Pattern(x, y) & 0xFFFFFF; }

// Gives each test an 800 x 600 window with the drawing state of a newly opened one. Tests rely on
// those defaults (white, alpha 1, scale 1, MASKBLEND) wherever they set nothing themselves.
class Canvas : public ::testing::Test {
 protected:
  // The headless backend has to be in place before the platform starts, and the platform before a
  // window opens. If the window fails to open, the fatal assertion here keeps the test body from
  // running.
  void SetUp() override {
    support::ResetToStartValues();
    headless::Install();
    StartPlatform();
    ASSERT_TRUE(OpenWindow(800, 600, true, 60));
  }
  // The clear colour stays set afterwards, so a later plain Clear() in the same test repaints with
  // this colour.
  void Fill(int r, int g, int b) {
    SetClearColor(r, g, b);
    Clear();
  }
};

}  // namespace

// Moves each piece of drawing state away from its default, then opens a window again and expects
// the defaults back.
TEST_F(Canvas, NewWindowDrawingState) {
  SetClearColor(9, 9, 9);
  SetColor(1, 2, 3);
  SetAlpha(0.3);
  SetBlend(LIGHTBLEND);
  SetScale(2, -3);
  Clear();
  // The key press is queued but not read before the window opens, so the KeyHit below would count
  // it if it survived.
  headless::Push(headless::KeyDownEv(KEY_SPACE));
  // Unlike the drawing state, a title set beforehand carries over to the window opened next.
  SetWindowTitle("Tessaro");
  ASSERT_TRUE(OpenWindow(800, 600, true, 60));
  EXPECT_EQ(GetClearColor(), (Rgb{0, 0, 0}));
  EXPECT_EQ(GetColor(), (Rgb{255, 255, 255}));
  EXPECT_EQ(GetAlpha(), 1.0);
  EXPECT_EQ(GetAlpha8(), 255);
  EXPECT_EQ(GetBlend(), MASKBLEND);
  EXPECT_EQ(GetScaleX(), 1.0f);
  EXPECT_EQ(GetScaleY(), 1.0f);
  EXPECT_EQ(GetImageFont(), nullptr);
  EXPECT_EQ(BackBufferPixel(0, 0), 0u);
  EXPECT_EQ(BackBufferPixel(799, 599), 0u);
  EXPECT_EQ(KeyHit(KEY_SPACE), 0) << "opening a window resets the input state";
  ASSERT_FALSE(headless::Windows().empty());
  EXPECT_EQ(headless::Windows().back().title, "Tessaro");
  EXPECT_EQ(headless::Windows().back().width, 800);

  // The forced failure is used up by one attempt: the next OpenWindow succeeds, here with another
  // size.
  headless::FailNextWindow();
  EXPECT_FALSE(OpenWindow(800, 600, true, 60));
  EXPECT_TRUE(OpenWindow(480, 320, true, 60));
}

TEST_F(Canvas, ClampsColourAndAlpha) {
  SetColor(300, -5, 128);
  EXPECT_EQ(GetColor(), (Rgb{255, 0, 128}));
  SetAlpha(1.5);
  EXPECT_EQ(GetAlpha8(), 255);
  SetAlpha(-0.2);
  EXPECT_EQ(GetAlpha8(), 0);
  // 0.999 * 255 = 254.745, which truncates to 254; rounding would give 255.
  SetAlpha(0.999);
  EXPECT_EQ(GetAlpha8(), 254) << "applied as trunc(a * 255)";

  SetBlend(ALPHABLEND);
  Fill(100, 150, 200);
  SetColor(300, -5, 128);
  SetAlpha(1.5);
  // Drawn with out-of-range colour and alpha, so the clamped values must reach the pixels and not
  // just the getters.
  DrawRect(10, 10, 5, 5);
  EXPECT_EQ(BackBufferPixel(12, 12), Rgb24(255, 0, 128));

  // These are the modes in which alpha 0 leaves the destination alone. SOLIDBLEND and SHADEBLEND
  // ignore the current alpha, so they would paint here.
  for (int mode : {ALPHABLEND, LIGHTBLEND, MASKBLEND}) {
    Fill(100, 150, 200);
    SetBlend(mode);
    SetAlpha(-0.2);
    // The rectangle covers the whole buffer. Pixel (5, 5) below is touched by it alone, pixel (21,
    // 21) by the image as well.
    DrawRect(0, 0, 800, 600);
    DrawImage(MakeImage(4, 4, 0, Pattern), 20, 20);
    EXPECT_EQ(BackBufferPixel(21, 21), Rgb24(100, 150, 200)) << "mode " << mode;
    EXPECT_EQ(BackBufferPixel(5, 5), Rgb24(100, 150, 200)) << "mode " << mode;
  }
}

// Every mode on one destination (100, 150, 200), source colour (200, 100, 50).
TEST_F(Canvas, BlendModesInIntegers) {
  // Alpha 0.5 becomes trunc(127.5) = 127. For red in ALPHABLEND that gives (200 * 127 + 100 * 128
  // + 127) / 255 = 38327 / 255 = 150; in LIGHTBLEND 100 + 25400 / 255 = 199.
  struct Case {
    int mode;
    double alpha;
    uint32_t expected;
  } cases[] = {
      {SOLIDBLEND, 0.5, Rgb24(200, 100, 50)},   // opaque whatever the alpha
      {ALPHABLEND, 1.0, Rgb24(200, 100, 50)},
      // a = 127: (s*127 + d*128 + 127) / 255
      {ALPHABLEND, 0.5, Rgb24(150, 125, 125)},
      // d + s*127/255
      {LIGHTBLEND, 0.5, Rgb24(199, 199, 224)},
      {LIGHTBLEND, 1.0, Rgb24(255, 250, 250)},  // saturates
      // s*d/255, alpha ignored
      {SHADEBLEND, 0.5, Rgb24(78, 58, 39)},
      {MASKBLEND, 0.5, Rgb24(100, 150, 200)},   // 127 < 128: nothing
      {MASKBLEND, 0.51, Rgb24(200, 100, 50)},   // 130: opaque
  };
  // Each case is drawn twice, as a rectangle and as an image, because both must give the same
  // integer result.
  for (const Case& c : cases) {
    Fill(100, 150, 200);
    SetBlend(c.mode);
    SetAlpha(c.alpha);
    SetColor(200, 100, 50);
    DrawRect(0, 0, 4, 4);
    EXPECT_EQ(BackBufferPixel(1, 1), c.expected) << "rect, mode " << c.mode << " alpha " << c.alpha;
    // The same source as an opaque white image tinted by the colour.
    Fill(100, 150, 200);
    // A white texel times the colour is the colour itself, 255 * 200 / 255 = 200, so the expected
    // value of the rectangle holds for the image too.
    DrawImage(MakeImage(4, 4, 0, [](int, int) { return 0xFFFFFFFFu; }), 10, 10);
    EXPECT_EQ(BackBufferPixel(11, 11), c.expected) << "image, mode " << c.mode << " alpha " << c.alpha;
  }
}

TEST_F(Canvas, TexelAlphaColourAndTint) {
  // Texel (200, 100, 50) at alpha 128, colour (128, 255, 0), alpha 1:
  // s = (100, 100, 0), a = 128.
  TImage img = MakeImage(2, 1, 0, [](int x, int) { return x == 0 ? 0x80C86432u : 0x00C86432u; });
  // The image has one texel at alpha 128 and one at alpha 0, both with the same colour, and each
  // mode states what either shows over grey 40. The tint truncates: 200 * 128 / 255 = 100.
  struct Case {
    int mode;
    uint32_t texelShown, transparentShown;
  } cases[] = {
      {ALPHABLEND, Rgb24((100 * 128 + 40 * 127 + 127) / 255, (100 * 128 + 40 * 127 + 127) / 255, (40 * 127 + 127) / 255),
       Rgb24(40, 40, 40)},
      {LIGHTBLEND, Rgb24(40 + 100 * 128 / 255, 40 + 100 * 128 / 255, 40), Rgb24(40, 40, 40)},
      {MASKBLEND, Rgb24(100, 100, 0), Rgb24(40, 40, 40)},
      {SOLIDBLEND, Rgb24(100, 100, 0), Rgb24(100, 100, 0)},  // alpha-0 texels are drawn too
      {SHADEBLEND, Rgb24(100 * 40 / 255, 100 * 40 / 255, 0), Rgb24(100 * 40 / 255, 100 * 40 / 255, 0)},
  };
  // Alpha is still 1 from the new window, so the texel alpha of 128 acts alone. That just reaches
  // the threshold of MASKBLEND, and the texel is drawn.
  for (const Case& c : cases) {
    Fill(40, 40, 40);
    SetBlend(c.mode);
    SetColor(128, 255, 0);
    DrawImage(img, 100, 100);
    EXPECT_EQ(BackBufferPixel(100, 100), c.texelShown) << "mode " << c.mode;
    EXPECT_EQ(BackBufferPixel(101, 100), c.transparentShown) << "mode " << c.mode;
  }
  // The current alpha multiplies the texel alpha: 128 * 127 / 255 = 63 < 128.
  Fill(40, 40, 40);
  SetBlend(MASKBLEND);
  SetColor(255, 255, 255);
  SetAlpha(0.5);
  DrawImage(img, 100, 100);
  EXPECT_EQ(BackBufferPixel(100, 100), Rgb24(40, 40, 40));
}

TEST_F(Canvas, FractionalPositionsAreExactCopies) {
  // Both flag sets must give the same copy: at scale 1 filtering may not blur, even at a
  // fractional position.
  for (int flags : {0, FILTEREDIMAGE | MASKEDIMAGE}) {
    TImage img = MakeImage(8, 5, flags, Pattern);
    // The first covered pixel is floor(x + 0.5). 23.4 gives 23 and 23.5 gives 24, as a pixel
    // centre lying exactly on the left edge is not covered; -3.5 gives -3.
    struct Case {
      float x, y;
      int px, py;  // first covered pixel
    } cases[] = {{23.5f, 10.5f, 24, 11}, {23.4f, 10.0f, 23, 10}, {23.6f, 9.51f, 24, 10}, {-3.5f, -2.5f, -3, -2}};
    for (const Case& c : cases) {
      Fill(1, 2, 3);
      DrawImage(img, c.x, c.y);
      // Runs one pixel beyond the image on each side, so a copy that is too large or shifted shows
      // up against the fill colour.
      for (int y = -1; y <= 5; ++y)
        for (int x = -1; x <= 8; ++x) {
          const int bx = c.px + x, by = c.py + y;
          // The last case starts off the buffer, and its clipped pixels cannot be compared with
          // the fill. Its first visible texel is (3, 2), at pixel (0, 0).
          if (bx < 0 || by < 0) continue;
          const bool inside = x >= 0 && x < 8 && y >= 0 && y < 5;
          ASSERT_EQ(BackBufferPixel(bx, by), inside ? PatternRgb(x, y) : Rgb24(1, 2, 3))
              << "flags " << flags << " at (" << c.x << ", " << c.y << ") texel " << x << "," << y;
        }
    }
  }
}

TEST_F(Canvas, RectangleCoverageByPixelCentres) {
  // A pixel is covered when its centre lies right of the left edge and not beyond the right one.
  // With x = 10.5 and width 5 the span is 10.5 to 15.5: centre 10.5 is out and 15.5 is in, giving
  // pixels 11 to 15. A width of 512 at scale 0.39 ends at 595 + 199.68, so 794 is the last column.
  struct Case {
    float x, y, w, h, sx, sy;
    int x0, y0, x1, y1;  // covered pixels, inclusive
  } cases[] = {
      {10, 10, 5, 3, 1, 1, 10, 10, 14, 12},
      {10.5f, 10.25f, 5, 3, 1, 1, 11, 10, 15, 12},
      {10, 10, 5, 5, 2, 3, 10, 10, 19, 24},
      {20, 10, 5, 2, -1, 1, 15, 10, 19, 11},   // mirrored to the left
      {20, 10, 5, 2, 1, -2, 20, 6, 24, 9},     // mirrored upwards
      {0, 0, 2.4f, 1, 1, 1, 0, 0, 1, 0},       // centre 2.5 lies outside
      {595, 5, 512, 512, 0.39f, 0.39f, 595, 5, 794, 204},
  };
  for (const Case& c : cases) {
    Fill(0, 0, 0);
    SetScale(c.sx, c.sy);
    DrawRect(c.x, c.y, c.w, c.h);
    SetScale(1, 1);
    // Checks a margin of two pixels as well. For the rectangle at (0, 0) this goes down to -2,
    // where the probe is expected to read 0 like the cleared surroundings.
    for (int y = c.y0 - 2; y <= c.y1 + 2; ++y)
      for (int x = c.x0 - 2; x <= c.x1 + 2; ++x) {
        const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
        ASSERT_EQ(BackBufferPixel(x, y), inside ? 0xFFFFFFu : 0u)
            << "rect (" << c.x << "," << c.y << "," << c.w << "," << c.h << ") scale " << c.sx << "," << c.sy
            << " pixel " << x << "," << y;
      }
  }
}

TEST_F(Canvas, ScaledAndMirroredImagesUnfiltered) {
  TImage img = MakeImage(4, 3, MASKEDIMAGE, Pattern);
  // The anchor is (100, 100) throughout. A negative scale extends the image left of or above it:
  // width 4 at scale -2 covers columns 92 to 99.
  struct Case {
    float sx, sy;
    // pixel (x0 + i, y0 + j) for i < cols, j < rows shows texel tx(i), ty(j)
    int x0, y0, cols, rows;
    // Follows from sampling at the pixel centre. At scale 0.5, pixel i lies at u = (i + 0.5) / 0.5
    // = 2i + 1, exactly between two texels, and the lower one, 2i, is expected.
    std::function<int(int)> tx, ty;
  } cases[] = {
      {2, 2, 100, 100, 8, 6, [](int i) { return i / 2; }, [](int j) { return j / 2; }},
      {-1, 1, 96, 100, 4, 3, [](int i) { return 3 - i; }, [](int j) { return j; }},
      {1, -1, 100, 97, 4, 3, [](int i) { return i; }, [](int j) { return 2 - j; }},
      {-2, -1, 92, 97, 8, 3, [](int i) { return 3 - i / 2; }, [](int j) { return 2 - j; }},
      {0.5f, 1, 100, 100, 2, 3, [](int i) { return 2 * i; }, [](int j) { return j; }},
  };
  for (const Case& c : cases) {
    Fill(0, 0, 0);
    SetScale(c.sx, c.sy);
    DrawImage(img, 100, 100);
    SetScale(1, 1);
    for (int j = -1; j <= c.rows; ++j)
      for (int i = -1; i <= c.cols; ++i) {
        const bool inside = i >= 0 && i < c.cols && j >= 0 && j < c.rows;
        ASSERT_EQ(BackBufferPixel(c.x0 + i, c.y0 + j), inside ? PatternRgb(c.tx(i), c.ty(j)) : 0u)
            << "scale " << c.sx << "," << c.sy << " at " << i << "," << j;
      }
  }
}

TEST_F(Canvas, FilteredImagesSampleBilinearlyWhenScaled) {
  // Black and white texels side by side, doubled: centres at u = 0.25, 0.75,
  // 1.25, 1.75 give 0, 1/4, 3/4 and 1 of white (edges clamped).
  TImage img = MakeImage(2, 1, FILTEREDIMAGE, [](int x, int) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
  SetScale(2, 1);
  DrawImage(img, 10, 0);
  // White times the weight, rounded to nearest: 255 / 4 = 63.75 gives 64 and 255 * 3 / 4 = 191.25
  // gives 191.
  const int expected[] = {0, 64, 191, 255};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(BackBufferPixel(10 + i, 0), Rgb24(expected[i], expected[i], expected[i])) << i;
  // Mirrored by -1 the samples fall on texel centres: an exact mirror image.
  TImage pat = MakeImage(5, 4, FILTEREDIMAGE, Pattern);
  SetScale(-1, -1);
  DrawImage(pat, 300, 300);
  // With both scales at -1 the image ends at the anchor 300, so texel (0, 0) lands on pixel (299,
  // 299) and the others run left and up from there.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i) ASSERT_EQ(BackBufferPixel(299 - i, 299 - j), PatternRgb(i, j)) << i << "," << j;
}

TEST_F(Canvas, ClipsAtTheBackBufferEdges) {
  TImage img = MakeImage(10, 10, 0, Pattern);
  // The scale stretches sizes but not positions, so the same draws clip at other texels when
  // doubled.
  for (float sx : {1.0f, 2.0f}) {
    Fill(0, 0, 0);
    SetScale(sx, sx);
    DrawImage(img, -5, -5);
    DrawImage(img, 795, 580);
    // Far outside in both directions: the draw must get through clipping without touching the
    // probed pixels.
    DrawImage(img, 1e9f, -1e9f);
    // Overlaps the left, right and bottom edges. It starts at row 590, so row 589 still shows the
    // image drawn at (795, 580).
    DrawRect(-100, 590, 2000, 100);
    SetScale(1, 1);
    // Pixel centre 0.5 is 5.5 from the image's left edge: texel 5 at scale 1, and 5.5 / 2 = 2.75,
    // so texel 2, at scale 2.
    EXPECT_EQ(BackBufferPixel(0, 0), sx == 1 ? PatternRgb(5, 5) : PatternRgb(2, 2));
    // The centre lies 4.5 across and 9.5 down in the image: texel (4, 9) at scale 1, and (2.25,
    // 4.75), so texel (2, 4), at scale 2.
    EXPECT_EQ(BackBufferPixel(799, 589), sx == 1 ? PatternRgb(4, 9) : PatternRgb(2, 4));
    EXPECT_EQ(BackBufferPixel(400, 595), 0xFFFFFFu);
  }
}

TEST_F(Canvas, GrabWithTheMaskedFlag) {
  Fill(0, 0, 0);
  // Puts the colours down exactly as set: two columns in what becomes the mask colour, then two in
  // an ordinary colour, both two rows high.
  SetBlend(SOLIDBLEND);
  SetColor(255, 0, 255);
  DrawRect(0, 0, 2, 2);
  SetColor(10, 20, 30);
  DrawRect(2, 0, 2, 2);
  SetMaskColor(255, 0, 255);
  for (int flags : {static_cast<int>(MASKEDIMAGE), 0}) {
    // Filled with an alpha of 0x12, which is neither 0 nor 255, so a pixel the grab failed to
    // write would fail the checks below.
    TImage img = MakeImage(6, 3, flags, [](int, int) { return 0x12345678u; });
    // Image column x reads buffer column x - 2. Columns 0 and 1 therefore lie outside, 2 and 3
    // hold the mask colour, and 4 and 5 the ordinary one.
    GrabImage(img, -2, 0);
    const uint8_t* row = img->frames[0]->Row(0);
    for (int x = 0; x < 2; ++x)  // outside the back buffer: transparent
      EXPECT_EQ(row[x * 4 + 3], 0) << x;
    // The colour bytes stay those of the mask colour with either flag; the flag decides the alpha
    // alone.
    for (int x = 2; x < 4; ++x) {  // the mask colour
      EXPECT_EQ(row[x * 4 + 0], 255);
      EXPECT_EQ(row[x * 4 + 1], 0);
      EXPECT_EQ(row[x * 4 + 3], flags ? 0 : 255) << x;
    }
    for (int x = 4; x < 6; ++x) {
      EXPECT_EQ(row[x * 4 + 0], 10);
      EXPECT_EQ(row[x * 4 + 2], 30);
      EXPECT_EQ(row[x * 4 + 3], 255);
    }
    // Image pixel (3, 2) is buffer pixel (1, 2), just below the two-row rectangles, where only the
    // clear has painted.
    EXPECT_EQ(img->frames[0]->Row(2)[3 * 4 + 3], 255) << "cleared black is no mask colour";
  }
  // A grabbed masked image redrawn in mask mode keeps what is below its holes.
  TImage img = MakeImage(4, 2, MASKEDIMAGE, [](int, int) { return 0u; });
  // The mask colour set above still applies, so the left two columns of this grab become holes.
  GrabImage(img, 0, 0);
  Fill(7, 7, 7);
  SetBlend(MASKBLEND);
  SetColor(255, 255, 255);
  DrawImage(img, 0, 0);
  EXPECT_EQ(BackBufferPixel(0, 0), Rgb24(7, 7, 7));
  EXPECT_EQ(BackBufferPixel(3, 1), Rgb24(10, 20, 30));
}

TEST_F(Canvas, PresentShowsTheBackBuffer) {
  Fill(50, 50, 50);
  SetColor(200, 0, 0);
  // A single pixel, so its right-hand neighbour must already show the clear colour in the
  // presented frame.
  DrawRect(10, 10, 1, 1);
  Present();
  ASSERT_EQ(headless::PresentCount(), 1);
  EXPECT_EQ(headless::LastFrame().Pixel(10, 10), Rgb24(200, 0, 0));
  EXPECT_EQ(headless::LastFrame().Pixel(11, 10), Rgb24(50, 50, 50));
  // Repaints the back buffer without presenting it; the frame shown before must keep its red
  // pixel.
  Clear();
  EXPECT_EQ(headless::LastFrame().Pixel(10, 10), Rgb24(200, 0, 0)) << "frames are copies";
}

// A clear is paid lazily, span by span, where nothing opaque covers it
// first, and DrawKept copies only what was drawn over its block since it
// last drew it, for each of the blocks it keeps. Reading the buffer after every step pays each clear at
// once, and DrawImage copies the whole block: a run without either must
// show the very same frames.
TEST_F(Canvas, FramesAreTheSameWhenTheBufferIsReadAfterEveryStep) {
  // One opaque image, one with every third diagonal at alpha 128, one with transparent holes and
  // one filtered. The half-transparent one uses PatternRgb because its channel sums pass 255 and
  // would otherwise spill into the alpha byte.
  const TImage images[] = {
      MakeImage(40, 30, 0, Pattern),
      MakeImage(33, 17, 0, [](int x, int y) { return ((x + y) % 3 ? 0xFF000000u : 0x80000000u) | PatternRgb(x, y); }),
      MakeImage(25, 25, MASKEDIMAGE, [](int x, int y) { return (x * y) % 5 ? Pattern(x, y) : 0u; }),
      MakeImage(12, 40, FILTEREDIMAGE, Pattern),
  };
  // Alpha 1 stands twice to be picked more often. The others come to 127, 102, 51 and 0, all under
  // the MASKBLEND threshold of 128.
  const double alphas[] = {1, 1, 0.5, 0.4, 0.2, 0};
  const float scales[][2] = {{1, 1}, {1, 1}, {2, 1.5f}, {-1, 1}, {0.5f, 3}};
  // The first block spans (100, 50) to (399, 249) and the second starts at (350, 150), so at home
  // they share a 50 x 100 corner.
  const int homes[][2] = {{100, 50}, {350, 150}};
  // Plays one fixed random script and returns a copy of the buffer after each frame. The flags may
  // change only how the pixels come about: both runs have to make the same picks in the same
  // order, so a pick added under either flag would put them out of step.
  auto run = [&](bool readEveryStep, bool keep) {
    // Two blocks, each mostly at its own place, where they overlap; made
    // anew for each run, as grabs change them.
    const TImage blocks[] = {MakeImage(300, 200, 0, [](int x, int y) { return 0xFF000000u | Rgb24(x % 256, y, 99); }),
                             MakeImage(150, 120, 0, [](int x, int y) { return 0xFF000000u | Rgb24(7, x, y); })};
    // Opening the window again resets colour, blend, alpha and scale, so the second run does not
    // inherit the state the first one ended in.
    EXPECT_TRUE(OpenWindow(800, 600, true, 60));
    // The same seed in each run makes the scripts identical.
    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Gives half-pixel steps from -20 up to just under span - 20: for 840 that is -20 to 819.5, so
    // some draws cross each edge of the buffer.
    auto coord = [&](int span) { return static_cast<float>(pick(span * 2) - 40) / 2.0f; };
    std::vector<std::vector<uint32_t>> frames;
    for (int frame = 0; frame < 40; ++frame) {
      for (int step = 0; step < 24; ++step) {
        // pick(1) can only be 0, so the first step of each frame is a clear. Later steps choose
        // among eight, where 3, 4 and 5 fall to the default and draw an image.
        switch (pick(step == 0 ? 1 : 8)) {
          case 0:
            SetClearColor(pick(4) == 0 ? 90 : 30, 40, 50);
            Clear();
            break;
          case 1:
          case 2:
            // Counts on the five blend modes being consecutive values starting at MASKBLEND.
            SetBlend(MASKBLEND + pick(5));
            SetAlpha(alphas[pick(6)]);
            pick(2) ? SetColor(255, 255, 255) : SetColor(pick(256), pick(256), pick(256));
            SetScale(1, 1);
            DrawRect(coord(840), coord(640), static_cast<float>(1 + pick(400)), static_cast<float>(1 + pick(300)));
            break;
          case 6: {
            // Mostly where it was; now and then elsewhere or in another state.
            const int b = pick(2);
            const TImage& block = blocks[b];
            // Each coordinate keeps its home value four times out of five, independently, so the
            // block is at home in both about 64 times in 100.
            const int x = pick(5) ? homes[b][0] : pick(500), y = pick(5) ? homes[b][1] : pick(400);
            SetBlend(pick(6) ? ALPHABLEND : MASKBLEND + pick(5));
            SetAlpha(pick(6) ? 1.0 : 0.5);
            pick(6) ? SetColor(255, 255, 255) : SetColor(200, 100, 50);
            SetScale(1, 1);
            // The one place where the runs draw differently. Neither branch picks a random number.
            if (keep)
              DrawKept(block, x, y);
            else
              DrawImage(block, static_cast<float>(x), static_cast<float>(y));
            break;
          }
          case 7:
            // The grabbed area stays inside the buffer, since 499 + 300 and 399 + 200 are below
            // 800 and 600. The block's pixels change in both runs alike.
            if (pick(2) == 0) GrabImage(blocks[pick(2)], pick(500), pick(400));  // new pixels for a block
            break;
          default: {
            SetBlend(MASKBLEND + pick(5));
            SetAlpha(alphas[pick(6)]);
            pick(2) ? SetColor(255, 255, 255) : SetColor(pick(256), pick(256), pick(256));
            const auto& s = scales[pick(5)];
            SetScale(s[0], s[1]);
            DrawImage(images[pick(4)], coord(840), coord(640));
            break;
          }
        }
        // Only the act of reading counts; the value is dropped. One pixel is enough to settle the
        // whole clear.
        if (readEveryStep) BackBufferPixel(0, 0);
      }
      // Copies all 800 * 600 pixels, as the drawing goes on in the same buffer.
      frames.emplace_back(BackBuffer(), BackBuffer() + 800 * 600);
    }
    return frames;
  };
  // The plain reference: the buffer read after each step, and blocks drawn whole by DrawImage.
  const auto eager = run(true, false);
  const auto lazy = run(false, true);
  ASSERT_EQ(eager.size(), lazy.size());
  // Frames build on one another through the buffer and the grabbed blocks, so the first one
  // reported is the place to start looking.
  for (size_t i = 0; i < eager.size(); ++i) EXPECT_TRUE(eager[i] == lazy[i]) << "frame " << i;
}

TEST_F(Canvas, KeptBlockShowsWhatWasDrawnOverItAndItsNewPixels) {
  const TImage block = MakeImage(60, 40, 0, [](int x, int y) { return 0xFF000000u | Rgb24(x, y, 200); });
  Fill(30, 30, 30);
  SetBlend(ALPHABLEND);
  DrawKept(block, 100, 50);
  // Pixel (110, 60) is block pixel (10, 10), whose colour carries its own coordinates. The test
  // keeps returning to this spot.
  EXPECT_EQ(BackBufferPixel(110, 60), Rgb24(10, 10, 200));
  SetColor(255, 0, 0);
  // Covers (105, 55) to (114, 64), and so the probed pixel.
  DrawRect(105, 55, 10, 10);  // over the block, and left there for the next frame
  SetColor(255, 255, 255);
  EXPECT_EQ(BackBufferPixel(110, 60), Rgb24(255, 0, 0));
  Clear();
  DrawKept(block, 100, 50);
  EXPECT_EQ(BackBufferPixel(110, 60), Rgb24(10, 10, 200)) << "the part drawn over is the block's again";
  // The last pixel of the block, (59, 39), and below it the first one past its corner, which must
  // be the clear colour.
  EXPECT_EQ(BackBufferPixel(159, 89), Rgb24(59, 39, 200));
  EXPECT_EQ(BackBufferPixel(160, 90), Rgb24(30, 30, 30));
  // New pixels grabbed into the block show on its next draw.
  SetColor(0, 90, 0);
  // As large as the block, so the grab below replaces all of its pixels with green.
  DrawRect(400, 300, 60, 40);
  SetColor(255, 255, 255);
  GrabImage(block, 400, 300);
  Clear();
  DrawKept(block, 100, 50);
  EXPECT_EQ(BackBufferPixel(110, 60), Rgb24(0, 90, 0));
  EXPECT_EQ(BackBufferPixel(420, 320), Rgb24(30, 30, 30));
  // Elsewhere it is drawn anew; what it covered before is cleared.
  Clear();
  // The old place must not be taken for still holding the block: the clear has to show there
  // again.
  DrawKept(block, 700, 500);
  EXPECT_EQ(BackBufferPixel(110, 60), Rgb24(30, 30, 30));
  EXPECT_EQ(BackBufferPixel(710, 510), Rgb24(0, 90, 0));
  // In another blend mode it is DrawImage's, over what lies below.
  Clear();
  SetBlend(LIGHTBLEND);
  DrawKept(block, 700, 500);
  // LIGHTBLEND adds: 30 + 0, 30 + 90, 30 + 0. A plain copy of the block would give (0, 90, 0).
  EXPECT_EQ(BackBufferPixel(710, 510), Rgb24(30, 120, 30));
}

TEST_F(Canvas, KeptBlocksThatOverlapShowWhicheverWasDrawnLast) {
  // Red covers 100 to 149 and blue 120 to 169 in both directions. Pixel 130 lies in both, 110 in
  // red alone and 160 in blue alone.
  const TImage red = MakeImage(50, 50, 0, [](int, int) { return 0xFF000000u | Rgb24(200, 0, 0); });
  const TImage blue = MakeImage(50, 50, 0, [](int, int) { return 0xFF000000u | Rgb24(0, 0, 200); });
  Fill(30, 30, 30);
  SetBlend(ALPHABLEND);
  // The first round draws both blocks for the first time; the later ones meet blocks already kept
  // at their places.
  for (int frame = 0; frame < 3; ++frame) {
    Clear();
    // Read only once both cover what a clear owes there: reading pays it.
    DrawKept(red, 100, 100);
    DrawKept(blue, 120, 120);
    EXPECT_EQ(BackBufferPixel(130, 130), Rgb24(0, 0, 200)) << frame;
    EXPECT_EQ(BackBufferPixel(110, 110), Rgb24(200, 0, 0)) << frame;
    // Red has not moved, but blue was drawn over its corner since, so that corner must be copied
    // again.
    DrawKept(red, 100, 100);
    EXPECT_EQ(BackBufferPixel(130, 130), Rgb24(200, 0, 0)) << frame;
    EXPECT_EQ(BackBufferPixel(160, 160), Rgb24(0, 0, 200)) << frame;
  }
}

TEST_F(Canvas, KeptBlockDrawnOverInManyPlacesIsWholeAgain) {
  const TImage block = MakeImage(200, 100, 0, [](int x, int y) { return 0xFF000000u | Rgb24(x, y, 50); });
  Fill(30, 30, 30);
  SetBlend(ALPHABLEND);
  DrawKept(block, 300, 200);
  SetColor(255, 0, 0);
  // The remainders keep each 3 x 3 square inside the block, as 194 + 3 and 94 + 3 stay below 200
  // and 100. 37 and 195 share no factor, so the 60 squares start in 60 different columns.
  for (int i = 0; i < 60; ++i) DrawRect(static_cast<float>(300 + (i * 37) % 195), static_cast<float>(200 + (i * 53) % 95), 3, 3);
  SetColor(255, 255, 255);
  Clear();
  DrawKept(block, 300, 200);
  for (int i = 0; i < 60; ++i) {
    // The middle of each square. For i = 1 the square starts at (37, 53), so block pixel (38, 54)
    // must read (38, 54, 50) again.
    const int x = (i * 37) % 195 + 1, y = (i * 53) % 95 + 1;
    EXPECT_EQ(BackBufferPixel(300 + x, 200 + y), Rgb24(x, y, 50)) << i;
  }
}
