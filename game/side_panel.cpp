#include "game/side_panel.h"

#include <string>

#include "game/board.h"
#include "game/board_mouse.h"
#include "game/frame.h"
#include "game/select.h"
#include "game/startup.h"
#include "game/title.h"

using namespace platform;

namespace {

// The side buttons' hot zones start 5 pixels inside the plate, reach the
// window's right edge and take one row below the plate.
bool InSideZone(int top) { return MX >= 600 && MX < 800 && MY >= top && MY <= top + 100; }

void Brighten(float x, float y, double alpha) {
  SetAlpha(alpha);
  SetBlend(LIGHTBLEND);
  DrawImage(ButtonImg, x, y);
  SetBlend(ALPHABLEND);
  SetAlpha(1);
}

void Plate(float x, float y, bool hot) {
  DrawImage(ButtonImg, x, y);
  if (hot) Brighten(x, y, 0.2);
}

void Label(const std::string& text, int centreX, float y) {
  DrawText(text, static_cast<float>(centreX - TextWidth(text) / 2), y);
}

void BlackLabel(const std::string& text, float y) {
  SetColor(0, 0, 0);
  Label(text, 695, y);
  SetColor(255, 255, 255);
}

}  // namespace

void SidePanel() {
  SetAlpha(1);

  const bool solveHot = InSideZone(250);
  const bool newHot = InSideZone(360);
  const bool quitHot = InSideZone(500);

  Plate(595, 250, solveHot);
  SetColor(0, 0, 0);
  if (GameState == 0) {
    Label("Auflösen", 695, 280);
  } else if (GameState == 1 || GameState == 2) {
    Label("Neu mischen", 695, 280);
  }
  SetColor(255, 255, 255);

  Plate(595, 500, quitHot);
  BlackLabel("Beenden", 530);

  Plate(595, 360, newHot);
  BlackLabel("Neues Motiv", 390);

  if (MHit != 1) return;
  if (solveHot) {
    MHit = 0;
    PlaySfx(SndClick);
    DropPick();
    if (GameState == 1 || GameState == 2) {
      GameState = 4;
    } else if (GameState == 0) {
      PlaySfx(SndBell);
      GameState = 3;
    }
  } else if (newHot) {
    PlaySfx(SndClick);
    MHit = 0;
    DropPick();
    PictureSelect();
    NewRound();
    // The board mouse later in this play frame must not see a click.
    MHit = 0;
  } else if (quitHot) {
    // Only the held flag: the target glow keeps following PickID.
    Picked = 0;
    PlaySfx(SndClick);
    MHit = 0;
    QuitDialog();
  }
}

void QuitDialog() {
  struct Answer {
    int x;
    const char* label;
    uint8_t answer;
  };
  static const Answer kPlates[3] = {
      {100, "Ja, aufhören!", 1},
      {310, "Nee, weiter!", 2},
      {520, "Ab ins Menue...", 2},
  };

  uint8_t answer = 0;
  for (;;) {
    Clear();
    for (const auto& plate : kPlates) DrawImage(ButtonImg, static_cast<float>(plate.x), 300);

    // Acts on the previous frame's sample: the first frame still sees the
    // play frame's pointer on "Beenden".
    for (int i = 0; i < 3; ++i) {
      const Answer& plate = kPlates[i];
      if (MX < plate.x || MX >= plate.x + 200 || MY < 300 || MY > 400) continue;
      if (MHit == 1) {
        PlaySfx(SndClick);
        MHit = 0;
        answer = plate.answer;
        if (i == 2) TitleMenu();
      }
      Brighten(static_cast<float>(plate.x), 300, 0.3);
      break;
    }

    SetColor(0, 0, 0);
    for (const auto& plate : kPlates) Label(plate.label, plate.x + 100, 330);
    SetColor(255, 255, 255);

    ReadInput();
    CountFPS();
    MouseBoard(1);
    Present();

    // No wait: the dialog runs unpaced.
    if (answer != 0) break;
    if (KeyHit(KEY_ESCAPE)) break;
    if (CloseRequested()) break;
  }
  if (answer == 1) EndProgram();
}
