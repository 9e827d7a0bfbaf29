// Every test starts from the values a fresh process starts with, whatever
// ran before it in the same process: the game's globals as declared, and the
// platform layer (asset registry, input, clock, drawing state, font choice,
// mixer, backend) as the program finds it. Fixtures call ResetToStartValues
// first thing in SetUp; tests without set-up of their own use StartValuesTest.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace support {

void ResetToStartValues();

// How many times ResetToStartValues has run in this process; the test main
// uses it to fail a test whose fixture never called it.
long ResetCount();

class StartValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetToStartValues(); }
};

// The source tree: TESSARO_SOURCE_DIR when set, else the tree this suite was
// built from.
std::filesystem::path SourceDir();

}  // namespace support
