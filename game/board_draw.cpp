#include "game/board_draw.h"

#include <string>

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

void DrawBoard() {
  const float size = PieceSize;
  const int hoverX = ColumnAt(static_cast<float>(MX));
  const int hoverY = RowAt(static_cast<float>(MY));

  CorrectCount = 0;
  for (int x = 0; x < PiecesX; ++x) {
    for (int y = 0; y < PiecesY; ++y) {
      const float cx = CellLeft(x);
      const float cy = CellTop(y);
      SetAlpha(0.4);
      if (CurrentID(x, y) == SolutionID(x, y)) {
        // The piece drawn over it leaves a translucent one-pixel ring.
        if (Difficulty != 3) {
          SetColor(0, 255, 0);
          DrawRect(cx - 1, cy - 1, size + 2, size + 2);
          SetColor(255, 255, 255);
        }
        ++CorrectCount;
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
