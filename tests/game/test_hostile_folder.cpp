// The picture folder is what players fill with whatever they have: the whole
// start-up runs over a folder of damaged, odd and protected files, links and
// folders, and over a missing, a misplaced and an empty folder. It must reach
// the title menu, take exactly the readable pictures, rewrite only what the
// rules rewrite and leave nothing behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../platform/image_fixtures.h"
#include "game/motives.h"
#include "game/startup.h"
#include "picture_fixtures.h"
#include "platform/headless.h"
#include "scenario.h"
#include "tests/support/start_values.h"

namespace {

namespace fs = std::filesystem;
namespace hl = platform::headless;
using fixtures::Pattern;
using imgfix::Bytes;

// The unprivileged account the start-up runs under when the tests run as
// root, so that permission bits mean what they say.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// ---------------------------------------------------------------- pictures

Bytes JpegBytes(int w, int h, int components = 3) {
  Bytes samples(static_cast<size_t>(w) * h * components);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c)
        samples[(static_cast<size_t>(y) * w + x) * components + c] = static_cast<uint8_t>(Pattern(x, y) >> (8 * (2 - c % 3)));
  return imgfix::EncodeJPEG(w, h, components, samples, 85);
}

Bytes PngBytes(int w, int h, int colorType, int bitDepth, bool paletteAlpha = false) {
  imgfix::PngSpec spec;
  spec.width = w;
  spec.height = h;
  spec.colorType = colorType;
  spec.bitDepth = bitDepth;
  const int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
  const size_t rowBytes = (static_cast<size_t>(w) * channels * bitDepth + 7) / 8;
  spec.rows.resize(rowBytes * h);
  for (size_t i = 0; i < spec.rows.size(); ++i)
    spec.rows[i] = static_cast<uint8_t>(Pattern(static_cast<int>(i % rowBytes), static_cast<int>(i / rowBytes)) >> 8);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < (1 << bitDepth); ++i)
      spec.palette.push_back(png_color{static_cast<png_byte>(i * 16), static_cast<png_byte>(200 - i * 8), 90});
    if (paletteAlpha)
      for (int i = 0; i < (1 << bitDepth); ++i) spec.trnsAlpha.push_back(static_cast<uint8_t>(i * 17));
  }
  return imgfix::EncodePNG(spec);
}

Bytes PngChunk(const char* type, const Bytes& data) {
  Bytes out;
  const uint32_t length = static_cast<uint32_t>(data.size());
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(length >> s));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  const uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(crc >> s));
  return out;
}

// A well-formed PNG whose header declares width x height RGBA pixels,
// followed by a little compressed data.
Bytes PngDeclaring(uint32_t width, uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  for (uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  Bytes raw(8192, 0);
  Bytes packed(compressBound(static_cast<uLong>(raw.size())));
  uLongf packedSize = static_cast<uLongf>(packed.size());
  compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  for (const Bytes& chunk : {PngChunk("IHDR", ihdr), PngChunk("IDAT", packed), PngChunk("IEND", {})})
    png.insert(png.end(), chunk.begin(), chunk.end());
  return png;
}

Bytes FirstHalf(const Bytes& bytes) { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)); }

// ---------------------------------------------------------------- running

// Runs the real start-up on the headless backend and leaves the title menu
// with Esc (or a click on "Raus hier") after its first frame. Returns the
// exit code; the title menu's first frame is kept.
int StartAndQuit(bool byClick = false) {
  hl::Install();
  hl::SetFramesKept(2);
  hl::SetPresentLimit(200);
  if (byClick) {
    scenario::ClickAfterFrame(0, 400, 450);
  } else {
    scenario::PressAfterFrame(0, platform::KEY_ESCAPE);
  }
  return scenario::RunUntilExit([] { GameMain(); });
}

// The title menu drew its two plates into the game window.
::testing::AssertionResult TitleMenuShown() {
  if (hl::Windows().size() != 2 || hl::Windows().back().width != 800)
    return ::testing::AssertionFailure() << "the game window was not opened";
  if (hl::PresentCount() < 1 || hl::Frames().empty()) return ::testing::AssertionFailure() << "nothing presented";
  const hl::Frame& first = hl::Frames().front();
  if (first.index != 0) return ::testing::AssertionFailure() << "first frame not kept";
  int plate = 0;
  for (int y = 100; y < 200; ++y)
    for (int x = 300; x < 500; ++x) plate += first.Pixel(x, y) != 0x323232 && first.Pixel(x, y + 300) != 0x323232;
  if (plate < 10000) return ::testing::AssertionFailure() << "no plates in the first frame (" << plate << " pixels)";
  return ::testing::AssertionSuccess();
}

std::set<std::string> CatalogueNames() {
  std::set<std::string> names;
  if (MotiveList)
    for (const auto& m : *MotiveList) names.insert(m->Filename);
  return names;
}

// Runs the start-up as the unprivileged account when we are root; gives the
// privileges back when it goes. The tree becomes the account's, except for
// the files in others, which keep their owners.
class Unprivileged {
 public:
  explicit Unprivileged(const fs::path& tree, const std::set<fs::path>& others = {}) {
    if (geteuid() != 0) {
      enforced_ = true;
      return;
    }
    std::error_code error;
    bool owned = lchown(tree.c_str(), kNobody, kNogroup) == 0;
    for (auto it = fs::recursive_directory_iterator(tree, error); owned && it != fs::recursive_directory_iterator();
         it.increment(error))
      if (!others.count(fs::relative(it->path(), tree))) owned = lchown(it->path().c_str(), kNobody, kNogroup) == 0;
    if (owned && setegid(kNogroup) == 0) {
      if (seteuid(kNobody) == 0) {
        dropped_ = enforced_ = true;
      } else if (setegid(0) != 0) {
        std::abort();
      }
    }
  }
  ~Unprivileged() {
    if (dropped_ && (seteuid(0) != 0 || setegid(0) != 0)) std::abort();
  }
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;
  // Whether permission bits bind the start-up (false: root that could not
  // drop its privileges, which reads and writes whatever it likes).
  bool enforced() const { return enforced_; }
  bool dropped() const { return dropped_; }

 private:
  bool enforced_ = false;
  bool dropped_ = false;
};

// ---------------------------------------------------------------- the folder

struct Entry {
  std::string name;
  Bytes bytes;             // written as a file unless it is a link
  std::string linkTo;      // a symbolic link to this path
  mode_t mode = 0644;
  bool rewritten = false;  // the rules make it a 512x512 JPEG
  int width = 0;           // in the catalogue at this size (0: not in it)
  int height = 0;
};

// A file no loader reads.
Entry Junk(const std::string& name, const Bytes& bytes) { return Entry{name, bytes, "", 0644, false, 0, 0}; }
// A readable picture, in the catalogue at w x h.
Entry Picture(const std::string& name, const Bytes& bytes, int w, int h, bool rewritten = false, mode_t mode = 0644) {
  return Entry{name, bytes, "", mode, rewritten, w, h};
}
Entry Link(const std::string& name, const std::string& to, int w = 0, int h = 0) {
  return Entry{name, {}, to, 0777, false, w, h};
}

using HostileFolder = support::StartValuesTest;

TEST_F(HostileFolder, StartUpTakesTheReadablePicturesAndDamagesNothing) {
  fixtures::TempDir dir;
  fs::create_directory("Motives");
  fs::create_directory("outside");
  // A picture elsewhere on the disk, reached through a link in the folder;
  // as a file of the folder it would be rewritten.
  const Bytes far = JpegBytes(600, 400);
  fixtures::WriteBytes("outside/Ferne.jpg", far);

  std::mt19937 rng(77);
  Bytes noise(5000);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  const std::string notUtf8 = "Bild\xE4\xFF\xFE.jpg";

  const std::vector<Entry> entries = {
      Junk("leer.jpg", {}),
      Junk("kaputt.jpg", FirstHalf(JpegBytes(256, 256))),
      Junk("kaputt.png", FirstHalf(PngBytes(256, 256, PNG_COLOR_TYPE_RGB, 8))),
      Junk("riesig.png", PngDeclaring(100000, 100000)),
      Junk("rauschen.png", noise),
      Junk("cmyk.jpg", JpegBytes(64, 64, 4)),
      Junk("notizen.txt", Bytes{'h', 'a', 'l', 'l', 'o'}),
      Picture("Puzzle_tief16.png", PngBytes(64, 48, PNG_COLOR_TYPE_RGB, 16), 64, 48),
      Picture("Puzzle_palette.png", PngBytes(70, 50, PNG_COLOR_TYPE_PALETTE, 4, true), 70, 50),
      Picture("grau.png", PngBytes(90, 60, PNG_COLOR_TYPE_GRAY, 8), 512, 512, true),
      // Unreadable: in the catalogue only when permission bits do not bind.
      Picture("geheim.jpg", JpegBytes(300, 200), 300, 200, false, 0000),
      // Write-protected: the rewrite fails, the picture keeps its size.
      Picture("Schutz.jpg", JpegBytes(640, 480), 640, 480, false, 0444),
      Link("aussen.jpg", "../outside/Ferne.jpg", 600, 400),
      Link("weg.png", "nirgends.png"),
      Picture(notUtf8, JpegBytes(200, 150), 512, 512, true),
      Picture("Puzzle_gut.jpg", JpegBytes(512, 512), 512, 512),
      Picture("Puzzle_klein.png", PngBytes(100, 80, PNG_COLOR_TYPE_RGB, 8), 100, 80),
      Picture("strand.jpg", JpegBytes(300, 200), 512, 512, true),
      Picture("Gross.PNG", PngBytes(800, 600, PNG_COLOR_TYPE_RGB, 8), 512, 512, true),
  };
  for (const Entry& e : entries) {
    const std::string path = "Motives/" + e.name;
    if (!e.linkTo.empty()) {
      fs::create_symlink(e.linkTo, path);
      continue;
    }
    fixtures::WriteBytes(path, e.bytes);
    ASSERT_EQ(chmod(path.c_str(), e.mode), 0);
  }
  // A folder whose name the picture rule accepts, with a picture inside.
  fs::create_directory("Motives/x.jpg");
  const Bytes inner = JpegBytes(100, 100);
  fixtures::WriteBytes("Motives/x.jpg/innen.jpg", inner);

  const std::set<std::string> motivesBefore = fixtures::Entries("Motives");
  const std::set<std::string> outsideBefore = fixtures::Entries("outside");
  const std::set<std::string> topBefore = fixtures::Entries(".");
  const std::string home = fs::current_path().string();

  int code = -1;
  bool enforced = false, dropped = false;
  {
    Unprivileged as(dir.path());
    enforced = as.enforced();
    dropped = as.dropped();
    if (enforced) {
      // The permission bits really keep the start-up out.
      EXPECT_LT(open("Motives/geheim.jpg", O_RDONLY), 0);
    }
    code = StartAndQuit();
  }
  RecordProperty("permissions", dropped    ? "enforced: start-up run as uid 65534"
                                : enforced ? "enforced: not root"
                                           : "not enforced: root could not drop its privileges");
  if (!enforced) std::cout << "note: running as root; the unreadable picture is readable here\n";

  // The start-up completed and the title menu ran until Esc.
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(TitleMenuShown());
  EXPECT_EQ(fs::current_path().string(), home);

  // The catalogue: exactly the readable pictures, with both images each.
  std::set<std::string> expected;
  std::map<std::string, std::pair<int, int>> sizes;
  for (const Entry& e : entries) {
    if (e.width == 0 || (e.linkTo.empty() && e.mode == 0000 && enforced)) continue;
    expected.insert(e.name);
    sizes[e.name] = {e.width, e.height};
  }
  EXPECT_EQ(CatalogueNames(), expected);
  ASSERT_TRUE(MotiveList);
  EXPECT_EQ(MotiveCount, expected.size());
  uint16_t id = 0;
  for (const auto& m : *MotiveList) {
    SCOPED_TRACE(m->Filename);
    EXPECT_EQ(m->ID, id++);
    ASSERT_TRUE(m->Motiv && m->Mirror);
    EXPECT_EQ(std::make_pair(m->Motiv->width, m->Motiv->height), sizes[m->Filename]);
    EXPECT_EQ(m->Mirror->width, m->Motiv->width);
  }

  // Nothing left behind, nothing added, nothing removed.
  EXPECT_EQ(fixtures::Entries("Motives"), motivesBefore);
  EXPECT_EQ(fixtures::Entries("outside"), outsideBefore);
  EXPECT_EQ(fixtures::Entries("."), topBefore);
  EXPECT_EQ(fixtures::Entries("Motives/x.jpg"), std::set<std::string>{"innen.jpg"});
  EXPECT_TRUE(fs::is_directory(fs::symlink_status("Motives/x.jpg")));
  EXPECT_EQ(fixtures::ReadBytes("Motives/x.jpg/innen.jpg"), inner);
  EXPECT_EQ(fixtures::ReadBytes("outside/Ferne.jpg"), far);

  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    const std::string path = "Motives/" + e.name;
    if (!e.linkTo.empty()) {
      ASSERT_TRUE(fs::is_symlink(fs::symlink_status(path)));
      EXPECT_EQ(fs::read_symlink(path).string(), e.linkTo);
      continue;
    }
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, e.mode) << "permission bits changed";
    chmod(path.c_str(), 0644);  // to read it back, whoever we are
    if (e.rewritten) {
      const fixtures::JpegInfo info = fixtures::ReadJpegInfo(path);
      EXPECT_TRUE(info.ok);
      EXPECT_EQ(info.width, 512);
      EXPECT_EQ(info.height, 512);
      EXPECT_EQ(info.components, 3);
    } else {
      EXPECT_EQ(fixtures::ReadBytes(path), e.bytes) << "changed although the rules leave it alone";
    }
  }
}

// Someone else's picture that the player may write through the group: the
// player cannot give a rewritten file back to its owner, so it stays as it
// is, still theirs, and enters the catalogue at its own size.
TEST_F(HostileFolder, AnotherUsersPictureStaysTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file that belongs to another user";
  constexpr uid_t kOther = 1234;
  fixtures::TempDir dir;
  fs::create_directory("Motives");
  const Bytes foreign = JpegBytes(300, 200);
  fixtures::WriteBytes("Motives/fremd.jpg", foreign);
  ASSERT_EQ(chown("Motives/fremd.jpg", kOther, kNogroup), 0);
  ASSERT_EQ(chmod("Motives/fremd.jpg", 0660), 0);
  fixtures::WriteBytes("Motives/eigen.jpg", JpegBytes(300, 200));
  const std::set<std::string> before = fixtures::Entries("Motives");

  int code = -1;
  {
    Unprivileged as(dir.path(), {"Motives/fremd.jpg"});
    if (!as.dropped()) GTEST_SKIP() << "root could not become uid " << kNobody;
    // The player really may write it.
    EXPECT_EQ(access("Motives/fremd.jpg", W_OK), 0);
    code = StartAndQuit();
  }
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(TitleMenuShown());

  struct stat st {};
  ASSERT_EQ(lstat("Motives/fremd.jpg", &st), 0);
  EXPECT_EQ(st.st_uid, kOther);
  EXPECT_EQ(st.st_gid, kNogroup);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_TRUE(fixtures::ReadBytes("Motives/fremd.jpg") == foreign) << "the picture was changed";
  EXPECT_EQ(fixtures::ReadJpegInfo("Motives/eigen.jpg").width, 512) << "the player's own picture was not prepared";
  EXPECT_EQ(fixtures::Entries("Motives"), before);

  std::map<std::string, int> widths;
  ASSERT_TRUE(MotiveList);
  for (const auto& m : *MotiveList) widths[m->Filename] = m->Motiv->width;
  EXPECT_EQ(widths, (std::map<std::string, int>{{"fremd.jpg", 300}, {"eigen.jpg", 512}}));
}

// Without a usable picture folder the start-up still reaches the title
// menu, with an empty catalogue, and both ways out of it end the program.
TEST_F(HostileFolder, NoUsableFolderStillReachesTheTitleMenu) {
  enum Setup { kMissing, kFile, kEmpty };
  for (Setup setup : {kMissing, kFile, kEmpty}) {
    for (bool byClick : {false, true}) {
      SCOPED_TRACE(std::string(setup == kMissing ? "missing" : setup == kFile ? "a file" : "empty") +
                   (byClick ? ", Raus hier" : ", Esc"));
      fixtures::TempDir dir;
      const Bytes text = {'k', 'e', 'i', 'n', ' ', 'O', 'r', 'd', 'n', 'e', 'r'};
      if (setup == kFile) fixtures::WriteBytes("Motives", text);
      if (setup == kEmpty) fs::create_directory("Motives");
      const std::string home = fs::current_path().string();
      MotiveList.reset();
      MotiveCount = 7;

      EXPECT_EQ(StartAndQuit(byClick), 0);
      EXPECT_TRUE(TitleMenuShown());
      // The click is taken in the second frame, which ends before its present.
      EXPECT_EQ(hl::PresentCount(), 1);
      EXPECT_EQ(hl::CountSounds("Mouse_click.ogg"), byClick ? 1 : 0);
      ASSERT_TRUE(MotiveList);
      EXPECT_TRUE(MotiveList->empty());
      EXPECT_EQ(MotiveCount, 0);
      EXPECT_EQ(fs::current_path().string(), home);
      EXPECT_EQ(fixtures::Entries("."), setup == kMissing ? std::set<std::string>{} : std::set<std::string>{"Motives"});
      if (setup == kFile) {
        EXPECT_EQ(fixtures::ReadBytes("Motives"), text);
      }
      if (setup == kEmpty) {
        EXPECT_TRUE(fixtures::Entries("Motives").empty());
      }
    }
  }
}

}  // namespace
