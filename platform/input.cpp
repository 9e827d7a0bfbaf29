// The input state, fed by the backend's events. Every query drains the event
// queue first, so a query sees everything that happened before it.
#include <array>

#include "backend.h"
#include "core_internal.h"
#include "platform.h"
#include "testing_hooks.h"

namespace platform {

namespace {

constexpr int kKeys = 256;
// Button numbers index the arrays directly, so slot 0 exists but stays unused.
constexpr int kButtons = 4;  // 1 left, 2 right, 3 middle

struct InputState {
  std::array<int, kKeys> keyHits{};
  std::array<bool, kKeys> keyDown{};
  std::array<int, kButtons> mouseHits{};
  std::array<bool, kButtons> mouseDown{};
  int mouseX = 0;
  int mouseY = 0;
  int wheel = 0;
  bool close = false;
};

InputState g_in;
int g_lastDrainMs = 0;

bool ValidKey(int key) { return key >= 0 && key < kKeys; }
bool ValidButton(int button) { return button >= 1 && button < kButtons; }

void Apply(const backend::Event& e) {
  using E = backend::Event;
  switch (e.type) {
    case E::KeyDown:
      // A down while the key is already held is a repeat: never a hit.
      if (ValidKey(e.a) && !g_in.keyDown[e.a]) {
        g_in.keyDown[e.a] = true;
        ++g_in.keyHits[e.a];
      }
      break;
    case E::KeyUp:
      if (ValidKey(e.a)) g_in.keyDown[e.a] = false;
      break;
    case E::MouseMove:
      g_in.mouseX = e.a;
      g_in.mouseY = e.b;
      break;
    case E::ButtonDown:
      // As with keys, a second down without an up between them adds no hit.
      if (ValidButton(e.a) && !g_in.mouseDown[e.a]) {
        g_in.mouseDown[e.a] = true;
        ++g_in.mouseHits[e.a];
      }
      break;
    case E::ButtonUp:
      if (ValidButton(e.a)) g_in.mouseDown[e.a] = false;
      break;
    case E::Wheel:
      g_in.wheel += e.a;
      break;
    case E::Close:
      g_in.close = true;
      break;
    // Key and button releases may go to another window while the focus is away, so held states are
    // dropped rather than left stuck; uncollected hits go with them.
    case E::FocusLost:
    case E::FocusGained:
      detail::ResetInputState();
      break;
  }
}

}  // namespace

namespace detail {

// The pointer position and a pending close request are kept, so neither a focus change nor
// FlushInput can swallow a close.
void ResetInputState() {
  g_in.keyHits.fill(0);
  g_in.keyDown.fill(false);
  g_in.mouseHits.fill(0);
  g_in.mouseDown.fill(false);
  g_in.wheel = 0;
}

void DrainEvents() {
  backend::Backend& be = backend::Current();
  // The clock is read before the queue is emptied, so the recorded time is that of the drain's
  // start.
  g_lastDrainMs = be.Millis();
  backend::Event e;
  while (be.PollEvent(e)) Apply(e);
}

int LastDrainMs() { return g_lastDrainMs; }

}  // namespace detail

// Returns the presses since the last call for this key and clears the count. A press and release
// between two queries still counts as 1, though KeyDown would miss it.
int KeyHit(int key) {
  detail::DrainEvents();
  if (!ValidKey(key)) return 0;
  const int n = g_in.keyHits[key];
  g_in.keyHits[key] = 0;
  return n;
}

int KeyDown(int key) {
  detail::DrainEvents();
  return ValidKey(key) && g_in.keyDown[key] ? 1 : 0;
}

int MouseHit(int button) {
  detail::DrainEvents();
  if (!ValidButton(button)) return 0;
  const int n = g_in.mouseHits[button];
  g_in.mouseHits[button] = 0;
  return n;
}

int MouseDown(int button) {
  detail::DrainEvents();
  return ValidButton(button) && g_in.mouseDown[button] ? 1 : 0;
}

int MouseX() {
  detail::DrainEvents();
  return g_in.mouseX;
}

int MouseY() {
  detail::DrainEvents();
  return g_in.mouseY;
}

// The wheel total keeps adding up and reading does not clear it, so callers wanting movement must
// compare with an earlier value.
int MouseZ() {
  detail::DrainEvents();
  return g_in.wheel;
}

// Reading consumes the request: of two callers, only the first sees true.
bool CloseRequested() {
  detail::DrainEvents();
  const bool c = g_in.close;
  g_in.close = false;
  return c;
}

// Draining first discards queued events as well; otherwise the next query would apply them. A key
// still held reads as up until its next down event.
void FlushInput() {
  detail::DrainEvents();
  detail::ResetInputState();
}

namespace testing {
void ResetInput() {
  g_in = InputState{};
  g_lastDrainMs = 0;
}
}  // namespace testing

}  // namespace platform
