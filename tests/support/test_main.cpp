// The suite's main: GoogleTest, plus a check that every test starts from the
// start values, so that no test leans on what ran before it in the process.
#include <gtest/gtest.h>

#include "tests/support/start_values.h"

namespace {

class StartValuesCheck final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { resetsAtStart_ = support::ResetCount(); }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (support::ResetCount() == resetsAtStart_)
      ADD_FAILURE() << test.test_suite_name() << "." << test.name()
                    << " did not start from the start values: its fixture's SetUp must call "
                       "support::ResetToStartValues() (or derive from support::StartValuesTest)";
  }

 private:
  long resetsAtStart_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new StartValuesCheck);
  return RUN_ALL_TESTS();
}
