// A small program on the platform layer for the real-window test: it opens
// the 800x600 window "Tessaro", draws known rectangles and an image, and
// reports the input it receives on stdout, one line per happening:
//   small                      a 480x320 window, filled blue, waits for Space
//   opened                     the 800x600 window replaced it, nothing drawn
//                              yet; waits for Space
//   ready                      first frame presented
//   click N X Y                left click number N at window position (X, Y)
//   key CODE N                 virtual-key CODE hit, N key hits in all
//   wheel Z                    wheel position changed to Z
//   drag X Y                   position while the left button is held
//   close                      close request; the program then ends with 0
// Each click turns the status bar at (300, 500, 200, 50) from grey to green.
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/backend_sdl.h"
#include "platform/platform.h"

using namespace platform;

namespace {

// 64x64: yellow, cyan / magenta-ish, transparent quadrants.
TImage MakeQuadrants() {
  auto pm = std::make_shared<Pixmap>();
  pm->width = 64;
  pm->height = 64;
  pm->format = PF_RGBA8888;
  pm->pixels.assign(64 * 64 * 4, 0);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = pm->Row(y) + x * 4;
      const bool right = x >= 32, bottom = y >= 32;
      if (!right && !bottom) { p[0] = 255; p[1] = 255; p[2] = 0; p[3] = 255; }
      if (right && !bottom) { p[0] = 0; p[1] = 255; p[2] = 255; p[3] = 255; }
      if (!right && bottom) { p[0] = 200; p[1] = 0; p[2] = 200; p[3] = 255; }
    }
  }
  auto image = std::make_shared<Image>();
  image->width = 64;
  image->height = 64;
  image->flags = 0;
  image->frames.push_back(pm);
  return image;
}

// A short 440 Hz beep, so every click also runs the mixer and the device.
TSound MakeBeep() {
  auto s = std::make_shared<Sound>();
  s->channels = 1;
  s->rate = 44100;
  s->source = "probe beep";
  s->samples.resize(4410);
  for (size_t i = 0; i < s->samples.size(); ++i)
    s->samples[i] = static_cast<int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / 44100.0));
  return s;
}

void Draw(const TImage& image, int clicks) {
  SetClearColor(50, 50, 50);
  Clear();
  SetBlend(ALPHABLEND);
  SetColor(255, 0, 0);
  DrawRect(0, 0, 200, 150);
  SetColor(0, 255, 0);
  DrawRect(600, 0, 200, 150);
  SetColor(0, 0, 255);
  DrawRect(0, 450, 200, 150);
  SetColor(255, 255, 255);
  DrawRect(600, 450, 200, 150);
  DrawImage(image, 368, 268);
  if (clicks > 0)
    SetColor(0, 200, 0);
  else
    SetColor(128, 128, 128);
  DrawRect(300, 500, 200, 50);
  SetColor(255, 255, 255);
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// Waits for a Space hit; a close request ends the program here too.
void WaitForSpace(const TTimer& timer) {
  for (;;) {
    WaitTimer(timer);
    if (KeyHit(KEY_SPACE)) return;
    if (CloseRequested()) {
      Say("close");
      EndProgram();
    }
  }
}

}  // namespace

int main(int, char**) {
  sdl::Install();
  StartPlatform();
  SetWindowTitle("Tessaro");
  const TTimer timer = CreateTimer(60);
  // The game's start shows a small window first; the big one replaces it.
  if (!OpenWindow(480, 320, true, 60)) {
    std::fprintf(stderr, "probe: no window\n");
    return 2;
  }
  SetColor(0, 128, 255);
  DrawRect(0, 0, 480, 320);
  Present();
  Say("small");
  WaitForSpace(timer);
  if (!OpenWindow(800, 600, true, 60)) {
    std::fprintf(stderr, "probe: no second window\n");
    return 2;
  }
  Say("opened");
  WaitForSpace(timer);
  HideMouse();
  const TImage image = MakeQuadrants();
  const TSound beep = MakeBeep();
  const int keys[] = {KEY_TAB, KEY_ENTER, KEY_ESCAPE, KEY_SPACE, KEY_LEFT, KEY_RIGHT, KEY_F, 'A', '1'};
  int keyCount[256] = {};
  int clicks = 0;
  int wheel = 0;
  int lastDragX = 1 << 30, lastDragY = 1 << 30;
  bool ready = false;
  for (;;) {
    Draw(image, clicks);
    Present();
    if (!ready) {
      ready = true;
      Say("ready");
    }
    WaitTimer(timer);

    const int hits = MouseHit(1);
    for (int i = 0; i < hits; ++i) {
      ++clicks;
      std::printf("click %d %d %d\n", clicks, MouseX(), MouseY());
      PlaySound(beep);
    }
    for (int k : keys) {
      const int n = KeyHit(k);
      if (n) {
        keyCount[k] += n;
        std::printf("key %d %d\n", k, keyCount[k]);
      }
    }
    if (MouseZ() != wheel) {
      wheel = MouseZ();
      std::printf("wheel %d\n", wheel);
    }
    if (MouseDown(1) && (MouseX() != lastDragX || MouseY() != lastDragY)) {
      lastDragX = MouseX();
      lastDragY = MouseY();
      std::printf("drag %d %d\n", lastDragX, lastDragY);
    }
    const bool close = CloseRequested();
    std::fflush(stdout);
    if (close) {
      std::printf("close\n");
      std::fflush(stdout);
      EndProgram();
    }
  }
}
