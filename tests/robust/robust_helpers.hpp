// Running the built program under hostile conditions: a scratch run
// directory made from a fixture, standard output as a file, closed, /dev/full
// or a pipe, the run optionally made as an unprivileged user (so that file
// permissions bite when the tests run as root), a time limit, and checks of
// what a run leaves: complete CR LF records and a well-formed error report.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/harness.hpp"
#include "support/files.hpp"
#include "support/program.hpp"
#include "support/scratch.hpp"

namespace robust {

namespace fs = std::filesystem;

using support::flat;
using support::NOBODY;
using support::slurp;
using support::spit;
using support::Stdout;
using support::whole_records;

// Records split at CR LF; a last piece without its line end is kept too.
inline std::vector<std::string> records(const std::string& b) {
  return support::split_records(b);
}

// What is wrong with an error report (empty when it is well formed).
inline std::string report_fault(const std::string& err) {
  return yagi::fuzz::report_problem(err);
}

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
  explicit RunDir(const std::string& fixture = "")
      : base_("yagi-robust"), dir_(base_ / "run") {
    fs::create_directories(dir_);
    fs::create_directories(base_ / "cap");
    if (!fixture.empty())
      fs::copy(fs::path(YAGI_SOURCE_DIR) / "tests/robust/fixtures" / fixture,
               dir_, fs::copy_options::recursive);
  }
  ~RunDir() {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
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

  // Hands the run directory, the files in it and the captures to the
  // unprivileged user, so that a run as that user may work in them; a
  // failure is a failure of the test.
  void give_to_nobody() const {
    std::vector<fs::path> paths = {base_.dir(), dir_, base_ / "cap"};
    for (const auto& e : fs::directory_iterator(dir_)) paths.push_back(e.path());
    for (const fs::path& p : paths)
      if (::chown(p.c_str(), NOBODY, NOBODY) != 0)
        ADD_FAILURE() << "cannot hand " << p << " to the user nobody: "
                      << std::strerror(errno);
  }

  // Starts the program in the run directory. With as_nobody the child
  // gives up root first (see support::not_started for a child that cannot).
  pid_t start(Stdout how = Stdout::File, bool as_nobody = false,
              int* pipe_read = nullptr) const {
    return support::start_program({dir_, base_ / "cap/stdout.bin",
                                   base_ / "cap/stderr.bin", how, as_nobody,
                                   pipe_read});
  }

  // Console bytes captured so far.
  std::string out_so_far() const { return slurp(base_ / "cap/stdout.bin"); }

  // Waits for the program; after the time limit it is killed and the
  // result says so.
  Result wait(pid_t pid, int seconds = 60) const {
    const support::Ending e = support::wait_program(pid, seconds);
    return Result{e.status, e.signal, e.timed_out,
                  slurp(base_ / "cap/stdout.bin"),
                  slurp(base_ / "cap/stderr.bin")};
  }

  Result run(Stdout how = Stdout::File, bool as_nobody = false,
             int seconds = 60) const {
    return wait(start(how, as_nobody), seconds);
  }

  // Names of the entries of the run directory.
  std::set<std::string> entries() const { return support::dir_entries(dir_); }

private:
  support::ScratchDir base_;
  fs::path dir_;
};

} // namespace robust
