// A whole game from the program's start: the real start-up over a picture
// folder, "Spiel starten" in the title menu, a 4x4 grid on the slider and
// Enter in the selection, then a scripted player who swaps every piece home
// until "GEWONNEN", and Esc. The sanitizer build runs it too.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "game/motives.h"
#include "picture_fixtures.h"
#include "tests/support/start_values.h"

using namespace boardtest;

namespace {

void ClickCell(int x, int y) {
  hl::Push(hl::MoveEv(CentreX(x), CentreY(y)));
  hl::Push(hl::ButtonDownEv());
  hl::Push(hl::ButtonUpEv());
}

// The player, after every present of the play loop: picks up the piece that
// belongs in the first wrong cell, then drops it there, waits for the flight
// to land, and so on; once the round is won, Esc a little later.
class Player {
 public:
  int swaps = 0;
  bool startedShuffled = false;

  void AfterPresent(int frame) {
    if (frame < kFirstPlayFrame) return;
    if (frame == kFirstPlayFrame) startedShuffled = PiecesX == 4 && CurrentID.Columns() == 4 && CorrectCount < 16;
    if (GameState != 0) {
      if (wonAt_ < 0) wonAt_ = frame;
      if (frame == wonAt_ + 30) hl::PressKey(platform::KEY_ESCAPE);
      return;
    }
    if (SwapState != 0) return;  // flying
    if (Picked == 1) {
      ClickCell(targetX_, targetY_);
      ++swaps;
      return;
    }
    targetX_ = -1;
    for (int x = 0; x < PiecesX && targetX_ < 0; ++x)
      for (int y = 0; y < PiecesY && targetX_ < 0; ++y)
        if (CurrentID(x, y) != SolutionID(x, y)) targetX_ = x, targetY_ = y;
    if (targetX_ < 0) return;
    for (int x = 0; x < PiecesX; ++x)
      for (int y = 0; y < PiecesY; ++y)
        if (CurrentID(x, y) == SolutionID(targetX_, targetY_)) ClickCell(x, y);
  }

 private:
  // The title menu's click after present 0 makes present 1 the selection's
  // first; Enter after present 4 confirms in present 5, its last.
  static constexpr int kFirstPlayFrame = 6;
  int targetX_ = -1, targetY_ = -1;
  int wonAt_ = -1;
};

}  // namespace

using GameFromStart = support::StartValuesTest;

TEST_F(GameFromStart, FromTheTitleMenuToGewonnen) {
  fixtures::TempDir dir;
  std::filesystem::create_directory("Motives");
  fixtures::WriteJpeg("Motives/Strand.jpg", 640, 480, fixtures::Pattern);

  hl::Install();
  hl::SetFramesKept(2);
  hl::SetPresentLimit(3000);
  scenario::ClickAfterFrame(0, 400, 150);  // "Spiel starten"
  // The slider at its left end: 4x4. Then the pointer away, and Enter.
  hl::AtFrame(2, hl::MoveEv(150, 500));
  hl::AtFrame(2, hl::ButtonDownEv());
  hl::AtFrame(3, hl::ButtonUpEv());
  hl::AtFrame(3, hl::MoveEv(700, 580));
  scenario::PressAfterFrame(4, platform::KEY_ENTER);

  Player player;
  hl::SetFrameHook([&](int frame) { player.AfterPresent(frame); });
  const int code = scenario::RunUntilExit([] { GameMain(); });
  hl::SetFrameHook(nullptr);

  EXPECT_EQ(code, 0) << "Esc in the play loop ends the program";
  ASSERT_TRUE(MotiveList);
  EXPECT_EQ(MotiveCount, 1);
  EXPECT_EQ(fixtures::ReadJpegInfo("Motives/Strand.jpg").width, 512) << "prepared at the start";
  EXPECT_TRUE(player.startedShuffled);
  EXPECT_EQ(GameState, 1);
  EXPECT_EQ(CorrectCount, 16);
  EXPECT_EQ(SwapCount, player.swaps);
  EXPECT_GT(player.swaps, 0);
  EXPECT_LE(player.swaps, 15);
  EXPECT_EQ(hl::CountSounds("trumpets fanfar.ogg"), 1);
  EXPECT_EQ(hl::CountSounds("paper small movement.ogg"), player.swaps);
  EXPECT_TRUE(BoardIntact());
  EXPECT_TRUE(StatusShows("GEWONNEN", static_cast<uint16_t>(player.swaps), Rgb(100, 100, 100)));
}
