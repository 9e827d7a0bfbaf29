// Program start and end, the window and presenting.
#include <cstdlib>

#include "backend.h"
#include "core_internal.h"
#include "headless.h"
#include "platform.h"
#include "testing_hooks.h"

namespace platform {

namespace {
std::string g_title;
}

void StartPlatform() {
  // Leaves the backend's state alone: a test may have scripted input before.
  backend::Current().StartAudio();
}

void EndProgram() {
  backend::Backend& be = backend::Current();
  be.Shutdown();
  be.Exit(0);
  std::abort();  // Exit never returns; this keeps the promise to the compiler
}

void SetWindowTitle(const std::string& title) { g_title = title; }

bool OpenWindow(int width, int height, bool windowed, int hertz) {
  (void)hertz;  // presenting never waits for the display, so its rate is unused
  if (!backend::Current().OpenWindow(g_title, width, height, windowed)) return false;
  detail::ResetCanvasForNewWindow();
  // Whatever happened before the window opened is gone, queued or not.
  detail::DrainEvents();
  detail::ResetInputState();
  return true;
}

void HideMouse() { backend::Current().HideCursor(); }

void Present() { backend::Current().Present(BackBuffer(), kBackBufferWidth, kBackBufferHeight); }

namespace testing {
void ResetToProgramStart() {
  backend::SetBackend(nullptr);  // the default: headless
  headless::Reset();
  ClearAssetRegistry();
  ResetInput();
  ResetCanvas();
  SetImageFont(nullptr);
  g_title.clear();
  ResetRandom();
  ResetMixer();
  SetJpegWriteFailAfter(-1);
}
}  // namespace testing

}  // namespace platform
