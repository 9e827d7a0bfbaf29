// The puzzle board model: grid and geometry, the four board arrays, the
// round, the pick and the swap flight; cutting, shuffling and solving.
#include "game/board.h"

#include "game/frame.h"
#include "game/select.h"
#include "game/startup.h"

// Grid size N (columns); the grid-size slider.
int32_t PiecesX = 12;
// Rows, always copied from PiecesX; start-up and the slider.
int32_t PiecesY = 0;
// Piece edge, 512 / N; start-up and the board construction.
uint16_t PieceSize = 0;
// Gap between pieces on screen; start-up and the board construction.
uint8_t PieceGap = 3;
// Left edge of cell (0, 0), a whole or half pixel; CutPieces.
float BoardX = 0;
// Top edge of cell (0, 0), a whole or half pixel; CutPieces.
float BoardY = 0;
// Pieces on the board, N * N; start-up and the board construction.
uint16_t PieceCount = 0;
// Image shown in each cell; cut, exchanges, solve and landings.
Grid2D<platform::TImage> PieceImg;
// Id of the piece now in each cell; changes together with PieceImg.
Grid2D<int32_t> CurrentID;
// Id of the piece that belongs in each cell; CutPieces only.
Grid2D<int32_t> SolutionID;
// Image of the piece that belongs in each cell; CutPieces only.
Grid2D<platform::TImage> OriginalImg;
// Next piece id to hand out, never reset; CutPieces only.
int32_t PieceIDCounter = 0;
// Round state (0 playing .. 4 reshuffle requested); see board.h.
uint8_t GameState = 0;
// Hint level 0..3, kept across rounds; the play loop's TAB.
uint8_t Difficulty = 0;
// Swaps of this round; CutPieces, NewRound, the solve and each landing.
uint16_t SwapCount = 0;
// Correct pieces, recounted by the board drawing; NewRound resets it.
uint16_t CorrectCount = 0;
// NowMs at the start of the round; NewRound.
int32_t StartTime = 0;
// 1 while a piece is held; the board mouse, cleared by resets of the pick.
uint8_t Picked = 0;
// Column of the held piece's cell; the board mouse, drop the pick.
int32_t PickX = 0;
// Row of the held piece's cell; the board mouse, drop the pick.
int32_t PickY = 0;
// Id of the held piece, -1 for none; the board mouse, drop the pick.
int32_t PickID = -1;
// Image of the held piece (its cell's image object); the board mouse.
platform::TImage PickImg;
// Column of the cell the held piece was dropped on; the board mouse.
uint16_t DropX = 0;
// Row of the drop cell; the board mouse.
uint16_t DropY = 0;
// Swap flight: 0 idle, 2 flying, 1 landed; the board mouse.
uint8_t SwapState = 0;
// NowMs at which the flight ends; the board mouse.
int32_t SwapEnd = 0;
// Position of the piece flying from the pick cell; the board mouse.
float FlyAX = 0;
float FlyAY = 0;
// Position of the piece flying from the drop cell; the board mouse.
float FlyBX = 0;
float FlyBY = 0;

// The products are integers, the sums with the half-pixel origin reals.
int Pitch() { return PieceSize + PieceGap; }
float CellLeft(int x) { return static_cast<float>(x * Pitch()) + BoardX; }
float CellTop(int y) { return static_cast<float>(y * Pitch()) + BoardY; }
int ColumnAt(float px) { return static_cast<int>((px - BoardX) / static_cast<float>(Pitch())); }
int RowAt(float py) { return static_cast<int>((py - BoardY) / static_cast<float>(Pitch())); }
float BoardRight() { return BoardX + static_cast<float>(512 + PieceGap * PiecesX); }
float BoardBottom() { return BoardY + static_cast<float>(512 + PieceGap * PiecesY); }

void CutPieces() {
  SwapCount = 0;
  Picked = 0;
  // Bracket on integers, halving on reals: whole or half pixels.
  BoardX = static_cast<float>(83 - PieceGap * PiecesX) / 2.0f;
  BoardY = static_cast<float>(78 - PieceGap * PiecesY) / 2.0f;

  // The picture goes onto the grey back buffer at the origin, so that what
  // it lacks or leaves transparent is cut as grey.
  platform::Clear();
  platform::DrawImage(SelectedMotive, 0, 0);
  platform::SetMaskColor(255, 0, 255);

  const int size = PieceSize;
  const int flags = platform::MASKEDIMAGE | platform::DYNAMICIMAGE;
  for (int x = 0; x < PiecesX; ++x) {
    for (int y = 0; y < PiecesY; ++y) {
      PieceImg(x, y) = platform::CreateImage(size, size, 1, flags);
      OriginalImg(x, y) = platform::CreateImage(size, size, 1, flags);
      SolutionID(x, y) = PieceIDCounter;
      CurrentID(x, y) = PieceIDCounter;
      platform::GrabImage(PieceImg(x, y), x * size, y * size);
      platform::GrabImage(OriginalImg(x, y), x * size, y * size);
      ++PieceIDCounter;
    }
  }

  // The picture drawn for cutting is never presented.
  platform::Clear();
}

void NewRound() {
  StartTime = NowMs;
  SwapCount = 0;
  Picked = 0;
  CorrectCount = 0;
  GameState = 0;
  PlaySfx(SndShuffle);

  // k + 1 random exchanges, each of two cells drawn in the order ax, ay, bx, by.
  const int k = platform::Rand(2000, 9999);
  for (int i = 0; i <= k; ++i) {
    const int ax = static_cast<int>(platform::Rnd(0, PiecesX));
    const int ay = static_cast<int>(platform::Rnd(0, PiecesY));
    const int bx = static_cast<int>(platform::Rnd(0, PiecesX));
    const int by = static_cast<int>(platform::Rnd(0, PiecesY));
    ExchangeCells(ax, ay, bx, by);
  }
}

void DropPick() {
  Picked = 0;
  PickID = -1;
  PickX = 0;
  PickY = 0;
}

void ExchangeCells(int ax, int ay, int bx, int by) {
  if (ax == bx && ay == by) return;
  // Image and id travel together, so a cell always shows its id's piece.
  PieceImg(ax, ay).swap(PieceImg(bx, by));
  const int32_t id = CurrentID(ax, ay);
  CurrentID(ax, ay) = CurrentID(bx, by);
  CurrentID(bx, by) = id;
}

void SolveCell(int x, int y) {
  CurrentID(x, y) = SolutionID(x, y);
  PieceImg(x, y) = OriginalImg(x, y);
  SwapCount = 0;
}

void SolveBoard() {
  for (int x = 0; x < PiecesX; ++x) {
    for (int y = 0; y < PiecesY; ++y) SolveCell(x, y);
  }
  SwapCount = 0;
}
