// Running the built program as a child process: standard input from
// /dev/null, standard output to a file, closed, /dev/full or a pipe,
// standard error to a file, optionally as the unprivileged user (so that
// file permissions bite when the tests run as root), and a wait with a time
// limit after which the program is killed.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace support {

inline constexpr uid_t NOBODY = 65534;

enum class Stdout { File, Closed, DevFull, Pipe };

struct Launch {
  std::filesystem::path dir;          // working directory of the run
  std::filesystem::path out, err;     // capture files (out: Stdout::File)
  Stdout how = Stdout::File;
  bool as_nobody = false;             // the child ends with 125 if it cannot
  int* pipe_read = nullptr;           // Stdout::Pipe: receives the read end
};

// Starts the program; returns its process id (-1 if no pipe could be made).
// The capture files are opened before the child gives up root, so that
// they need not be writable by the unprivileged user; the exit statuses
// 120 to 122 tell a child that failed before the program started.
inline pid_t start_program(const Launch& l) {
  int pfd[2] = {-1, -1};
  if (l.how == Stdout::Pipe && ::pipe(pfd) != 0) return -1;
  const std::string out = l.out.string(), err = l.err.string();
  const std::string dir = l.dir.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int in = ::open("/dev/null", O_RDONLY);
    if (e < 0 || in < 0) ::_exit(121);
    int o = -1;
    if (l.how == Stdout::File) o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (l.how == Stdout::DevFull) o = ::open("/dev/full", O_WRONLY);
    if (l.how == Stdout::Pipe) {
      o = pfd[1];
      ::close(pfd[0]);
    }
    if (l.how != Stdout::Closed && o < 0) ::_exit(121);
    if (l.as_nobody) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 ||
          ::setuid(NOBODY) != 0)
        ::_exit(125);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(e, 2);
    if (l.how == Stdout::Closed) {
      ::close(1);
    } else {
      ::dup2(o, 1);
      ::close(o);
    }
    ::close(e);
    ::close(in);
    ::execl(YAGI_EXE, YAGI_EXE, static_cast<char*>(nullptr));
    ::_exit(122);
  }
  if (l.how == Stdout::Pipe) {
    ::close(pfd[1]);
    if (l.pipe_read) *l.pipe_read = pfd[0];
    else ::close(pfd[0]);
  }
  return pid;
}

struct Ending {
  int status = -1;       // exit status, -1 when not exited normally
  int signal = 0;        // terminating signal, if any
  bool timed_out = false;
};

// Waits for the program; after the time limit it is killed and the
// ending says so.
inline Ending wait_program(pid_t pid, int seconds) {
  Ending r;
  int st = 0;
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const pid_t w = ::waitpid(pid, &st, WNOHANG);
    if (w == pid) break;
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &st, 0);
      r.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
  return r;
}

} // namespace support
