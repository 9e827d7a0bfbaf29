// Per-frame input state, the frame clock and the helpers every screen shares.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Mouse x of this frame, in window pixels; written by ReadInput.
extern int32_t MX;
// Mouse y of this frame; written by ReadInput.
extern int32_t MY;
// Left clicks since the previous sample (low 8 bits); a handler that takes
// the click sets it to 0.
extern uint8_t MHit;
// Wheel notches since the previous sample; ReadInput.
extern int32_t MZSpeed;
// Wheel position at the previous sample; WheelDelta.
extern int32_t MZOld;

// The frame clock, sampled once per frame by CountFPS.
extern int32_t NowMs;
// Frame-rate display on (1) or off (0); toggled with F by CountFPS.
extern uint8_t ShowFPS;
// Frame clock value after which the next frame-rate sample is taken.
extern int32_t FPSTime;
// Frames since the last sample.
extern uint16_t FPSFrames;
// The frame rate shown.
extern uint16_t FPS;

// The frame clock wraps around after 2^31 ms (24.8 days of running), so
// times on it are added and compared in 32-bit wrapping arithmetic: across
// the wrap a time 400 ms ahead is still 400 ms ahead.
int32_t ClockPlus(int32_t time, int32_t ms);
// later - earlier.
int32_t ClockSince(int32_t later, int32_t earlier);
// a < b on the frame clock.
bool ClockBefore(int32_t a, int32_t b);

void ReadInput();
int32_t WheelDelta(int32_t z);
void CountFPS();
void PlaySfx(const platform::TSound& sound);
