// An output file that exists before the run, as a process: it is written
// over from its start and cut to its new length when it is closed, so that
// after the run it holds exactly what a run without it writes, whether it
// was longer or shorter, and after an interruption or a fault only the new
// whole records: nothing of the old bytes stays behind.
#include "robust_helpers.hpp"
#include "running_child.hpp"

#include <chrono>
#include <thread>

namespace robust {
namespace {

struct Case {
  int mode;
  const char* file; // the file that the run writes
};

const Case CASES[] = {
    {3, "PATTERN.DAT"},
    {1, "FREQ.DAT"},
};

// Older files of the output's name: longer than the new one, of whole
// records and of none; shorter; one byte.
const std::string OLD[] = {
    std::string(30000, 'x'),
    [] {
      std::string s;
      for (int i = 0; i < 2000; ++i) s += "  old record\r\n";
      return s;
    }(),
    "short\r\n",
    "x",
};

TEST(RewrittenOutput, HoldsExactlyTheNewRecords) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.file);
    RunDir fresh("3el");
    fresh.mode(c.mode);
    const Result f = fresh.run();
    ASSERT_EQ(f.status, 0) << f.err;
    const std::string want = slurp(fresh / c.file);
    ASSERT_TRUE(support::ends_crlf(want));
    for (const std::string& old : OLD) {
      SCOPED_TRACE("an older file of " + std::to_string(old.size()) + " bytes");
      RunDir d("3el");
      d.mode(c.mode);
      spit(d / c.file, old);
      const Result r = d.run();
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, f.out);
      EXPECT_EQ(slurp(d / c.file), want);
    }
  }
}

// The optimiser's design, rewritten at every step over a file of its own
// and put in place of WOQ.YAG: an older, longer WOQ.YAG leaves nothing of
// itself in the final design.
TEST(RewrittenOutput, DesignFileOverALongerOne) {
  RunDir fresh("3el");
  fresh.mode(0);
  const Result f = fresh.run();
  ASSERT_EQ(f.status, 0) << f.err;
  const std::string want = slurp(fresh / "WOQ.YAG");
  RunDir d("3el");
  d.mode(0);
  spit(d / "WOQ.YAG", OLD[1]);
  const Result r = d.run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(d / "WOQ.YAG"), want);
  EXPECT_EQ(d.entries(), fresh.entries());
}

// A sweep ended by SIGTERM over an older STACK.DAT far longer than what it
// wrote, once a few buffers of rows have gone out: the file is the new
// whole records alone.
TEST(RewrittenOutput, InterruptedRunLeavesNoOldBytes) {
  RunDir d("stack-sweep");
  d.mode(2);
  // Two antennas stacked instead of twelve: the rows come several times
  // faster.
  spit(d / "CONFIG.DAT", support::crlf({"    2   3.00000   1.00000 900.00000   0.00100",
                                        "     0.000     0.000",
                                        "     0.000     1.000"}));
  spit(d / "STACK.DAT", std::string(1 << 20, 'x'));
  RunningChild child(d.start());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (d.out_so_far().size() < 30000 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  const Result r = d.wait(child.release(), 60);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  const std::string stack = slurp(d / "STACK.DAT");
  ASSERT_TRUE(support::ends_crlf(stack));
  EXPECT_EQ(stack.find('x'), std::string::npos);
  const auto recs = records(stack);
  ASSERT_GT(recs.size(), 12u + 30000 / 64);
  EXPECT_EQ(recs[0], "STACKING  2 ANTENNAS INCLUDING MUTUAL INTERACTION");
  for (std::size_t i = 12; i < recs.size(); ++i) EXPECT_EQ(recs[i].size(), 62u) << i;
}

} // namespace
} // namespace robust
