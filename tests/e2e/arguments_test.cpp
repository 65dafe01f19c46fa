// Whole-program runs with command-line arguments. The program reads none:
// any argument, of whatever form, is refused with one usage line on
// standard error and status 2 before the run starts, and the directory is
// left byte for byte as it was (no file opened for writing, created or
// changed). Without arguments the same directory is run as always, which
// shows that the launcher below starts the program as the tests do.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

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

// Starts the program in the run directory with the given arguments after
// its name, standard input from /dev/null and the standard streams caught
// beside the run directory, as RunDir::start does, and waits for it.
Result run_with(const RunDir& d, const std::vector<std::string>& args) {
  const support::Launch l = d.launch();
  const std::string out = l.out.string(), err = l.err.string();
  const std::string dir = l.dir.string(), program = l.program.string();
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || o < 0 || e < 0) ::_exit(121);
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    if (::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(121);
    ::close(in);
    ::close(o);
    ::close(e);
    ::execv(program.c_str(), argv.data());
    ::_exit(122);
  }
  return d.wait(pid, 60);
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
