#include "game/frame.h"

int32_t MX = 0;
int32_t MY = 0;
uint8_t MHit = 0;
int32_t MZSpeed = 0;
int32_t MZOld = 0;
int32_t NowMs = 0;
uint8_t ShowFPS = 0;
int32_t FPSTime = 0;
uint16_t FPSFrames = 0;
uint16_t FPS = 0;

void ReadInput() {}
int32_t WheelDelta(int32_t z) { return z; }
void CountFPS() {}
void PlaySfx(const platform::TSound& sound) { (void)sound; }
