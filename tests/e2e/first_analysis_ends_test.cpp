// Whole-program runs that end at their first analysis, in every run mode:
// the model's size limits and the faults of the analysis (the console up to
// the message, the routine chain of the report, what the output file
// keeps).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_helpers.hpp"

using namespace e2e;

namespace {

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
      const std::vector<std::string> f = file_records(d / kOutput[mode]);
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

} // namespace
