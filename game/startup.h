// Game entry, start-up, the shared assets and the play loop.
#pragma once

#include "platform/platform.h"

// Shared assets: none until start-up loads them, then fixed for the run.
extern platform::TImage ButtonImg;      // 200x100 button plate
extern platform::TImage CursorImg;      // 20x20 cursor, magenta masked
extern platform::TImage ButtonLImg;     // 120x50 left arrow
extern platform::TImage ButtonRImg;     // 120x50 right arrow
extern platform::TImage ButtonLMirror;  // reflection of ButtonLImg
extern platform::TImage ButtonRMirror;  // reflection of ButtonRImg
extern platform::TSound SndMove;        // a swap flight starts
extern platform::TSound SndBell;        // solve button
extern platform::TSound SndClick;       // buttons, arrows, picture, Enter
extern platform::TSound SndShuffle;     // every shuffle
extern platform::TSound SndFanfare;     // the player completes the picture
extern platform::TImageFont FontBig;    // display font at 30 px
extern platform::TImageFont FontSmall;  // display font at 20 px

// The one frame timer, 65 Hz, made at start-up.
extern platform::TTimer FrameTimer;
// Scale of the play screen's picture preview (0.39, 0.39); never written.
struct TPreviewScale {
  float x, y;
};
extern TPreviewScale PreviewScale;

int GameEntry();
[[noreturn]] void GameMain();
// The play screen's frame loop; never returns (Esc or close end the program).
[[noreturn]] void PlayLoop();
// The side panel's grey plate with the picture preview; copied from the frame
// before while neither the picture nor the drawing state changed.
void DrawPanelPlate();
// Drops the copy, so that the next plate is drawn anew.
void ForgetPanelPlate();
// One play frame (the loop body without the end test). Returns true when
// Esc or a close request ends the program after this frame.
bool PlayFrame();
