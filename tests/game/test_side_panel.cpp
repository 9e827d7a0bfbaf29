// The play screen's side buttons and the quit dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board.h"
#include "game/frame.h"
#include "game/motives.h"
#include "game/select.h"
#include "game/side_panel.h"
#include "game/startup.h"
#include "screen_fixture.h"

namespace screens {
namespace {

Rgb LitPlate(double a) { return {Light(kPlate.r, kPlate.r, a), Light(kPlate.g, kPlate.g, a), Light(kPlate.b, kPlate.b, a)}; }

enum Button { kNoButton = 0, kSolve, kNewPicture, kQuit };

// Which side button is drawn brightened; probes above the labels.
std::vector<Button> LitButtons(const std::function<uint32_t(int, int)>& px) {
  std::vector<Button> lit;
  const std::pair<Button, int> probes[] = {{kSolve, 255}, {kNewPicture, 365}, {kQuit, 505}};
  for (const auto& [button, y] : probes) {
    EXPECT_TRUE(Near(px(620, y), kPlate, 0) || Near(px(620, y), LitPlate(0.2), 0)) << "plate " << button;
    if (Near(px(620, y), LitPlate(0.2), 0)) lit.push_back(button);
  }
  return lit;
}
std::vector<Button> LitButtonsNow() { return LitButtons([](int x, int y) { return BackBufferPixel(x, y); }); }

// Which answer plate of the dialog is brightened (0 none, 1 to 3).
int LitAnswer(const hl::Frame& f) {
  int lit = 0;
  for (int i = 0; i < 3; ++i) {
    const uint32_t px = f.Pixel(110 + 210 * i, 305);
    if (Near(px, LitPlate(0.3), 0)) {
      EXPECT_EQ(lit, 0) << "two plates lit";
      lit = i + 1;
    } else {
      EXPECT_TRUE(Near(px, kPlate, 0)) << "plate " << i + 1;
    }
  }
  return lit;
}

// Horizontal extent of the black label pixels on the solve plate.
std::pair<int, int> SolveLabelExtent() {
  int minX = 800, maxX = -1;
  for (int y = 280; y < 320; ++y)
    for (int x = 596; x < 795; ++x)
      if (R(BackBufferPixel(x, y)) < 60) minX = std::min(minX, x), maxX = std::max(maxX, x);
  return {minX, maxX};
}
std::pair<int, int> SolveLabelExtent(const hl::Frame& f) {
  int minX = 800, maxX = -1;
  for (int y = 280; y < 320; ++y)
    for (int x = 596; x < 795; ++x)
      if (R(f.Pixel(x, y)) < 60) minX = std::min(minX, x), maxX = std::max(maxX, x);
  return {minX, maxX};
}
// Whether the extent is that of the text centred on x 695.
bool ShowsLabel(std::pair<int, int> extent, const std::string& text) {
  const int w = TextWidth(text);
  const int left = 695 - w / 2;
  return std::abs(extent.first - left) <= 4 && std::abs(extent.second - (left + w)) <= 4;
}

// Black labels with their left edges at centre - floor(width / 2).
void DrawLabels(const std::vector<std::pair<std::string, std::pair<int, int>>>& labels) {
  SetColor(0, 0, 0);
  for (const auto& [text, at] : labels)
    DrawText(text, static_cast<float>(at.first - TextWidth(text) / 2), static_cast<float>(at.second));
  SetColor(255, 255, 255);
}

// The whole back buffer, and where a presented frame first differs from it.
std::vector<uint32_t> BackBuffer() {
  std::vector<uint32_t> px;
  px.reserve(800 * 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) px.push_back(BackBufferPixel(x, y));
  return px;
}
::testing::AssertionResult SamePixels(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& expected) {
  for (size_t i = 0; i < expected.size(); ++i)
    if (shown[i] != expected[i])
      return ::testing::AssertionFailure() << "pixel " << i % 800 << "," << i / 800 << " is " << std::hex << shown[i]
                                           << ", expected " << expected[i];
  return ::testing::AssertionSuccess();
}

class SidePanelTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    MakeCatalogue(2);
  }
  // A shuffled 4x4 board of picture 0, as the selection and NewRound leave it.
  static void StartRound(int n = 4) {
    SelectedMotive = MotiveList->front()->Motiv;
    PiecesX = PiecesY = n;
    BuildBoard();
    NewRound();
  }
  static void PlayFrames(int n) {
    for (int i = 0; i < n; ++i)
      if (PlayFrame()) EndProgram();
  }
  // One side panel pass over a cleared buffer with the given frame input.
  static void PanelWith(int x, int y, uint8_t hits) {
    MX = x;
    MY = y;
    MHit = hits;
    Clear();
    SidePanel();
  }
};

TEST_F(SidePanelTest, HotZonesAreNotThePlates) {
  struct Case {
    int x, y;
    Button button;
  };
  const Case cases[] = {
      {597, 300, kNoButton}, {599, 250, kNoButton}, {600, 250, kSolve},      {799, 350, kSolve},
      {800, 300, kNoButton}, {700, 249, kNoButton}, {700, 351, kNoButton},   {700, 355, kNoButton},
      {700, 359, kNoButton}, {700, 360, kNewPicture}, {700, 460, kNewPicture}, {700, 461, kNoButton},
      {700, 480, kNoButton}, {700, 499, kNoButton}, {700, 500, kQuit},       {700, 600, kQuit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    PanelWith(c.x, c.y, 0);
    const auto lit = LitButtonsNow();
    if (c.button == kNoButton) {
      EXPECT_TRUE(lit.empty());
      // A click there is left to the board mouse.
      PanelWith(c.x, c.y, 1);
      EXPECT_EQ(MHit, 1);
      EXPECT_EQ(GameState, 0);
    } else {
      EXPECT_EQ(lit, std::vector<Button>{c.button});
    }
  }
  EXPECT_EQ(hl::Sounds().size(), 0u);
  EXPECT_EQ(GetAlpha8(), 255);
  EXPECT_EQ(GetBlend(), ALPHABLEND);
  EXPECT_EQ(GetColor(), (Rgb{255, 255, 255}));
}

// The three plates with their labels centred on x 695, each state's label
// on the solve plate; the pointer lies between two buttons.
TEST_F(SidePanelTest, LabelsStandCentredOnThePlates) {
  const std::pair<uint8_t, const char*> cases[] = {
      {0, "Auflösen"}, {1, "Neu mischen"}, {2, "Neu mischen"}, {3, nullptr}, {4, nullptr}};
  for (const auto& [state, solveLabel] : cases) {
    SCOPED_TRACE(int{state});
    Clear();
    for (int top : {250, 360, 500}) DrawImage(ButtonImg, 595, static_cast<float>(top));
    if (solveLabel) DrawLabels({{solveLabel, {695, 280}}});
    DrawLabels({{"Neues Motiv", {695, 390}}, {"Beenden", {695, 530}}});
    const std::vector<uint32_t> expected = BackBuffer();
    GameState = state;
    PanelWith(700, 355, 0);
    EXPECT_TRUE(SamePixels(BackBuffer(), expected));
  }
}

TEST_F(SidePanelTest, TwoClicksInOneFrameAreTakenByNoButton) {
  StartRound();
  const int sounds = static_cast<int>(hl::Sounds().size());
  for (const auto& [x, y] : {std::pair{700, 300}, {700, 400}, {700, 550}}) {
    PanelWith(x, y, 2);
    EXPECT_EQ(MHit, 2);
    EXPECT_EQ(LitButtonsNow().size(), 1u);
  }
  EXPECT_EQ(GameState, 0);
  EXPECT_EQ(static_cast<int>(hl::Sounds().size()), sounds);
  EXPECT_EQ(hl::PresentCount(), 0) << "no selection, no dialog";
}

TEST_F(SidePanelTest, SolveThenReshuffleThroughTheBoardDrawing) {
  StartRound();
  hl::SetFramesKept(10);
  ClickAfterFrame(0, 700, 300);  // "Auflösen" in frame 1
  MoveAfterFrame(1, 700, 420);
  ClickAfterFrame(4, 700, 300);  // "Neu mischen" in frame 5
  MoveAfterFrame(5, 700, 420);
  const int base = static_cast<int>(hl::Sounds().size());
  EXPECT_EQ(RunUntilExit([] { PlayFrames(7); }), -2);
  std::vector<std::string> names;
  std::vector<int> frames;
  for (size_t i = base; i < hl::Sounds().size(); ++i) {
    names.push_back(hl::Sounds()[i].source);
    frames.push_back(hl::Sounds()[i].frame);
  }
  const std::vector<std::string> expected = {"incbin::Sounds\\Mouse_click.ogg", "incbin::Sounds\\Bell small jingle.ogg",
                                             "incbin::Sounds\\Mouse_click.ogg", "incbin::Sounds\\papper taidying.ogg"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(frames, (std::vector<int>{1, 1, 5, 6}));
  SetImageFont(FontBig);
  EXPECT_TRUE(ShowsLabel(SolveLabelExtent(FrameAt(0)), "Auflösen"));
  EXPECT_TRUE(ShowsLabel(SolveLabelExtent(FrameAt(1)), "Auflösen")) << "drawn before the click";
  EXPECT_EQ(SolveLabelExtent(FrameAt(2)).second, -1) << "no label while the solve is pending";
  EXPECT_TRUE(ShowsLabel(SolveLabelExtent(FrameAt(3)), "Neu mischen"));
  EXPECT_TRUE(ShowsLabel(SolveLabelExtent(FrameAt(5)), "Neu mischen"));
  EXPECT_TRUE(ShowsLabel(SolveLabelExtent(FrameAt(6)), "Auflösen")) << "reshuffled in this frame";
  EXPECT_EQ(GameState, 0);
}

TEST_F(SidePanelTest, SolveClickWithoutLabelOnlyDropsThePiece) {
  StartRound();
  GameState = 3;
  Picked = 1;
  PickID = 5;
  PickX = 1;
  PickY = 1;
  const int base = static_cast<int>(hl::Sounds().size());
  PanelWith(700, 300, 1);
  EXPECT_EQ(SolveLabelExtent().second, -1);
  EXPECT_EQ(MHit, 0);
  EXPECT_EQ(GameState, 3);
  EXPECT_EQ(Picked, 0);
  EXPECT_EQ(PickID, -1);
  EXPECT_EQ(PickX, 0);
  EXPECT_EQ(PickY, 0);
  ASSERT_EQ(static_cast<int>(hl::Sounds().size()), base + 1);
  EXPECT_EQ(hl::Sounds().back().source, "incbin::Sounds\\Mouse_click.ogg");
}

TEST_F(SidePanelTest, NewPictureDropsTheHeldPieceAndShufflesOnReturn) {
  StartRound();
  Picked = 1;
  PickX = 1;
  PickY = 2;
  PickID = CurrentID(1, 2);
  PickImg = PieceImg(1, 2);
  bool droppedBeforeSelection = false;
  hl::SetFrameHook([&](int index) {
    if (index == 2) droppedBeforeSelection = Picked == 0 && PickID == -1 && PickX == 0 && PickY == 0;
  });
  ClickAfterFrame(1, 700, 400);       // "Neues Motiv" in play frame 2; presents 2.. are the selection's
  MoveAfterFrame(2, 144 + 8 * 15, 500);  // N = 8
  hl::AtFrame(2, hl::ButtonDownEv());
  hl::AtFrame(3, hl::ButtonUpEv());
  MoveAfterFrame(3, 100, 300);        // a board cell, in no zone of the selection
  PressAfterFrame(3, KEY_ENTER);
  hl::AtFrame(3, hl::ButtonDownEv());  // a click that the board must not take
  hl::AtFrame(3, hl::ButtonUpEv());
  const int shuffles = CountSounds("papper taidying.ogg");
  EXPECT_EQ(RunUntilExit([] { PlayFrames(4); }), -2);
  EXPECT_TRUE(droppedBeforeSelection);
  EXPECT_EQ(CountSounds("papper taidying.ogg") - shuffles, 1);
  EXPECT_EQ(PieceImg.Columns(), 8);
  EXPECT_EQ(Picked, 0) << "the confirming frame's click reached no piece";
  EXPECT_EQ(GameState, 0);
}

TEST_F(SidePanelTest, NewPictureLeftWithoutChoiceShufflesTwice) {
  StartRound();
  ClickAfterFrame(1, 700, 400);  // the selection's first frame is present 2
  MoveAfterFrame(2, 790, 590);
  PressAfterFrame(2, KEY_SPACE);    // unpresented; the nested menu's first frame is present 3
  ClickAfterFrame(3, 400, 150);     // "Spiel starten": a nested selection from present 4
  MoveAfterFrame(4, 790, 590);
  PressAfterFrame(4, KEY_ENTER);
  const int shuffles = CountSounds("papper taidying.ogg");
  EXPECT_EQ(RunUntilExit([] { PlayFrames(4); }), -2);
  EXPECT_EQ(CountSounds("papper taidying.ogg") - shuffles, 2);
  EXPECT_EQ(PieceImg.Columns(), PiecesX);
}

TEST_F(SidePanelTest, QuitThenNeeWeiterKeepsTheTargetGlow) {
  StartRound();
  Difficulty = 2;  // the target glows in every frame
  // Hold the piece that belongs in cell (2, 1), wherever it lies now.
  int px = 0, py = 0;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y)
      if (CurrentID(x, y) == SolutionID(2, 1)) px = x, py = y;
  Picked = 1;
  PickX = px;
  PickY = py;
  PickID = CurrentID(px, py);
  PickImg = PieceImg(px, py);
  hl::SetFramesKept(12);
  ClickAfterFrame(0, 700, 550);   // "Beenden" in play frame 1: dialog frames are presents 1..
  MoveAfterFrame(1, 410, 350);    // sampled in dialog frame 1, lit in 2
  ClickAfterFrame(2, 410, 350);   // sampled in dialog frame 2, acts in 3
  MoveAfterFrame(5, 700, 420);    // off the board for the last frames
  EXPECT_EQ(RunUntilExit([] { PlayFrames(4); }), -2);
  EXPECT_EQ(Picked, 0);
  EXPECT_EQ(PickID, SolutionID(2, 1));
  EXPECT_EQ(PickX, px);
  EXPECT_EQ(PickY, py);
  // Presents: 0 play, 1..4 dialog, 5 the rest of play frame 1, 6 and 7 play.
  EXPECT_EQ(hl::PresentCount(), 8);
  EXPECT_EQ(LitAnswer(FrameAt(1)), 0);
  EXPECT_EQ(LitAnswer(FrameAt(2)), 0);
  EXPECT_EQ(LitAnswer(FrameAt(3)), 2);
  EXPECT_EQ(LitAnswer(FrameAt(4)), 2);
  // The target cell glows green over the picture's red; another cell does not.
  const hl::Frame& play = FrameAt(7);
  const auto centre = [&](int x, int y) {
    return play.Pixel(static_cast<int>(CellLeft(x)) + 64, static_cast<int>(CellTop(y)) + 64);
  };
  EXPECT_GT(G(centre(2, 1)), G(centre(0, 3)) + 30);
}

TEST_F(SidePanelTest, DialogActsOneFrameLateAndNotOnTheFirst) {
  // The click on "Beenden" is the play frame's; as its sound starts the
  // pointer is already on the first plate, so the dialog's first sample
  // holds it, and only its second frame lights the plate.
  MidFrameBackend midFrame(backend::Current());
  backend::SetBackend(&midFrame);
  StartRound();
  midFrame.onNextSound.clear();
  hl::SetFramesKept(10);
  MX = 700;
  MY = 550;
  MHit = 1;
  midFrame.onNextSound = {hl::MoveEv(200, 350)};
  MoveAfterFrame(1, 305, 350);   // between the first two plates
  ClickAfterFrame(2, 305, 350);  // a click outside the plates
  ClickAfterFrame(3, 200, 401);  // one row below the first plate
  ClickAfterFrame(4, 410, 350);  // two clicks in one frame on "Nee, weiter!"
  ClickAfterFrame(4, 410, 350);
  ClickAfterFrame(6, 410, 400);  // the plate's lowest hot row
  EXPECT_EQ(RunUntilExit([] { SidePanel(); }), -2);
  backend::SetBackend(&midFrame.inner);
  // Frame k shows the input that frame k - 1 sampled.
  const std::vector<int> lit = {0, 1, 1, 0, 0, 0, 2, 2, 2};
  ASSERT_EQ(hl::PresentCount(), 9);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(LitAnswer(FrameAt(k)), lit[k]) << "dialog frame " << k;
  EXPECT_EQ(hl::Sounds().back().frame, 8);
  EXPECT_EQ(CountSounds("Mouse_click.ogg"), 2) << "Beenden and Nee, weiter!";
  // The dialog draws no board: the plates on the cleared background.
  EXPECT_EQ(FrameAt(3).Pixel(50, 50), kBackground);
  EXPECT_EQ(FrameAt(3).Pixel(700, 100), kBackground);
}

// A dialog frame: the cleared window, the three plates, their labels at
// y 330 centred on the plates, and the cursor.
TEST_F(SidePanelTest, DialogFrameShowsThePlatesAndTheirLabels) {
  StartRound();
  ClickAfterFrame(0, 700, 550);  // "Beenden" in play frame 1: the dialog from present 1
  MoveAfterFrame(1, 330, 450);    // below the plates
  PressAfterFrame(2, KEY_ESCAPE);
  EXPECT_EQ(RunUntilExit([] { PlayFrames(2); }), -2);
  Clear();
  for (int x : {100, 310, 520}) DrawImage(ButtonImg, static_cast<float>(x), 300);
  DrawLabels({{"Ja, aufhören!", {200, 330}}, {"Nee, weiter!", {410, 330}}, {"Ab ins Menue...", {620, 330}}});
  DrawImage(CursorImg, 330, 450);
  EXPECT_TRUE(SamePixels(FrameAt(2).pixels, BackBuffer()));
}

// The dialog never waits for the frame timer: its frames follow each other
// as fast as they are presented.
TEST_F(SidePanelTest, TheDialogRunsUnpaced) {
  StartRound();
  hl::SetFramesKept(40);
  ClickAfterFrame(0, 700, 550);  // dialog frames are presents 1 to 30
  PressAfterFrame(30, KEY_ESCAPE);
  std::vector<int> waits;
  hl::SetFrameHook([&](int) { waits.push_back(hl::WaitCount()); });
  hl::SetMsPerPresent(1);
  EXPECT_EQ(RunUntilExit([] { PlayFrames(2); }), -2);
  ASSERT_EQ(hl::PresentCount(), 32) << "the rest of play frame 1 is present 31";
  for (int k = 2; k <= 31; ++k) {
    EXPECT_EQ(FrameAt(k).time - FrameAt(k - 1).time, 1) << k;
    EXPECT_EQ(waits[k], waits[1]) << k;
  }
  EXPECT_EQ(NowMs, FrameAt(30).time) << "the clock runs on with every dialog frame";
}

TEST_F(SidePanelTest, JaAufhoerenPresentsItsFrameAndEnds) {
  StartRound();
  hl::SetFramesKept(4);
  ClickAfterFrame(0, 700, 550);
  ClickAfterFrame(1, 200, 350);  // sampled in dialog frame 1, acts in 2
  EXPECT_EQ(RunUntilExit([] { PlayFrames(5); }), 0);
  EXPECT_EQ(hl::PresentCount(), 4) << "play frame, then dialog frames 1 to 3";
  EXPECT_EQ(LitAnswer(hl::LastFrame()), 1);
  EXPECT_EQ(hl::Sounds().back().source, "incbin::Sounds\\Mouse_click.ogg");
  EXPECT_EQ(hl::Sounds().back().frame, 3);
}

TEST_F(SidePanelTest, EscOrCloseInTheDialogReturnToTheGame) {
  const std::vector<backend::Event> esc = {hl::KeyDownEv(KEY_ESCAPE), hl::KeyUpEv(KEY_ESCAPE)};
  for (const auto& input : {esc, {hl::CloseEv()}}) {
    NewCase(4);
    StartRound();
    ClickAfterFrame(0, 700, 550);
    for (const auto& e : input) hl::AtFrame(2, e);  // the dialog ends after its second frame
    PressAfterFrame(6, KEY_ESCAPE);                  // a later Esc in the play screen ends it
    EXPECT_EQ(RunUntilExit([] { PlayLoop(); }), 0);
    EXPECT_EQ(hl::PresentCount(), 7);
    // Present 3 finishes play frame 1; 4 to 6 are play frames again.
    EXPECT_TRUE(Near(FrameAt(4).Pixel(620, 255), kPlate, 0));
    EXPECT_EQ(FrameAt(4).Pixel(592, 100), 0x646464u) << "the panel";
  }
}

TEST_F(SidePanelTest, AbInsMenueThenSpielStartenShowsOneMoreDialogFrame) {
  StartRound();
  hl::SetFramesKept(12);
  ClickAfterFrame(0, 700, 550);  // dialog from present 1
  ClickAfterFrame(1, 620, 350);  // "Ab ins Menue..." acts in dialog frame 2: the menu from present 3
  ClickAfterFrame(3, 400, 150);  // "Spiel starten": the selection from present 4
  MoveAfterFrame(4, 790, 590);
  PressAfterFrame(4, KEY_ENTER);  // confirmed in present 5
  const int shuffles = CountSounds("papper taidying.ogg");
  EXPECT_EQ(RunUntilExit([] { PlayFrames(3); }), -2);
  // 6: the rest of the dialog frame; 7: the rest of play frame 1; 8: play.
  EXPECT_EQ(hl::PresentCount(), 9);
  const hl::Frame& rest = FrameAt(6);
  EXPECT_EQ(rest.Pixel(110, 305), kBackground) << "the first two plates are gone";
  EXPECT_EQ(rest.Pixel(320, 305), kBackground);
  EXPECT_TRUE(Near(rest.Pixel(530, 305), {Light(50, kPlate.r, 0.3), Light(50, kPlate.g, 0.3), Light(50, kPlate.b, 0.3)}, 0))
      << "only the third plate's brightening";
  int black = 0;
  for (int y = 330; y < 365; ++y)
    for (int x = 100; x < 300; ++x) black += R(rest.Pixel(x, y)) < 40;
  EXPECT_GT(black, 50) << "the labels are drawn";
  EXPECT_EQ(CountSounds("papper taidying.ogg") - shuffles, 1);
  EXPECT_EQ(PieceImg.Columns(), PiecesX);
  EXPECT_TRUE(Near(FrameAt(8).Pixel(620, 255), kPlate, 0)) << "the game goes on";
  EXPECT_EQ(FrameAt(8).Pixel(592, 100), 0x646464u);
}

TEST_F(SidePanelTest, AbInsMenueThenRausHierEndsFromTheMenu) {
  StartRound();
  ClickAfterFrame(0, 700, 550);
  ClickAfterFrame(1, 620, 350);
  ClickAfterFrame(3, 400, 450);  // "Raus hier" in the menu's second frame
  EXPECT_EQ(RunUntilExit([] { PlayFrames(3); }), 0);
  EXPECT_EQ(hl::PresentCount(), 4);
}

}  // namespace
}  // namespace screens
