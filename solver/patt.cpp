// PATT: the last step of an analysis. It sets the excitation (1 V at every
// feed), forms the currents from the inverted ZMAT, the feed impedances, the
// input and loss powers and the efficiency EFF; then, with the far-field
// sums of antenna 1 that ROW forms (solver/farfield.cpp), the back/front
// power ratio BFRAT, the normalised pattern PAT at 280 polar angles
// (imaginary part first), the gain GAIN over a half-wave dipole and, in run
// mode 3, the pattern table of cumulative radiated power on the console and
// channel 8.
#include <cmath>

#include "model/blocks.hpp"
#include "model/constants.hpp"
#include "solver/farfield.hpp"
#include "solver/solver.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"
#include "textio/records.hpp"

namespace yagi::solver {

using namespace yagi::model;

namespace {

// Excitation: the feed voltages at the feed unknowns, zero elsewhere.
void set_excitation(int n) {
  for (int k = 1; k <= n; ++k) zwork.vexc(k) = Cplx{0.0, 0.0};
  for (int m = 1; m <= feeds.nfeed; ++m)
    zwork.vexc(feeds.ifeed(m)) = feeds.vfeed(m);
}

// Currents: column K of the (symmetric) inverse times the excitation.
// A term of zero excitation is a (signed) zero, which leaves a sum that
// starts at +0 unchanged (such a sum never becomes -0), so only the
// excited unknowns are taken, in increasing order.
void form_currents(int n) {
  if (n <= 0) return;
  YAGI_CHECK_INDEX(n <= MAXUNK);
  int jexc[MAXUNK];
  int nexc = 0;
  for (int j = 1; j <= n; ++j) {
    const Cplx v = zwork.vexc(j);
    if (v.re != 0.0 || v.im != 0.0) jexc[nexc++] = j;
  }
  for (int k = 1; k <= n; ++k) {
    const Cplx* const ck = zmat_col(k);
    Cplx csum{0.0, 0.0};
    for (int e = 0; e < nexc; ++e) {
      const int j = jexc[e];
      csum = cadd(csum, cmul(ck[j - 1], zwork.vexc(j)));
    }
    zwork.cur(k) = csum;
  }
}

// Feed impedances and the input power; ZRE, ZIM end with the last feed.
double input_power() {
  double pin = 0.0;
  for (int m = 1; m <= feeds.nfeed; ++m) {
    const int k = feeds.ifeed(m);
    const Cplx zf = runend::cdiv(zwork.vexc(k), zwork.cur(k));
    scalrs.zre = zf.re;
    scalrs.zim = zf.im;
    const double ac = runend::cabs(zwork.cur(k));
    pin = pin + ac * ac * zf.re;
  }
  return pin;
}

// Loss power of every element's centre current.
double loss_power() {
  double ploss = 0.0;
  for (int i = 1; i <= eltab.nelt; ++i) {
    const int c = NSEG * (i - 1) + (NSEG + 1) / 2;
    const double ac = runend::cabs(zwork.cur(c));
    ploss = ploss + std::fabs(eltab.rloss(i)) * (ac * ac);
  }
  return ploss;
}

// Boom directions, then the normalised, weighted pattern at the midpoints
// of 280 polar intervals; gives the pattern's power sum.
double pattern(const DirGrid& grid, const FarSums& fs) {
  // Forward power and back/front ratio.
  double fnorm = fs.abs[0] * fs.abs[0];
  scalrs.bfrat = fs.abs[1] * fs.abs[1] / fnorm;
  fnorm = runend::fsqrt(fnorm * scalrs.eff) * patres.wpat(0);

  scalrs.npts = NPAT;
  const int npts = scalrs.npts;
  double psum = 0.0;
  for (int i = 1; i <= npts; ++i) {
    const double wp = patres.wpat(i);
    const Cplx f{fs.re[i + 1] * wp / fnorm, fs.im[i + 1] * wp / fnorm};
    patres.pat(2 * i - 1) = f.im;
    patres.pat(2 * i) = f.re;
    psum = psum + f.re * f.re + f.im * f.im;
  }
  scalrs.fabs = fs.abs[NDIR - 1];
  scalrs.theta = grid.theta_end;
  return psum;
}

// Pattern table: angle in degrees and cumulative percent of the power.
void write_pattern_table(double dth, double psum) {
  static const textio::Layout L("(F8.2, F10.3)");
  const int npts = scalrs.npts;
  double theta = -dth / 2.0;
  double cumpct = 0.0;
  const double pctscl = 100.0 / psum;
  for (int i = 1; i <= npts; ++i) {
    theta = theta + dth;
    scalrs.theta = theta;
    const double angdeg = theta * 180.0 / PI;
    const double pi2 = patres.pat(2 * i - 1);
    const double pr = patres.pat(2 * i);
    cumpct = cumpct + (pi2 * pi2 + pr * pr) * pctscl;
    textio::write(textio::CH_CONSOLE, L, {angdeg, cumpct});
    textio::write(textio::CH_OUTPUT, L, {angdeg, cumpct});
  }
}

} // namespace

void patt() {
  runend::RoutineScope scope("PATT");
  const int n = anthdr.nunk;
  set_excitation(n);
  form_currents(n);
  const double pin = input_power();
  const double ploss = loss_power();
  scalrs.eff = pin / (pin + ploss);

  const DirGrid& grid = direction_grid();
  const FarSums& fs = far_field_sums(grid);
  const double psum = pattern(grid, fs);
  scalrs.gain = scalrs.npts * DIPOLE_GAIN_SCALE / psum / PI;

  if (weight.mode != 3) return;
  write_pattern_table(grid.dth, psum);
}

} // namespace yagi::solver
