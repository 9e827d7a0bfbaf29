// The whole road on the headless backend, with the real embedded assets: the
// start-up, the title menu, "Spiel starten", a picture chosen with N = 4, and
// the play screen with a shuffled 4x4 board.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "game/board.h"
#include "game/motives.h"
#include "game/select.h"
#include "game/startup.h"
#include "picture_fixtures.h"
#include "scenario.h"
#include "tests/support/start_values.h"

namespace {

namespace hl = platform::headless;
namespace fs = std::filesystem;
using scenario::ClickAfterFrame;
using scenario::MoveAfterFrame;
using scenario::PressAfterFrame;

// The picture: one flat colour for each 128-pixel block, so each piece of a
// 4x4 cut is told by its colour.
uint32_t BlockColour(int bx, int by) {
  return static_cast<uint32_t>(30 + 60 * bx) << 16 | static_cast<uint32_t>(30 + 60 * by) << 8 | 150u;
}

using WholeRoad = support::StartValuesTest;

TEST_F(WholeRoad, StartUpTitleSelectionAndAShuffledFourByFour) {
  hl::Install();
  fixtures::TempDir dir;
  fs::create_directory("Motives");
  // "Puzzle" and 512x512: the preparation leaves it as it is.
  fixtures::WritePng("Motives/Puzzle_road.png", 512, 512,
                     [](int x, int y) { return 0xFF000000u | BlockColour(x / 128, y / 128); });
  hl::SetPresentLimit(3000);
  hl::SetFramesKept(4);

  // Presents 0 to 5 are the title menu's; the click is taken in its frame 6,
  // which is left unpresented: presents 6 to 9 are the selection's.
  ClickAfterFrame(5, 400, 150);
  MoveAfterFrame(6, 150 + 4 * 15, 500);  // the slider at N = 4
  hl::AtFrame(6, hl::ButtonDownEv());
  hl::AtFrame(7, hl::ButtonUpEv());
  MoveAfterFrame(7, 700, 580);
  PressAfterFrame(8, platform::KEY_ENTER);  // confirmed in present 9
  PressAfterFrame(12, platform::KEY_ESCAPE);  // presents 10 to 12 are play frames
  std::vector<uint32_t> title, play;
  hl::SetFrameHook([&](int index) {
    if (index == 5) title = hl::LastFrame().pixels;
    if (index == 11) play = hl::LastFrame().pixels;
  });
  EXPECT_EQ(scenario::RunUntilExit([] { GameMain(); }), 0);
  hl::SetFrameHook(nullptr);
  EXPECT_EQ(hl::PresentCount(), 13);

  ASSERT_EQ(MotiveCount, 1);
  EXPECT_EQ(SelectedMotive, MotiveList->front()->Motiv);
  EXPECT_EQ(PiecesX, 4);
  EXPECT_EQ(PieceSize, 128);
  EXPECT_EQ(PieceImg.Columns(), 4);
  EXPECT_EQ(PieceImg.Rows(), 4);
  EXPECT_EQ(GameState, 0);
  EXPECT_EQ(hl::CountSounds("Mouse_click.ogg"), 2) << "Spiel starten and Enter";
  EXPECT_EQ(hl::CountSounds("papper taidying.ogg"), 1);

  // The title menu: the plate under its black label.
  ASSERT_EQ(title.size(), 800u * 600u);
  const auto at = [](const std::vector<uint32_t>& f, int x, int y) { return f[static_cast<size_t>(y) * 800 + x]; };
  EXPECT_NE(at(title, 400, 110), 0x323232u);
  EXPECT_NE(at(title, 400, 410), 0x323232u);
  EXPECT_EQ(at(title, 200, 300), 0x323232u);

  // The play screen: the panel, the preview and a shuffled board of all 16 pieces.
  ASSERT_EQ(play.size(), 800u * 600u);
  EXPECT_EQ(at(play, 592, 300), 0x646464u);
  EXPECT_EQ(at(play, 595 + 20, 5 + 20), BlockColour(0, 0)) << "the preview";
  EXPECT_EQ(at(play, 595 + 180, 5 + 180), BlockColour(3, 3));
  std::vector<uint32_t> shown, expected;
  int own = 0;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) {
      const uint32_t c = at(play, static_cast<int>(CellLeft(x)) + 64, static_cast<int>(CellTop(y)) + 64);
      shown.push_back(c);
      expected.push_back(BlockColour(x, y));
      own += c == BlockColour(x, y);
    }
  EXPECT_LT(own, 16) << "shuffled";
  EXPECT_EQ(own, CorrectCount);
  std::sort(shown.begin(), shown.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
}

}  // namespace
