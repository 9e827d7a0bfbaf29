// The SDL2 backend: one window shown through its own surface (a renderer
// only where no surface can be had, or to scale a fullscreen window), events
// translated to the layer's own, the clock, and one audio device that pulls
// from the mixer.
//
// SDL starts lazily: video with the first window (a failure there makes
// OpenWindow return false), audio in StartAudio (a failure there is silence).
#include "backend_sdl.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "backend.h"
#include "platform.h"

namespace platform::sdl {

namespace {

using backend::Event;

const auto g_programStart = std::chrono::steady_clock::now();

// Windows virtual-key codes of the keys the game knows, 0 for the others.
int VirtualKey(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (sym - SDLK_0);
  switch (sym) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    default: return 0;
  }
}

int ButtonNumber(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return 0;
  }
}

void AudioCallback(void*, Uint8* stream, int len) {
  backend::MixAudio(reinterpret_cast<int16_t*>(stream), len / 4);
}

class SdlBackend final : public backend::Backend {
 public:
  bool OpenWindow(const std::string& title, int width, int height, bool windowed) override {
    if (!StartVideo()) return false;
    CloseWindow();
    if (width <= 0 || height <= 0) return false;

    Uint32 flags = SDL_WINDOW_SHOWN;
    if (!windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (!window_) return Fail("SDL_CreateWindow");
    width_ = width;
    height_ = height;
    // The frames are drawn in software: the window's own surface shows them
    // for a copy (X11 shared memory), where a renderer would upload them
    // through a GL context that itself runs in software without a GPU.
    // Window pixels are game pixels; only a fullscreen window scales them,
    // which takes the renderer.
    SDL_Surface* surface = windowed ? SDL_GetWindowSurface(window_) : nullptr;
    if (surface) {
      surfaceMode_ = true;
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      SDL_UpdateWindowSurface(window_);
      DrawIntoSurface(surface);
    } else if (!OpenRenderer()) {
      return false;
    }
    SDL_ShowCursor(SDL_ENABLE);  // a new window shows the system pointer again
    SDL_StopTextInput();         // keys only; no text or input-method events

    // Input of the window before belongs to it; a close request stays.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    std::deque<Event> kept;
    for (const Event& e : queue_)
      if (e.type == Event::Close) kept.push_back(e);
    queue_.swap(kept);
    held_ = 0;
    int mx = 0, my = 0;
    if (SDL_GetMouseFocus() == window_) {
      SDL_GetMouseState(&mx, &my);
      queue_.push_back(Event{Event::MouseMove, mx, my});
    }
    return true;
  }

  void HideCursor() override {
    if (video_) SDL_ShowCursor(SDL_DISABLE);
  }

  void Present(const uint32_t* pixels, int width, int height) override {
    if (!pixels || width <= 0 || height <= 0) return;
    if (surfaceMode_) {
      if (drawnInto_) {
        exposed_ = false;
        if (pixels == drawnInto_ && SDL_UpdateWindowSurface(window_) == 0) return;
        // The surface went invalid (the window changed size): its memory
        // lives until the next SDL_GetWindowSurface, so the frame is taken
        // out of it first.
        pixels = TakeBackBuffer();
      }
      PresentToSurface(pixels, width, height);
      return;
    }
    if (!texture_) return;
    // The back buffer's top-left corner fills the window, pixel for pixel.
    SDL_Rect area{0, 0, width < width_ ? width : width_, height < height_ ? height : height_};
    if (area.w <= 0 || area.h <= 0) return;
    SDL_UpdateTexture(texture_, &area, pixels, width * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, &area, &area);
    SDL_RenderPresent(renderer_);
  }

  bool PollEvent(Event& event) override {
    if (queue_.empty() && video_) {
      SDL_Event e;
      while (queue_.empty() && SDL_PollEvent(&e)) Translate(e);
    }
    if (queue_.empty()) return false;
    event = queue_.front();
    queue_.pop_front();
    return true;
  }

  void WaitEvent(int deadlineMs) override {
    if (exposed_) {
      // Between frames: the surface holds the frame last presented.
      exposed_ = false;
      SDL_UpdateWindowSurface(window_);
    }
    if (!queue_.empty()) return;
    // On the wrapping clock: a 32-bit difference.
    const auto timeout = static_cast<int32_t>(static_cast<uint32_t>(deadlineMs) - static_cast<uint32_t>(Millis()));
    if (timeout <= 0) return;
    if (video_) {
      // Peeks only: the event stays queued for the drain that follows.
      SDL_WaitEventTimeout(nullptr, timeout);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
    }
  }

  int Millis() override {
    const auto elapsed = std::chrono::steady_clock::now() - g_programStart;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  }

  void StartAudio() override {
    if (audio_) return;
    if (!audioTried_) {
      audioTried_ = true;
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no audio: silence
      audioInit_ = true;
    }
    if (!audioInit_) return;
    SDL_AudioSpec want{};
    want.freq = backend::kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;  // about 12 ms: a click sounds with the frame that caused it
    want.callback = AudioCallback;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the device really takes.
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_) SDL_PauseAudioDevice(audio_, 0);
  }

  void Shutdown() override {
    if (audio_) {
      SDL_CloseAudioDevice(audio_);
      audio_ = 0;
    }
    CloseWindow();
    if (video_ || audioInit_) SDL_Quit();
    video_ = false;
    audioInit_ = false;
    queue_.clear();
  }

  [[noreturn]] void Exit(int code) override {
    Shutdown();  // the audio thread must stop before the mixer's statics go
    std::exit(code);
  }

 private:
  bool StartVideo() {
    if (video_) return true;
    if (videoFailed_) return false;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A window surface of plain memory, never one backed by a GL texture.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
      videoFailed_ = true;
      return false;
    }
    // Without a display SDL falls back to drivers that show nothing; a game
    // nobody can see must fail like one without a window, unless asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(wanted && SDL_strcasecmp(wanted, driver) == 0)) {
      std::fprintf(stderr, "SDL video: no display (only the invisible \"%s\" driver started)\n", driver);
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      videoFailed_ = true;
      return false;
    }
    video_ = true;
    return true;
  }

  bool OpenRenderer() {
    // Presenting never waits for the display: no vsync.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return Fail("SDL_CreateRenderer");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width_,
                                 height_);
    if (!texture_) return Fail("SDL_CreateTexture");
    SDL_RenderSetLogicalSize(renderer_, width_, height_);

    std::vector<uint32_t> black(static_cast<size_t>(width_) * height_, 0);
    SDL_UpdateTexture(texture_, nullptr, black.data(), width_ * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
  }

  // A surface of the back buffer's own size and layout takes the drawing
  // itself, so presenting it copies nothing.
  void DrawIntoSurface(SDL_Surface* surface) {
    if (surface->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(surface) ||
        surface->w != kBackBufferWidth || surface->h != kBackBufferHeight || surface->pitch != kBackBufferWidth * 4)
      return;
    drawnInto_ = backend::MoveBackBuffer(static_cast<uint32_t*>(surface->pixels));
  }

  // Before SDL frees or replaces the surface drawn into.
  const uint32_t* TakeBackBuffer() {
    drawnInto_ = nullptr;
    exposed_ = false;
    return backend::MoveBackBuffer(nullptr);
  }

  // The back buffer's top-left corner fills the window, pixel for pixel; a
  // window grown beyond the frame shows black around it.
  void PresentToSurface(const uint32_t* pixels, int width, int height) {
    // Valid until the window changes size; SDL then makes a new one here.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    if (width == kBackBufferWidth && height == kBackBufferHeight && pixels == BackBuffer()) {
      DrawIntoSurface(surface);
      if (drawnInto_) {
        SDL_UpdateWindowSurface(window_);
        return;
      }
    }
    const int w = width < surface->w ? width : surface->w;
    const int h = height < surface->h ? height : surface->h;
    if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
      auto* dst = static_cast<uint8_t*>(surface->pixels);
      const size_t rowBytes = static_cast<size_t>(w) * 4;
      if (w == width && surface->pitch == width * 4) {
        std::memcpy(dst, pixels, rowBytes * h);
      } else {
        for (int y = 0; y < h; ++y)
          std::memcpy(dst + static_cast<size_t>(y) * surface->pitch, pixels + static_cast<size_t>(y) * width,
                      rowBytes);
      }
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
      // A visual of another depth or order: SDL converts while it copies.
      if (!frame_ || frame_->pixels != pixels || frame_->w != width || frame_->h != height) {
        if (frame_) SDL_FreeSurface(frame_);
        frame_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                    width * 4, SDL_PIXELFORMAT_RGB888);
        if (!frame_) return;
      }
      SDL_Rect area{0, 0, w, h};
      SDL_Rect to = area;  // the blit may clip its copy of the target rectangle
      SDL_BlitSurface(frame_, &area, surface, &to);
    }
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    if (surface->w > w) {
      SDL_Rect right{w, 0, surface->w - w, surface->h};
      SDL_FillRect(surface, &right, black);
    }
    if (surface->h > h) {
      SDL_Rect below{0, h, w, surface->h - h};
      SDL_FillRect(surface, &below, black);
    }
    SDL_UpdateWindowSurface(window_);
  }

  bool Fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, SDL_GetError());
    CloseWindow();
    return false;
  }

  void CloseWindow() {
    SetCapture(false);
    if (drawnInto_) TakeBackBuffer();
    if (frame_) SDL_FreeSurface(frame_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);  // and its surface
    frame_ = nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    surfaceMode_ = false;
    width_ = height_ = 0;
  }

  // While a button is held the position follows the mouse outside the window.
  void SetCapture(bool on) {
    if (on == capturing_) return;
    capturing_ = on;
    if (video_) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
  }

  void Push(Event::Type type, int a = 0, int b = 0) { queue_.push_back(Event{type, a, b}); }

  void Translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        Push(Event::Close);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: Push(Event::Close); break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            held_ = 0;
            SetCapture(false);
            Push(Event::FocusLost);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: Push(Event::FocusGained); break;
          case SDL_WINDOWEVENT_EXPOSED:
            // The surface still holds the last frame: show it again. One
            // drawn into directly may hold half the next frame, so that
            // waits for the frame timer's wait, if no frame comes first.
            if (drawnInto_)
              exposed_ = true;
            else if (surfaceMode_ && window_ && SDL_GetWindowSurface(window_))
              SDL_UpdateWindowSurface(window_);
            break;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat) break;
        const int vk = VirtualKey(e.key.keysym.sym);
        if (vk) Push(e.type == SDL_KEYDOWN ? Event::KeyDown : Event::KeyUp, vk);
        break;
      }
      case SDL_MOUSEMOTION:
        Push(Event::MouseMove, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int button = ButtonNumber(e.button.button);
        if (!button) break;
        Push(Event::MouseMove, e.button.x, e.button.y);
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        Push(down ? Event::ButtonDown : Event::ButtonUp, button);
        if (down)
          held_ |= 1u << button;
        else
          held_ &= ~(1u << button);
        SetCapture(held_ != 0);
        break;
      }
      case SDL_MOUSEWHEEL: {
        int y = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        if (y) Push(Event::Wheel, y);
        break;
      }
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool surfaceMode_ = false;        // presenting through the window's own surface
  SDL_Surface* frame_ = nullptr;    // the back buffer as a surface, for converting copies
  uint32_t* drawnInto_ = nullptr;   // the surface's pixels when the canvas draws into them
  bool exposed_ = false;            // to be shown again between frames
  int width_ = 0;
  int height_ = 0;
  bool video_ = false;
  bool videoFailed_ = false;
  bool audioTried_ = false;
  bool audioInit_ = false;
  SDL_AudioDeviceID audio_ = 0;
  bool capturing_ = false;
  unsigned held_ = 0;  // buttons held, by bit (1 << button)
  std::deque<Event> queue_;
};

SdlBackend& Instance() {
  static SdlBackend instance;
  return instance;
}

}  // namespace

void Install() { backend::SetBackend(&Instance()); }

}  // namespace platform::sdl
