// Board drawing and round status of the play screen.
#pragma once

#include <string>

// Text of the round clock; rebuilt while GameState is 0.
extern std::string TimeText;

void DrawBoard();
// Drops the copy of the cells DrawBoard keeps, so the next frame draws every
// piece again.
void ForgetBoardCells();
// "hh:mm:ss" of a round that has lasted elapsedMs.
std::string FormatRoundTime(int elapsedMs);
