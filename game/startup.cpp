#include "game/startup.h"

platform::TImage ButtonImg;
platform::TImage CursorImg;
platform::TImage ButtonLImg;
platform::TImage ButtonRImg;
platform::TImage ButtonLMirror;
platform::TImage ButtonRMirror;
platform::TSound SndMove;
platform::TSound SndBell;
platform::TSound SndClick;
platform::TSound SndShuffle;
platform::TSound SndFanfare;
platform::TImageFont FontBig;
platform::TImageFont FontSmall;
platform::TTimer FrameTimer;
TPreviewScale PreviewScale = {0.39f, 0.39f};

int GameEntry() {
  GameMain();
  return 0;
}
void GameMain() { PlayLoop(); }
void PlayLoop() {
  for (;;) PlayFrame();
}
bool PlayFrame() { return false; }
