// Running the built program under hostile conditions: a scratch run
// directory made from a fixture, standard output as a file, closed, /dev/full
// or a pipe, the run optionally made as an unprivileged user (so that file
// permissions bite when the tests run as root), a time limit, and checks of
// what a run leaves: complete CR LF records and a well-formed error report.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/harness.hpp"

namespace robust {

namespace fs = std::filesystem;

inline constexpr uid_t NOBODY = 65534;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// True when the bytes are whole CR LF records (or nothing at all).
inline bool whole_records(const std::string& b) {
  return b.empty() || (b.size() >= 2 && b.compare(b.size() - 2, 2, "\r\n") == 0);
}

// Records split at CR LF; a last piece without its line end is kept too.
inline std::vector<std::string> records(const std::string& b) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < b.size()) {
    const std::size_t e = b.find("\r\n", pos);
    if (e == std::string::npos) {
      out.push_back(b.substr(pos));
      break;
    }
    out.push_back(b.substr(pos, e - pos));
    pos = e + 2;
  }
  return out;
}

// What is wrong with an error report (empty when it is well formed).
inline std::string report_fault(const std::string& err) {
  return yagi::fuzz::report_problem(err);
}

// The report with its line breaks taken out.
inline std::string flat(const std::string& report) {
  std::string s;
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report[i] == '\r' && i + 1 < report.size() && report[i + 1] == '\n') {
      ++i;
      continue;
    }
    s += report[i];
  }
  return s;
}

enum class Stdout { File, Closed, DevFull, Pipe };

struct Result {
  int status = -1; // exit status, -1 when ended by a signal or still running
  int signal = 0;
  bool timed_out = false;
  std::string out, err;
};

// A scratch run directory. Its captured standard output and error live in
// a directory of their own beside it, so that the run directory holds the
// program's files alone.
class RunDir {
public:
  explicit RunDir(const std::string& fixture = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("yagi-robust-") + info->test_suite_name() +
                       "-" + info->name() + "-" + std::to_string(::getpid());
    for (char& c : name)
      if (c == '/') c = '_';
    base_ = fs::temp_directory_path() / name;
    fs::remove_all(base_);
    dir_ = base_ / "run";
    fs::create_directories(dir_);
    fs::create_directories(base_ / "cap");
    if (!fixture.empty())
      fs::copy(fs::path(YAGI_SOURCE_DIR) / "tests/robust/fixtures" / fixture,
               dir_, fs::copy_options::recursive);
  }
  ~RunDir() {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(base_, ec);
  }
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  fs::path operator/(const std::string& f) const { return dir_ / f; }
  const fs::path& dir() const { return dir_; }

  void mode(int m) const {
    char b[16];
    std::snprintf(b, sizeof b, "%4d\r\n", m);
    spit(dir_ / "MODE.DAT", b);
  }

  // Hands the run directory and the captures to the unprivileged user, so
  // that a run as that user may work in them.
  void give_to_nobody() const {
    for (const fs::path& p : {base_, dir_, base_ / "cap"})
      if (::chown(p.c_str(), NOBODY, NOBODY) != 0) return;
    for (const auto& e : fs::directory_iterator(dir_))
      if (::chown(e.path().c_str(), NOBODY, NOBODY) != 0) return;
  }

  // Starts the program in the run directory. With as_nobody the child
  // gives up root first (and ends with 125 if it cannot).
  pid_t start(Stdout how = Stdout::File, bool as_nobody = false,
              int* pipe_read = nullptr) const {
    int pfd[2] = {-1, -1};
    if (how == Stdout::Pipe && ::pipe(pfd) != 0) return -1;
    const std::string out = (base_ / "cap/stdout.bin").string();
    const std::string err = (base_ / "cap/stderr.bin").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (as_nobody) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 ||
            ::setuid(NOBODY) != 0)
          ::_exit(125);
      }
      if (::chdir(dir_.c_str()) != 0) ::_exit(120);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      const int in = ::open("/dev/null", O_RDONLY);
      if (e < 0 || in < 0) ::_exit(121);
      ::dup2(in, 0);
      ::dup2(e, 2);
      switch (how) {
      case Stdout::File: {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (o < 0) ::_exit(121);
        ::dup2(o, 1);
        ::close(o);
        break;
      }
      case Stdout::Closed:
        ::close(1);
        break;
      case Stdout::DevFull: {
        const int o = ::open("/dev/full", O_WRONLY);
        if (o < 0) ::_exit(121);
        ::dup2(o, 1);
        ::close(o);
        break;
      }
      case Stdout::Pipe:
        ::dup2(pfd[1], 1);
        ::close(pfd[0]);
        ::close(pfd[1]);
        break;
      }
      ::close(e);
      ::close(in);
      ::execl(YAGI_EXE, YAGI_EXE, static_cast<char*>(nullptr));
      ::_exit(122);
    }
    if (how == Stdout::Pipe) {
      ::close(pfd[1]);
      if (pipe_read) *pipe_read = pfd[0];
      else ::close(pfd[0]);
    }
    return pid;
  }

  // Console bytes captured so far.
  std::string out_so_far() const { return slurp(base_ / "cap/stdout.bin"); }

  // Waits for the program; after the time limit it is killed and the
  // result says so.
  Result wait(pid_t pid, int seconds = 60) const {
    Result r;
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
    r.out = slurp(base_ / "cap/stdout.bin");
    r.err = slurp(base_ / "cap/stderr.bin");
    return r;
  }

  Result run(Stdout how = Stdout::File, bool as_nobody = false,
             int seconds = 60) const {
    return wait(start(how, as_nobody), seconds);
  }

  // Names of the entries of the run directory.
  std::set<std::string> entries() const {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(dir_))
      s.insert(e.path().filename().string());
    return s;
  }

private:
  fs::path base_, dir_;
};

} // namespace robust
