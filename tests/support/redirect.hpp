// Sending a standard stream (standard output, or standard error) of a
// death-test child into a file for the rest of its life (the child ends
// before the scope does, which would put the stream back), so that the test
// reads it once the child has ended. What a statement of the test process
// itself writes to the console is caught with support::console_output
// (support/console.hpp).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace support {

class Redirect {
public:
  // Sends descriptor fd (1: standard output, 2: standard error) into file,
  // created or emptied. A file that cannot be opened fails the test, with
  // the reason on the test's standard error too (a death-test child's
  // failures reach the parent only that way), and leaves the stream as it
  // was.
  explicit Redirect(const std::filesystem::path& file, int fd = 1) : fd_(fd) {
    std::fflush(nullptr);
    const int f = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (f < 0) {
      const std::string why = "cannot send descriptor " + std::to_string(fd) +
                              " to " + file.string() + ": " + std::strerror(errno);
      std::fprintf(stderr, "test redirect: %s\n", why.c_str());
      ADD_FAILURE() << why;
      return;
    }
    saved_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::dup2(f, fd);
    ::close(f);
    redirected_ = true;
  }
  ~Redirect() {
    std::fflush(nullptr);
    if (!redirected_) return;
    if (saved_ < 0) {
      ::close(fd_); // the stream was closed before
      return;
    }
    ::dup2(saved_, fd_);
    ::close(saved_);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

private:
  int fd_;
  int saved_ = -1; // the stream as it was, to put back
  bool redirected_ = false;
};

} // namespace support
