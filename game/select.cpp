#include "game/select.h"

#include <string>

#include "game/board.h"
#include "game/board_mouse.h"
#include "game/frame.h"
#include "game/motives.h"
#include "game/startup.h"
#include "game/title.h"

using namespace platform;

// The chosen picture: the Motiv of the picture in the centre, set every frame
// of the selection screen; read by CutPieces and the play screen's preview.
TImage SelectedMotive;

namespace {

// An empty catalogue leaves pictures unset; drawing skips them.
void DrawIfAny(const TImage& image, float x, float y) {
  if (image) DrawImage(image, x, y);
}

void DrawFaded(const TMotives& m, bool onLeft) {
  SetAlpha(0.4);
  SetScale(0.8f, 0.8f);
  DrawIfAny(m.Motiv, onLeft ? -70.0f : 460.4f, -12.0f);
  SetScale(1, 1);
  SetAlpha(1);
}

void Highlight(const TImage& image, float x, float y) {
  SetAlpha(0.3);
  SetBlend(LIGHTBLEND);
  DrawIfAny(image, x, y);
  SetBlend(ALPHABLEND);
  SetAlpha(1);
}

// Arrow zones: 0 nothing, 1 a step is requested, 2 the pointer is over it.
uint8_t ArrowState(int left, int right) {
  if (MX > left && MX < right && MY > 450 && MY < 497) {
    if (MHit == 1) {
      MHit = 0;
      return 1;
    }
    return 2;
  }
  return 0;
}

}  // namespace

void PictureSelect() {
  int i = 0;
  uint8_t leftState = 0;
  uint8_t rightState = 0;
  uint8_t confirmed = 0;
  // The first step of a visit is never refused, whatever the clock reads.
  bool stepped = false;
  int32_t stepLock = 0;
  TImage mirror;
  const int n = MotiveCount;
  // An empty catalogue has nothing to cut: the confirmation is refused.
  const bool canConfirm = n > 0;

  for (;;) {
    ReadInput();

    leftState = ArrowState(10, 130);
    rightState = ArrowState(670, 790);

    if (KeyHit(KEY_ENTER) && canConfirm) {
      PlaySfx(SndClick);
      confirmed = 1;
    }
    if (KeyHit(KEY_LEFT)) leftState = 1;
    if (KeyHit(KEY_RIGHT)) rightState = 1;
    if (MZSpeed > 0) leftState = 1;
    if (MZSpeed < 0) rightState = 1;

    // The step of the previous frame is wrapped only now. Without any
    // picture the position stays at the first.
    if (i > n - 1) i = 0;
    if (i < 0) i = n > 0 ? n - 1 : 0;

    // Next picture faded on the left, previous one on the right.
    if (MotiveList) {
      for (const auto& m : *MotiveList) {
        const int id = m->ID;
        if (i > 0 && id == i - 1) DrawFaded(*m, false);
        if (i < n - 1 && id == i + 1) DrawFaded(*m, true);
        if (i == 0) {
          if (id == 0) {
            SelectedMotive = m->Motiv;
            mirror = m->Mirror;
          } else if (id == n - 1) {
            DrawFaded(*m, false);
          }
        }
        if (i == n - 1 && id == 0) DrawFaded(*m, true);
        if (i > 0 && id == i) {
          SelectedMotive = m->Motiv;
          mirror = m->Mirror;
        }
      }
    }

    // One page step a frame; a request the lock refuses is lost.
    if (leftState == 1 && (!stepped || ClockBefore(stepLock, NowMs))) {
      PlaySfx(SndClick);
      ++i;
      leftState = 0;
      stepLock = ClockPlus(NowMs, 400);
      stepped = true;
    }
    if (rightState == 1 && (!stepped || ClockBefore(stepLock, NowMs))) {
      PlaySfx(SndClick);
      --i;
      rightState = 0;
      stepLock = ClockPlus(NowMs, 400);
      stepped = true;
    }

    DrawIfAny(mirror, 144, 525);
    DrawIfAny(SelectedMotive, 144, 13);
    DrawIfAny(ButtonRMirror, 670, 550);
    DrawIfAny(ButtonLMirror, 10, 550);

    // Caption with its faint reflection below.
    const std::string caption = "Auswahl: " + std::to_string(i + 1) + "/" + std::to_string(n);
    SetImageFont(FontBig);
    const int captionX = 400 - TextWidth(caption) / 2;
    SetScale(1, -0.8f);
    SetAlpha(0.2);
    DrawText(caption, static_cast<float>(captionX), 580);
    SetScale(1, 1);
    SetAlpha(1);
    DrawText(caption, static_cast<float>(captionX), 535);

    DrawIfAny(ButtonRImg, 670, 450);
    DrawIfAny(ButtonLImg, 10, 450);

    // The slider; the knob moves only at every second N.
    const int k = (PiecesX / 2) * 512 / 20 + 144;
    SetColor(25, 25, 25);
    SetAlpha(0.5);
    DrawRect(149, 487, 502, 19);
    SetAlpha(1);
    SetColor(125, 125, 125);
    DrawRect(static_cast<float>(k - 5), 487, 60, 19);
    SetColor(255, 255, 255);
    SetScale(0.5f, 0.5f);
    DrawIfAny(ButtonRImg, static_cast<float>(k + 45), 485);
    DrawIfAny(ButtonLImg, static_cast<float>(k - 55), 485);
    SetScale(1, 1);
    SetImageFont(FontSmall);
    const std::string label = std::to_string(PiecesX * PiecesY);
    DrawText(label, static_cast<float>((k + 25) - TextWidth(label) / 2.0), 485);
    SetImageFont(FontBig);

    if (rightState == 2) Highlight(ButtonRImg, 670, 450);
    if (leftState == 2) Highlight(ButtonLImg, 10, 450);

    if (MX > 144 && MX < 656 && MY > 13 && MY < 475) {
      Highlight(SelectedMotive, 144, 13);
      if (MHit == 1 && canConfirm) {
        confirmed = 1;
        PlaySfx(SndClick);
        MHit = 0;
      }
    }

    if (MouseDown(1) && MX > 144 && MX < 656 && MY > 475 && MY < 525) {
      PiecesX = (MX - 144) / 15;
      if (PiecesX < 4) PiecesX = 4;
      if (PiecesX > 32) PiecesX = 32;
      PiecesY = PiecesX;
    }

    // Space leaves in the middle of the frame, which is never presented.
    if (KeyHit(KEY_SPACE)) break;

    MouseBoard(1);
    CountFPS();
    Present();
    WaitTimer(FrameTimer);

    Clear();

    if (KeyHit(KEY_ESCAPE)) break;
    if (CloseRequested()) break;
    if (confirmed == 1) break;
  }

  SetScale(1, 1);
  if (confirmed == 0) {
    TitleMenu();
    return;
  }
  BuildBoard();
}

void BuildBoard() {
  // CutPieces draws the picture on the back buffer to cut it.
  Clear();
  PieceSize = static_cast<uint16_t>(512 / PiecesX);
  PieceGap = PiecesX > 27 ? 2 : 3;
  PieceImg = Grid2D<TImage>(PiecesX, PiecesY);
  SolutionID = Grid2D<int32_t>(PiecesX, PiecesY);
  CurrentID = Grid2D<int32_t>(PiecesX, PiecesY);
  OriginalImg = Grid2D<TImage>(PiecesX, PiecesY);
  CutPieces();
  PieceCount = static_cast<uint16_t>(PiecesX * PiecesY);
}
