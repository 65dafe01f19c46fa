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
#include "support/run_dir.hpp"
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

using support::Result;

// A run directory made from a fixture of tests/robust/fixtures.
class RunDir : public support::RunDir {
public:
  explicit RunDir(const std::string& fixture = "")
      : support::RunDir("yagi-robust", "tests/robust/fixtures", fixture) {}
};

} // namespace robust
