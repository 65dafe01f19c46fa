// A started program that a test has not waited for yet: killed and reaped
// when the test leaves early (a failed assertion), so that no run is left
// going behind it.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

namespace robust {

class RunningChild {
public:
  explicit RunningChild(pid_t pid) : pid_(pid) {}
  ~RunningChild() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int st = 0;
    ::waitpid(pid_, &st, 0);
  }
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  pid_t pid() const { return pid_; }
  // The test waits for it itself from here on.
  pid_t release() {
    const pid_t p = pid_;
    pid_ = -1;
    return p;
  }

private:
  pid_t pid_;
};

} // namespace robust
