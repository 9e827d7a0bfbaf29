#include "game/board.h"

int32_t PiecesX = 12;
int32_t PiecesY = 0;
uint16_t PieceSize = 0;
uint8_t PieceGap = 3;
float BoardX = 0;
float BoardY = 0;
uint16_t PieceCount = 0;
Grid2D<platform::TImage> PieceImg;
Grid2D<int32_t> CurrentID;
Grid2D<int32_t> SolutionID;
Grid2D<platform::TImage> OriginalImg;
int32_t PieceIDCounter = 0;
uint8_t GameState = 0;
uint8_t Difficulty = 0;
uint16_t SwapCount = 0;
uint16_t CorrectCount = 0;
int32_t StartTime = 0;
uint8_t Picked = 0;
int32_t PickX = 0;
int32_t PickY = 0;
int32_t PickID = -1;
platform::TImage PickImg;
uint16_t DropX = 0;
uint16_t DropY = 0;
uint8_t SwapState = 0;
int32_t SwapEnd = 0;
float FlyAX = 0;
float FlyAY = 0;
float FlyBX = 0;
float FlyBY = 0;

int Pitch() { return PieceSize + PieceGap; }
float CellLeft(int x) { return static_cast<float>(x * Pitch()) + BoardX; }
float CellTop(int y) { return static_cast<float>(y * Pitch()) + BoardY; }
int ColumnAt(float px) { return static_cast<int>((px - BoardX) / static_cast<float>(Pitch())); }
int RowAt(float py) { return static_cast<int>((py - BoardY) / static_cast<float>(Pitch())); }
float BoardRight() { return BoardX + static_cast<float>(512 + PieceGap * PiecesX); }
float BoardBottom() { return BoardY + static_cast<float>(512 + PieceGap * PiecesY); }

void CutPieces() {}
void NewRound() {}
void DropPick() {}
void ExchangeCells(int ax, int ay, int bx, int by) { (void)ax, (void)ay, (void)bx, (void)by; }
void SolveCell(int x, int y) { (void)x, (void)y; }
void SolveBoard() {}
