// The board mouse of the play screen: cursor and held piece, pick, put back,
// drop, the swap flight and its landing.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "tests/support/start_values.h"

using namespace boardtest;

namespace {

class BoardMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetToStartValues();
    StartPlayScreen();
    MakeBoard(12);
    // Misplaced: (0, 1) <-> (5, 5) and (3, 3) <-> (4, 4); every other piece is in place.
    ExchangeCells(0, 1, 5, 5);
    ExchangeCells(3, 3, 4, 4);
  }
  int now_ = 1000;
  void Frame(FrameOptions options = {}) {
    PlayAt(now_, options);
    now_ += 15;
  }
  void ClickFrame(int x, int y, FrameOptions options = {}) {
    hl::Click(x, y);
    Frame(options);
  }
  void ClickCell(int cx, int cy) { ClickFrame(CentreX(cx), CentreY(cy)); }
};

// N = 12: the board area spans x 23.5 to 571.5 and y 21 to 569; the strip
// beyond the last column's and row's pitch is no cell.
struct TableCase {
  const char* name;
  bool held;
  int x, y;
  bool consumed;
  bool heldAfter;
  int pickX, pickY;  // expected pick cell after the click
};

class MouseTable : public BoardMouse, public ::testing::WithParamInterface<TableCase> {};

TEST_P(MouseTable, ClickOutcome) {
  const TableCase c = GetParam();
  if (c.held) {
    ClickCell(3, 3);
    ASSERT_EQ(Picked, 1);
  }
  GameState = 0;
  const int heldId = PickID;
  ClickFrame(c.x, c.y);
  EXPECT_EQ(MHit, c.consumed ? 0 : 1);
  EXPECT_EQ(Picked, c.heldAfter ? 1 : 0);
  EXPECT_EQ(PickX, c.pickX);
  EXPECT_EQ(PickY, c.pickY);
  EXPECT_EQ(PickID, !c.heldAfter ? -1 : c.held ? heldId : CurrentID(c.pickX, c.pickY));
  EXPECT_EQ(SwapState, 0);
  EXPECT_EQ(hl::CountSounds("move"), 0);
  EXPECT_TRUE(BoardIntact());
}

INSTANTIATE_TEST_SUITE_P(
    N12, MouseTable,
    ::testing::Values(TableCase{"StripRightIdle", false, 565, 100, false, false, 0, 0},
                      TableCase{"StripRightHeld", true, 565, 100, false, true, 3, 3},
                      TableCase{"StripBelowIdle", false, 100, 565, false, false, 0, 0},
                      TableCase{"StripBelowHeld", true, 100, 565, false, true, 3, 3},
                      TableCase{"OutsideRightHeld", true, 572, 100, true, false, 0, 0},
                      TableCase{"OutsideRightIdle", false, 572, 100, true, false, 0, 0},
                      TableCase{"LeftMarginIdle", false, 10, 100, true, true, 0, 1},
                      TableCase{"LeftMarginHeld", true, 10, 100, true, false, 0, 0},
                      TableCase{"TopMarginIdle", false, 269, 3, true, false, 5, 0},
                      TableCase{"TopMarginHeld", true, 300, 3, true, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// What the put-back does to a pending solve request shows only in whole play
// frames with the side panel (BoardPanel); here the round is in play throughout.
TEST_F(BoardMouse, PutBackDropsThePickAndLeavesThePieceInItsCell) {
  ClickCell(3, 3);
  ASSERT_EQ(Picked, 1);
  ClickFrame(700, 580);
  EXPECT_EQ(MHit, 0) << "the click is taken";
  EXPECT_EQ(Picked, 0);
  EXPECT_EQ(PickID, -1);
  EXPECT_EQ(SwapState, 0);
  EXPECT_EQ(CurrentID(3, 3), SolutionID(4, 4)) << "the piece never left its cell";
  EXPECT_EQ(CurrentID(4, 4), SolutionID(3, 3));
}

TEST_F(BoardMouse, LockedPiecesByLevel) {
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE(level);
    Difficulty = static_cast<uint8_t>(level);
    DropPick();
    ClickCell(2, 2);  // correctly placed
    EXPECT_EQ(MHit, 0) << "the click is taken either way";
    EXPECT_EQ(Picked, level == 3 ? 1 : 0);
    EXPECT_EQ(PickX, 2);
    EXPECT_EQ(PickY, 2);
  }
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    Difficulty = static_cast<uint8_t>(level);
    DropPick();
    ClickCell(3, 3);
    ASSERT_EQ(Picked, 1);
    ClickCell(2, 2);  // a locked drop cell
    EXPECT_EQ(MHit, 0);
    EXPECT_EQ(Picked, 1) << "still held";
    EXPECT_EQ(SwapState, 0);
    EXPECT_EQ(hl::CountSounds("move"), 0);
  }
}

TEST_F(BoardMouse, SchwerMovesACorrectPieceOutOfPlace) {
  Difficulty = 3;
  ClickCell(2, 2);
  ASSERT_EQ(Picked, 1);
  ClickCell(2, 3);  // correct too
  ASSERT_EQ(SwapState, 2);
  now_ += 400;
  Frame();
  EXPECT_EQ(SwapState, 0);
  EXPECT_EQ(CurrentID(2, 2), SolutionID(2, 3));
  EXPECT_EQ(CurrentID(2, 3), SolutionID(2, 2));
  EXPECT_EQ(SwapCount, 1);
  EXPECT_TRUE(BoardIntact());
}

TEST_F(BoardMouse, TwoClicksInOneFrameAreIgnored) {
  hl::Click(CentreX(3), CentreY(3));
  hl::Click(CentreX(3), CentreY(3));
  Frame();
  EXPECT_EQ(MHit, 2);
  EXPECT_EQ(Picked, 0);
  ClickCell(3, 3);
  ASSERT_EQ(Picked, 1);
  hl::Click(CentreX(4), CentreY(4));
  hl::Click(CentreX(4), CentreY(4));
  Frame();
  EXPECT_EQ(Picked, 1);
  EXPECT_EQ(SwapState, 0);
  hl::Click(700, 580);
  hl::Click(700, 580);
  Frame();
  EXPECT_EQ(Picked, 1) << "no put-back either";
}

TEST_F(BoardMouse, ClicksDuringAFlightAreIgnored) {
  ClickCell(3, 3);
  ClickCell(4, 4);
  ASSERT_EQ(SwapState, 2);
  const int end = SwapEnd;
  GameState = 0;
  ClickCell(0, 1);  // a movable piece
  EXPECT_EQ(MHit, 1);
  EXPECT_EQ(Picked, 0);
  EXPECT_EQ(PickX, 3);
  ClickFrame(572, 100);  // outside the board area
  EXPECT_EQ(MHit, 1);
  EXPECT_EQ(PickID, SolutionID(4, 4)) << "the pick is not reset";
  EXPECT_EQ(SwapState, 2);
  EXPECT_EQ(SwapEnd, end);
  EXPECT_EQ(hl::CountSounds("move"), 1);
}

TEST_F(BoardMouse, CursorAndHeldPiece) {
  hl::MoveMouse(300, 200);
  Frame();
  EXPECT_EQ(Shot(300, 200), kCursorRgb);
  EXPECT_EQ(Shot(319, 219), kCursorRgb);
  EXPECT_NE(Shot(320, 220), kCursorRgb);

  // The picking frame still shows the cursor; the next one the piece.
  const uint32_t piece = PieceColor(4, 4);  // what cell (3, 3) holds
  ClickCell(3, 3);
  const int mx = CentreX(3), my = CentreY(3);
  EXPECT_EQ(Shot(mx + 1, my + 1), kCursorRgb);
  hl::MoveMouse(300, 200);
  Frame();
  EXPECT_EQ(Shot(300 - 21, 200 - 21), piece);
  EXPECT_EQ(Shot(300 + 20, 200 + 20), piece);
  EXPECT_NE(Shot(300 + 21, 200), piece);
  EXPECT_NE(Shot(300 - 22, 200), piece);

  // The put-back frame still shows the piece; the next one the cursor.
  ClickFrame(700, 580);
  EXPECT_EQ(Shot(700 - 21, 580 - 21), piece);
  Frame();
  EXPECT_EQ(Shot(700, 580), kCursorRgb);
}

TEST_F(BoardMouse, CursorOnlyForOtherScreens) {
  const auto cursorOnly = [](int ms) {
    hl::SetNow(ms);
    platform::Clear();
    ReadInput();
    DrawBoard();
    CountFPS();
    MouseBoard(1);
  };
  hl::Click(CentreX(3), CentreY(3));
  cursorOnly(now_);
  EXPECT_EQ(platform::BackBufferPixel(CentreX(3), CentreY(3)), kCursorRgb);
  EXPECT_EQ(Picked, 0);
  EXPECT_EQ(MHit, 1);

  // A flight in the air is neither advanced nor drawn nor landed there,
  // however far its end has passed.
  ClickCell(3, 3);
  ClickCell(4, 4);
  ASSERT_EQ(SwapState, 2);
  const int end = SwapEnd;
  const float flyAX = FlyAX, flyBY = FlyBY;
  hl::MoveMouse(700, 580);
  for (int ms : {end - 180, end, end + 1, end + 500}) {
    SCOPED_TRACE(ms - end);
    cursorOnly(ms);
    EXPECT_EQ(SwapState, 2);
    EXPECT_EQ(SwapCount, 0);
    EXPECT_EQ(FlyAX, flyAX);
    EXPECT_EQ(FlyBY, flyBY);
    // The board as drawn, both pieces in their old cells at their size.
    EXPECT_EQ(platform::BackBufferPixel(CentreX(3), CentreY(3)), PieceColor(4, 4));
    EXPECT_EQ(platform::BackBufferPixel(CentreX(4), CentreY(4)), PieceColor(3, 3));
    EXPECT_EQ(platform::BackBufferPixel(700, 580), kCursorRgb);
  }
  EXPECT_EQ(CurrentID(3, 3), SolutionID(4, 4));
  EXPECT_EQ(hl::CountSounds("move"), 1);

  // The play screen's next frame lands it.
  PlayAt(end + 515);
  EXPECT_EQ(SwapState, 0);
  EXPECT_EQ(SwapCount, 1);
  EXPECT_EQ(CurrentID(3, 3), SolutionID(3, 3));
  EXPECT_TRUE(BoardIntact());
}

TEST_F(BoardMouse, FlightFramesAndLanding) {
  // Misplace (0, 0) and (6, 0); the flight goes along row 0.
  ExchangeCells(0, 0, 0, 6);
  ExchangeCells(6, 0, 6, 6);
  const uint32_t pieceA = PieceColor(0, 6), pieceB = PieceColor(6, 6);
  const int idA = CurrentID(0, 0), idB = CurrentID(6, 0);
  ClickCell(0, 0);
  hl::Click(CentreX(6), CentreY(0));
  PlayAt(2000);  // the drop frame
  ASSERT_EQ(SwapState, 2);
  EXPECT_EQ(SwapEnd, 2360);
  EXPECT_EQ(hl::CountSounds("move"), 1);
  EXPECT_EQ(FlyAX, CellLeft(0));
  EXPECT_EQ(FlyBX, CellLeft(6));
  EXPECT_EQ(FlyAY, CellTop(0));
  EXPECT_EQ(Shot(CentreX(0), CentreY(0)), pieceA);
  // Scale 1 on its own cell, without the hover light and over the held piece.
  EXPECT_EQ(Shot(CentreX(6), CentreY(0)), pieceB);
  EXPECT_EQ(Shot(CentreX(6) - 15, CentreY(0) - 15), pieceB);
  EXPECT_EQ(Shot(CentreX(6), CellPy(0) + 41), pieceB);
  EXPECT_EQ(Shot(CentreX(6), CellPy(0) + 42), kGrey) << "not larger than a piece";

  PlayAt(2180);  // 180 ms left: twice the size, half-way
  EXPECT_FLOAT_EQ(FlyAX, CellLeft(3));
  EXPECT_FLOAT_EQ(FlyBX, CellLeft(3));
  EXPECT_FLOAT_EQ(FlyAY, CellTop(0));
  EXPECT_EQ(Shot(CentreX(0), CentreY(0)), kGrey) << "cell A looks empty";
  EXPECT_EQ(Shot(CentreX(6), CentreY(0)), kGrey) << "cell B looks empty, the cursor under it";
  const int left = static_cast<int>(CellLeft(3));
  EXPECT_EQ(Shot(left + 1, CellPy(0)), pieceB) << "the drop cell's piece lies on top";
  EXPECT_EQ(Shot(left + 82, CellPy(0) + 83), pieceB);
  EXPECT_NE(Shot(left + 82, CellPy(0) + 84), pieceB);
  EXPECT_EQ(Shot(left - 4, CellPy(0) + 10), PieceColor(2, 0)) << "board left of the flight";

  PlayAt(2360);  // NowMs = SwapEnd: scale 1 on each other's cells
  EXPECT_EQ(SwapState, 2);
  EXPECT_EQ(FlyAX, CellLeft(6));
  EXPECT_EQ(FlyBX, CellLeft(0));
  EXPECT_EQ(Shot(CentreX(0), CentreY(0)), pieceB);
  EXPECT_EQ(Shot(CentreX(0), CellPy(0) + 41), pieceB);
  EXPECT_EQ(Shot(CentreX(6), CellPy(0) + 1), pieceA);

  hl::MoveMouse(700, 580);
  PlayAt(2361);  // the landing frame: no flight drawn, the board as it was
  EXPECT_EQ(SwapState, 0);
  EXPECT_EQ(SwapCount, 1);
  EXPECT_EQ(PickID, -1);
  EXPECT_EQ(Shot(CentreX(0), CentreY(0)), pieceA);
  EXPECT_EQ(CurrentID(0, 0), idB);
  EXPECT_EQ(CurrentID(6, 0), idA);
  EXPECT_EQ(Shot(CentreX(6), CellPy(0) + 1), pieceB);

  PlayAt(2376);
  EXPECT_EQ(Shot(CentreX(0), CentreY(0)), pieceB);
  EXPECT_EQ(Shot(CentreX(6), CentreY(0)), pieceA);
  EXPECT_TRUE(BoardIntact());
}

TEST_F(BoardMouse, ScaleFollowsTheSineOfHalfTheTimeLeft) {
  ClickCell(3, 3);
  hl::Click(CentreX(3), CentreY(3));
  PlayAt(5000);  // onto its own cell: the flight runs in place
  ASSERT_EQ(SwapState, 2);
  const uint32_t piece = PieceColor(4, 4);
  struct Case {
    int left;
    int extent;  // pixels the piece covers from its corner
  } cases[] = {{360, 42}, {330, 53}, {181, 84}, {180, 84}, {90, 72}, {0, 42}};
  // 42 * (1 + sin(r / 2 degrees)) pixels: sin 165 degrees gives 52.9, sin 45 gives 71.7.
  for (const Case& c : cases) {
    PlayAt(5360 - c.left);
    EXPECT_EQ(FlyAX, CellLeft(3));
    const int x = static_cast<int>(CellLeft(3)) + 2;
    EXPECT_EQ(Shot(x, CellPy(3) + c.extent - 1), piece) << c.left;
    EXPECT_NE(Shot(x, CellPy(3) + c.extent), piece) << c.left;
  }
  PlayAt(5361);
  EXPECT_EQ(SwapState, 0);
  EXPECT_EQ(SwapCount, 1);
  EXPECT_EQ(CurrentID(3, 3), SolutionID(4, 4)) << "the board is unchanged";
  EXPECT_TRUE(BoardIntact());
}

using BoardMouseLarge = support::StartValuesTest;

// With 128-pixel pieces the truncation of r / 2 shows: at 1 ms left the
// angle is 0 degrees, at 359 ms left 179 degrees.
TEST_F(BoardMouseLarge, ScaleTakesWholeDegrees) {
  StartPlayScreen();
  MakeBoard(4);
  ExchangeCells(1, 1, 2, 2);
  hl::Click(CentreX(1), CentreY(1));
  PlayAt(1000);
  hl::Click(CentreX(1), CentreY(1));
  PlayAt(2000);
  ASSERT_EQ(SwapState, 2);
  const uint32_t piece = PieceColor(2, 2);
  struct Case {
    int left;
    int extent;
  } cases[] = {{360, 128}, {359, 130}, {180, 256}, {1, 128}, {0, 128}};
  for (const Case& c : cases) {
    PlayAt(2360 - c.left);
    const int x = static_cast<int>(CellLeft(1)) + 2;
    EXPECT_EQ(Shot(x, CellPy(1) + c.extent - 1), piece) << c.left;
    EXPECT_NE(Shot(x, CellPy(1) + c.extent), piece) << c.left;
  }
}

// The clock wraps around after 2^31 ms of running; a flight begun near the
// wrap, or across it, still takes 360 ms, half-way at 180.
TEST_F(BoardMouse, FlightAcrossTheClocksWrapTakesItsUsual360Ms) {
  // Misplace (0, 0) and (6, 0); they stay misplaced through every swap.
  ExchangeCells(0, 0, 0, 6);
  ExchangeCells(6, 0, 6, 6);
  const auto wrapped = [](int64_t ms) { return static_cast<int>(static_cast<uint32_t>(ms)); };
  const int64_t drops[] = {2000, int64_t{INT32_MAX} - 360, int64_t{INT32_MAX} - 180, int64_t{INT32_MAX},
                           int64_t{INT32_MAX} + 5};
  uint16_t swaps = 0;
  for (const int64_t drop : drops) {
    SCOPED_TRACE("drop at " + std::to_string(drop));
    const int idA = CurrentID(0, 0), idB = CurrentID(6, 0);
    hl::Click(CentreX(0), CentreY(0));
    PlayAt(wrapped(drop - 30));
    ASSERT_EQ(Picked, 1);
    hl::Click(CentreX(6), CentreY(0));
    PlayAt(wrapped(drop));
    ASSERT_EQ(SwapState, 2);
    EXPECT_EQ(SwapEnd, wrapped(drop + 360));
    const uint32_t pieceA = Shot(CentreX(0), CentreY(0));  // still on its own cell

    PlayAt(wrapped(drop + 180));
    EXPECT_EQ(SwapState, 2);
    EXPECT_FLOAT_EQ(FlyAX, CellLeft(3));
    EXPECT_FLOAT_EQ(FlyBX, CellLeft(3));
    EXPECT_EQ(Shot(static_cast<int>(CellLeft(3)) + 82, CellPy(0) + 83), Shot(static_cast<int>(CellLeft(3)) + 1, CellPy(0)))
        << "twice the size half-way";
    EXPECT_EQ(Shot(CentreX(0), CentreY(0)), kGrey);

    PlayAt(wrapped(drop + 360));
    EXPECT_EQ(SwapState, 2);
    EXPECT_EQ(FlyAX, CellLeft(6));
    EXPECT_EQ(FlyBX, CellLeft(0));
    EXPECT_EQ(Shot(CentreX(6), CellPy(0) + 1), pieceA);

    hl::MoveMouse(700, 580);
    PlayAt(wrapped(drop + 361));
    EXPECT_EQ(SwapState, 0);
    EXPECT_EQ(SwapCount, ++swaps);
    EXPECT_EQ(CurrentID(0, 0), idB);
    EXPECT_EQ(CurrentID(6, 0), idA);
    EXPECT_TRUE(BoardIntact());
  }
}

TEST_F(BoardMouse, SwapCountWraps) {
  SwapCount = 65535;
  ClickCell(3, 3);
  ClickCell(4, 4);
  now_ += 400;
  Frame();
  EXPECT_EQ(SwapCount, 0);
  EXPECT_EQ(CurrentID(3, 3), SolutionID(3, 3));
}

TEST_F(BoardMouse, NoMovesOnACompletePicture) {
  ExchangeCells(0, 1, 5, 5);
  ExchangeCells(3, 3, 4, 4);
  Difficulty = 3;
  ClickCell(3, 3);
  EXPECT_EQ(Picked, 0);
  EXPECT_EQ(MHit, 1);
  EXPECT_EQ(GameState, 1);
}

TEST_F(BoardMouse, PutBackRightAfterTheSolveClickWins) {
  Frame();
  // What a click on "Auflösen" leaves behind.
  DropPick();
  GameState = 3;
  ClickFrame(580, 100);  // outside the board, no button
  EXPECT_EQ(GameState, 0);
  Frame();
  EXPECT_EQ(GameState, 1);
  EXPECT_EQ(hl::CountSounds("fanfare"), 1);
  EXPECT_TRUE(StatusShows("GEWONNEN", 0));
}

}  // namespace
