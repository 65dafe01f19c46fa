// Helpers of the record-layer tests: every test in a scratch directory that
// becomes the current directory (with the death tests of the ends' tests),
// whole-file reads and writes, the console of a statement run in the test
// process, and the console of a death-test child left in a file.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "runend/ends_fixture.hpp"
#include "support/console.hpp"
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

// All channels closed before and after each test. A death-test child sends
// its console to the file CONSOLE.OUT of the scratch directory, where the
// test reads it once the child has ended.
class TextioTest : public ends_test::EndsTest {
protected:
  TextioTest() : EndsTest("yagi-textio") {}

  void SetUp() override {
    yagi::textio::close_all();
    EndsTest::SetUp();
    ::chmod(dir_.c_str(), 0777);
  }
  void TearDown() override {
    yagi::textio::close_all();
    EndsTest::TearDown();
  }

  // Everything the console receives while body runs and all channels are
  // closed after it (which adds the console's final line end).
  static std::string console(const std::function<void()>& body) {
    return support::console_output([&] {
      body();
      yagi::textio::close_all();
    });
  }

  // As EndsTest::dies_with, with the child's console in CONSOLE.OUT.
  std::string dies_with(int status, const std::function<void()>& body) {
    return EndsTest::dies_with(status, [&] {
      const int fd = ::open("CONSOLE.OUT", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0) ::_exit(96);
      yagi::textio::set_console_fd(fd);
      body();
    });
  }
};

} // namespace textio_test
