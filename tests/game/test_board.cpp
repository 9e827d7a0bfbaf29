// The board model: geometry, cutting, shuffling, the pick and the solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "core_fixtures.h"
#include "game/board.h"
#include "game/frame.h"
#include "game/startup.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

using namespace core_test;
namespace hl = platform::headless;

namespace {

class Board : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetToStartValues();
    hl::Install();
    platform::StartPlatform();
    ASSERT_TRUE(platform::OpenWindow(800, 600, true, 60));
    StandingState();
  }
};

platform::TImage UniquePicture() { return MakePicture(512, 512, UniquePixel); }

// The shuffle sound as start-up would load it; only its source is logged.
platform::TSound ShuffleSound() {
  auto sound = std::make_shared<platform::Sound>();
  sound->channels = 1;
  sound->rate = 44100;
  sound->samples.assign(64, 0);
  sound->source = "incbin::Sounds\\papper taidying.ogg";
  return sound;
}

std::vector<int32_t> Arrangement() {
  std::vector<int32_t> ids;
  for (int x = 0; x < PiecesX; ++x)
    for (int y = 0; y < PiecesY; ++y) ids.push_back(CurrentID(x, y));
  return ids;
}

}  // namespace

// N: PieceSize, PieceGap, pitch, BoardX, BoardY, strip of the picture in no piece.
struct GeometryRow {
  int n, size, gap, pitch;
  float boardX, boardY;
  int strip;
};

TEST_F(Board, GeometryTable) {
  const GeometryRow rows[] = {
      {4, 128, 3, 131, 35.5f, 33, 0},   {12, 42, 3, 45, 23.5f, 21, 8}, {27, 18, 3, 21, 1, -1.5f, 26},
      {28, 18, 2, 20, 13.5f, 11, 8},    {32, 16, 2, 18, 9.5f, 7, 0},
  };
  const auto picture = UniquePicture();
  for (const GeometryRow& row : rows) {
    SCOPED_TRACE(row.n);
    BuildTestBoard(row.n, picture);
    EXPECT_EQ(PieceSize, row.size);
    EXPECT_EQ(PieceGap, row.gap);
    EXPECT_EQ(Pitch(), row.pitch);
    EXPECT_EQ(BoardX, row.boardX);
    EXPECT_EQ(BoardY, row.boardY);
    // The pieces reach the picture up to x = N * PieceSize; the rest is the strip.
    int widest = 0, tallest = 0;
    for (int c = 0; c < row.n; ++c) {
      const auto& last = PieceImg(c, row.n - 1);
      const auto& right = PieceImg(row.n - 1, c);
      tallest = std::max(tallest, UniqueY(ImagePixel(last, 0, row.size - 1)) + 1);
      widest = std::max(widest, UniqueX(ImagePixel(right, row.size - 1, 0)) + 1);
    }
    EXPECT_EQ(512 - widest, row.strip);
    EXPECT_EQ(512 - tallest, row.strip);
    // The last column ends before the side panel.
    EXPECT_LT(CellLeft(row.n - 1) + row.size, 584.0f);
    EXPECT_EQ(BoardRight(), row.boardX + 512 + row.gap * row.n);
    EXPECT_EQ(BoardBottom(), row.boardY + 512 + row.gap * row.n);
  }
}

TEST_F(Board, CellCornersAndTheCellUnderAPoint) {
  BuildTestBoard(12, UniquePicture());
  EXPECT_EQ(CellLeft(11), 518.5f);
  EXPECT_EQ(CellTop(11), 516.0f);
  EXPECT_EQ(CellLeft(0), 23.5f);
  // Truncation toward zero: the margins left of and above the board count as 0.
  EXPECT_EQ(ColumnAt(0), 0);
  EXPECT_EQ(RowAt(0), 0);
  EXPECT_EQ(ColumnAt(23.4f), 0);
  // Whole-pixel BoardY: row BoardY + k * P already belongs to row k.
  EXPECT_EQ(RowAt(21 + 45 * 3), 3);
  EXPECT_EQ(RowAt(21 + 45 * 3 - 1), 2);
  // The gap right of a piece belongs to its cell.
  EXPECT_EQ(ColumnAt(23.5f + 44.9f), 0);
  EXPECT_EQ(ColumnAt(23.5f + 45), 1);
  // Beyond the last gap lies column 12 (the picture strip).
  EXPECT_EQ(ColumnAt(23.5f + 45 * 12), 12);

  BuildTestBoard(27, UniquePicture());
  EXPECT_EQ(CellTop(0), -1.5f);
  EXPECT_EQ(RowAt(0), 0);
  EXPECT_EQ(RowAt(19.4f), 0);
  EXPECT_EQ(RowAt(19.5f), 1);
}

TEST_F(Board, IdsRunColumnByColumnAndContinueOnTheNextBoard) {
  SwapCount = 9;
  Picked = 1;
  BuildTestBoard(12, UniquePicture());
  EXPECT_EQ(SwapCount, 0);
  EXPECT_EQ(Picked, 0);
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 12; ++y) {
      EXPECT_EQ(SolutionID(x, y), x * 12 + y);
      EXPECT_EQ(CurrentID(x, y), x * 12 + y);
    }
  EXPECT_EQ(PieceIDCounter, 144);

  BuildTestBoard(4, UniquePicture());
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(SolutionID(x, y), 144 + x * 4 + y);
      EXPECT_EQ(CurrentID(x, y), 144 + x * 4 + y);
    }
  EXPECT_EQ(PieceIDCounter, 160);
}

TEST_F(Board, PiecesAreThePicturesSquares) {
  BuildTestBoard(12, UniquePicture());
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 12; ++y) {
      const auto& piece = PieceImg(x, y);
      const auto& original = OriginalImg(x, y);
      ASSERT_TRUE(piece && original);
      ASSERT_NE(piece, original);  // two images with the same pixels
      ASSERT_EQ(piece->width, 42);
      ASSERT_EQ(piece->height, 42);
      EXPECT_TRUE(piece->flags & platform::MASKEDIMAGE);
      EXPECT_FALSE(piece->flags & platform::FILTEREDIMAGE);
      for (int j = 0; j < 42; ++j)
        for (int i = 0; i < 42; ++i) {
          const uint32_t want = UniquePixel(x * 42 + i, y * 42 + j);
          ASSERT_EQ(ImagePixel(piece, i, j), want) << x << "," << y << " at " << i << "," << j;
          ASSERT_EQ(ImagePixel(original, i, j), want);
        }
    }
}

TEST_F(Board, SmallTransparentAndMagentaPicturePixels) {
  // 300x200: opaque blue, with a magenta pixel, a transparent block and a
  // half-transparent red block.
  const auto picture = MakePicture(300, 200, [](int x, int y) -> uint32_t {
    if (x == 10 && y == 10) return 0xFFFF00FFu;
    if (x == 11 && y == 10) return 0xFFFE00FFu;  // not quite magenta
    if (x >= 20 && x < 30 && y < 10) return 0x00FFFFFFu;
    if (x >= 40 && x < 50 && y < 10) return 0x80FF0000u;
    return 0xFF0000FFu;
  });
  platform::SetMaskColor(0, 0, 0);  // CutPieces sets magenta itself
  BuildTestBoard(4, picture);
  const auto& first = PieceImg(0, 0);
  EXPECT_EQ(ImagePixel(first, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(ImagePixel(first, 10, 10) >> 24, 0u);  // magenta: transparent
  EXPECT_EQ(ImagePixel(first, 11, 10), 0xFFFE00FFu);
  EXPECT_EQ(ImagePixel(first, 25, 5), 0xFF323232u);  // the grey shows through
  // Half alpha over grey (50, 50, 50): (s * a + d * (255 - a) + 127) / 255.
  const int a = 0x80;
  const int r = (255 * a + 50 * (255 - a) + 127) / 255, g = (50 * (255 - a) + 127) / 255;
  EXPECT_EQ(ImagePixel(first, 45, 5), 0xFF000000u | static_cast<uint32_t>(r << 16 | g << 8 | g));
  // Beyond the picture (x >= 300, y >= 200) the pieces are grey.
  const auto& right = PieceImg(2, 0);  // picture x 256..383
  EXPECT_EQ(ImagePixel(right, 43, 0), 0xFF0000FFu);
  EXPECT_EQ(ImagePixel(right, 44, 0), 0xFF323232u);
  EXPECT_EQ(ImagePixel(PieceImg(0, 1), 0, 71), 0xFF0000FFu);  // picture y 199
  EXPECT_EQ(ImagePixel(PieceImg(0, 1), 0, 72), 0xFF323232u);
  EXPECT_EQ(ImagePixel(PieceImg(3, 3), 127, 127), 0xFF323232u);
}

TEST_F(Board, CutLeavesTheBackBufferClearedAndTheStateAsItWas) {
  BuildTestBoard(8, UniquePicture());
  for (int y = 0; y < 600; y += 7)
    for (int x = 0; x < 800; x += 3) ASSERT_EQ(platform::BackBufferPixel(x, y), 0x323232u) << x << "," << y;
  EXPECT_EQ(platform::GetClearColor(), (platform::Rgb{50, 50, 50}));
  EXPECT_EQ(platform::GetMaskColor(), (platform::Rgb{255, 0, 255}));
  EXPECT_EQ(platform::GetColor(), (platform::Rgb{255, 255, 255}));
  EXPECT_EQ(platform::GetAlpha8(), 255);
  EXPECT_EQ(platform::GetBlend(), platform::ALPHABLEND);
  EXPECT_EQ(platform::GetScaleX(), 1.0f);
  EXPECT_EQ(platform::GetScaleY(), 1.0f);
  EXPECT_EQ(hl::PresentCount(), 0);
}

// Replays a shuffle with the generator seeded the same way: one random
// integer for the count, then four random reals per exchange.
std::vector<int32_t> ReplayShuffle(int seed, std::vector<int32_t> ids, int n, int* exchanges) {
  platform::SeedRnd(seed);
  const int k = platform::Rand(2000, 9999);
  *exchanges = k + 1;
  for (int i = 0; i <= k; ++i) {
    const int ax = static_cast<int>(platform::Rnd(0, n));
    const int ay = static_cast<int>(platform::Rnd(0, n));
    const int bx = static_cast<int>(platform::Rnd(0, n));
    const int by = static_cast<int>(platform::Rnd(0, n));
    std::swap(ids[static_cast<size_t>(ax * n + ay)], ids[static_cast<size_t>(bx * n + by)]);
  }
  return ids;
}

TEST_F(Board, NewRoundShufflesWithTheSeededDraws) {
  SndShuffle = ShuffleSound();
  for (int seed : {1, 77, 4242, 90001}) {
    SCOPED_TRACE(seed);
    hl::Reset();
    BuildTestBoard(12, UniquePicture());
    const std::vector<int32_t> solved = Arrangement();
    const auto solution = SolutionID;
    const int32_t counter = PieceIDCounter;

    SwapCount = 5;
    Picked = 1;
    CorrectCount = 100;
    GameState = 4;
    Difficulty = 2;
    PickID = 17;
    NowMs = 12345;
    hl::SetNow(99999);  // the round starts at the frame clock, not a new reading
    platform::SeedRnd(seed);
    NewRound();
    const std::vector<int32_t> shuffled = Arrangement();
    const int after = platform::Rand(0, 1 << 30);

    int exchanges = 0;
    EXPECT_EQ(ReplayShuffle(seed, solved, 12, &exchanges), shuffled);
    // The next draw matches too: the shuffle drew exactly that many numbers.
    EXPECT_EQ(platform::Rand(0, 1 << 30), after);
    EXPECT_GE(exchanges, 2001);
    EXPECT_LE(exchanges, 10000);
    EXPECT_NE(shuffled, solved);

    EXPECT_EQ(StartTime, 12345);
    EXPECT_EQ(SwapCount, 0);
    EXPECT_EQ(Picked, 0);
    EXPECT_EQ(CorrectCount, 0);
    EXPECT_EQ(GameState, 0);
    EXPECT_EQ(Difficulty, 2);
    EXPECT_EQ(PickID, 17);
    EXPECT_EQ(PieceIDCounter, counter);
    for (int x = 0; x < 12; ++x)
      for (int y = 0; y < 12; ++y) ASSERT_EQ(SolutionID(x, y), solution(x, y));
    ASSERT_EQ(hl::Sounds().size(), 1u);
    EXPECT_EQ(hl::Sounds()[0].source, "incbin::Sounds\\papper taidying.ogg");
  }
}

TEST_F(Board, NewRoundWithoutTheShuffleSoundShufflesTheSame) {
  BuildTestBoard(6, UniquePicture());
  const std::vector<int32_t> solved = Arrangement();
  SndShuffle = nullptr;
  platform::SeedRnd(5);
  NewRound();
  int exchanges = 0;
  EXPECT_EQ(ReplayShuffle(5, solved, 6, &exchanges), Arrangement());
  EXPECT_TRUE(hl::Sounds().empty());
}

TEST_F(Board, DropThePick) {
  BuildTestBoard(4, UniquePicture());
  const auto image = PieceImg(1, 2);
  Picked = 1;
  PickX = 1;
  PickY = 2;
  PickID = CurrentID(1, 2);
  PickImg = image;
  DropPick();
  EXPECT_EQ(Picked, 0);
  EXPECT_EQ(PickID, -1);
  EXPECT_EQ(PickX, 0);
  EXPECT_EQ(PickY, 0);
  EXPECT_EQ(PickImg, image);  // kept, just not drawn
  EXPECT_EQ(PieceImg(1, 2), image);
  // With nothing held it only resets the pick.
  DropPick();
  EXPECT_EQ(PickID, -1);
  EXPECT_EQ(PickImg, image);
}

TEST_F(Board, ExchangeAndSolve) {
  BuildTestBoard(4, UniquePicture());
  const auto a = PieceImg(0, 0), b = PieceImg(3, 2);
  ExchangeCells(0, 0, 3, 2);
  EXPECT_EQ(PieceImg(0, 0), b);
  EXPECT_EQ(PieceImg(3, 2), a);
  EXPECT_EQ(CurrentID(0, 0), SolutionID(3, 2));
  EXPECT_EQ(CurrentID(3, 2), SolutionID(0, 0));
  ExchangeCells(1, 1, 1, 1);
  EXPECT_EQ(CurrentID(1, 1), SolutionID(1, 1));

  SwapCount = 7;
  SolveBoard();
  EXPECT_EQ(SwapCount, 0);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(CurrentID(x, y), SolutionID(x, y));
      EXPECT_EQ(PieceImg(x, y), OriginalImg(x, y));  // the very same image
    }
}

// After any mix of exchanges, landings, solves and shuffles every id stands
// exactly once and every cell shows the piece of its id.
TEST_F(Board, InvariantUnderAnyMixOfMoves) {
  for (uint32_t seed : {3u, 19u, 2024u}) {
    SCOPED_TRACE(seed);
    BuildTestBoard(5, UniquePicture());
    std::map<const platform::Image*, int32_t> idOf;  // both images of a cell belong to its id
    std::map<int32_t, std::pair<int, int>> home;
    for (int x = 0; x < 5; ++x)
      for (int y = 0; y < 5; ++y) {
        idOf[PieceImg(x, y).get()] = SolutionID(x, y);
        idOf[OriginalImg(x, y).get()] = SolutionID(x, y);
        home[SolutionID(x, y)] = {x, y};
      }
    const auto solution = SolutionID;
    const auto originals = OriginalImg;
    std::mt19937 rng(seed);
    platform::SeedRnd(static_cast<int>(seed));
    for (int step = 0; step < 300; ++step) {
      const int op = static_cast<int>(rng() % 20);
      const int ax = static_cast<int>(rng() % 5), ay = static_cast<int>(rng() % 5);
      const int bx = static_cast<int>(rng() % 5), by = static_cast<int>(rng() % 5);
      if (op < 16) {
        ExchangeCells(ax, ay, bx, by);  // a landing has the same effect
      } else if (op < 18) {
        NewRound();
      } else if (op < 19) {
        SolveBoard();
      } else {
        // The board drawing's solve: cell by cell over the whole pass.
        for (int x = 0; x < 5; ++x)
          for (int y = 0; y < 5; ++y) SolveCell(x, y);
      }
      std::set<int32_t> seen;
      for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) {
          const int32_t id = CurrentID(x, y);
          ASSERT_TRUE(seen.insert(id).second) << "id " << id << " twice at step " << step;
          ASSERT_EQ(idOf.at(PieceImg(x, y).get()), id) << "cell " << x << "," << y << " step " << step;
          ASSERT_EQ(SolutionID(x, y), solution(x, y));
          ASSERT_EQ(OriginalImg(x, y), originals(x, y));
        }
      ASSERT_EQ(seen.size(), 25u);
    }
    // And the images still hold the pixels of their ids' squares.
    for (int x = 0; x < 5; ++x)
      for (int y = 0; y < 5; ++y) {
        const auto [hx, hy] = home.at(CurrentID(x, y));
        for (int k = 0; k < 102; k += 17)
          ASSERT_EQ(ImagePixel(PieceImg(x, y), k, 101 - k), UniquePixel(hx * 102 + k, hy * 102 + 101 - k));
      }
  }
}
