// Shared between the platform's own source files (never included by the game):
// the hooks that tie window opening, input draining and drawing together.
#pragma once

#include <cstdint>

#include "platform.h"

namespace platform::detail {

// Drawing state and back buffer of a freshly opened window.
void ResetCanvasForNewWindow();
// Input state back to zero (window opening, focus change, FlushInput).
void ResetInputState();
// Drains the backend's event queue into the input state.
void DrainEvents();
// Backend clock at the latest drain (ticks after it are new events).
int LastDrainMs();

// Draws one frame of an image with the current drawing state; used for text.
void DrawImageFrame(const Image& image, int frame, double x, double y);

}  // namespace platform::detail
