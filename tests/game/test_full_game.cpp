// A whole round on the headless backend: a shuffled 4x4 board, played to the
// win by a scripted player who reads the board off the presented frames.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "tests/support/start_values.h"

using namespace boardtest;

namespace {

// The piece a cell shows in the last frame, read near its top-left corner;
// the hover light over the cell under the mouse is taken off again.
std::pair<int, int> ShownPiece(int x, int y) {
  uint32_t rgb = Shot(static_cast<int>(CellLeft(x)) + 6, CellPy(y) + 6);
  if (B(rgb) == 151) rgb = Rgb(R(rgb) - 51, G(rgb) - 51, 100);
  return PieceAt(rgb);
}

void Frame() { ASSERT_FALSE(PlayFrame()); }

using FullGame = support::StartValuesTest;

TEST_F(FullGame, ShuffledFourByFourPlayedToTheWin) {
  StartPlayScreen();
  MakeBoard(4);
  platform::SeedRnd(20240611);
  NewRound();
  hl::SetPresentLimit(5000);
  hl::MoveMouse(700, 580);
  Frame();
  ASSERT_EQ(GameState, 0);
  ASSERT_LT(CorrectCount, 16);

  int swaps = 0;
  while (GameState == 0 && swaps < 16) {
    // The first cell that shows a wrong piece, and the cell showing its own.
    int tx = -1, ty = -1, sx = -1, sy = -1;
    for (int x = 0; x < 4 && tx < 0; ++x)
      for (int y = 0; y < 4 && tx < 0; ++y)
        if (ShownPiece(x, y) != std::make_pair(x, y)) tx = x, ty = y;
    ASSERT_GE(tx, 0) << "the board looks complete but the round goes on";
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y)
        if (ShownPiece(x, y) == std::make_pair(tx, ty)) sx = x, sy = y;
    ASSERT_GE(sx, 0) << "piece " << tx << "," << ty << " is nowhere to be seen";

    hl::Click(CentreX(sx), CentreY(sy));
    Frame();
    ASSERT_EQ(Picked, 1);
    hl::Click(CentreX(tx), CentreY(ty));
    Frame();
    ASSERT_EQ(SwapState, 2);
    ++swaps;
    for (int i = 0; i < 40 && SwapState != 0; ++i) Frame();
    ASSERT_EQ(SwapState, 0);
    Frame();  // the landing frame still drew the old board
  }

  EXPECT_EQ(GameState, 1);
  EXPECT_EQ(CorrectCount, 16);
  EXPECT_EQ(SwapCount, swaps);
  EXPECT_TRUE(StatusShows("GEWONNEN", static_cast<uint16_t>(swaps), Rgb(100, 100, 100)));
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_EQ(GameState, 1);
  EXPECT_EQ(hl::CountSounds("fanfare"), 1);
  EXPECT_EQ(hl::CountSounds("move"), swaps);
  EXPECT_EQ(hl::CountSounds("shuffle"), 1);
  // Moves are over: a click on a piece picks nothing.
  hl::Click(CentreX(1), CentreY(1));
  Frame();
  EXPECT_EQ(Picked, 0);
  EXPECT_TRUE(BoardIntact());
}

}  // namespace
