// Running the built program in a scratch directory: fixture files copied
// in, standard output and standard error caught in files, the exit status
// returned; and the reading of the files it leaves as records.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/files.hpp"
#include "support/program.hpp"
#include "support/scratch.hpp"

namespace e2e {

namespace fs = std::filesystem;

using support::console_of;
using support::flat;
using support::slurp;
using support::spit;
using support::split_records;

struct Result {
  int status = -1;     // exit status, or -1 when not exited normally
  int signal = 0;      // terminating signal, if any
  std::string out, err;
};

// A scratch directory holding a copy of a fixture directory.
class RunDir {
public:
  explicit RunDir(const std::string& fixture = "") : scratch_("yagi-e2e") {
    if (!fixture.empty())
      fs::copy(fs::path(YAGI_SOURCE_DIR) / "tests/e2e/fixtures" / fixture, dir(),
               fs::copy_options::recursive);
  }
  fs::path operator/(const std::string& f) const { return dir() / f; }
  const fs::path& dir() const { return scratch_.dir(); }

  // Starts the program here; returns its process id.
  pid_t start() const {
    return support::start_program(
        {dir(), dir() / "stdout.bin", dir() / "stderr.bin"});
  }

  // Waits for the program, killing it after the time limit.
  Result wait(pid_t pid, int seconds = 120) const {
    const support::Ending e = support::wait_program(pid, seconds);
    if (e.timed_out)
      ADD_FAILURE() << "program did not end within " << seconds << " s";
    Result r{e.status, e.signal, slurp(dir() / "stdout.bin"),
             slurp(dir() / "stderr.bin")};
    fs::remove(dir() / "stdout.bin");
    fs::remove(dir() / "stderr.bin");
    return r;
  }

  Result run(int seconds = 120) const { return wait(start(), seconds); }

private:
  support::ScratchDir scratch_;
};

} // namespace e2e
