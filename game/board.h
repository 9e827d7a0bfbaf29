// The puzzle board: grid, geometry, the four board arrays, the round, the
// pick and the swap flight, and the operations that cut and shuffle.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

// A small 2D array indexed [column, row].
template <typename T>
class Grid2D {
 public:
  Grid2D() = default;
  Grid2D(int columns, int rows) : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns) * rows) {}
  T& operator()(int x, int y) { return cells_[static_cast<size_t>(x) * rows_ + y]; }
  const T& operator()(int x, int y) const { return cells_[static_cast<size_t>(x) * rows_ + y]; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < columns_ && y < rows_; }

 private:
  int columns_ = 0;
  int rows_ = 0;
  std::vector<T> cells_;
};

// Grid size N: columns; 4..32. Written by the grid-size slider.
extern int32_t PiecesX;
// Rows; always copied from PiecesX (start-up, slider).
extern int32_t PiecesY;
// Edge of a piece: 512 / PiecesX. Start-up, board construction.
extern uint16_t PieceSize;
// Pixels between pieces: 2 when N > 27, else 3. Start-up, board construction.
extern uint8_t PieceGap;
// Top-left corner of cell (0, 0); CutPieces.
extern float BoardX;
extern float BoardY;
// PiecesX * PiecesY. Start-up, board construction.
extern uint16_t PieceCount;

// The board arrays [column, row]: shown image, piece id now in the cell,
// id that belongs there, and the image that belongs there.
extern Grid2D<platform::TImage> PieceImg;
extern Grid2D<int32_t> CurrentID;
extern Grid2D<int32_t> SolutionID;
extern Grid2D<platform::TImage> OriginalImg;
// Next piece id to hand out; CutPieces only, never reset.
extern int32_t PieceIDCounter;

// 0 playing, 1 won, 2 solved by the button, 3 solve requested, 4 reshuffle.
extern uint8_t GameState;
// Hint level: 0 Normal, 1 Leicht, 2 Sehr Leicht, 3 Schwer.
extern uint8_t Difficulty;
// Swaps of the round.
extern uint16_t SwapCount;
// Correct pieces, recounted by DrawBoard every play frame.
extern uint16_t CorrectCount;
// Start of the round clock (a NowMs value); NewRound.
extern int32_t StartTime;

// The pick: held flag, pick cell, held id (-1 none) and image.
extern uint8_t Picked;
extern int32_t PickX;
extern int32_t PickY;
extern int32_t PickID;
extern platform::TImage PickImg;
// The drop cell.
extern uint16_t DropX;
extern uint16_t DropY;
// Swap flight: 0 idle, 2 flying, 1 landed; SwapEnd is the NowMs it ends.
extern uint8_t SwapState;
extern int32_t SwapEnd;
extern float FlyAX;
extern float FlyAY;
extern float FlyBX;
extern float FlyBY;

// Pitch P = PieceSize + PieceGap.
int Pitch();
// Top-left corner of cell (x, y) on screen.
float CellLeft(int x);
float CellTop(int y);
// The cell under a window point, truncated toward zero (may lie outside).
int ColumnAt(float px);
int RowAt(float py);
// Right and bottom bounds of the board area (excluded).
float BoardRight();
float BoardBottom();

void CutPieces();
void NewRound();
void DropPick();
void ExchangeCells(int ax, int ay, int bx, int by);
void SolveCell(int x, int y);  // one cell of the solve
void SolveBoard();
