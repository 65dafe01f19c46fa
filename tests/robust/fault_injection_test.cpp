// The program under injected faults, run as a process: output files that
// may not be written, a directory where no file may be created, standard
// output closed, full or cut off, and interruptions at random moments of
// the sweeps and of the optimisation. After each: the exit status, the
// error report, and output files of complete CR LF records only. Runs as
// the unprivileged user (so that file permissions bite under root) start
// wherever the program and the run directory lie.
#include "robust_helpers.hpp"

#include <sys/stat.h>

#include <random>

namespace robust {
namespace {

// Runs as root ignore file permissions: the child then gives up root.
bool as_nobody() { return ::geteuid() == 0; }

// A report of one line in the routine, called by the main program (or in
// the main program itself).
std::string report_line(const std::string& what, const std::string& routine) {
  return "\r\n" + what + " in " + routine +
         (routine == "RUV" ? "" : "\r\nCalled by RUV") + "\r\n";
}

struct OutputCase {
  int mode;
  const char* file;    // the run's output file
  const char* routine; // the routine that writes its first record
};

const OutputCase OUTPUTS[] = {
    {3, "PATTERN.DAT", "GETGAIN"},
    {2, "STACK.DAT", "GETRUV"},
    {1, "FREQ.DAT", "GETFRE"},
    {0, "WOQ.YAG", "GETOPT"},
};

// An output file that is a directory: the run ends with a file report
// naming it and channel 8 (whether the open refuses the directory or its
// first record fails), and the directory is left alone.
TEST(UnwritableOutput, DirectoryInPlaceOfTheFile) {
  for (const OutputCase& c : OUTPUTS) {
    SCOPED_TRACE(c.file);
    RunDir d("3el");
    d.mode(c.mode);
    fs::create_directory(d / c.file);
    const Result r = d.run();
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(report_fault(r.err), "") << r.err;
    const std::string rep = flat(r.err);
    EXPECT_NE(rep.find(std::string(", File=") + c.file + ", Unit=8"),
              std::string::npos) << rep;
    EXPECT_NE(rep.find(std::string(" in ") + c.routine + "Called by RUV"),
              std::string::npos) << rep;
    EXPECT_TRUE(fs::is_directory(d / c.file));
    EXPECT_TRUE(whole_records(r.out));
  }
}

// A read-only output file keeps its old bytes; the run ends at its first
// record with the report.
TEST(UnwritableOutput, ReadOnlyFileKeepsItsContent) {
  for (const OutputCase& c : OUTPUTS) {
    SCOPED_TRACE(c.file);
    RunDir d("3el");
    d.mode(c.mode);
    const std::string old = "old content\r\n";
    spit(d / c.file, old);
    ::chmod((d / c.file).c_str(), 0444);
    if (as_nobody()) d.give_to_nobody();
    const Result r = d.run(Stdout::File, as_nobody());
    ASSERT_FALSE(support::not_started(r.status)) << r.err;
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, report_line(std::string("Write error, File=") + c.file +
                                     ", Unit=8, Record=1, Position=0",
                                 c.routine));
    EXPECT_EQ(slurp(d / c.file), old);
    EXPECT_TRUE(whole_records(r.out));
  }
}

// In a directory where no file may be created, the first file that the
// run must create ends it with the open's report; nothing is created.
TEST(NoFileMayBeCreated, FirstFileToCreateEndsTheRun) {
  struct Case {
    int mode;           // -1: no MODE.DAT at all
    const char* file;   // the file the report names
    int unit;
    const char* routine;
  } cases[] = {
      {-1, "MODE.DAT", 5, "RUV"},
      {3, "PATTERN.DAT", 8, "GETGAIN"},
      {2, "STACK.DAT", 8, "GETRUV"},
      {1, "FREQ.DAT", 8, "GETFRE"},
      // No new design can be written beside a missing WOQ.YAG, nor the
      // file itself created: the report names the file the user knows.
      {0, "WOQ.YAG", 8, "GETOPT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    RunDir d("3el");
    if (c.mode >= 0) d.mode(c.mode);
    const auto before = d.entries();
    if (as_nobody()) d.give_to_nobody();
    ::chmod(d.dir().c_str(), 0555);
    const Result r = d.run(Stdout::File, as_nobody());
    ::chmod(d.dir().c_str(), 0755);
    ASSERT_FALSE(support::not_started(r.status)) << r.err;
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, report_line(std::string("Cannot open or create file, File=") +
                                     c.file + ", Unit=" + std::to_string(c.unit),
                                 c.routine));
    EXPECT_EQ(d.entries(), before);
    EXPECT_TRUE(whole_records(r.out));
  }
}

// A run as the unprivileged user does not depend on where the checkout and
// the temporary directory lie: here the program is a copy that only root
// may read, in a directory that only root may enter, and the run directory
// lies below one as well. The run is made, and as that user (its file is
// the user's).
TEST(UnprivilegedRun, NeedsNoPathOpenToTheUser) {
  if (!as_nobody()) GTEST_SKIP() << "giving up root needs root";
  const support::ScratchDir closed("yagi-closed");
  fs::create_directories(closed / "bin");
  fs::create_directories(closed / "above/run");
  fs::copy_file(YAGI_EXE, closed / "bin/yagicalc");
  for (const char* f : {"CONFIG.DAT", "INPUT.YAG", "WEIGHTS.DAT"})
    fs::copy_file(fs::path(YAGI_SOURCE_DIR) / "tests/robust/fixtures/3el" / f,
                  closed / "above/run" / f);
  spit(closed / "above/run/MODE.DAT", "   3\r\n");
  for (const char* p : {"", "bin", "bin/yagicalc", "above"})
    ASSERT_EQ(::chmod((closed / p).c_str(), 0700), 0) << p;
  for (const auto& e : fs::recursive_directory_iterator(closed / "above/run"))
    ASSERT_EQ(::chown(e.path().c_str(), NOBODY, NOBODY), 0);
  ASSERT_EQ(::chown((closed / "above/run").c_str(), NOBODY, NOBODY), 0);

  support::Launch l{closed / "above/run", closed / "out", closed / "err"};
  l.as_nobody = true;
  l.program = closed / "bin/yagicalc";
  const support::Ending e = support::wait_program(support::start_program(l), 60);
  const std::string err = slurp(closed / "err");
  ASSERT_FALSE(support::not_started(e.status)) << err;
  EXPECT_EQ(e.status, 0) << err;
  EXPECT_EQ(err, "");
  struct stat st;
  ASSERT_EQ(::stat((closed / "above/run/PATTERN.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, NOBODY);
  const std::string pattern = slurp(closed / "above/run/PATTERN.DAT");
  EXPECT_TRUE(whole_records(pattern));
  EXPECT_EQ(records(pattern).back(), "  179.68   100.000");
}

// A child that cannot start the program ends with a status of its own and
// says why, on the captured standard error.
TEST(UnprivilegedRun, ChildThatCannotStartTheProgramSaysWhy) {
  const support::ScratchDir d("yagi-launch");
  struct Case {
    const char* dir;     // below the scratch directory
    const char* program; // empty: the built program
    bool as_nobody;
    int status;
    const char* says;
  } cases[] = {
      {"missing", "", false, 120, "cannot enter the run directory"},
      {"", "no-such-program", false, 122, "cannot execute"},
      {"", "no-such-program", true, 122, "cannot open the program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " " + c.program);
    if (c.as_nobody && !as_nobody()) continue;
    support::Launch l{d / c.dir, d / "out", d / "err"};
    l.as_nobody = c.as_nobody;
    if (*c.program) l.program = d / c.program;
    const support::Ending e = support::wait_program(support::start_program(l), 60);
    EXPECT_EQ(e.status, c.status);
    EXPECT_TRUE(support::not_started(e.status));
    EXPECT_NE(slurp(d / "err").find(c.says), std::string::npos) << slurp(d / "err");
  }
}

// Standard output closed or on a full medium: the first console record is
// a failed write of the console, reported as such; no file is written, and
// the input files are left as they were (a closed standard output must not
// make a file opened later receive the console's records).
TEST(BrokenConsole, ClosedOrFullStandardOutput) {
  for (const Stdout how : {Stdout::Closed, Stdout::DevFull}) {
    for (int mode = 0; mode <= 3; ++mode) {
      SCOPED_TRACE(std::string(how == Stdout::Closed ? "closed" : "full") +
                   ", mode " + std::to_string(mode));
      RunDir d("3el");
      d.mode(mode);
      const std::string input = slurp(d / "INPUT.YAG");
      const auto before = d.entries();
      const Result r = d.run(how);
      EXPECT_EQ(r.status, 4);
      EXPECT_EQ(r.err, report_line("Write error, File=STDOUT, Unit=*, "
                                   "Record=1, Position=0",
                                   "INYAG"));
      EXPECT_EQ(slurp(d / "INPUT.YAG"), input);
      EXPECT_EQ(d.entries(), before);
    }
  }
}

// Standard output cut off in the middle of a long sweep (the reader goes
// away): the failed console write ends the run with the report, and the
// sweep's file holds whole rows only.
TEST(BrokenConsole, ReaderGoesAwayDuringASweep) {
  RunDir d("stack-sweep");
  d.mode(2);
  int rd = -1;
  const pid_t pid = d.start(Stdout::Pipe, false, &rd);
  ASSERT_GE(rd, 0);
  std::string got;
  char buf[4096];
  while (got.size() < 6000) {
    const ssize_t n = ::read(rd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  ::close(rd);
  const Result r = d.wait(pid);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(report_fault(r.err), "");
  EXPECT_NE(flat(r.err).find("Write error, File=STDOUT, Unit=*, Record="),
            std::string::npos)
      << r.err;
  EXPECT_NE(flat(r.err).find(" in GETRUV"), std::string::npos) << r.err;
  const std::string stack = slurp(d / "STACK.DAT");
  EXPECT_TRUE(whole_records(stack));
  const auto recs = records(stack);
  ASSERT_GT(recs.size(), 12u);
  for (std::size_t i = 12; i < recs.size(); ++i) EXPECT_EQ(recs[i].size(), 62u) << i;
}

// Waits until the program has written to the console (its handlers are in
// place by then), then a random while more, and interrupts it.
Result interrupt_at(const RunDir& d, std::mt19937& rng, int max_ms) {
  const pid_t pid = d.start();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (d.out_so_far().empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  std::uniform_int_distribution<int> ms(0, max_ms);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms(rng)));
  ::kill(pid, SIGINT);
  return d.wait(pid);
}

// The end of an interrupted run, or of one that finished first.
void expect_interrupted_or_done(const Result& r) {
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.status == 1 || r.status == 0) << r.status;
  if (r.status == 1) {
    ASSERT_GE(r.out.size(), 4u);
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "^C\r\n");
  } else {
    EXPECT_TRUE(whole_records(r.out));
  }
}

// Interruptions of both sweeps at random moments: status 1 (0 when the
// sweep was over first), no report, and a table of whole rows.
TEST(Interruption, RandomMomentsOfTheSweeps) {
  struct Case {
    int mode;
    const char* file;
    std::size_t row_len;
    std::size_t all_rows; // rows of a finished sweep (0: never finishes)
    int max_ms;
  } cases[] = {
      {2, "STACK.DAT", 62, 0, 400},
      {1, "FREQ.DAT", 64, 31, 500},
  };
  std::mt19937 rng(20270101);
  for (const Case& c : cases) {
    for (int trial = 0; trial < 8; ++trial) {
      SCOPED_TRACE(std::string(c.file) + " trial " + std::to_string(trial));
      RunDir d("stack-sweep");
      d.mode(c.mode);
      const Result r = interrupt_at(d, rng, c.max_ms);
      expect_interrupted_or_done(r);
      if (!fs::exists(d / c.file)) continue; // interrupted before the open
      const std::string bytes = slurp(d / c.file);
      EXPECT_TRUE(whole_records(bytes));
      const auto recs = records(bytes);
      std::size_t rows = 0;
      for (std::size_t i = 12; i < recs.size(); ++i, ++rows)
        EXPECT_EQ(recs[i].size(), c.row_len) << i;
      if (r.status == 0) {
        EXPECT_EQ(rows, c.all_rows);
      }
    }
  }
}

// The design file as it may be seen at any moment: absent, or a complete
// design that ends with its summary record.
void expect_whole_design(const std::string& w) {
  ASSERT_TRUE(whole_records(w)) << w;
  const auto recs = records(w);
  ASSERT_EQ(recs.size(), 12u) << w;
  EXPECT_EQ(recs.front().rfind("WOQ", 0), 0u);
  EXPECT_EQ(recs.back().rfind("G=", 0), 0u);
}

// WOQ.YAG read over and over while the optimiser rewrites it: every version
// seen is a whole design, and so is the one that the run ends with.
TEST(Interruption, DesignFileIsNeverSeenIncomplete) {
  RunDir d("opt6");
  d.mode(0);
  const pid_t pid = d.start();
  std::set<std::string> seen;
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    std::ifstream in(d / "WOQ.YAG", std::ios::binary);
    if (in) seen.insert(std::string(std::istreambuf_iterator<char>(in), {}));
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "the optimisation did not end within 60 s";
    }
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_GE(seen.size(), 2u) << "the design was rewritten fewer than twice";
  for (const std::string& w : seen) expect_whole_design(w);
  expect_whole_design(slurp(d / "WOQ.YAG"));
}

// Interruptions at random moments of an optimisation: status 1, no report,
// and WOQ.YAG absent or a whole design.
TEST(Interruption, RandomMomentsOfAnOptimisation) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    RunDir d("opt6");
    d.mode(0);
    const Result r = interrupt_at(d, rng, 1200);
    expect_interrupted_or_done(r);
    if (fs::exists(d / "WOQ.YAG")) expect_whole_design(slurp(d / "WOQ.YAG"));
  }
}

} // namespace
} // namespace robust
