// Running the built program in a scratch directory: fixture files copied
// in, standard output and standard error caught in files, the exit status
// returned; and the reading of the files it leaves as records.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace e2e {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Records of file bytes split at CR LF; `complete` tells whether the bytes
// end with CR LF.
inline std::vector<std::string> split_records(const std::string& bytes,
                                              bool* complete = nullptr) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  bool done = true;
  while (pos < bytes.size()) {
    const std::size_t e = bytes.find("\r\n", pos);
    if (e == std::string::npos) {
      out.push_back(bytes.substr(pos));
      done = false;
      break;
    }
    out.push_back(bytes.substr(pos, e - pos));
    pos = e + 2;
  }
  if (complete) *complete = done;
  return out;
}

// How the console shows records whose first character is a blank.
inline std::string console_of(const std::vector<std::string>& recs) {
  std::string s;
  for (const auto& r : recs) s += r.empty() ? "\r\n" : "\r\n" + r.substr(1);
  return s;
}

// The error report with its line ends taken out, so that a text that the
// 80-column wrapping split over two lines reads whole again.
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

struct Result {
  int status = -1;     // exit status, or -1 when not exited normally
  int signal = 0;      // terminating signal, if any
  std::string out, err;
};

// A scratch directory holding a copy of a fixture directory.
class RunDir {
public:
  explicit RunDir(const std::string& fixture = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("yagi-e2e-") + info->test_suite_name() +
                       "-" + info->name() + "-" + std::to_string(::getpid());
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (!fixture.empty())
      fs::copy(fs::path(YAGI_SOURCE_DIR) / "tests/e2e/fixtures" / fixture, dir_,
               fs::copy_options::recursive);
  }
  ~RunDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path operator/(const std::string& f) const { return dir_ / f; }
  const fs::path& dir() const { return dir_; }

  // Starts the program here; returns its process id.
  pid_t start() const {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(120);
      const int out = ::open("stdout.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open("stderr.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = ::open("/dev/null", O_RDONLY);
      if (out < 0 || err < 0 || in < 0) ::_exit(121);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execl(YAGI_EXE, YAGI_EXE, static_cast<char*>(nullptr));
      ::_exit(122);
    }
    return pid;
  }

  // Waits for the program, killing it after the time limit.
  Result wait(pid_t pid, int seconds = 120) const {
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
        ADD_FAILURE() << "program did not end within " << seconds << " s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
    r.out = slurp(dir_ / "stdout.bin");
    r.err = slurp(dir_ / "stderr.bin");
    fs::remove(dir_ / "stdout.bin");
    fs::remove(dir_ / "stderr.bin");
    return r;
  }

  Result run(int seconds = 120) const { return wait(start(), seconds); }

private:
  fs::path dir_;
};

} // namespace e2e
