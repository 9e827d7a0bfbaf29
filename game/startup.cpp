// Game entry: start-up (assets, windows, catalogue, drawing state, title
// menu) and the play screen's frame loop.
#include "game/startup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/board.h"
#include "game/board_draw.h"
#include "game/board_mouse.h"
#include "game/embedded_assets.h"
#include "game/frame.h"
#include "game/motives.h"
#include "game/prepare.h"
#include "game/select.h"
#include "game/side_panel.h"
#include "game/title.h"
#include "platform/backend.h"

// Button plate of every screen; loaded by start-up, then never written.
platform::TImage ButtonImg;
// The mouse cursor (magenta masked, unfiltered); loaded by start-up.
platform::TImage CursorImg;
// Left arrow of the selection screen; loaded by start-up.
platform::TImage ButtonLImg;
// Right arrow of the selection screen; loaded by start-up.
platform::TImage ButtonRImg;
// Reflection of the left arrow; made by start-up.
platform::TImage ButtonLMirror;
// Reflection of the right arrow; made by start-up.
platform::TImage ButtonRMirror;
// Swap flight starts; loaded by start-up (none when it fails to load).
platform::TSound SndMove;
// Solve button; loaded by start-up.
platform::TSound SndBell;
// Clicks on buttons, arrows and the picture, and Enter; loaded by start-up.
platform::TSound SndClick;
// Every shuffle; loaded by start-up.
platform::TSound SndShuffle;
// The player completes the picture; loaded by start-up.
platform::TSound SndFanfare;
// Display font at 30 px, the font in force on every screen; start-up.
platform::TImageFont FontBig;
// Display font at 20 px for the small texts; start-up.
platform::TImageFont FontSmall;
// The one 65 Hz frame timer every paced screen waits on; made by start-up.
platform::TTimer FrameTimer;
// Scale of the play screen's picture preview; never written.
TPreviewScale PreviewScale = {0.39f, 0.39f};

namespace {

// The game cannot run without its window or its own images: say so and stop.
[[noreturn]] void StartupFailure(const std::string& what) {
  std::fprintf(stderr, "Tessaro: %s\n", what.c_str());
  std::fflush(stderr);
  platform::backend::Backend& be = platform::backend::Current();
  be.Shutdown();
  be.Exit(1);
  std::abort();  // Exit never returns
}

void OpenWindowOrFail(int width, int height) {
  if (!platform::OpenWindow(width, height, true, 60)) {
    StartupFailure("cannot open the " + std::to_string(width) + "x" + std::to_string(height) + " window");
  }
}

platform::TImage LoadEmbeddedImage(const std::string& name, int flags) {
  platform::TImage image = platform::LoadImage("incbin::" + name, flags);
  if (!image) StartupFailure("cannot load the embedded image \"" + name + "\"");
  return image;
}

}  // namespace

int GameEntry() {
  GameMain();
  return 0;
}

void GameMain() {
  for (size_t i = 0; i < kEmbeddedAssetCount; ++i) {
    platform::RegisterAsset(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
  }
  platform::StartPlatform();
  platform::SetWindowTitle("Tessaro");

  // A small black window stands while the picture folder is prepared.
  OpenWindowOrFail(480, 320);
  PreparePictureFolder();

  OpenWindowOrFail(800, 600);
  platform::HideMouse();  // the game draws its own cursor

  PiecesY = PiecesX;
  PieceSize = static_cast<uint16_t>(512 / PiecesX);
  if (PiecesX > 27) PieceGap = 2;
  NowMs = platform::Millisecs();
  FrameTimer = platform::CreateTimer(65);
  if (!FrameTimer) StartupFailure("cannot create the frame timer");
  PieceCount = static_cast<uint16_t>(PiecesX * PiecesY);

  // Every masked image from here on, the catalogue's included, keys on magenta.
  platform::SetMaskColor(255, 0, 255);
  BuildCatalogue();

  ButtonImg = LoadEmbeddedImage("Archive\\Buttonunbeschriftet.png", platform::AUTO_IMAGE_FLAGS);
  CursorImg = LoadEmbeddedImage("Cursor.bmp", platform::MASKEDIMAGE);
  ButtonLImg = LoadEmbeddedImage("Archive\\ButtonL.png", platform::AUTO_IMAGE_FLAGS);
  ButtonRImg = LoadEmbeddedImage("Archive\\ButtonR.png", platform::AUTO_IMAGE_FLAGS);
  ButtonLMirror = MakeMirror(ButtonLImg);
  ButtonRMirror = MakeMirror(ButtonRImg);
  // A sound or font that fails to load stays none; the game goes on without it.
  SndMove = platform::LoadSound("incbin::Sounds\\paper small movement.ogg", false);
  SndBell = platform::LoadSound("incbin::Sounds\\Bell small jingle.ogg", false);
  SndClick = platform::LoadSound("incbin::Sounds\\Mouse_click.ogg", false);
  SndShuffle = platform::LoadSound("incbin::Sounds\\papper taidying.ogg", false);
  SndFanfare = platform::LoadSound("incbin::Sounds\\trumpets fanfar.ogg", false);
  FontBig = platform::LoadImageFont("incbin::Fonts\\CONTF___.ttf", 30, true);
  FontSmall = platform::LoadImageFont("incbin::Fonts\\CONTF___.ttf", 20, true);
  platform::SetImageFont(FontBig);

  platform::SeedRnd(platform::Millisecs());
  platform::SetClearColor(50, 50, 50);
  platform::SetBlend(platform::ALPHABLEND);

  // Returns only with a chosen picture and a shuffled board.
  TitleMenu();
  platform::SetScale(1, 1);
  PlayLoop();
}

namespace {

// The side panel's plate with the picture preview, as drawn last time, and
// all its pixels depend on. It stays the same through a round, and the
// filtered scaling of the preview is the dearest drawing of a frame.
struct PanelPlate {
  platform::TImage block;  // opaque copy of the panel column
  platform::TImage motive;  // held, so that no new picture takes its address
  int motiveFlags = 0, motiveWidth = 0, motiveHeight = 0;
  TPreviewScale scale{0, 0};
  int clear = -1;
};
PanelPlate g_panel;

constexpr int kPanelLeft = 590;

void DrawPanelPlateDirectly() {
  platform::SetColor(100, 100, 100);
  platform::DrawRect(kPanelLeft, 0, 210, 600);
  platform::SetColor(255, 255, 255);

  platform::SetScale(PreviewScale.x, PreviewScale.y);
  platform::DrawImage(SelectedMotive, 595, 5);
  platform::SetScale(1, 1);
}

}  // namespace

void ForgetPanelPlate() { g_panel = PanelPlate{}; }

void DrawPanelPlate() {
  using namespace platform;
  const int width = kBackBufferWidth - kPanelLeft, height = kBackBufferHeight;
  // Opaque grey over the whole column only in this state; the preview lies
  // inside it, so nothing below shows through.
  const int clear = UntouchedColor(kPanelLeft, 0, kBackBufferWidth, height);
  if (GetBlend() != ALPHABLEND || GetAlpha8() != 255 || GetScaleX() != 1 || GetScaleY() != 1 || clear < 0) {
    DrawPanelPlateDirectly();
    return;
  }
  PanelPlate& p = g_panel;
  const int flags = SelectedMotive ? SelectedMotive->flags : 0;
  if (p.block && p.motive == SelectedMotive && p.motiveFlags == flags &&
      p.motiveWidth == ImageWidth(SelectedMotive) && p.motiveHeight == ImageHeight(SelectedMotive) &&
      p.scale.x == PreviewScale.x && p.scale.y == PreviewScale.y && p.clear == clear) {
    SetColor(255, 255, 255);
    DrawKept(p.block, kPanelLeft, 0);
    return;
  }
  DrawPanelPlateDirectly();
  if (!p.block) p.block = CreateImage(width, height, 1, 0);
  if (!p.block) return;
  GrabImage(p.block, kPanelLeft, 0);
  DrawKept(p.block, kPanelLeft, 0);  // the same pixels; from now on kept
  p.motive = SelectedMotive;
  p.motiveFlags = flags;
  p.motiveWidth = ImageWidth(SelectedMotive);
  p.motiveHeight = ImageHeight(SelectedMotive);
  p.scale = PreviewScale;
  p.clear = clear;
}

void PlayLoop() {
  for (;;) {
    if (PlayFrame()) platform::EndProgram();
  }
}

bool PlayFrame() {
  platform::Clear();

  // The hint level steps once per frame, and only while a round is played;
  // otherwise TAB stays unqueried so its hits wait for the next round frame.
  if (GameState == 0) {
    if (platform::KeyHit(platform::KEY_TAB) != 0) {
      Difficulty = static_cast<uint8_t>(Difficulty + 1);
      if (Difficulty > 3) Difficulty = 0;
    }
  }

  DrawPanelPlate();

  ReadInput();
  DrawBoard();
  CountFPS();
  SidePanel();
  MouseBoard(0);
  platform::Present();
  platform::WaitTimer(FrameTimer);

  // Esc first; the close request is only queried when Esc was not hit.
  return platform::KeyHit(platform::KEY_ESCAPE) != 0 || platform::CloseRequested();
}
