#include "game/title.h"

#include <array>
#include <string>

#include "game/board.h"
#include "game/board_mouse.h"
#include "game/frame.h"
#include "game/select.h"
#include "game/startup.h"

using namespace platform;

namespace {

constexpr int kCreditRows = 8;
using CreditTable = std::array<std::array<std::string, 3>, kCreditRows>;

// The display font is chosen when the program is built: the credit names the
// family the embedded font gives itself and the Debian package it came from
// (its file name when it came from none).
std::string FontName() {
  const std::string family = FontFamily(FontSmall);
  return family.empty() ? TESSARO_DISPLAY_FONT_FILE : family;
}
std::string FontSource() {
  const std::string package = TESSARO_DISPLAY_FONT_PACKAGE;
  return package.empty() ? std::string("Datei: ") + TESSARO_DISPLAY_FONT_FILE : "Debian: " + package;
}

// Role heading, then two entries; row 0 stays empty and scrolls unseen.
// Entries are kept short: the columns spread apart only as a row moves down.
CreditTable MakeCredits() {
  CreditTable c;
  c[1] = {"Programmierung und Motive:", "Team", "Tessaro-Team"};
  c[2] = {"Grafik, Designberatung und Betatest:", "Team", "Tessaro"};
  c[3] = {"Test und Verschönerungstipps:", "Tests", "Tessaro-Team"};
  c[4] = {"Die Image-Spiegelfunktion", "Team", "Tessaro-Team"};
  c[5] = {"Tipps und Hinweise:", "siehe README.md", "TAB: Hilfestufe"};
  c[6] = {"Font:", FontName(), FontSource()};
  c[7] = {"Sounds:", "eigene Klänge und Bilder", "tools/gen_assets"};
  return c;
}

bool InStartZone() { return MX >= 300 && MX < 500 && MY >= 100 && MY <= 200; }
bool InQuitZone() { return MX >= 300 && MX < 500 && MY >= 400 && MY <= 500; }

void HighlightPlate(float x, float y) {
  SetAlpha(0.3);
  SetBlend(LIGHTBLEND);
  DrawImage(ButtonImg, x, y);
  SetBlend(ALPHABLEND);
  SetAlpha(1);
}

void CentredLabel(const std::string& text, float y) {
  DrawText(text, static_cast<float>(400 - TextWidth(text) / 2), y);
}

}  // namespace

void TitleMenu() {
  const CreditTable credits = MakeCredits();
  // Row positions in single precision: the wrap points depend on it.
  std::array<float, kCreditRows> pos;
  for (int i = 0; i < kCreditRows; ++i) pos[i] = -50.0f * static_cast<float>(i);

  MHit = 0;
  DropPick();

  for (;;) {
    Clear();
    SetImageFont(FontSmall);

    for (int i = 0; i < kCreditRows; ++i) {
      const float p = pos[i];
      const auto& row = credits[i];
      const int w1 = TextWidth(row[1]);
      const int w2 = TextWidth(row[2]);
      const float x0 = 130.0f - p / 4.0f;
      const float x1 = static_cast<float>(800 - w1 - w2 - 150) + p / 8.0f;
      const float x2 = static_cast<float>(800 - w2 - 120) + p / 4.0f;

      // Rows above the top edge have a negative alpha and stay unseen.
      SetAlpha(p / 1000.0f * 2.0f);
      DrawText(row[0], x0, p);
      DrawText(row[1], x1, p);
      DrawText(row[2], x2, p);

      // The mirror image, upside down about its top line at 730 - p.
      SetAlpha(p / 1000.0f);
      SetScale(1, -1);
      const float ym = 730.0f - p;
      DrawText(row[0], x0, ym);
      DrawText(row[1], x1, ym);
      DrawText(row[2], x2, ym);
      SetScale(1, 1);

      float next = p + 0.7f;
      if (next > 350.0f) next = -20.0f;
      pos[i] = next;
    }

    SetImageFont(FontBig);
    SetAlpha(1);

    ReadInput();

    DrawImage(ButtonImg, 300, 100);
    DrawImage(ButtonImg, 300, 400);

    if (InStartZone()) {
      if (MHit == 1) {
        // Left unfinished: the selection draws over this frame.
        PlaySfx(SndClick);
        PictureSelect();
        NewRound();
        return;
      }
      HighlightPlate(300, 100);
    } else if (InQuitZone()) {
      if (MHit == 1) {
        PlaySfx(SndClick);
        EndProgram();
      }
      HighlightPlate(300, 400);
    }

    SetColor(0, 0, 0);
    CentredLabel("Spiel starten", 130);
    CentredLabel("Raus hier", 430);
    SetColor(255, 255, 255);

    MouseBoard(1);
    CountFPS();
    Present();
    WaitTimer(FrameTimer);

    if (KeyHit(KEY_ESCAPE) || CloseRequested()) EndProgram();
  }
}
