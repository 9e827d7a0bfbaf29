// Directory listing, current and program directory, and the embedded-asset
// registry.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "image_fixtures.h"
#include "platform/platform.h"
#include "tests/support/start_values.h"

using namespace platform;
using imgfix::Bytes;

using Files = support::StartValuesTest;

// The expected list comes from a plain readdir scan of the same unchanged folder, not from a
// written-out list, because the order depends on the file system. A ReadDir that sorted its result
// would fail here on most systems.
TEST_F(Files, ReadDirKeepsTheSystemsOrderWithoutDotEntries) {
  imgfix::TempDir dir;
  for (const char* name : {"notes.txt", "b.png", "c.JPG", "d.jpeg", "zz", "a", ".hidden", "M"})
    imgfix::WriteFile(dir / name, Bytes{1});
  std::filesystem::create_directory(dir / "x.jpg");

  std::vector<std::string> expected;
  DIR* d = opendir(dir.path().c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") expected.push_back(e->d_name);
  closedir(d);

  std::vector<std::string> names = ReadDir(dir.path());
  EXPECT_EQ(names, expected);
  // Eight files and the folder x.jpg make nine: hidden names and subfolders count, and only "."
  // and ".." are dropped.
  EXPECT_EQ(names.size(), 9u);
  // With a trailing slash, as the game lists "Motives/".
  EXPECT_EQ(ReadDir(dir.path() + "/"), expected);
}

TEST_F(Files, UnreadableDirectoriesListEmpty) {
  imgfix::TempDir dir;
  imgfix::WriteFile(dir / "Motives", Bytes{1});
  // A file, a missing path and an empty folder give the same empty list, so a caller cannot tell
  // them apart by the result.
  EXPECT_TRUE(ReadDir(dir / "Motives").empty());     // a file
  EXPECT_TRUE(ReadDir(dir / "missing").empty());
  std::filesystem::create_directory(dir / "empty");
  EXPECT_TRUE(ReadDir(dir / "empty").empty());
}

TEST_F(Files, ChangeDirAndCurrentDir) {
  imgfix::TempDir dir;
  std::filesystem::create_directory(dir / "Motives");
  // The current directory belongs to the whole process, so it is saved here and restored on the
  // last line; otherwise later tests would start inside the temporary folder.
  const std::string start = CurrentDir();
  ASSERT_TRUE(ChangeDir(dir.path()));
  // canonical resolves symbolic links in the temporary path, which CurrentDir is expected to
  // report in resolved form.
  EXPECT_EQ(CurrentDir(), std::filesystem::canonical(dir.path()).string());
  EXPECT_TRUE(ChangeDir("Motives/"));
  EXPECT_EQ(CurrentDir(), std::filesystem::canonical(dir / "Motives").string());
  EXPECT_TRUE(ChangeDir(".."));
  EXPECT_EQ(CurrentDir(), std::filesystem::canonical(dir.path()).string());
  // Refused changes must leave the directory alone, which the comparison after them checks.
  EXPECT_FALSE(ChangeDir("missing"));
  EXPECT_FALSE(ChangeDir(""));
  EXPECT_EQ(CurrentDir(), std::filesystem::canonical(dir.path()).string());
  ASSERT_TRUE(ChangeDir(start));
}

TEST_F(Files, AppDirHoldsTheRunningProgram) {
  std::string app = AppDir();
  ASSERT_FALSE(app.empty());
  // A trailing slash is allowed only for the root itself: "/opt/x" gives false == false, "/" gives
  // true == true.
  EXPECT_EQ(app.back() == '/', app == "/");
  EXPECT_TRUE(std::filesystem::exists(app + "/tessaro_tests")) << app;
  // Independent of the current directory.
  imgfix::TempDir dir;
  std::string start = CurrentDir();
  ASSERT_TRUE(ChangeDir(dir.path()));
  EXPECT_EQ(AppDir(), app);
  ASSERT_TRUE(ChangeDir(start));
}

using Assets = support::StartValuesTest;

TEST_F(Assets, FirstRegistrationWinsAndNamesAreCaseSensitive) {
  // The registry hands out the registered pointer itself, so the arrays are static to stay valid
  // after this test returns.
  static const uint8_t first[] = {1, 2, 3};
  static const uint8_t second[] = {9, 9};
  static const uint8_t other[] = {7};
  RegisterAsset("Archive\\ButtonL.png", first, sizeof first);
  RegisterAsset("Archive\\ButtonL.png", second, sizeof second);
  RegisterAsset("archive\\buttonl.png", other, sizeof other);

  const uint8_t* data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(FindAsset("Archive\\ButtonL.png", &data, &size));
  EXPECT_EQ(data, first);  // a view, not a copy
  EXPECT_EQ(size, 3u);
  ASSERT_TRUE(FindAsset("incbin::Archive\\ButtonL.png", &data, &size));
  EXPECT_EQ(data, first);

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadSource("incbin::Archive\\ButtonL.png", bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_TRUE(ReadSource("incbin::archive\\buttonl.png", bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{7}));
  // Near misses: wrong case, wrong separator, no folder, a trailing space, no name at all, and a
  // prefix in the wrong case.
  for (const char* wrong : {"incbin::ARCHIVE\\BUTTONL.PNG", "incbin::Archive/ButtonL.png", "incbin::ButtonL.png",
                            "incbin::Archive\\ButtonL.png ", "incbin::", "Incbin::Archive\\ButtonL.png"}) {
    EXPECT_FALSE(ReadSource(wrong, bytes)) << wrong;
    // On the first pass the vector still holds the {7} read above, so this shows that a failed
    // read empties it.
    EXPECT_TRUE(bytes.empty());
  }
  EXPECT_FALSE(FindAsset("Archive\\Buttonl.png", &data, &size));
}

TEST_F(Assets, ReadSourceReadsFiles) {
  imgfix::TempDir dir;
  // The zero byte in the middle catches a reader that treats the content as a C string.
  imgfix::WriteFile(dir / "a.bin", Bytes{5, 6, 7, 0, 8});
  imgfix::WriteFile(dir / "empty", Bytes{});
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadSource(dir / "a.bin", bytes));
  EXPECT_EQ(bytes, (Bytes{5, 6, 7, 0, 8}));
  // An empty file is a success with no bytes, so only the return value separates it from a
  // failure.
  ASSERT_TRUE(ReadSource(dir / "empty", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ReadSource(dir / "missing", bytes));
  EXPECT_FALSE(ReadSource(dir.path(), bytes));  // a folder
  // A FIFO named like a picture must not hang the reader.
  ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0644), 0);
  EXPECT_FALSE(ReadSource(dir / "pipe.jpg", bytes));
  EXPECT_EQ(LoadImage(dir / "pipe.jpg"), nullptr);
}

TEST_F(Files, NamesThatAreNotUtf8PassThroughUnchanged) {
  imgfix::TempDir dir;
  const std::string name = "caf\xE9\xFF.jpg";  // Latin-1 and a stray byte
  imgfix::WriteFile(dir / name, imgfix::EncodeJPEG(8, 8, 3, imgfix::Gradient(8, 8, 3)));
  std::vector<std::string> names = ReadDir(dir.path());
  ASSERT_EQ(names, std::vector<std::string>{name});
  EXPECT_NE(LoadImage(dir / names[0]), nullptr);
  TPixmap pm = LoadPixmapJPEG(dir / names[0]);
  ASSERT_NE(pm, nullptr);
  // The 8x8 picture is overwritten at 16x16 under the same name. Reading back width 16 and listing
  // a single entry proves that saving did not alter the name and create a second file.
  EXPECT_TRUE(SavePixmapJPEG(ResizePixmap(pm, 16, 16), dir / names[0], 75));
  EXPECT_EQ(PixmapWidth(LoadPixmapJPEG(dir / names[0])), 16);
  EXPECT_EQ(ReadDir(dir.path()), std::vector<std::string>{name});
}
