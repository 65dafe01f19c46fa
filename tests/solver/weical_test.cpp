// WEICAL: the weights of one and two antennas, their independence of the
// layout for one antenna, a stack without antennas, a common shift, the bits
// of the tabled azimuths against the reference's azimuth loop, and a layout
// longer than the offset tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crosscheck/ref_solver.hpp"
#include "model/blocks.hpp"
#include "solver/solver.hpp"
#include "textio/harness_hooks.hpp"
#include "solver_setup.hpp"

using namespace yagi::model;
using namespace solver_test;

namespace {

std::vector<double> weights() {
  std::vector<double> w;
  for (int i = 0; i <= 280; ++i) w.push_back(patres.wpat(i));
  return w;
}

// The reference's weights, every sine and cosine formed where its loops
// meet it, of the layout and wave number in the blocks.
std::vector<double> reference_weights() {
  xcheck::Design d;
  d.nant = layout.nant;
  d.dist = layout.dist;
  d.wavek = scalrs.wavek;
  d.xant.assign(1, 0.0);
  d.yant.assign(1, 0.0);
  for (int k = 1; k <= layout.nant; ++k) {
    d.xant.push_back(layout.xant(k));
    d.yant.push_back(layout.yant(k));
  }
  return xcheck::weights(d);
}

} // namespace

TEST(Weical, OneAntenna) {
  reset_blocks();
  set_layout(3.0, {{0.0, 0.0}});
  set_freq(14.175);
  yagi::solver::weical();
  EXPECT_EQ(patres.wpat(0), 16.73320053068151);
  EXPECT_NEAR(patres.wpat(1), 1.2532964, 5e-8);
  EXPECT_NEAR(patres.wpat(140), 11.188470, 5e-7);
  EXPECT_NEAR(patres.wpat(280), 1.2532600, 5e-8);
  // PI above pi makes the grid slightly asymmetric.
  EXPECT_GT(patres.wpat(1) - patres.wpat(280), 3e-5);
  const std::vector<double> w1 = weights();

  // Neither the distance, the frequency nor the offsets of a lone antenna
  // matter, beyond rounding.
  set_layout(7.5, {{0.3, -1.2}});
  set_freq(432.0);
  yagi::solver::weical();
  for (int i = 0; i <= 280; ++i)
    EXPECT_NEAR(patres.wpat(i), w1[static_cast<unsigned>(i)], 1e-13 * w1[140]) << i;
}

TEST(Weical, TwoAntennasAtZeroDistance) {
  reset_blocks();
  set_layout(0.0, {{0.0, 0.0}});
  set_freq(144.0);
  yagi::solver::weical();
  const std::vector<double> w1 = weights();
  set_layout(0.0, {{0.0, 0.0}, {0.0, 1.0}});
  yagi::solver::weical();
  EXPECT_EQ(patres.wpat(0), 33.46640106136302);
  EXPECT_NEAR(patres.wpat(1), 2.5065929, 5e-8);
  for (int i = 0; i <= 280; ++i) EXPECT_EQ(patres.wpat(i), 2.0 * w1[static_cast<unsigned>(i)]) << i;
}

TEST(Weical, NoAntennas) {
  reset_blocks();
  for (int i = 0; i <= 300; ++i) patres.wpat(i) = 5.0;
  layout.nant = 0;
  layout.dist = 2.0;
  set_freq(144.0);
  yagi::solver::weical();
  for (int i = 0; i <= 280; ++i) EXPECT_EQ(patres.wpat(i), 0.0) << i;
  EXPECT_EQ(patres.wpat(281), 5.0);
}

TEST(Weical, CommonShiftLeavesWeights) {
  reset_blocks();
  set_layout(2.1, {{0.0, 0.0}, {0.5, 1.0}, {0.0, 2.0}});
  set_freq(144.0);
  yagi::solver::weical();
  const std::vector<double> w = weights();
  set_layout(2.1, {{0.7, -0.4}, {1.2, 0.6}, {0.7, 1.6}});
  yagi::solver::weical();
  for (int i = 0; i <= 280; ++i)
    EXPECT_NEAR(patres.wpat(i), w[static_cast<unsigned>(i)], 1e-11 * w[140]) << i;
  // The stack differs from three antennas in phase everywhere.
  EXPECT_GT(std::fabs(w[140] - 3.0 * 11.188470), 0.1);
}

TEST(Weical, SameBitsAsAzimuthLoop) {
  reset_blocks();
  set_layout(2.3, {{0.0, 0.0}, {0.4, 1.0}, {-0.3, 2.5}});
  set_freq(50.1);
  yagi::solver::weical();
  const std::vector<double> ref = reference_weights();
  for (int i = 0; i <= 280; ++i) ASSERT_EQ(patres.wpat(i), ref[static_cast<unsigned>(i)]) << i;
}

// More antennas than the offset tables hold: only the stored offsets enter
// the sums, while WPAT(0) counts every antenna.
TEST(Weical, LayoutBeyondTheTables) {
  reset_blocks();
  set_column(MAXANT, 1.5);
  set_freq(144.0);
  yagi::solver::weical();
  const std::vector<double> stored = weights();
  layout.nant = MAXANT + 4;
  yagi::solver::weical();
  for (int i = 1; i <= 280; ++i) EXPECT_EQ(patres.wpat(i), stored[static_cast<unsigned>(i)]);
  EXPECT_EQ(patres.wpat(0), std::sqrt(280.0 * 40 * 40));
}
