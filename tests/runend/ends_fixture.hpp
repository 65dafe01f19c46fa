// Helpers of the tests of a run's ends: every test in a fresh scratch
// directory that is the current directory, and death tests that hand back
// what the dying child wrote to standard error.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "support/files.hpp"
#include "support/redirect.hpp"
#include "support/scratch.hpp"

namespace ends_test {

class EndsTest : public ::testing::Test {
protected:
  explicit EndsTest(const char* scratch_prefix = "yagi-runend")
      : prefix_(scratch_prefix) {}

  void SetUp() override {
    scratch_.emplace(prefix_);
    dir_ = scratch_->dir().string();
  }
  void TearDown() override {
    scratch_.reset(); // back to the old working directory, the scratch removed
  }

  // Content of a file of the scratch directory.
  std::string file(const std::string& name) {
    return support::slurp(dir_ + "/" + name);
  }

  // Runs body in a death-test child with standard error sent to a file;
  // expects the exit status and returns what standard error received.
  std::string dies_with(int status, const std::function<void()>& body) {
    const std::string path = dir_ + "/STDERR.OUT";
    ::unlink(path.c_str());
    EXPECT_EXIT(
        {
          const support::Redirect err(path, 2);
          body();
          ::_exit(99); // the body was expected to end the process
        },
        ::testing::ExitedWithCode(status), "");
    return support::slurp(path);
  }

  std::string dir_;

private:
  const char* prefix_;
  std::optional<support::InScratch> scratch_;
};

} // namespace ends_test
