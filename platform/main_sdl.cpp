// The program's entry: the real window system, the program's own folder as
// the current directory (its "Motives/" folder lies beside it), then the game.
#include <SDL.h>

#include "game/startup.h"
#include "platform/backend_sdl.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  platform::sdl::Install();
  const std::string dir = platform::AppDir();
  if (!dir.empty()) platform::ChangeDir(dir);
  return GameEntry();
}
