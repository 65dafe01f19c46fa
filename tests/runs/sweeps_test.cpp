// The three runs end to end inside the test process, with the real
// analysis: the records of PATTERN.DAT, STACK.DAT and FREQ.DAT against their
// layouts, the console bytes of the same runs, the distances and
// frequencies of the sweeps, and the runs that end part-way.
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/blocks.hpp"
#include "runs/runs.hpp"
#include "runs/sweep.hpp"
#include "runs_helpers.hpp"
#include "support/console.hpp"
#include "runend/fault.hpp"
#include "textio/harness_hooks.hpp"
#include "textio/records.hpp"

using namespace runs_test;
using namespace yagi;
using model::anthdr;
using model::layout;
using model::scalrs;

namespace {

// In a death-test child: a run called from the main program, its console
// in console.out; a run that returns instead of ending the process ends
// with status 99.
[[noreturn]] void run_in_child(void (*run)()) {
  const support::Redirect console("console.out");
  runend::install_fault_handlers();
  runend::RoutineScope outer("RUV");
  run();
  std::exit(99);
}

// A sweep that returns: the records of its file, its console bytes into
// *console when asked.
std::vector<std::string> run_returning(void (*run)(), const char* file,
                                       std::string* console) {
  const std::string out = support::console_output(run);
  if (console) *console = out;
  textio::close(textio::CH_OUTPUT);
  return file_records(file);
}

const std::string kTitle =
    "3 element test antenna" + std::string(79 - 22, ' ');

class Runs : public ::testing::Test {
protected:
  void SetUp() override { model::reset_blocks(); }
  void TearDown() override { textio::close(textio::CH_OUTPUT); }
  Scratch scratch;
};

// The dimension block of the fixture antenna scaled to fdes, as written.
std::vector<std::string> dimension_block(const std::vector<std::string>& r,
                                         std::size_t first) {
  return std::vector<std::string>(r.begin() + first, r.begin() + first + 7);
}

void expect_dimension_block(const std::vector<std::string>& blk,
                            const char* freq) {
  ASSERT_EQ(blk.size(), 7u);
  EXPECT_EQ(blk[0], freq);
  EXPECT_EQ(blk[1], " 3 elements, millimeters");
  EXPECT_EQ(blk[2].substr(0, 11), std::string(11, ' '));
  EXPECT_EQ(blk[2].size(), 17u);
  for (int i = 3; i < 6; ++i) {
    EXPECT_EQ(blk[i].size(), 71u);
    EXPECT_EQ(col(blk[i], 19, 14), "   Corr:  (0=>") << blk[i];
  }
  EXPECT_EQ(blk[6], " ");
}

// SWR and RHO in dB of a row agree with its printed Z(re) and Z(im).
void expect_consistent(double zre, double zim, double swr_printed,
                       double rhodb_printed, bool has_rhodb) {
  const double rho = std::sqrt(((zre - 50) * (zre - 50) + zim * zim) /
                               ((zre + 50) * (zre + 50) + zim * zim));
  const double swr = (1 + rho) / (1 - rho);
  EXPECT_NEAR(swr_printed, swr, 0.006 + 0.002 * swr * swr) << zre << " " << zim;
  if (has_rhodb) {
    EXPECT_NEAR(rhodb_printed, 20 * std::log10(rho), 0.02) << zre << " " << zim;
  }
}

// ---------------------------------------------------------------- mode 3

TEST_F(Runs, SingleAnalysisFileAndConsole) {
  set_antenna(14.175);
  model::weight.mode = 3;
  set_freqs(14.0, 14.175, 14.35);
  EXPECT_EXIT(run_in_child(runs::getgain), ::testing::ExitedWithCode(0), "");

  const auto recs = file_records("PATTERN.DAT");
  ASSERT_EQ(recs.size(), 3u + 290u); // NELEM + 290
  EXPECT_EQ(recs[0], " CALCULATE FOR  1 ANTENNAS.    DISTANCE=   3.000 m");
  EXPECT_EQ(recs[1], "  MUTUAL INTERACTION INCLUDED");
  EXPECT_EQ(recs[2], "");
  EXPECT_EQ(recs[3], " ");
  EXPECT_EQ(recs[4], kTitle);
  expect_dimension_block(dimension_block(recs, 5), "  14.175   MHz");
  EXPECT_EQ(recs[12], " ");
  double last = 0;
  for (int i = 1; i <= 280; ++i) {
    const std::string& r = recs[12 + i];
    ASSERT_EQ(r.size(), 18u) << i;
    EXPECT_EQ(col(r, 1, 8), fixed(8, 2, (2 * i - 1) * 90.0 / 280.0)) << i;
    const double cum = num(col(r, 9, 10));
    EXPECT_GE(cum, last) << i;
    last = cum;
  }
  EXPECT_EQ(recs.back(), "  179.68   100.000");

  // Console: the three header records, the table, the summary line (shown
  // from its "="), and the final line end of the close.
  const std::string console = slurp("console.out");
  std::vector<std::string> shown(recs.begin(), recs.begin() + 3);
  shown.insert(shown.end(), recs.begin() + 13, recs.end());
  const std::string head = console_of(shown);
  ASSERT_EQ(console.substr(0, head.size()), head);
  const std::string tail = console.substr(head.size());
  ASSERT_EQ(tail.size(), 2u + 70u + 2u) << tail;
  EXPECT_EQ(tail.substr(0, 2), "\r\n");
  EXPECT_EQ(tail.substr(72), "\r\n");
  const std::string sum = "G" + tail.substr(2, 70);
  EXPECT_EQ(col(sum, 1, 2), "G=");
  EXPECT_EQ(col(sum, 10, 2), " (");
  EXPECT_EQ(col(sum, 18, 10), "dB)   F/B=");
  EXPECT_EQ(col(sum, 36, 6), "  EFF=");
  EXPECT_EQ(col(sum, 51, 5), "%  Z=");
  const double gain = num(col(sum, 3, 7)), gdb = num(col(sum, 12, 6));
  const double eff = num(col(sum, 42, 9));
  EXPECT_NEAR(gdb, 10 * std::log10(gain), 0.002);
  EXPECT_GT(gain, 1.0);  // a 3-element Yagi beats a dipole
  EXPECT_GT(eff, 0.9);   // as a fraction, not in percent
  EXPECT_LE(eff, 1.0);
}

TEST_F(Runs, SingleAnalysisLimitMessageAfterTheOpeningRecords) {
  // 19 antennas of 2 elements are 114 unknowns: refused by the analysis.
  set_antenna(14.175, 19);
  scalrs.nelem = 2;
  model::weight.mode = 3;
  set_freqs(14.175, 0, 0);
  EXPECT_EXIT(run_in_child(runs::getgain), ::testing::ExitedWithCode(0), "");
  const auto recs = file_records("PATTERN.DAT");
  ASSERT_EQ(recs.size(), 2u + 10u); // NELEM + 10, no table
  EXPECT_EQ(recs[0], " CALCULATE FOR 19 ANTENNAS.    DISTANCE=   3.000 m");
  EXPECT_EQ(recs[11], " ");
  const std::string console = slurp("console.out");
  const std::string head = console_of({recs[0], recs[1], recs[2]});
  EXPECT_EQ(console.substr(0, head.size()), head);
  EXPECT_NE(console.find("TOO MANY SEGMENTS", head.size()), std::string::npos)
      << console;
}

// One element only: the feed of antenna 1 lies beyond the unknowns, so
// forming its impedance divides by zero. The report names the routine and
// its callers up to the main program; the opening records stay.
TEST_F(Runs, SingleAnalysisFaultKeepsTheOpeningRecords) {
  set_antenna(14.175);
  scalrs.nelem = 1;
  model::weight.mode = 3;
  set_freqs(14.175, 0, 0);
  EXPECT_EXIT(run_in_child(runs::getgain), ::testing::ExitedWithCode(4),
              "Called by YAGBER\r?\nCalled by GETGAIN\r?\nCalled by RUV");
  const auto recs = file_records("PATTERN.DAT");
  ASSERT_EQ(recs.size(), 1u + 10u); // NELEM + 10
  EXPECT_EQ(recs[5], "  14.175   MHz");
  EXPECT_EQ(recs[10], " ");
}

// ---------------------------------------------------------------- mode 2

std::vector<std::string> run_stack(double dstart, double dend, double dstep,
                                   std::string* console = nullptr) {
  set_antenna(14.175, 2);
  model::weight.mode = 2;
  set_freqs(14.0, 14.175, 14.35);
  layout.dstart = dstart;
  layout.dend = dend;
  layout.dstep = dstep;
  return run_returning(runs::getruv, "STACK.DAT", console);
}

TEST_F(Runs, StackSweepFileAndConsole) {
  std::string console;
  const auto recs = run_stack(2.0, 4.0, 0.5, &console);
  ASSERT_EQ(recs.size(), 12u + 6u); // NELEM + 9, then the rows
  EXPECT_EQ(recs[0], "STACKING  2 ANTENNAS INCLUDING MUTUAL INTERACTION");
  EXPECT_EQ(recs[1], " ");
  EXPECT_EQ(recs[2], kTitle);
  expect_dimension_block(dimension_block(recs, 3), "  14.175   MHz");
  EXPECT_EQ(recs[10], " ");
  EXPECT_EQ(recs[11],
            " Dist      F     G(dBd)   Effic   Z(re)   Z(im)    F/B    SWR");
  const std::vector<std::string> shown(recs.begin() + 11, recs.end());
  EXPECT_EQ(console, console_of(shown));
  std::set<std::string> gains;
  for (std::size_t i = 12; i < recs.size(); ++i) {
    const std::string& r = recs[i];
    ASSERT_EQ(r.size(), 62u);
    // The design frequency throughout; the stored 14.175 lies just above
    // the tie and rounds up.
    EXPECT_EQ(col(r, 8, 8), "   14.18");
    expect_consistent(num(col(r, 33, 8)), num(col(r, 41, 8)),
                      num(col(r, 56, 7)), 0, false);
    gains.insert(col(r, 16, 9));
  }
  EXPECT_GT(gains.size(), 1u); // each distance is a fresh analysis
  EXPECT_EQ(layout.dist, 4.5); // DIST holds the last row's distance
}

TEST_F(Runs, StackSweepDistances) {
  struct Case {
    double dstart, dend, dstep;
    std::size_t rows;
    const char *first, *last;
  } cases[] = {
      {2.0, 4.0, 0.5, 6, "   2.00", "   4.50"},
      {2.0, 4.2, 0.5, 6, "   2.00", "   4.50"},
      {1.0, 2.0, 0.25, 6, "   1.00", "   2.25"},
      {3.0, 2.0, 0.5, 1, "   3.00", "   3.00"},
      {3.0, 2.0, -0.5, 1, "   3.00", "   3.00"},
      {3.0, 2.0, 0.0, 1, "   3.00", "   3.00"},
      {2.0, 3.0, 0.1, 11, "   2.00", "   3.00"},
  };
  for (const auto& c : cases) {
    model::reset_blocks();
    const auto recs = run_stack(c.dstart, c.dend, c.dstep);
    ASSERT_EQ(recs.size(), 12u + c.rows) << c.dstart << " " << c.dstep;
    EXPECT_EQ(col(recs[12], 1, 7), c.first) << c.dstart << " " << c.dstep;
    EXPECT_EQ(col(recs.back(), 1, 7), c.last) << c.dstart << " " << c.dstep;
  }
}

// A layout whose distance can never pass DEND is refused with a message and
// status 0 instead of running for ever: before the first row when the step
// is not positive or too small, and at the row where a small step stops
// moving the growing distance.
TEST_F(Runs, StackSweepThatNeverEnds) {
  struct Case {
    double dstart, dend, dstep;
    std::size_t rows;
  } cases[] = {
      {2.0, 4.0, 0.0, 0},
      {2.0, 4.0, -0.5, 0},
      {2.0, 2.0, -0.5, 0},
      {2.0, 4.0, 1e-17, 0},
      // 1.5e-16 moves a distance below 2 by one unit in the last place, but
      // no longer one of 2 or more: rows at 2 - 4 ulp ... 2, then the halt.
      {2.0 - std::ldexp(1.0, -50), 3.0, 1.5e-16, 5},
  };
  for (const auto& c : cases) {
    model::reset_blocks();
    set_antenna(14.175, 2);
    model::weight.mode = 2;
    set_freqs(14.175, 0, 0);
    layout.dstart = c.dstart;
    layout.dend = c.dend;
    layout.dstep = c.dstep;
    EXPECT_EXIT(run_in_child(runs::getruv), ::testing::ExitedWithCode(0), "")
        << c.dstep;
    const auto recs = file_records("STACK.DAT");
    ASSERT_EQ(recs.size(), 12u + c.rows) << c.dstep;
    if (c.rows) {
      EXPECT_EQ(col(recs.back(), 1, 7), "   2.00");
    }
    const std::string console = slurp("console.out");
    EXPECT_NE(console.find(
                  "\r\nSTACKING SWEEP NEVER ENDS: CHECK DSTEP IN CONFIG.DAT"),
              std::string::npos)
        << console;
  }
}

// An arithmetic fault at the second distance (a phase too large to reduce)
// ends the run with the report; the first row stays in the file.
TEST_F(Runs, FaultInALaterRowKeepsTheEarlierRows) {
  set_antenna(14.175, 2);
  model::weight.mode = 2;
  set_freqs(14.175, 0, 0);
  layout.dstart = 2e19;
  layout.dstep = 2e19;
  layout.dend = 1e20;
  EXPECT_EXIT(run_in_child(runs::getruv), ::testing::ExitedWithCode(4), "GETRUV");
  const auto recs = file_records("STACK.DAT");
  ASSERT_EQ(recs.size(), 13u);
  EXPECT_EQ(col(recs[12], 1, 7), "*******"); // 2e19 m does not fit F7.2
  EXPECT_EQ(slurp("console.out").substr(0, console_of({recs[11], recs[12]}).size()),
            console_of({recs[11], recs[12]}));
}

// The model's limit met at the first analysis of a sweep: status 0, the
// file holds its NELEM + 9 opening records, the console the heading and
// the message.
TEST_F(Runs, SweepsStopAtTheLimitAfterTheirHeading) {
  struct Case {
    void (*run)();
    const char* file;
  } cases[] = {{runs::getruv, "STACK.DAT"}, {runs::getfre, "FREQ.DAT"}};
  for (const auto& c : cases) {
    model::reset_blocks();
    set_antenna(14.175, 19);
    scalrs.nelem = 2;
    set_freqs(14.175, 0, 0);
    layout.dstart = 1.0;
    layout.dend = 2.0;
    layout.dstep = 0.5;
    EXPECT_EXIT(run_in_child(c.run), ::testing::ExitedWithCode(0), "")
        << c.file;
    const auto recs = file_records(c.file);
    ASSERT_EQ(recs.size(), 2u + 9u) << c.file;
    const std::string head = console_of({recs[10]});
    const std::string console = slurp("console.out");
    EXPECT_EQ(console.substr(0, head.size()), head) << c.file;
    EXPECT_NE(console.find("\r\nTOO MANY SEGMENTS", head.size()),
              std::string::npos)
        << console;
  }
}

// ---------------------------------------------------------------- mode 1

std::vector<std::string> run_freq(double f1, double f2, double f3,
                                  std::string* console = nullptr,
                                  double dist = 3.0) {
  set_freqs(f1, f2, f3);
  set_antenna(anthdr.fmhz, 1, dist);
  model::weight.mode = 1;
  return run_returning(runs::getfre, "FREQ.DAT", console);
}

TEST_F(Runs, FrequencySpacingAndCount) {
  struct Case {
    double f1, f2, f3, df;
    int nside;
  } cases[] = {
      {144, 0, 0, 0.10000000149011612, 7},
      {144, 0, 146, 0.10000000149011612, 7}, // FREQ(3) unseen without FREQ(2)
      {144, 145, 0, 1, 7},
      {144, 145, 146, 1, 2},          // 1 raised to 2
      {28, 28.5, 29.7, 0.5, 2},       // 1.2 truncated to 1, raised to 2
      {430, 432, 440, 2, 2},
      {144, 144.1, 148, 144.1 - 144, 15}, // 20 lowered to 15
      {144, 144, 146, 0.10000000149011612, 9}, // 9.99999985 truncated
      {146, 144, 145, 0.10000000149011612, 2}, // -4 raised to 2
      {144, 145, 145, 1, 7},          // FREQ(3) not above FREQ(2): no clamp
      {144, 145, 144.5, 1, 7},
      {100, 101, 121, 1, 10},
  };
  for (const auto& c : cases) {
    model::reset_blocks();
    set_freqs(c.f1, c.f2, c.f3);
    const runs::FreqPlan p = runs::plan_freq_sweep();
    EXPECT_EQ(p.df, c.df) << c.f1 << " " << c.f2 << " " << c.f3;
    EXPECT_EQ(p.nside, c.nside) << c.f1 << " " << c.f2 << " " << c.f3;
    EXPECT_EQ(p.centre, c.f2 != 0 ? c.f2 : c.f1);
  }
}

TEST_F(Runs, FrequencySweepPoints) {
  struct Case {
    double f1, f2, f3;
    std::size_t points;
    const char *first, *middle, *last;
  } cases[] = {
      {144, 0, 0, 15, "  143.30", "  144.00", "  144.70"},
      {144, 145, 0, 15, "  138.00", "  145.00", "  152.00"},
      {144, 145, 146, 5, "  143.00", "  145.00", "  147.00"},
      {28, 28.5, 29.7, 5, "   27.50", "   28.50", "   29.50"},
      {430, 432, 440, 5, "  428.00", "  432.00", "  436.00"},
      {144, 144.1, 148, 31, "  142.60", "  144.10", "  145.60"},
      {144, 144, 146, 19, "  143.10", "  144.00", "  144.90"},
      {146, 144, 145, 5, "  143.80", "  144.00", "  144.20"},
  };
  for (const auto& c : cases) {
    model::reset_blocks();
    const auto recs = run_freq(c.f1, c.f2, c.f3);
    ASSERT_EQ(recs.size(), 12u + c.points) << c.f1 << " " << c.f2;
    EXPECT_EQ(col(recs[12], 1, 8), c.first) << c.f1 << " " << c.f2;
    EXPECT_EQ(col(recs[12 + c.points / 2], 1, 8), c.middle) << c.f1;
    EXPECT_EQ(col(recs.back(), 1, 8), c.last) << c.f1 << " " << c.f2;
    // The design frequency stays put; FMHZ and WAVEK end on the last point.
    EXPECT_EQ(scalrs.freq(scalrs.ifr), c.f2 != 0 ? c.f2 : c.f1);
    EXPECT_EQ(fixed(8, 2, anthdr.fmhz), c.last);
    // The wave number is that of the last point, not of the centre or of
    // an earlier point: 2 pi f / c with f in MHz and c = 299.8 Mm/s (to the
    // widened constants' precision).
    EXPECT_NEAR(scalrs.wavek / (2.0 * M_PI * anthdr.fmhz / 299.8), 1.0, 1e-6)
        << c.f1 << " " << c.f2;
  }
}

TEST_F(Runs, FrequencySweepFileAndConsole) {
  std::string console;
  const auto recs = run_freq(14.0, 14.175, 14.35, &console);
  ASSERT_EQ(recs.size(), 12u + 5u);
  EXPECT_EQ(recs[0],
            "STACKING  1 ANTENNAS AT 3.00m INCLUDING MUTUAL INTERACTION");
  EXPECT_EQ(recs[1], " ");
  EXPECT_EQ(recs[2], kTitle);
  expect_dimension_block(dimension_block(recs, 3), "  14.175   MHz");
  EXPECT_EQ(recs[10], " ");
  EXPECT_EQ(recs[11], "     F     G(dBd)   Effic   Z(re)   Z(im)    F/B    "
                      "SWR  RHO(dB)");
  EXPECT_EQ(console, console_of(std::vector<std::string>(recs.begin() + 11, recs.end())));
  double prev = 0;
  for (std::size_t i = 12; i < recs.size(); ++i) {
    const std::string& r = recs[i];
    ASSERT_EQ(r.size(), 64u);
    const double f = num(col(r, 1, 8));
    EXPECT_GT(f, prev);
    prev = f;
    expect_consistent(num(col(r, 26, 8)), num(col(r, 34, 8)),
                      num(col(r, 49, 7)), num(col(r, 56, 9)), true);
    EXPECT_LE(num(col(r, 18, 8)), 100.0);
  }
}

TEST_F(Runs, FrequencyHeaderDistanceTooWide) {
  const auto recs = run_freq(14.175, 0, 0, nullptr, 123.0);
  EXPECT_EQ(recs[0],
            "STACKING  1 ANTENNAS AT*****m INCLUDING MUTUAL INTERACTION");
}

// Runs that end before their first row: the file holds its NELEM + 9
// opening records and the console the heading.
TEST_F(Runs, FrequencySweepEndsBeforeTheFirstRow) {
  struct Case {
    double f1, f2, f3;
    int status;
    const char* console_has;
  } cases[] = {
      // NSIDE quotients beyond the 32-bit range: arithmetic fault.
      {1, 1.000000001, 1e12, 4, nullptr},
      {1e12, 1, 2, 4, nullptr},
      // A point at exactly 0 MHz: the analysis fails.
      {6, 7, 0, 4, nullptr},
      // Points below 0 MHz: refused with a message.
      {5, 6, 0, 0, "\r\nFREQUENCY SWEEP GOES BELOW 0 MHZ"},
      {0.5, 0, 0, 0, "\r\nFREQUENCY SWEEP GOES BELOW 0 MHZ"},
  };
  for (const auto& c : cases) {
    model::reset_blocks();
    set_freqs(c.f1, c.f2, c.f3);
    set_antenna(14.175);
    model::weight.mode = 1;
    EXPECT_EXIT(run_in_child(runs::getfre), ::testing::ExitedWithCode(c.status),
                c.status == 4 ? "GETFRE" : "")
        << c.f1 << " " << c.f2 << " " << c.f3;
    const auto recs = file_records("FREQ.DAT");
    ASSERT_EQ(recs.size(), 12u) << c.f1 << " " << c.f2 << " " << c.f3;
    const std::string console = slurp("console.out");
    EXPECT_EQ(console.substr(0, console_of({recs[11]}).size()),
              console_of({recs[11]}));
    if (c.console_has) {
      EXPECT_NE(console.find(c.console_has), std::string::npos) << console;
    }
  }
}

} // namespace
