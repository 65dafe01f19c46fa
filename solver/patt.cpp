// PATT and ROW: the last step of an analysis. PATT sets the excitation (1 V
// at every feed), forms the currents from the inverted ZMAT, the feed
// impedances, the input and loss powers and the efficiency EFF; then, with
// the far-field sums of antenna 1 that ROW forms, the back/front power ratio
// BFRAT, the normalised pattern PAT at 280 polar angles (imaginary part
// first), the gain GAIN over a half-wave dipole and, in run mode 3, the
// pattern table of cumulative radiated power on the console and channel 8.
#include "model/blocks.hpp"
#include "solver/farblk.hpp"
#include "solver/solver.hpp"
#include "textio/fault.hpp"
#include "textio/fpmath.hpp"
#include "textio/records.hpp"

namespace yagi::solver {

using namespace yagi::model;

Dircos dircos;
Farsum farsum;

void row() {
  textio::RoutineScope scope("ROW");
  Cplx fsum{0.0, 0.0};
  const double akc = scalrs.wavek * dircos.cth;
  const int nelem = scalrs.nelem;
  for (int i = 1; i <= nelem; ++i) {
    const double ph = eltab.epos(i) * akc;
    double sn, cs;
    textio::fsincos(ph, sn, cs);
    const Cplx e{cs, sn};
    const double dl = eltab.dlseg(i);
    for (int k = NSEG * (i - 1) + 1; k <= NSEG * i; ++k)
      fsum = cadd(fsum, cmul(cscale(cscale(zwork.cur(k), dl), 8.0), e));
  }
  farsum.fsum = fsum;
  scalrs.fabs = textio::cabs(fsum);
}

void patt() {
  textio::RoutineScope scope("PATT");
  const int n = anthdr.nunk;

  // Excitation: the feed voltages at the feed unknowns, zero elsewhere.
  for (int k = 1; k <= n; ++k) zwork.vexc(k) = Cplx{0.0, 0.0};
  for (int m = 1; m <= feeds.nfeed; ++m)
    zwork.vexc(feeds.ifeed(m)) = feeds.vfeed(m);

  // Currents: column K of the (symmetric) inverse times the excitation.
  if (n > 0) {
    YAGI_CHECK_INDEX(n <= MAXUNK);
    const Cplx* const z = zwork.zmat.data();
    for (int k = 1; k <= n; ++k) {
      const Cplx* const ck = z + static_cast<long>(k - 1) * n;
      Cplx csum{0.0, 0.0};
      for (int j = 1; j <= n; ++j)
        csum = cadd(csum, cmul(ck[j - 1], zwork.vexc(j)));
      zwork.cur(k) = csum;
    }
  }

  // Feed impedances and input power; ZRE, ZIM end with the last feed.
  double pin = 0.0;
  for (int m = 1; m <= feeds.nfeed; ++m) {
    const int k = feeds.ifeed(m);
    const Cplx zf = textio::cdiv(zwork.vexc(k), zwork.cur(k));
    scalrs.zre = zf.re;
    scalrs.zim = zf.im;
    const double ac = textio::cabs(zwork.cur(k));
    pin = pin + ac * ac * zf.re;
  }

  // Loss power of every element's centre current.
  double ploss = 0.0;
  for (int i = 1; i <= eltab.nelt; ++i) {
    const int c = NSEG * (i - 1) + (NSEG + 1) / 2;
    const double ac = textio::cabs(zwork.cur(c));
    ploss = ploss + std::fabs(eltab.rloss(i)) * (ac * ac);
  }
  scalrs.eff = pin / (pin + ploss);

  // Boom directions: forward power and back/front ratio.
  dircos.cth = 1.0;
  row();
  double fnorm = scalrs.fabs * scalrs.fabs;
  dircos.cth = -1.0;
  row();
  scalrs.bfrat = scalrs.fabs * scalrs.fabs / fnorm;
  fnorm = textio::fsqrt(fnorm * scalrs.eff) * patres.wpat(0);

  // Normalised, weighted pattern at the midpoints of 280 polar intervals.
  scalrs.npts = NHALF + NHALF;
  const int npts = scalrs.npts;
  const double dth = PI / npts;
  double theta = -dth / 2.0;
  double psum = 0.0;
  for (int i = 1; i <= npts; ++i) {
    theta = theta + dth;
    dircos.cth = textio::fcos(theta);
    row();
    const double wp = patres.wpat(i);
    const Cplx f{farsum.fsum.re * wp / fnorm, farsum.fsum.im * wp / fnorm};
    farsum.fsum = f;
    patres.pat(2 * i - 1) = f.im;
    patres.pat(2 * i) = f.re;
    psum = psum + f.re * f.re + f.im * f.im;
  }
  scalrs.theta = theta;
  scalrs.gain = npts * 1.2209999561309814 / psum / PI;

  if (weight.mode != 3) return;

  // Pattern table: angle in degrees and cumulative percent of the power.
  static const textio::Layout L("(F8.2, F10.3)");
  theta = -dth / 2.0;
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

} // namespace yagi::solver
