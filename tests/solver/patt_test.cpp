// PATT and ROW with currents set through a hand-made inverse: excitation,
// currents read down the columns, feed impedances of the last feed, input
// and loss powers, EFF; the far field of antenna 1, BFRAT, PAT (imaginary
// part first) and GAIN; the pattern table of run mode 3.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

#include "model/blocks.hpp"
#include "solver/solver.hpp"
#include "solver_setup.hpp"
#include "runend/fault.hpp"
#include "textio/harness_hooks.hpp"
#include "textio/records.hpp"

using namespace yagi::model;
using namespace solver_test;

namespace {

// Antennas of 2 elements, the geometry built, ZMAT cleared for hand entries.
void two_element_stack(int nant, double pos2) {
  reset_blocks();
  set_antenna({{0.0, 1.0, 0.005}, {pos2, 0.95, 0.005}});
  set_column(nant, 2.0);
  set_freq(144.0);
  yagi::solver::weical();
  yagi::solver::geom();
  for (auto& z : zwork.zmat) z = Cplx{0.0, 0.0};
}

} // namespace

// One feed: CUR = column K of the inverse times VEXC; PIN = 10 * 0.1^2,
// PLOSS = |-0.25| * 0.2^2 = 0.01, so EFF = 0.1 / 0.11.
TEST(Patt, CurrentsImpedanceAndEfficiency) {
  two_element_stack(1, 0.4);
  zmat(5, 5) = Cplx{0.1, 0.0};
  zmat(5, 2) = Cplx{0.2, 0.0};  // CUR(2) = ZMAT(5, 2) * VEXC(5)
  zmat(2, 5) = Cplx{0.7, 0.3};  // only multiplies VEXC(2) = 0
  zmat(5, 1) = Cplx{0.0, 0.05};
  eltab.rloss(1) = -0.25;
  eltab.rloss(2) = 0.0;
  zwork.vexc(3) = Cplx{9.0, 9.0}; // stale excitation is cleared
  yagi::solver::patt();
  EXPECT_EQ(zwork.vexc(5), (Cplx{1.0, 0.0}));
  EXPECT_EQ(zwork.vexc(3), (Cplx{0.0, 0.0}));
  EXPECT_EQ(zwork.cur(5), (Cplx{0.1, 0.0}));
  EXPECT_EQ(zwork.cur(2), (Cplx{0.2, 0.0}));
  EXPECT_EQ(zwork.cur(1), (Cplx{0.0, 0.05}));
  EXPECT_EQ(zwork.cur(6), (Cplx{0.0, 0.0}));
  EXPECT_DOUBLE_EQ(scalrs.zre, 10.0);
  EXPECT_EQ(scalrs.zim, 0.0);
  EXPECT_NEAR(scalrs.eff, 10.0 / 11.0, 1e-15);
}

// Two feeds: ZRE, ZIM of the last feed, PIN over both, PLOSS over all.
TEST(Patt, StackFeedsAndPowers) {
  two_element_stack(2, 0.4);
  ASSERT_EQ(anthdr.nunk, 12);
  zmat(5, 5) = Cplx{0.1, 0.0};      // feed 1: 10 ohm, |I|^2 = 0.01
  zmat(11, 11) = Cplx{0.05, 0.05};  // feed 2: 10 - 10j ohm, |I|^2 = 0.005
  for (int i = 1; i <= 4; ++i) eltab.rloss(i) = 0.0;
  eltab.rloss(4) = 1.0;              // centre unknown 11
  yagi::solver::patt();
  EXPECT_NEAR(scalrs.zre, 10.0, 1e-13);
  EXPECT_NEAR(scalrs.zim, -10.0, 1e-13);
  EXPECT_NEAR(scalrs.eff, 0.15 / 0.155, 1e-14);
}

// Far field of antenna 1 only: BFRAT, PAT and PSUM against the sum written
// with std::complex, for a stack whose second antenna carries other currents.
TEST(Patt, PatternFollowsAntennaOne) {
  two_element_stack(2, 0.6);
  const Cplx cur[12] = {{0.01, 0.002}, {0.03, -0.01}, {0.012, 0.0},
                        {-0.02, 0.005}, {0.05, 0.02}, {-0.015, 0.004},
                        {0.2, 0.1},     {0.1, 0.1},   {0.3, 0.0},
                        {0.1, -0.2},    {0.4, 0.0},   {0.2, 0.2}};
  // With VEXC at 5 and 11 only, CUR(k) = ZMAT(5, k) + ZMAT(11, k).
  for (int k = 1; k <= 12; ++k) zmat(5, k) = cur[k - 1];
  yagi::solver::patt();
  const double k = scalrs.wavek;
  auto far = [&](double cth) {
    std::complex<double> f = 0.0;
    for (int i = 1; i <= 2; ++i)
      for (int m = 1; m <= 3; ++m) {
        const Cplx c = cur[3 * (i - 1) + m - 1];
        f += std::complex<double>(c.re, c.im) * eltab.dlseg(i) * 8.0 *
             std::exp(std::complex<double>(0.0, k * eltab.epos(i) * cth));
      }
    return f;
  };
  const double front = std::norm(far(1.0)), back = std::norm(far(-1.0));
  EXPECT_NEAR(scalrs.bfrat, back / front, 1e-13 * (back / front));
  EXPECT_GT(std::fabs(scalrs.bfrat - 1.0), 0.01);
  const double fnorm = std::sqrt(front * scalrs.eff) * patres.wpat(0);
  double psum = 0.0;
  const double dth = PI / 280;
  for (int i = 1; i <= 280; ++i) {
    const std::complex<double> f =
        far(std::cos((i - 0.5) * dth)) * patres.wpat(i) / fnorm;
    EXPECT_NEAR(patres.pat(2 * i - 1), f.imag(), 1e-12) << i;
    EXPECT_NEAR(patres.pat(2 * i), f.real(), 1e-12) << i;
    psum += std::norm(f);
  }
  EXPECT_EQ(scalrs.npts, 280);
  EXPECT_NEAR(scalrs.gain, 280 * 1.2209999561309814 / psum / PI, 1e-12);
}

// All elements at one boom position: |F| is the same in every direction, so
// BFRAT = 1 and GAIN = 1.0017747 EFF.
TEST(Patt, ElementsAtOneBoomPosition) {
  two_element_stack(1, 0.0);
  for (int i = 1; i <= 2; ++i) eltab.epos(i) = 1.7;
  zmat(5, 5) = Cplx{0.012, -0.004};
  zmat(5, 2) = Cplx{0.003, 0.001};
  zmat(5, 4) = Cplx{0.001, 0.0};
  zmat(5, 1) = Cplx{0.0, 0.002};
  yagi::solver::patt();
  EXPECT_NEAR(scalrs.bfrat, 1.0, 1e-14);
  EXPECT_LT(scalrs.eff, 1.0);
  EXPECT_NEAR(scalrs.gain / scalrs.eff, 1.0017747, 5e-8);
}

// Run mode 3: 280 records (F8.2, F10.3), each to the console and then to
// channel 8.
TEST(PattDeathTest, PatternTable) {
  const ScratchFiles scratch;
  const std::string con = scratch.path("patt_console.txt");
  const std::string file = scratch.path("PATTERN.DAT");
  EXPECT_EXIT(
      {
        const support::Redirect console(con);
        three_element_14mhz();
        weight.mode = 3;
        yagi::textio::open(yagi::textio::CH_OUTPUT, file.c_str(), false);
        yagi::solver::weical();
        yagi::solver::yagber();
        yagi::runend::stop();
      },
      testing::ExitedWithCode(0), "");

  // The same analysis here gives the expected values.
  three_element_14mhz();
  yagi::solver::weical();
  yagi::solver::yagber();
  double psum = 0.0;
  for (int i = 1; i <= 560; ++i) psum += patres.pat(i) * patres.pat(i);
  std::string want_file, want_con;
  const double dth = PI / 280;
  double theta = -dth / 2.0, cum = 0.0;
  for (int i = 1; i <= 280; ++i) {
    theta = theta + dth;
    cum = cum + (patres.pat(2 * i - 1) * patres.pat(2 * i - 1) +
                 patres.pat(2 * i) * patres.pat(2 * i)) *
                    (100.0 / psum);
    char line[64];
    std::snprintf(line, sizeof line, "%8.2f%10.3f", theta * 180.0 / PI, cum);
    want_file += std::string(line) + "\r\n";
    want_con += "\r\n" + std::string(line + 1);
  }
  want_con += "\r\n";
  const std::string got_file = slurp(file);
  EXPECT_EQ(got_file.substr(0, 8), "    0.32");
  EXPECT_EQ(got_file.size(), 280u * 20u);
  EXPECT_EQ(got_file.substr(got_file.size() - 20), "  179.68   100.000\r\n");
  EXPECT_EQ(got_file, want_file);
  EXPECT_EQ(slurp(con), want_con);
}
