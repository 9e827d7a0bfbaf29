// The cursor of every screen, and in the play screen the board's clicks and
// the swap flight.
#pragma once

#include <cstdint>

// flag 0: full play-screen handling; any other value: cursor only.
void MouseBoard(uint8_t flag);
