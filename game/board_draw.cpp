#include "game/board_draw.h"

std::string TimeText;

void DrawBoard() {}
std::string FormatRoundTime(int elapsedMs) {
  (void)elapsedMs;
  return {};
}
