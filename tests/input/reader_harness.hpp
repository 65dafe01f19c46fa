// Test harness of the reader: a scratch directory per test holding the input
// files, the console of a run that returns captured, and runs that end the process
// (stops and faults) made in a death-test child whose console and error
// report are left in files of the scratch directory for the test to read.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "input/inyag.hpp"
#include "model/blocks.hpp"
#include "support/console.hpp"
#include "support/files.hpp"
#include "support/redirect.hpp"
#include "support/scratch.hpp"
#include "runend/fault.hpp"
#include "textio/harness_hooks.hpp"

namespace yagi::input::testing {

using support::crlf;
using support::slurp;

// A line padded with blanks to 80 columns (what the reader shows of it).
inline std::string pad80(std::string_view s) {
  std::string r(s);
  if (r.size() < 80) r.append(80 - r.size(), ' ');
  return r;
}

// Columns from..80 of a line padded to 80 columns.
inline std::string from_col(std::string_view s, int from) {
  return pad80(s).substr(static_cast<std::size_t>(from - 1));
}

inline void put(const std::string& name, const std::string& bytes) {
  support::spit(name, bytes);
}

// The two other files of a run that reads them without fault.
inline const std::string STACK_OF_ONE =
    crlf({"    1   3.00000   2.00000   4.00000   0.50000",
          "     0.000     0.000"});
inline const std::string SOME_WEIGHTS =
    crlf({"    1.0000    0.1000    1.0000    0.0100   50.0000"});

// What a run that ended left behind.
struct Ended {
  std::string out; // console bytes
  std::string err; // error report bytes
};

// The error report without its line breaks, so that a check does not
// depend on where the report wraps its lines.
inline std::string unwrapped(const std::string& s) { return support::flat(s); }

// Thrown by the exit hook of an in-process run.
struct RunEnded {
  int status;
};

class ReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    model::reset_blocks();
    scratch_.emplace("yagi-input");
  }
  void TearDown() override {
    scratch_.reset(); // back to the old working directory, the scratch removed
    model::reset_blocks();
  }

  // Writes the three input files; an empty string leaves a file out.
  void files(const std::string& input, const std::string& config = STACK_OF_ONE,
             const std::string& weights = SOME_WEIGHTS) {
    if (!input.empty()) put("INPUT.YAG", input);
    if (!config.empty()) put("CONFIG.DAT", config);
    if (!weights.empty()) put("WEIGHTS.DAT", weights);
  }

  // Runs the reader in this process; returns the console bytes it wrote.
  std::string run_returning() {
    // A run that ends here instead of returning must fail the test, not
    // end the test program with its status.
    std::optional<int> ended;
    const std::string out = support::console_output([&] {
      runend::set_exit_hook(+[](int status) { throw RunEnded{status}; });
      try {
        runend::RoutineScope ruv("RUV");
        inyag();
      } catch (const RunEnded& e) {
        ended = e.status;
      }
      runend::set_exit_hook(nullptr);
    });
    if (ended) ADD_FAILURE() << "the reader ended the run with status " << *ended;
    return out;
  }

  // Child side of a run that ends the process: console and report go to
  // files, the reader runs inside RUV and a return from it is a plain stop.
  [[noreturn]] static void run_child() {
    const support::Redirect console("console.out");
    const support::Redirect report("report.err", 2);
    runend::RoutineScope ruv("RUV");
    inyag();
    runend::stop();
  }

  // Runs the reader to the end of the process, expecting the status.
  Ended run_ending(int status) {
    EXPECT_EXIT(run_child(), ::testing::ExitedWithCode(status), "");
    Ended r{slurp("console.out"), slurp("report.err")};
    std::remove("console.out");
    std::remove("report.err");
    return r;
  }

private:
  std::optional<support::InScratch> scratch_; // the working directory
};

} // namespace yagi::input::testing
