#include "game/board_draw.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/frame.h"
#include "game/startup.h"
#include "platform/platform.h"

using namespace platform;

// The round clock's text; rebuilt by DrawBoard while the round is played.
std::string TimeText;

namespace {

const char* const kLevelLabels[4] = {"Normal", "Leicht", "Sehr Leicht", "Schwer"};

// Green light over the held piece's target cell and a two-pixel ring around it.
void TargetGlow(float cx, float cy) {
  SetAlpha(0.4);
  SetBlend(LIGHTBLEND);
  SetColor(0, 125, 0);
  DrawRect(cx - 2, cy - 2, static_cast<float>(PieceSize + 4), static_cast<float>(PieceSize + 4));
  SetColor(255, 255, 255);
  SetBlend(ALPHABLEND);
  SetAlpha(1);
}

// A "0" in front of every number up to 9.
std::string TwoDigits(int n) {
  std::string text(n <= 9 ? "0" : "");
  text += std::to_string(n);
  return text;
}

}  // namespace

std::string FormatRoundTime(int elapsedMs) {
  const int t = elapsedMs / 1000;
  return TwoDigits(t / 3600) + ":" + TwoDigits((t / 60) % 60) + ":" + TwoDigits(t % 60);
}

namespace {

// One cell: the ring of a correct piece, the piece, the hover light and the
// target glows.
void DrawCell(int x, int y, int hoverX, int hoverY) {
  const float size = PieceSize;
  const float cx = CellLeft(x);
  const float cy = CellTop(y);
  SetAlpha(0.4);
  if (CurrentID(x, y) == SolutionID(x, y) && Difficulty != 3) {
    // The piece drawn over it leaves a translucent one-pixel ring.
    SetColor(0, 255, 0);
    DrawRect(cx - 1, cy - 1, size + 2, size + 2);
    SetColor(255, 255, 255);
  }
  SetAlpha(1);
  DrawImage(PieceImg(x, y), cx, cy);
  if (x == hoverX && y == hoverY) {
    SetAlpha(0.2);
    SetBlend(LIGHTBLEND);
    DrawRect(cx, cy, size, size);
    SetBlend(ALPHABLEND);
    SetAlpha(1);
    if (PickID == SolutionID(x, y) && (Difficulty == 1 || Difficulty == 2)) TargetGlow(cx, cy);
  }
  if (Difficulty == 2 && PickID == SolutionID(x, y)) TargetGlow(cx, cy);
}

// The leading columns as drawn last time, and all their pixels depend on.
// They lie on nothing but the clear colour, so while the round stands still
// a frame copies them in one block instead of drawing piece by piece: after
// the frame timer's wait the pieces are out of the processor's caches, and
// fetching them one after another costs more than the drawing.
// What the copied block's pixels depend on besides its cells.
struct ColumnShape {
  int columns = 0;  // columns 0 .. columns - 1
  int right = 0, bottom = 0;  // the block is [0, right) x [0, bottom)
  int piecesX = 0, piecesY = 0, pieceSize = 0, gap = 0, clear = -1;
  float boardX = 0, boardY = 0;
  uint8_t difficulty = 0;
  bool operator==(const ColumnShape&) const = default;
};
struct ColumnCache {
  TImage block;  // opaque copy of the columns
  ColumnShape shape;
  std::vector<TImage> pieces;  // held, so that no new piece takes an old one's address
  std::vector<uint8_t> marks;  // per cell: correct, target of the held piece, under the pointer
};
ColumnCache g_columns;

uint8_t CellMarks(int x, int y, int hoverX, int hoverY) {
  return static_cast<uint8_t>((CurrentID(x, y) == SolutionID(x, y) ? 1 : 0) | (PickID == SolutionID(x, y) ? 2 : 0) |
                              (x == hoverX && y == hoverY ? 4 : 0));
}

// Draws the leading columns, from the cache when nothing of theirs changed.
// Returns how many columns it drew; the caller draws the rest.
int DrawLeadingColumns(int hoverX, int hoverY) {
  const Rgb white{255, 255, 255};
  if (GameState == 3 || PiecesX < 1 || PiecesY < 1 || GetBlend() != ALPHABLEND || !(GetColor() == white) ||
      GetScaleX() != 1 || GetScaleY() != 1)
    return 0;
  // A cell reaches two pixels beyond its piece (the glow); one more for rounding.
  const int bottom = static_cast<int>(std::ceil(CellTop(PiecesY - 1) + PieceSize + 2)) + 1;
  int columns = PiecesX, right = 0, clear = -1;
  for (; columns > 0; --columns) {
    right = static_cast<int>(std::ceil(CellLeft(columns - 1) + PieceSize + 2)) + 1;
    clear = UntouchedColor(0, 0, right, bottom);
    if (clear >= 0) break;
  }
  if (columns == 0 || right <= 0 || bottom <= 0) return 0;
  right = std::min(right, kBackBufferWidth);
  const int height = std::min(bottom, kBackBufferHeight);

  ColumnCache& c = g_columns;
  const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(PiecesY);
  const ColumnShape shape{columns, right, height, PiecesX, PiecesY, PieceSize, PieceGap, clear, BoardX, BoardY, Difficulty};
  bool same = c.block && c.shape == shape && c.pieces.size() == cells;
  for (int x = 0; same && x < columns; ++x)
    for (int y = 0; same && y < PiecesY; ++y) {
      const size_t i = static_cast<size_t>(x) * static_cast<size_t>(PiecesY) + static_cast<size_t>(y);
      same = c.pieces[i] == PieceImg(x, y) && c.marks[i] == CellMarks(x, y, hoverX, hoverY);
    }
  if (same) {
    SetAlpha(1);
    DrawKept(c.block, 0, 0);
    return columns;
  }

  for (int x = 0; x < columns; ++x)
    for (int y = 0; y < PiecesY; ++y) DrawCell(x, y, hoverX, hoverY);
  if (!c.block || ImageWidth(c.block) != right || ImageHeight(c.block) != height)
    c.block = CreateImage(right, height, 1, 0);
  if (!c.block) return columns;
  GrabImage(c.block, 0, 0);
  c.shape = shape;
  c.pieces.resize(cells);
  c.marks.resize(cells);
  for (int x = 0; x < columns; ++x)
    for (int y = 0; y < PiecesY; ++y) {
      const size_t i = static_cast<size_t>(x) * static_cast<size_t>(PiecesY) + static_cast<size_t>(y);
      c.pieces[i] = PieceImg(x, y);
      c.marks[i] = CellMarks(x, y, hoverX, hoverY);
    }
  return columns;
}

}  // namespace

void ForgetBoardCells() { g_columns = ColumnCache{}; }

void DrawBoard() {
  const int hoverX = ColumnAt(static_cast<float>(MX));
  const int hoverY = RowAt(static_cast<float>(MY));

  CorrectCount = 0;
  const int drawn = DrawLeadingColumns(hoverX, hoverY);
  for (int x = 0; x < PiecesX; ++x) {
    for (int y = 0; y < PiecesY; ++y) {
      if (CurrentID(x, y) == SolutionID(x, y)) ++CorrectCount;
      if (x >= drawn) DrawCell(x, y, hoverX, hoverY);
      // Solved after it was counted and drawn: the next frame shows the result.
      if (GameState == 3) SolveCell(x, y);
    }
  }
  SetAlpha(1);

  if (GameState == 4) {
    NewRound();
    GameState = 0;
  }

  SetImageFont(FontSmall);
  if (GameState == 0) {
    const int32_t elapsed = ClockSince(NowMs, StartTime);
    TimeText = FormatRoundTime(elapsed);
  }

  const std::string levelLine = std::string(kLevelLabels[Difficulty & 3]) + " (Wechsel mit TAB)";
  DrawText(levelLine, static_cast<float>(400 - TextWidth(levelLine) / 2), 582);
  DrawText(TimeText, static_cast<float>(590 - TextWidth(TimeText)), 582);

  if (CorrectCount == PieceCount) {
    if (GameState == 0) PlaySfx(SndFanfare);
    if (GameState == 0 || GameState == 1) {
      DrawText("GEWONNEN", 650, 210);
      GameState = 1;
    } else {
      DrawText("AUFGELÖST", 650, 210);
      GameState = 2;
    }
  } else {
    DrawText("Korrekt platzierte: " + std::to_string(CorrectCount), 595, 210);
  }
  DrawText("Getauschte Teile: " + std::to_string(SwapCount), 595, 225);
  SetImageFont(FontBig);
}
