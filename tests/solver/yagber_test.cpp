// YAGBER: whole analyses (the 3-element 14 MHz antenna, a lone dipole, the
// largest stack) and the analyses that end with a fault.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "model/blocks.hpp"
#include "solver/solver.hpp"
#include "solver_setup.hpp"
#include "runend/fault.hpp"
#include "textio/harness_hooks.hpp"

using namespace yagi::model;
using namespace solver_test;

namespace {

void analyse() {
  yagi::solver::weical();
  yagi::solver::yagber();
}

struct Result {
  double gain, eff, zre, zim, bfrat;
};

Result result() {
  return {scalrs.gain, scalrs.eff, scalrs.zre, scalrs.zim, scalrs.bfrat};
}

// A dipole of the given half length in wavelengths at 14.175 MHz, fed as
// element 2, with element 1 a short stub 200 m behind it.
Result dipole(double half_wl) {
  reset_blocks();
  set_freq(14.175);
  const double wl = 2.0 * PI / scalrs.wavek;
  set_antenna({{-200.0, 0.05, 0.001}, {0.0, half_wl * wl, 0.001}});
  set_layout(3.0, {{0.0, 0.0}});
  analyse();
  return result();
}

} // namespace

TEST(Yagber, ThreeElementAntenna) {
  three_element_14mhz();
  analyse();
  const Result r = result();
  std::printf("3-element 14.175 MHz: GAIN %.9f (%.6f dB) EFF %.9f ZRE %.6f "
              "ZIM %.6f BFRAT %.9f\n",
              r.gain, 10.0 * std::log(r.gain) / std::log(10.0), r.eff, r.zre,
              r.zim, r.bfrat);
  // A reflector-driven-director Yagi: forward gain over a dipole, a weak
  // back lobe, a low feed resistance, losses well below one percent.
  EXPECT_GT(r.gain, 1.8);
  EXPECT_LT(r.gain, 4.0);
  EXPECT_LT(r.bfrat, 0.3);
  EXPECT_GT(r.eff, 0.99);
  EXPECT_LT(r.eff, 1.0);
  EXPECT_GT(r.zre, 5.0);
  EXPECT_LT(r.zre, 60.0);
  // Nothing of the first analysis leaks into the next one.
  analyse();
  const Result s = result();
  EXPECT_EQ(s.gain, r.gain);
  EXPECT_EQ(s.eff, r.eff);
  EXPECT_EQ(s.zre, r.zre);
  EXPECT_EQ(s.zim, r.zim);
  EXPECT_EQ(s.bfrat, r.bfrat);
  // The feed impedance is 1 V over the feed current.
  const Cplx c = zwork.cur(5);
  const double d = c.re * c.re + c.im * c.im;
  EXPECT_NEAR(r.zre, c.re / d, 1e-12 * r.zre);
  EXPECT_NEAR(r.zim, -c.im / d, 1e-9);
}

// A lone half-wave dipole: resistance near 73 ohm, reactance rising through
// zero just below half a wavelength, gain of a half-wave dipole.
TEST(Yagber, LoneDipole) {
  const Result half = dipole(0.25);
  EXPECT_GT(half.zre, 70.0);
  EXPECT_LT(half.zre, 77.0);
  EXPECT_GT(half.zim, 30.0);
  EXPECT_LT(half.zim, 50.0);
  EXPECT_NEAR(half.gain, 1.0, 0.02);
  const Result shorter = dipole(0.235);
  EXPECT_LT(shorter.zim, 0.0);
  EXPECT_LT(shorter.zre, half.zre);
}

// 18 antennas of 2 elements: 108 unknowns, no fault; the currents solve the
// impedance matrix with the excitation.
TEST(Yagber, LargestStack) {
  stack_18x2();
  yagi::solver::weical();
  yagi::solver::geom();
  yagi::solver::calz();
  const int n = anthdr.nunk;
  ASSERT_EQ(n, 108);
  const std::vector<Cplx> a(zwork.zmat.begin(), zwork.zmat.begin() + n * n);
  const auto t0 = std::chrono::steady_clock::now();
  yagi::solver::yagber();
  const auto t1 = std::chrono::steady_clock::now();
  std::printf("analysis of 108 unknowns: %.2f ms\n",
              std::chrono::duration<double, std::milli>(t1 - t0).count());
  double worst = 0.0;
  for (int i = 1; i <= n; ++i) {
    double re = -zwork.vexc(i).re, im = -zwork.vexc(i).im;
    for (int j = 1; j <= n; ++j) {
      const Cplx x = a[static_cast<unsigned>((i - 1) + (j - 1) * n)];
      const Cplx y = zwork.cur(j);
      re += x.re * y.re - x.im * y.im;
      im += x.re * y.im + x.im * y.re;
    }
    worst = std::max(worst, std::hypot(re, im));
  }
  EXPECT_LT(worst, 1e-9);
  for (int m = 1; m <= 18; ++m) EXPECT_EQ(zwork.vexc(6 * m - 1), (Cplx{1.0, 0.0}));
  EXPECT_GT(scalrs.gain, 1.0);
  EXPECT_GT(scalrs.eff, 0.9);
  EXPECT_LT(scalrs.eff, 1.0);
}

// Each of these analyses ends with the error report and status 4.
TEST(YagberDeathTest, FaultsEndTheRun) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    const char* routine;
  };
  const Case cases[] = {
      {"one element per antenna",
       [] {
         three_element_14mhz();
         scalrs.nelem = 1;
         set_column(2, 3.0);
       },
       "PATT"},
      {"one element, 32 antennas: feed unknown 98 past NUNK 96",
       [] {
         three_element_14mhz();
         scalrs.nelem = 1;
         set_column(32, 3.0);
       },
       "PATT"},
      {"no elements",
       [] {
         three_element_14mhz();
         scalrs.nelem = 0;
       },
       "PATT"},
      {"no antennas",
       [] {
         three_element_14mhz();
         layout.nant = 0;
       },
       "PATT"},
      {"negative antenna count",
       [] {
         three_element_14mhz();
         layout.nant = -3;
       },
       "PATT"},
      {"zero half length",
       [] {
         three_element_14mhz();
         eltab.elen(2) = 0.0;
       },
       "GEOM"},
      {"zero radius",
       [] {
         three_element_14mhz();
         eltab.erad(3) = 0.0;
       },
       "GEOM"},
      {"zero frequency",
       [] {
         three_element_14mhz();
         set_freq(0.0);
       },
       "CALZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          yagi::runend::install_fault_handlers();
          c.setup();
          analyse();
          std::_Exit(3);
        },
        testing::ExitedWithCode(4),
        std::string(" in ") + c.routine + "\r\nCalled by YAGBER\r\n");
  }
}

// With the floating-point traps on, ordinary analyses raise none: no
// underflow, overflow or invalid operation anywhere on their way.
TEST(YagberDeathTest, OrdinaryAnalysesRaiseNoTrap) {
  EXPECT_EXIT(
      {
        yagi::runend::install_fault_handlers();
        three_element_14mhz();
        analyse();
        stack_18x2();
        layout.xant(5) = 0.5;
        analyse();
        dipole(0.25);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}
