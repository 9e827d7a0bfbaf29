// Per-frame input state, the frame clock and the frame-rate display.
#include "game/frame.h"

#include <string>

#include "game/startup.h"

// Mouse x of this frame; written by ReadInput.
int32_t MX = 0;
// Mouse y of this frame; written by ReadInput.
int32_t MY = 0;
// Left clicks of this frame (low 8 bits); ReadInput, cleared by the handler
// that takes the click.
uint8_t MHit = 0;
// Wheel notches of this frame; ReadInput.
int32_t MZSpeed = 0;
// Wheel position at the previous sample; WheelDelta.
int32_t MZOld = 0;
// The frame clock; start-up, then CountFPS once per frame.
int32_t NowMs = 0;
// Frame-rate display on (1) or off (0); CountFPS toggles it on F.
uint8_t ShowFPS = 0;
// Frame clock after which the next frame-rate sample is taken; CountFPS.
int32_t FPSTime = 0;
// Frames since the last frame-rate sample; CountFPS.
uint16_t FPSFrames = 0;
// The frame rate shown; CountFPS.
uint16_t FPS = 0;

int32_t ClockPlus(int32_t time, int32_t ms) {
  return static_cast<int32_t>(static_cast<uint32_t>(time) + static_cast<uint32_t>(ms));
}

int32_t ClockSince(int32_t later, int32_t earlier) {
  return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

bool ClockBefore(int32_t a, int32_t b) { return ClockSince(b, a) > 0; }

void ReadInput() {
  MHit = static_cast<uint8_t>(platform::MouseHit(1));
  MZSpeed = WheelDelta(platform::MouseZ());
  MX = platform::MouseX();
  MY = platform::MouseY();
}

int32_t WheelDelta(int32_t z) {
  // A 32-bit difference that wraps instead of overflowing.
  const auto delta = static_cast<int32_t>(static_cast<uint32_t>(z) - static_cast<uint32_t>(MZOld));
  MZOld = z;
  return delta;
}

void CountFPS() {
  NowMs = platform::Millisecs();
  if (platform::KeyHit(platform::KEY_F) != 0) ShowFPS = static_cast<uint8_t>(1 - ShowFPS);
  if (ClockBefore(FPSTime, NowMs)) {
    FPSTime = ClockPlus(NowMs, 250);
    FPS = static_cast<uint16_t>(FPSFrames * 4);
    FPSFrames = 0;
  }
  FPSFrames = static_cast<uint16_t>(FPSFrames + 1);
  if (ShowFPS == 1) {
    platform::SetImageFont(FontSmall);
    platform::DrawText(std::to_string(FPS), 5, 582);
    platform::SetImageFont(FontBig);
  }
}

void PlaySfx(const platform::TSound& sound) {
  if (sound) platform::PlaySound(sound);
}
