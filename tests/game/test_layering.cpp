// The game talks to the platform only: no SDL header may appear in game/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/start_values.h"

using Layering = support::StartValuesTest;

TEST_F(Layering, GameNeverIncludesSdl) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(support::SourceDir() / "game")) {
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      EXPECT_EQ(line.find("SDL"), std::string::npos) << entry.path() << ": " << line;
    }
    ++files;
  }
  EXPECT_GT(files, 10);
}
