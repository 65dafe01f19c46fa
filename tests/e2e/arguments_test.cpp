// Whole-program runs with command-line arguments. The program reads none:
// any argument, of whatever form, is refused with one usage line on
// standard error and status 2 before the run starts, and the directory is
// left byte for byte as it was (no file opened for writing, created or
// changed). Without arguments the same directory is run as always, which
// shows that the arguments alone make the difference.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_helpers.hpp"

using namespace e2e;

namespace {

// Every entry of the run directory with its bytes.
std::map<std::string, std::string> snapshot(const RunDir& d) {
  std::map<std::string, std::string> files;
  for (const std::string& name : d.entries()) files[name] = slurp(d / name);
  return files;
}

// Runs the program in the run directory with the given arguments after
// its name, as RunDir::run does.
Result run_with(const RunDir& d, const std::vector<std::string>& args) {
  support::Launch l = d.launch();
  l.args = args;
  return d.wait(support::start_program(l), 60);
}

// A directory whose run would write: a complete single analysis with an
// old PATTERN.DAT, which a run writes over.
const std::string kOldPattern = "old pattern table\r\n";

void fill(const RunDir& d) {
  d.mode(3);
  spit(d / "PATTERN.DAT", kOldPattern);
}

TEST(Arguments, WithoutArgumentsTheRunGoesOn) {
  RunDir d("3el");
  fill(d);
  const Result r = run_with(d, {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind(ECHO_3EL, 0), 0u) << r.out;
  EXPECT_NE(slurp(d / "PATTERN.DAT"), kOldPattern);
}

TEST(Arguments, AnyArgumentIsRefusedAndTouchesNoFile) {
  const std::vector<std::vector<std::string>> cases = {
      {"--help"}, {"-h"}, {"x"}, {""}, {"-"}, {"INPUT.YAG"}, {"--help", "-v"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += "'" + a + "' ";
    // A full directory, and one holding INPUT.YAG alone, where a run would
    // create the missing CONFIG.DAT.
    for (const bool full : {true, false}) {
      RunDir d(full ? "3el" : "");
      if (full) fill(d);
      else spit(d / "INPUT.YAG", slurp(fs::path(YAGI_SOURCE_DIR) /
                                       "tests/e2e/fixtures/3el/INPUT.YAG"));
      const auto before = snapshot(d);
      const Result r = run_with(d, args);
      EXPECT_EQ(r.status, 2) << shown << r.err;
      EXPECT_EQ(r.signal, 0) << shown;
      EXPECT_EQ(r.out, "") << shown;
      EXPECT_EQ(r.err.rfind("usage: yagicalc", 0), 0u) << shown << r.err;
      EXPECT_NE(r.err.find("README.md"), std::string::npos) << shown << r.err;
      ASSERT_FALSE(r.err.empty()) << shown;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << r.err;
      EXPECT_EQ(snapshot(d), before) << shown << (full ? "full" : "INPUT.YAG only");
    }
  }
}

} // namespace
