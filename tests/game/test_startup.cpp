// Start-up: the windows, the start values, the shared assets, the drawing
// state the title menu finds, and what happens when something is missing.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/embedded_assets.h"
#include "game/frame.h"
#include "game/motives.h"
#include "game/startup.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "scenario.h"
#include "tests/support/start_values.h"

namespace platform::headless {
backend::Backend& Instance();  // the headless backend itself, wrapped below
}

namespace hl = platform::headless;
namespace fs = std::filesystem;
using platform::backend::Event;

namespace {

constexpr int kTitleReached = -7;

// Passes everything to the headless backend and keeps a log of the window
// calls. The first input query after the game window's pointer was hidden
// belongs to the title menu (or the play loop): there the run is stopped,
// so the test sees the state start-up has left.
class Probe final : public platform::backend::Backend {
 public:
  std::vector<std::string> log;
  int failOpen = 0;  // which window opening fails (1-based), 0 none
  std::vector<int> beachWidthAtOpen;

  bool OpenWindow(const std::string& title, int width, int height, bool windowed) override {
    ++opens_;
    log.push_back("open " + std::to_string(width) + "x" + std::to_string(height));
    beachWidthAtOpen.push_back(BeachWidth());
    if (opens_ == failOpen) hl::FailNextWindow();
    return H().OpenWindow(title, width, height, windowed);
  }
  void HideCursor() override {
    log.push_back("hide");
    H().HideCursor();
    armed_ = true;
  }
  void Present(const uint32_t* pixels, int width, int height) override {
    log.push_back("present");
    H().Present(pixels, width, height);
  }
  bool PollEvent(Event& event) override {
    if (armed_) {
      armed_ = false;
      throw platform::ProgramExit{kTitleReached};
    }
    return H().PollEvent(event);
  }
  void WaitEvent(int deadlineMs) override { H().WaitEvent(deadlineMs); }
  int Millis() override { return H().Millis(); }
  void StartAudio() override {
    log.push_back("audio");
    H().StartAudio();
  }
  void SoundStarted(const std::string& source) override { H().SoundStarted(source); }
  void Shutdown() override { H().Shutdown(); }
  [[noreturn]] void Exit(int code) override {
    H().Exit(code);
    std::abort();  // Exit never returns
  }

 private:
  static platform::backend::Backend& H() { return hl::Instance(); }
  // Width of the picture fixture Motives/beach.jpg, 0 when there is none.
  static int BeachWidth() {
    const platform::TPixmap pm = fs::exists("Motives/beach.jpg") ? platform::LoadPixmapJPEG("Motives/beach.jpg") : nullptr;
    return pm ? pm->width : 0;
  }
  int opens_ = 0;
  bool armed_ = false;
};

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetToStartValues();
    hl::Install();
    platform::backend::SetBackend(&probe);
    char pattern[] = "/tmp/tessaro_startup_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }
  void TearDown() override {
    platform::backend::SetBackend(&hl::Instance());
    fs::current_path("/");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static int RunStartup() { return scenario::RunUntilExit([] { GameMain(); }); }

  Probe probe;

 private:
  fs::path dir_;
};

void WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& pixels,
              png_uint_32 format = PNG_FORMAT_RGB) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = format;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}

const uint8_t kGarbage[] = {'n', 'o', ' ', 'a', 's', 's', 'e', 't'};

}  // namespace

TEST_F(Startup, WindowsStartValuesAndTheDrawingStateForTheTitleMenu) {
  hl::SetNow(4321);
  ASSERT_EQ(RunStartup(), kTitleReached);

  // A first small window, then the game window in its place with the
  // pointer hidden; nothing presented before the title menu.
  const std::vector<std::string> order = {"audio", "open 480x320", "open 800x600", "hide"};
  EXPECT_EQ(probe.log, order);
  ASSERT_EQ(hl::Windows().size(), 2u);
  EXPECT_EQ(hl::Windows()[0].title, "Tessaro");
  EXPECT_EQ(hl::Windows()[1].title, "Tessaro");
  EXPECT_TRUE(hl::MouseHidden());

  EXPECT_EQ(PiecesX, 12);
  EXPECT_EQ(PiecesY, 12);
  EXPECT_EQ(PieceSize, 42);
  EXPECT_EQ(PieceGap, 3);
  EXPECT_EQ(PieceCount, 144);
  EXPECT_EQ(PreviewScale.x, 0.39f);
  EXPECT_EQ(PreviewScale.y, 0.39f);
  EXPECT_EQ(NowMs, 4321);
  ASSERT_TRUE(FrameTimer);
  hl::SetNow(4321 + 150);
  EXPECT_EQ(platform::TimerTicks(FrameTimer), 10);  // 65 Hz: a tick every 15 ms

  EXPECT_EQ(platform::GetClearColor(), (platform::Rgb{50, 50, 50}));
  EXPECT_EQ(platform::GetBlend(), platform::ALPHABLEND);
  EXPECT_EQ(platform::GetMaskColor(), (platform::Rgb{255, 0, 255}));
  EXPECT_EQ(platform::GetColor(), (platform::Rgb{255, 255, 255}));
  EXPECT_EQ(platform::GetAlpha8(), 255);
  EXPECT_EQ(platform::GetScaleX(), 1.0f);
  EXPECT_EQ(platform::GetScaleY(), 1.0f);
  ASSERT_TRUE(FontBig);
  EXPECT_EQ(platform::GetImageFont(), FontBig);

  // No board exists before the picture selection has run.
  EXPECT_EQ(PieceImg.Columns(), 0);
  EXPECT_EQ(GameState, 0);
  EXPECT_EQ(PickID, -1);
}

TEST_F(Startup, GridStartValuesComeFromPiecesX) {
  PiecesX = 28;
  ASSERT_EQ(RunStartup(), kTitleReached);
  EXPECT_EQ(PiecesY, 28);
  EXPECT_EQ(PieceSize, 18);
  EXPECT_EQ(PieceGap, 2);
  EXPECT_EQ(PieceCount, 784);
}

TEST_F(Startup, RegistersAndLoadsTheSharedAssets) {
  ASSERT_EQ(RunStartup(), kTitleReached);
  ASSERT_EQ(kEmbeddedAssetCount, 10u);
  for (size_t i = 0; i < kEmbeddedAssetCount; ++i) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(platform::FindAsset(kEmbeddedAssets[i].name, &data, &size)) << kEmbeddedAssets[i].name;
    EXPECT_EQ(data, kEmbeddedAssets[i].data);
    EXPECT_EQ(size, kEmbeddedAssets[i].size);
  }

  ASSERT_TRUE(ButtonImg && CursorImg && ButtonLImg && ButtonRImg && ButtonLMirror && ButtonRMirror);
  EXPECT_NE(ButtonLMirror, ButtonLImg);
  EXPECT_NE(ButtonRMirror, ButtonRImg);
  EXPECT_EQ(ButtonLMirror->height, 50);
  EXPECT_EQ(ButtonImg->width, 200);
  EXPECT_EQ(ButtonImg->height, 100);
  EXPECT_EQ(ButtonLImg->width, 120);
  EXPECT_EQ(ButtonRImg->height, 50);
  EXPECT_EQ(ButtonImg->flags & 3, platform::MASKEDIMAGE | platform::FILTEREDIMAGE);
  EXPECT_EQ(ButtonLImg->flags & 3, platform::MASKEDIMAGE | platform::FILTEREDIMAGE);
  // The cursor: masked, not filtered; its magenta background is transparent.
  EXPECT_EQ(CursorImg->flags & 3, platform::MASKEDIMAGE);
  ASSERT_EQ(CursorImg->width, 20);
  EXPECT_EQ(platform::LockImage(CursorImg)->Row(0)[19 * 4 + 3], 0);
  EXPECT_EQ(platform::LockImage(CursorImg)->Row(0)[0 * 4 + 3], 255);  // the arrow's tip

  const std::pair<const platform::TSound*, const char*> sounds[] = {
      {&SndMove, "Sounds\\paper small movement.ogg"}, {&SndBell, "Sounds\\Bell small jingle.ogg"},
      {&SndClick, "Sounds\\Mouse_click.ogg"},         {&SndShuffle, "Sounds\\papper taidying.ogg"},
      {&SndFanfare, "Sounds\\trumpets fanfar.ogg"},
  };
  for (const auto& [sound, name] : sounds) {
    ASSERT_TRUE(*sound) << name;
    EXPECT_EQ((*sound)->source, std::string("incbin::") + name);
    EXPECT_FALSE((*sound)->loop);
  }

  // 30 and 20 pixels of the same face.
  ASSERT_TRUE(FontBig && FontSmall);
  platform::SetImageFont(FontBig);
  const double big = platform::TextWidth("GEWONNEN");
  platform::SetImageFont(FontSmall);
  const double small = platform::TextWidth("GEWONNEN");
  EXPECT_NEAR(big / small, 1.5, 0.15);
}

TEST_F(Startup, SeedsTheRandomGeneratorFromTheClock) {
  hl::SetNow(777);
  ASSERT_EQ(RunStartup(), kTitleReached);
  const int drawn = platform::Rand(0, 1 << 30);
  platform::SeedRnd(777);
  EXPECT_EQ(platform::Rand(0, 1 << 30), drawn);
}

// The preparation pass runs while the first window stands; the catalogue
// pass loads its pictures under the magenta mask colour.
TEST_F(Startup, PreparationInTheFirstWindowCatalogueUnderTheMask) {
  fs::create_directory("Motives");
  auto beach = platform::CreatePixmap(300, 200, platform::PF_RGB888);
  ASSERT_TRUE(platform::SavePixmapJPEG(beach, "Motives/beach.jpg", 90));
  // Grey, with magenta at (0, 0) and (0, 139), the bottom row.
  std::vector<uint8_t> rgb(64 * 140 * 3, 90);
  for (size_t at : {size_t{0}, size_t{139} * 64 * 3}) rgb[at] = 255, rgb[at + 1] = 0, rgb[at + 2] = 255;
  WritePng("Motives/Puzzle_mask.png", 64, 140, rgb);

  ASSERT_EQ(RunStartup(), kTitleReached);
  EXPECT_EQ(probe.beachWidthAtOpen, (std::vector<int>{300, 512}));
  ASSERT_EQ(MotiveCount, 2);
  ASSERT_TRUE(MotiveList);
  bool found = false;
  for (const auto& motive : *MotiveList) {
    if (motive->Filename != "Puzzle_mask.png") continue;
    found = true;
    const auto pm = platform::LockImage(motive->Motiv);
    EXPECT_EQ(pm->Row(0)[3], 0);  // magenta: transparent
    EXPECT_EQ(pm->Row(0)[4 + 3], 255);
    // The reflection was grabbed while the window's own state stood: its
    // transparent pixel left the black of the cleared back buffer.
    const auto mirror = platform::LockImage(motive->Mirror);
    ASSERT_EQ(mirror->height, 20);
    EXPECT_EQ(platform::ReadPixel(mirror, 0, 0), 0x50000000u);
    EXPECT_EQ(platform::ReadPixel(mirror, 1, 0), 0x505A5A5Au);
  }
  EXPECT_TRUE(found);
}

// The reflections are made before start-up selects alpha blending: under
// the window's mask blending a pixel half transparent or more opaque is
// drawn as it is, a more transparent one leaves the cleared black.
TEST_F(Startup, CatalogueReflectionsAreGrabbedUnderMaskBlending) {
  fs::create_directory("Motives");
  const uint8_t alphas[] = {255, 128, 127, 1, 0};
  // Opaque grey; the bottom row begins with one colour at these alphas.
  std::vector<uint8_t> rgba(64 * 140 * 4, 90);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  for (size_t x = 0; x < std::size(alphas); ++x) {
    uint8_t* px = &rgba[(size_t{139} * 64 + x) * 4];
    px[0] = 200, px[1] = 100, px[2] = 60, px[3] = alphas[x];
  }
  WritePng("Motives/Puzzle_glass.png", 64, 140, rgba, PNG_FORMAT_RGBA);

  ASSERT_EQ(RunStartup(), kTitleReached);
  ASSERT_EQ(MotiveCount, 1);
  const auto& motive = MotiveList->front();
  ASSERT_EQ(platform::ReadPixel(platform::LockImage(motive->Motiv), 1, 139), 0x80C8643Cu) << "loaded as it is";
  const auto mirror = platform::LockImage(motive->Mirror);
  ASSERT_EQ(mirror->height, 20);
  // Row 0 reflects the bottom row, at alpha 80.
  const uint32_t expected[] = {0x50C8643Cu, 0x50C8643Cu, 0x50000000u, 0x50000000u, 0x50000000u};
  for (int x = 0; x < 5; ++x)
    EXPECT_EQ(platform::ReadPixel(mirror, x, 0), expected[x]) << "alpha " << int{alphas[x]};
  EXPECT_EQ(platform::ReadPixel(mirror, 5, 0), 0x505A5A5Au);
  EXPECT_EQ(platform::GetBlend(), platform::ALPHABLEND) << "for the title menu";
}

TEST_F(Startup, AWindowThatCannotBeOpenedEndsTheProgram) {
  for (int which : {1, 2}) {
    SCOPED_TRACE(which);
    hl::Reset();
    Probe fresh;
    fresh.failOpen = which;
    platform::backend::SetBackend(&fresh);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunStartup(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(which == 1 ? "480x320" : "800x600"), std::string::npos) << err;
    EXPECT_EQ(hl::Windows().size(), static_cast<size_t>(which - 1));
    EXPECT_EQ(hl::PresentCount(), 0);
  }
}

TEST_F(Startup, ADamagedEmbeddedImageEndsTheProgram) {
  // A name registered twice keeps its first data, so these win over the
  // program's own files.
  platform::RegisterAsset("Archive\\ButtonR.png", kGarbage, sizeof kGarbage);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunStartup(), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Archive\\ButtonR.png"), std::string::npos) << err;
  EXPECT_TRUE(ButtonLImg);  // loaded before it
  EXPECT_FALSE(ButtonRImg);
  EXPECT_EQ(hl::PresentCount(), 0);
}

TEST_F(Startup, MissingSoundsAndFontsLeaveTheirGlobalsNone) {
  platform::RegisterAsset("Sounds\\Mouse_click.ogg", kGarbage, sizeof kGarbage);
  platform::RegisterAsset("Fonts\\CONTF___.ttf", kGarbage, sizeof kGarbage);
  testing::internal::CaptureStderr();
  ASSERT_EQ(RunStartup(), kTitleReached);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(SndClick);
  EXPECT_FALSE(FontBig);
  EXPECT_FALSE(FontSmall);
  EXPECT_EQ(platform::GetImageFont(), nullptr);  // the built-in font
  EXPECT_TRUE(SndMove && SndBell && SndShuffle && SndFanfare);
  EXPECT_EQ(platform::GetBlend(), platform::ALPHABLEND);
}
