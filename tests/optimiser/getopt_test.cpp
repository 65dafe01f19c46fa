// The optimisation run through the built program: the console records in
// their order (heading, merit values, base point, feed impedance, Jacobian
// lines, trials with their statistics, dimension echoes), acceptance only of
// trials that are not worse, the end by a stop rule, WOQ.YAG holding the
// last echoed design and reading back as an antenna description, the limit
// on the number of parameters, and an interruption that leaves WOQ.YAG whole.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_helpers.hpp"

namespace fs = std::filesystem;
using e2e::RunDir;
using e2e::split_records;

namespace {

const fs::path FIXTURES = fs::path(YAGI_SOURCE_DIR) / "tests/optimiser/fixtures";

void copy_into(const RunDir& rd, const fs::path& from) {
  fs::copy(from, rd.dir(),
           fs::copy_options::overwrite_existing | fs::copy_options::recursive);
}

// Screen lines of the console output (each record begins with CR LF).
std::vector<std::string> screen(const std::string& out) {
  std::vector<std::string> l = split_records(out);
  if (!l.empty() && l.front().empty()) l.erase(l.begin());
  return l;
}

bool is_progress(const std::string& s) {
  return s.size() == 75 && s[2] == ':' && s.compare(12, 3, " G=") == 0 &&
         s.compare(51, 5, " F/B=") == 0;
}
int idir_of(const std::string& s) { return std::stoi(s.substr(0, 2)); }
double merit_of(const std::string& s) { return std::stod(s.substr(3, 9)); }
double gain_of(const std::string& s) { return std::stod(s.substr(15, 7)); }
int niter_of(const std::string& s) { return std::stoi(s.substr(62, 3)); }

// The values of a record of F9.3 fields (which touch when a value fills its
// field).
std::vector<double> fields9(const std::string& rec) {
  std::vector<double> v;
  for (std::size_t pos = 0; pos + 9 <= rec.size(); pos += 9)
    v.push_back(std::stod(rec.substr(pos, 9)));
  return v;
}

std::vector<double> numbers(const std::string& s) {
  std::vector<double> v;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t end = 0;
    v.push_back(std::stod(s.substr(pos), &end));
    pos += end;
    while (pos < s.size() && s[pos] == ' ') ++pos;
  }
  return v;
}

struct Summary {
  double first_merit = 0, final_merit = 0, first_gain = 0, final_gain = 0;
  int analyses = 0, jacobians = 0, accepted = 0;
  std::vector<double> echo_len, echo_pos; // last dimension echo
};

// Walks the console records of a mode-0 run from its heading on and checks
// their order and the acceptance rule. nelem <= 8 (two echo records).
Summary check_run(const std::vector<std::string>& l, int nelem,
                  const std::string& heading, int nfeed = 1) {
  Summary s;
  const int np = 2 * nelem - 1;
  std::size_t i = 0;
  while (i < l.size() && l[i].rfind("OPTIMISE FOR", 0) != 0) ++i;
  EXPECT_EQ(i, static_cast<std::size_t>(nelem + 3)) << "input echo";
  if (i + 2 >= l.size()) {
    ADD_FAILURE() << "no optimisation records";
    return s;
  }
  EXPECT_EQ(l[i], heading);
  EXPECT_EQ(l[i + 1],
            "EFFWEI=  1.00 ZWEI=0.1000 BKWEI=  1.000 XZWEI=  0.010 ZNOM=  50.000");
  i += 2;
  double resold = 0;
  bool ended_on_trial = false;
  while (i < l.size()) {
    const std::string& p = l[i];
    if (!is_progress(p) || idir_of(p) != 0) {
      ADD_FAILURE() << "expected a base or trial line at " << i << ": " << p;
      return s;
    }
    ++s.analyses;
    ended_on_trial = false;
    if (i + 1 < l.size() && l[i + 1].rfind(" IMPEDANS (", 0) == 0) {
      // Base point: its Jacobian follows, directions 1..NNPAR.
      ++s.jacobians;
      EXPECT_EQ(niter_of(p), s.jacobians - 1);
      if (s.jacobians == 1) {
        s.first_merit = s.final_merit = merit_of(p);
        s.first_gain = s.final_gain = gain_of(p);
      }
      resold = merit_of(p);
      ++i;
      for (int m = 1; m <= nfeed; ++m, ++i) {
        if (i >= l.size() || l[i].rfind(" IMPEDANS (", 0) != 0) {
          ADD_FAILURE() << "expected feed " << m << " impedance at " << i;
          return s;
        }
      }
      for (int d = 1; d <= np; ++d, ++i) {
        if (i >= l.size() || !is_progress(l[i])) {
          ADD_FAILURE() << "short Jacobian at " << i;
          return s;
        }
        EXPECT_EQ(idir_of(l[i]), d);
        EXPECT_EQ(niter_of(l[i]), s.jacobians);
        ++s.analyses;
      }
      continue;
    }
    // Trial: two records of statistics (three reals, then one).
    EXPECT_EQ(niter_of(p), s.jacobians);
    if (i + 2 >= l.size()) {
      ADD_FAILURE() << "trial without statistics";
      return s;
    }
    EXPECT_EQ(l[i + 1].size(), 75u);
    EXPECT_EQ(l[i + 2].size(), 25u);
    i += 3;
    ended_on_trial = true;
    if (i < l.size() && !is_progress(l[i])) {
      // Accepted: the dimension echo follows, and the trial was not worse.
      EXPECT_LE(merit_of(p), resold) << "accepted a worse trial";
      resold = merit_of(p);
      s.final_merit = merit_of(p);
      s.final_gain = gain_of(p);
      ++s.accepted;
      if (i + 1 >= l.size()) {
        ADD_FAILURE() << "short echo";
        return s;
      }
      s.echo_len = fields9(" " + l[i]);
      s.echo_pos = fields9(" " + l[i + 1]);
      EXPECT_EQ(s.echo_len.size(), static_cast<std::size_t>(nelem));
      EXPECT_EQ(s.echo_pos.size(), static_cast<std::size_t>(nelem));
      i += 2;
      ended_on_trial = false;
    } else if (i < l.size()) {
      EXPECT_GE(merit_of(p), resold) << "rejected a trial that was not worse";
    }
  }
  // Every stop rule ends the run right after a trial's statistics.
  EXPECT_TRUE(ended_on_trial);
  return s;
}

// WOQ.YAG holds the design of the last echo, element by element.
void check_woq_matches_echo(const std::string& woq, const Summary& s,
                            int nelem) {
  bool complete = false;
  const std::vector<std::string> r = split_records(woq, &complete);
  EXPECT_TRUE(complete);
  ASSERT_GE(r.size(), static_cast<std::size_t>(nelem + 5));
  EXPECT_EQ(r.back().rfind("G=", 0), 0u);
  std::size_t k = 4;
  for (int e = 0; e < nelem; ++e, ++k) {
    if (r[k].rfind("Diameter  ", 0) == 0) ++k;
    const std::vector<double> v = fields9(r[k]);
    ASSERT_EQ(v.size(), 2u) << r[k];
    EXPECT_EQ(v[0], s.echo_pos[e]) << "element " << e + 1;
    EXPECT_EQ(v[1], s.echo_len[e]) << "element " << e + 1;
  }
  EXPECT_EQ(k + 1, r.size());
}

} // namespace

TEST(Getopt, ThreeElementExampleRunsToAStopRule) {
  RunDir rd;
  copy_into(rd, fs::path(YAGI_SOURCE_DIR) / "examples/3el-14mhz");
  e2e::spit(rd / "MODE.DAT", "   0\r\n");
  const e2e::Result r = rd.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> l = screen(r.out);
  const Summary s =
      check_run(l, 3, "OPTIMISE FOR  1 ANTENNAS.    DISTANCE=   3.000 m");
  EXPECT_GT(s.jacobians, 1);
  EXPECT_GT(s.accepted, 0);
  EXPECT_LT(s.final_merit, s.first_merit);
  ASSERT_TRUE(fs::exists(rd / "WOQ.YAG"));
  // The run's own file beside WOQ.YAG is gone with the run.
  for (const auto& e : fs::directory_iterator(rd.dir()))
    EXPECT_EQ(e.path().filename().string().rfind("WOQ.YAG.", 0), std::string::npos)
        << e.path();
  const std::string woq = e2e::slurp(rd / "WOQ.YAG");
  EXPECT_EQ(woq.rfind("WOQ  1 STACKED AT 3.00m TO 50.0 Ohms.  CNTRL:    1.0  0.100"
                      "  1.000  0.010\r\n  14.175   MHz\r\n 3 elements, millimeters\r\n"
                      "           20.000\r\n    0.000 ",
                      0),
            0u);
  EXPECT_EQ(woq.find("Diameter"), std::string::npos);
  check_woq_matches_echo(woq, s, 3);
}

// Six elements of two diameters at 144 MHz; its WOQ.YAG is then read back
// as the antenna description of a single analysis.
TEST(Getopt, SixElementAntennaImprovesAndReadsBack) {
  RunDir rd;
  copy_into(rd, FIXTURES / "6el-144mhz");
  const e2e::Result r = rd.run(300);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const Summary s =
      check_run(screen(r.out), 6, "OPTIMISE FOR  1 ANTENNAS.    DISTANCE=   3.000 m");
  EXPECT_LT(s.final_merit, s.first_merit);
  EXPECT_GT(s.final_gain, s.first_gain);
  const std::string woq = e2e::slurp(rd / "WOQ.YAG");
  check_woq_matches_echo(woq, s, 6);
  const std::vector<std::string> w = split_records(woq);
  ASSERT_GE(w.size(), 6u);
  EXPECT_EQ(w[6], "Diameter   8.000"); // before element 3 only
  EXPECT_EQ(woq.find("Diameter", woq.find("Diameter") + 1), std::string::npos);

  e2e::spit(rd / "INPUT.YAG", woq);
  e2e::spit(rd / "MODE.DAT", "   3\r\n");
  const e2e::Result b = rd.run();
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(b.err, "");
  const std::vector<std::string> e = screen(b.out);
  ASSERT_GE(e.size(), 9u);
  EXPECT_EQ(e[0], w[0].substr(0, 79) + std::string(79 - w[0].size(), ' '));
  EXPECT_EQ(e[1], "FREQUENCIES: 144.30000   0.00000   0.00000");
  EXPECT_EQ(e[2], "NUMBER OF ELEMENTS= 6  UNIT OF LENGTH=  1.0 mm");
  for (int k = 0; k < 6; ++k) {
    const std::vector<double> v = numbers(e[3 + k].substr(14));
    ASSERT_EQ(v.size(), 4u) << e[3 + k];
    EXPECT_EQ(v[0], k + 1);
    EXPECT_EQ(v[1], s.echo_pos[k]);
    EXPECT_EQ(v[2], s.echo_len[k]);
    EXPECT_EQ(v[3], k < 2 ? 5.0 : 4.0);
  }
}

// Two stacked antennas: one impedance record per feed at every base point,
// and the stack in the header of WOQ.YAG.
TEST(Getopt, StackShowsEveryFeed) {
  RunDir rd;
  copy_into(rd, fs::path(YAGI_SOURCE_DIR) / "examples/2x5el-144mhz");
  e2e::spit(rd / "MODE.DAT", "   0\r\n");
  const e2e::Result r = rd.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const Summary s = check_run(
      screen(r.out), 5, "OPTIMISE FOR  2 ANTENNAS.    DISTANCE=   2.000 m", 2);
  EXPECT_LT(s.final_merit, s.first_merit);
  const std::string woq = e2e::slurp(rd / "WOQ.YAG");
  EXPECT_EQ(woq.rfind("WOQ  2 STACKED AT 2.00m TO 50.0 Ohms.", 0), 0u);
  check_woq_matches_echo(woq, s, 5);
}

TEST(Getopt, TwentyOneElementsAreTooMany) {
  RunDir rd;
  copy_into(rd, FIXTURES / "21el");
  const e2e::Result r = rd.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> l = screen(r.out);
  ASSERT_EQ(l.size(), 24u + 3u);
  EXPECT_EQ(l[24], "OPTIMISE FOR  1 ANTENNAS.    DISTANCE=   3.000 m");
  EXPECT_EQ(l[25].rfind("EFFWEI=", 0), 0u);
  EXPECT_EQ(l[26], " NNPAR GT NPARMX");
  EXPECT_FALSE(fs::exists(rd / "WOQ.YAG"));
}

// Console records of a run so far.
std::size_t records_so_far(const RunDir& rd) {
  return split_records(rd.out_so_far()).size();
}

// An interruption in the middle of the run ends it with status 1 and leaves
// a complete WOQ.YAG. The interruption comes some analyses after the first
// design was put in place, whatever the speed of the machine.
TEST(Getopt, InterruptionLeavesWholeDesignFile) {
  RunDir rd;
  copy_into(rd, FIXTURES / "6el-144mhz");
  const pid_t pid = rd.start();
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::seconds(120);
  auto wait_for = [&](auto ready) {
    while (!ready() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  wait_for([&] { return fs::exists(rd / "WOQ.YAG"); });
  const std::size_t at_first_design = records_so_far(rd);
  wait_for([&] { return records_so_far(rd) >= at_first_design + 20; });
  ::kill(pid, SIGINT);
  const e2e::Result r = rd.wait(pid);
  EXPECT_EQ(r.status, 1);
  ASSERT_TRUE(fs::exists(rd / "WOQ.YAG"));
  bool complete = false;
  const std::vector<std::string> w =
      split_records(e2e::slurp(rd / "WOQ.YAG"), &complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(w.size(), 12u);
  EXPECT_EQ(w.back().rfind("G=", 0), 0u);
}
