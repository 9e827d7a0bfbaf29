#include "tests/support/start_values.h"

#include <cstdlib>
#include <string>
#include <type_traits>

#include "game/board.h"
#include "game/board_draw.h"
#include "game/frame.h"
#include "game/motives.h"
#include "game/select.h"
#include "game/startup.h"
#include "platform/platform.h"
#include "platform/testing_hooks.h"

// Every global the game's headers declare, by name.
#define TESSARO_GAME_GLOBALS(X)                                                                             \
  X(PiecesX) X(PiecesY) X(PieceSize) X(PieceGap) X(BoardX) X(BoardY) X(PieceCount) X(PieceImg) X(CurrentID) \
  X(SolutionID) X(OriginalImg) X(PieceIDCounter) X(GameState) X(Difficulty) X(SwapCount) X(CorrectCount)    \
  X(StartTime) X(Picked) X(PickX) X(PickY) X(PickID) X(PickImg) X(DropX) X(DropY) X(SwapState) X(SwapEnd)  \
  X(FlyAX) X(FlyAY) X(FlyBX) X(FlyBY)                                                                       \
  X(TimeText)                                                                                               \
  X(MX) X(MY) X(MHit) X(MZSpeed) X(MZOld) X(NowMs) X(ShowFPS) X(FPSTime) X(FPSFrames) X(FPS)                \
  X(Motive) X(MotiveList) X(MotiveCount)                                                                    \
  X(SelectedMotive)                                                                                         \
  X(ButtonImg) X(CursorImg) X(ButtonLImg) X(ButtonRImg) X(ButtonLMirror) X(ButtonRMirror) X(SndMove)        \
  X(SndBell) X(SndClick) X(SndShuffle) X(SndFanfare) X(FontBig) X(FontSmall) X(FrameTimer) X(PreviewScale)

namespace support {

namespace {

// The globals as the process started with them: their declarations'
// values, all constant-initialised, so they are in place before this copy.
struct GameGlobals {
#define TESSARO_COPY(name) std::remove_cvref_t<decltype(::name)> name = ::name;
  TESSARO_GAME_GLOBALS(TESSARO_COPY)
#undef TESSARO_COPY
};
const GameGlobals kAtStart;

// Where the process started; a test that failed inside a temporary folder
// must not leave the next one there.
const std::string kStartDir = platform::CurrentDir();

long g_resets = 0;

}  // namespace

void ResetToStartValues() {
  ++g_resets;
  if (!kStartDir.empty()) platform::ChangeDir(kStartDir);
  // The game's images, sounds and fonts go before the platform they came from.
#define TESSARO_RESTORE(name) ::name = kAtStart.name;
  TESSARO_GAME_GLOBALS(TESSARO_RESTORE)
#undef TESSARO_RESTORE
  ForgetBoardCells();
  ForgetPanelPlate();
  platform::testing::ResetToProgramStart();
}

long ResetCount() { return g_resets; }

std::filesystem::path SourceDir() {
  const char* root = std::getenv("TESSARO_SOURCE_DIR");
  return root && *root ? std::filesystem::path(root) : std::filesystem::path(TESSARO_SOURCE_TREE);
}

}  // namespace support
