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
//
// The sums are formed direction by direction, two directions at a time in
// the lanes of one SSE2 register, each lane with the very operations of
// the scalar sum in the same order. Where a term could overflow, underflow
// or meet a value that is not finite, the trap it raises must come where
// the element-by-element pass meets it: from the first element whose
// weighted currents or phase factors leave the safe bounds on, the sums go
// on element by element as written.
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/blocks.hpp"
#include "solver/farblk.hpp"
#include "solver/solver.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"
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
  bool tiny = false; // some factor is not 0 and below 2^-500 in magnitude
};
// Zero at start (in .bss): only the elements analysed touch their pages.
constinit Phases phases[MAXEL];

// x is not 0 and below 2^-500 in magnitude: the bits of |x| less one lie
// below those of 2^-500 less one (those of 0 wrap round).
inline bool tiny_factor(double x) {
  constexpr std::uint64_t LIMIT = std::bit_cast<std::uint64_t>(0x1p-500) - 1;
  return (std::bit_cast<std::uint64_t>(x) & 0x7fff'ffff'ffff'ffffULL) - 1 < LIMIT;
}

const Phases& phases_of(int i, double epos, double wavek) {
  Phases& p = phases[i - 1];
  const std::uint64_t eb = std::bit_cast<std::uint64_t>(epos);
  const std::uint64_t wb = std::bit_cast<std::uint64_t>(wavek);
  if (p.valid && p.epos == eb && p.wavek == wb) return p;
  p.valid = false;
  bool tiny = false;
  for (int d = 0; d < NDIR; ++d) {
    const double akc = wavek * grid.cth[d];
    textio::fsincos(epos * akc, p.sn[d], p.cs[d]);
    if (tiny_factor(p.cs[d]) || tiny_factor(p.sn[d])) tiny = true;
  }
  p.tiny = tiny;
  p.epos = eb;
  p.wavek = wb;
  p.valid = true;
  return p;
}

// Far-field sums of all directions, real and imaginary parts, and moduli.
constinit double fre[NDIR], fim[NDIR], fab[NDIR];

// True when x is 0 or its magnitude lies in [2^-400, 2^400]. Products of
// such values with phase factors of 0 or at least 2^-500 are 0 or at least
// 2^-900, all multiples of 2^-952, and so is every sum of them: no term or
// partial sum is below the normal range; none can overflow either (at most
// 270 terms each below 2^400), and none is invalid.
inline bool harmless(double x) {
  const double a = std::fabs(x);
  return x == 0.0 || (a >= 0x1p-400 && a <= 0x1p400);
}

// The sums of every direction over the elements [0, nfast) with currents
// w, direction by direction.
void sum_directions(const Phases* const* ph, const Cplx* w, int nfast) {
#if defined(__SSE2__)
  __m128d wr[MAXUNK], wi[MAXUNK];
  for (int k = 0; k < NSEG * nfast; ++k) {
    wr[k] = _mm_set1_pd(w[k].re);
    wi[k] = _mm_set1_pd(w[k].im);
  }
  static_assert(NDIR % 2 == 0);
  for (int d = 0; d < NDIR; d += 2) {
    __m128d re = _mm_setzero_pd();
    __m128d im = _mm_setzero_pd();
    for (int i = 0; i < nfast; ++i) {
      const __m128d cs = _mm_loadu_pd(ph[i]->cs + d);
      const __m128d sn = _mm_loadu_pd(ph[i]->sn + d);
      for (int k = NSEG * i; k < NSEG * (i + 1); ++k) {
        // fsum + w * (cs + j sn)
        re = _mm_add_pd(re, _mm_sub_pd(_mm_mul_pd(wr[k], cs),
                                       _mm_mul_pd(wi[k], sn)));
        im = _mm_add_pd(im, _mm_add_pd(_mm_mul_pd(wr[k], sn),
                                       _mm_mul_pd(wi[k], cs)));
      }
    }
    _mm_storeu_pd(fre + d, re);
    _mm_storeu_pd(fim + d, im);
  }
#else
  for (int d = 0; d < NDIR; ++d) {
    double re = 0.0, im = 0.0;
    for (int i = 0; i < nfast; ++i) {
      const double cs = ph[i]->cs[d], sn = ph[i]->sn[d];
      for (int k = NSEG * i; k < NSEG * (i + 1); ++k) {
        re = re + (w[k].re * cs - w[k].im * sn);
        im = im + (w[k].re * sn + w[k].im * cs);
      }
    }
    fre[d] = re;
    fim[d] = im;
  }
#endif
}

// ROW for every direction of the grid at once.
void row_all() {
  textio::RoutineScope scope("ROW");
  const double wavek = scalrs.wavek;
  const int nelem = scalrs.nelem;

  // Phase factors and weighted currents in the order of the pass element
  // by element, up to the first element that is not safe to sum ahead.
  const Phases* ph[MAXEL];
  Cplx w[MAXUNK];
  int nfast = 0;
  for (int i = 1; i <= nelem; ++i) {
    const Phases& p = phases_of(i, eltab.epos(i), wavek);
    ph[i - 1] = &p;
    bool safe = !p.tiny;
    const double dl = eltab.dlseg(i);
    for (int k = NSEG * (i - 1) + 1; safe && k <= NSEG * i; ++k) {
      w[k - 1] = cscale(cscale(zwork.cur(k), dl), 8.0);
      safe = harmless(w[k - 1].re) && harmless(w[k - 1].im);
    }
    if (!safe) break;
    nfast = i;
  }
  sum_directions(ph, w, nfast);

  // The rest element by element.
  for (int i = nfast + 1; i <= nelem; ++i) {
    const Phases& p = phases_of(i, eltab.epos(i), wavek);
    const double dl = eltab.dlseg(i);
    for (int k = NSEG * (i - 1) + 1; k <= NSEG * i; ++k) {
      const Cplx wk = cscale(cscale(zwork.cur(k), dl), 8.0);
      for (int d = 0; d < NDIR; ++d) {
        // fsum + w * (cs + j sn)
        fre[d] = fre[d] + (wk.re * p.cs[d] - wk.im * p.sn[d]);
        fim[d] = fim[d] + (wk.re * p.sn[d] + wk.im * p.cs[d]);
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
