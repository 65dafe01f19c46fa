// The built program on a fixture antenna in each analysis mode: exit
// status, the console bytes after the input echo, the output file's record
// count and line ends; the single analysis's header with fields too narrow
// for their values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_helpers.hpp"

using namespace e2e;

namespace {

// Runs the fixture with the given MODE.DAT and returns the result with the
// records of `file`, which must be complete.
struct ModeRun {
  Result r;
  std::vector<std::string> recs;
};

ModeRun run_mode(const RunDir& d, const char* mode_dat, const char* file) {
  spit(d / "MODE.DAT", mode_dat);
  ModeRun m;
  m.r = d.run();
  m.recs = file_records(d / file);
  return m;
}

TEST(ProgramRuns, SingleAnalysis) {
  RunDir d("3el");
  const ModeRun m = run_mode(d, "   3\r\n", "PATTERN.DAT");
  EXPECT_EQ(m.r.status, 0);
  EXPECT_EQ(m.r.err, "");
  ASSERT_EQ(m.recs.size(), 3u + 290u);
  std::vector<std::string> shown(m.recs.begin(), m.recs.begin() + 3);
  shown.insert(shown.end(), m.recs.begin() + 13, m.recs.end());
  const std::string want = ECHO_3EL + console_of(shown);
  ASSERT_EQ(m.r.out.substr(0, want.size()), want);
  // Then the summary line from its "=", and the close's line end.
  const std::string tail = m.r.out.substr(want.size());
  ASSERT_EQ(tail.size(), 74u) << tail;
  EXPECT_EQ(tail.substr(0, 3), "\r\n=");
  EXPECT_EQ(tail.substr(72), "\r\n");
  // No other file is written.
  EXPECT_FALSE(fs::exists(d / "STACK.DAT"));
  EXPECT_FALSE(fs::exists(d / "FREQ.DAT"));
}

// The sweeps: the console shows the file from its column heading on.
TEST(ProgramRuns, Sweeps) {
  struct Case {
    const char* what;
    const char* mode_dat;
    const char* file;
    std::size_t rows;
  } cases[] = {
      // Distances 2.0 .. 4.0 by 0.5.
      {"stacking sweep", "   2\r\n", "STACK.DAT", 6},
      // 14.0, 14.175, 14.35: spacing 0.175, quotient 1 raised to 2.
      {"frequency sweep", "1\r\n", "FREQ.DAT", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunDir d("3el");
    const ModeRun m = run_mode(d, c.mode_dat, c.file);
    EXPECT_EQ(m.r.status, 0);
    EXPECT_EQ(m.r.err, "");
    ASSERT_EQ(m.recs.size(), 12u + c.rows);
    const std::vector<std::string> shown(m.recs.begin() + 11, m.recs.end());
    EXPECT_EQ(m.r.out, ECHO_3EL + console_of(shown) + "\r\n");
    if (std::string(c.file) == "STACK.DAT") {
      EXPECT_EQ(m.recs[0], "STACKING  1 ANTENNAS INCLUDING MUTUAL INTERACTION");
      // One antenna: every row but the distance is the same.
      for (std::size_t i = 13; i < m.recs.size(); ++i)
        EXPECT_EQ(m.recs[i].substr(7), m.recs[12].substr(7));
    } else {
      // 13.825 lies just below the tie after the additions.
      EXPECT_EQ(m.recs[12].substr(0, 8), "   13.82");
      EXPECT_EQ(m.recs.back().substr(0, 8), "   14.53");
    }
  }
}

// The header of the single analysis keeps its layout when a value does not
// fit: the distance in F8.3 (10000 m, or a value that rounds to it, is too
// wide) and the antenna count in I2 (-10 is too wide). One antenna's
// distance has no effect, so its analysis still runs to the summary line;
// a count below 1 leaves no antenna, and the analysis ends with the report.
TEST(SingleAnalysisHeader, FieldsTooNarrowForTheirValues) {
  struct Case {
    const char* config_first;
    int status;
    const char* header;
    std::size_t records; // of PATTERN.DAT
  } cases[] = {
      {"    1   12345.0", 0,
       " CALCULATE FOR  1 ANTENNAS.    DISTANCE=******** m", 3 + 290},
      {"    1 9999.9996", 0,
       " CALCULATE FOR  1 ANTENNAS.    DISTANCE=******** m", 3 + 290},
      {"    1 9999.9994", 0,
       " CALCULATE FOR  1 ANTENNAS.    DISTANCE=9999.999 m", 3 + 290},
      {"  -10   3.00000", 4,
       " CALCULATE FOR ** ANTENNAS.    DISTANCE=   3.000 m", 3 + 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config_first);
    RunDir d("3el");
    std::string config = std::string(c.config_first) + "\r\n";
    if (c.config_first[4] == '1') config += "     0.000     0.000\r\n";
    spit(d / "CONFIG.DAT", config);
    d.mode(3);
    const Result r = d.run();
    EXPECT_EQ(r.status, c.status) << r.err;
    const auto recs = file_records(d / "PATTERN.DAT");
    ASSERT_EQ(recs.size(), c.records);
    EXPECT_EQ(recs[0], c.header);
    EXPECT_EQ(recs[1], "  MUTUAL INTERACTION INCLUDED");
    // The console shows the header from its second column, after the echo.
    const std::string shown = ECHO_3EL + console_of({recs[0], recs[1], recs[2]});
    EXPECT_EQ(r.out.substr(0, shown.size()), shown);
    if (c.status == 0) {
      EXPECT_EQ(r.out.substr(r.out.size() - 74, 3), "\r\n=");
    } else {
      EXPECT_NE(flat(r.err).find("Called by GETGAINCalled by RUV"),
                std::string::npos)
          << r.err;
    }
  }
}

} // namespace
