// ROW: the far-field sums of antenna 1 in every direction of PATT's grid in
// one pass, element by element: every sum still receives its terms in the
// order of the elements and unknowns, so the bits are those of a sum formed
// for its direction alone. What does not change between analyses is kept:
// the direction cosines of the fixed angle grid, and per element of antenna
// 1 the phase factors of all directions, reused while the element's position
// and the wave number are the same bits.
//
// The sums are formed direction by direction, two directions at a time in
// the lanes of one SSE2 register, each lane with the very operations of
// the scalar sum in the same order. Where a term could overflow, underflow
// or meet a value that is not finite, the trap it raises must come where
// the element-by-element pass meets it: from the first element whose
// weighted currents or phase factors leave the safe bounds on, the sums go
// on element by element as written.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/blocks.hpp"
#include "model/fpbits.hpp"
#include "solver/farfield.hpp"
#include "runend/fault.hpp"
#include "runend/fpmath.hpp"

namespace yagi::solver {

using namespace yagi::model;

namespace {

constinit DirGrid grid;

void make_grid() {
  grid.dth = PI / NPAT;
  grid.cth[0] = 1.0;
  grid.cth[1] = -1.0;
  double theta = -grid.dth / 2.0;
  for (int i = 1; i <= NPAT; ++i) {
    theta = theta + grid.dth;
    grid.cth[i + 1] = runend::fcos(theta);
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
  constexpr std::uint64_t LIMIT = bits_of(0x1p-500) - 1;
  return magnitude_bits(x) - 1 < LIMIT;
}

const Phases& phases_of(const DirGrid& g, int i, double epos,
                        double wavek) {
  Phases& p = phases[i - 1];
  const std::uint64_t eb = bits_of(epos);
  const std::uint64_t wb = bits_of(wavek);
  if (p.valid && p.epos == eb && p.wavek == wb) return p;
  p.valid = false;
  bool tiny = false;
  for (int d = 0; d < NDIR; ++d) {
    const double akc = wavek * g.cth[d];
    runend::fsincos(epos * akc, p.sn[d], p.cs[d]);
    if (tiny_factor(p.cs[d]) || tiny_factor(p.sn[d])) tiny = true;
  }
  p.tiny = tiny;
  p.epos = eb;
  p.wavek = wb;
  p.valid = true;
  return p;
}

constinit FarSums sums;

// True when x is 0 or its magnitude lies in [2^-400, 2^400]. Products of
// such values with phase factors of 0 or at least 2^-500 are 0 or at least
// 2^-900, all multiples of 2^-952, and so is every sum of them: no term or
// partial sum is below the normal range; none can overflow either (at most
// 270 terms each below 2^400), and none is invalid.
inline bool harmless(double x) { return zero_or_within(x, 0x1p-400, 0x1p400); }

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
    _mm_storeu_pd(sums.re + d, re);
    _mm_storeu_pd(sums.im + d, im);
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
    sums.re[d] = re;
    sums.im[d] = im;
  }
#endif
}

} // namespace

const DirGrid& direction_grid() {
  if (!grid.ready) make_grid();
  return grid;
}

const FarSums& far_field_sums(const DirGrid& g) {
  runend::RoutineScope scope("ROW");
  const double wavek = scalrs.wavek;
  const int nelem = scalrs.nelem;

  // Phase factors and weighted currents in the order of the pass element
  // by element, up to the first element that is not safe to sum ahead.
  const Phases* ph[MAXEL];
  Cplx w[MAXUNK];
  int nfast = 0;
  for (int i = 1; i <= nelem; ++i) {
    const Phases& p = phases_of(g, i, eltab.epos(i), wavek);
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
    const Phases& p = phases_of(g, i, eltab.epos(i), wavek);
    const double dl = eltab.dlseg(i);
    for (int k = NSEG * (i - 1) + 1; k <= NSEG * i; ++k) {
      const Cplx wk = cscale(cscale(zwork.cur(k), dl), 8.0);
      for (int d = 0; d < NDIR; ++d) {
        // fsum + w * (cs + j sn)
        sums.re[d] = sums.re[d] + (wk.re * p.cs[d] - wk.im * p.sn[d]);
        sums.im[d] = sums.im[d] + (wk.re * p.sn[d] + wk.im * p.cs[d]);
      }
    }
  }
  for (int d = 0; d < NDIR; ++d)
    sums.abs[d] =
        runend::fsqrt(sums.re[d] * sums.re[d] + sums.im[d] * sums.im[d]);
  return sums;
}

} // namespace yagi::solver
