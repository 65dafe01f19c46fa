// The built program on a fixture antenna in each analysis mode: exit
// status, the console bytes after the input echo, the output file's record
// count and line ends, and the user's interruption during a long sweep.
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "e2e_helpers.hpp"

using namespace e2e;

namespace {

// The input echo of the fixture antenna, as the screen receives it.
const std::string kEcho =
    "\r\n3 element test antenna" + std::string(79 - 22, ' ') +
    "\r\nFREQUENCIES:  14.00000  14.17500  14.35000"
    "\r\nNUMBER OF ELEMENTS= 3  UNIT OF LENGTH=  1.0 mm"
    "\r\nN,POS,LEN,RAD  1       0.000    5300.000 10.000000"
    "\r\nN,POS,LEN,RAD  2    2000.000    5000.000 10.000000"
    "\r\nN,POS,LEN,RAD  3    4500.000    4700.000 10.000000";

// Runs mode `mode` on the fixture and returns the result with the records
// of `file`; the console must be the echo, then `file`'s records from
// index `shown_from` on (after the first `header` records, which the
// console also shows), then `tail`.
struct ModeRun {
  Result r;
  std::vector<std::string> recs;
};

ModeRun run_mode(RunDir& d, const char* mode, const char* file) {
  spit(d / "MODE.DAT", mode);
  ModeRun m;
  m.r = d.run();
  bool complete = false;
  m.recs = split_records(slurp(d / file), &complete);
  EXPECT_TRUE(complete) << file << " does not end with CR LF";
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
  const std::string want = kEcho + console_of(shown);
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

TEST(ProgramRuns, StackingSweep) {
  RunDir d("3el");
  const ModeRun m = run_mode(d, "   2\r\n", "STACK.DAT");
  EXPECT_EQ(m.r.status, 0);
  EXPECT_EQ(m.r.err, "");
  ASSERT_EQ(m.recs.size(), 12u + 6u); // sweep 2.0 .. 4.0 by 0.5: 6 rows
  EXPECT_EQ(m.recs[0], "STACKING  1 ANTENNAS INCLUDING MUTUAL INTERACTION");
  const std::vector<std::string> shown(m.recs.begin() + 11, m.recs.end());
  EXPECT_EQ(m.r.out, kEcho + console_of(shown) + "\r\n");
  // One antenna: every row but the distance is the same.
  for (std::size_t i = 13; i < m.recs.size(); ++i)
    EXPECT_EQ(m.recs[i].substr(7), m.recs[12].substr(7));
}

TEST(ProgramRuns, FrequencySweep) {
  RunDir d("3el");
  const ModeRun m = run_mode(d, "1\r\n", "FREQ.DAT");
  EXPECT_EQ(m.r.status, 0);
  EXPECT_EQ(m.r.err, "");
  // 14.0, 14.175, 14.35: spacing 0.175, quotient 1 raised to 2: 5 points.
  ASSERT_EQ(m.recs.size(), 12u + 5u);
  // 13.825 lies just below the tie after the additions.
  EXPECT_EQ(m.recs[12].substr(0, 8), "   13.82");
  EXPECT_EQ(m.recs.back().substr(0, 8), "   14.53");
  const std::vector<std::string> shown(m.recs.begin() + 11, m.recs.end());
  EXPECT_EQ(m.r.out, kEcho + console_of(shown) + "\r\n");
}

// Ctrl-C in the middle of a long sweep: status 1, every row that the file
// holds is complete, and the file has the rows that the console had shown
// before the interruption (the last one perhaps not yet).
TEST(ProgramRuns, InterruptionDuringASweep) {
  RunDir d("3el");
  spit(d / "CONFIG.DAT",
       "    2   3.00000   1.00000 900.00000   0.00100\r\n"
       "     0.000     0.000\r\n     0.000     1.000\r\n");
  spit(d / "MODE.DAT", "   2\r\n");
  const pid_t pid = d.start();
  const std::string heading = "\r\nDist      F";
  std::size_t rows_seen = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    const std::string out = slurp(d / "stdout.bin");
    const std::size_t h = out.find(heading);
    if (h != std::string::npos) {
      rows_seen = 0;
      for (std::size_t p = out.find("\r\n", h + 2); p != std::string::npos;
           p = out.find("\r\n", p + 2))
        ++rows_seen;
      if (rows_seen >= 5) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_GE(rows_seen, 5u);
  ::kill(pid, SIGINT);
  const Result r = d.wait(pid, 30);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err, "");
  bool complete = false;
  const auto recs = split_records(slurp(d / "STACK.DAT"), &complete);
  ASSERT_GE(recs.size(), 12u + rows_seen - 1);
  std::size_t full = complete ? recs.size() : recs.size() - 1;
  for (std::size_t i = 12; i < full; ++i) EXPECT_EQ(recs[i].size(), 62u) << i;
  // The sweep was cut short.
  EXPECT_LT(recs.size(), 12u + 899000u);
}

} // namespace
