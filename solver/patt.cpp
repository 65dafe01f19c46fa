// PATT and ROW: the last step of an analysis. PATT sets the excitation (1 V
// at every feed), forms the currents from the inverted ZMAT, the feed
// impedances, the input and loss powers and the efficiency EFF; then, with
// the far-field sums of antenna 1 that ROW forms, the back/front power ratio
// BFRAT, the normalised pattern PAT at 280 polar angles (imaginary part
// first), the gain GAIN over a half-wave dipole and, in run mode 3, the
// pattern table of cumulative radiated power on the console and channel 8.
//
// PATT has ROW form the sums of all 282 directions (the two boom directions,
// then the 280 polar angles) in one pass, element by element: every sum
// still receives its terms in the order of the elements and unknowns, so
// the bits are those of one ROW call per direction. What does not change
// between analyses is kept: the direction cosines of the fixed angle grid,
// and per element of antenna 1 the phase factors of all directions, reused
// while the element's position and the wave number are the same bits.
#include <bit>
#include <cstdint>

#include "model/blocks.hpp"
#include "solver/farblk.hpp"
#include "solver/solver.hpp"
#include "textio/fault.hpp"
#include "textio/fpmath.hpp"
#include "textio/records.hpp"

namespace yagi::solver {

using namespace yagi::model;

constinit Dircos dircos;
constinit Farsum farsum;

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

namespace {

constexpr int NPAT = NHALF + NHALF; // polar angles of the pattern
constexpr int NDIR = NPAT + 2;      // +1, -1, then the polar angles

// Direction cosines: +1 and -1 set exactly, then cos THETA of the grid
// midpoints formed by repeated addition as PATT forms them.
struct DirGrid {
  bool ready = false;
  double cth[NDIR]{};
  double dth = 0;
  double theta_end = 0; // THETA after the last angle
};
constinit DirGrid grid;

void make_grid() {
  grid.dth = PI / NPAT;
  grid.cth[0] = 1.0;
  grid.cth[1] = -1.0;
  double theta = -grid.dth / 2.0;
  for (int i = 1; i <= NPAT; ++i) {
    theta = theta + grid.dth;
    grid.cth[i + 1] = textio::fcos(theta);
  }
  grid.theta_end = theta;
  grid.ready = true;
}

// Phase factors exp(j EPOS*(WAVEK*CTH)) of one element for every direction.
struct Phases {
  bool valid = false;
  std::uint64_t epos = 0, wavek = 0; // bits of the inputs they were formed with
  double cs[NDIR]{}, sn[NDIR]{};
};
// Zero at start (in .bss): only the elements analysed touch their pages.
constinit Phases phases[MAXEL];

const Phases& phases_of(int i, double epos, double wavek) {
  Phases& p = phases[i - 1];
  const std::uint64_t eb = std::bit_cast<std::uint64_t>(epos);
  const std::uint64_t wb = std::bit_cast<std::uint64_t>(wavek);
  if (p.valid && p.epos == eb && p.wavek == wb) return p;
  p.valid = false;
  for (int d = 0; d < NDIR; ++d) {
    const double akc = wavek * grid.cth[d];
    textio::fsincos(epos * akc, p.sn[d], p.cs[d]);
  }
  p.epos = eb;
  p.wavek = wb;
  p.valid = true;
  return p;
}

// Far-field sums of all directions, real and imaginary parts, and moduli.
constinit double fre[NDIR], fim[NDIR], fab[NDIR];

// ROW for every direction of the grid at once.
void row_all() {
  textio::RoutineScope scope("ROW");
  for (int d = 0; d < NDIR; ++d) fre[d] = fim[d] = 0.0;
  const double wavek = scalrs.wavek;
  const int nelem = scalrs.nelem;
  for (int i = 1; i <= nelem; ++i) {
    const Phases& p = phases_of(i, eltab.epos(i), wavek);
    const double dl = eltab.dlseg(i);
    for (int k = NSEG * (i - 1) + 1; k <= NSEG * i; ++k) {
      const Cplx w = cscale(cscale(zwork.cur(k), dl), 8.0);
      for (int d = 0; d < NDIR; ++d) {
        // fsum + w * (cs + j sn)
        fre[d] = fre[d] + (w.re * p.cs[d] - w.im * p.sn[d]);
        fim[d] = fim[d] + (w.re * p.sn[d] + w.im * p.cs[d]);
      }
    }
  }
  for (int d = 0; d < NDIR; ++d)
    fab[d] = textio::fsqrt(fre[d] * fre[d] + fim[d] * fim[d]);
}

} // namespace

void patt() {
  textio::RoutineScope scope("PATT");
  const int n = anthdr.nunk;

  // Excitation: the feed voltages at the feed unknowns, zero elsewhere.
  for (int k = 1; k <= n; ++k) zwork.vexc(k) = Cplx{0.0, 0.0};
  for (int m = 1; m <= feeds.nfeed; ++m)
    zwork.vexc(feeds.ifeed(m)) = feeds.vfeed(m);

  // Currents: column K of the (symmetric) inverse times the excitation.
  // A term of zero excitation is a (signed) zero, which leaves a sum that
  // starts at +0 unchanged (such a sum never becomes -0), so only the
  // excited unknowns are taken, in increasing order.
  if (n > 0) {
    YAGI_CHECK_INDEX(n <= MAXUNK);
    int jexc[MAXUNK];
    int nexc = 0;
    for (int j = 1; j <= n; ++j) {
      const Cplx v = zwork.vexc(j);
      if (v.re != 0.0 || v.im != 0.0) jexc[nexc++] = j;
    }
    const Cplx* const z = zwork.zmat.data();
    for (int k = 1; k <= n; ++k) {
      const Cplx* const ck = z + static_cast<long>(k - 1) * n;
      Cplx csum{0.0, 0.0};
      for (int e = 0; e < nexc; ++e) {
        const int j = jexc[e];
        csum = cadd(csum, cmul(ck[j - 1], zwork.vexc(j)));
      }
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

  // Far-field sums of every direction.
  if (!grid.ready) make_grid();
  row_all();

  // Boom directions: forward power and back/front ratio.
  double fnorm = fab[0] * fab[0];
  scalrs.bfrat = fab[1] * fab[1] / fnorm;
  fnorm = textio::fsqrt(fnorm * scalrs.eff) * patres.wpat(0);

  // Normalised, weighted pattern at the midpoints of 280 polar intervals.
  scalrs.npts = NHALF + NHALF;
  const int npts = scalrs.npts;
  const double dth = grid.dth;
  double psum = 0.0;
  for (int i = 1; i <= npts; ++i) {
    const double wp = patres.wpat(i);
    const Cplx f{fre[i + 1] * wp / fnorm, fim[i + 1] * wp / fnorm};
    patres.pat(2 * i - 1) = f.im;
    patres.pat(2 * i) = f.re;
    psum = psum + f.re * f.re + f.im * f.im;
    farsum.fsum = f;
  }
  dircos.cth = grid.cth[NDIR - 1];
  scalrs.fabs = fab[NDIR - 1];
  scalrs.theta = grid.theta_end;
  scalrs.gain = npts * 1.2209999561309814 / psum / PI;

  if (weight.mode != 3) return;

  // Pattern table: angle in degrees and cumulative percent of the power.
  static const textio::Layout L("(F8.2, F10.3)");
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

} // namespace yagi::solver
