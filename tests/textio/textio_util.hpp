// Helpers of the record-layer tests: every test in a scratch directory that
// becomes the current directory (with the death tests of the ends' tests),
// whole-file reads and writes, and console capture through the console's
// file-descriptor hook.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runend/ends_fixture.hpp"
#include "support/files.hpp"
#include "textio/harness_hooks.hpp"
#include "textio/records.hpp"

namespace textio_test {

using support::slurp;
using support::spit;

inline bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// All channels closed before and after each test, and the console sent to
// the file CONSOLE.OUT of the scratch directory.
class TextioTest : public ends_test::EndsTest {
protected:
  TextioTest() : EndsTest("yagi-textio") {}

  void SetUp() override {
    yagi::textio::close_all();
    EndsTest::SetUp();
    ::chmod(dir_.c_str(), 0777);
    console_fd_ = ::open("CONSOLE.OUT", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(console_fd_, 0);
    yagi::textio::set_console_fd(console_fd_);
  }
  void TearDown() override {
    yagi::textio::close_all();
    yagi::textio::set_console_fd(1);
    if (console_fd_ >= 0) ::close(console_fd_);
    EndsTest::TearDown();
  }

  // Everything the console received, after closing all channels (which adds
  // the console's final line end).
  std::string console() {
    yagi::textio::close_all();
    return slurp(dir_ + "/CONSOLE.OUT");
  }

  int console_fd_ = -1;
};

} // namespace textio_test
