// The picture folder preparation: which files are rewritten, how, and that
// nothing else is ever harmed.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <map>

#include "game/motives.h"
#include "game/prepare.h"
#include "picture_fixtures.h"
#include "platform/testing_hooks.h"
#include "tests/support/start_values.h"

namespace {

using namespace fixtures;
namespace pf = platform;

// Four flat quadrants: red, green / blue, yellow.
uint32_t Quadrants(int x, int y, int w, int h) {
  const bool right = x >= w / 2, bottom = y >= h / 2;
  if (!bottom) return right ? 0xFF00C800u : 0xFFC80000u;
  return right ? 0xFFC8C800u : 0xFF0000C8u;
}
PixelFn QuadrantsOf(int w, int h) {
  return [w, h](int x, int y) { return Quadrants(x, y, w, h); };
}

bool Near(uint32_t a, uint32_t b, int tolerance = 24) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance)
      return false;
  }
  return true;
}

// A prepared picture: a 512x512 baseline JPEG of three components at
// quality 75 (whose first luminance quantiser is 8), showing the picture's
// four quadrants stretched over the whole square.
void ExpectPrepared(const std::string& path, bool quadrants = true) {
  SCOPED_TRACE(path);
  const JpegInfo info = ReadJpegInfo(path);
  ASSERT_TRUE(info.ok) << "not JPEG data";
  EXPECT_EQ(info.width, 512);
  EXPECT_EQ(info.height, 512);
  EXPECT_EQ(info.components, 3);
  EXPECT_FALSE(info.progressive);
  EXPECT_EQ(info.lumaDcQuant, 8);
  if (!quadrants) return;
  const pf::TPixmap pixels = pf::LoadPixmapJPEG(path);
  ASSERT_NE(pixels, nullptr);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{60, 60}, {450, 60}, {60, 450}, {450, 450}}) {
    EXPECT_TRUE(Near(pf::ReadPixel(pixels, x, y), Quadrants(x, y, 512, 512))) << x << ", " << y;
  }
}

fs::perms Mode(const std::string& path) { return fs::status(path).permissions(); }

// The fixture folder of the rule's cases, with the bytes each file had.
struct RuleFolder {
  std::map<std::string, std::vector<uint8_t>> bytes;
  std::map<std::string, ino_t> inodes;
  std::set<std::string> names;

  RuleFolder() {
    fs::create_directory("Motives");
    Jpeg("Puzzle_sea.jpg", 512, 512);
    WritePng("Motives/Puzzle_small.png", 300, 200, QuadrantsOf(300, 200));
    WritePng("Motives/Puzzle.png", 300, 200, QuadrantsOf(300, 200));
    Jpeg("Puzzle", 1024, 768);  // no picture file: no extension
    Jpeg("Puzzle_big.jpg", 1024, 768);
    Jpeg("Puzzle_wide.jpg", 513, 100);
    Jpeg("Puzzle_tall.jpeg", 100, 513);
    Jpeg("beach.jpg", 512, 512);
    Jpeg("beach_small.jpg", 300, 200);
    Jpeg("puzzle_sea.jpg", 512, 512);
    Jpeg("PUZZLE_sea.JPG", 512, 512);
    WritePng("Motives/beach.PNG", 800, 600, QuadrantsOf(800, 600));
    WriteJpeg("Motives/grey.jpg", 600, 600, QuadrantsOf(600, 600), 1);
    Jpeg("a.jpg", 300, 200);
    WriteBytes("Motives/notes.txt", {'k', 'e', 'e', 'p'});
    fs::permissions("Motives/beach.jpg", fs::perms(0640));
    Snapshot();
  }
  void Jpeg(const std::string& name, int w, int h) { WriteJpeg("Motives/" + name, w, h, QuadrantsOf(w, h)); }
  void Snapshot() {
    names = Entries("Motives");
    for (const auto& name : names) {
      bytes[name] = ReadBytes("Motives/" + name);
      inodes[name] = Inode("Motives/" + name);
    }
  }
  bool Same(const std::string& name) const {
    return ReadBytes("Motives/" + name) == bytes.at(name) && Inode("Motives/" + name) == inodes.at(name);
  }
  // Written anew: a new file has taken the name's place.
  bool Rewritten(const std::string& name) const { return Inode("Motives/" + name) != inodes.at(name); }
};

using Prepare = support::StartValuesTest;

TEST_F(Prepare, RewritesExactlyWhatTheRuleSays) {
  TempDir dir;
  RuleFolder folder;
  const std::string before = pf::CurrentDir();

  PreparePictureFolder();

  EXPECT_EQ(pf::CurrentDir(), before);
  // Left alone: named Puzzle..., at most 512x512; and what is no picture file.
  for (const char* name : {"Puzzle_sea.jpg", "Puzzle_small.png", "Puzzle.png", "Puzzle", "notes.txt"}) {
    EXPECT_TRUE(folder.Same(name)) << name;
  }
  EXPECT_TRUE(StartsWithPngSignature(ReadBytes("Motives/Puzzle_small.png")));
  // Rewritten: too large, or not named Puzzle... (case counts, short names too).
  for (const char* name : {"Puzzle_big.jpg", "Puzzle_wide.jpg", "Puzzle_tall.jpeg", "beach.jpg", "beach_small.jpg",
                           "puzzle_sea.jpg", "PUZZLE_sea.JPG", "beach.PNG", "grey.jpg", "a.jpg"}) {
    EXPECT_TRUE(folder.Rewritten(name)) << name;
    ExpectPrepared(std::string("Motives/") + name, std::string(name) != "grey.jpg");
  }
  // A PNG keeps its name and holds JPEG data from now on.
  EXPECT_FALSE(StartsWithPngSignature(ReadBytes("Motives/beach.PNG")));
  EXPECT_EQ(Mode("Motives/beach.jpg"), fs::perms(0640));
  // Nothing added, nothing lost: no temporary file stays behind.
  EXPECT_EQ(Entries("Motives"), folder.names);

  // The next start: what is prepared stays, what is not named Puzzle... is
  // rewritten again, and the former PNG is no longer read by the PNG reader.
  folder.Snapshot();
  PreparePictureFolder();
  for (const char* name : {"Puzzle_sea.jpg", "Puzzle_small.png", "Puzzle.png", "Puzzle", "notes.txt",
                           "Puzzle_big.jpg", "Puzzle_wide.jpg", "Puzzle_tall.jpeg", "beach.PNG"}) {
    EXPECT_TRUE(folder.Same(name)) << name;
  }
  for (const char* name : {"beach.jpg", "beach_small.jpg", "puzzle_sea.jpg", "PUZZLE_sea.JPG", "grey.jpg", "a.jpg"}) {
    EXPECT_TRUE(folder.Rewritten(name)) << name;
    ExpectPrepared(std::string("Motives/") + name, false);
  }
  EXPECT_EQ(Entries("Motives"), folder.names);

  // The catalogue then reads every picture, the former PNG as a JPEG.
  OpenGameWindow();
  BuildCatalogue();
  EXPECT_EQ(MotiveCount, 13);
  for (const auto& record : *MotiveList) {
    EXPECT_LE(record->Motivwidth, 512.0f) << record->Filename;
    EXPECT_LE(record->Motivheight, 512.0f) << record->Filename;
  }
}

TEST_F(Prepare, NamesAsLongAsTheFolderAllowsAreRewritten) {
  TempDir dir;
  fs::create_directory("Motives");
  const long nameMax = pathconf("Motives", _PC_NAME_MAX);
  ASSERT_GT(nameMax, 12);
  const std::string longest = std::string(static_cast<size_t>(nameMax) - 4, 'b') + ".jpg";
  const std::string puzzle = "Puzzle" + std::string(static_cast<size_t>(nameMax) - 11, 'w') + ".png";
  WriteJpeg("Motives/" + longest, 640, 480, QuadrantsOf(640, 480));
  WritePng("Motives/" + puzzle, 800, 600, QuadrantsOf(800, 600));

  PreparePictureFolder();

  ExpectPrepared("Motives/" + longest);
  ExpectPrepared("Motives/" + puzzle);
  EXPECT_EQ(Entries("Motives"), (std::set<std::string>{longest, puzzle}));
}

TEST_F(Prepare, UnreadableFilesStayAsTheyAreAndThePassGoesOn) {
  TempDir dir;
  fs::create_directory("Motives");
  // Interleaved, so that whatever the listing order, good pictures follow bad ones.
  std::vector<std::string> bad, good;
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    good.push_back("good" + n + ".jpg");
    WriteJpeg("Motives/" + good.back(), 640, 480, QuadrantsOf(640, 480));
    bad.push_back("garbage" + n + ".jpg");
    WriteBytes("Motives/" + bad.back(), std::vector<uint8_t>(500 + i, static_cast<uint8_t>(0x30 + i)));
  }
  WriteBytes("Motives/empty.jpeg", {});
  bad.push_back("empty.jpeg");
  WriteBytes("Motives/text.png", {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  bad.push_back("text.png");
  // Only a PNG signature, then nothing of use.
  WriteBytes("Motives/cut.png", {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0});
  bad.push_back("cut.png");
  WriteJpeg("Motives/jpegdata.png", 1024, 768, QuadrantsOf(1024, 768));  // the PNG reader finds no PNG
  bad.push_back("jpegdata.png");
  WriteJpeg("Motives/cmyk.jpg", 1024, 768, QuadrantsOf(1024, 768), 4);
  bad.push_back("cmyk.jpg");
  fs::create_directory("Motives/folder.jpg");
  WriteBytes("Motives/folder.jpg/inside.txt", {'x'});

  std::map<std::string, std::vector<uint8_t>> before;
  for (const auto& name : bad) before[name] = ReadBytes("Motives/" + name);
  const std::set<std::string> names = Entries("Motives");
  // Precondition: some good picture comes after a bad one in the listing.
  bool badSeen = false, goodAfterBad = false;
  for (const auto& name : pf::ReadDir("Motives/")) {
    if (before.count(name)) badSeen = true;
    if (badSeen && name.rfind("good", 0) == 0) goodAfterBad = true;
  }
  ASSERT_TRUE(goodAfterBad);

  PreparePictureFolder();

  for (const auto& name : bad) EXPECT_EQ(ReadBytes("Motives/" + name), before[name]) << name;
  EXPECT_TRUE(fs::is_directory("Motives/folder.jpg"));
  for (const auto& name : good) ExpectPrepared("Motives/" + name);
  EXPECT_EQ(Entries("Motives"), names);
}

TEST_F(Prepare, LinksAreNeverFollowed) {
  TempDir dir;
  fs::create_directories("outside");
  fs::create_directory("Motives");
  WriteJpeg("outside/big.jpg", 1024, 768, QuadrantsOf(1024, 768));
  WriteJpeg("outside/other.jpg", 1024, 768, QuadrantsOf(1024, 768));
  const std::vector<uint8_t> big = ReadBytes("outside/big.jpg");
  const std::vector<uint8_t> other = ReadBytes("outside/other.jpg");
  fs::create_symlink("../outside/big.jpg", "Motives/link.jpg");
  fs::create_symlink("../outside/missing.jpg", "Motives/dangling.jpg");
  fs::create_symlink("link.jpg", "Motives/chain.jpg");
  fs::create_directory_symlink("../outside", "Motives/folderlink.jpg");
  // A second name of an outside file inside the folder is a plain file of
  // the folder: it is prepared, but the outside name keeps its picture.
  fs::create_hard_link("outside/other.jpg", "Motives/hardlink.jpg");
  WriteJpeg("Motives/own.jpg", 1024, 768, QuadrantsOf(1024, 768));
  // A link beside a prepared picture: through it the picture would be
  // rewritten although its own name says it is prepared.
  WriteJpeg("Motives/Puzzle_ok.jpg", 512, 512, QuadrantsOf(512, 512));
  fs::create_symlink("Puzzle_ok.jpg", "Motives/sibling.jpg");
  const std::vector<uint8_t> prepared = ReadBytes("Motives/Puzzle_ok.jpg");

  PreparePictureFolder();

  EXPECT_EQ(ReadBytes("Motives/Puzzle_ok.jpg"), prepared);
  EXPECT_TRUE(fs::is_symlink("Motives/sibling.jpg"));

  EXPECT_EQ(ReadBytes("outside/big.jpg"), big);
  EXPECT_EQ(ReadBytes("outside/other.jpg"), other);
  EXPECT_TRUE(fs::is_symlink("Motives/link.jpg"));
  EXPECT_EQ(fs::read_symlink("Motives/link.jpg"), "../outside/big.jpg");
  EXPECT_TRUE(fs::is_symlink("Motives/dangling.jpg"));
  EXPECT_FALSE(fs::exists("outside/missing.jpg"));
  EXPECT_TRUE(fs::is_symlink("Motives/chain.jpg"));
  EXPECT_TRUE(fs::is_symlink("Motives/folderlink.jpg"));
  EXPECT_EQ(Entries("outside"), (std::set<std::string>{"big.jpg", "other.jpg"}));
  ExpectPrepared("Motives/hardlink.jpg");
  ExpectPrepared("Motives/own.jpg");
  EXPECT_EQ(Entries("Motives"), (std::set<std::string>{"link.jpg", "dangling.jpg", "chain.jpg", "folderlink.jpg",
                                                       "hardlink.jpg", "own.jpg", "Puzzle_ok.jpg",
                                                       "sibling.jpg"}));
}

TEST_F(Prepare, WriteProtectedPictureKeepsItsBytes) {
  TempDir dir;
  fs::create_directory("Motives");
  WriteJpeg("Motives/locked.jpg", 1024, 768, QuadrantsOf(1024, 768));
  WriteJpeg("Motives/open.jpg", 1024, 768, QuadrantsOf(1024, 768));
  fs::permissions("Motives/locked.jpg", fs::perms(0444));
  const std::vector<uint8_t> bytes = ReadBytes("Motives/locked.jpg");
  const std::set<std::string> names = Entries("Motives");

  PreparePictureFolder();

  EXPECT_EQ(ReadBytes("Motives/locked.jpg"), bytes);
  EXPECT_EQ(Mode("Motives/locked.jpg"), fs::perms(0444));
  ExpectPrepared("Motives/open.jpg");
  EXPECT_EQ(Entries("Motives"), names);

  // The catalogue then takes it at its own size, reflection and all.
  OpenGameWindow();
  BuildCatalogue();
  ASSERT_EQ(MotiveCount, 2);
  for (const auto& record : *MotiveList) {
    const bool locked = record->Filename == "locked.jpg";
    EXPECT_EQ(record->Motivwidth, locked ? 1024.0f : 512.0f);
    EXPECT_EQ(record->widthfaktor, locked ? 0.5f : 1.0f);
    EXPECT_EQ(pf::ImageWidth(record->Mirror), locked ? 1024 : 512);
    EXPECT_EQ(pf::ImageHeight(record->Mirror), locked ? 109 : 73);
  }
}

TEST_F(Prepare, InterruptedRewriteKeepsTheOriginal) {
  TempDir dir;
  fs::create_directory("Motives");
  WriteJpeg("Motives/beach.jpg", 1024, 768, QuadrantsOf(1024, 768));
  WritePng("Motives/sunset.png", 800, 600, QuadrantsOf(800, 600));
  const std::vector<uint8_t> beach = ReadBytes("Motives/beach.jpg");
  const std::vector<uint8_t> sunset = ReadBytes("Motives/sunset.png");
  const std::set<std::string> names = Entries("Motives");

  // The encoder breaks down once part of the new picture is written.
  pf::testing::SetJpegWriteFailAfter(2000);
  PreparePictureFolder();
  pf::testing::SetJpegWriteFailAfter(-1);

  EXPECT_EQ(ReadBytes("Motives/beach.jpg"), beach);
  EXPECT_EQ(ReadBytes("Motives/sunset.png"), sunset);
  EXPECT_EQ(Entries("Motives"), names);

  // The next start prepares them.
  PreparePictureFolder();
  ExpectPrepared("Motives/beach.jpg");
  ExpectPrepared("Motives/sunset.png");
  EXPECT_EQ(Entries("Motives"), names);
}

// Runs body as an unprivileged user when we are root (root may enter any
// folder), in a child process; true when it ran and ended normally.
bool RunUnprivileged(const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return true;
  }
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    body();
    _exit(0);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(Prepare, FolderThatCannotBeEnteredIsLeftAlone) {
  TempDir dir;
  fs::create_directory("Motives");
  WriteJpeg("Motives/beach.jpg", 1024, 768, QuadrantsOf(1024, 768));
  // A picture of the same name beside the folder must not be taken for it.
  WriteJpeg("beach.jpg", 1024, 768, QuadrantsOf(1024, 768));
  const std::vector<uint8_t> inside = ReadBytes("Motives/beach.jpg");
  const std::vector<uint8_t> beside = ReadBytes("beach.jpg");
  fs::permissions(".", fs::perms::all);
  fs::permissions("beach.jpg", fs::perms(0666));
  // Its names can be listed, but it cannot be entered.
  fs::permissions("Motives", fs::perms(0444));
  const std::string before = pf::CurrentDir();

  ASSERT_TRUE(RunUnprivileged([&] {
    if (pf::ReadDir("Motives/").size() != 1) _exit(3);  // the case needs a readable listing
    PreparePictureFolder();
    if (pf::CurrentDir() != before) _exit(4);
  }));

  fs::permissions("Motives", fs::perms(0755));
  EXPECT_EQ(ReadBytes("beach.jpg"), beside);
  EXPECT_EQ(ReadBytes("Motives/beach.jpg"), inside);
  EXPECT_EQ(Entries("."), (std::set<std::string>{"Motives", "beach.jpg"}));
}

// A save that stops for good while it writes, as under a kill or a power
// cut: the child may write no more than limit bytes to a file and ends at
// once when it tries. True when it ended there.
bool InterruptedSave(const pf::TPixmap& picture, const std::string& path, rlim_t limit) {
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, [](int) { _exit(9); });
    const rlimit size{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(2);
    pf::SavePixmapJPEG(picture, path, 75);
    _exit(0);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 9;
}

// The hidden name of the save's temporary file.
std::string TempName(const std::string& stem, const std::string& random) {
  std::string name(1, '.');
  name += stem;
  name += '.';
  name += random;
  return name;
}

TEST_F(Prepare, LeftoversOfInterruptedRewritesAreRemovedAndNothingElse) {
  TempDir dir;
  fs::create_directory("Motives");
  const long nameMax = pathconf("Motives", _PC_NAME_MAX);
  ASSERT_GT(nameMax, 16);
  const size_t room = static_cast<size_t>(nameMax) - 8;
  const std::string longest = std::string(static_cast<size_t>(nameMax) - 4, 'l') + ".jpg";
  WriteJpeg("Motives/beach.jpg", 640, 480, QuadrantsOf(640, 480));
  WriteJpeg("Motives/" + longest, 640, 480, QuadrantsOf(640, 480));
  WriteJpeg("Motives/Puzzle_ok.jpg", 512, 512, QuadrantsOf(512, 512));
  const std::vector<uint8_t> jpeg = ReadBytes("Motives/Puzzle_ok.jpg");
  const std::set<std::string> pictures = Entries("Motives");

  // Saves stopped at once and part-way, the one of the longest name with
  // its temporary name cut to fit.
  pf::TPixmap noise = pf::CreatePixmap(512, 512, pf::PF_RGB888);
  uint32_t seed = 5;
  for (auto& b : noise->pixels) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  ASSERT_TRUE(InterruptedSave(noise, "Motives/beach.jpg", 0));
  ASSERT_TRUE(InterruptedSave(noise, "Motives/beach.jpg", 3000));
  ASSERT_TRUE(InterruptedSave(noise, "Motives/" + longest, 3000));
  std::set<std::string> leftovers;
  for (const std::string& name : Entries("Motives"))
    if (!pictures.count(name)) leftovers.insert(name);
  ASSERT_EQ(leftovers.size(), 3u);
  EXPECT_EQ(std::count_if(leftovers.begin(), leftovers.end(),
                          [&](const std::string& n) { return n.size() == static_cast<size_t>(nameMax); }),
            1);

  // Of the same pattern, for names the picture rule accepts: a save stopped
  // just before its rename holds a whole JPEG.
  const std::vector<uint8_t> half(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
  for (const auto& [name, bytes] : std::map<std::string, std::vector<uint8_t>>{
           {".sea.jpeg.a1B2c3", jpeg}, {".Gross.PNG.ZZZZZZ", half}, {".myjpeg.000000", {}}, {".x.jpg.zz9JPG", {0xFF}}}) {
    WriteBytes("Motives/" + name, bytes);
    leftovers.insert(name);
  }

  // Look-alikes, files of the pattern that no save can have left, and
  // things of the pattern that are no files: all stay as they are.
  const std::vector<uint8_t> png = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13};
  const std::map<std::string, std::vector<uint8_t>> kept = {
      {".beach.jpg.a1B2c", {}},
      {".beach.jpg.a1B2c3d", {}},
      {".beach.jpg.a1_2c3", {}},
      {".beach.jpg-a1B2c3", {}},
      {"beach.jpg.a1B2c3", {}},
      {".beach.jpg.", {}},
      {"..a1B2c3", {}},
      {".notes.txt.a1B2c3", {}},
      {".beach.jpg.backup", png},  // a copy of a picture the player made
      {".beach.jpg.notes1", {'m', 'e', 'i', 'n', 's'}},
      {".beach.jpg.FFD8FE", {0xFF, 0xD8, 0xFE}},
      {TempName(std::string(room, 'q'), "abcdef"), {}},  // cut, but no picture begins so
  };
  for (const auto& [name, bytes] : kept) WriteBytes("Motives/" + name, bytes);
  WriteBytes("outside.jpg", half);
  fs::create_symlink("../outside.jpg", "Motives/.beach.jpg.link01");
  fs::create_symlink("nowhere.jpg", "Motives/.beach.jpg.link02");
  fs::create_symlink("../outside.jpg", "Motives/" + TempName(std::string(room, 'l'), "link03"));
  fs::create_directory("Motives/.beach.jpg.dir001");
  WriteBytes("Motives/.beach.jpg.dir001/.beach.jpg.a1B2c3", {});
  ASSERT_EQ(mkfifo("Motives/.beach.jpg.fifo01", 0644), 0);
  fs::create_directory("Motives/sub");
  WriteBytes("Motives/sub/.beach.jpg.a1B2c3", half);
  WriteBytes(".beach.jpg.a1B2c3", half);  // beside the folder
  std::set<std::string> expected = Entries("Motives");
  for (const std::string& name : leftovers) expected.erase(name);

  PreparePictureFolder();

  EXPECT_EQ(Entries("Motives"), expected);
  for (const auto& [name, bytes] : kept) EXPECT_EQ(ReadBytes("Motives/" + name), bytes) << name;
  for (const std::string& link : {std::string(".beach.jpg.link01"), std::string(".beach.jpg.link02"),
                                   TempName(std::string(room, 'l'), "link03")})
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("Motives/" + link))) << link;
  EXPECT_EQ(ReadBytes("outside.jpg"), half);
  EXPECT_EQ(fs::status("Motives/.beach.jpg.fifo01").type(), fs::file_type::fifo);
  EXPECT_EQ(Entries("Motives/.beach.jpg.dir001"), std::set<std::string>{".beach.jpg.a1B2c3"});
  EXPECT_EQ(Entries("Motives/sub"), std::set<std::string>{".beach.jpg.a1B2c3"});
  EXPECT_EQ(Entries("."), (std::set<std::string>{"Motives", "outside.jpg", ".beach.jpg.a1B2c3"}));
  // The pass itself went on as ever.
  ExpectPrepared("Motives/beach.jpg");
  ExpectPrepared("Motives/" + longest);
  EXPECT_EQ(ReadBytes("Motives/Puzzle_ok.jpg"), jpeg);
}

TEST_F(Prepare, NothingHappensWithoutTheFolder) {
  TempDir dir;
  WriteJpeg("beach.jpg", 1024, 768, QuadrantsOf(1024, 768));  // beside it, not in it
  const std::vector<uint8_t> bytes = ReadBytes("beach.jpg");
  const std::string before = pf::CurrentDir();

  PreparePictureFolder();

  EXPECT_EQ(pf::CurrentDir(), before);
  EXPECT_EQ(ReadBytes("beach.jpg"), bytes);
  EXPECT_EQ(Entries("."), (std::set<std::string>{"beach.jpg"}));
}

}  // namespace
