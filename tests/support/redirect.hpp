// Pointing a standard stream (standard output, or standard error) at
// another descriptor for a while and putting it back (StreamSwap), and, on
// it, sending a standard stream of a death-test child into a file for the
// rest of its life (the child ends before the scope does, which would put
// the stream back), so that the test reads it once the child has ended.
// What a statement of the test process itself writes to the console is
// caught with support::console_output (support/console.hpp).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace support {

// Descriptor fd (1: standard output, 2: standard error) pointed at the
// open descriptor target while this lives, or until put_back(); then put
// back as it was (closed again if it was closed). stdio is flushed at both
// changes. ok() is false when the stream could not be pointed there.
class StreamSwap {
public:
  StreamSwap(int target, int fd) : fd_(fd) {
    std::fflush(nullptr);
    saved_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3); // -1: the stream was closed
    if (::dup2(target, fd) < 0) {
      if (saved_ >= 0) ::close(saved_);
      saved_ = -1;
      return;
    }
    swapped_ = true;
  }
  ~StreamSwap() { put_back(); }
  StreamSwap(const StreamSwap&) = delete;
  StreamSwap& operator=(const StreamSwap&) = delete;

  bool ok() const { return swapped_; }

  void put_back() {
    std::fflush(nullptr);
    if (!swapped_) return;
    swapped_ = false;
    if (saved_ < 0) {
      ::close(fd_);
      return;
    }
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
  }

private:
  int fd_;
  int saved_ = -1; // the stream as it was, to put back
  bool swapped_ = false;
};

class Redirect {
public:
  // Sends descriptor fd (1: standard output, 2: standard error) into file,
  // created or emptied. A file that cannot be opened fails the test, with
  // the reason on the test's standard error too (a death-test child's
  // failures reach the parent only that way), and leaves the stream as it
  // was.
  explicit Redirect(const std::filesystem::path& file, int fd = 1) {
    std::fflush(nullptr);
    const int f = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (f < 0) {
      const std::string why = "cannot send descriptor " + std::to_string(fd) +
                              " to " + file.string() + ": " + std::strerror(errno);
      std::fprintf(stderr, "test redirect: %s\n", why.c_str());
      ADD_FAILURE() << why;
      return;
    }
    swap_.emplace(f, fd);
    ::close(f);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

private:
  std::optional<StreamSwap> swap_;
};

} // namespace support
