// Whole-program runs of the analysis and the optimiser at their edges: the
// model's size limits and the faults of a first analysis in every run mode
// (the console up to the message, the routine chain of the report, what
// the output file keeps), an optimisation of the largest number of design
// parameters, and the rewrite of WOQ.YAG in a directory where no new file
// may be created.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_helpers.hpp"

using namespace e2e;

namespace {

constexpr uid_t kNobody = support::NOBODY;

// INPUT.YAG of nelem elements of 20 mm, 1.5 m apart, half lengths falling
// from 5300 mm by 100 mm; one element line even for nelem 0.
std::string antenna(int nelem, const char* freqs = "14.0 14.175 14.35 MHZ",
                    int zero_half_length = 0) {
  std::string s = "audit antenna\r\n" + std::string(freqs) + "\r\n" +
                  std::to_string(nelem) + " ELEMENTS MILLIMETERS\r\nDIAMETER 20\r\n";
  for (int i = 1; i <= (nelem > 0 ? nelem : 1); ++i) {
    const int len = i == zero_half_length ? 0 : 5300 - 100 * (i - 1);
    s += std::to_string(1500 * (i - 1)) + " " + std::to_string(len) + "\r\n";
  }
  return s;
}

// CONFIG.DAT of nant antennas 3 m apart, in a column across boom and
// elements.
std::string column(int nant) {
  char rec[64];
  std::snprintf(rec, sizeof rec, "%5d%10.5f%10.5f%10.5f%10.5f\r\n", nant, 3.0,
                2.0, 4.0, 0.5);
  std::string s = rec;
  for (int k = 0; k < nant; ++k) {
    std::snprintf(rec, sizeof rec, "%10.3f%10.3f\r\n", 0.0, double(k));
    s += rec;
  }
  return s;
}

const char* const kWeights = "    1.0000    0.1000    1.0000    0.0100   50.0000\r\n";

void write_inputs(const RunDir& d, const std::string& input, int nant, int mode,
                  const char* config = nullptr) {
  spit(d / "INPUT.YAG", input);
  spit(d / "CONFIG.DAT", config ? std::string(config) : column(nant));
  spit(d / "WEIGHTS.DAT", kWeights);
  char m[16];
  std::snprintf(m, sizeof m, "%4d\r\n", mode);
  spit(d / "MODE.DAT", m);
}

// Screen lines of the console: what follows each CR LF.
std::vector<std::string> lines(const std::string& out) {
  std::vector<std::string> l = split_records(out);
  if (!l.empty() && l.front().empty()) l.erase(l.begin());
  return l;
}

const char* const kOutput[] = {"WOQ.YAG", "FREQ.DAT", "STACK.DAT", "PATTERN.DAT"};
const char* const kRun[] = {"GETOPT", "GETFRE", "GETRUV", "GETGAIN"};

// The size limits and the faults of the first analysis, in each run mode.
// A limit message is the console's last record, right after the run's
// opening records, with status 0 and no report; a fault ends the run with
// the report naming the routine and its callers (YAGBER for a step of the
// analysis), the run's routine and RUV, each on a line of its own. Either
// way the output file holds the run's opening records, whole, and no table
// line; the optimiser has written no WOQ.YAG. The pattern weights come
// before the analysis: a phase too large for the sine ends the run in
// WEICAL, and the optimiser, which forms them between its heading and its
// merit-values line, has written its heading only.
TEST(FirstAnalysisEnds, LimitsAndFaultsInEveryMode) {
  struct Case {
    const char* what;
    int nelem, nant;
    const char* freqs;
    int zero_half_length;
    std::vector<int> modes;
    const char* message; // the console's last record (status 0), or null
    const char* report;  // the report's first line, without its line end
    const char* routine; // where the fault occurs
    const char* config = nullptr; // CONFIG.DAT, when not a column of nant
  } cases[] = {
      {"48 elements", 6, 8, "14.0 14.175 14.35 MHZ", 0, {0, 1, 2, 3},
       "TOO MANY ELEMENTS          48          45", nullptr, nullptr},
      {"45 elements, 135 unknowns", 5, 9, "14.0 14.175 14.35 MHZ", 0,
       {0, 1, 2, 3}, "TOO MANY SEGMENTS         135         108", nullptr, nullptr},
      {"34 feeds", 1, 34, "14.0 14.175 14.35 MHZ", 0, {0, 1, 2, 3},
       "TOO MANY FEEDS NF", nullptr, nullptr},
      {"one element", 1, 1, "14.0 14.175 14.35 MHZ", 0, {0, 1, 2, 3}, nullptr,
       "Complex division by zero", "PATT"},
      {"no antennas", 3, 0, "14.0 14.175 14.35 MHZ", 0, {0, 1, 2, 3}, nullptr,
       "Invalid floating-point operation", "PATT"},
      {"zero half length", 3, 1, "14.0 14.175 14.35 MHZ", 2, {0, 1, 2, 3},
       nullptr, "Floating-point division by zero", "GEOM"},
      {"design frequency 0", 3, 1, "0 MHZ", 0, {0, 2, 3}, nullptr,
       "Floating-point division by zero", "CALZ"},
      {"stacking phase beyond the sine's reach", 3, 2, "14.0 14.175 14.35 MHZ",
       0, {0, 1, 3}, nullptr, "Argument of sine or cosine too large", "WEICAL",
       "    2    1.0E20   2.00000   4.00000   0.50000\r\n"
       "     0.000     0.000\r\n     0.000     1.000\r\n"},
  };
  for (const Case& c : cases) {
    for (const int mode : c.modes) {
      SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
      RunDir d;
      write_inputs(d, antenna(c.nelem, c.freqs, c.zero_half_length), c.nant, mode,
                   c.config);
      const bool in_analysis = c.routine == nullptr ||
                               std::string(c.routine) != "WEICAL";
      const Result r = d.run(60);
      const std::vector<std::string> l = lines(r.out);
      ASSERT_GE(l.size(), 4u);
      // The console is complete: its last line is ended.
      EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
      std::size_t opening_end = l.size(); // one past the run's last record
      if (c.message) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(l.back(), c.message);
        opening_end = l.size() - 1;
      } else {
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.err, std::string("\r\n") + c.report + " in " + c.routine +
                             (in_analysis ? "\r\nCalled by YAGBER" : "") +
                             "\r\nCalled by " + kRun[mode] + "\r\nCalled by RUV\r\n");
      }
      // The run's opening records stand right after the element echo.
      const std::size_t echo_end = 3 + (c.nelem > 0 ? c.nelem : 1);
      ASSERT_GT(opening_end, echo_end);
      if (mode == 0) {
        ASSERT_EQ(opening_end, echo_end + (in_analysis ? 2 : 1));
        EXPECT_EQ(l[echo_end].rfind("OPTIMISE FOR", 0), 0u);
        if (in_analysis) {
          EXPECT_EQ(l[echo_end + 1].rfind("EFFWEI=", 0), 0u);
        }
        EXPECT_FALSE(fs::exists(d / "WOQ.YAG"));
        continue;
      }
      if (mode == 3) {
        ASSERT_EQ(opening_end, echo_end + 3);
        EXPECT_EQ(l[echo_end].rfind("CALCULATE FOR", 0), 0u);
        EXPECT_EQ(l[echo_end + 1], " MUTUAL INTERACTION INCLUDED");
        EXPECT_EQ(l[echo_end + 2], "");
      }
      // The file: header, title, dimension block and its blank records,
      // complete; in the sweeps its last record is the column heading
      // that the console shows last before the end.
      bool complete = false;
      const std::vector<std::string> f =
          split_records(slurp(d / kOutput[mode]), &complete);
      EXPECT_TRUE(complete);
      ASSERT_FALSE(f.empty());
      if (mode == 3) {
        EXPECT_EQ(f.size(), static_cast<std::size_t>(c.nelem + 10));
        EXPECT_EQ(f.back(), " ");
      } else {
        EXPECT_EQ(f.back().substr(1), l[opening_end - 1]);
      }
    }
  }
}

// Twenty elements give 39 design parameters, the most the optimiser
// takes: the base point is followed by the Jacobian lines of directions 1
// to 39, then the trial with its statistics; the dimension echo of an
// accepted step has six records (8, 8 and 4 half lengths, then the
// positions). The run is interrupted once the first echo is complete.
TEST(LargestOptimisation, TwentyElementsRun) {
  RunDir d;
  write_inputs(d, antenna(20), 1, 0);
  const pid_t pid = d.start();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<std::string> l;
  std::size_t trial = 0;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    l = lines(slurp(d / "stdout.bin"));
    // Input echo (23 records), heading, merit values, base point,
    // impedance, 39 Jacobian lines, trial, two records of statistics, then
    // the six echo records and the next progress line.
    trial = 23 + 2 + 2 + 39;
    if (l.size() > trial + 3 + 6 + 1) break;
    if (std::chrono::steady_clock::now() > until) break;
  }
  ::kill(pid, SIGINT);
  const Result r = d.wait(pid);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  l = lines(r.out);
  ASSERT_GT(l.size(), trial + 3 + 6);
  EXPECT_EQ(l[23].rfind("OPTIMISE FOR", 0), 0u);
  EXPECT_EQ(l[25].substr(0, 4), " 0: ");
  EXPECT_EQ(l[26].rfind(" IMPEDANS (", 0), 0u);
  for (int j = 1; j <= 39; ++j) {
    char head[8];
    std::snprintf(head, sizeof head, "%2d:", j);
    EXPECT_EQ(l[26 + j].substr(0, 3), head) << l[26 + j];
    EXPECT_EQ(l[26 + j].substr(62, 3), "  1") << l[26 + j]; // NITER
  }
  EXPECT_EQ(l[trial].substr(0, 4), " 0: ");
  EXPECT_EQ(l[trial + 1].size(), 75u);
  EXPECT_EQ(l[trial + 2].size(), 25u);
  // The half lengths, all below 10 m, in records of 8, 8 and 4 values.
  const std::size_t want[3] = {8 * 9 - 1, 8 * 9 - 1, 4 * 9 - 1};
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(l[trial + 3 + k].size(), want[k]) << l[trial + 3 + k];
  EXPECT_TRUE(fs::exists(d / "WOQ.YAG"));
}

// Runs the program in d as the unprivileged user, with standard output and
// error in files beside the run directory; returns the status, or 125 when
// the user cannot be taken.
Result run_as_nobody(const RunDir& d) {
  const std::string out = d.dir().string() + ".out", err = d.dir().string() + ".err";
  support::Launch l{d.dir(), out, err};
  l.as_nobody = true;
  const support::Ending e = support::wait_program(support::start_program(l), 60);
  if (e.timed_out) ADD_FAILURE() << "program did not end within 60 s";
  Result r;
  r.status = e.status;
  r.out = slurp(out);
  r.err = slurp(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

std::set<std::string> entries(const RunDir& d) { return support::dir_entries(d.dir()); }

// A directory in which no file may be created, holding a WOQ.YAG that may
// be written: every accepted step opens that existing file and rewrites it
// whole, so the optimisation runs to its stop rule (status 0) and leaves
// WOQ.YAG with its last design and nothing else new in the directory.
// Without a WOQ.YAG the first accepted step cannot create it, and the
// report names WOQ.YAG, the file that the run opens, on channel 8.
TEST(DesignFileInClosedDirectory, ExistingFileIsRewrittenMissingOneReported) {
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "WOQ.YAG exists" : "no WOQ.YAG");
    RunDir d;
    write_inputs(d, antenna(3), 1, 0);
    if (existing) {
      spit(d / "WOQ.YAG", "an earlier design\r\n");
      ::chmod((d / "WOQ.YAG").c_str(), 0666);
    }
    const std::set<std::string> before = entries(d);
    for (const auto& e : fs::directory_iterator(d.dir()))
      if (::chown(e.path().c_str(), kNobody, kNobody) != 0) GTEST_SKIP();
    if (::chown(d.dir().c_str(), kNobody, kNobody) != 0) GTEST_SKIP();
    ::chmod(d.dir().c_str(), 0555);
    const Result r = run_as_nobody(d);
    ::chmod(d.dir().c_str(), 0755);
    if (r.status == 125) GTEST_SKIP() << "cannot run as an unprivileged user";
    EXPECT_EQ(entries(d), before);
    if (existing) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      bool complete = false;
      const std::vector<std::string> w =
          split_records(slurp(d / "WOQ.YAG"), &complete);
      EXPECT_TRUE(complete);
      ASSERT_EQ(w.size(), 8u);
      EXPECT_EQ(w[0].rfind("WOQ  1 STACKED AT 3.00m TO 50.0 Ohms.", 0), 0u);
      EXPECT_EQ(w.back().rfind("G=", 0), 0u);
    } else {
      EXPECT_EQ(r.status, 4);
      const std::string rep = flat(r.err);
      EXPECT_NE(rep.find(", File=WOQ.YAG, Unit=8 in GETOPT"), std::string::npos)
          << r.err;
      EXPECT_NE(rep.find("Called by RUV"), std::string::npos) << r.err;
    }
  }
}

} // namespace
