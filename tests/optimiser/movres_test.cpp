// Merit residuals: the place and value of every row, the pattern weight of
// a stack, the changes against the base residuals, the merit, and the
// progress line (written only when asked, with its logarithms taken always,
// its fields at and beyond their widths).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"
#include "support/console.hpp"
#include "textio/harness_hooks.hpp"

using namespace yagi::model;
using yagi::optimiser::movres;

namespace {

constexpr double WPT1 = 0.5345224838248488; // sqrt(40/140)

// The results of an analysis of nant antennas of 3 elements, feed m with
// impedance zfeed[m-1] (its current is 1/Z at 1 V).
void setup(int nant, const Cplx* zfeed) {
  reset_blocks();
  layout.nant = nant;
  scalrs.nelem = 3;
  scalrs.npts = 280;
  eltab.epos(3) = 4.5;
  eltab.epos(4) = 99.0; // a copy's entry: never the boom length
  scalrs.eff = 0.97;
  scalrs.bfrat = 0.04;
  scalrs.gain = 5.0;
  weight.effwei = 2.0;
  weight.zwei = 0.1;
  weight.bkwei = 1.5;
  weight.xzwei = 0.01;
  weight.znom = 50.0;
  feeds.nfeed = nant;
  for (int m = 1; m <= nant; ++m) {
    const int q = 5 + 9 * (m - 1);
    feeds.ifeed(m) = q;
    zwork.vexc(q) = Cplx{1.0, 0.0};
    zwork.cur(q) = yagi::runend::cdiv(Cplx{1.0, 0.0}, zfeed[m - 1]);
  }
  for (int i = 1; i <= 560; ++i) patres.pat(i) = 0.001 * i * ((i % 3) - 1);
}

double sum_of_squares(const double* v, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += v[i] * v[i];
  return s;
}

} // namespace

TEST(Movres, OneAntennaRowsInPlace) {
  const Cplx z[1] = {{48.123, -3.456}};
  setup(1, z);
  double rvec[MAXRES];
  for (double& v : rvec) v = -7.0;
  movres(rvec, 0, 0);
  ASSERT_EQ(scalrs.nres, 565);
  for (int i = 1; i <= 560; ++i) ASSERT_EQ(rvec[i - 1], WPT1 * patres.pat(i)) << i;
  const Cplx zz = yagi::runend::cdiv(Cplx{1.0, 0.0}, zwork.cur(5));
  EXPECT_EQ(rvec[560], (0.97 - 1.0) * 2.0);
  EXPECT_EQ(rvec[561], 2.0 * zz.im * 0.1);
  EXPECT_EQ(rvec[562], 2.0 * (zz.re - 50.0) * 0.1);
  EXPECT_EQ(rvec[563], std::sqrt(0.04) * 1.5);
  EXPECT_EQ(rvec[564], 0.01 * 4.5 / 5.0);
  EXPECT_EQ(rvec[565], -7.0); // beyond NRES nothing is written
  EXPECT_EQ(scalrs.resnrm, std::sqrt(sum_of_squares(rvec, 565)));
  EXPECT_EQ(scalrs.zre, zz.re);
  EXPECT_EQ(scalrs.zim, zz.im);
}

// Four antennas: the pattern weight doubles, two rows per feed in feed
// order, and ZRE/ZIM are left at the last feed's impedance.
TEST(Movres, FourAntennasWeightAndFeedRows) {
  const Cplx z[4] = {{50.0, 0.0}, {30.0, 5.0}, {70.0, -20.0}, {45.0, 12.5}};
  setup(4, z);
  double rvec[MAXRES] = {};
  movres(rvec, 0, 0);
  ASSERT_EQ(scalrs.nres, 571);
  EXPECT_EQ(rvec[0], 1.0690449676496976 * patres.pat(1));
  EXPECT_EQ(rvec[559], 1.0690449676496976 * patres.pat(560));
  // A feed of exactly 50 + j0 against a target of 50 gives two zero rows.
  const Cplx z1 = yagi::runend::cdiv(Cplx{1.0, 0.0}, zwork.cur(5));
  EXPECT_EQ(rvec[561], 2.0 * z1.im * 0.1);
  EXPECT_EQ(rvec[562], 2.0 * (z1.re - 50.0) * 0.1);
  for (int m = 2; m <= 4; ++m) {
    const Cplx zm = yagi::runend::cdiv(Cplx{1.0, 0.0}, zwork.cur(5 + 9 * (m - 1)));
    EXPECT_EQ(rvec[561 + 2 * (m - 1)], 2.0 * zm.im * 0.1) << m;
    EXPECT_EQ(rvec[562 + 2 * (m - 1)], 2.0 * (zm.re - 50.0) * 0.1) << m;
    EXPECT_NEAR(rvec[561 + 2 * (m - 1)], 0.2 * z[m - 1].im, 1e-12);
  }
  EXPECT_EQ(rvec[569], std::sqrt(0.04) * 1.5);
  EXPECT_EQ(rvec[570], 0.01 * 4.5 / 5.0);
  EXPECT_NEAR(scalrs.zre, 45.0, 1e-12);
  EXPECT_NEAR(scalrs.zim, 12.5, 1e-12);
}

// The design of the base residuals analysed again: every change is zero and
// the merit is the base merit.
TEST(Movres, ChangesAgainstBaseOfSameDesignAreZero) {
  const Cplx z[2] = {{22.5, -14.0}, {23.0, -13.0}};
  setup(2, z);
  movres(patres.res0.at(1), 0, 0);
  const double base = scalrs.resnrm;
  double* col = patres.dres.col(3);
  col[0] = 5.0;
  movres(col, 1, 0);
  ASSERT_EQ(scalrs.nres, 567);
  for (int i = 0; i < 567; ++i) ASSERT_EQ(col[i], 0.0) << i;
  EXPECT_EQ(scalrs.resnrm, base);
  // A changed design stores the change, while the merit is the new value.
  scalrs.eff = 0.9;
  movres(col, 1, 0);
  EXPECT_EQ(col[560], (0.9 - 1.0) * 2.0 - (0.97 - 1.0) * 2.0);
  EXPECT_GT(scalrs.resnrm, base);
}

TEST(Movres, ProgressLineOnlyWhenAsked) {
  const Cplx z[1] = {{48.123, -3.456}};
  setup(1, z);
  for (int i = 1; i <= 560; ++i) patres.pat(i) = (i == 2) ? 1.0 : 0.0;
  scalrs.idir = 3;
  scalrs.niter = 2;
  scalrs.alamb = 9.999999747378752E-05;
  double rvec[MAXRES];
  EXPECT_EQ(support::console_output([&] { movres(rvec, 0, 0); }), "");
  EXPECT_EQ(support::console_output([&] { movres(rvec, 0, 1); }),
            "\r\n 3: 0.999038 G= 6.9897dB E=97.000% Z= 48.123 -3.456 "
            "F/B=14.0dB  2 0.0001000");
}

// The line keeps its 76 columns whatever the values: a field too narrow
// for its value is filled with asterisks, and the widest values that fit
// are written whole (merit, gain in dB, efficiency in percent, impedance,
// front/back ratio in dB, Jacobian count, damping).
TEST(Movres, ProgressLineFieldsAtAndBeyondTheirWidths) {
  struct Case {
    const char* what;
    Cplx z;
    double gain, eff, bfrat, pat2;
    int idir, niter;
    double alamb;
    const char* shown; // the console line after its control blank
  } cases[] = {
      {"every value too wide", {1234.5, -123.4}, 1.0e10, 0.97, 20.0, 200.0, 39,
       1000, 100.0,
       "39:********* G=*******dB E=97.000% Z=************** F/B=****dB"
       "*************"},
      {"widest values that fit", {999.999, -99.999}, std::pow(10.0, -0.99999),
       0.999994, 9.5, 1.0, 9, 999, 99.9999999,
       " 9:######### G=-9.9999dB E=99.999% Z=999.999-99.999 F/B=-9.8dB"
       "99999.9999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Cplx z[1] = {c.z};
    setup(1, z);
    weight.zwei = 0.001; // keeps the merit of the second case in its field
    scalrs.gain = c.gain;
    scalrs.eff = c.eff;
    scalrs.bfrat = c.bfrat;
    for (int i = 1; i <= 560; ++i) patres.pat(i) = (i == 2) ? c.pat2 : 0.0;
    scalrs.idir = c.idir;
    scalrs.niter = c.niter;
    scalrs.alamb = c.alamb;
    double rvec[MAXRES];
    const std::string out = support::console_output([&] { movres(rvec, 0, 1); });
    ASSERT_EQ(out.size(), 2u + 75u) << out;
    std::string want = std::string("\r\n") + c.shown;
    // The merit's digits depend on the whole residual vector: take them
    // from the merit itself, which the field shows when it fits.
    const std::size_t merit = want.find("#########");
    if (merit != std::string::npos) {
      char m[16];
      std::snprintf(m, sizeof m, "%9.6f", scalrs.resnrm);
      ASSERT_LT(scalrs.resnrm, 99.9999995);
      want.replace(merit, 9, m);
    }
    EXPECT_EQ(out, want);
  }
}

// The logarithms are taken also when no line is written.
void residuals_of_negative_gain() {
  yagi::runend::install_fault_handlers();
  const Cplx z[1] = {{50.0, 0.0}};
  setup(1, z);
  scalrs.gain = -5.0;
  double rvec[MAXRES];
  movres(rvec, 0, 0);
}

TEST(MovresDeath, GainNotPositiveFaultsWithoutLine) {
  EXPECT_EXIT(residuals_of_negative_gain(), testing::ExitedWithCode(4),
              "in MOVRES");
}
