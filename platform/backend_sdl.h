// The real window system: an SDL2 window, its events, and one audio device
// fed by the mixer. Only platform/backend_sdl.cpp sees SDL itself.
#pragma once

namespace platform::sdl {

// Makes the SDL backend the current one. SDL itself starts lazily: video
// with the first window, audio in StartAudio.
void Install();

}  // namespace platform::sdl
