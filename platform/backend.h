// The small interface between the platform layer and a window system.
// The layer owns the back buffer, the input state, the mixer and the timers;
// a backend only opens a window, shows pixels, delivers events, tells the
// time, sleeps, and pulls mixed sound.
#pragma once

#include <cstdint>
#include <string>

namespace platform::backend {

struct Event {
  enum Type : int {
    KeyDown,      // a = virtual-key code (repeats are never delivered)
    KeyUp,        // a = virtual-key code
    MouseMove,    // a = x, b = y (window pixels; may lie outside the window)
    ButtonDown,   // a = button (1 left, 2 right, 3 middle)
    ButtonUp,     // a = button
    Wheel,        // a = notches, positive away from the player
    Close,        // the window's close button
    FocusLost,
    FocusGained,
  };
  Type type = KeyDown;
  int a = 0;
  int b = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Replaces the window opened before. Returns false when it cannot.
  virtual bool OpenWindow(const std::string& title, int width, int height, bool windowed) = 0;
  virtual void HideCursor() = 0;
  // pixels: width*height of 0x00RRGGBB.
  virtual void Present(const uint32_t* pixels, int width, int height) = 0;
  // Non-blocking: the next pending event, if any.
  virtual bool PollEvent(Event& event) = 0;
  // Blocks until an event is pending or the clock reaches deadlineMs.
  virtual void WaitEvent(int deadlineMs) = 0;
  // Milliseconds since program start, a 32-bit count that wraps around.
  virtual int Millis() = 0;
  // Starts the audio device that pulls from MixAudio (mixer.h); may fail
  // silently (no device means silence).
  virtual void StartAudio() = 0;
  // Called by PlaySound after a new voice was started (headless logs it).
  virtual void SoundStarted(const std::string& source) { (void)source; }
  // Closes window and audio.
  virtual void Shutdown() = 0;
  // Ends the process (headless: throws ProgramExit).
  [[noreturn]] virtual void Exit(int code) = 0;
};

// The backend in use. Set before StartPlatform; defaults to headless.
void SetBackend(Backend* backend);
Backend& Current();

// Lets the canvas draw straight into `store` (kBackBufferWidth x
// kBackBufferHeight pixels of 0x00RRGGBB, rows packed), which takes over the
// current back buffer's pixels; nullptr moves them back into the layer's own
// memory. The store must stay valid until it is moved away from. Returns
// the back buffer now drawn into.
uint32_t* MoveBackBuffer(uint32_t* store);

// Mixer output for the audio device: fills `frames` stereo frames of 16-bit
// samples at 44100 Hz. Safe to call from the audio thread.
void MixAudio(int16_t* out, int frames);
constexpr int kMixRate = 44100;

}  // namespace platform::backend
