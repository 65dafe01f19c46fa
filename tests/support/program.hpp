// Running the built program as a child process: standard input from
// /dev/null, standard output to a file, closed, /dev/full or a pipe,
// standard error to a file, optionally as the unprivileged user (so that
// file permissions bite when the tests run as root), and a wait with a time
// limit after which the program is killed.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_root.hpp"

namespace support {

inline constexpr uid_t NOBODY = 65534;

enum class Stdout { File, Closed, DevFull, Pipe };

struct Launch {
  std::filesystem::path dir;          // working directory of the run
  std::filesystem::path out, err;     // capture files (out: Stdout::File)
  Stdout how = Stdout::File;
  bool as_nobody = false;             // run as the unprivileged user
  int* pipe_read = nullptr;           // Stdout::Pipe: receives the read end
  std::filesystem::path program = YAGI_EXE;
  std::vector<std::string> args{};    // arguments after the program's name
};

// Exit statuses of a child that ended before the program started: it could
// not enter the run directory (120), open its standard streams (121), start
// the program (122) or give up root (125). The child then says why on the
// captured standard error and on the test's own.
inline bool not_started(int status) {
  return status == 120 || status == 121 || status == 122 || status == 125;
}

namespace detail {

// A descriptor of the program that the unprivileged user may execute,
// opened by the caller, or -1 with errno set. The program is started through
// it, so the directories above the program need not be open to that user
// (a checkout in a home directory of mode 0700). A program file that the
// user may not read and execute (a build made under umask 077) is copied
// into a file that it may; the copy has no name left once it is open, so
// nothing of it remains in the temporary directory.
inline int program_for_nobody(const std::filesystem::path& program) {
  const int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  if ((st.st_mode & (S_IROTH | S_IXOTH)) == (S_IROTH | S_IXOTH)) return fd;
  std::string dir = (temp_root() / "yagi-program-XXXXXX").string();
  int copy = -1, err = 0;
  if (::mkdtemp(dir.data()) == nullptr) {
    err = errno;
  } else {
    const std::string file = dir + "/yagicalc";
    const int w = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (w < 0) err = errno;
    bool ok = w >= 0 && ::fchmod(w, 0755) == 0;
    char buf[1 << 16];
    for (ssize_t n; ok && (n = ::read(fd, buf, sizeof buf)) != 0;) {
      if (n < 0 || ::write(w, buf, static_cast<std::size_t>(n)) != n) ok = false;
    }
    if (!ok && err == 0) err = errno ? errno : EIO;
    if (w >= 0 && ::close(w) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (ok) {
      copy = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (copy < 0) err = errno;
    }
    ::unlink(file.c_str());
    ::rmdir(dir.c_str());
  }
  ::close(fd);
  errno = err;
  return copy;
}

// Writes "cannot WHAT: <reason>" for a child that cannot start the
// program; only calls that are safe after a fork.
inline void say_not_started(int fd, const char* what, const char* path, int err) {
  const char* parts[] = {"test launcher: cannot ", what, " ", path, ": ",
                         std::strerror(err), "\n"};
  for (const char* p : parts) {
    const std::size_t n = std::strlen(p);
    if (::write(fd, p, n) != static_cast<ssize_t>(n)) return;
  }
}

} // namespace detail

// Starts the program; returns its process id (-1 if no pipe could be made).
// The capture files are opened, and the working directory entered, before
// the child gives up root, so that neither they nor the directories above
// the run directory need be open to the unprivileged user.
inline pid_t start_program(const Launch& l) {
  int pfd[2] = {-1, -1};
  if (l.how == Stdout::Pipe && ::pipe(pfd) != 0) return -1;
  const std::string out = l.out.string(), err = l.err.string();
  const std::string dir = l.dir.string(), program = l.program.string();
  int prog = -1, prog_errno = 0;
  if (l.as_nobody) {
    prog = detail::program_for_nobody(l.program);
    prog_errno = errno;
  }
  std::vector<std::string> words = {program};
  words.insert(words.end(), l.args.begin(), l.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The test's own standard error, for the reason of a failed start.
    const int test_err = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    int e = -1;
    auto fail = [&](int status, const char* what, const char* path, int why) {
      if (test_err >= 0) detail::say_not_started(test_err, what, path, why);
      if (e >= 0) detail::say_not_started(e, what, path, why);
      ::_exit(status);
    };
    e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (e < 0) fail(121, "open the capture file", err.c_str(), errno);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0) fail(121, "open", "/dev/null", errno);
    int o = -1;
    if (l.how == Stdout::File) o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (l.how == Stdout::DevFull) o = ::open("/dev/full", O_WRONLY);
    if (l.how == Stdout::Pipe) {
      o = pfd[1];
      ::close(pfd[0]);
    }
    if (l.how != Stdout::Closed && o < 0)
      fail(121, "open standard output", out.c_str(), errno);
    if (::chdir(dir.c_str()) != 0) fail(120, "enter the run directory", dir.c_str(), errno);
    if (l.as_nobody) {
      if (prog < 0) fail(122, "open the program", program.c_str(), prog_errno);
      if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 ||
          ::setuid(NOBODY) != 0)
        fail(125, "give up root for the user nobody to run", program.c_str(), errno);
    }
    ::dup2(in, 0);
    ::dup2(e, 2);
    if (l.how == Stdout::Closed) {
      ::close(1);
    } else {
      ::dup2(o, 1);
      ::close(o);
    }
    if (l.as_nobody) {
      // A copy of the program that another child, forked while the copy
      // was being written, still holds open for writing cannot be
      // executed until that child has started its own program.
      for (int tries = 0; tries < 500; ++tries) {
        ::fexecve(prog, argv.data(), environ);
        if (errno != ETXTBSY) break;
        ::usleep(10000);
      }
      fail(122, "execute as the user nobody", program.c_str(), errno);
    }
    ::execv(program.c_str(), argv.data());
    fail(122, "execute", program.c_str(), errno);
  }
  if (prog >= 0) ::close(prog);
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
// ending says so. No process id (a failed start) is no child to wait for:
// the ending is then status -1 at once, rather than a wait for any child.
inline Ending wait_program(pid_t pid, int seconds) {
  Ending r;
  if (pid <= 0) return r;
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
