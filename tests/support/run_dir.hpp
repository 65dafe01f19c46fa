// A run of the built program in a scratch directory: the run directory made
// from a fixture directory, the program started there (standard output as a
// file, closed, /dev/full or a pipe; optionally as the unprivileged user),
// its standard output and error caught in a directory beside the run
// directory, so that the run directory holds the program's files alone,
// and a wait with a time limit.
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

#include "support/files.hpp"
#include "support/program.hpp"
#include "support/scratch.hpp"

namespace support {

// How a run ended and what it wrote to its standard streams.
struct Result {
  int status = -1;        // exit status, -1 when not exited normally
  int signal = 0;         // terminating signal, if any
  bool timed_out = false; // killed after the time limit
  std::string out, err;
};

class RunDir {
public:
  // A scratch directory named after prefix holding the run directory, with
  // a copy of <source>/<fixtures>/<fixture> in it unless fixture is empty.
  RunDir(const std::string& prefix, const std::string& fixtures,
         const std::string& fixture)
      : base_(prefix), dir_(base_ / "run"), cap_(base_ / "cap") {
    std::filesystem::create_directory(dir_);
    std::filesystem::create_directory(cap_);
    if (!fixture.empty())
      std::filesystem::copy(std::filesystem::path(YAGI_SOURCE_DIR) / fixtures / fixture,
                            dir_, std::filesystem::copy_options::recursive);
  }
  ~RunDir() {
    // A test may have closed the run directory: open it again for removal.
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  std::filesystem::path operator/(const std::string& f) const { return dir_ / f; }
  const std::filesystem::path& dir() const { return dir_; }

  // MODE.DAT holding the run mode as one I4 record.
  void mode(int m) const {
    char b[16];
    std::snprintf(b, sizeof b, "%4d\r\n", m);
    spit(dir_ / "MODE.DAT", b);
  }

  // Hands the run directory, the files in it and the captures to the
  // unprivileged user, so that a run as that user may work in them; a
  // failure is a failure of the test.
  void give_to_nobody() const {
    std::vector<std::filesystem::path> paths = {base_.dir(), dir_, cap_};
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      paths.push_back(e.path());
    for (const std::filesystem::path& p : paths)
      if (::chown(p.c_str(), NOBODY, NOBODY) != 0)
        ADD_FAILURE() << "cannot hand " << p << " to the user nobody: "
                      << std::strerror(errno);
  }

  // How a run here is started: in the run directory, its standard output
  // and error caught beside it; a test may change a part before it starts
  // the program with support::start_program and waits with wait().
  Launch launch(Stdout how = Stdout::File, bool as_nobody = false,
                int* pipe_read = nullptr) const {
    return {dir_, cap_ / "stdout.bin", cap_ / "stderr.bin", how, as_nobody,
            pipe_read};
  }

  // Starts the program in the run directory; returns its process id. With
  // as_nobody the child gives up root first.
  pid_t start(Stdout how = Stdout::File, bool as_nobody = false,
              int* pipe_read = nullptr) const {
    return start_program(launch(how, as_nobody, pipe_read));
  }

  // Console bytes captured so far.
  std::string out_so_far() const { return slurp(cap_ / "stdout.bin"); }

  // Waits for the program; after the time limit it is killed. A run that
  // was never started, that did not end in time or whose child could not
  // start the program is a failure of the test.
  Result wait(pid_t pid, int seconds = 120) const {
    Result r;
    if (pid <= 0) {
      ADD_FAILURE() << "the program was not started: " << std::strerror(errno);
      return r;
    }
    const Ending e = wait_program(pid, seconds);
    r.status = e.status;
    r.signal = e.signal;
    r.timed_out = e.timed_out;
    r.out = slurp(cap_ / "stdout.bin");
    r.err = slurp(cap_ / "stderr.bin");
    if (e.timed_out)
      ADD_FAILURE() << "the program did not end within " << seconds
                    << " s and was killed";
    if (not_started(e.status))
      ADD_FAILURE() << "the child could not start the program (status "
                    << e.status << "): " << r.err;
    return r;
  }

  Result run(int seconds = 120) const { return wait(start(), seconds); }
  Result run(Stdout how, bool as_nobody = false, int seconds = 120) const {
    return wait(start(how, as_nobody), seconds);
  }

  // Names of the entries of the run directory.
  std::set<std::string> entries() const { return dir_entries(dir_); }

private:
  ScratchDir base_;
  std::filesystem::path dir_, cap_;
};

} // namespace support
