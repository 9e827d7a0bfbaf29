// Saving pixmaps as JPEG: a baseline 3-component file at the quality asked,
// written beside the target and renamed over it only when complete.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "image_fixtures.h"
#include "platform/platform.h"
#include "platform/testing_hooks.h"
#include "tests/support/start_values.h"

using namespace platform;
using imgfix::Bytes;

namespace {

TPixmap Picture(int width, int height, PixelFormat format) {
  TPixmap pm = CreatePixmap(width, height, format);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      WritePixel(pm, x, y, 0x80000000u | static_cast<uint32_t>((x * 255 / width) << 16 | (y * 255 / height) << 8 | 90));
  return pm;
}

mode_t Mode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The account an ordinary player runs as, and someone else.
constexpr uid_t kPlayer = 65534;
constexpr gid_t kPlayerGroup = 65534;
constexpr uid_t kOther = 1234;
constexpr gid_t kOtherGroup = 1234;

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool operator==(const Owner&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Owner& o) {
  return out << o.uid << ":" << o.gid << " " << std::oct << o.mode << std::dec;
}
Owner OwnerOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return Owner{0, 0, 0};
  return Owner{st.st_uid, st.st_gid, st.st_mode & 07777};
}

// The save as the player, in a child process that gives up root for good:
// 1 saved, 0 refused, -1 the child could not become the player.
int SaveAsPlayer(const TPixmap& pm, const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kPlayerGroup) != 0 || setuid(kPlayer) != 0) _exit(3);
    _exit(SavePixmapJPEG(pm, path, 75) ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  return code <= 1 ? code : -1;
}

class JpegSave : public ::testing::Test {
 protected:
  void SetUp() override { support::ResetToStartValues(); }
  void TearDown() override { platform::testing::SetJpegWriteFailAfter(-1); }
  // Only the given names are in the folder: no temporary file survives.
  void ExpectOnly(std::vector<std::string> names) {
    std::vector<std::string> have = dir.Names();
    std::sort(have.begin(), have.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(have, names);
  }
  imgfix::TempDir dir;
};

}  // namespace

TEST_F(JpegSave, ColourGreyAndRgbaSourcesGiveBaselineThreeComponents) {
  for (PixelFormat format : {PF_RGB888, PF_I8, PF_RGBA8888}) {
    std::string path = dir / ("out" + std::to_string(format) + ".jpg");
    TPixmap src = Picture(64, 48, format);
    ASSERT_TRUE(SavePixmapJPEG(src, path, 75)) << format;
    imgfix::JpegInfo info = imgfix::DecodeJPEGRef(imgfix::ReadFile(path));
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.components, 3) << format;
    EXPECT_EQ(info.colorSpace, JCS_YCbCr);
    EXPECT_FALSE(info.progressive);
    // Content survives within JPEG noise; a grey source stays grey.
    TPixmap back = LoadPixmapJPEG(path);
    ASSERT_NE(back, nullptr);
    int worst = 0;
    for (int y = 0; y < 48; y += 5) {
      for (int x = 0; x < 64; x += 5) {
        uint32_t a = ReadPixel(ConvertPixmap(src, PF_RGB888), x, y), b = ReadPixel(back, x, y);
        for (int s = 0; s < 24; s += 8)
          worst = std::max(worst, std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)));
      }
    }
    EXPECT_LE(worst, 12) << format;
  }
}

TEST_F(JpegSave, QualityIsTheOneAskedFor) {
  // libjpeg at quality q with its defaults: the luminance table's first
  // entry is 16 scaled by 5000/q % (q < 50) or 200 - 2q % (q >= 50).
  TPixmap src = Picture(32, 32, PF_RGB888);
  for (auto [quality, dcQuant] : {std::pair{75, 8}, {50, 16}, {100, 1}, {10, 80}}) {
    std::string path = dir / "q.jpg";
    ASSERT_TRUE(SavePixmapJPEG(src, path, quality));
    Bytes file = imgfix::ReadFile(path);
    // First DQT segment: FF DB, length, Pq/Tq, then 64 entries in zigzag.
    size_t i = 2;
    while (i + 5 < file.size() && !(file[i] == 0xFF && file[i + 1] == 0xDB)) ++i;
    ASSERT_LT(i + 5, file.size());
    EXPECT_EQ(file[i + 5], dcQuant) << "quality " << quality;
  }
}

TEST_F(JpegSave, ReplacesTheFileAndKeepsItsPermissionBits) {
  std::string path = dir / "beach.PNG";
  imgfix::WriteFile(path, imgfix::RgbPNG(2, 2, {1, 2, 3, 4}));
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(SavePixmapJPEG(Picture(512, 512, PF_RGB888), path, 75));
  EXPECT_EQ(Mode(path), 0640u);
  imgfix::JpegInfo info = imgfix::DecodeJPEGRef(imgfix::ReadFile(path));
  EXPECT_TRUE(info.ok);
  EXPECT_EQ(info.width, 512);
  ExpectOnly({"beach.PNG"});

  // A new file gets the usual permissions of a new file.
  mode_t mask = umask(022);
  ASSERT_TRUE(SavePixmapJPEG(Picture(8, 8, PF_RGB888), dir / "new.jpg", 75));
  umask(mask);
  EXPECT_EQ(Mode(dir / "new.jpg"), 0644u);
}

TEST_F(JpegSave, NameAsLongAsTheFolderAllowsIsReplaced) {
  // The temporary file beside it must fit the same limit.
  const long nameMax = pathconf(dir.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 12);
  for (size_t length : {static_cast<size_t>(nameMax) - 7, static_cast<size_t>(nameMax)}) {
    const std::string name = std::string(length - 4, 'b') + ".jpg";
    imgfix::WriteFile(dir / name, imgfix::EncodeJPEG(16, 16, 3, imgfix::Gradient(16, 16, 3)));
    ASSERT_TRUE(SavePixmapJPEG(Picture(40, 30, PF_RGB888), dir / name, 75)) << length;
    EXPECT_EQ(imgfix::DecodeJPEGRef(imgfix::ReadFile(dir / name)).width, 40) << length;
    ExpectOnly({name});
    std::filesystem::remove(dir / name);
  }
}

TEST_F(JpegSave, WriteProtectedFileKeepsItsBytes) {
  std::string path = dir / "protected.jpg";
  Bytes original = imgfix::EncodeJPEG(16, 16, 3, imgfix::Gradient(16, 16, 3));
  imgfix::WriteFile(path, original);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(SavePixmapJPEG(Picture(64, 64, PF_RGB888), path, 75));
  EXPECT_EQ(imgfix::ReadFile(path), original);
  EXPECT_EQ(Mode(path), 0444u);
  ExpectOnly({"protected.jpg"});
}

TEST_F(JpegSave, AnotherUsersPictureIsReplacedOnlyWhenItStaysTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files that belong to another user";
  ASSERT_EQ(chown(dir.path().c_str(), kPlayer, kPlayerGroup), 0);
  const Bytes original = imgfix::EncodeJPEG(16, 16, 3, imgfix::Gradient(16, 16, 3));
  const TPixmap pm = Picture(40, 30, PF_RGB888);
  const struct {
    const char* name;
    Owner owner;
    bool asPlayer;  // saved by the ordinary player, else by root
    bool replaced;
  } cases[] = {
      // Writable for the player through the group, but someone else's.
      {"fremd.jpg", {kOther, kPlayerGroup, 0660}, true, false},
      {"fremd_alle.jpg", {kOther, kOtherGroup, 0666}, true, false},
      // The player's own file of a group the player is not in.
      {"gruppe.jpg", {kPlayer, kOtherGroup, 0660}, true, false},
      // The player's own files, set-group-id bit included.
      {"eigen.jpg", {kPlayer, kPlayerGroup, 0640}, true, true},
      {"eigen_sgid.jpg", {kPlayer, kPlayerGroup, 02660}, true, true},
      // Root may hand the new file to its owner.
      {"root_fremd.jpg", {kOther, kOtherGroup, 0660}, false, true},
      {"root_sgid.jpg", {kOther, kOtherGroup, 02664}, false, true},
  };
  std::vector<std::string> names;
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    imgfix::WriteFile(path, original);
    ASSERT_EQ(chown(path.c_str(), c.owner.uid, c.owner.gid), 0);
    ASSERT_EQ(chmod(path.c_str(), c.owner.mode), 0);
    ASSERT_EQ(OwnerOf(path), c.owner);
    names.push_back(c.name);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    const int saved = c.asPlayer ? SaveAsPlayer(pm, path) : SavePixmapJPEG(pm, path, 75);
    ASSERT_GE(saved, 0) << "could not run as uid " << kPlayer;
    EXPECT_EQ(saved == 1, c.replaced);
    EXPECT_EQ(OwnerOf(path), c.owner);
    if (c.replaced) {
      EXPECT_EQ(imgfix::DecodeJPEGRef(imgfix::ReadFile(path)).width, 40);
    } else {
      EXPECT_EQ(imgfix::ReadFile(path), original);
    }
    ExpectOnly(names);
  }
}

TEST_F(JpegSave, EncoderFailureMidWriteLeavesTheOriginal) {
  std::string path = dir / "holiday.jpg";
  Bytes original = imgfix::EncodeJPEG(16, 16, 3, imgfix::Gradient(16, 16, 3));
  imgfix::WriteFile(path, original);
  // Noise, so that the encoder flushes several buffers before it fails.
  TPixmap big = CreatePixmap(1024, 768, PF_RGB888);
  uint32_t seed = 1;
  for (auto& b : big->pixels) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  for (int64_t failAfter : {int64_t{0}, int64_t{100}, int64_t{200000}}) {
    platform::testing::SetJpegWriteFailAfter(failAfter);
    EXPECT_FALSE(SavePixmapJPEG(big, path, 75)) << failAfter;
    EXPECT_EQ(imgfix::ReadFile(path), original) << failAfter;
    ExpectOnly({"holiday.jpg"});
  }
  // A new file that fails is not created at all.
  EXPECT_FALSE(SavePixmapJPEG(big, dir / "fresh.jpg", 75));
  ExpectOnly({"holiday.jpg"});
  platform::testing::SetJpegWriteFailAfter(-1);
  EXPECT_TRUE(SavePixmapJPEG(big, path, 75));
  EXPECT_NE(imgfix::ReadFile(path), original);
}

TEST_F(JpegSave, UnwritableTargetsAreRefused) {
  TPixmap pm = Picture(8, 8, PF_RGB888);
  std::filesystem::create_directory(dir / "x.jpg");
  EXPECT_FALSE(SavePixmapJPEG(pm, dir / "x.jpg", 75));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "x.jpg"));
  EXPECT_FALSE(SavePixmapJPEG(pm, dir / "missing/a.jpg", 75));
  EXPECT_FALSE(SavePixmapJPEG(nullptr, dir / "a.jpg", 75));
  EXPECT_FALSE(SavePixmapJPEG(pm, "", 75));
  ExpectOnly({"x.jpg"});
}

TEST_F(JpegSave, SymbolicLinks) {
  imgfix::TempDir outside;
  Bytes original = imgfix::EncodeJPEG(16, 16, 3, imgfix::Gradient(16, 16, 3));
  imgfix::WriteFile(outside / "elsewhere.jpg", original);
  imgfix::WriteFile(dir / "sibling.jpg", original);
  ASSERT_EQ(symlink((outside / "elsewhere.jpg").c_str(), (dir / "out.jpg").c_str()), 0);
  ASSERT_EQ(symlink("sibling.jpg", (dir / "in.jpg").c_str()), 0);
  ASSERT_EQ(symlink("nothing.jpg", (dir / "dangling.jpg").c_str()), 0);
  TPixmap pm = Picture(32, 32, PF_RGB888);

  // Leading out of the folder: refused, the far file never changes.
  EXPECT_FALSE(SavePixmapJPEG(pm, dir / "out.jpg", 75));
  EXPECT_EQ(imgfix::ReadFile(outside / "elsewhere.jpg"), original);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "out.jpg"));

  // Leading nowhere: refused, nothing created.
  EXPECT_FALSE(SavePixmapJPEG(pm, dir / "dangling.jpg", 75));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.jpg"));
  EXPECT_FALSE(std::filesystem::exists(dir / "nothing.jpg"));

  // Leading to a file beside it: written through, the link stays a link.
  EXPECT_TRUE(SavePixmapJPEG(pm, dir / "in.jpg", 75));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "in.jpg"));
  EXPECT_EQ(imgfix::DecodeJPEGRef(imgfix::ReadFile(dir / "sibling.jpg")).width, 32);
  ExpectOnly({"sibling.jpg", "out.jpg", "in.jpg", "dangling.jpg"});
}

TEST_F(JpegSave, RelativePathInTheCurrentDirectory) {
  std::string before = CurrentDir();
  ASSERT_TRUE(ChangeDir(dir.path()));
  imgfix::WriteFile("Puzzle_big.jpg", imgfix::EncodeJPEG(16, 16, 3, imgfix::Gradient(16, 16, 3)));
  TPixmap pm = LoadPixmapJPEG("Puzzle_big.jpg");
  ASSERT_NE(pm, nullptr);
  EXPECT_TRUE(SavePixmapJPEG(ResizePixmap(pm, 512, 512), "Puzzle_big.jpg", 75));
  EXPECT_EQ(PixmapWidth(LoadPixmapJPEG("Puzzle_big.jpg")), 512);
  ASSERT_TRUE(ChangeDir(before));
  ExpectOnly({"Puzzle_big.jpg"});
}
