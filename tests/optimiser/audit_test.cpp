// Records of the optimiser at the edges of their fields: the progress line
// with values too wide for their fields and with the widest that still
// fit, and WOQ.YAG with a header whose values overflow, half lengths on
// both sides of 10 m, and a dimension echo whose first value takes the
// console's line-control column.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "support/files.hpp"
#include "support/scratch.hpp"
#include "textio/fpmath.hpp"

namespace fs = std::filesystem;
using namespace yagi::model;

namespace {

// One antenna of three elements after an analysis with feed impedance z.
void analysed(Cplx z, double gain, double eff, double bfrat, double pat2) {
  reset_blocks();
  layout.nant = 1;
  scalrs.nelem = 3;
  scalrs.npts = 280;
  eltab.epos(3) = 4.5;
  scalrs.gain = gain;
  scalrs.eff = eff;
  scalrs.bfrat = bfrat;
  weight.effwei = 1.0;
  weight.zwei = 0.001;
  weight.bkwei = 1.0;
  weight.xzwei = 0.01;
  weight.znom = 50.0;
  feeds.nfeed = 1;
  feeds.ifeed(1) = 5;
  zwork.vexc(5) = Cplx{1.0, 0.0};
  zwork.cur(5) = yagi::textio::cdiv(Cplx{1.0, 0.0}, z);
  patres.pat(2) = pat2;
}

} // namespace

// The line keeps its 76 columns whatever the values: a field too narrow
// for its value is filled with asterisks, and the widest values that fit
// are written whole (merit, gain in dB, efficiency in percent, impedance,
// front/back ratio in dB, Jacobian count, damping).
TEST(ProgressLine, FieldsAtAndBeyondTheirWidths) {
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
    analysed(c.z, c.gain, c.eff, c.bfrat, c.pat2);
    scalrs.idir = c.idir;
    scalrs.niter = c.niter;
    scalrs.alamb = c.alamb;
    double rvec[MAXRES];
    testing::internal::CaptureStdout();
    yagi::optimiser::movres(rvec, 0, 1);
    const std::string out = testing::internal::GetCapturedStdout();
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

using support::slurp;

// A stacking distance of 9.996 m (which rounds to 10.00), a target resistance of 1000 ohms and a
// weight of 100000 do not fit the header's fields; a half length of
// 9999.999 mm keeps a blank before it, one of 10000 mm fills its field and
// touches the position; the echo's first value of 12000 mm puts its "1"
// in the control column, which the console takes as a new page.
TEST(DesignFile, FieldsAtTheirWidths) {
  const support::InScratch scratch("yagi-audit2-woq");

  reset_blocks();
  layout.nant = 1;
  layout.dist = 9.996;
  weight.effwei = 100000.0;
  weight.zwei = 0.1;
  weight.bkwei = 1.0;
  weight.xzwei = 0.01;
  weight.znom = 1000.0;
  scalrs.freq(1) = 144.0;
  scalrs.ifr = 1;
  scalrs.nelem = 3;
  const double pos[3] = {0.0, 1.0, 2.5};
  const double len[3] = {12.0, 9.999999, 10.0};
  for (int i = 1; i <= 3; ++i) {
    eltab.epos(i) = pos[i - 1];
    eltab.elen(i) = len[i - 1];
    eltab.erad(i) = 0.005;
  }
  scalrs.gain = 2.0;
  scalrs.bfrat = 0.5;
  scalrs.eff = 0.9;
  scalrs.zre = 30.0;
  scalrs.zim = -5.0;
  testing::internal::CaptureStdout();
  yagi::optimiser::woqyag();
  const std::string echo = testing::internal::GetCapturedStdout();
  const std::string woq = slurp("WOQ.YAG");

  EXPECT_EQ(woq,
            "WOQ  1 STACKED AT ****m TO***** Ohms.  CNTRL:*******  0.100  1.000  0.010\r\n"
            " 144.000   MHz\r\n"
            " 3 elements, millimeters\r\n"
            "           10.000\r\n"
            "    0.00012000.000\r\n"
            " 1000.000 9999.999\r\n"
            " 2500.00010000.000\r\n"
            "G=  2.000 ( 3.010dB)   F/B=0.500000  EFF= 0.900000%  Z=  30.000  -5.000\r\n");
  EXPECT_EQ(echo, "\r\n\f2000.000 9999.99910000.000"
                  "\r\n   0.000 1000.000 2500.000");
}
