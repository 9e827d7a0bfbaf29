// The board together with the side panel in whole play frames: the solve
// button's request, a put-back in the frame after it, the solve and
// reshuffle buttons under a swap flight, and a flight that ends while the
// quit dialog is up.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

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

// The flight's end passes while the dialog runs; the dialog only shows the
// cursor, and the flight lands once the play frame's board mouse runs again.
TEST_F(BoardPanel, FlightEndingInTheQuitDialogLandsAfterNeeWeiter) {
  ClickCell(3, 3);
  ClickCell(4, 4);  // present 2
  ASSERT_EQ(SwapState, 2);
  const int drop = hl::LastFrame().time;
  ASSERT_EQ(SwapEnd, drop + 360);
  const int a = CentreX(3), ay = CentreY(3), b = CentreX(4), by = CentreY(4);
  const uint32_t pieceA = PieceColor(4, 4), pieceB = PieceColor(3, 3);

  // "Beenden" in play frame 3; dialog frames are presents 3 to 6, 150 ms
  // apart; "Nee, weiter!" is sampled in present 5 and taken in 6.
  hl::SetFramesKept(10);
  hl::SetMsPerPresent(150);
  hl::AtFrame(3, hl::MoveEv(410, 350));
  hl::AtFrame(4, hl::ButtonDownEv());
  hl::AtFrame(4, hl::ButtonUpEv());
  std::vector<std::pair<int, int>> flight;  // SwapState and SwapCount at every present
  hl::SetFrameHook([&](int) { flight.emplace_back(SwapState, SwapCount); });
  ClickFrame(700, 550);
  hl::SetFrameHook(nullptr);
  hl::SetMsPerPresent(0);
  ASSERT_EQ(hl::PresentCount(), 8) << "the rest of play frame 3 is present 7";
  ASSERT_EQ(flight.size(), 5u);
  const auto frame = [](int index) -> const hl::Frame& {
    for (const auto& f : hl::Frames())
      if (f.index == index) return f;
    throw std::runtime_error("frame not kept");
  };
  EXPECT_LE(frame(4).time, SwapEnd);
  EXPECT_GT(frame(6).time, SwapEnd) << "the end passes in the dialog";
  for (int present = 3; present <= 6; ++present) {
    SCOPED_TRACE(present);
    EXPECT_EQ(flight[present - 3], (std::pair{2, 0})) << "neither landed nor counted";
    EXPECT_EQ(frame(present).Pixel(a, ay), kGrey) << "no flight drawn in the dialog";
    EXPECT_EQ(frame(present).Pixel(b, by), kGrey);
    EXPECT_EQ(frame(present).Pixel((a + b) / 2, (ay + by) / 2), kGrey);
  }
  EXPECT_EQ(flight[4], (std::pair{0, 1})) << "landed in the play frame that opened the dialog";
  EXPECT_EQ(frame(7).Pixel(a, ay), kGrey) << "the landing frame draws no flight";
  EXPECT_EQ(hl::CountSounds("click"), 2);
  EXPECT_EQ(hl::CountSounds("move"), 1);

  Frame();
  EXPECT_EQ(Shot(a, ay), pieceB);
  EXPECT_EQ(Shot(b, by), pieceA);
  EXPECT_EQ(CurrentID(3, 3), SolutionID(3, 3));
  EXPECT_EQ(CurrentID(4, 4), SolutionID(4, 4));
  EXPECT_EQ(PickID, -1);
  EXPECT_EQ(SwapCount, 1);
  EXPECT_TRUE(BoardIntact());
  EXPECT_TRUE(StatusShows("Korrekt platzierte: 142", 1, kPanel));
}

}  // namespace
