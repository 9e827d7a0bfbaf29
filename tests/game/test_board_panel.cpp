// The board together with the side panel in whole play frames: the solve
// button's request, a put-back in the frame after it, and the solve and
// reshuffle buttons under a swap flight.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "tests/support/start_values.h"

using namespace boardtest;

namespace {

constexpr uint32_t kPanel = 0x646464;  // the panel's grey (100, 100, 100)

void Frame() { ASSERT_FALSE(PlayFrame()); }
void ClickFrame(int x, int y) {
  hl::Click(x, y);
  Frame();
}
void ClickCell(int x, int y) { ClickFrame(CentreX(x), CentreY(y)); }

class BoardPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetToStartValues();
    StartPlayScreen();
    MakeBoard(12);
    ExchangeCells(3, 3, 4, 4);
    ExchangeCells(0, 1, 5, 5);
    hl::SetPresentLimit(2000);
    Frame();
  }
};

TEST_F(BoardPanel, PutBackRightAfterTheSolveClickWins) {
  ClickCell(0, 1);
  ASSERT_EQ(Picked, 1);
  ClickFrame(700, 300);  // "Auflösen"
  ASSERT_EQ(GameState, 3);
  EXPECT_EQ(Picked, 0);
  EXPECT_EQ(hl::CountSounds("bell"), 1);
  ClickFrame(580, 100);  // outside the board and every button
  EXPECT_EQ(GameState, 0) << "the put-back turns the request into a round in play";
  EXPECT_TRUE(StatusShows("Korrekt platzierte: 140", 0, kPanel));
  Frame();
  EXPECT_EQ(GameState, 1);
  EXPECT_EQ(hl::CountSounds("fanfare"), 1);
  EXPECT_TRUE(StatusShows("GEWONNEN", 0, kPanel));
}

TEST_F(BoardPanel, SolveAndReshuffleButtonsUnderAFlight) {
  ClickCell(3, 3);
  ClickCell(4, 4);
  ASSERT_EQ(SwapState, 2);
  ClickFrame(700, 300);  // "Auflösen" with the pieces in the air
  EXPECT_EQ(GameState, 3);
  EXPECT_EQ(PickID, -1);
  for (int i = 0; i < 40; ++i) Frame();  // far beyond the flight's end
  EXPECT_EQ(GameState, 2);
  EXPECT_EQ(SwapState, 0);
  EXPECT_EQ(SwapCount, 0);
  EXPECT_EQ(CorrectCount, 144);
  EXPECT_TRUE(BoardIntact());
  EXPECT_TRUE(StatusShows("AUFGELÖST", 0, kPanel));

  ClickFrame(700, 300);  // "Neu mischen"
  EXPECT_EQ(GameState, 4);
  Frame();
  EXPECT_EQ(GameState, 0);
  EXPECT_EQ(hl::CountSounds("shuffle"), 1);
  Grid2D<int32_t> shuffled(12, 12);
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 12; ++y) shuffled(x, y) = CurrentID(x, y);
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_EQ(SwapCount, 0) << "no late landing";
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 12; ++y) ASSERT_EQ(CurrentID(x, y), shuffled(x, y));
  EXPECT_TRUE(BoardIntact());
  EXPECT_EQ(hl::CountSounds("fanfare"), 0);
}

}  // namespace
