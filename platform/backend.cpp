// Which backend the platform layer talks to. Until a program installs
// another one (the SDL main does), the headless backend is in use, so tests
// need no set-up call.
#include "backend.h"

namespace platform::headless {
backend::Backend& Instance();
}

namespace platform::backend {

namespace {
Backend* g_current = nullptr;
}

void SetBackend(Backend* backend) { g_current = backend; }

Backend& Current() {
  if (!g_current) g_current = &headless::Instance();
  return *g_current;
}

}  // namespace platform::backend
