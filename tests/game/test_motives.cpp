// The picture-file rule and the catalogue pass over a fixture folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "game/motives.h"
#include "picture_fixtures.h"
#include "tests/support/start_values.h"

namespace {

using namespace fixtures;
namespace pf = platform;

using PictureFileRule = support::StartValuesTest;

// Only the ending counts, whatever its case. "myjpeg" passes without a dot because its last four
// characters are "jpeg", while "png" and "jpg" are too short to hold the dot that a three-letter
// extension needs. A trailing space or a second extension shifts the ending and the name is
// refused.
TEST_F(PictureFileRule, AcceptsByTheLastFourCharacters) {
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {
      {"Alps.JPG", true},    {"sea.jpeg", true},    {"Tower.Png", true},  {".png", true},
      {"myjpeg", true},      {"Puzzle.png", true},  {"a.jpg", true},      {"x.JPEG", true},
      {"\xc3\x84pfel.png", true},  // umlauts before the extension change nothing
      {"x.gif", false},      {"x.bmp", false},      {"x.tga", false},     {"x.jpe", false},
      {"abc", false},        {"Puzzle", false},     {"png", false},       {"jpg", false},
      {"", false},           {"x.png ", false},     {"x.pn", false},      {"x.png.txt", false},
      {"x.\xc3\xa4png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPictureFile(c.name), c.accepted) << '"' << c.name << '"';
}

// The records' file names in catalogue order.
std::vector<std::string> CatalogueNames() {
  // MotiveList is dereferenced unchecked, so BuildCatalogue must have run before this is called.
  std::vector<std::string> names;
  for (const auto& record : *MotiveList) names.push_back(record->Filename);
  return names;
}

using Catalogue = support::StartValuesTest;

TEST_F(Catalogue, OneRecordPerReadablePictureInListingOrder) {
  TempDir dir;
  OpenGameWindow();
  fs::create_directory("Motives");
  // Name to width and height of the files that must end up as records. The heights lie on both
  // sides of 100, where the size of the reflection changes.
  const std::map<std::string, std::pair<int, int>> pictures = {
      {"b.png", {64, 40}}, {"c.JPG", {30, 120}}, {"d.jpeg", {512, 512}}, {"e.png", {50, 60}}, {"f.Jpg", {7, 9}}};
  WritePng("Motives/b.png", 64, 40, Pattern);
  WriteJpeg("Motives/c.JPG", 30, 120, Pattern);
  WriteJpeg("Motives/d.jpeg", 512, 512, Pattern);
  WriteJpeg("Motives/e.png", 50, 60, Pattern);  // JPEG data under a PNG name
  WriteJpeg("Motives/f.Jpg", 7, 9, Pattern, 1);  // grey
  // Names the rule refuses, and accepted names that no loader reads.
  WriteBytes("Motives/notes.txt", {'h', 'i'});
  WriteJpeg("Motives/Puzzle", 20, 20, Pattern);
  WriteJpeg("Motives/x.gif", 20, 20, Pattern);
  // From here on the names pass the rule but loading must fail: junk bytes, an empty file and a
  // directory. None of them may leave a record behind.
  WriteBytes("Motives/broken.jpg", std::vector<uint8_t>(300, 0x5a));
  WriteBytes("Motives/empty.jpeg", {});
  fs::create_directory("Motives/folder.png");

  // The order of a directory listing is not fixed, so the expected order is taken from ReadDir
  // itself. Iterating the map would give alphabetical order instead.
  const std::vector<std::string> listing = pf::ReadDir("Motives/");
  std::vector<std::string> expected;
  for (const auto& name : listing) {
    if (pictures.count(name)) expected.push_back(name);
  }
  // Without this a fixture file absent from the listing would quietly shrink the expectation.
  ASSERT_EQ(expected.size(), pictures.size());

  BuildCatalogue();

  ASSERT_NE(MotiveList, nullptr);
  EXPECT_EQ(MotiveCount, pictures.size());
  EXPECT_EQ(CatalogueNames(), expected);
  // IDs count up from 0 without gaps, so a file that fails to load must not use up a number.
  uint16_t position = 0;
  for (const auto& record : *MotiveList) {
    SCOPED_TRACE(record->Filename);
    EXPECT_EQ(record->ID, position++);
    const auto [w, h] = pictures.at(record->Filename);
    ASSERT_NE(record->Motiv, nullptr);
    ASSERT_NE(record->Mirror, nullptr);
    EXPECT_EQ(pf::ImageWidth(record->Motiv), w);
    EXPECT_EQ(pf::ImageHeight(record->Motiv), h);
    EXPECT_EQ(record->Motivwidth, static_cast<float>(w));
    EXPECT_EQ(record->Motivheight, static_cast<float>(h));
    EXPECT_EQ(pf::ImageWidth(record->Mirror), w);
    // Integer division: 120 rows give 17 and 512 give 73, while heights of 40, 60 and 9 are kept
    // whole.
    EXPECT_EQ(pf::ImageHeight(record->Mirror), h > 100 ? h / 7 : h);
    // Loaded masked only, not filtered.
    EXPECT_TRUE(record->Motiv->flags & pf::MASKEDIMAGE);
    EXPECT_FALSE(record->Motiv->flags & pf::FILTEREDIMAGE);
    EXPECT_EQ(record->link, nullptr);
  }
  // After the pass the global Motive still points at the last record added.
  EXPECT_EQ(Motive, MotiveList->back());
}

// The expected factors equal 512 divided by the picture's size: 256 x 128 gives 2 and 4, 512 x 512
// gives 1 and 1.
TEST_F(Catalogue, FieldsAndFactors) {
  TempDir dir;
  OpenGameWindow();
  fs::create_directory("Motives");
  WriteJpeg("Motives/square.jpg", 512, 512, Pattern);
  WritePng("Motives/flat.png", 256, 128, Pattern);

  BuildCatalogue();

  ASSERT_EQ(MotiveCount, 2);
  // Looked up by name, since the listing decides which of the two records comes first.
  std::map<std::string, TMotivesRef> byName;
  for (const auto& record : *MotiveList) byName[record->Filename] = record;
  const TMotivesRef square = byName.at("square.jpg");
  EXPECT_EQ(square->Motivwidth, 512.0f);
  EXPECT_EQ(square->Motivheight, 512.0f);
  EXPECT_EQ(square->widthfaktor, 1.0f);
  EXPECT_EQ(square->heightfaktor, 1.0f);
  EXPECT_EQ(pf::ImageWidth(square->Mirror), 512);
  EXPECT_EQ(pf::ImageHeight(square->Mirror), 73);
  const TMotivesRef flat = byName.at("flat.png");
  EXPECT_EQ(flat->widthfaktor, 2.0f);
  EXPECT_EQ(flat->heightfaktor, 4.0f);
  // The reflection shows the picture's own bottom row first.
  const pf::TPixmap picture = pf::LockImage(square->Motiv);
  const pf::TPixmap mirror = pf::LockImage(square->Mirror);
  for (int x : {0, 100, 511}) {
    // The picture's own alpha is masked off and replaced by the fade. Row 0 has 80; the last row,
    // 72, comes from picture row 511 - 72 = 439 and has 80 * 1 / 73, truncated to 1.
    EXPECT_EQ(pf::ReadPixel(mirror, x, 0), (pf::ReadPixel(picture, x, 511) & 0xFFFFFFu) | 80u << 24);
    EXPECT_EQ(pf::ReadPixel(mirror, x, 72), (pf::ReadPixel(picture, x, 439) & 0xFFFFFFu) | 1u << 24);
  }
}

TEST_F(Catalogue, RestoresTheDirectoryAndLeavesTheBackBufferCleared) {
  TempDir dir;
  OpenGameWindow();
  fs::create_directory("Motives");
  WriteJpeg("Motives/one.jpg", 512, 512, Pattern);
  WritePng("Motives/two.png", 90, 80, Pattern);
  const std::string before = pf::CurrentDir();
  // The whole buffer is painted beforehand; on an untouched one the final check could pass without
  // any clearing.
  pf::SetBlend(pf::SOLIDBLEND);
  pf::DrawRect(0, 0, 800, 600);
  pf::SetBlend(pf::MASKBLEND);

  BuildCatalogue();

  EXPECT_EQ(MotiveCount, 2);
  EXPECT_EQ(pf::CurrentDir(), before);
  const uint32_t* buffer = pf::BackBuffer();
  EXPECT_TRUE(std::all_of(buffer, buffer + 800 * 600, [](uint32_t p) { return p == 0; }));
}

TEST_F(Catalogue, FolderBehindALinkStillReturnsHome) {
  TempDir dir;
  OpenGameWindow();
  fs::create_directories("elsewhere/pictures");
  WriteJpeg("elsewhere/pictures/one.jpg", 40, 40, Pattern);
  fs::create_directory("game");
  // The target is resolved from the link's own folder, game. Inside the linked folder ".." leads
  // to elsewhere, not back to game, so going up one level would not restore the directory.
  fs::create_directory_symlink("../elsewhere/pictures", "game/Motives");
  fs::current_path("game");
  // Taken after the change into game, as that is where the build starts and must end.
  const std::string before = pf::CurrentDir();

  BuildCatalogue();

  EXPECT_EQ(MotiveCount, 1);
  EXPECT_EQ(pf::CurrentDir(), before);
}

TEST_F(Catalogue, EmptyWhenTheFolderIsMissing) {
  TempDir dir;
  OpenGameWindow();
  const std::string before = pf::CurrentDir();

  BuildCatalogue();

  // A missing folder still yields a list, only an empty one, so callers can iterate over it
  // without a null check.
  ASSERT_NE(MotiveList, nullptr);
  EXPECT_TRUE(MotiveList->empty());
  EXPECT_EQ(MotiveCount, 0);
  EXPECT_EQ(Motive, nullptr);
  EXPECT_EQ(pf::CurrentDir(), before);

  // A plain file of that name is no folder either.
  WriteJpeg("Motives", 20, 20, Pattern);
  BuildCatalogue();
  EXPECT_EQ(MotiveCount, 0);
  EXPECT_EQ(Motive, nullptr);
  EXPECT_EQ(pf::CurrentDir(), before);
}

TEST_F(Catalogue, EmptyWhenNoPictureIsReadable) {
  TempDir dir;
  OpenGameWindow();
  fs::create_directory("Motives");
  // The data breaks off right after the IHDR tag, so it starts like a PNG but holds no image.
  WriteBytes("Motives/broken.png", {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
  WriteBytes("Motives/text.jpg", {'n', 'o', ' ', 'p', 'i', 'c'});

  BuildCatalogue();

  EXPECT_EQ(MotiveCount, 0);
  EXPECT_TRUE(MotiveList->empty());
  EXPECT_EQ(Motive, nullptr);
}

}  // namespace
