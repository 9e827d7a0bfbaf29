// The board drawing of the play screen: frames, hover light and target glow
// by hint level, the round clock, the bottom line and the round status.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "tests/support/start_values.h"

using namespace boardtest;

namespace {

// Alpha 0.4 green over the grey background: the ring of a correct piece.
constexpr uint32_t kRingOnGrey = 0x1E841E;  // (30, 132, 30)

uint32_t Lit(uint32_t rgb, int light, int green) {
  return Rgb(R(rgb) + light, G(rgb) + light + green, B(rgb) + light);
}

class BoardDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetToStartValues();
    StartPlayScreen();
    MakeBoard(12);
    StartTime = 0;
  }
};

// N = 12: pitch 45, BoardX 23.5, BoardY 21. Cells (0, 0) and (1, 0) are
// swapped, every other piece is in place; the piece held comes from (1, 0)
// and belongs in (0, 0).
struct HintCase {
  int level;
  bool frames;
  int glowsAway;     // target glows with the mouse elsewhere
  int glowsHovered;  // with the mouse over the target
};

class HintLevels : public BoardDraw, public ::testing::WithParamInterface<HintCase> {};

TEST_P(HintLevels, FramesAndGlowFollowTheLevel) {
  const HintCase c = GetParam();
  Difficulty = static_cast<uint8_t>(c.level);
  ExchangeCells(0, 0, 1, 0);
  hl::Click(CentreX(1), CentreY(0));
  PlayAt(1000);
  ASSERT_EQ(Picked, 1);
  ASSERT_EQ(PickID, SolutionID(0, 0));

  const uint32_t target = PieceColor(1, 0);  // what cell (0, 0) shows now
  // The mouse far from the target: the held piece hangs over cell (6, 6).
  hl::MoveMouse(300, 300);
  PlayAt(1015);
  EXPECT_EQ(CorrectCount, 142);
  EXPECT_EQ(Shot(26, 24), Lit(target, 0, 50 * c.glowsAway));
  EXPECT_EQ(Shot(CentreX(0), 19), Rgb(50, 50 + 50 * c.glowsAway, 50)) << "glow ring";
  EXPECT_EQ(Shot(CentreX(2), 20), c.frames ? kRingOnGrey : kGrey) << "frame of correct (2, 0)";
  EXPECT_EQ(Shot(CentreX(0), 20), Rgb(50, 50 + 50 * c.glowsAway, 50)) << "misplaced: no frame";

  // The lower right corner of the target: the held piece hangs right of the probe.
  hl::MoveMouse(64, 62);
  PlayAt(1030);
  EXPECT_EQ(Shot(26, 24), Lit(target, 51, 50 * c.glowsHovered));
  EXPECT_EQ(Shot(CentreX(0), 19), Rgb(50, 50 + 50 * c.glowsHovered, 50));
  EXPECT_EQ(CorrectCount, 142);
}

INSTANTIATE_TEST_SUITE_P(Levels, HintLevels,
                         ::testing::Values(HintCase{0, true, 0, 0}, HintCase{1, true, 0, 1},
                                           HintCase{2, true, 1, 2}, HintCase{3, false, 0, 0}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

TEST_F(BoardDraw, NothingGlowsWithoutAPickedPiece) {
  ExchangeCells(0, 0, 1, 0);
  CursorImg = nullptr;  // the probes need the whole board
  for (int level = 0; level < 4; ++level) {
    Difficulty = static_cast<uint8_t>(level);
    ASSERT_EQ(PickID, -1);
    hl::MoveMouse(CentreX(0), CentreY(0));  // over cell (0, 0), where the missing piece belongs
    PlayAt(1000 + 15 * level);
    for (int x = 0; x < PiecesX; ++x) {
      for (int y = 0; y < PiecesY; ++y) {
        // The row between a cell's frame and the frame of the cell above.
        ASSERT_EQ(Shot(CentreX(x), CellPy(y) - 2), kGrey) << "level " << level << " cell " << x << "," << y;
      }
    }
    EXPECT_EQ(Shot(CentreX(0), CentreY(0)), Lit(PieceColor(1, 0), 51, 0)) << "plain hover light";
  }
}

TEST_F(BoardDraw, LevelThreeCountsAndWinsWithoutFrames) {
  Difficulty = 3;
  PlayAt(1000);
  EXPECT_EQ(CorrectCount, 144);
  EXPECT_EQ(GameState, 1);
  EXPECT_EQ(hl::CountSounds("fanfare"), 1);
  EXPECT_EQ(Shot(CentreX(5), CellPy(5) - 1), kGrey);
  EXPECT_TRUE(StatusShows("GEWONNEN", 0));
}

// The cell that a mouse position lightens (-1: none), N = 12.
struct HoverCase {
  int mx, my;
  int column, row;
};

class HoverMapping : public BoardDraw, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(HoverMapping, LightensTheCellUnderTheMouse) {
  const HoverCase c = GetParam();
  CursorImg = nullptr;  // the probes need the whole board
  hl::MoveMouse(c.mx, c.my);
  PlayAt(1000);
  for (int x = 0; x < PiecesX; ++x) {
    for (int y = 0; y < PiecesY; ++y) {
      const bool lit = x == c.column && y == c.row;
      ASSERT_EQ(Shot(CentreX(x), CentreY(y)), Lit(PieceColor(x, y), lit ? 51 : 0, 0)) << "cell " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    N12, HoverMapping,
    ::testing::Values(HoverCase{5, 100, 0, 1},      // margin left of the board
                      HoverCase{100, 5, 1, 0},      // margin above it
                      HoverCase{0, 0, 0, 0},        // the window's corner
                      HoverCase{-30, 100, -1, -1},  // more than a pitch to the left
                      HoverCase{66, 30, 0, 0},      // gap right of piece (0, 0)
                      HoverCase{30, 64, 0, 0},      // gap below it
                      HoverCase{563, 100, 11, 1},   // last column's gap
                      HoverCase{564, 100, -1, -1},  // right of it
                      HoverCase{100, 560, 1, 11},   // last row's gap
                      HoverCase{100, 561, -1, -1},  // below it
                      HoverCase{100, 155, 1, 2},    // last pixel row of row 2's pitch
                      HoverCase{100, 156, 1, 3},    // BoardY + 3 * P belongs to row 3
                      HoverCase{700, 100, -1, -1}), // over the side panel
    [](const auto& info) {
      std::string name = "At";
      for (int v : {info.param.mx, info.param.my}) {
        if (v < 0) name += "Minus";
        name += std::to_string(v < 0 ? -v : v);
        name += "_";
      }
      name.pop_back();
      return name;
    });

using RoundClock = support::StartValuesTest;

TEST_F(RoundClock, TextTable) {
  struct Case {
    int ms;
    const char* text;
  } cases[] = {{0, "00:00:00"},         {999, "00:00:00"},         {59000, "00:00:59"},
               {59999, "00:00:59"},     {60000, "00:01:00"},       {3599000, "00:59:59"},
               {3600000, "01:00:00"},   {36000000, "10:00:00"},    {360000000, "100:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(FormatRoundTime(c.ms), c.text) << c.ms;
}

TEST_F(BoardDraw, ClockRunsFromTheRoundStart) {
  ExchangeCells(0, 0, 1, 0);
  StartTime = 7000;
  NowMs = 7000 + 3599000;
  DrawBoard();
  EXPECT_EQ(TimeText, "00:59:59");
  NowMs = 7000 + 360000000;
  DrawBoard();
  EXPECT_EQ(TimeText, "100:00:00");
}

TEST_F(BoardDraw, BottomLineCentredAndClockEndingAtThePanel) {
  ExchangeCells(0, 0, 1, 0);
  const char* labels[] = {"Normal", "Leicht", "Sehr Leicht", "Schwer"};
  for (int level = 0; level < 4; ++level) {
    Difficulty = static_cast<uint8_t>(level);
    const int now = 61000 + 1000 * level;
    PlayAt(now);  // sets NowMs; the next frame's clock reads it
    PlayAt(now + 15);
    const std::string clock = FormatRoundTime(now);
    ASSERT_EQ(TimeText, clock);
    const std::string line = std::string(labels[level]) + " (Wechsel mit TAB)";
    EXPECT_TRUE(TextsMatch(0, 575, 590, 600, {{line, CentredOn(line, 400), 582}, {clock, EndingAt(clock, 590), 582}}))
        << line;
  }
}

TEST_F(BoardDraw, ClockStandsStillAfterAWin) {
  ExchangeCells(0, 0, 1, 0);
  PlayAt(5000);
  PlayAt(9000);
  EXPECT_EQ(TimeText, "00:00:05");
  ExchangeCells(0, 0, 1, 0);  // as a landing would
  PlayAt(12000);
  EXPECT_EQ(GameState, 1);
  EXPECT_EQ(TimeText, "00:00:09");
  PlayAt(20000);
  PlayAt(80000);
  EXPECT_EQ(TimeText, "00:00:09");
  const std::string clock = "00:00:09";
  EXPECT_TRUE(TextsMatch(0, 575, 590, 600, {{"Normal (Wechsel mit TAB)", CentredOn("Normal (Wechsel mit TAB)", 400), 582},
                                            {clock, EndingAt(clock, 590), 582}}));
}

TEST_F(BoardDraw, FanfareOncePerCompletedRound) {
  ExchangeCells(0, 0, 1, 0);
  PlayAt(1000);
  EXPECT_TRUE(StatusShows("Korrekt platzierte: 142", 0));
  EXPECT_EQ(hl::CountSounds("fanfare"), 0);
  ExchangeCells(0, 0, 1, 0);
  SwapCount = 1;
  PlayAt(1015);
  EXPECT_EQ(GameState, 1);
  EXPECT_EQ(hl::CountSounds("fanfare"), 1);
  EXPECT_TRUE(StatusShows("GEWONNEN", 1));
  for (int i = 0; i < 20; ++i) PlayAt(1030 + 15 * i);
  EXPECT_EQ(hl::CountSounds("fanfare"), 1);
  EXPECT_EQ(GameState, 1);
  EXPECT_TRUE(StatusShows("GEWONNEN", 1));
}

TEST_F(BoardDraw, SolveRequestTakesTwoFrames) {
  ExchangeCells(0, 0, 1, 0);
  ExchangeCells(2, 0, 3, 0);
  SwapCount = 7;
  hl::MoveMouse(700, 580);  // away from the board and the status
  PlayAt(4000);
  PlayAt(6500);
  ASSERT_EQ(TimeText, "00:00:04");
  EXPECT_TRUE(StatusShows("Korrekt platzierte: 140", 7));

  // What the solve button leaves for the next frame.
  DropPick();
  GameState = 3;
  PlayAt(9000);
  EXPECT_EQ(GameState, 3);
  EXPECT_EQ(Shot(CentreX(0), CentreY(0)), PieceColor(1, 0)) << "the old board is drawn";
  EXPECT_TRUE(StatusShows("Korrekt platzierte: 140", 0));
  EXPECT_EQ(TimeText, "00:00:04") << "the clock stands from the request on";
  for (int x = 0; x < PiecesX; ++x)
    for (int y = 0; y < PiecesY; ++y) ASSERT_EQ(PieceImg(x, y), OriginalImg(x, y));
  EXPECT_TRUE(BoardIntact());

  PlayAt(9015);
  EXPECT_EQ(GameState, 2);
  EXPECT_EQ(CorrectCount, 144);
  EXPECT_EQ(Shot(CentreX(0), CentreY(0)), PieceColor(0, 0)) << "the solved board is drawn";
  EXPECT_TRUE(StatusShows("AUFGELÖST", 0));
  PlayAt(20000);
  EXPECT_EQ(GameState, 2);
  EXPECT_EQ(TimeText, "00:00:04");
  EXPECT_EQ(hl::CountSounds("fanfare"), 0);
}

TEST_F(BoardDraw, SolveMetByACompleteBoard) {
  GameState = 3;
  PlayAt(1000);
  EXPECT_EQ(GameState, 2);
  EXPECT_TRUE(StatusShows("AUFGELÖST", 0));
  EXPECT_EQ(hl::CountSounds("fanfare"), 0);
}

TEST_F(BoardDraw, ReshuffleFrameShowsTheOldBoardWithCountsReset) {
  platform::SeedRnd(77);
  hl::MoveMouse(700, 580);  // away from the board and the status
  SwapCount = 12;
  PlayAt(3000);
  PlayAt(8000);
  ASSERT_EQ(GameState, 1);
  const int shuffles = hl::CountSounds("shuffle");

  GameState = 4;  // "Neu mischen"
  PlayAt(9000);
  EXPECT_EQ(hl::CountSounds("shuffle"), shuffles + 1);
  EXPECT_EQ(GameState, 0);
  EXPECT_EQ(StartTime, 8000);
  EXPECT_EQ(TimeText, "00:00:00");
  for (int x = 0; x < PiecesX; ++x)
    for (int y = 0; y < PiecesY; ++y) ASSERT_EQ(Shot(CentreX(x), CentreY(y)), PieceColor(x, y));
  EXPECT_TRUE(StatusShows("Korrekt platzierte: 0", 0));
  EXPECT_TRUE(TextsMatch(0, 575, 590, 600, {{"Normal (Wechsel mit TAB)", CentredOn("Normal (Wechsel mit TAB)", 400), 582},
                                            {"00:00:00", EndingAt("00:00:00", 590), 582}}));

  PlayAt(9015);
  int moved = 0;
  for (int x = 0; x < PiecesX; ++x)
    for (int y = 0; y < PiecesY; ++y) moved += Shot(CentreX(x), CentreY(y)) != PieceColor(x, y);
  EXPECT_GT(moved, 100) << "the shuffled board is drawn";
  EXPECT_EQ(GameState, 0);
  EXPECT_TRUE(BoardIntact());
}

TEST_F(BoardDraw, LeavesTheStandingDrawingState) {
  ExchangeCells(0, 0, 1, 0);
  Difficulty = 2;
  hl::Click(CentreX(1), CentreY(0));
  PlayAt(1000);
  hl::MoveMouse(CentreX(0), CentreY(0));
  platform::Clear();
  ReadInput();
  DrawBoard();
  EXPECT_EQ(platform::GetColor(), (platform::Rgb{255, 255, 255}));
  EXPECT_EQ(platform::GetAlpha8(), 255);
  EXPECT_EQ(platform::GetBlend(), platform::ALPHABLEND);
  EXPECT_EQ(platform::GetScaleX(), 1.0f);
  EXPECT_EQ(platform::GetImageFont(), FontBig);
}

}  // namespace

// While nothing of the cells changes, DrawBoard copies the cells of the
// frame before instead of drawing each piece. Every change that shows must
// reach the next frame: it has to equal the frame drawn piece by piece.
struct CellChange {
  const char* name;
  void (*apply)();
};

class CellsCopy : public ::testing::TestWithParam<std::tuple<int, bool>> {
 protected:
  void SetUp() override {
    support::ResetToStartValues();
    StartPlayScreen();
    MakeBoard(std::get<0>(GetParam()));
    StartTime = 0;
  }

  // A play frame; with the panel, its plate is drawn first as in the play
  // screen, so at N = 32 the last column lies on it and is drawn live.
  std::vector<uint32_t> Frame() {
    hl::SetNow(1000);
    platform::Clear();
    if (std::get<1>(GetParam())) {
      platform::SetColor(100, 100, 100);
      platform::DrawRect(590, 0, 210, 600);
      platform::SetColor(255, 255, 255);
    }
    ReadInput();
    DrawBoard();
    MouseBoard(0);
    platform::Present();
    return hl::LastFrame().pixels;
  }
  std::vector<uint32_t> DrawnPieceByPiece() {
    ForgetBoardCells();
    return Frame();
  }
};

const CellChange kCellChanges[] = {
    {"pointer to another cell", [] { hl::MoveMouse(CentreX(1), CentreY(2)); }},
    {"pointer off the board", [] { hl::MoveMouse(700, 580); }},
    {"two pieces exchanged", [] { ExchangeCells(0, 0, 2, 3); }},
    {"exchange with the last column", [] { ExchangeCells(1, 1, PiecesX - 1, 1); }},
    {"a piece put in place", [] {
       for (int x = 0; x < PiecesX; ++x)
         for (int y = 0; y < PiecesY; ++y)
           if (CurrentID(x, y) == SolutionID(0, 0)) ExchangeCells(0, 0, x, y);
     }},
    {"a piece held at Sehr Leicht", [] {
       Difficulty = 2;
       PickID = SolutionID(1, 1);
     }},
    {"hint level Schwer", [] { Difficulty = 3; }},
    {"pointer on the held piece's target", [] {
       Difficulty = 1;
       PickID = SolutionID(2, 2);
       hl::MoveMouse(CentreX(2), CentreY(2));
     }},
};

TEST_P(CellsCopy, EveryVisibleChangeReachesTheNextFrame) {
  hl::MoveMouse(CentreX(0), CentreY(0));
  Frame();
  const std::vector<uint32_t> standing = Frame();
  EXPECT_EQ(standing, DrawnPieceByPiece()) << "a frame with nothing changed";
  for (const CellChange& change : kCellChanges) {
    SCOPED_TRACE(change.name);
    const std::vector<uint32_t> before = Frame();
    Frame();  // the copy is of this state now
    change.apply();
    const std::vector<uint32_t> after = Frame();
    EXPECT_NE(after, before) << "the change shows";
    EXPECT_EQ(after, DrawnPieceByPiece());
    EXPECT_EQ(Frame(), after) << "and stays";
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, CellsCopy,
                         ::testing::Combine(::testing::Values(4, 12, 32), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           std::string name = "N";
                           name += std::to_string(std::get<0>(info.param));
                           name += std::get<1>(info.param) ? "_panel" : "_bare";
                           return name;
                         });
