// A swap flight still in the air when the side panel drops the pick or the
// board changes under it: it ends without a swap, and the board stays whole.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "tests/support/start_values.h"

using namespace boardtest;

namespace {

Grid2D<int32_t> CopyIds() {
  Grid2D<int32_t> ids(PiecesX, PiecesY);
  for (int x = 0; x < PiecesX; ++x)
    for (int y = 0; y < PiecesY; ++y) ids(x, y) = CurrentID(x, y);
  return ids;
}

bool SameIds(const Grid2D<int32_t>& ids) {
  if (ids.Columns() != PiecesX || ids.Rows() != PiecesY) return false;
  for (int x = 0; x < PiecesX; ++x)
    for (int y = 0; y < PiecesY; ++y)
      if (ids(x, y) != CurrentID(x, y)) return false;
  return true;
}

class PendingFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetToStartValues();
    StartPlayScreen();
    MakeBoard(12);
    ExchangeCells(3, 3, 4, 4);
    ExchangeCells(10, 10, 11, 11);
  }
  int now_ = 1000;
  void Frame(FrameOptions options = {}) {
    PlayAt(now_, options);
    now_ += 15;
  }
  void Frames(int n, FrameOptions options = {}) {
    for (int i = 0; i < n; ++i) Frame(options);
  }
  void ClickFrame(int x, int y, FrameOptions options = {}) {
    hl::Click(x, y);
    Frame(options);
  }
  // Picks the piece of one cell and drops it on another: the flight starts.
  void StartFlight(int ax, int ay, int bx, int by, FrameOptions options = {}) {
    ClickFrame(CentreX(ax), CentreY(ay), options);
    ASSERT_EQ(Picked, 1);
    ClickFrame(CentreX(bx), CentreY(by), options);
    ASSERT_EQ(SwapState, 2);
  }
};

TEST_F(PendingFlight, SolveThenReshuffle) {
  StartFlight(3, 3, 4, 4);
  // "Auflösen" with the pieces in the air: the pick is dropped.
  DropPick();
  GameState = 3;
  Frames(40);  // far beyond the flight's end
  EXPECT_EQ(GameState, 2);
  EXPECT_EQ(SwapState, 0);
  EXPECT_EQ(SwapCount, 0);
  EXPECT_EQ(CorrectCount, 144);
  EXPECT_TRUE(BoardIntact());
  EXPECT_TRUE(StatusShows("AUFGELÖST", 0));

  GameState = 4;  // "Neu mischen"
  Frame();
  const Grid2D<int32_t> shuffled = CopyIds();
  Frames(40);
  EXPECT_EQ(SwapState, 0);
  EXPECT_EQ(SwapCount, 0) << "no late landing";
  EXPECT_TRUE(SameIds(shuffled));
  EXPECT_TRUE(BoardIntact());
  EXPECT_EQ(hl::CountSounds("fanfare"), 0);
}

// The board reshuffled under a flight whose pick still names the piece: it
// may land only where that piece still lies. No button leads here ("Neu
// mischen" drops the pick first, as the next test plays it); this holds the
// flight to its own check of the board.
TEST_F(PendingFlight, ReshuffleUnderTheFlight) {
  for (int seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    platform::SeedRnd(seed);
    DropPick();
    GameState = 0;
    Difficulty = 3;  // every piece moves, whatever the shuffle did
    StartFlight(3, 3, 4, 4);
    const int pickId = PickID;
    GameState = 4;
    Frame();
    const bool stillThere = CurrentID(3, 3) == pickId;
    Grid2D<int32_t> expected = CopyIds();
    if (stillThere) std::swap(expected(3, 3), expected(4, 4));
    Frames(30);
    EXPECT_EQ(SwapState, 0);
    EXPECT_EQ(SwapCount, stillThere ? 1 : 0);
    EXPECT_TRUE(SameIds(expected));
    EXPECT_TRUE(BoardIntact());
    EXPECT_EQ(PickID, -1);
  }
}

// The buttons' way: "Auflösen" at any moment of the flight drops the pick and
// ends the flight in that frame, so "Neu mischen" afterwards meets none.
TEST_F(PendingFlight, SolveAndReshuffleButtonsAtAnyMomentOfTheFlight) {
  const FrameOptions panel{.sidePanel = true};
  for (int inAir : {0, 1, 12, 23}) {
    SCOPED_TRACE(inAir);
    MakeBoard(12);
    ExchangeCells(3, 3, 4, 4);
    GameState = 0;
    StartFlight(3, 3, 4, 4, panel);
    Frames(inAir, panel);
    ASSERT_EQ(SwapState, 2) << "still in the air";
    ClickFrame(700, 300, panel);  // "Auflösen"
    EXPECT_EQ(GameState, 3);
    EXPECT_EQ(PickID, -1);
    EXPECT_EQ(SwapState, 0);
    Frames(40, panel);
    EXPECT_EQ(GameState, 2);
    EXPECT_EQ(SwapCount, 0);
    EXPECT_TRUE(BoardIntact());

    ClickFrame(700, 300, panel);  // "Neu mischen"
    EXPECT_EQ(GameState, 4);
    Frame(panel);
    EXPECT_EQ(GameState, 0);
    const Grid2D<int32_t> shuffled = CopyIds();
    Frames(40, panel);
    EXPECT_EQ(SwapCount, 0) << "no late landing";
    EXPECT_TRUE(SameIds(shuffled));
    EXPECT_TRUE(BoardIntact());
  }
  EXPECT_EQ(hl::CountSounds("bell"), 4);
  EXPECT_EQ(hl::CountSounds("shuffle"), 4);
}

TEST_F(PendingFlight, NewSmallerBoardUnderTheFlight) {
  StartFlight(10, 10, 11, 11);
  // "Neues Motiv": the pick is dropped, a 4x4 board is built and shuffled.
  DropPick();
  MakeBoard(4);
  NewRound();
  const Grid2D<int32_t> shuffled = CopyIds();
  Frames(40);
  EXPECT_EQ(SwapState, 0);
  EXPECT_EQ(SwapCount, 0);
  EXPECT_TRUE(SameIds(shuffled));
  EXPECT_TRUE(BoardIntact());
}

TEST_F(PendingFlight, NewSmallerBoardWhileThePickStillNamesAPiece) {
  // The pick cell lies inside the new grid, the drop cell beyond it; the
  // held id belongs to the old board.
  Difficulty = 3;
  StartFlight(1, 1, 11, 11);
  MakeBoard(4);
  NewRound();
  const Grid2D<int32_t> shuffled = CopyIds();
  Frames(40);
  EXPECT_EQ(SwapState, 0);
  EXPECT_EQ(SwapCount, 0);
  EXPECT_EQ(PickID, -1);
  EXPECT_TRUE(SameIds(shuffled));
  EXPECT_TRUE(BoardIntact());
}

TEST_F(PendingFlight, NewBoardOfTheSameSizeWhileInTheAir) {
  Difficulty = 3;
  StartFlight(2, 2, 5, 7);
  Frames(5);
  MakeBoard(12);  // new ids: the held one is gone
  NewRound();
  const Grid2D<int32_t> shuffled = CopyIds();
  Frames(40);
  EXPECT_EQ(SwapCount, 0);
  EXPECT_TRUE(SameIds(shuffled));
  EXPECT_TRUE(BoardIntact());
}

}  // namespace
