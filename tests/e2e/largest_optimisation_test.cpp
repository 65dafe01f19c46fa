// A whole-program optimisation of the largest number of design parameters:
// the progress lines of every direction and the dimension echo of an
// accepted step.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_helpers.hpp"

using namespace e2e;

namespace {

// Twenty elements give 39 design parameters, the most the optimiser
// takes: the base point is followed by the Jacobian lines of directions 1
// to 39, then the trial with its statistics; the dimension echo of an
// accepted step has six records (8, 8 and 4 half lengths, then the
// positions). The run is interrupted once the first echo is complete.
TEST(LargestOptimisation, TwentyElementsRun) {
  RunDir d;
  write_inputs(d, antenna(20), 1, 0);
  // Input echo (23 records), heading, merit values, base point, impedance,
  // 39 Jacobian lines, then the trial, two records of statistics, the six
  // echo records and the next progress line.
  const std::size_t trial = 23 + 2 + 2 + 39;
  const pid_t pid = d.start();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<std::string> l;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    l = lines(d.out_so_far());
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

} // namespace
