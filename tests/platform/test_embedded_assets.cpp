// The ten files carried inside the program: their names and order, and that
// each decodes with the platform's own loaders into what the game expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "game/embedded_assets.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

using namespace platform;

namespace {

// The expected names in the expected order. The loaders below use the same names behind an
// "incbin::" prefix, so a renamed asset has to change here and in those tests.
const char* const kNames[] = {
    "Cursor.bmp",
    "Fonts\\CONTF___.ttf",
    "Archive\\Buttonunbeschriftet.png",
    "Archive\\ButtonL.png",
    "Archive\\ButtonR.png",
    "Sounds\\paper small movement.ogg",
    "Sounds\\Bell small jingle.ogg",
    "Sounds\\Mouse_click.ogg",
    "Sounds\\papper taidying.ogg",
    "Sounds\\trumpets fanfar.ogg",
};

// As start-up does it: every asset registered, magenta as the mask colour.
void Prepare() {
  // The assets must be registered before a test looks one up or loads it, and the mask colour set
  // before a masked image is loaded.
  headless::Install();
  StartPlatform();
  for (size_t i = 0; i < kEmbeddedAssetCount; ++i)
    RegisterAsset(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
  SetMaskColor(255, 0, 255);
}

// One pixel split into channels as plain ints, so that differences and sums in the checks cannot
// wrap.
struct Px {
  int r, g, b, a;
};
Px At(const TPixmap& pm, int x, int y) {
  // ReadPixel returns 0xAARRGGBB: opaque magenta 0xFFFF00FF splits into r 255, g 0, b 255, a 255.
  const uint32_t p = ReadPixel(pm, x, y);
  return {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255), static_cast<int>(p & 255),
          static_cast<int>(p >> 24)};
}
// Opaque, nearly neutral (channels at most 12 apart) and of middle brightness. The limits of 100
// and 250 shut out both the black of an arrow and pure white.
bool Grey(const Px& p) {
  return p.a == 255 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) <= 12 && p.r >= 100 && p.r <= 250;
}
// Ends at 40, well below where Grey begins, so no pixel counts as both and anti-aliased tones in
// between count as neither.
bool Black(const Px& p) { return p.a == 255 && p.r < 40 && p.g < 40 && p.b < 40; }

}  // namespace

using EmbeddedAssets = support::StartValuesTest;

TEST_F(EmbeddedAssets, TheTenAreListedInStartUpOrderAndNotEmpty) {
  // Fatal, because the loop below indexes the ten entries of kNames by this count.
  ASSERT_EQ(kEmbeddedAssetCount, 10u);
  for (size_t i = 0; i < kEmbeddedAssetCount; ++i) {
    EXPECT_STREQ(kEmbeddedAssets[i].name, kNames[i]);
    EXPECT_GT(kEmbeddedAssets[i].size, 0u) << kNames[i];
  }
}

TEST_F(EmbeddedAssets, CursorIsA24BitBitmapWithItsTipAtTheTopLeft) {
  Prepare();
  const uint8_t* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(FindAsset("Cursor.bmp", &data, &size));
  // A bitmap starts with a 14-byte file header and a 40-byte info header. The check makes the
  // fixed offsets read below valid.
  ASSERT_GE(size, 54u);
  EXPECT_EQ(data[0], 'B');
  EXPECT_EQ(data[1], 'M');
  // The field is a 16-bit little-endian number at offset 28; the shift binds tighter than the |.
  EXPECT_EQ(data[28] | data[29] << 8, 24);  // bits per pixel: no alpha channel

  // Unmasked, the background is plain magenta and nothing is transparent.
  TImage plain = LoadImage("incbin::Cursor.bmp", 0);
  ASSERT_NE(plain, nullptr);
  TPixmap pp = LockImage(plain);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(At(pp, x, y).a, 255) << x << "," << y;
  const Px corner = At(pp, 19, 0);
  EXPECT_EQ(corner.r, 255);
  EXPECT_EQ(corner.g, 0);
  EXPECT_EQ(corner.b, 255);

  // Masked, as the game loads it: magenta vanishes, the arrow stays.
  TImage img = LoadImage("incbin::Cursor.bmp", MASKEDIMAGE);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(ImageWidth(img), 20);
  EXPECT_EQ(ImageHeight(img), 20);
  TPixmap pm = LockImage(img);
  EXPECT_EQ(At(pm, 0, 0).a, 255) << "the tip is the hot spot";
  // The two far ends of the top and left edges, the opposite corner, and the middle of both edges:
  // the arrow touches none of them.
  for (auto [x, y] : {std::pair{19, 0}, {0, 19}, {19, 19}, {10, 0}, {0, 10}})
    EXPECT_EQ(At(pm, x, y).a, 0) << x << "," << y;
  // Tallies over the 400 pixels: white from 240 up, shaded from 120 to 239. Darker pixels count as
  // opaque only.
  int opaque = 0, white = 0, shaded = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const Px p = At(pm, x, y);
      // Whatever is not fully transparent must be fully opaque: masking leaves no partial alpha.
      if (p.a == 0) continue;
      ASSERT_EQ(p.a, 255);
      EXPECT_FALSE(p.r == 255 && p.g == 0 && p.b == 255) << "magenta left opaque at " << x << "," << y;
      EXPECT_TRUE(p.r == p.g && p.g == p.b) << "arrow pixels are grey levels";
      ++opaque;
      if (p.r >= 240) ++white;
      else if (p.r >= 120) ++shaded;
    }
  // Wide bounds that rule out an empty image and one whose background was not masked, which would
  // count 400.
  EXPECT_GT(opaque, 60);
  EXPECT_LT(opaque, 250);
  EXPECT_GT(white, 15);
  EXPECT_GT(shaded, 5);
  // The knob near the lower right end of the shaft, and the shaft between.
  EXPECT_EQ(At(pm, 15, 15).a, 255);
  EXPECT_EQ(At(pm, 9, 9).a, 255);
}

TEST_F(EmbeddedAssets, ButtonPlateHasTransparentRoundedCornersAndReadsWellUnderBlack) {
  Prepare();
  TImage img = LoadImage("incbin::Archive\\Buttonunbeschriftet.png", AUTO_IMAGE_FLAGS);
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(ImageWidth(img), 200);
  ASSERT_EQ(ImageHeight(img), 100);
  TPixmap pm = LockImage(img);
  // The four corners and two points three pixels further in, which are still outside the rounded
  // outline.
  for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 99}, {199, 99}, {3, 3}, {196, 96}})
    EXPECT_EQ(At(pm, x, y).a, 0) << x << "," << y;
  // Opaque plate; light enough everywhere a label goes for black to read.
  for (int y = 30; y < 70; ++y)
    for (int x = 20; x < 180; ++x) {
      const Px p = At(pm, x, y);
      ASSERT_EQ(p.a, 255) << x << "," << y;
      // Brightness weighted 3 : 6 : 1 for red, green and blue. A neutral grey of 160 gives (480 +
      // 960 + 160) / 10 = 160 and just passes.
      ASSERT_GE((p.r * 3 + p.g * 6 + p.b) / 10, 160) << x << "," << y;
      ASSERT_TRUE(Grey(p)) << x << "," << y;
    }
  // The rim is dark against the plate.
  const Px rim = At(pm, 100, 2), middle = At(pm, 100, 50);
  EXPECT_EQ(rim.a, 255);
  // The rim must be more than 80 levels darker than the middle of the plate.
  EXPECT_LT(rim.r + 80, middle.r);
  // The rounded edge is anti-aliased.
  int partial = 0;
  // Counts pixels that are neither clear nor solid. A hard-edged cut-out would have none.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (At(pm, x, y).a > 0 && At(pm, x, y).a < 255) ++partial;
  EXPECT_GT(partial, 20);
}

TEST_F(EmbeddedAssets, ArrowPlatesShowABlackArrowPointingTheirWay) {
  Prepare();
  struct Case {
    const char* source;
    bool left;
  };
  for (const Case& c : {Case{"incbin::Archive\\ButtonL.png", true}, Case{"incbin::Archive\\ButtonR.png", false}}) {
    SCOPED_TRACE(c.source);
    TImage img = LoadImage(c.source, AUTO_IMAGE_FLAGS);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(ImageWidth(img), 120);
    ASSERT_EQ(ImageHeight(img), 50);
    TPixmap pm = LockImage(img);
    // Besides the corners this takes the middle of the top, left and right edges, so the plate
    // stops short of the image border there.
    for (auto [x, y] : {std::pair{0, 0}, {119, 0}, {0, 49}, {119, 49}, {60, 0}, {0, 25}, {119, 25}})
      EXPECT_EQ(At(pm, x, y).a, 0) << x << "," << y;
    // Grey plate at both ends, where the arrow is not.
    EXPECT_TRUE(Grey(At(pm, 10, 25)));
    EXPECT_TRUE(Grey(At(pm, 109, 25)));
    EXPECT_TRUE(Grey(At(pm, 60, 5)));
    // The arrow: black, centred vertically, its head (the tallest black
    // column) on the side it points to.
    int blacks = 0, tallest = 0, tallestX = -1;
    // Counts the black pixels column by column. Among equally tall columns the leftmost is kept,
    // as only a greater count replaces it.
    for (int x = 0; x < 120; ++x) {
      int column = 0;
      for (int y = 0; y < 50; ++y)
        if (Black(At(pm, x, y))) ++column;
      blacks += column;
      // The comma joins both assignments into one statement, so both depend on the if.
      if (column > tallest) tallest = column, tallestX = x;
    }
    EXPECT_GT(blacks, 400);
    EXPECT_GE(tallest, 20);
    EXPECT_TRUE(Black(At(pm, 60, 25)));
    // 60 is the middle of the 120-pixel plate, so the test fails if the two arrow images are
    // swapped.
    if (c.left)
      EXPECT_LT(tallestX, 60);
    else
      EXPECT_GT(tallestX, 60);
  }
}

TEST_F(EmbeddedAssets, SoundsDecodeWithTheirChannelsRateAndLength) {
  Prepare();
  struct Case {
    const char* source;
    int channels;
    double seconds;
  };
  const Case cases[] = {
      {"incbin::Sounds\\paper small movement.ogg", 1, 0.49}, {"incbin::Sounds\\Bell small jingle.ogg", 2, 0.89},
      {"incbin::Sounds\\Mouse_click.ogg", 1, 0.20},          {"incbin::Sounds\\papper taidying.ogg", 2, 0.76},
      {"incbin::Sounds\\trumpets fanfar.ogg", 2, 2.37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TSound s = LoadSound(c.source);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->channels, c.channels);
    EXPECT_EQ(s->rate, 44100);
    EXPECT_FALSE(s->loop);
    // Frames are divided by the rate as doubles, since whole-number division would drop the
    // fraction. At 44100 Hz, 2.37 seconds is about 104,500 frames.
    const double seconds = static_cast<double>(s->Frames()) / s->rate;
    // The tolerance is 5 percent of the expected length: 0.01 s for the click, about 0.12 s for
    // the fanfare.
    EXPECT_NEAR(seconds, c.seconds, c.seconds * 0.05);
    int peak = 0;
    // Widened to int before abs, so a sample of -32768 gives 32768 and fails the upper limit below
    // instead of overflowing.
    for (int16_t v : s->samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 3000) << "audible";
    EXPECT_LT(peak, 32767) << "not clipped";
  }
}

TEST_F(EmbeddedAssets, DisplayFontHasTheGermanLetters) {
  Prepare();
  for (int size : {30, 20}) {
    TImageFont font = LoadImageFont("incbin::Fonts\\CONTF___.ttf", size, true);
    ASSERT_NE(font, nullptr) << size;
    // TextWidth measures with the current font, so the font has to be set before the widths are
    // asked for.
    SetImageFont(font);
    for (const char* letter : {"Ä", "Ö", "Ü", "ä", "ö", "ü", "ß"}) EXPECT_GT(TextWidth(letter), 0) << letter;
    // Guards against a width that ignores the text: the longer string starts with the shorter one
    // and must come out wider.
    EXPECT_GT(TextWidth("Spiel starten"), TextWidth("Spiel"));
  }
}
