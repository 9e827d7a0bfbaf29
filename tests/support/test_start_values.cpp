// What every test starts from: the reset puts back each game global and the
// platform layer as a fresh process has them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/board_draw.h"
#include "game/frame.h"
#include "game/motives.h"
#include "game/select.h"
#include "game/startup.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/testing_hooks.h"
#include "tests/platform/image_fixtures.h"
#include "tests/support/start_values.h"

namespace {

using namespace platform;
namespace hl = platform::headless;

using StartValues = support::StartValuesTest;

// A file that cannot be opened gives an empty string, not an error, so callers have to check for
// that themselves.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The name an "extern T name;" or "extern T name[];" line declares, or "".
std::string DeclaredName(const std::string& line) {
  // Only a line that starts with "extern " in its first column counts; indented declarations and
  // comment lines yield "".
  if (line.rfind("extern ", 0) != 0) return "";
  std::string declaration = line.substr(0, line.find(';'));
  // The brackets have to go before the scan below, since ']' is not an identifier character and
  // would leave an empty name.
  if (declaration.size() > 2 && declaration.compare(declaration.size() - 2, 2, "[]") == 0)
    declaration.resize(declaration.size() - 2);
  // The name is the run of identifier characters at the end. In "extern int PiecesX" the last
  // other character is the space at index 10, so the name starts at 11. A declaration ending in
  // ')' yields "" and is skipped by the caller.
  const size_t start = declaration.find_last_not_of(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
  return declaration.substr(start + 1);
}

// Compares source text, not values: each non-const extern in a game header must appear as X(name)
// in start_values.cpp. A new global therefore fails here until it is added to that list.
TEST_F(StartValues, CoverEveryGlobalTheGameDeclares) {
  const std::string reset = ReadText(support::SourceDir() / "tests" / "support" / "start_values.cpp");
  ASSERT_FALSE(reset.empty());
  int globals = 0;
  for (const auto& entry : std::filesystem::directory_iterator(support::SourceDir() / "game")) {
    // The iterator does not descend into subfolders, so only headers directly in game/ are read.
    if (entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      const std::string name = DeclaredName(line);
      if (name.empty() || line.rfind("extern const ", 0) == 0) continue;  // constants stay as they are
      ++globals;
      // Both parentheses are part of the search, so X(FPSTime) cannot pass for a missing X(FPS).
      EXPECT_NE(reset.find("X(" + name + ")"), std::string::npos)
          << entry.path().filename() << " declares " << name << ", which the reset leaves as it finds it";
    }
  }
  // Without this floor the test would pass with nothing checked if no header or declaration
  // matched.
  EXPECT_GT(globals, 50) << "the declarations were not found";
}

// Gives globals values other than their declared ones, then resets. The expected values repeat the
// declarations, so changing a default in the game means changing it here too.
TEST_F(StartValues, GameGlobalsGoBackToTheirDeclaredValues) {
  PiecesX = 20;
  PiecesY = 20;
  PieceGap = 2;
  PieceCount = 400;
  PieceImg = Grid2D<TImage>(2, 2);
  PieceIDCounter = 99;
  GameState = 4;
  Difficulty = 3;
  PickID = 7;
  Picked = 1;
  SwapState = 2;
  TimeText = "00:00:05";
  MZOld = 30;
  ShowFPS = 1;
  FPSTime = 5000;
  MotiveList = std::make_shared<TList<TMotives>>();
  MotiveCount = 3;
  SelectedMotive = CreateImage(4, 4, 1, 0);
  FontBig = LoadImageFont("incbin::none", 30, true);
  FrameTimer = CreateTimer(65);
  PreviewScale = {1, 1};

  support::ResetToStartValues();
  EXPECT_EQ(PiecesX, 12);
  EXPECT_EQ(PiecesY, 0);
  EXPECT_EQ(PieceGap, 3);
  EXPECT_EQ(PieceCount, 0);
  EXPECT_EQ(PieceImg.Columns(), 0);
  EXPECT_EQ(PieceIDCounter, 0);
  EXPECT_EQ(GameState, 0);
  EXPECT_EQ(Difficulty, 0);
  EXPECT_EQ(PickID, -1);
  EXPECT_EQ(Picked, 0);
  EXPECT_EQ(SwapState, 0);
  EXPECT_EQ(TimeText, "");
  EXPECT_EQ(MZOld, 0);
  EXPECT_EQ(ShowFPS, 0);
  EXPECT_EQ(FPSTime, 0);
  EXPECT_EQ(MotiveList, nullptr);
  EXPECT_EQ(MotiveCount, 0);
  EXPECT_EQ(SelectedMotive, nullptr);
  EXPECT_EQ(FontBig, nullptr);
  EXPECT_EQ(FrameTimer, nullptr);
  // The value is copied back, not recomputed, so exact float comparison holds.
  EXPECT_EQ(PreviewScale.x, 0.39f);
  EXPECT_EQ(PreviewScale.y, 0.39f);
}

// Stands in for another backend a test installed and never took out again.
class Elsewhere final : public backend::Backend {
 public:
  bool OpenWindow(const std::string&, int, int, bool) override { return true; }
  void HideCursor() override {}
  void Present(const uint32_t*, int, int) override {}
  bool PollEvent(backend::Event&) override { return false; }
  void WaitEvent(int) override {}
  // A fixed time other than 0, so that the Millisecs() check after the reset can tell this backend
  // from the headless one.
  int Millis() override { return 123456; }
  void StartAudio() override {}
  void Shutdown() override {}
  // Must not return, so it leaves by exception, with the type scenario::RunUntilExit catches.
  [[noreturn]] void Exit(int code) override { throw ProgramExit{code}; }
};

TEST_F(StartValues, PlatformAsAFreshProcessFindsIt) {
  // Static, so the pointer given to RegisterAsset stays valid after the test ends.
  static const uint8_t kBytes[] = {1, 2, 3};
  std::vector<int> freshDraws;
  // Drawn before SeedRnd(77) below, straight after the reset in SetUp, to record how the start
  // sequence begins.
  for (int i = 0; i < 4; ++i) freshDraws.push_back(Rand(0, 1 << 30));

  // Everything a test may leave behind.
  hl::SetNow(5000);
  hl::SetPresentLimit(3);
  hl::At(6000, hl::KeyDownEv(KEY_TAB));
  RegisterAsset("Left behind", kBytes, sizeof kBytes);
  SetWindowTitle("Tessaro");
  ASSERT_TRUE(OpenWindow(800, 600, true, 60));
  hl::Push(hl::MoveEv(300, 200));
  hl::Push(hl::ButtonDownEv(1));
  hl::Push(hl::WheelEv(4));
  hl::PressKey(KEY_F);
  hl::Push(hl::CloseEv());
  // Shows that the pushed move arrived; otherwise reading 0 after the reset would prove nothing.
  ASSERT_EQ(MouseX(), 300);
  SetClearColor(50, 50, 50);
  Clear();
  SetColor(10, 20, 30);
  SetMaskColor(255, 0, 255);
  SetAlpha(0.5);
  SetBlend(LIGHTBLEND);
  SetScale(2, -1);
  SetImageFont(LoadImageFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20, true));
  // The test needs this font file on the machine and stops here without it, as a null font could
  // not show that the reset clears it.
  ASSERT_NE(GetImageFont(), nullptr);
  SeedRnd(77);
  auto sound = std::make_shared<Sound>();
  sound->channels = 1;
  sound->rate = backend::kMixRate;
  sound->samples.assign(1000, 1000);
  PlaySound(sound);
  platform::testing::SetJpegWriteFailAfter(0);
  Elsewhere elsewhere;
  // Installed last, because the steps above need the headless backend. It is a local object, so
  // the reset must take it out before the test returns.
  backend::SetBackend(&elsewhere);

  support::ResetToStartValues();
  EXPECT_EQ(Millisecs(), 0) << "the headless backend, its clock at 0";
  EXPECT_EQ(hl::PresentCount(), 0);
  EXPECT_TRUE(hl::Windows().empty());
  EXPECT_TRUE(hl::Sounds().empty());
  EXPECT_FALSE(FindAsset("Left behind", nullptr, nullptr));
  EXPECT_EQ(MouseX(), 0);
  EXPECT_EQ(MouseY(), 0);
  EXPECT_EQ(MouseDown(1), 0);
  EXPECT_EQ(MouseHit(1), 0);
  EXPECT_EQ(MouseZ(), 0);
  EXPECT_EQ(KeyHit(KEY_F), 0);
  EXPECT_FALSE(CloseRequested());
  hl::Advance(1000);
  EXPECT_EQ(KeyHit(KEY_TAB), 0) << "scripted input is gone";
  EXPECT_EQ(GetClearColor(), (Rgb{0, 0, 0}));
  EXPECT_EQ(GetColor(), (Rgb{255, 255, 255}));
  EXPECT_EQ(GetMaskColor(), (Rgb{0, 0, 0}));
  EXPECT_EQ(GetAlpha(), 1.0);
  EXPECT_EQ(GetBlend(), MASKBLEND);
  EXPECT_EQ(GetScaleX(), 1.0f);
  EXPECT_EQ(GetScaleY(), 1.0f);
  // The centre of the 800x600 window, which Clear() filled with 50, 50, 50 above.
  EXPECT_EQ(BackBufferPixel(400, 300), 0u);
  EXPECT_EQ(GetImageFont(), nullptr);
  std::vector<int> draws;
  // Same count and range as the draws at the top, or the two lists could not be compared.
  for (int i = 0; i < 4; ++i) draws.push_back(Rand(0, 1 << 30));
  EXPECT_EQ(draws, freshDraws) << "the random sequence starts over";
  // Four stereo frames, prefilled with 1 so that zeros show the mixer wrote them. The sound
  // started above has 1000 samples of value 1000, so it would still be playing here.
  int16_t mixed[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  backend::MixAudio(mixed, 4);
  for (int16_t s : mixed) EXPECT_EQ(s, 0) << "no voice left in the mixer";
  ASSERT_TRUE(OpenWindow(800, 600, true, 60));
  ASSERT_EQ(hl::Windows().size(), 1u);
  // The title was set before the first window opened, so only a newly opened window shows that it
  // was forgotten.
  EXPECT_EQ(hl::Windows()[0].title, "");
  imgfix::TempDir dir;
  auto pixmap = std::make_shared<Pixmap>();
  pixmap->width = pixmap->height = 8;
  pixmap->format = PF_RGB888;
  // Three bytes per pixel without row padding: 8 * 8 * 3 = 192 bytes of mid grey.
  pixmap->pixels.assign(8 * 8 * 3, 128);
  EXPECT_TRUE(SavePixmapJPEG(pixmap, dir / "saved.jpg", 75)) << "no simulated failure";
}

}  // namespace
