// The font credit of the title menu names the display font the program
// carries: the family the font gives itself and the Debian package it came
// from, whichever font the build embeds.
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/embedded_assets.h"
#include "game/startup.h"
#include "game/title.h"
#include "screen_fixture.h"

namespace screens {
namespace {

// The family a font file's first face names, read with FreeType alone.
std::string FamilyOf(const uint8_t* data, size_t size) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return "";
  std::string family;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(lib, data, static_cast<FT_Long>(size), 0, &face) == 0) {
    if (face->family_name) family = face->family_name;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return family;
}

std::string EmbeddedDisplayFontFamily() {
  for (size_t i = 0; i < kEmbeddedAssetCount; ++i)
    if (std::strcmp(kEmbeddedAssets[i].name, "Fonts\\CONTF___.ttf") == 0)
      return FamilyOf(kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
  return "";
}

// The Debian package that owns a file, as dpkg tells it ("" for none).
std::string OwningPackage(const std::string& path) {
  FILE* pipe = popen(("dpkg-query -S '" + path + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return "";
  char line[512] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  if (!got) return "";
  const std::string owner(line);
  return owner.substr(0, owner.find_first_of(":,"));
}

// The second entry of the row: the package the build names or dpkg finds,
// or else the font file's name.
std::string ExpectedSource() {
  const std::string path = TESSARO_DISPLAY_FONT_PATH;
  const std::string configured = TESSARO_DISPLAY_FONT_PACKAGE_SETTING;
  const std::string package = configured.empty() ? OwningPackage(path) : configured;
  return package.empty() ? "Datei: " + path.substr(path.rfind('/') + 1) : "Debian: " + package;
}

class TitleCredits : public ScreenTest {
 protected:
  // The font row (row 6) in the frame where it has come down to y = 199.8.
  static constexpr int kFrame = 714;

  static float RowPosition() {
    float p = -300.0f;
    for (int i = 0; i < kFrame; ++i) p += 0.7f;
    return p;
  }

  // The pixel rows the font row covers (its top line lies at p, the upper
  // plate ends just above).
  static std::vector<uint32_t> BandOf(const std::vector<uint32_t>& pixels, float p) {
    std::vector<uint32_t> band;
    for (int y = static_cast<int>(p) + 1; y < static_cast<int>(p) + 30; ++y)
      band.insert(band.end(), pixels.begin() + y * 800, pixels.begin() + (y + 1) * 800);
    return band;
  }

  // The row drawn alone, as the credits lay it out.
  static std::vector<uint32_t> RowAlone(const std::string& name, const std::string& source, float p) {
    Clear();
    SetImageFont(FontSmall);
    const int w1 = TextWidth(name), w2 = TextWidth(source);
    SetAlpha(p / 1000.0f * 2.0f);
    DrawText("Font:", 130.0f - p / 4.0f, p);
    DrawText(name, static_cast<float>(800 - w1 - w2 - 150) + p / 8.0f, p);
    DrawText(source, static_cast<float>(800 - w2 - 120) + p / 4.0f, p);
    SetAlpha(1);
    std::vector<uint32_t> pixels(800 * 600);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) pixels[static_cast<size_t>(y) * 800 + x] = BackBufferPixel(x, y);
    Clear();
    SetImageFont(FontBig);
    return BandOf(pixels, p);
  }

  // The title menu's frame kFrame.
  static std::vector<uint32_t> MenuFrame() {
    hl::SetFramesKept(1);
    std::vector<uint32_t> pixels;
    hl::SetFrameHook([&](int index) {
      if (index == kFrame) {
        pixels = hl::LastFrame().pixels;
        throw ProgramExit{-3};
      }
    });
    EXPECT_EQ(RunUntilExit([] { TitleMenu(); }), -3);
    hl::SetFrameHook(nullptr);
    return pixels;
  }
};

TEST_F(TitleCredits, FontRowNamesTheEmbeddedFontAndItsPackage) {
  const std::string family = EmbeddedDisplayFontFamily();
  ASSERT_FALSE(family.empty()) << "the embedded display font names no family";
  const std::string source = ExpectedSource();
  RecordProperty("font_credit", family + " / " + source);

  const float p = RowPosition();
  const std::vector<uint32_t> expected = RowAlone(family, source, p);
  const std::vector<uint32_t> shown = MenuFrame();
  ASSERT_EQ(shown.size(), 800u * 600u);
  EXPECT_TRUE(BandOf(shown, p) == expected) << "the font row does not read \"" << family << "\", \"" << source << "\"";
}

// The name comes from the font itself, not from a list: with another
// display font in its place the row names that one.
TEST_F(TitleCredits, FontRowFollowsTheDisplayFont) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  FontSmall = LoadImageFont(dejavu, 20, true);
  if (!FontSmall) GTEST_SKIP() << "no " << dejavu;
  const std::string source = ExpectedSource();
  const float p = RowPosition();
  EXPECT_TRUE(BandOf(MenuFrame(), p) == RowAlone("DejaVu Sans", source, p));
}

}  // namespace
}  // namespace screens
