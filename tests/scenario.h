// Helpers for scenario tests on the headless backend: they read like the
// game ("click Spiel starten, confirm picture, expect a 4x4 board").
#pragma once

#include <functional>
#include <string>

#include "platform/headless.h"
#include "platform/platform.h"

namespace scenario {

namespace hl = platform::headless;

// Runs body until it returns or ends the program; returns the exit code, or
// -2 when the body returned normally.
inline int RunUntilExit(const std::function<void()>& body) {
  try {
    body();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
  return -2;
}

// Input scheduled after the given present (0-based) so that the next frame's
// ReadInput sees it.
inline void ClickAfterFrame(int frame, int x, int y) {
  hl::AtFrame(frame, hl::MoveEv(x, y));
  hl::AtFrame(frame, hl::ButtonDownEv(1));
  hl::AtFrame(frame, hl::ButtonUpEv(1));
}
inline void MoveAfterFrame(int frame, int x, int y) { hl::AtFrame(frame, hl::MoveEv(x, y)); }
inline void PressAfterFrame(int frame, int key) {
  hl::AtFrame(frame, hl::KeyDownEv(key));
  hl::AtFrame(frame, hl::KeyUpEv(key));
}

inline int R(uint32_t rgb) { return (rgb >> 16) & 255; }
inline int G(uint32_t rgb) { return (rgb >> 8) & 255; }
inline int B(uint32_t rgb) { return rgb & 255; }

}  // namespace scenario
