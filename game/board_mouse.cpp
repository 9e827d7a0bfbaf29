#include "game/board_mouse.h"

void MouseBoard(uint8_t flag) { (void)flag; }
