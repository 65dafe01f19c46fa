// What a statement writes to the console of the test process: the
// statement runs with standard output sent into a memory file that has no
// name, which receives both what stdio sends to standard output and what the
// program's console channel writes to descriptor 1 with write(2) (the
// channel's default; a test that has pointed the channel elsewhere must
// point it back first). stdio is flushed before and after the statement.
// Nothing is left in any directory, so that parallel runs do not meet, and
// the memory file takes output of any size.
//
// A failure met inside the statement is printed into the capture too: test
// its outcome after the statement, where its message is shown.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "support/redirect.hpp"

namespace support {

namespace detail {

// Standard output sent into a memory file while it lives, then put back
// (also when the statement throws).
class ConsoleSink {
public:
  ConsoleSink() {
    mem_ = ::memfd_create("console", MFD_CLOEXEC);
    if (mem_ < 0) {
      ADD_FAILURE() << "cannot make a memory file for the console: "
                    << std::strerror(errno);
      return;
    }
    swap_.emplace(mem_, 1);
    if (!swap_->ok())
      ADD_FAILURE() << "cannot send standard output to the memory file: "
                    << std::strerror(errno);
  }
  ~ConsoleSink() {
    swap_.reset();
    if (mem_ >= 0) ::close(mem_);
  }
  ConsoleSink(const ConsoleSink&) = delete;
  ConsoleSink& operator=(const ConsoleSink&) = delete;

  // Puts standard output back; returns what the memory file received.
  std::string take() {
    if (swap_) swap_->put_back();
    std::string bytes;
    if (mem_ < 0) return bytes;
    char buf[1 << 16];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(mem_, buf, sizeof buf, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ADD_FAILURE() << "cannot read the console's memory file: " << std::strerror(errno);
        break;
      }
      if (n == 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
    return bytes;
  }

private:
  int mem_ = -1;
  std::optional<StreamSwap> swap_; // standard output on the memory file
};

} // namespace detail

// Runs statement (a callable taking no arguments) and returns the bytes it
// wrote to the console.
template <class Statement>
std::string console_output(Statement&& statement) {
  detail::ConsoleSink sink;
  std::forward<Statement>(statement)();
  return sink.take();
}

} // namespace support
