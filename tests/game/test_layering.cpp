// The game talks to the platform only: no SDL header may appear in game/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

TEST(Layering, GameNeverIncludesSdl) {
  const char* root = std::getenv("TESSARO_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(root) / "game")) {
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      EXPECT_EQ(line.find("SDL"), std::string::npos) << entry.path() << ": " << line;
    }
    ++files;
  }
  EXPECT_GT(files, 10);
}
