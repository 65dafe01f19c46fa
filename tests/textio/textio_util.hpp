// Helpers of the record-layer tests: a scratch directory that becomes the
// current directory, whole-file reads and writes, console capture through
// the console's file-descriptor hook, and death tests that hand back what
// the dying child wrote to standard error.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "support/files.hpp"
#include "support/redirect.hpp"
#include "support/scratch.hpp"
#include "textio/fault.hpp"
#include "textio/records.hpp"

namespace textio_test {

using support::slurp;
using support::spit;

inline bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Every test runs in a fresh scratch directory, with all channels closed
// before and after and the console sent to the file CONSOLE.OUT there.
class TextioTest : public ::testing::Test {
protected:
  void SetUp() override {
    yagi::textio::close_all();
    scratch_.emplace("yagi-textio");
    dir_ = scratch_->dir().string();
    ::chmod(dir_.c_str(), 0777);
    console_fd_ = ::open("CONSOLE.OUT", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(console_fd_, 0);
    yagi::textio::set_console_fd(console_fd_);
  }
  void TearDown() override {
    yagi::textio::close_all();
    yagi::textio::set_console_fd(1);
    if (console_fd_ >= 0) ::close(console_fd_);
    scratch_.reset(); // back to the old working directory, the scratch removed
  }

  // Everything the console received, after closing all channels (which adds
  // the console's final line end).
  std::string console() {
    yagi::textio::close_all();
    return slurp(dir_ + "/CONSOLE.OUT");
  }

  // Content of a file of the scratch directory.
  std::string file(const std::string& name) { return slurp(dir_ + "/" + name); }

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
    return slurp(path);
  }

  std::string dir_;
  int console_fd_ = -1;

private:
  std::optional<support::InScratch> scratch_;
};

} // namespace textio_test
