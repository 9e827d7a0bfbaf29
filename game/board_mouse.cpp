#include "game/board_mouse.h"

#include <cmath>
#include <numbers>

#include "game/board.h"
#include "game/frame.h"
#include "game/startup.h"
#include "platform/platform.h"

using namespace platform;

namespace {

constexpr int kFlightMs = 360;

// A cell of the board in play: inside the grid and inside the arrays.
bool InGrid(int x, int y) {
  return x >= 0 && y >= 0 && x < PiecesX && y < PiecesY && CurrentID.Contains(x, y) &&
         PieceImg.Contains(x, y) && SolutionID.Contains(x, y);
}

// Movable: at "Schwer" every piece, otherwise only a misplaced one.
bool Movable(int x, int y) { return Difficulty == 3 || CurrentID(x, y) != SolutionID(x, y); }

// A flight may only go on while the board still holds it as the drop left
// it: the side panel and the title menu drop the pick (PickID -1), and a
// reshuffle or a new, perhaps smaller board can change the cells under it.
bool FlightStillValid() {
  return PickID != -1 && InGrid(PickX, PickY) && InGrid(DropX, DropY) &&
         CurrentID(PickX, PickY) == PickID && PieceImg(PickX, PickY) == PickImg;
}

// Ends a flight that lost its board, without a swap and without counting.
void AbandonFlight() {
  PickID = -1;
  PickX = 0;
  PickY = 0;
  SwapState = 0;
}

bool OutsideBoardArea() {
  const float mx = static_cast<float>(MX);
  const float my = static_cast<float>(MY);
  return mx >= BoardRight() || my >= BoardBottom() || my < BoardY || mx < BoardX;
}

void DrawFlight() {
  const int r = ClockSince(SwapEnd, NowMs);
  const int e = kFlightMs - r;
  const double degrees = r / 2;
  const float s = static_cast<float>(1.0 + std::sin(degrees * std::numbers::pi / 180.0));
  const double ax = CellLeft(PickX), ay = CellTop(PickY);
  const double bx = CellLeft(DropX), by = CellTop(DropY);
  FlyAX = static_cast<float>(ax + (bx - ax) * e / kFlightMs);
  FlyAY = static_cast<float>(ay + (by - ay) * e / kFlightMs);
  FlyBX = static_cast<float>(bx + (ax - bx) * e / kFlightMs);
  FlyBY = static_cast<float>(by + (ay - by) * e / kFlightMs);

  // Both cells look empty while their pieces are in the air.
  const float size = PieceSize;
  SetColor(50, 50, 50);
  DrawRect(static_cast<float>(ax), static_cast<float>(ay), size, size);
  DrawRect(static_cast<float>(bx), static_cast<float>(by), size, size);
  SetColor(255, 255, 255);
  SetScale(s, s);
  DrawImage(PieceImg(PickX, PickY), FlyAX, FlyAY);
  DrawImage(PieceImg(DropX, DropY), FlyBX, FlyBY);
  SetScale(1, 1);
}

void Land() {
  ExchangeCells(PickX, PickY, DropX, DropY);
  PickID = -1;
  PickX = 0;
  PickY = 0;
  ++SwapCount;
  SwapState = 0;
}

}  // namespace

void MouseBoard(uint8_t flag) {
  const bool complete = CorrectCount == PieceCount;

  // The shape follows the state at the start of the call.
  if (Picked == 0 || complete) {
    DrawImage(CursorImg, static_cast<float>(MX), static_cast<float>(MY));
  } else {
    const int h = PieceSize / 2;
    DrawImage(PickImg, static_cast<float>(MX - h), static_cast<float>(MY - h));
  }
  if (complete || flag != 0) return;

  const float mx = static_cast<float>(MX);
  const float my = static_cast<float>(MY);

  // Pick. No left or top bound: the margins truncate to column 0 and row 0.
  if (MHit == 1 && mx < BoardRight() && my < BoardBottom() && Picked == 0 && SwapState == 0) {
    const int cx = ColumnAt(mx);
    const int cy = RowAt(my);
    if (InGrid(cx, cy)) {
      PickX = cx;
      PickY = cy;
      if (Movable(cx, cy)) {
        PickImg = PieceImg(cx, cy);
        PickID = CurrentID(cx, cy);
        Picked = 1;
      }
      MHit = 0;
    }
  }

  // Put back: the piece never left its cell, so only the pick is reset.
  if (MHit == 1 && SwapState == 0 && OutsideBoardArea()) {
    DropPick();
    MHit = 0;
    GameState = 0;
  }

  // Drop.
  if (Picked == 1 && MHit == 1 && mx < BoardRight() && my < BoardBottom()) {
    DropX = static_cast<uint16_t>(ColumnAt(mx));
    DropY = static_cast<uint16_t>(RowAt(my));
    if (DropX < PiecesX && DropY < PiecesY && InGrid(DropX, DropY)) {
      if (SwapState == 0 && Movable(DropX, DropY)) {
        PlaySfx(SndMove);
        Picked = 0;
        SwapEnd = ClockPlus(NowMs, kFlightMs);
        SwapState = 2;
      }
      MHit = 0;
    }
  }

  if (SwapState != 0 && !FlightStillValid()) AbandonFlight();

  if (ClockBefore(SwapEnd, NowMs) && SwapState == 2) SwapState = 1;
  if (SwapState == 2) DrawFlight();
  if (SwapState == 1) Land();
}
