// The headless backend for tests and benchmarks: no window, a virtual clock,
// scripted input, every presented frame captured, every started sound logged.
//
// Usage in a test: headless::Reset() (optional; a fresh process starts clean),
// script events with At(...) / AtFrame(...) or a frame hook, run a screen,
// catch platform::ProgramExit, then inspect Frames(), Sounds(), Windows().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backend.h"
#include "platform.h"

namespace platform::headless {

// Makes the headless backend current and resets its state.
void Install();
void Reset();

// ---- virtual clock
// It counts on past 2^31 ms; Now() and the layer see it as a real clock's
// 32-bit count, which wraps around there. At() takes times before the wrap.
int Now();
void SetNow(int ms);
void Advance(int ms);
// Added to the clock at every present (default 0), so unpaced loops advance.
void SetMsPerPresent(int ms);

// ---- scripted input
// Delivered once the virtual clock reaches ms (a WaitTimer sleeps until then).
void At(int ms, backend::Event event);
// Delivered right after the frame with this present index (0-based) was
// presented, i.e. before the next frame's input queries.
void AtFrame(int frame, backend::Event event);
// Delivered now: pending before the next query.
void Push(backend::Event event);
// Convenience builders.
backend::Event KeyDownEv(int key);
backend::Event KeyUpEv(int key);
backend::Event MoveEv(int x, int y);
backend::Event ButtonDownEv(int button = 1);
backend::Event ButtonUpEv(int button = 1);
backend::Event WheelEv(int notches);
backend::Event CloseEv();
backend::Event FocusLostEv();
backend::Event FocusGainedEv();
// Push a full key press (down and up) or click (down and up) now.
void PressKey(int key);
void MoveMouse(int x, int y);
void Click(int x, int y);

// Called after every present with the present index; may push events or throw
// to stop a screen.
void SetFrameHook(std::function<void(int frame)> hook);
// Stops any screen after this many presents by throwing ProgramExit{-1}
// (a safety net for tests; 0 = never).
void SetPresentLimit(int presents);

// ---- captured output
struct Frame {
  int index = 0;
  int time = 0;
  std::vector<uint32_t> pixels;  // 800x600 0x00RRGGBB (empty if not kept)
  uint32_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * 800 + x]; }
};
// How many of the latest frames keep their pixels (default 8).
void SetFramesKept(int count);
int PresentCount();
// The kept frames, oldest first.
const std::vector<Frame>& Frames();
const Frame& LastFrame();

struct SoundPlay {
  std::string source;  // e.g. "incbin::Sounds\\Mouse_click.ogg"
  int time = 0;        // virtual clock at the start
  int frame = 0;       // present count at the start
};
const std::vector<SoundPlay>& Sounds();
int CountSounds(const std::string& sourceSuffix);

struct WindowOpen {
  std::string title;
  int width = 0;
  int height = 0;
  int atPresent = 0;
};
const std::vector<WindowOpen>& Windows();
bool MouseHidden();
int WaitCount();  // how many times WaitEvent slept
// Fails the next window opening (start-up failure tests).
void FailNextWindow();

}  // namespace platform::headless
