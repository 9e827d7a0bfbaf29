// Large photographs in the picture folder come out of the preparation
// 512x512, showing the whole picture up to its edges.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/motives.h"
#include "game/prepare.h"
#include "picture_fixtures.h"
#include "tests/support/start_values.h"

namespace {

using namespace fixtures;
namespace pf = platform;

// Four flat quadrants inside a white frame a 32nd of the picture wide, so
// a resize that lost or shifted rows or columns would show.
uint32_t Framed(int x, int y, int w, int h) {
  const int fx = w / 32, fy = h / 32;
  if (x < fx || y < fy || x >= w - fx || y >= h - fy) return 0xFFFFFFFFu;
  const bool right = x >= w / 2, bottom = y >= h / 2;
  if (!bottom) return right ? 0xFF00C800u : 0xFFC80000u;
  return right ? 0xFFC8C800u : 0xFF0000C8u;
}

bool Near(uint32_t a, uint32_t b, int tolerance = 24) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance) return false;
  return true;
}

// The prepared file is a 512x512 JPEG showing the whole framed picture.
void ExpectWholeFramedPicture(const std::string& path) {
  SCOPED_TRACE(path);
  const JpegInfo info = ReadJpegInfo(path);
  ASSERT_TRUE(info.ok);
  EXPECT_EQ(info.width, 512);
  EXPECT_EQ(info.height, 512);
  const pf::TPixmap pixels = pf::LoadPixmapJPEG(path);
  ASSERT_NE(pixels, nullptr);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{60, 60}, {450, 60}, {60, 450}, {450, 450}, {4, 4},
                                                             {507, 507}, {4, 300}, {507, 200}}) {
    EXPECT_TRUE(Near(pf::ReadPixel(pixels, x, y), Framed(x, y, 512, 512) | 0xFF000000u)) << x << ", " << y;
  }
}

// The growth of the process's peak memory while body runs, in bytes, taken
// in a child process so that nothing this process did before counts; -1 when
// the child failed.
long PeakGrowth(const std::function<void()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    body();
    getrusage(RUSAGE_SELF, &after);
    const long growth = (after.ru_maxrss - before.ru_maxrss) * 1024;
    const bool sent = write(pipeFds[1], &growth, sizeof growth) == static_cast<ssize_t>(sizeof growth);
    _exit(sent ? 0 : 1);
  }
  close(pipeFds[1]);
  long growth = -1;
  if (child < 0 || read(pipeFds[0], &growth, sizeof growth) != static_cast<ssize_t>(sizeof growth)) growth = -1;
  close(pipeFds[0]);
  int status = 0;
  if (child > 0 && (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)) growth = -1;
  return growth;
}

// A panorama beyond the size a whole picture may have is still read row
// by row, so it is prepared like any other photograph, in a few rows'
// worth of memory, and then enters the catalogue at 512x512.
using PrepareLarge = support::StartValuesTest;

TEST_F(PrepareLarge, PanoramasArePreparedRowByRow) {
  TempDir dir;
  fs::create_directory("Motives");
  const struct {
    const char* name;
    int w, h;
  } panoramas[] = {{"Puzzle_pano.jpg", 20000, 300}, {"turm.jpeg", 300, 20000}};
  // Held whole, either would take 18 MB (RGB) or 24 MB (RGBA) on top of
  // everything else; streamed, a few rows of 20000 pixels, the file and the
  // 512x512 result come to about 4 MB (7 MB with the sanitizers' redzones).
  const long whole = 20000L * 300 * 3;
  // One start each: the first prepares the wide one, the second the tall
  // one beside it (and leaves the wide one, prepared by then, alone).
  for (const auto& p : panoramas) {
    SCOPED_TRACE(p.name);
    const int w = p.w, h = p.h;
    const std::string path = std::string("Motives/") + p.name;
    WriteJpeg(path, w, h, [w, h](int x, int y) { return Framed(x, y, w, h); });
    EXPECT_EQ(pf::LoadPixmapJPEG(path), nullptr) << "beyond the limit of a picture held whole";

    const long growth = PeakGrowth([] { PreparePictureFolder(); });
    ASSERT_GE(growth, 0) << "the preparation did not finish";
    RecordProperty(std::string("peak_growth_bytes_") + p.name, static_cast<int>(growth));
    EXPECT_LT(growth, whole / 2) << "peak memory grew by " << growth << " bytes";
  }

  for (const auto& p : panoramas) ExpectWholeFramedPicture(std::string("Motives/") + p.name);

  OpenGameWindow();
  BuildCatalogue();
  ASSERT_EQ(MotiveCount, 2);
  for (const auto& record : *MotiveList) {
    SCOPED_TRACE(record->Filename);
    EXPECT_EQ(record->Motivwidth, 512.0f);
    EXPECT_EQ(record->Motivheight, 512.0f);
    EXPECT_EQ(pf::ImageWidth(record->Mirror), 512);
    EXPECT_EQ(pf::ImageHeight(record->Mirror), 73);
  }
}

TEST_F(PrepareLarge, LargePicturesBecomeTheWholePictureAt512) {
  TempDir dir;
  fs::create_directory("Motives");
  const struct {
    const char* name;
    int w, h;
  } pictures[] = {{"Puzzle_huge.jpg", 2048, 2048}, {"photo.jpg", 4096, 3072}, {"Puzzle_almost.jpeg", 2047, 2100}};
  for (const auto& p : pictures) {
    const int w = p.w, h = p.h;
    WriteJpeg(std::string("Motives/") + p.name, w, h, [w, h](int x, int y) { return Framed(x, y, w, h); });
  }

  PreparePictureFolder();

  for (const auto& p : pictures) ExpectWholeFramedPicture(std::string("Motives/") + p.name);
}

}  // namespace
